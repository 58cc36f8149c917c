#pragma once

#include "daw/app/AppBoundary.h"
#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dawwindow
{
    /** Launches a window's own dialog around the content (which it owns from then on):
        capitalised button captions, the window's background, closing on Escape, the
        native title bar, resizable. Answers the dialog. */
    inline juce::DialogWindow* launchOwnDialog (std::unique_ptr<juce::Component> content, const juce::String& title)
    {
        appboundary::capitaliseButtons (*content);

        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (content.release());
        options.dialogTitle = title;
        options.dialogBackgroundColour = PelPalette::bg;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        return options.launchAsync();
    }

    /** Launches a dialog around the content (owned from then on) with the window's
        background, closing on Escape, the native title bar and no corner resizer, centred on
        the screen; the dialog is made to fit the content's size as it was (the framework
        first sizes it for a frame of its own). Answers the dialog. */
    inline juce::DialogWindow* launchFittedDialog (std::unique_ptr<juce::Component> content, const juce::String& title,
                                                   bool resizable)
    {
        auto* shown = content.get();
        const auto size = content->getBounds();

        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (content.release());
        options.dialogTitle = title;
        options.dialogBackgroundColour = PelPalette::bg;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = resizable;
        options.useBottomRightCornerResizer = false;
        options.componentToCentreAround = nullptr;
        auto* dialog = options.launchAsync();

        shown->setSize (size.getWidth(), size.getHeight());
        return dialog;
    }
}
