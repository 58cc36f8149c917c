// The brain's analyses of one audio clip (Match Key, Tune Notes, Extract Groove) as the
// session's errands. Each answer comes back on the message thread and lands only on the clip
// it was measured on, still playing the same file.
#include "daw/core/brain/ClipAnalysis.h"

#include "daw/agent/BrainParams.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainLink.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGroovePool.h"
#include "daw/session/DawPitchTuning.h"
#include "daw/session/DawTurnState.h"

#include "engine/io/CheckedNumbers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

#include <cmath>
#include <sstream>

namespace dawcore
{
namespace clip_analysis_errand_detail
{
    namespace te = tracktion::engine;

    // The bytes are written as UTF-8 escapes and go through fromUTF8 because juce::String's plain
    // char constructor expects ASCII. Both strings are joined into status texts, the dash with its
    // own spaces on either side.
    const juce::String analysisEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String analysisDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** Runs `call` on the message thread while the session and its edit still exist. */
    void postToSession (Session& session, std::function<void (Session&)> call)
    {
        // The weak reference is tested when the call runs, not when it is posted, so a session
        // deleted in between drops the call silently. `call` is moved into the lambda, which owns
        // it until then.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), call = std::move (call)]
        {
            // This proves only that some edit is open. Another edit may have been opened since the
            // job was queued, so whoever changes a clip here has to look it up again
            // (`sameAudioClip`).
            if (auto* s = weak.get(); s != nullptr && s->edit() != nullptr)
                call (*s);
        });
    }

    /** An analysis's answer, on the status line and in the feed (message thread). */
    void sayAnalysis (Session& session, const juce::String& text)
    {
        session.host().status (text);
        session.host().feed (juce::String::fromUTF8 ("\xc2\xb7 ") + text);
    }

    /** An analysis's failure found on the errand thread: said on the message thread. */
    void postAnalysisFailure (Session& session, const juce::String& text)
    {
        postToSession (session, [text] (Session& s) { sayAnalysis (s, text); });
    }

    /** The audio clip with that id, only while it still plays the file it was measured on. */
    te::AudioClipBase* sameAudioClip (te::Edit& edit, juce::int64 clipId, const juce::String& path)
    {
        // A missing id and a clip of another kind both end as null, since dynamic_cast passes null
        // through. The cast to unsigned keeps the id's bits, so an id stored as a negative int64
        // still finds its clip.
        auto* clip = dynamic_cast<te::AudioClipBase*> (edit.findClipForID (te::EditItemID::fromRawID ((uint64_t) clipId)));
        return clip != nullptr && clip->getOriginalFile().getFullPathName() == path ? clip : nullptr;
    }

    /** Opens the change's undo step unless the assistant's turn holds one open. */
    void beginAnalysisStep (te::Edit& edit, const juce::String& name)
    {
        // A new transaction during an agent turn would split that turn's undo step in two, so the
        // change joins the open one instead. JUCE creates the step only when the first action is
        // performed, so a change that does nothing leaves no empty entry.
        if (! dawsession::agentTurnActiveFlag (edit))
            edit.getUndoManager().beginNewTransaction (name);
    }

    /** A number as a standard output stream writes a double by default (six significant digits). */
    juce::String streamNumber (double value)
    {
        // For example -23.456789 becomes "-23.4568" and 30.0 becomes "30", without trailing zeros.
        std::ostringstream out;
        out << value;
        return out.str();
    }

    /** Asks the brain for the analysis and hands its answer to `take` on the message thread;
        a failed request is said as "<what> failed: <error>". Errand thread. */
    template <typename Job>
    void askAndTake (Session& session, const char* method, const juce::var& params, int waitMs, const juce::String& what,
                     const Job& job, void (*take) (Session&, const juce::var&, const Job&))
    {
        auto& brain = session.brain().client();
        // Holds the errand thread until the request returns, which is why the result has to be
        // posted rather than used here.
        const auto reply = brain.request (method, params, waitMs);

        // Only a reply that is no object counts as a failed request. An object with "ok" false is
        // an answer too, and goes on to `take`, which says its reason.
        if (! reply.isObject())
        {
            postAnalysisFailure (session, what + " failed: " + brain.lastError);
            return;
        }

        // The reply and the job are captured by value: the caller's job is a local of the errand
        // function and is gone by the time this runs.
        postToSession (session, [reply, job, take] (Session& s) { take (s, reply, job); });
    }

