// The brain measures audio for the project: a reference track's profile, a transposition of
// the song, and three analyses of one audio clip (Match Key, Tune Notes, Extract Groove).
// Each answer comes back on the message thread and lands only on the clip it was measured
// on, still playing the same file.

#include "daw/agent/BrainParams.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/export/HeardMix.h"
#include "daw/commands/interpreter/ClipCommandArgs.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGroovePool.h"
#include "daw/session/DawPitchTuning.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

#include <cmath>
#include <sstream>

namespace clip_analysis_detail
{
    namespace te = tracktion::engine;

    const juce::String analysisEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String analysisDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    /** How long the arrangement watches a grooved clip's proxy render: thirty seconds of
        its 60 Hz timer. */
    constexpr int proxyWatchTicks = 1800;

    template <typename Job, typename Deque>
    bool takeFirstAnalysisJob (juce::CriticalSection& lock, Deque& jobs, Job& job)
    {
        const juce::ScopedLock sl (lock);

        if (jobs.empty())
            return false;

        job = jobs.front();
        jobs.pop_front();
        return true;
    }

    void postAnalysisResult (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window), call = std::move (call)]
        {
            if (auto* w = weak.get(); w != nullptr && w->getEdit() != nullptr)
                call (*w);
        });
    }

    /** An analysis's answer, on the status line and in the feed (message thread). */
    void sayAnalysis (DawComponent& window, const juce::String& text)
    {
        window.setStatus (text);
        window.feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + text);
    }

    /** An analysis's failure found on the worker: said on the message thread. */
    void postAnalysisFailure (DawComponent& window, const juce::String& text)
    {
        postAnalysisResult (window, [text] (DawComponent& w) { sayAnalysis (w, text); });
    }

    /** The audio clip with that id, only while it still plays the file it was measured on. */
    te::AudioClipBase* sameAudioClip (te::Edit& edit, juce::int64 clipId, const juce::String& path)
    {
        auto* clip = dynamic_cast<te::AudioClipBase*> (edit.findClipForID (te::EditItemID::fromRawID ((uint64_t) clipId)));
        return clip != nullptr && clip->getOriginalFile().getFullPathName() == path ? clip : nullptr;
    }

    /** Opens the change's undo step unless the assistant's turn holds one open. */
    void beginAnalysisStep (te::Edit& edit, const juce::String& name)
    {
        if (! dawsession::agentTurnActiveFlag (edit))
            edit.getUndoManager().beginNewTransaction (name);
    }

    /** A number as a standard output stream writes a double by default (six significant digits). */
    juce::String streamNumber (double value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

using namespace clip_analysis_detail;

//==============================================================================
void DawComponent::runClipErrand (const juce::String& name)
{
    if (name == "reference")
    {
        setStatus ("profiling reference" + analysisEllipsis);
        // Compared with the mix as it plays, rendered through every device.
        const auto heard = dawexport::heardMixFile (this);
        const bool rendered = edit != nullptr && ! freezeRendering && dawexport::renderHeardMix (engine, *edit, exportRunning, exportCancel, heard);
        const auto reply = brain.request ("reference", dawexport::withHeardMix (dawagent::brainParams ({ { "path", referencePath } }), heard, rendered), 60000);
        heard.deleteFile();
        postAnalysisResult (*this, [reply, error = brain.lastError, path = referencePath] (DawComponent& w) { w.takeReferenceMatch (reply, error, path); });
        return;
    }

    if (name == "transpose")
    {
        setStatus ("transposing" + analysisEllipsis);
        const auto reply = brain.request ("transpose", dawagent::brainParams ({ { "tonic", transposeTonic } }), 60000);

        if (reply.isObject())
            applyChainsAndReadout (reply, reply.getProperty ("message", "transposed").toString(), false, false, 0, {});
        else
            setStatus ("transpose failed: " + brain.lastError);

        return;
    }

    if (name == "match_clip_key")
    {
        MatchKeyJob job;

        if (! takeFirstAnalysisJob (matchKeyLock, matchKeyJobs, job))
            return;

        setStatus ("detecting key" + analysisEllipsis);
        auto params = dawagent::brainParams ({ { "path", job.sourcePath } });

        if (job.targetTonic.isNotEmpty())
        {
            params.getDynamicObject()->setProperty ("target_tonic", job.targetTonic);
            params.getDynamicObject()->setProperty ("target_mode", job.targetMode);
        }

        const auto reply = brain.request ("match_clip_key", params, 60000);

        if (! reply.isObject())
        {
            postAnalysisFailure (*this, "match key failed: " + brain.lastError);
            return;
        }

        postAnalysisResult (*this, [reply, job] (DawComponent& w) { w.takeKeyMatch (reply, job); });
        return;
    }

    if (name == "tune_clip_notes")
    {
        PitchCorrectJob job;

        if (! takeFirstAnalysisJob (tuneLock, pitchCorrectJobs, job))
            return;

        setStatus ("listening for off notes" + analysisEllipsis);
        auto params = dawagent::brainParams ({ { "path", job.sourcePath }, { "source_offset_s", job.sourceOffsetS } });

        if (job.lengthS > 0)
            params.getDynamicObject()->setProperty ("length_s", job.lengthS);

        params.getDynamicObject()->setProperty ("min_cents", job.minCents);
        const auto reply = brain.request ("tune_clip_notes", params, 120000);

        if (! reply.isObject())
        {
            postAnalysisFailure (*this, "tune notes failed: " + brain.lastError);
            return;
        }

        postAnalysisResult (*this, [reply, job] (DawComponent& w) { w.takeNoteTuning (reply, job); });
        return;
    }

    if (name == "extract_clip_groove")
    {
        ExtractGrooveJob job;

        if (! takeFirstAnalysisJob (grooveLock, extractGrooveJobs, job))
            return;

        setStatus ("extracting groove" + analysisEllipsis);
        auto params = dawagent::brainParams ({ { "path", job.sourcePath } });
        auto* o = params.getDynamicObject();

        if (job.bpm > 0)
            o->setProperty ("bpm", job.bpm);

        o->setProperty ("source_offset_s", job.sourceOffsetS);

        if (job.lengthS > 0)
            o->setProperty ("length_s", job.lengthS);

        o->setProperty ("beat_offset_s", job.beatOffsetS);
        const auto reply = brain.request ("extract_clip_groove", params, 120000);

        if (! reply.isObject())
        {
            postAnalysisFailure (*this, "extract groove failed: " + brain.lastError);
            return;
        }

        postAnalysisResult (*this, [reply, job] (DawComponent& w) { w.takeExtractedGroove (reply, job); });
    }
}

//==============================================================================
void DawComponent::takeReferenceMatch (const juce::var& reply, const juce::String& error, const juce::String& path)
{
    // The card plays and names the file that was analysed, also when the brain left it out.
    auto match = reply;

    if (auto* o = match.getDynamicObject(); o != nullptr && ! o->hasProperty ("path") && path.isNotEmpty())
        o->setProperty ("path", path);

    if (referenceCard != nullptr)
        referenceCard->setMatch (match);

    // Only a reference that loaded is kept in the edit: one that failed is not tried again at
    // every opening.
    const bool loaded = reply.isObject() && (bool) reply.getProperty ("ok", false);

    if (loaded)
        rememberReference (path);
    else
        forgetReference (path);

    const auto why = reply.isObject() ? reply.getProperty ("error", "the brain could not read it").toString() : error;
    statusBarText = loaded ? juce::String ("reference loaded") : "reference failed: " + why;
    statusBarSetAt = nowMs();
    repaint (0, 0, getWidth(), 38);
    repaint();
}

void DawComponent::rememberReference (const juce::String& path)
{
    if (edit == nullptr || path.isEmpty())
        return;

    const juce::File file (path);
    const auto stored = file.isAChildOf (projectFolder) ? file.getRelativePathFrom (projectFolder) : file.getFullPathName();

    if (edit->state[kRefPathProp].toString() == stored)
        return;

    edit->state.setProperty (kRefPathProp, stored, nullptr);
    edit->markAsChanged();
}

void DawComponent::forgetReference (const juce::String& path)
{
    if (edit == nullptr || path.isEmpty() || ! edit->state.hasProperty (kRefPathProp))
        return;

    const auto stored = edit->state[kRefPathProp].toString();
    const juce::File kept (juce::File::isAbsolutePath (stored) ? juce::File (stored) : projectFolder.getChildFile (stored));

    if (kept != juce::File (path))
        return;

    edit->state.removeProperty (kRefPathProp, nullptr);
    edit->markAsChanged();
}

void DawComponent::takeKeyMatch (const juce::var& reply, const MatchKeyJob& job)
{
    const bool ok = reply.getProperty ("ok", false);
    const auto reason = reply.getProperty ("reason", juce::String()).toString();
    const bool same = sameAudioClip (*edit, job.clipId, job.sourcePath) != nullptr;
    juce::String message;

    if (! ok)
    {
        message = reason.isNotEmpty() ? reason : juce::String ("no confident key in this sample");
    }
    else if (! same)
    {
        message = "Match Key cancelled" + analysisDash + "the clip changed while it was analysing";
    }
    else if (! clipargs::opsOf (*this)->pitchClipById (te::EditItemID::fromRawID ((uint64_t) job.clipId).toString(),
                                                        (double) reply.getProperty ("semitones", 0.0), false))
    {
        message = "Match Key failed to apply";
    }
    else
    {
        message = "Match Key: " + reason;
        freshSnapshotOwed = true;
    }

    sayAnalysis (*this, message);
    showKeyMatchInClipEditor (message, job.clipId);
}

void DawComponent::takeNoteTuning (const juce::var& reply, const PitchCorrectJob& job)
{
    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto reason = reply.getProperty ("reason", juce::String()).toString();
        sayAnalysis (*this, reason.isNotEmpty() ? reason : juce::String ("no notes to correct on that clip"));
        return;
    }

    auto* clip = sameAudioClip (*edit, job.clipId, job.sourcePath);
    auto* track = trackById (job.trackId);

    if (clip == nullptr || track == nullptr)
    {
        sayAnalysis (*this, "the clip changed while it was being analysed" + analysisDash + "nothing was tuned");
        return;
    }

    // The worst note: the largest deviation, its sign kept; the earlier one on a tie.
    juce::Array<dawsession::NoteTuning> notes;
    double worst = 0.0;

    if (auto* list = reply["notes"].getArray())
    {
        for (const auto& n : *list)
        {
            const double cents = n.getProperty ("cents_off", 0.0);
            notes.add ({ (double) n.getProperty ("start_s", 0.0), (double) n.getProperty ("end_s", 0.0), cents });

            if (std::abs (cents) > std::abs (worst))
                worst = cents;
        }
    }

    beginAnalysisStep (*edit, "tune notes");
    int tuned = 0;
    const auto refusal = dawsession::applyNoteTuning (*track, *clip, notes, job.strength, &edit->getUndoManager(), &tuned);

    if (refusal.isNotEmpty())
    {
        sayAnalysis (*this, refusal);
        return;
    }

    if (arrangeView != nullptr)
    {
        arrangeView->rebuildClips();
        arrangeView->repaint();
    }

    freshSnapshotOwed = true;
    sayAnalysis (*this, "tuned " + juce::String (tuned) + " of " + juce::String (tracktion::engine::checked::toInt (reply.getProperty ("notes_found", 0))) + " notes (worst "
               + streamNumber (worst) + juce::String::fromUTF8 (" cents) \xc2\xb7 Ctrl+Z to undo"));
}

void DawComponent::takeExtractedGroove (const juce::var& reply, const ExtractGrooveJob& job)
{
    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto reason = reply.getProperty ("reason", juce::String()).toString();
        sayAnalysis (*this, reason.isNotEmpty() ? reason : juce::String ("no groove to extract from that clip"));
        return;
    }

    const auto stored = dawsession::createGrooveTemplate (engine, job.templateName, tracktion::engine::checked::toInt (reply.getProperty ("notes_per_beat", 0)),
                                                          reply["latenesses"]);

    if (stored.isEmpty())
    {
        sayAnalysis (*this, "could not store that groove in the pool");
        return;
    }

    if (browser != nullptr)
        browser->refresh();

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
                message << analysisDash << "but it could not be applied: " << refusal;
            }
            else
            {
                message << analysisDash << "and applied";

                // The clip's proxy renders anew with its groove: the view watches for it.
                if (arrangeView != nullptr)
                {
                    arrangeView->proxyWatchTicks = proxyWatchTicks;
                    arrangeView->repaint();
                }
            }
        }
        else
        {
            message << analysisDash << "but the clip changed while it was analysing, so it was not applied";
        }
    }

    freshSnapshotOwed = true;
    sayAnalysis (*this, message);
}
