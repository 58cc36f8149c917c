// What the constructor builds after the edit: the device hosts and their hooks, the panels
// with their visibility, the edit watcher and the scripted runs' arming.
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"
#include "daw/window/EditWatcher.h"
#include "engine/devices/DeviceManager.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    class AppSessionPanels : public qtest::TempHomeTest
    {
    protected:
        // Pumps the message loop after construction until armed is set, for at most 5000 ms, so
        // that work the window finishes through messages is done before a test looks at it.
        std::unique_ptr<DawComponent> open()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpUntil ([&w] { return w->armed; }, 5000);
            return w;
        }
    };
}

TEST_F (AppSessionPanels, ThePanelsAreMadeWithTheirVisibility)
{
    auto w = open();
    // Ends the test on a missing panel, before the table below calls through these pointers.
    ASSERT_TRUE (w->deviceView && w->browser && w->referenceCard && w->transportBar && w->editWatcher);

    // child means that the window itself is the direct parent. visible is the component's own
    // flag, which JUCE reports without looking at the parents, so a panel can be visible here with
    // no window on the screen.
    struct Case { const char* name; juce::Component* panel; bool child; bool visible; };
    const Case cases[] = {
        { "device view", w->deviceView.get(), true, true },
        { "engineer panel", w->engineerPanel.get(), true, true },
        { "transport bar", w->transportBar.get(), true, true },
        { "edit picker", &w->editPicker, true, true },
        // Made hidden; the layout shows what the user wants and the width fits.
        { "browser", w->browser.get(), true, true },
        { "mixer viewport", &w->mixerViewport, true, true },
        { "returns viewport", &w->returnsViewport, true, false },
        { "reference card", w->referenceCard.get(), false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.panel->getParentComponent() == w.get(), c.child) << c.name;
        EXPECT_EQ (c.panel->isVisible(), c.visible) << c.name;
    }

    EXPECT_EQ (w->editPicker.getTitle(), "Edit");
    EXPECT_EQ (w->projectPicker.getTitle(), "Project");
    EXPECT_EQ (w->mixerViewport.getViewedComponent(), &w->mixerWall);
    EXPECT_EQ (w->returnsViewport.getViewedComponent(), &w->returnsHolder);
    EXPECT_FALSE (w->mixerViewport.isVerticalScrollBarShown());
    EXPECT_EQ (w->browser->getProjectFolder(), w->getProjectFolder());
    // Compares addresses: the browser's preview has to play through the engine's own JUCE device
    // manager, and a second manager with equal settings would fail.
    EXPECT_EQ (w->browser->previewDeviceManager(), &w->getEngine().getDeviceManager().deviceManager);
    EXPECT_TRUE (w->getWantsKeyboardFocus());
    EXPECT_TRUE (w->scriptedRunsArmed.isEmpty());
}

TEST_F (AppSessionPanels, TheDockHostServesTheMasterAndItsHooksReachTheWindow)
{
    auto w = open();
    ASSERT_NE (w->trackedNodes["master"], nullptr);
    // With nothing selected yet, the dock is already bound to the master's node, while the zoom
    // host starts unbound.
    EXPECT_EQ (w->dockHost.getNode(), w->trackedNodes["master"]);
    EXPECT_EQ (w->zoomHost.getNode(), nullptr);
    EXPECT_EQ (&w->deviceView->getHost(), &w->dockHost);
    EXPECT_EQ (w->dockHost.stem, "master");
    EXPECT_TRUE (w->dockHost.isMasterMode() && ! w->dockHost.isUtilityShown());

    // Both views' co-edits go to the brain's queue.
    w->dockHost.post ("/api/device_param?stem=master&device=comp");
    EXPECT_TRUE (w->queuedCoedits().contains ("/api/device_param?stem=master&device=comp"));
    w->zoomHost.post ("/api/device_param?stem=master&device=eq");
    EXPECT_TRUE (w->queuedCoedits().contains ("/api/device_param?stem=master&device=eq"));

    // Bound, the faces read the plug-in's own engine; unbinding empties the fallback chain.
    EXPECT_EQ (&w->dockHost.getMonitor(), &w->trackedNodes["master"]->getMonitor());
    // A chain in its JSON shape with a single comp entry. The vars take the objects over by
    // reference count, so nothing here deletes them.
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("type", "comp");
    entry->setProperty ("enabled", true);
    auto* chain = new juce::DynamicObject();
    chain->setProperty ("entries", juce::Array<juce::var> { juce::var (entry) });
    // Unbinding comes first so that the commit lands in the host's own fallback chain and leaves
    // the master plug-in's chain alone.
    w->dockHost.setNode (nullptr);
    w->dockHost.commitChain (juce::var (chain));
    ASSERT_EQ (w->dockHost.getMonitor().getChain()["entries"].size(), 1);
    EXPECT_EQ (w->dockHost.chainAsSet()["entries"].size(), 1);
    // The host is already unbound at this point, yet the call still has to clear the fallback: its
    // entries go from 1 to 0.
    w->dockHost.setNode (nullptr);
    EXPECT_EQ (w->dockHost.getNode(), nullptr);
    EXPECT_EQ (w->dockHost.getMonitor().getChain()["entries"].size(), 0);
}

TEST_F (AppSessionPanels, ScriptedRunsNeedADevelopmentBuild)
{
    // The test program does not lie under a folder named "_artefacts".
    const juce::StringArray names { "DAW_SMOKE_LAUNCHER", "DAW_SMOKE_SLOTREC", "DAW_SMOKE_CAPTURE", "DAW_SMOKE_LOOPDECK" };

    for (const auto& name : names)
        setenv (name.toRawUTF8(), "1", 1);

    // The variables have to be in the environment before the window is built, since arming is part
    // of opening it.
    auto w = open();

    for (const auto& name : names)
    {
        EXPECT_EQ (DawComponent::developmentHook (name.toRawUTF8()), "") << name;
        // The environment belongs to the whole process, so a variable left set would reach the
        // tests that run after this one.
        unsetenv (name.toRawUTF8());
    }

    EXPECT_TRUE (w->scriptedRunsArmed.isEmpty());
}
