/*
 * Corrects what an undo or redo leaves out of step with the restored edit. The loop helper spans
 * the command: it is built before it, while the old tempo map still holds, and its reseat runs
 * afterwards. The two free functions work only on the state found after the command. The clip pass
 * writes with a null undo manager, so its corrections add no undo steps.
 */
#include "daw/session/DawPitchFollowUps.h"

#include "daw/app/StoredIds.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawWarp.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/FourOscPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace pitch_follow_ups_detail
{
    constexpr double leastCents = 0.05, mostSemitones = 48.0, shortestLoopBeats = 1.0e-6;

    double seenCents (const juce::ValueTree& clipState)
    {
        // The cents stand before the first colon, so "150:x" reads as 150; a missing stamp reads
        // as 0.
        return clipState[storedids::pitchAgentCents].toString().upToFirstOccurrenceOf (":", false, false).getDoubleValue();
    }
}

int dawsession::reseatAgentClipPitch (te::Edit& edit)
{
    using namespace pitch_follow_ups_detail;
    int count = 0;

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
        {
            auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

            if (audio == nullptr)
                continue;

            // Wanted 150 with 100 seen gives 50 cents, which adds 0.5 semitones to the clip's
            // present pitch rather than replacing it, so an offset from elsewhere survives.
            const auto difference = agentPitchCents (audio->state) - seenCents (audio->state);

            if (std::abs (difference) < leastCents)
                continue;

            const auto pitch = juce::jlimit (-mostSemitones, mostSemitones, (double) audio->getPitchChange() + difference / 100.0);
            audio->state.setProperty (te::IDs::pitchChange, (float) pitch, nullptr);
            releaseAutoArmedStretcher (*audio, nullptr);
            // Stamped after the pitch is written: a stale stamp would make the next call add the
            // same difference again.
            stampAgentPitchSeen (*audio, nullptr);
            ++count;
        }
    }

    return count;
}

int dawsession::resyncInstrumentKnobsAfterUndo (te::Edit& edit)
{
    int count = 0;

    for (auto* plugin : edit.getAllPlugins())
    {
        if (dynamic_cast<te::FourOscPlugin*> (plugin) == nullptr && dynamic_cast<te::SimplerPlugin*> (plugin) == nullptr)
            continue;

        for (auto* parameter : plugin->getAutomatableParameters())
        {
            // Automation or a modifier drives such a parameter's current value, so the stored
            // value must not be forced over it.
            if (parameter->hasAutomationPoints() || parameter->getNumModifiers() > 0)
                continue;

            const auto before = parameter->getCurrentValue();
            parameter->updateFromAttachedValue();

            if (parameter->getCurrentValue() != before)
                ++count;
        }
    }

    return count;
}

//==============================================================================
dawsession::LoopBarsAcrossUndo::LoopBarsAcrossUndo (te::Edit& e)
    : edit (&e), tempoMap (mapOf (e))
{
    // Beats are taken under the old tempo: in 4/4 at 120 bpm a loop of 4 s to 8 s is beats 8 to
    // 16, which reseat puts at 8 s to 16 s once the tempo is 60.
    const auto loop = e.getTransport().getLoopRange();
    loopStartBeats = e.tempoSequence.toBeats (loop.getStart()).inBeats();
    loopEndBeats = e.tempoSequence.toBeats (loop.getEnd()).inBeats();
}

bool dawsession::LoopBarsAcrossUndo::reseat()
{
    using namespace pitch_follow_ups_detail;
    // The edit is held as a plain pointer from construction, so it must outlive this object.
    auto& transport = edit->getTransport();

    if (mapOf (*edit) == tempoMap || loopEndBeats - loopStartBeats < shortestLoopBeats || transport.isRecording())
        return false;

    const auto& tempo = edit->tempoSequence;
    transport.setLoopRange ({ tempo.toTime (te::BeatPosition::fromBeats (loopStartBeats)),
                              tempo.toTime (te::BeatPosition::fromBeats (loopEndBeats)) });
    return true;
}

juce::String dawsession::LoopBarsAcrossUndo::mapOf (const te::Edit& edit)
{
    // Every tempo point as "beat:bpm:curve;", then every time signature as "beat=n/d;".
    juce::String text;
    const auto& tempo = edit.tempoSequence;

    for (int i = 0; i < tempo.getNumTempos(); ++i)
        if (auto* point = tempo.getTempo (i))
            text << juce::String (point->getStartBeat().inBeats(), 6) << ":" << juce::String (point->getBpm(), 6) << ":"
                 << juce::String (point->getCurve(), 4) << ";";

    // Signatures belong in the text because reseat compares it whole: a change from 4/4 to 3/4
    // alone must count as a new map.
    for (auto* signature : tempo.getTimeSigs())
        text << juce::String (signature->getStartBeat().inBeats(), 6) << "=" << signature->getNumerator() << "/"
             << signature->getDenominator() << ";";

    return text;
}
