/*
 * Builds the replies for arming, transport recording and the metronome from the edit's state at
 * the moment of the call. A missing edit reads as off or zero, not as a failure. The recording
 * reply relies on the armed-track count to tell real capture from a transport that merely rolls.
 */
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

// Both values are echoed from the caller; nothing is read back from the edit.
juce::var DawComponent::CommandCall::recordArmReply (const juce::String& trackName, bool armed)
{
    auto reply = ok();
    reply.getDynamicObject()->setProperty ("track", trackName);
    reply.getDynamicObject()->setProperty ("armed", armed);
    return reply;
}

int DawComponent::CommandCall::armedTrackCount() const
{
    auto* e = edit();

    if (e == nullptr)
        return 0;

    int count = 0;

    for (auto* track : tracktion::engine::getAudioTracks (*e))
    {
        // MIDI arming is tested first and ends the track's turn, so a track armed both ways counts
        // once. With one track armed for MIDI, one through its input and one not at all, the
        // result is 2.
        if (dawsession::isTrackMidiArmed (*e, *track))
        {
            ++count;
            continue;
        }

        // Only the input at index 0 is asked; a track without one adds nothing.
        if (auto* input = e->getEditInputDevices().getInputInstance (*track, 0))
            count += input->isRecordingEnabled (track->itemID) ? 1 : 0;
    }

    return count;
}

juce::var DawComponent::CommandCall::transportRecordReply() const
{
    auto* e = edit();
    const bool recording = e != nullptr && e->getTransport().isRecording();
    const int armed = armedTrackCount();

    auto reply = ok();
    auto* o = reply.getDynamicObject();
    o->setProperty ("recording", recording);
    o->setProperty ("armed_tracks", armed);

    if (recording && armed == 0)
        o->setProperty ("note", "the transport is rolling in record with NO track armed: nothing is being captured "
                                "(record.arm {track}, then record again)");

    return reply;
}

juce::var DawComponent::CommandCall::metronomeReply() const
{
    auto* e = edit();
    const bool on = e != nullptr && e->clickTrackEnabled.get();
    const bool recordOnly = e != nullptr && e->clickTrackRecordingOnly.get();

    auto reply = ok();
    auto* o = reply.getDynamicObject();
    o->setProperty ("on", on);
    o->setProperty ("record_only", recordOnly);

    // With the click off, record-only alone adds no note.
    if (on && recordOnly)
        o->setProperty ("note", "the click is on and set to sound only while recording: it is silent in plain playback "
                                "(metronome.set_record_only {on: false} to hear it)");

    return reply;
}
