#pragma once

#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine { class DeviceChainPlugin; class Edit; class RackType; }

namespace dawcore
{
    /** Built-in devices taken off a chain with no view in sight: the removal as one committed
        change with the reports a chain view makes of it, and what follows each removal (the
        macro rows and rides of later devices of the type move down with them, and the host
        hears of it through `deviceRemoved`). The session window's chain views and its
        commands share it. Message thread. */
    namespace devices
    {
        /** The chain's built-in devices in order: a type's first device by its type, later
            ones by type, "#" and their occurrence from 1 (the stored description when there is
            one, else the chain in force). */
        juce::StringArray deviceRefs (const tracktion::engine::DeviceChainPlugin& node);

        /** The rack whose chains hold `node` as their own chain node; none for a channel's. */
        juce::ReferenceCountedObjectPtr<tracktion::engine::RackType> rackOwning (tracktion::engine::Edit&,
                                                                                tracktion::engine::DeviceChainPlugin& node);

        /** What follows the removal of device `occurrence` of `type` from `channel`'s chain:
            the rack macro rows of the later devices move down one occurrence, and (with
            `rekeyRides`) so do their rides, a status line saying how many; then the host's
            `deviceRemoved`. */
        void followRemoval (tracktion::engine::Edit&, tracktion::engine::DeviceChainPlugin& node, const juce::String& channel,
                            const juce::String& type, int occurrence, SessionHost& host, bool rekeyRides);

        /** Takes the devices of `type` out of `channel`'s chain one after another, each
            occurrence counted on the chain the removals before it left, and commits the chain
            once as an undo step. Each removal is reported to the host as the brain's co-edit
            (a strip-width chain's Width as the stem's width back at 1), followed by the device
            order as that removal left the chain, then followed up (followRemoval). One flag per
            occurrence: that device was there and went. */
        std::vector<bool> removeDevices (tracktion::engine::Edit&, tracktion::engine::DeviceChainPlugin& node,
                                         const juce::String& channel, const juce::String& type,
                                         const std::vector<int>& occurrences, SessionHost& host, bool rekeyRides = true);

        /** Takes every entry of the type (an EQ or dynamic EQ bank) out of the chain as one
            undo step: each band's removal reported from the last down, then the device order,
            then each band followed up from the last down. How many went. */
        int removeBank (tracktion::engine::Edit&, tracktion::engine::DeviceChainPlugin& node, const juce::String& channel,
                        const juce::String& type, SessionHost& host);
    }
}
