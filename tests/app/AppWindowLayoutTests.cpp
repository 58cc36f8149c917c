// The session window's layout: how the side panels share the width with the arrangement,
// the geometry of the top bar, dock and bottom area, the notice of hidden panels, and the
// view state read back from the edit.
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/window/DawComponent.h"
#include "daw/window/WorkspaceFit.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    // One row of the fit table: the width on offer, the panel to keep, and the three panels
    // expected back. A hidden panel is compared by `shown` alone, a shown one by `width` as well;
    // the last two numbers of a panel are not compared.
    struct LayoutFitCase
    {
        const char* what;
        int available;
        dawui::FitKeep keep;
        dawui::FitPanel chat, browser, launcher;   // expected
    };

    // The request that the fit cases share. A panel gives whether it is wanted, its wanted width,
    // its hard minimum and a soft minimum, with 0 for none. The launcher wants 420, gives way
    // early down to 361, and goes on towards 200 once the chat and the browser are at their
    // minimums.
    dawui::WorkspacePanels layoutAllWanted()
    {
        dawui::WorkspacePanels p;
        p.chat = { true, 418, 330, 0 };
        p.browser = { true, 200, 120, 0 };
        p.launcher = { true, 420, 200, 361 };
        return p;
    }

    class AppWindowLayout : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void TearDown() override
        {
            // The window goes first, while the temporary home with its project folder is still
            // there.
            w.reset();
            TempHomeTest::TearDown();
        }

        void open (const char* name = "Song")
        {
            w = std::make_unique<DawComponent> (folderInHome (name));
            // The constructor alone does not finish the window: the message loop runs until
            // `armed` is set, for five seconds at most.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));
        }

        /** Makes the status line stale, so that the next notice may replace it. */
        void staleStatus (const juce::String& text)
        {
            w->statusText = text;
            // Six seconds back counts as old; a recent status would hold the notice off.
            w->statusAt = juce::Time::getMillisecondCounter() - 6000;
        }
    };
}

// A shown panel costs its width plus 7, and 552 px must remain. At 1500 the wanted 418 + 200 + 420
// + 21 leaves 441, which is 111 short: the browser gives 80 and stops at its minimum of 120, the
// launcher gives the other 31 and ends at 389.
TEST (AppWindowLayoutFit, PanelsNarrowThenHideInTheirOrder)
{
    using K = dawui::FitKeep;
    const dawui::FitPanel off0 { false, 420, 200, 361 }, browserOff { false, 200, 120, 0 }, chatOff { false, 418, 330, 0 };

    // At 1200 even the three minimums with their 21 px leave just 529, so a panel has to go.
    // Without the browser the other two want 852 and may have 648, which is 204 too much: the
    // launcher gives 59 down to 361, the chat 88 down to 330, and the launcher another 57, ending
    // at 304.
    const LayoutFitCase cases[] = {
        { "room for all", 2000, K::none, { true, 418, 330, 0 }, { true, 200, 120, 0 }, { true, 420, 200, 361 } },
        { "the browser narrows, then the launcher to its soft minimum", 1500, K::none,
          { true, 418, 330, 0 }, { true, 120, 120, 0 }, { true, 389, 200, 361 } },
        { "the launcher stops at 361 while the chat narrows", 1450, K::none,
          { true, 396, 330, 0 }, { true, 120, 120, 0 }, { true, 361, 200, 361 } },
        { "only then the launcher goes below 361", 1350, K::none,
          { true, 330, 330, 0 }, { true, 120, 120, 0 }, { true, 327, 200, 361 } },
        { "the browser is hidden first", 1200, K::none, { true, 330, 330, 0 }, browserOff, { true, 304, 200, 361 } },
        { "keeping the chat changes nothing", 1200, K::chat, { true, 330, 330, 0 }, browserOff, { true, 304, 200, 361 } },
        { "a kept browser goes last: the launcher first", 1200, K::browser, { true, 418, 330, 0 }, { true, 200, 120, 0 }, off0 },
        { "then the launcher", 900, K::none, { true, 341, 330, 0 }, browserOff, off0 },
        { "then the chat, whatever it frees", 500, K::none, chatOff, browserOff, off0 },
        { "a kept browser hides after the chat", 500, K::browser, chatOff, browserOff, off0 },
    };

    for (const auto& c : cases)
    {
        const auto fit = dawui::fitWorkspace (c.available, 192, 7, layoutAllWanted(), c.keep);
        EXPECT_EQ (fit.chat.shown, c.chat.shown) << c.what;
        EXPECT_EQ (fit.browser.shown, c.browser.shown) << c.what;
        EXPECT_EQ (fit.launcher.shown, c.launcher.shown) << c.what;

        if (c.chat.shown)     EXPECT_EQ (fit.chat.width, c.chat.width) << c.what;
        if (c.browser.shown)  EXPECT_EQ (fit.browser.width, c.browser.width) << c.what;
        if (c.launcher.shown) EXPECT_EQ (fit.launcher.width, c.launcher.width) << c.what;
    }

    // A kept chat and a kept browser at a width where two must go: the kept one stays.
    auto keptBrowser = dawui::fitWorkspace (900, 192, 7, layoutAllWanted(), K::browser);
    // With the launcher gone, chat and browser at their minimums still need 330 + 120 + 14 + 552 =
    // 1016 px, more than 900, so the chat goes too and the kept browser has room.
    EXPECT_TRUE (keptBrowser.browser.shown);
    EXPECT_FALSE (keptBrowser.launcher.shown);
    EXPECT_FALSE (keptBrowser.chat.shown);
}

