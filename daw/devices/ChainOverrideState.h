#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine { class DeviceChainPlugin; }

/** The lanes of a device chain that a hand move overrode, kept in the plug-in's stored state
    ("pelOverridden", a JSON array of targets; absent when none), so that a saved project
    reopens playing what it played, and an undo of the move gives the lane back. */
namespace chainoverrides
{
    const juce::Identifier& storedProp();

    /** The targets the stored state lists (none for a missing or malformed text). */
    juce::StringArray storedTargets (const juce::ValueTree& state);

    /** Writes the plug-in's overridden targets into its state when they differ from what is
        stored, through the edit's undo manager when undoable (the step of the gesture that
        made them). Only on the message thread or under its lock; elsewhere nothing is
        written and the next flush of the plug-in's state writes it. */
    void store (tracktion::engine::DeviceChainPlugin&, bool undoable);
}
