/*
 * Hands the window's key presses, key-state changes and close requests to its owner's callbacks,
 * any of which may be unset.
 */
#include "daw/plugins/FxWindow.h"

#include "daw/look/PelPalette.h"

FxWindow::FxWindow (const juce::String& title)
    : juce::DocumentWindow (title, PelPalette::bg, juce::DocumentWindow::closeButton, true)
{
}

FxWindow::~FxWindow() = default;

bool FxWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress ('w', juce::ModifierKeys::commandModifier, 0))
    {
        // Goes the close button's way, so one onClose serves both.
        closeButtonPressed();
        return true;
    }

    if (juce::DocumentWindow::keyPressed (key))
        return true;

    // Sees only keys the shortcut and the base class left.
    return onKey != nullptr && onKey (key);
}

bool FxWindow::keyStateChanged (bool isKeyDown)
{
    if (onKeyState != nullptr)
        onKeyState();

    return juce::DocumentWindow::keyStateChanged (isKeyDown);
}

void FxWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}
