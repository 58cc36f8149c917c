#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The desktop window of one plug-in or instrument editor: a document window with only a
    close button in the palette's background colour. It closes itself on Ctrl+W and hands
    every key it does not use to its owner, so that the workstation's shortcuts and the
    computer keyboard keep working while an editor has the focus. */
class FxWindow : public juce::DocumentWindow
{
public:
    explicit FxWindow (const juce::String& title);
    ~FxWindow() override;

    /** Called when the window is asked to close (its close button or Ctrl+W). */
    std::function<void()> onClose;
    /** Called with the keys the window did not use; answers whether it used them. */
    std::function<bool (const juce::KeyPress&)> onKey;
    /** Called whenever the key state changes. */
    std::function<void()> onKeyState;

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxWindow)
};
