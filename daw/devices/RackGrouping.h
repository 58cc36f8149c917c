#pragma once

#include "engine/model/racks/RackType.h"

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
}

/** Building racks out of plug-ins and placing them on channels. Message thread. */
namespace dawsession
{
    /** A new rack type of the edit holding the plug-ins (null ones skipped), named `name`
        when it is not empty. They are laid out left to right (x = 0.5 for one, else from
        0.15 to 0.85) and wired on the rack's three pins: each from the rack's input to its
        output when `parallel`, else one after another in the given order. None when the
        edit makes no new rack. */
    tracktion::engine::RackType::Ptr buildRack (tracktion::engine::Edit&, const juce::String& name,
                                                const juce::ReferenceCountedArray<tracktion::engine::Plugin>& plugins,
                                                bool parallel);
    /** An instance of the rack type inserted into the track's plug-in list at `index`; none
        when the list takes none. */
    tracktion::engine::Plugin::Ptr placeRackInstance (tracktion::engine::AudioTrack&, tracktion::engine::RackType&, int index);

    /** Whether the plug-in may go into an effect rack: not a device-chain plug-in, a rack
        instance, an arpeggiator, a level meter, the track's instrument or the track's own
        fader (its first volume-and-pan plug-in), and one the engine allows in racks. */
    bool isGroupablePlugin (tracktion::engine::AudioTrack&, tracktion::engine::Plugin*);
    /** A new rack on the track holding the plug-ins (in order, on one chain) and, ahead of
        them in a native node, the built-in device entries; named `name` ("Audio Effect Rack"
        when empty), made unique and normalised. Its instance takes the first plug-in's place,
        or with entries only comes right after the track's device-chain plug-in. `node` gets
        the native node when entries were given. None (nothing changed) when there is nothing
        to group or a plug-in cannot be grouped. */
    tracktion::engine::RackType::Ptr groupIntoRack (tracktion::engine::Edit&, tracktion::engine::AudioTrack&,
                                                    const juce::Array<tracktion::engine::Plugin*>& plugins,
                                                    const juce::Array<juce::var>& entries, const juce::String& name,
                                                    tracktion::engine::DeviceChainPlugin** node);
}
