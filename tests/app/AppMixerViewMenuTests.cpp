// The mixer's view commands on a window: the strip width and the two sections, each
// laying every strip of the window out again, and the background menu that runs them.
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"

#include "engine/plugins/VolumeAndPanPlugin.h"

namespace
{
    namespace te = tracktion::engine;

    // Runs the mixer's view commands against a real window with two tracks, then checks the reply,
    // the window's width mode, its snapshot, the saved state and the strips that were laid out.
    // Commands go in through run() or through the background menu's handler. The width mode
    // belongs to the window, but the section switches sit in the shared live preferences, so SetUp
    // copies those and TearDown puts them back. Strips are added by addStrip only in the layout
    // test.
    class AppMixerViewMenu : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            savedPrefs = dawprefs::live();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Lead Vox", "Kick" });
        }

        void TearDown() override
        {
            // The window goes first, while the preferences it ran with still stand and before the
            // base fixture is torn down.
            w.reset();
            dawprefs::live() = savedPrefs;
            qtest::TempHomeTest::TearDown();
        }

        /** A strip of the window for the track, on the mixer wall, with an output and a delay. */
        ChannelStrip& addStrip (const juce::String& name)
        {
            // The result is used unchecked, so the name must be one of the two tracks opened in
            // SetUp.
            auto* t = w->trackByExactName (name);
            auto* s = w->strips.add (new ChannelStrip (t, name, name, t->getVolumePlugin(), true, PelPalette::accent, nullptr));
            s->onOutput = [] (const juce::String&) {};
            // A fixed 2.5 ms, which the layout test later expects to read back from the delay
            // cell.
            s->delayMs = [] { return 2.5; };
            w->mixerWall.addAndMakeVisible (*s);
            s->setBounds (0, 0, ChannelStrip::stripWidth (s->widthMode, false), 520);
            return *s;
        }

        juce::var run (const char* key, const juce::String& args = "{}")
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        dawprefs::Prefs savedPrefs;
        std::unique_ptr<DawComponent> w;
    };
}

TEST_F (AppMixerViewMenu, TheWidthCommandSetsOrStepsTheMode)
{
    struct Case { const char* args; int before; int after; const char* shown; };
    // A known mode is set whatever came before, while a call without one steps by one and wraps
    // after 2: 0 gives 1, and 2 gives 0. The unknown mode "x" from 2 also ends at 0.
    for (auto c : { Case { R"({"mode": "wide"})", 1, 2, "wide" }, Case { R"({"mode": "x"})", 2, 0, "narrow" },
                    Case { "{}", 0, 1, "default" }, Case { R"({"mode": "narrow"})", 1, 0, "narrow" },
                    Case { R"({"mode": "narrow"})", 0, 0, "narrow" }, Case { "{}", 2, 0, "narrow" } })
    {
        w->mixerWidthMode = c.before;
        // Cleared for each case, so the flag seen below was raised by this command, even when
        // narrow is set on a mixer that is already narrow.
        w->freshSnapshotOwed = false;
        const auto reply = run ("view.mixer_width", c.args);

        EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true})") << c.args;
        EXPECT_EQ (w->mixerWidthMode, c.after) << c.args << " from " << c.before;
        EXPECT_TRUE (w->freshSnapshotOwed.load());
        EXPECT_EQ (w->buildEditSnapshot (true)["mixer_width"].toString(), c.shown);
    }

    run ("view.mixer_width", R"({"mode": "wide"})");
    w->persistDeviceAndUiState();
    // The window is closed before the file is read, so the 2 comes from disk.
    w.reset();
    EXPECT_EQ (dawui::load (dawui::defaultUiStateFile()).mixerWide, 2);
}

TEST_F (AppMixerViewMenu, TheMenuRunsItsChoiceThroughTheInterpreter)
{
    auto handler = w->stripWidthMenuHandler();
    // Menu ids 1 to 3 are the width modes plus one, so 3 sets mode 2; 0 is a dismissed menu, and 4
    // flips the Track Delay section.
    handler (3);
    EXPECT_EQ (w->mixerWidthMode, 2);
    handler (1);
    EXPECT_EQ (w->mixerWidthMode, 0);
    handler (0);
    EXPECT_EQ (w->mixerWidthMode, 0) << "a dismissed menu runs nothing";

    const bool delayBefore = dawprefs::live().showTrackDelay;
    handler (4);
    EXPECT_NE (dawprefs::live().showTrackDelay, delayBefore);

    // The handler is the test's own copy and outlives the window, so it has to notice that the
    // window is gone before using it.
    w.reset();
    handler (2);   // the window is gone: nothing happens
    SUCCEED();
}

TEST_F (AppMixerViewMenu, EachCommandLaysEveryStripOutAgain)
{
    // Both sections start off, so a section that appears below was brought in by its command.
    dawprefs::live().showTrackDelay = dawprefs::live().showIoSection = false;
    w->mixerWidthMode = 1;
    // A mixer tall enough for every section: the layout gives the strips its height.
    w->mixerHeight = 620;
    w->setSize (1480, 1400);
    auto& lead = addStrip ("Lead Vox");
    auto& kick = addStrip ("Kick");
    lead.resized();
    kick.resized();
    ASSERT_TRUE (lead.delayCellArea.isEmpty());

    run ("view.track_delay", R"({"on": true})");
    for (auto* s : { &lead, &kick })
    {
        EXPECT_FALSE (s->delayCellArea.isEmpty());
        EXPECT_TRUE (s->delayCell.isVisible());
        EXPECT_DOUBLE_EQ (s->delayCell.getValue(), 2.5);
    }

    run ("view.io_section", R"({"on": true})");
    for (auto* s : { &lead, &kick })
        EXPECT_FALSE (s->ioArea.isEmpty());

    // Both sections are still switched on here; the 56 pixel width alone leaves them out.
    run ("view.mixer_width", R"({"mode": "narrow"})");
    for (auto* s : { &lead, &kick })
    {
        EXPECT_EQ (s->widthMode, 0);
        EXPECT_EQ (s->getWidth(), 56);
        EXPECT_TRUE (s->delayCellArea.isEmpty()) << "a narrow strip shows no Track Delay rows";
        EXPECT_TRUE (s->ioArea.isEmpty());
    }

    // No second view.track_delay is sent: the rows return because the preference outlived the
    // narrow mode.
    run ("view.mixer_width", R"({"mode": "wide"})");
    for (auto* s : { &lead, &kick })
    {
        EXPECT_EQ (s->widthMode, 2);
        EXPECT_EQ (s->getWidth(), 146);
        EXPECT_FALSE (s->delayCellArea.isEmpty());
    }

    // The strip is still wide, so this time the preference is what removes the rows.
    run ("view.track_delay", R"({"on": false})");
    EXPECT_TRUE (lead.delayCellArea.isEmpty());
}
