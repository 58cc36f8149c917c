/*
 * Builds the window's own controls: panel toggles, top bar pickers, device view, browser, mixer
 * area and splitters. The make methods create or configure widgets and hang lambdas on them; later
 * clicks and drags either change the window's flags and sizes directly and lay it out again, or
 * invoke a catalogue command looked up by its key. Menus are shown asynchronously, so their
 * handlers hold a weak reference to the window. Sizes set by the splitters are clamped here before
 * the layout reads them.
 */
#include "DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePacks.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceViewWiring.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/transport/TransportBar.h"

#include "engine/devices/DeviceManager.h"

namespace dawcomponentwidgets_detail
{
    // Wraps one named value as command arguments. The returned var holds a reference to the new
    // object, which is freed with the last var that refers to it, so nobody deletes it by hand.
    juce::var oneArg (const char* key, const juce::var& value)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty (key, value);
        return juce::var (args);
    }
}

void DawComponent::makeViewToggles()
{
    // The panel toggles: their click handlers keep the panel flags and lay the window out.
    for (auto* toggle : { &browserToggle, &dockToggle })
        toggle->setToggleState (true, juce::dontSendNotification);

    // A side panel switched on while it was off or squeezed out is the one the layout keeps
    // longest; switching on one already on screen leaves that choice alone.
    const auto sidePanelClick = [this] (ViewToggle& toggle, bool& shown, const bool& squeezed, dawui::FitKeep keep)
    {
        // The parameters are references, so these captures bind to whatever the caller passed, not
        // to this finished call. Pass members of the window: a local flag or toggle would dangle
        // by the time of the click.
        return [this, &toggle, &shown, &squeezed, keep]
        {
            // This must be read before the next line overwrites the flag. With shown true but
            // squeezed true the panel was not on screen, so a toggle that now reads on makes it
            // the panel to keep.
            const bool wasShowing = shown && ! squeezed;
            shown = toggle.getToggleState();

            if (shown && ! wasShowing)
                fitKeep = keep;

            updateView();
        };
    };
    browserToggle.onClick = sidePanelClick (browserToggle, browserShown, browserHiddenForSpace, dawui::FitKeep::browser);
    // The dock lies outside the side panels' contest for width, so its click leaves fitKeep alone.
    dockToggle.onClick = [this] { dockShown = dockToggle.getToggleState(); updateView(); };
    addAndMakeVisible (browserToggle);
    addAndMakeVisible (dockToggle);

    followToggle.onClick = [this]
    {
        if (arrangeView == nullptr)
            return;

        // Either way the suspension is cleared, so following that is switched on again starts at
        // once and not in a suspended state left from before.
        arrangeView->followPlayhead = ! arrangeView->followPlayhead;
        arrangeView->followSuspended = false;
        arrangeView->repaint();
    };
    tempoLaneToggle.onClick = [this]
    {
        if (arrangeView == nullptr)
            return;

        arrangeView->tempoLaneShown = ! arrangeView->tempoLaneShown;
        // The lane takes room in the arrange view, so its children are placed again before the
        // repaint, and the two callbacks run last, when the view already has its new layout.
        arrangeView->resized();
        arrangeView->repaint();

        if (arrangeView->onLanesChanged != nullptr)
            arrangeView->onLanesChanged();

        if (arrangeView->onViewStateChanged != nullptr)
            arrangeView->onViewStateChanged();
    };
    automationModeToggle.onClick = [this] { invokeChecked (dawcmd::idForKey ("automation.edit_toggle"), {}); };
    drawModeToggle.onClick = [this] { invokeChecked (dawcmd::idForKey ("arrange.draw_mode"), {}); };
    reenableAutomationButton.onClick = [this] { reenableOverriddenAutomation(); };
    // Set without notification, so showing the stored preference does not count as a click and
    // invoke the command.
    tooltipsToggle.setToggleState (dawprefs::live().tooltips, juce::dontSendNotification);
    tooltipsToggle.onClick = [this] { invokeCommand (dawcmd::idForKey ("view.tooltips"), {}); };

    for (auto* toggle : { &followToggle, &tempoLaneToggle, &automationModeToggle, &drawModeToggle,
                          &reenableAutomationButton, &tooltipsToggle })
        addAndMakeVisible (*toggle);

    launcherToggle.setToggleState (launcherShown, juce::dontSendNotification);
    launcherToggle.onClick = [this]
    {
        // The command toggles, so it is sent when the button disagrees with what is on screen.
        // With launcherShown true but hidden for space, a button turned on compares true with
        // false and the command goes out.
        if (launcherToggle.getToggleState() != (launcherShown && ! launcherHiddenForSpace))
            invokeCommand (dawcmd::idForKey ("view.toggle_launcher"), {});

        // The button is then set from the real outcome: if the launcher stayed closed or found no
        // room, it goes dark again whatever the click did to it.
        launcherToggle.setToggleState (launcherShown && ! launcherHiddenForSpace, juce::dontSendNotification);
    };
    addAndMakeVisible (launcherToggle);

    for (auto* toggle : { &chatToggle, &mixerToggle })
        toggle->setToggleState (true, juce::dontSendNotification);

    chatToggle.onClick = sidePanelClick (chatToggle, chatShown, chatHiddenForSpace, dawui::FitKeep::chat);
    // The mixer shares the lower band with the editor overlays: lit only while it has the band.
    mixerToggle.onClick = [this]
    {
        invokeChecked (dawcmd::idForKey ("view.toggle_mixer"), {});
        mixerToggle.setToggleState (mixerStripsShown(), juce::dontSendNotification);
    };
    addAndMakeVisible (chatToggle);
    addAndMakeVisible (mixerToggle);
}

