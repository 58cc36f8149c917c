#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Asynchronous modal alert windows with exact button results and keys. The call
    returns at once; the answer arrives in the callback on the message thread, and the
    window is deleted after it. One alert is on screen at a time: one asked while another
    waits for its answer is shown after it (and not at all when its parent has gone by then);
    `show` and `showWithText` then answer null. */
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

    /** An alert with one text field (named "text", no label, not a password field) holding
        `fieldText` at first; the answer comes with the field's text as it stands then. */
    juce::AlertWindow* showWithText (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                                     const std::vector<Button>& buttons, const juce::String& fieldText,
                                     juce::Component* parent, std::function<void (int, const juce::String&)> onResult);

    /** A window without buttons that shows work in progress, modal without taking the
        keyboard focus. Close it with `closeProgress`. */
    juce::Component::SafePointer<juce::AlertWindow> showProgress (const juce::String& title, const juce::String& text,
                                                                  juce::Component* parent);

    /** Ends the progress window's modal state and deletes it, when it still exists. */
    void closeProgress (juce::Component::SafePointer<juce::AlertWindow>&);

    /** Asks for a file or folder with the system's chooser (JUCE's own on Linux), kept alive in
        `slot` until it answers; `flags` are juce::FileBrowserComponent's. The call returns at
        once; `onResult` gets the chosen file on the message thread, or a default-constructed
        File when the user cancels. */
    void choose (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& start,
                 const juce::String& patterns, int flags, std::function<void (const juce::File&)> onResult);

    /** The same for several files at once (`flags` hold canSelectMultipleItems): `onResult`
        gets the chosen files in the chooser's order, none when the user cancels. */
    void chooseMany (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& start,
                     const juce::String& patterns, int flags, std::function<void (const juce::Array<juce::File>&)> onResult);

    /** What an alert or chooser would have shown, for a responder. */
    struct Shown
    {
        juce::String title, text;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        std::vector<Button> buttons;
        bool progress = false;

        /** Set for a chooser: `text` is then the start folder's path. The responder answers it
            with `pick` (a file) or cancels it with `answer`. */
        bool chooser = false;
        juce::File start;
        juce::String patterns;
        int chooserFlags = 0;
        std::function<void (const juce::File&)> pick;
        /** Set for a chooser of several files: answers it with them all. */
        std::function<void (const juce::Array<juce::File>&)> pickMany;

        /** Set for an alert with a text field: `fieldText` is what it holds at first, and the
            responder types into it with `typeText` before it answers. */
        bool textField = false;
        juce::String fieldText;
        std::function<void (const juce::String&)> typeText;
    };

    /** Tests only: while a responder is set, alerts, progress windows and choosers go to it
        instead of the screen; it answers a question by calling `answer` with a button's
        result (empty for progress windows; any value cancels a chooser) or a chooser with
        `Shown::pick`, at once or later. An empty responder puts the screen back. */
    using Responder = std::function<void (const Shown&, std::function<void (int)> answer)>;
    void setResponder (Responder);
}
