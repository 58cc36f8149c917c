#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Asynchronous modal alert windows with exact button results and keys. The call
    returns at once; the answer arrives in the callback on the message thread, and the
    window is deleted after it. */
namespace dawalerts
{
    enum class Key { none, returnKey, escapeKey, both };

    struct Button
    {
        juce::String text;
        int result = 0;
        Key key = Key::none;
    };

    /** Shows the alert; the accessibility title and description are the title and text. */
    juce::AlertWindow* show (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                             const std::vector<Button>& buttons, juce::Component* parent,
                             std::function<void (int)> onResult = {});
}