    /** Takes the first job of the queue and says what the errand does now ("<doing>…");
        false when no job waits. */
    template <typename Job>
    bool startJob (Session& session, juce::CriticalSection& lock, std::deque<Job>& queue, Job& job, const char* doing)
    {
        // The job leaves its queue before the brain is asked, so a request that fails is not tried
        // again. With an empty queue the errand ends without a word.
        if (! ClipAnalysisJobs::takeFirst (lock, queue, job))
            return false;

        session.host().status (doing + analysisEllipsis);
        return true;
    }

    void runMatchKey (Session& session)
    {
        MatchKeyJob job;
        auto& jobs = session.clipAnalysis();

        if (! startJob (session, jobs.matchKeyLock, jobs.matchKeyJobs, job, "detecting key"))
            return;

        auto params = dawagent::brainParams ({ { "path", job.sourcePath } });

        // The mode means something only beside a tonic, so the two are sent together or not at
        // all; a job with a mode but no tonic sends neither.
        if (job.targetTonic.isNotEmpty())
        {
            params.getDynamicObject()->setProperty ("target_tonic", job.targetTonic);
            params.getDynamicObject()->setProperty ("target_mode", job.targetMode);
        }

        askAndTake (session, "match_clip_key", params, 60000, "match key", job, clipanalysis::takeKeyMatch);
    }

    void runTuneNotes (Session& session)
    {
        PitchCorrectJob job;
        auto& jobs = session.clipAnalysis();

        if (! startJob (session, jobs.tuneLock, jobs.pitchCorrectJobs, job, "listening for off notes"))
            return;

        auto params = dawagent::brainParams ({ { "path", job.sourcePath }, { "source_offset_s", job.sourceOffsetS } });

        // A length of 0 means none was given, so the key is left out rather than sent as 0. The
        // job's strength is not sent at all: it is applied locally in `takeNoteTuning`.
        if (job.lengthS > 0)
            params.getDynamicObject()->setProperty ("length_s", job.lengthS);

        params.getDynamicObject()->setProperty ("min_cents", job.minCents);
        askAndTake (session, "tune_clip_notes", params, 120000, "tune notes", job, clipanalysis::takeNoteTuning);
    }

    void runExtractGroove (Session& session)
    {
        ExtractGrooveJob job;
        auto& jobs = session.clipAnalysis();

        if (! startJob (session, jobs.grooveLock, jobs.extractGrooveJobs, job, "extracting groove"))
            return;

        auto params = dawagent::brainParams ({ { "path", job.sourcePath } });
        auto* o = params.getDynamicObject();

        // Without a known tempo the key is absent, and the reply's "bpm" and "tempo_from" tell
        // which beat was used.
        if (job.bpm > 0)
            o->setProperty ("bpm", job.bpm);

        o->setProperty ("source_offset_s", job.sourceOffsetS);

        if (job.lengthS > 0)
            o->setProperty ("length_s", job.lengthS);

        o->setProperty ("beat_offset_s", job.beatOffsetS);
        askAndTake (session, "extract_clip_groove", params, 120000, "extract groove", job, clipanalysis::takeExtractedGroove);
    }
}

using namespace clip_analysis_errand_detail;

//==============================================================================
bool clipanalysis::isErrand (const juce::String& name)
{
    // These names must agree with the ones in `run` and in ClipAnalysisJobs (`waiting`,
    // `nextErrand`, `dropFirst`); a new analysis has to be added to each of them.
    return name == "match_clip_key" || name == "tune_clip_notes" || name == "extract_clip_groove";
}

