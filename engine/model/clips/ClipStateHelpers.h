#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine::clipstate
{
    /** The first child of a type, appended (through the undo manager) when there is none. */
    inline juce::ValueTree getOrCreateChild (juce::ValueTree& parent, const juce::Identifier& type, juce::UndoManager* um)
    {
        auto child = parent.getChildWithName (type);

        if (! child.isValid())
        {
            child = juce::ValueTree (type);
            parent.appendChild (child, um);
        }

        return child;
    }
}