TEST (AppWindowLayoutFit, TheBottomAreaCapFollowsTheContentHeight)
{
    // In these rows the cap is the content height less 65 up to 388 and less 199 from 389 on, and
    // it stops at 0. One pixel more content therefore drops the cap from 323 to 190; both sides of
    // that step and of the zero point are listed.
    const std::pair<int, int> cases[] = { { 1000, 801 }, { 389, 190 }, { 388, 323 }, { 66, 1 }, { 65, 0 }, { 0, 0 } };

    for (auto [content, cap] : cases)
        EXPECT_EQ (DawComponent::bottomAreaCap (content), cap) << content;
}

TEST_F (AppWindowLayout, TheTopBarDockAndBottomAreaSitWhereTheyShould)
{
    open();
    ASSERT_EQ (w->getWidth(), 1480);
    ASSERT_EQ (w->getHeight(), 880);
    ASSERT_TRUE (w->dockShown);
    ASSERT_NE (w->deviceView, nullptr);
    // Asks for a layout directly, because setting a size the window already has would not cause
    // one.
    w->resized();

    EXPECT_EQ (w->lcdArea, juce::Rectangle<int> (1134, 3, 334, 32));
    // The bar ends at 640 and the device view starts 2 px below it. The view ends at 878, 2 px
    // above the window's edge, with 8 px free on either side.
    EXPECT_EQ (w->dockSplitter->getBounds(), juce::Rectangle<int> (0, 637, 1480, 3));
    EXPECT_EQ (w->deviceView->getBounds(), juce::Rectangle<int> (8, 642, 1464, 236));
    EXPECT_TRUE (w->dockSplitter->isVisible());
    EXPECT_EQ (w->projectPicker.getBounds(), juce::Rectangle<int> (78, 7, 96, 24));
    EXPECT_EQ (w->editPicker.getBounds(), juce::Rectangle<int> (178, 7, 96, 24));

    // Content heights of 388 and 389 px (no dock, its bar 3 px): caps of 323 and 190 px.
    w->dockShown = false;
    // More than either cap allows, so the cap alone decides the height.
    w->mixerHeight = 1000;

    // 38 + 6 px above and 3 + 6 px below are taken, 53 in all: a window of 441 leaves 388 px of
    // content and one of 442 leaves 389, the two sides of the cap's step.
    for (auto [height, bottom] : { std::pair<int, int> { 441, 323 }, { 442, 190 } })
    {
        w->setSize (1480, height);
        w->resized();
        EXPECT_EQ (w->bottomArea.getHeight(), bottom) << height;
        EXPECT_EQ (w->bottomHeight, bottom) << height;
        EXPECT_EQ (w->bottomArea.getBottom(), height - 3 - 6) << "the bottom area ends over the dock's bar";
        EXPECT_TRUE (w->mixerSplitter->isVisible());
    }

    // The view switches sit over the header column: five in the first row, six in the second
    // (the re-enable button only while a hand move overrode a lane).
    w->setSize (1480, 880);
    ASSERT_NE (w->trackHeads, nullptr);
    // The header column is right-aligned, 8 px in from the window's edge.
    const int headX = 8 + (1480 - 16) - w->headWidth;
    EXPECT_EQ (w->mixerToggle.getY(), 38 + 6 + 4);
    EXPECT_EQ (w->automationModeToggle.getY(), 38 + 6 + (w->arrangeView != nullptr ? 30 : 29));
    EXPECT_GE (w->mixerToggle.getX(), headX + 8);
    EXPECT_LE (w->dockToggle.getRight(), headX + w->headWidth - 8);
    EXPECT_FALSE (w->reenableAutomationButton.isVisible());
    EXPECT_TRUE (w->tooltipsToggle.isVisible());

    // Without a header column neither row is placed.
    const auto before = w->mixerToggle.getBounds();
    w->trackHeads.reset();
    // The changed width is what makes the layout run; the toggle keeps the bounds it got from the
    // last layout that had a column.
    w->setSize (1400, 880);
    EXPECT_EQ (w->mixerToggle.getBounds(), before);
}

