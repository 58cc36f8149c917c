#include "DawComponent.h"

void DawComponent::makeViewToggles()
{
    browserToggle.setTooltip ("Browser");
    chatToggle.setTooltip ("Chat");
    mixerToggle.setTooltip ("Mixer");
    dockToggle.setTooltip ("Dock");
    launcherToggle.setTooltip ("Clip launcher (docked beside the arrangement)");

    for (auto* toggle : { &browserToggle, &dockToggle })
    {
        toggle->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
    }

    browserToggle.onClick = [this] { browserShown = browserToggle.getToggleState(); resized(); };
    dockToggle.onClick    = [this] { dockShown = dockToggle.getToggleState(); resized(); };

    launcherToggle.setToggleState (launcherShown, juce::dontSendNotification);
    launcherToggle.onClick = [this] { launcherShown = launcherToggle.getToggleState(); resized(); };
    addAndMakeVisible (launcherToggle);

    for (auto* toggle : { &chatToggle, &mixerToggle })
    {
        toggle->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
    }

    chatToggle.onClick  = [this] { chatShown = chatToggle.getToggleState(); resized(); };
    mixerToggle.onClick = [this] { mixerShown = mixerToggle.getToggleState(); resized(); };
}

void DawComponent::makeSplitters()
{
    // A resizing bar: each step resizes, then the window lays out; a release saves.
    auto make = [this] (std::unique_ptr<SplitterBar>& slot, SplitterBar::Orient orient, std::function<void (int)> resize)
    {
        slot = std::make_unique<SplitterBar> (orient,
                                              [this, resize] (int step) { resize (step); resized(); },
                                              nullptr,
                                              [this] { persistDeviceAndUiState(); });
        addChildComponent (*slot);
    };

    make (chatSplitter, SplitterBar::Orient::leftRight, [this] (int step)
    {
        chatWidth = juce::jlimit (sessionRailShown ? 330 : 202, 640, chatWidth + step);
        chatWidthCarry = 0;
    });

    make (browserSplitter, SplitterBar::Orient::leftRight, [this] (int step)
    {
        browserWidth = juce::jlimit (120, 520, browserWidth + step);
    });

    make (launcherSplitter, SplitterBar::Orient::leftRight, [this] (int step)
    {
        launcherWidth = juce::jlimit (200, 720, launcherWidth + step);
    });

    make (mixerSplitter, SplitterBar::Orient::upDown, [this] (int step)
    {
        mixerHeight = juce::jmax (190, bottomHeight - step);
    });

    dockSplitter = std::make_unique<SplitterBar> (SplitterBar::Orient::upDown,
                                                  [this] (int step) { dockBarDragged (step); },
                                                  [this] { dockDragTravel = 0; },
                                                  nullptr);
    addChildComponent (*dockSplitter);
}

void DawComponent::dockBarDragged (int step)
{
    constexpr int foldTravel = 27;
    dockDragTravel += step;

    if (dockShown && dockDragTravel >= foldTravel)
    {
        dockShown = false;
        dockDragTravel = 0;
        dockToggle.setToggleState (false, juce::dontSendNotification);
        resized();
    }

    if (! dockShown && dockDragTravel <= -foldTravel)
    {
        dockShown = true;
        dockDragTravel = 0;
        dockToggle.setToggleState (true, juce::dontSendNotification);
        resized();
    }
}
