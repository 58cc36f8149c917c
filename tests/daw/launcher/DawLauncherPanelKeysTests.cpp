// The Rizu Vuva panel's keyboard selection (walking, launching, following its clip), its
// 20 Hz timer that repaints only on change, and its tooltips.
#include "tests/support/LauncherPanelFixture.h"

#include "daw/agent/AgentGlow.h"
#include "engine/playback/TransportControl.h"

namespace launcher_panel_keys_tests
{
    using namespace launcher_panel_fixture;

    // Calls the timer by hand, so a test decides exactly how many ticks pass and never waits for
    // the real 20 Hz clock.
    class DawLauncherPanelKeys : public PanelTest
    {
    protected:
        /** Ticks the timer n times; answers how many repaints they asked for. */
        int ticks (int n)
        {
            // Only the difference counts, so repaints asked for while the test was set up don't
            // matter.
            const int before = panel->repaintsAsked;
            for (int i = 0; i < n; ++i)
                panel->timerCallback();
            return panel->repaintsAsked - before;
        }
    };
}

using namespace launcher_panel_keys_tests;

// The first argument of moveKeySelection moves between channels, the second between filled slots.
// Its answer says whether the deck took the key, not whether the selection moved: at an end it
// stays put and still returns true.
TEST_F (DawLauncherPanelKeys, SidewaysMovesSkipEmptySlotsAndStopAtTheEnds)
{
    auto& bass = channel ("Bass");
    for (int slot : { 0, 2, 5 })
        audioPad (bass, slot);
    make (520);
    juce::StringArray selected;
    panel->onSelectTrack = [&selected] (const juce::String& t) { selected.add (t); };

    EXPECT_FALSE (panel->moveKeySelection (0, 1)) << "no selection: the arrow is not the deck's";

    struct Case { int from; int step; int to; };
    // Steps count filled slots, not slot numbers: with 0, 2 and 5 filled, a step of 2 from slot 0
    // lands on 5.
    for (const auto& c : { Case { 2, 1, 5 }, Case { 2, -1, 0 }, Case { 0, -1, 0 }, Case { 5, 1, 5 }, Case { 0, 2, 5 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " by " + juce::String (c.step));
        panel->selectSlot ("Bass", c.from);
        EXPECT_TRUE (panel->moveKeySelection (0, c.step));
        EXPECT_EQ (panel->keySelSlot, c.to);
        // Slot and clip id have to change together, because the timer later uses the id to find
        // the slot again.
        EXPECT_EQ (panel->keySelClip, panel->clipIdAt ("Bass", c.to));
    }

    EXPECT_EQ (selected[0], "Bass");
}

// The channels lie in the order they were made: Drums, Keys, Bass, Empty. Each move starts from
// where the last one ended, so the steps can't be reordered.
TEST_F (DawLauncherPanelKeys, UpAndDownMovesKeepTheSlotWhereItIsFilled)
{
    auto& drums = channel ("Drums");
    audioPad (drums, 3);
    auto& keys = channel ("Keys", true);
    midiPad (keys, 3);
    auto& bass = channel ("Bass");
    audioPad (bass, 1);
    audioPad (bass, 4);
    channel ("Empty");
    make (520);

    panel->selectSlot ("Drums", 3);
    EXPECT_TRUE (panel->moveKeySelection (1, 0));
    EXPECT_EQ (panel->keySelChannel, "Keys");
    EXPECT_EQ (panel->keySelSlot, 3) << "slot 3 is filled there too";

    EXPECT_TRUE (panel->moveKeySelection (1, 0));
    EXPECT_EQ (panel->keySelChannel, "Bass");
    // Slot 1 is taken although slot 4 is nearer to 3: the fallback is the first filled slot, not
    // the closest.
    EXPECT_EQ (panel->keySelSlot, 1) << "slot 3 is empty there: the first filled slot";

    EXPECT_TRUE (panel->moveKeySelection (1, 0));
    EXPECT_EQ (panel->keySelChannel, "Empty");
    EXPECT_EQ (panel->keySelSlot, -1) << "a channel without a clip: the channel alone";
    EXPECT_TRUE (panel->keySelClip.isInvalid());

    EXPECT_TRUE (panel->moveKeySelection (1, 0));
    EXPECT_EQ (panel->keySelChannel, "Empty") << "the last channel stays";

    panel->selectSlot ("Drums", 3);
    EXPECT_TRUE (panel->moveKeySelection (-1, 0)) << "the first channel keeps it, and it is the deck's move";
    EXPECT_EQ (panel->keySelChannel, "Drums");
    EXPECT_EQ (panel->keySelSlot, 3);

    // A selected channel that is gone starts again at the first one.
    panel->selectSlot ("Gone", 2);
    // Even a move of zero in both directions replaces a channel name that no longer exists.
    EXPECT_TRUE (panel->moveKeySelection (0, 0));
    EXPECT_EQ (panel->keySelChannel, "Drums");

    // Without channels nothing moves.
    while (! te::getAudioTracks (*edit).isEmpty())
        edit->deleteTrack (te::getAudioTracks (*edit).getFirst());
    // The selection still names Drums here, but with no channel to go to the arrow is not taken.
    EXPECT_FALSE (panel->moveKeySelection (1, 0));
}

// A move scrolls only as far as the row needs: going down, its bottom meets the band's bottom, and
// going up, its top meets the band's top. Ch9 starts at 900 in the content, so at the full scroll
// of 640 it shows from 34 + 900 - 640 = 294 to 394, the band's end.
TEST_F (DawLauncherPanelKeys, AWalkScrollsTheSelectedChannelIntoView)
{
    for (int i = 0; i < 10; ++i)
        audioPad (channel ("Ch" + juce::String (i)), 0);
    make (520, 400);     // a band of 360 for 1000 of rows
    panel->selectSlot ("Ch0", 0);

    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE (panel->moveKeySelection (1, 0));

    EXPECT_EQ (panel->keySelChannel, "Ch9");
    const auto row = panel->chanRowRect ("Ch9");
    EXPECT_EQ (row.getBottom(), panel->loopsBottom());
    EXPECT_EQ (panel->vScroll, 1000 - 360);

    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE (panel->moveKeySelection (-1, 0));

    EXPECT_EQ (panel->chanRowRect ("Ch0").getY(), panel->channelsTop());
    EXPECT_EQ (panel->vScroll, 0);
}

// The selection holds a clip id beside the slot number. The steps share one edit and one list of
// sent commands, which is why the second check of sentKeys still shows the first command.
TEST_F (DawLauncherPanelKeys, TheSelectionFollowsItsClipAndLaunchesOrStopsItsChannel)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    auto& moved = audioPad (bass, 1);
    make (520);

    panel->selectSlot ("Bass", 1);
    ASSERT_NE (dawsession::moveSlotClip (*edit, bass, 1, bass, 4, false), nullptr);
    // The move goes past the panel, so it takes a tick for the panel to find the clip's new slot.
    ticks (1);
    EXPECT_EQ (panel->keySelSlot, 4) << "the ring stays on the clip";
    EXPECT_EQ (panel->keySelClip, moved.itemID);

    // Another slot of the channel plays: Return stops the channel.
    playPad (*panel->slotClipAt (&bass, 0));
    bool sounding = false;
    // The selected clip in slot 4 is silent; what decides is that some slot of the channel sounds.
    // The out parameter tells which way it went.
    panel->launchKeySelection (&sounding);
    EXPECT_TRUE (sounding);
    EXPECT_EQ (sentKeys(), "track.stop_clips");
    // Both sides go through the same JSON writer, so spacing can't make them differ.
    EXPECT_EQ (lastArgs(), juce::JSON::toString (juce::JSON::parse (R"({"track": "Bass"})"), true));

    // Silent: the selected pad becomes the active one and launches.
    panel->slotClipAt (&bass, 0)->getLaunchHandle()->stop (std::nullopt);
    answer = juce::JSON::parse (R"({"ok": true, "launched": 1})");
    const auto reply = panel->launchKeySelection (&sounding);
    EXPECT_FALSE (sounding);
    EXPECT_EQ (sentKeys(), "track.stop_clips slot.launch");
    // The scene is the slot the clip was moved to, not the 1 it was selected at.
    EXPECT_EQ ((int) sent.back().args["scene"], 4);
    EXPECT_EQ ((int) reply["launched"], 1) << "the reply of the command sent";
    EXPECT_EQ (dawsession::activeAltSlot (bass), 4);

    // A selection whose clip vanished sends nothing.
    ASSERT_TRUE (dawsession::clearSlotClip (bass, 4));
    sent.clear();
    // No tick has run since the slot was cleared, so the launch itself has to notice that the clip
    // is gone. It keeps the channel and drops only the slot. The out parameter may be null.
    EXPECT_TRUE (panel->launchKeySelection (nullptr).isVoid());
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (panel->keySelChannel, "Bass");
    EXPECT_EQ (panel->keySelSlot, -1);

    panel->clearKeySelection();
    EXPECT_TRUE (panel->keySelChannel.isEmpty());
    EXPECT_TRUE (panel->launchKeySelection (nullptr).isVoid());
}

