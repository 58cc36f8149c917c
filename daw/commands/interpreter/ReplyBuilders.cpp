// The replies and refusal texts that belong to one command or a few related ones: which keys
// in which order, and the notes the brain reads in them.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/DeviceRemoval.h"
#include "daw/core/ExportOps.h"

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
        // The reply must already hold an object, because getDynamicObject returns null for any
        // other kind of var. A var shares its object, so the key also shows in other copies of the
        // reply; setting a name again replaces its value.
        reply.getDynamicObject()->setProperty (name, value);
    }

    /** The silent-track note, when the track plays no MIDI. */
    void addSilentNote (juce::var& reply, te::AudioTrack& track)
    {
        // The key is left out altogether when the track plays MIDI, so a reader tests for its
        // presence and not for an empty text.
        if (! dawsession::trackPlaysMidi (track))
            setReplyKey (reply, "silent", dawsession::silentClipNote (track));
    }
}

using namespace reply_builders_detail;

//==============================================================================
juce::var DawComponent::CommandCall::clipboardReply (const juce::String& kind, int count, const juce::StringArray& tracks,
                                                     const juce::String& verb) const
{
    // Passes the whole call along, so the shared builder can read its state as well as the four
    // values.
    return clipargs::clipboardReply (*this, kind, count, tracks, verb);
}

juce::var DawComponent::CommandCall::referenceListenReply (bool changed) const
{
    // The listening state is read from the window at this moment, so a command that changes it
    // must do so before building the reply.
    return dawcore::exportops::referenceListenReply (window.referenceListen(), changed);
}

juce::var DawComponent::CommandCall::stepCellReply (te::AudioTrack& track, int channel, bool on, bool changed,
                                                    const juce::String& note)
{
    // Uses nothing from the call itself; the reply rests on the arguments alone.
    return midiargs::stepCellReply (track, channel, on, changed, note);
}

juce::StringArray DawComponent::CommandCall::chainDeviceRefs (const te::DeviceChainPlugin& chain)
{
    // Depends only on the chain passed in, not on the call's selection or track.
    return dawcore::devices::deviceRefs (chain);
}

