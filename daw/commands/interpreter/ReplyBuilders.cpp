// The replies and refusal texts that belong to one command or a few related ones: which keys
// in which order, and the notes the brain reads in them.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/DeviceRemoval.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/devices/ChainBandHistory.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawMidiSound.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/SafeParse.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace reply_builders_detail
{
    void setReplyKey (juce::var& reply, const char* name, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (name, value);
    }

    /** The silent-track note, when the track plays no MIDI. */
    void addSilentNote (juce::var& reply, te::AudioTrack& track)
    {
        if (! dawsession::trackPlaysMidi (track))
            setReplyKey (reply, "silent", dawsession::silentClipNote (track));
    }
}

using namespace reply_builders_detail;

//==============================================================================
juce::var DawComponent::CommandCall::clipboardReply (const juce::String& kind, int count, const juce::StringArray& tracks,
                                                     const juce::String& verb) const
{
    return clipargs::clipboardReply (*this, kind, count, tracks, verb);
}

juce::var DawComponent::CommandCall::referenceListenReply (bool changed) const
{
    using namespace reply_builders_detail;
    auto reply = ok();
    setReplyKey (reply, "listening", window.referenceListening);
    setReplyKey (reply, "changed", changed);

    if (window.referenceListening)
    {
        setReplyKey (reply, "gain_db", std::round (window.referenceGainDb * 10.0) / 10.0);
        setReplyKey (reply, "from_s", window.referenceFromS);

        if (window.referenceCard == nullptr || window.referenceCard->loudnessDelta.isVoid())
            setReplyKey (reply, "note", "the mix's loudness was not measured when the reference loaded, so it plays as it is");
    }

    return reply;
}

juce::var DawComponent::CommandCall::metronomeReply() const
{
    auto reply = ok();
    auto* e = edit();
    const bool on = e != nullptr && e->clickTrackEnabled.get();
    const bool recordOnly = e != nullptr && e->clickTrackRecordingOnly.get();
    setReplyKey (reply, "on", on);
    setReplyKey (reply, "record_only", recordOnly);

    if (on && recordOnly)
        setReplyKey (reply, "note", "the click is on and set to sound only while recording: it is silent in plain playback "
                                    "(metronome.set_record_only {on: false} to hear it)");

    return reply;
}

juce::var DawComponent::CommandCall::recordArmReply (const te::AudioTrack& track, bool armed)
{
    auto reply = ok();
    setReplyKey (reply, "track", track.getName());
    setReplyKey (reply, "armed", armed);
    return reply;
}

juce::var DawComponent::CommandCall::transportRecordReply() const
{
    auto* e = edit();
    const bool recording = e != nullptr && e->getTransport().isRecording();
    int armed = 0;

    if (e != nullptr)
    {
        for (auto* track : te::getAudioTracks (*e))
        {
            if (dawsession::isTrackMidiArmed (*e, *track))
            {
                ++armed;
                continue;
            }

            auto* input = e->getEditInputDevices().getInputInstance (*track, 0);
            armed += input != nullptr && input->isRecordingEnabled (track->itemID) ? 1 : 0;
        }
    }

    auto reply = ok();
    setReplyKey (reply, "recording", recording);
    setReplyKey (reply, "armed_tracks", armed);

    if (recording && armed == 0)
        setReplyKey (reply, "note", "the transport is rolling in record with NO track armed: nothing is being captured "
                                    "(record.arm {track}, then record again)");

    return reply;
}

juce::var DawComponent::CommandCall::samplerEditorReply (te::SimplerPlugin* sampler) const
{
    auto reply = window.editorReply (true);

    if (sampler != nullptr && reply.isObject())
    {
        setReplyKey (reply, "sampler", sampler->getSamplerVar());
        setReplyKey (reply, "enabled", sampler->isEnabled());
    }

    return reply;
}

juce::var DawComponent::CommandCall::stepCellReply (te::AudioTrack& track, int channel, bool on, bool changed,
                                                    const juce::String& note)
{
    return midiargs::stepCellReply (track, channel, on, changed, note);
}

juce::StringArray DawComponent::CommandCall::chainDeviceRefs (const te::DeviceChainPlugin& chain)
{
    return dawcore::devices::deviceRefs (chain);
}