bool clipanalysis::run (Session& session, const juce::String& name)
{
    if (name == "match_clip_key")        runMatchKey (session);
    else if (name == "tune_clip_notes")  runTuneNotes (session);
    else if (name == "extract_clip_groove") runExtractGroove (session);
    else                                 return false;

    // True means the name was one of the three, not that the analysis succeeded: the answer may
    // still be on its way to the message thread, and failures are said there.
    return true;
}

bool clipanalysis::startNext (Session& session)
{
    // Returning here leaves the jobs queued, so a later call can start them.
    if (session.errands().isRunning())
        return false;

    // The queue is only looked at here. The errand itself takes the job in `startJob`, so a job
    // whose errand could not start still waits.
    const auto errand = session.clipAnalysis().nextErrand();
    return errand.isNotEmpty() && session.startErrand (errand);
}

//==============================================================================
void clipanalysis::takeKeyMatch (Session& session, const juce::var& reply, const MatchKeyJob& job)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    const bool ok = reply.getProperty ("ok", false);
    const auto reason = reply.getProperty ("reason", juce::String()).toString();
    // Only the fact is kept, not the pointer: `pitched` finds the clip again by its id.
    const bool same = sameAudioClip (*edit, job.clipId, job.sourcePath) != nullptr;
    juce::String message;

    // A lambda, so that the edit is changed only when the chain below reaches it, after the answer
    // and the clip have both passed. ClipOps lives just for this call, and its callbacks pass its
    // status and clip changes on to the host.
    auto pitched = [&]
    {
        ClipOps ops (*edit);
        auto& host = session.host();
        ops.onStatus = [&host] (const juce::String& text) { host.statusNow (text); };
        ops.onChange = [&host] (const ClipChange& change) { host.clipsChanged (change); };
        return ops.pitchClipById (te::EditItemID::fromRawID ((uint64_t) job.clipId).toString(),
                                  (double) reply.getProperty ("semitones", 0.0), false);
    };

    // The order matters: the brain's refusal is said before a changed clip, and the pitch is tried
    // last. The brain's "reason" serves both ways, as the refusal here and as the description of
    // the match on success.
    if (! ok)
        message = reason.isNotEmpty() ? reason : juce::String ("no confident key in this sample");
    else if (! same)
        message = "Match Key cancelled" + analysisDash + "the clip changed while it was analysing";
    else if (! pitched())
        message = "Match Key failed to apply";
    else
    {
        message = "Match Key: " + reason;
        session.owedSnapshot().fresh = true;
    }

    sayAnalysis (session, message);
    // Told for every outcome, failures included, with the clip's id.
    session.host().keyMatchShown (message, job.clipId);
}

