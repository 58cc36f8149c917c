#include "MainWindow.h"
#include "MainWindowPlacement.h"

#include "daw/agent/AgentGlow.h"
#include "daw/look/Alerts.h"
#include "daw/look/PelPalette.h"

PelvaronDawApplication::MainWindow::MainWindow (const juce::String& title, juce::Component* content,
                                                juce::JUCEApplication& application,
                                                juce::Rectangle<int> bounds, bool maximized)
    : DocumentWindow (title, PelPalette::bg, DocumentWindow::allButtons, true),
      app (application)
{
    setUsingNativeTitleBar (true);

    if (content != nullptr)
        setContentNonOwned (content, true);

    // The glows shown are those of the session window this window shows.
    agentglow::Registry::global().setCurrentScope (content);

    setResizable (true, false);
    setResizeLimits (windowplacement::minWidth, windowplacement::minHeight,
                     windowplacement::maxSize, windowplacement::maxSize);

    bool fill = false;
    juce::Rectangle<int> chosen;

    if (bounds.getWidth() >= 1 && bounds.getHeight() >= 1)
    {
        chosen = bounds;
        auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = displays.getDisplayForRect (bounds);

        if (display == nullptr)
            display = displays.getPrimaryDisplay();

        if (display != nullptr)
        {
            auto placed = windowplacement::clampToUserArea (bounds, display->userArea);
            chosen = placed.bounds;
            fill = placed.fill;
        }

        setBounds (chosen);
    }
    else
    {
        centreWithSize (getWidth() > 0 ? getWidth() : 1280, getHeight() > 0 ? getHeight() : 800);
    }

    setVisible (true);

    // On screen the window manager's frame is known: the framed window stays in the area.
    const auto frame = frameSize();

    if (fill)
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds()))
            setBounds (frame.subtractedFrom (display->userArea));
    }
    else if (chosen.getWidth() >= 1 && chosen.getHeight() != 0)
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (chosen))
            chosen = windowplacement::clampToUserArea (chosen, display->userArea, frame).bounds;

        setBounds (chosen);
    }

    if (maximized)
        setFullScreen (true);
}

PelvaronDawApplication::MainWindow::~MainWindow()
{
    // The content belongs to the application; take it away before the window goes.
    clearContentComponent();
}

juce::BorderSize<int> PelvaronDawApplication::MainWindow::frameSize() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

bool PelvaronDawApplication::MainWindow::isMaximised() const
{
    if (isFullScreen())
        return true;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds());
    return display != nullptr && windowplacement::looksMaximised (frameSize().addedTo (getBounds()), display->userArea);
}

void PelvaronDawApplication::MainWindow::closeButtonPressed()
{
    app.systemRequestedQuit();
}

void PelvaronDawApplication::MainWindow::focusGained (FocusChangeType)
{
    if (! hasKeyboardFocus (false))
        return;

    if (auto* content = getContentComponent(); content != nullptr && content->isShowing() && content->getWantsKeyboardFocus())
        content->grabKeyboardFocus();
}

void showAboutAlert (const juce::String& text, juce::Component* parent)
{
    dawalerts::show ("About Quorvel", text, juce::MessageBoxIconType::NoIcon,
                     { { "OK", 0, dawalerts::Key::both } }, parent);
}