TEST_F (DawLauncherPanelKeys, TheTimerRepaintsOnlyWhenSomethingChanged)
{
    auto& bass = channel ("Bass");
    auto& clip = audioPad (bass, 0);
    make (520);
    // Another test's assistant glow may still be fading: the quiet deck starts once it has.
    ASSERT_TRUE (qtest::pumpUntil ([] { return ! agentglow::anyActiveWithPrefix ({}); }, 5000));

    // Takes up the changes left from building the panel; its own repaint isn't counted.
    ticks (1);
    EXPECT_EQ (ticks (40), 0) << "a still deck does not repaint";

    panel->pointerOverride = juce::Point<int> (105, 10);     // over the play-all key
    // Only the first of the 40 ticks sees a new hover; holding the pointer still costs nothing
    // more.
    EXPECT_EQ (ticks (40), 1);
    panel->pointerOverride = juce::Point<int> (-100, -100);
    EXPECT_EQ (ticks (1), 1);

    // A queued launch changes the signature: the next tick repaints, the one after does not.
    clip.getLaunchHandle()->play (te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) });
    // The transport stands still, so beat 8 isn't reached and the launch stays queued; the
    // signature changes once and then holds.
    EXPECT_EQ (ticks (1), 1);
    EXPECT_EQ (ticks (1), 0);

    // The assistant's glow animates.
    agentglow::touch ("track:Bass", nullptr);
    // Unlike a hover or a queued launch, a glow asks for a repaint on each tick while it lasts.
    EXPECT_EQ (ticks (3), 3);
}