void clipanalysis::takeNoteTuning (Session& session, const juce::var& reply, const PitchCorrectJob& job)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto reason = reply.getProperty ("reason", juce::String()).toString();
        sayAnalysis (session, reason.isNotEmpty() ? reason : juce::String ("no notes to correct on that clip"));
        return;
    }

    auto* clip = sameAudioClip (*edit, job.clipId, job.sourcePath);
    auto* track = session.tracks().trackById (job.trackId);

    // `applyNoteTuning` takes both by reference, so a deleted track stops the tuning just as a
    // changed clip does.
    if (clip == nullptr || track == nullptr)
    {
        sayAnalysis (session, "the clip changed while it was being analysed" + analysisDash + "nothing was tuned");
        return;
    }

    // The worst note: the largest deviation, its sign kept; the earlier one on a tie.
    juce::Array<dawsession::NoteTuning> notes;
    // Deviations of -20, 35 and -35 give 35, because the comparison is strict; -40 and 35 give
    // -40.
    double worst = 0.0;

    if (auto* list = reply["notes"].getArray())
    {
        for (const auto& n : *list)
        {
            // A field missing from a note counts as 0.
            const double cents = n.getProperty ("cents_off", 0.0);
            notes.add ({ (double) n.getProperty ("start_s", 0.0), (double) n.getProperty ("end_s", 0.0), cents });

            if (std::abs (cents) > std::abs (worst))
                worst = cents;
        }
    }

    // Opened before the tuning so that all of its changes undo together.
    beginAnalysisStep (*edit, "tune notes");
    int tuned = 0;
    // An empty string means success; otherwise it is the text to show. `tuned` receives the count
    // of notes for the message.
    const auto refusal = dawsession::applyNoteTuning (*track, *clip, notes, job.strength, &edit->getUndoManager(), &tuned);

    if (refusal.isNotEmpty())
    {
        sayAnalysis (session, refusal);
        return;
    }

    ClipChange change;
    change.rebuild = ClipChange::Rebuild::yes;
    session.host().clipsChanged (change);

    session.owedSnapshot().fresh = true;
    // Reads for example "tuned 3 of 5 notes (worst -38.5 cents) · Ctrl+Z to undo". The total is
    // the reply's "notes_found", not the length of the list, so it can be larger than the number
    // of notes sent.
    sayAnalysis (session, "tuned " + juce::String (tuned) + " of "
                              + juce::String (tracktion::engine::checked::toInt (reply.getProperty ("notes_found", 0))) + " notes (worst "
                              + streamNumber (worst) + juce::String::fromUTF8 (" cents) \xc2\xb7 Ctrl+Z to undo"));
}

void clipanalysis::takeExtractedGroove (Session& session, const juce::var& reply, const ExtractGrooveJob& job)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto reason = reply.getProperty ("reason", juce::String()).toString();
        sayAnalysis (session, reason.isNotEmpty() ? reason : juce::String ("no groove to extract from that clip"));
        return;
    }

    // The pool answers with the name it stored the template under, and that name, not the one
    // asked for, is used from here on. Empty means it was not stored.
    const auto stored = dawsession::createGrooveTemplate (session.engine(), job.templateName,
                                                          tracktion::engine::checked::toInt (reply.getProperty ("notes_per_beat", 0)),
                                                          reply["latenesses"]);

    if (stored.isEmpty())
    {
        sayAnalysis (session, "could not store that groove in the pool");
        return;
    }

    // Told before the groove is applied, because the template stays in the pool even when the clip
    // then refuses it or has changed.
    session.host().groovePoolChanged();
    // With a stored name of Swing and a bpm of 92.48 from the song, the line becomes: extracted
    // "Swing" at 92.5 BPM (the song's tempo). A bpm of 0 leaves the tempo out.
    auto message = "extracted \"" + stored + "\"";

    // Which beat the groove was timed against: the one it was given, or the clip's own.
    if (const double bpm = reply.getProperty ("bpm", 0.0); bpm > 0.0)
        message << " at " << juce::String (bpm, 1) << " BPM"
                << (reply["tempo_from"].toString() == "clip" ? " (the clip's own beats: the song's tempo is not sure yet)"
                                                              : " (the song's tempo)");

    if (job.apply)
    {
        if (auto* clip = sameAudioClip (*edit, job.clipId, job.sourcePath))
        {
            beginAnalysisStep (*edit, "set clip groove");
            const auto refusal = dawsession::applyGrooveToAudioClip (*edit, *clip, stored, 1.0, &edit->getUndoManager());

            if (refusal.isNotEmpty())
            {
                // No early return here: the extraction itself worked, so the message reports both
                // halves.
                message << analysisDash << "but it could not be applied: " << refusal;
            }
            else
            {
                message << analysisDash << "and applied";

                // The clip's proxy renders anew with its groove: the views watch for it.
                ClipChange change;
                change.rendersInBackground = true;
                session.host().clipsChanged (change);
            }
        }
        else
        {
            message << analysisDash << "but the clip changed while it was analysing, so it was not applied";
        }
    }

    // Reached whenever the template was stored, whether or not it was applied to the clip.
    session.owedSnapshot().fresh = true;
    sayAnalysis (session, message);
}
}
