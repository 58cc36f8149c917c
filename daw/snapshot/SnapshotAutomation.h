#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class DeviceChainPlugin;
}

/** The automation of a track as the snapshot shows it: the lanes that carry points (at most
    32 points each, at most 24 hosted and 24 instrument lanes), the targets the track offers,
    the targets held by hand and the modulators. Message thread. */
namespace editsnapshot
{
    /** "hosted_lanes_omitted", "instrument_lanes_omitted", "automation_overridden",
        "modifiers", "automatable_targets", "automation", each only when it has something
        to say. The chain plug-in may be null. */
    void automationInto (juce::DynamicObject& record, tracktion::engine::AudioTrack&,
                         tracktion::engine::DeviceChainPlugin* chainPlugin);

    /** "automation", "automation_overridden", "modifiers" and "automatable_targets" of a
        channel described by its chain plug-in alone (the master and the returns). */
    void channelAutomationInto (juce::DynamicObject& record, tracktion::engine::DeviceChainPlugin&);
}