void DawComponent::reenableOverriddenAutomation()
{
    clearAllOverrides();
}

void DawComponent::makeTopBarControls()
{
    rebuildTransport();

    for (auto* picker : { &editPicker, &projectPicker })
    {
        picker->setColour (juce::ComboBox::backgroundColourId, PelPalette::lcd);
        picker->setColour (juce::ComboBox::textColourId, PelPalette::accent);
    }

    editPicker.setTitle ("Edit");
    editPicker.onChange = [this] { editPickerChanged(); };
    addAndMakeVisible (editPicker);
    projectPicker.setTitle ("Project");
    projectPicker.onChange = [this] { pickerChanged(); };
    addAndMakeVisible (projectPicker);

    // The arm switch arms or disarms every track; its menu picks the writing mode.
    automationArmToggle.onClick = [this] { automationArmClicked(); };
    automationArmToggle.onMenu = [this]
    {
        // The menu returns at once and the choice arrives later, when the window may be gone; the
        // weak reference is checked then.
        recordModeMenu().showMenuAsync (menus::base().withTargetComponent (&automationArmToggle), [weak = weakSelf] (int chosen)
        {
            if (auto* w = weak.get())
                w->takeRecordModeChoice (chosen);
        });
    };
    addAndMakeVisible (automationArmToggle);
}

void DawComponent::bindDeviceHosts()
{
    // Until a master node is tracked, the dock host keeps the node it has.
    if (auto found = trackedNodes.find ("master"); found != trackedNodes.end())
        dockHost.setNode (found->second);

    // Both views' edits reach the brain as user co-edits, and both keep the focused track's
    // chain tails in step.
    for (auto* host : { &dockHost, &zoomHost })
    {
        host->onPost = [this] (const juce::String& url) { queueCoedit (url, true); };
        host->onSyncChainTails = [this]
        {
            // The focused node is looked up when the callback runs, not when it is bound, so these
            // callbacks follow the focus without being bound again. An id with no channel does
            // nothing.
            if (auto* track = channelById (focusedNode))
                syncChainTailsOn (*track, true);
        };
    }
}

void DawComponent::makeDeviceView()
{
    // Callbacks are wired before the first rebuild is scheduled, so that rebuild finds them in
    // place.
    deviceView = std::make_unique<DeviceChainView> (dockHost);
    dawsession::wireDeviceViewCallbacks (*this, *deviceView);
    wireDockCallbacks (*deviceView);
    addAndMakeVisible (*deviceView);
    deviceView->scheduleRebuild();
}

void DawComponent::makeReferenceCard()
{
    // The session is dereferenced unchecked, so it must exist before this is called.
    referenceCard = std::make_unique<ReferenceCard> (session->loadedReference());
    wireReferenceCard();
}

void DawComponent::makeBrowser()
{
    browser = std::make_unique<FileBrowserPanel> (projectFolder);
    samplepacks::refreshSoon ({});
    browser->bindPreviewTo (engine.getDeviceManager().deviceManager);
    wireBrowser (*browser);
    // Added without being made visible; the layout code decides when the browser shows.
    addChildComponent (*browser);
    playRenderedForPanels = renderedSoundPlayer();
}

