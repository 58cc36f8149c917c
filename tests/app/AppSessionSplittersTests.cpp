// The window's splitter bars: limits, the dock's fold rule and what a release saves.
#include "daw/app/UiState.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    // Drives the splitter bars by calling their onPress, onDrag and onRelease callbacks directly,
    // with no mouse events, and reads the outcome from the window's own size fields. A drag passes
    // the step since the previous call, so successive drags add up. Resizing bars clamp the size
    // they change, the dock's bar turns travel into folding or showing, and a release writes the
    // sizes to the interface state file.
    class AppSessionSplitters : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> open()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000);   // the opening's posted settle has run
            return w;
        }
    };
}

TEST_F (AppSessionSplitters, ResizingBarsStopAtTheirLimits)
{
    auto w = open();

    // The bar and the size are functions so that they are read when the case runs; the size must
    // be fetched after the drag. The bar's lambda names its return type because a deduced one
    // would be a copy, not a reference.
    struct Case { const char* name; std::function<SplitterBar&()> bar; std::function<int()> size;
                  bool rail; int step; int expected; };
    // Steps of 2000 px overshoot the range, so the result is the limit itself. The chat's lower
    // limit depends on the session rail: 330 with it, 202 without.
    const Case cases[] = {
        { "chat, rail, far left",    [&]() -> SplitterBar& { return *w->chatSplitter; },     [&] { return w->chatWidth; },     true,  -2000, 330 },
        { "chat, no rail, far left", [&]() -> SplitterBar& { return *w->chatSplitter; },     [&] { return w->chatWidth; },     false, -2000, 202 },
        { "chat, far right",         [&]() -> SplitterBar& { return *w->chatSplitter; },     [&] { return w->chatWidth; },     true,   2000, 640 },
        { "browser, far left",       [&]() -> SplitterBar& { return *w->browserSplitter; },  [&] { return w->browserWidth; },  true,  -2000, 120 },
        { "browser, far right",      [&]() -> SplitterBar& { return *w->browserSplitter; },  [&] { return w->browserWidth; },  true,   2000, 520 },
        { "launcher, far left",      [&]() -> SplitterBar& { return *w->launcherSplitter; }, [&] { return w->launcherWidth; }, true,  -2000, 200 },
        { "launcher, far right",     [&]() -> SplitterBar& { return *w->launcherSplitter; }, [&] { return w->launcherWidth; }, true,   2000, 720 },
    };

    for (const auto& c : cases)
    {
        w->sessionRailShown = c.rail;
        // Set anew for each case, so the value checked after the loop is what the last drag, the
        // launcher's, left behind.
        w->chatWidthCarry = 12;
        auto& bar = c.bar();
        const bool panelShown = &bar != w->launcherSplitter.get() || (w->launcherPanel != nullptr && w->launcherPanel->isVisible());
        EXPECT_TRUE (panelShown) << c.name << ": the launcher is docked in the window";
        EXPECT_EQ (bar.isVisible(), panelShown) << "the layout shows the bars of the panels it shows";
        EXPECT_EQ (bar.getOrientation(), SplitterBar::Orient::leftRight);
        bar.onDrag (c.step);
        EXPECT_EQ (c.size(), c.expected) << c.name;
    }

    EXPECT_EQ (w->chatWidthCarry, 12) << "only a chat drag drops the carry";
    w->chatSplitter->onDrag (-1);
    EXPECT_EQ (w->chatWidthCarry, 0);

    EXPECT_EQ (w->mixerSplitter->getOrientation(), SplitterBar::Orient::upDown);
    w->bottomHeight = 240;
    // Dragging up enlarges the mixer: 240 + 30 = 270. The 200 px down that follow would leave far
    // less than 190, so the height stops there.
    w->mixerSplitter->onDrag (-30);
    EXPECT_EQ (w->mixerHeight, 270);
    w->mixerSplitter->onDrag (200);
    EXPECT_EQ (w->mixerHeight, 190);
}

TEST_F (AppSessionSplitters, TheDockBarFoldsAfter27PixelsOfTravel)
{
    auto w = open();
    auto& bar = *w->dockSplitter;
    ASSERT_TRUE (w->dockShown);

    bar.onPress();
    bar.onDrag (26);
    EXPECT_TRUE (w->dockShown) << "26 px leaves the dock";
    bar.onDrag (1);
    EXPECT_FALSE (w->dockShown) << "27 px folds it";
    EXPECT_FALSE (w->dockToggle.getToggleState());
    // Unfolding takes the same travel counted from the fold: 26 px back is not enough, the 27th
    // shows the dock.
    bar.onDrag (-26);
    EXPECT_FALSE (w->dockShown);
    bar.onDrag (-1);
    EXPECT_TRUE (w->dockShown) << "27 px back up shows it again";

    // A press starts the travel afresh: two short drags do not fold.
    bar.onPress();
    // Without the reset on a press, 20 + 20 = 40 px would pass the 27 px threshold and fold the
    // dock.
    bar.onDrag (20);
    bar.onPress();
    bar.onDrag (20);
    EXPECT_TRUE (w->dockShown);
}

TEST_F (AppSessionSplitters, ReleasingAResizingBarSavesTheInterfaceState)
{
    auto w = open();
    const auto file = dawui::defaultUiStateFile();
    // Removed first, so that finding the file later proves the release wrote it.
    file.deleteFile();

    ASSERT_EQ (w->dockSplitter->onRelease, nullptr) << "the dock's bar saves nothing";

    w->browserSplitter->onDrag (50);
    w->browserSplitter->onRelease();
    ASSERT_TRUE (file.existsAsFile());
    // 250 lies between the browser's limits of 120 and 520, so it is the dragged width that was
    // saved and not a clamped one.
    EXPECT_EQ (dawui::load (file).browserW, 250);
}
