#pragma once

#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A window of its own on the desktop for an editor or a card: the palette's background, a
    close button only; what closing and unused keys do is the owner's. Message thread. */
class FxWindow : public juce::DocumentWindow
{
public:
    explicit FxWindow (const juce::String& title)
        : juce::DocumentWindow (title, PelPalette::bg, juce::DocumentWindow::closeButton)
    {
    }

    /** The window was asked to close. */
    std::function<void()> onClose;
    /** A key the window did not use; true when it was used. */
    std::function<bool (const juce::KeyPress&)> onKey;
    /** The key state changed. */
    std::function<void()> onKeyState;

    bool keyPressed (const juce::KeyPress& key) override
    {
        return (onKey && onKey (key)) || juce::DocumentWindow::keyPressed (key);
    }

    bool keyStateChanged (bool isKeyDown) override
    {
        if (onKeyState)
            onKeyState();

        return juce::DocumentWindow::keyStateChanged (isKeyDown);
    }

    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }
};
