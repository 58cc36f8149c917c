#pragma once

#include "engine/model/racks/RackType.h"

namespace tracktion::engine
{
class AudioTrack;
class Edit;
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
}

namespace tracktion::engine
{
class MonitorChainPlugin;
}

/** What drives built-in devices, carried when devices move on or between chains. Message
    thread; each change is its own undo action (the caller opens the transaction). */
namespace dawsession
{
    /** Re-creates a rides record (collectNativeRides) on device `occurrence` of the record's
        type on the node: its lanes (replacing lanes of the same targets), modulators and
        controller mappings, each re-keyed to that occurrence; answers how many were made.
        Rides whose target does not split, or names no live target there, are passed over. */
    int applyNativeRides (tracktion::engine::MonitorChainPlugin&, const juce::var& rides, int occurrence);

    /** After device `occurrence` of `type` left the node's chain: its rides are cleared and
        those of every later device of the type move down one occurrence. The walk goes up
        to the highest occurrence the chain holds or any ride addresses. Answers the number
        of rides dropped plus moved. */
    int rekeyNativeRidesAfterRemoval (tracktion::engine::MonitorChainPlugin&, const juce::String& type, int occurrence);
}