void DawComponent::makeMixerArea()
{
    for (auto [viewport, content] : { std::pair<juce::Viewport*, juce::Component*> { &mixerViewport, &mixerWall },
                                      std::pair<juce::Viewport*, juce::Component*> { &returnsViewport, &returnsHolder } })
    {
        // False leaves ownership with the window: the wall and the holder are its members, and a
        // viewport that deleted them would free them twice.
        viewport->setViewedComponent (content, false);
        // No vertical bar or vertical scrolling; sideways, both the bar and scrolling without it
        // are allowed.
        viewport->setScrollBarsShown (false, true, false, true);
        addChildComponent (*viewport);
    }

    mixerWall.onBackgroundMenu = [this] (juce::Point<int>)
    {
        stripWidthMenu().showMenuAsync (menus::atMouse(), stripWidthMenuHandler());
    };

    // Passes the opposite of the group's present state, so each click on a bracket folds an open
    // group or opens a folded one.
    mixerWall.onBracketClick = [this] (const juce::String& group) { setGroupFolded (group, ! foldedGroups.contains (group)); };
    mixerWall.onGroupFocus = [this] (const juce::String& group) { wallFocusedGroup (group); };
}

// The item ids are the contract with stripWidthChoice and need not follow the order on screen:
// In/Out is 5 and stands above Track Delay, 4. Zero is left out because the framework reports it
// for a dismissed menu.
juce::PopupMenu DawComponent::stripWidthMenu() const
{
    const auto& prefs = dawprefs::live();
    juce::PopupMenu menu;
    menu.addItem (1, "Narrow strips", true, mixerWidthMode == 0);
    menu.addItem (2, "Default strips", true, mixerWidthMode == 1);
    menu.addItem (3, "Wide strips", true, mixerWidthMode == 2);
    menu.addSeparator();
    menu.addItem (5, "In/Out", true, prefs.showIoSection);
    menu.addItem (4, "Track Delay", true, prefs.showTrackDelay);
    return menu;
}

std::function<void (int)> DawComponent::stripWidthMenuHandler()
{
    return [weak = weakSelf] (int choice)
    {
        auto* w = weak.get();
        // A static lookup, so it needs no window; the window is checked below before the command
        // is invoked.
        const auto [key, args] = stripWidthChoice (choice);

        if (w != nullptr && key.isNotEmpty())
            w->invokeCommand (dawcmd::idForKey (key), args);
    };
}

// Turns a menu id into a command key and its arguments. Choice 3 gives view.mixer_width with mode
// set to wide; 0, from a dismissed menu, gives an empty key, which the handler ignores.
std::pair<juce::String, juce::var> DawComponent::stripWidthChoice (int choice)
{
    using dawcomponentwidgets_detail::oneArg;

    switch (choice)
    {
        case 1:  return { "view.mixer_width", oneArg ("mode", "narrow") };
        case 2:  return { "view.mixer_width", oneArg ("mode", "default") };
        case 3:  return { "view.mixer_width", oneArg ("mode", "wide") };
        case 4:  return { "view.track_delay", juce::var() };
        case 5:  return { "view.io_section", juce::var() };
        default: return {};
    }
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
        // The lower limit depends on the session rail: at 340 a step of -20 gives 330 with the
        // rail shown, but 320 without it. The carry is zeroed so that nothing left from before the
        // drag is added to the dragged width.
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
        // Down is positive and the mixer lies below its bar, so the step is subtracted. It starts
        // from the band's present height: 300 with a step of 10 gives 290, and a step of 150 stops
        // at 190. No upper limit is applied here.
        mixerHeight = juce::jmax (190, bottomHeight - step);
    });

    // Built apart from the others because this bar folds the dock instead of sizing it. A press
    // zeroes the travel, so two short drags do not add up to a fold.
    dockSplitter = std::make_unique<SplitterBar> (SplitterBar::Orient::upDown,
                                                  [this] (int step) { dockBarDragged (step); },
                                                  [this] { dockDragTravel = 0; },
                                                  nullptr);
    addChildComponent (*dockSplitter);
}

// Adds up the steps of one drag and folds or opens the dock past 27 pixels. Steps of 10, 10 and 10
// reach 30 and fold it.
void DawComponent::dockBarDragged (int step)
{
    constexpr int foldTravel = 27;
    dockDragTravel += step;

    if (dockShown && dockDragTravel >= foldTravel)
    {
        dockShown = false;
        // Zeroed so that opening again within the same drag takes 27 pixels up from here; with 30
        // left standing it would take 57. It also keeps the test below from passing in this call.
        dockDragTravel = 0;
        dockToggle.setToggleState (false, juce::dontSendNotification);
        updateView();
    }

    if (! dockShown && dockDragTravel <= -foldTravel)
    {
        dockShown = true;
        dockDragTravel = 0;
        dockToggle.setToggleState (true, juce::dontSendNotification);
        updateView();
    }
}
