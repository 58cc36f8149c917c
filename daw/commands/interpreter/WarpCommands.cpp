// The warp commands that need the brain's analysis: matching a clip to the key, tuning the
// off notes of a part, and measuring an audio clip's groove. They put a job on the window's
// queue and answer at once whether the errand started or waits for the running one. The
// others (warp, stretch mode, pitch, following the key, grooves on clips) run on the session
// (daw/commands/core/WarpSessionCommands.cpp).
#include "daw/commands/core/WarpArgs.h"
#include "daw/commands/interpreter/ClipCommandArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawSlotTuning.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/PitchSequence.h"


namespace warp_commands_detail
{
    using Call = DawComponent::CommandCall;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;
    using warpargs::namedTrack;
    namespace te = tracktion::engine;

    /** Pushes a job on one of the window's queues; when the errand thread is busy the job
        waits for it (status and queued reply), else its errand starts now. */
    template <typename Job>
    juce::var queueJob (Call& call, juce::CriticalSection& lock, std::deque<Job>& queue, Job job, const char* errand,
                        const juce::String& statusText, const juce::String& note)
    {
        const bool running = call.window.runThread.isThreadRunning();
        {
            const juce::ScopedLock sl (lock);
            queue.push_back (std::move (job));
        }

        if (running)
        {
            call.host.status (statusText);
            return Call::queuedReply (note);
        }

        call.window.startAction (errand);
        return Call::ok();
    }

    //==============================================================================
    juce::var clipMatchKey (Call& call)
    {
        juce::var refusal;
        auto* clip = warpargs::clipToMatch (call, refusal);

        if (clip == nullptr)
            return refusal;

        auto* edit = call.edit();
        DawComponent::MatchKeyJob job;
        job.clipId = (juce::int64) clip->itemID.getRawID();
        job.sourcePath = clip->getOriginalFile().getFullPathName();

        // The song's key; an untouched new song (one key change, C major) has none.
        auto& keys = edit->pitchSequence;

        if (auto* first = keys.getNumPitches() > 0 ? keys.getPitch (0) : nullptr;
            first != nullptr && ! (first->getPitch() == 0 && first->getScale() == te::Scale::major && keys.getNumPitches() < 2))
        {
            job.targetTonic = dawsession::tonicName (first->getPitch());
            job.targetMode = first->getScale() == te::Scale::minor ? "min" : "maj";
        }

        return queueJob (call, call.window.matchKeyLock, call.window.matchKeyJobs, std::move (job), "match_clip_key",
                         "Match Key queued after this pass",
                         "queued: the key detection needs the brain, which is busy until this turn ends - it runs then. "
                         "The clip's pitch in the next edit snapshot is the result; when no key is found the clip is left "
                         "as it is and the feed says so. Do not act on the clip's key in this turn");
    }

    juce::var clipPitchCorrect (Call& call)
    {
        juce::String refusal;
        auto* clip = warpargs::clipToTune (call, refusal);

        if (clip == nullptr)
            return Call::fail (refusal);

        const auto source = clip->getOriginalFile();
        DawComponent::PitchCorrectJob job;
        job.clipId = (juce::int64) clip->itemID.getRawID();
        job.trackId = trackArg (call);
        job.sourcePath = source.getFullPathName();
        job.sourceOffsetS = clip->getPosition().getOffset().inSeconds();
        job.lengthS = clip->getPosition().getLength().inSeconds();
        job.strength = call.hasArg ("strength") ? juce::jlimit (0.0, 1.0, (double) call.args["strength"]) : 1.0;
        job.minCents = call.hasArg ("min_cents") ? std::max ((double) call.args["min_cents"], 5.0) : 15.0;

        return queueJob (call, call.window.tuneLock, call.window.pitchCorrectJobs, std::move (job), "tune_clip_notes",
                         "Tune Notes queued after this pass",
                         "queued: the off notes are named by the brain, which is busy until this turn ends - the clip is "
                         "tuned then, and what came of it (how many notes, or why not) is said in the feed, not in a reply. "
                         "Nothing has been tuned yet: do not report it as done");
    }

    //==============================================================================
    /** A MIDI clip's groove is extracted on the session; an audio clip's is measured by the
        brain, queued as an errand. */
    juce::var clipExtractGroove (Call& call)
    {
        return warpargs::extractGroove (call, [&call] (te::AudioClipBase& audio, const juce::String& name, bool apply)
        {
            const auto window = dawsession::grooveMeasureWindow (*call.edit(), audio);
            DawComponent::ExtractGrooveJob job;
            job.clipId = (juce::int64) audio.itemID.getRawID();
            job.sourcePath = audio.getOriginalFile().getFullPathName();
            job.templateName = name;
            job.apply = apply;
            // The song's tempo frames the groove only once the song is sure of it; until then the
            // brain counts the clip's own beats.
            job.bpm = window.songTempo && ! (call.window.userTempo || call.window.gridTempoSettled) ? 0.0 : window.sourceBpm;
            job.sourceOffsetS = window.sourceStartS;
            job.lengthS = window.sourceLengthS;
            job.beatOffsetS = window.firstBeatS;

            return queueJob (call, call.window.grooveLock, call.window.extractGrooveJobs, std::move (job), "extract_clip_groove",
                             "Extract Groove queued after this pass",
                             "queued: an audio clip's groove is measured by the brain, which is busy until this turn ends - it "
                             "runs then, and the template appears in the groove pool (grooves in the next edit snapshot). Do "
                             "not apply \"" + name + "\" in this turn: it does not exist yet");
        });
    }
}

namespace dawcmd
{
void registerWarpCases (CaseTable& table)
{
    using namespace warp_commands_detail;

    table[10993] = clipMatchKey;
    table[11012] = clipPitchCorrect;
    table[11013] = clipExtractGroove;
}
}
