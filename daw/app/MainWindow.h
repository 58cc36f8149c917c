#pragma once

#include "PelvaronDawApplication.h"

/** The one document window. Its content is the session window of the current project,
    which it shows but does not own. Closing it is a quit request. */
class PelvaronDawApplication::MainWindow final : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& title, juce::Component* content, juce::JUCEApplication& application,
                juce::Rectangle<int> bounds, bool maximized);
    ~MainWindow() override;

    void closeButtonPressed() override;
    /** The window manager's frame around the window's bounds; none before it is known. */
    juce::BorderSize<int> frameSize() const;
    /** Maximised by the program or by the window manager (its frame covers the user area). */
    bool isMaximised() const;
    /** The window never keeps the keyboard itself: given it with no component of its own
        chosen (at start-up, after a menu or dialog closed), it hands it to the session
        window, whose keys (Space, Home, the shortcuts) would otherwise go unheard. */
    void focusGained (FocusChangeType) override;

private:
    juce::JUCEApplication& app;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

/** The About box, shown asynchronously over the parent. */
void showAboutAlert (const juce::String& text, juce::Component* parent);