TEST_F (DawLauncherPanelKeys, WhileTheTransportPlaysEveryTickRepaints)
{
    audioPad (channel ("Bass"), 0);
    make (520);
    edit->getTransport().play (false);
    // Checked first, since with a transport that failed to start the count below would say nothing
    // about playing.
    ASSERT_TRUE (edit->getTransport().isPlaying());
    EXPECT_EQ (ticks (5), 5);
    edit->getTransport().stop (false, false);
}

// The count starts with the new panel: ticks 10 and 20 sync, which at 20 Hz is twice a second.
TEST_F (DawLauncherPanelKeys, TheSpokenZonesAreSyncedEveryTenTicks)
{
    make (520);
    ticks (9);
    EXPECT_EQ (panel->spokenSyncs, 0);
    ticks (1);
    EXPECT_EQ (panel->spokenSyncs, 1);
    ticks (10);
    EXPECT_EQ (panel->spokenSyncs, 2);
}

TEST_F (DawLauncherPanelKeys, TooltipsNameTheMasterKeysAndTheEmptyPads)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0).setName ("Groove");
    channel ("Drums");
    make (520);
    bool capturing = false;
    // Captured by reference, so changing the flag below changes the tooltip without setting the
    // callback again.
    panel->isCapturing = [&capturing] { return capturing; };

    // The override stands in for the real mouse, and getTooltip answers for whatever lies under
    // it.
    const auto tipAt = [this] (juce::Point<int> p)
    {
        panel->pointerOverride = p;
        return panel->getTooltip();
    };

    // At width 520 the keys start at x 100 and are 33 apart, so these four points each lie 5 px
    // inside a key.
    EXPECT_EQ (tipAt ({ 105, 10 }), "PLAY ALL");
    EXPECT_EQ (tipAt ({ 138, 10 }), "STOP ALL");
    EXPECT_EQ (tipAt ({ 171, 10 }), "SNAPSHOT");
    EXPECT_EQ (tipAt ({ 204, 10 }), "CAPTURE TO ARRANGEMENT");
    capturing = true;
    EXPECT_EQ (tipAt ({ 204, 10 }), juce::String::fromUTF8 ("CAPTURING \xc2\xb7 PRESS TO PRINT"));

    const int drums = panel->chanRowRect ("Drums").getY(), bassY = panel->chanRowRect ("Bass").getY();
    EXPECT_EQ (tipAt ({ 100, drums + 50 }), "Drums\nEmpty - drop a loop here, or click to load one");
    EXPECT_EQ (tipAt ({ 100, bassY + 50 }), "Bass\nGroove");

    // Places that give no tooltip though they lie close to ones that do: x 250 is between the last
    // master key, ending at 229, and the display at 388, and 99 is the row's last pixel, below the
    // pad.
    for (const auto p : { juce::Point<int> (10, bassY + 50),              // the region's start handle
                          juce::Point<int> (520 - 120, bassY + 50),       // a knob
                          juce::Point<int> (250, 10), juce::Point<int> (100, drums + 99) })
        EXPECT_EQ (tipAt (p), "") << p.toString();
}
