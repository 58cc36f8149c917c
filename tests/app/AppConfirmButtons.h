#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace confirm_buttons
{
    /** The button of that text ("Do it", "Cancel") on a confirmation window; none when missing. */
    inline juce::Button* labelled (juce::Component& alert, const juce::String& label)
    {
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == label)
                return button;

        return nullptr;
    }
}
