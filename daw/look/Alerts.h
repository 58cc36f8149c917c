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

    /** A window without buttons that shows work in progress, modal without taking the
        keyboard focus. Close it with `closeProgress`. */
    juce::Component::SafePointer<juce::AlertWindow> showProgress (const juce::String& title, const juce::String& text,
                                                                  juce::Component* parent);

    /** Ends the progress window's modal state and deletes it, when it still exists. */
    void closeProgress (juce::Component::SafePointer<juce::AlertWindow>&);

    /** What an alert would have shown, for a responder. */
    struct Shown
    {
        juce::String title, text;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        std::vector<Button> buttons;
        bool progress = false;
    };

    /** Tests only: while a responder is set, alerts and progress windows go to it instead of
        the screen; it answers a question by calling `answer` (empty for progress windows),
        at once or later. An empty responder puts the screen back. */
    using Responder = std::function<void (const Shown&, std::function<void (int)> answer)>;
    void setResponder (Responder);
}