TEST_F (AppWindowLayout, HiddenPanelsAreSaidOncePerHiddenSet)
{
    open();
    ASSERT_NE (w->engineerPanel, nullptr);
    ASSERT_NE (w->browser, nullptr);
    w->launcherShown = false;   // the side panels alone here; the launcher's share is the track views' test
    const auto tail = [] (const char* pronoun)
    {
        return juce::String (" hidden to keep the arrangement usable at this size - Zoom Out or widen the window to bring ") + pronoun + " back.";
    };

    staleStatus ("idle");
    w->setSize (1000, 880);
    EXPECT_TRUE (w->browserHiddenForSpace);
    EXPECT_FALSE (w->chatHiddenForSpace);
    EXPECT_FALSE (w->browser->isVisible());
    EXPECT_FALSE (w->browserToggle.getToggleState()) << "the switch shows what the fit left";
    EXPECT_TRUE (w->browserShown) << "the user still wants it";
    EXPECT_EQ (w->statusText, "The browser is" + tail ("it"));

    // The same set again: said once.
    staleStatus ("saved");
    // The status is old enough to be replaced, so it stays only because the hidden set, the
    // browser alone, is unchanged.
    w->setSize (990, 880);
    EXPECT_EQ (w->statusText, "saved");

    // The chat joins the browser, which makes this a new set. The status is still the stale one,
    // so the notice may replace it.
    w->setSize (700, 880);
    EXPECT_EQ (w->statusText, "The chat and the browser are" + tail ("them"));
    // The chat is listed under the name "engineer".
    EXPECT_EQ (w->panelsHiddenForSpace (false), "engineer,browser");

    // Everything fits again, then is squeezed again: said again.
    w->setSize (1480, 880);
    // An empty hidden set in between is what lets the same set be announced a second time.
    EXPECT_FALSE (w->browserHiddenForSpace);
    EXPECT_TRUE (w->browser->isVisible());
    staleStatus ("idle");
    w->setSize (1000, 880);
    EXPECT_EQ (w->statusText, "The browser is" + tail ("it"));

    // A fresh status stays.
    w->setSize (1480, 880);
    w->statusText = "saved";
    // A status written just now holds the notice back, but not the hiding itself.
    w->statusAt = juce::Time::getMillisecondCounter();
    w->setSize (1000, 880);
    EXPECT_EQ (w->statusText, "saved");
    EXPECT_TRUE (w->browserHiddenForSpace);
}

TEST_F (AppWindowLayout, TheViewStoredInTheEditIsReadBack)
{
    open();
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    // The track's name makes it the bus of group 1, so "1" is a folded group that still exists.
    te::getAudioTracks (edit)[0]->setName ("bus:1");

    struct Case { const char* view; double span, scroll; };
    // A span has to be above 0.05 to count: 0.05 reads as 0 while 0.051 is kept. A scroll of -1
    // reads as 0. Text that is not JSON gives 0 for both, even right after a case that had set a
    // span.
    const Case cases[] = {
        { R"({"span_s":0.05,"scroll_s":-1,"folded_groups":["1","9","1",""],"folded_devices":["eq#0","eq#0"]})", 0.0, 0.0 },
        { R"({"span_s":12.5,"scroll_s":3})", 12.5, 3.0 },
        { R"({"span_s":0.051,"scroll_s":0})", 0.051, 0.0 },
        { "not json", 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        edit.state.setProperty (DawComponent::kViewProp, c.view, nullptr);
        // Cleared before each read, so the true checked below comes from this one; it is set even
        // when the text cannot be parsed.
        w->pendingViewCarry = false;
        w->readViewFromEdit();
        EXPECT_DOUBLE_EQ (w->pendingViewSpan, c.span) << c.view;
        EXPECT_DOUBLE_EQ (w->pendingViewScroll, c.scroll) << c.view;
        EXPECT_TRUE (w->pendingViewCarry) << c.view;
        EXPECT_EQ (w->lastFoldSignature, w->foldSignature()) << "what was read is no fold change";
    }

    // The loop ended on text that is not JSON, so the first case is stored again. Its "9" has no
    // bus, the empty entry names no group and the second "1" is a duplicate, which leaves one
    // group.
    edit.state.setProperty (DawComponent::kViewProp, cases[0].view, nullptr);
    w->readViewFromEdit();
    EXPECT_EQ (w->foldedGroups, juce::StringArray ("1")) << "a group whose bus went away is dropped";
    ASSERT_NE (w->deviceView, nullptr);
    EXPECT_EQ (w->deviceView->foldedDevices, juce::StringArray ("eq#0"));
    // No reference path has been stored in the edit up to here.
    EXPECT_FALSE (w->referenceOwed);

    // A relative reference path is taken under the project folder.
    edit.state.setProperty (DawComponent::kRefPathProp, "refs/mix.wav", nullptr);
    w->readViewFromEdit();
    EXPECT_TRUE (w->referenceOwed);
    EXPECT_EQ (w->referencePath, w->getProjectFolder().getChildFile ("refs/mix.wav").getFullPathName());

    // An absolute path is taken as it stands. The test creates neither reference file; it checks
    // the path and the owed flag, not a loaded reference.
    edit.state.setProperty (DawComponent::kRefPathProp, "/elsewhere/ref.wav", nullptr);
    w->readViewFromEdit();
    EXPECT_EQ (w->referencePath, "/elsewhere/ref.wav");
}
