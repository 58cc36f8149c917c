// The Rizu Vuva panel under the mouse: the hit test as a table, the commands clicks send
// through the recording dispatch, the live knob drags and their commits, loop-region drags
// and the pad drag out of the deck.
#include "tests/support/LauncherPanelFixture.h"

#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawSlotClips.h"
#include "tests/support/PeerMouse.h"

namespace launcher_panel_mouse_tests
{
    using namespace launcher_panel_fixture;
    using K = LauncherPanel::HitKind;

    // Each test builds its deck with channel() and the pad helpers, calls make() for a panel of a
    // given width, and then either asks hitTest directly or sends presses, drags and releases.
    // What the panel asks for lands in sent and is not carried out, so a test that needs the deck
    // to change after a command changes it itself.
    class AppLauncherPanelMouse : public PanelTest
    {
    protected:
        /** Four channels: one without a clip, an audio loop, a MIDI clip and four filled pads. */
        void makeDeck (int width, bool snapshots)
        {
            channel ("Empty");
            loopClip = &audioPad (channel ("Loop"), 0);
            midiClip = &midiPad (channel ("Keys", true), 0);
            auto& four = channel ("Four");
            // The slots have holes on purpose: the third and fourth pills stand for slots 3 and 5,
            // so a hit that answered the pill's position instead of its slot number would fail.
            for (int slot : { 0, 1, 3, 5 })
                audioPad (four, slot);
            make (width, 900);

            if (snapshots)
                saveSnapshots (R"([{"name": "VERSE", "on": []}])");
        }

        int rowY (const juce::String& name) { return panel->chanRowRect (name).getY(); }

        // With an empty name dy is the panel's own y, which the title band and snapshot cases use;
        // with a channel's name it counts from the top of that channel's row.
        LauncherPanel::Hit hitAt (const juce::String& name, int x, int dy)
        {
            return panel->hitTest ({ x, name.isEmpty() ? dy : rowY (name) + dy });
        }

        // Both point into the edit and are not owned. They are valid only from makeDeck until the
        // tracks are next deleted, so each pass of the hit table sets them anew.
        te::Clip* loopClip = nullptr;
        te::Clip* midiClip = nullptr;
    };
}

using namespace launcher_panel_mouse_tests;

TEST_F (AppLauncherPanelMouse, EveryKindIsHitAtItsEdges)
{
    // The meaning of index depends on the kind: the slot for a filled pad, its chips, handles and
    // pills, 0 or 1 for a knob, the position for a snapshot key, and -1 where there is nothing to
    // number.
    struct Case { const char* channel; int x; int dy; int kind; int index; };

    // The widths lie on either side of 360, where the title keys move from x 100 to x 8 and the
    // knob column goes. Each is tried with and without the snapshot row, since that row pushes the
    // channels down.
    for (const int width : { 520, 320 })
        for (const bool snapshots : { false, true })
        {
            SCOPED_TRACE (juce::String (width) + (snapshots ? " with snapshots" : ""));
            // The panel goes before the tracks it shows. The edit itself is kept between passes,
            // so its tracks must be emptied or the channels of the last pass would be found again
            // under the same names.
            panel.reset();
            while (! te::getAudioTracks (*edit).isEmpty())
                edit->deleteTrack (te::getAudioTracks (*edit).getFirst());
            makeDeck (width, snapshots);
            // The second track is put in slot mode because the back-to-arrangement key only sends
            // its command while some track is in that mode, and the wide cases below expect to hit
            // the key.
            te::getAudioTracks (*edit)[1]->playSlotClips = true;
            ASSERT_TRUE (loopClip->isLooping()) << "a loaded loop loops";

            // Pad positions are taken from the panel's own width, so the same rows serve both
            // passes. The pad covers x 8 to right - 1, which is p + 7.
            const int p = panel->padWidth();
            const int right = 8 + p;
            const bool wide = width > 360;
            const auto fourSlots = panel->filledSlots (panel->trackByName ("Four"));
            const int snapW = snapshots ? panel->snapKeyW (0) : 0;

            // The four keys are 30 px wide and start 33 px apart. In the wide panel play covers x
            // 100 to 129, 130 to 132 belong to nothing, and stop starts at 133; in the narrow one
            // the same run starts at 8. Their last row is y 25, so 26 misses.
            std::vector<Case> cases = {
                // The title band, its keys and the display.
                { "", wide ? 100 : 8, 4, K::playAll, -1 },
                { "", (wide ? 100 : 8) + 29, 25, K::playAll, -1 },
                { "", (wide ? 100 : 8) + 30, 10, K::none, -1 },
                { "", (wide ? 100 : 8) + 33, 10, K::stopAll, -1 },
                { "", (wide ? 100 : 8) + 66, 10, K::saveSnapshot, -1 },
                { "", (wide ? 100 : 8) + 99, 10, K::capture, -1 },
                { "", (wide ? 100 : 8) + 99, 26, K::none, -1 },
                { "", 2, 10, K::none, -1 },
                { "", 29, 29, K::none, -1 },
            };

            if (wide)
            {
                // The key answers 3 px beyond its 78 by 14 rectangle at (301, 8): x 298 to 381 and
                // y 5 to 24. Hence 297 misses although 298 hits.
                cases.push_back ({ "", 301 - 3, 8 - 3, K::backToArrangement, -1 });
                cases.push_back ({ "", 301 + 78 + 2, 8 + 14 + 2, K::backToArrangement, -1 });
                cases.push_back ({ "", 301 - 4, 10, K::none, -1 });
                // The loop length display takes x 386 to 513 and y 3 to 25. Its first and last
                // pixels are checked together with the ones just outside, 514 and y 2.
                cases.push_back ({ "", 386, 3, K::loopLength, -1 });
                cases.push_back ({ "", 513, 25, K::loopLength, -1 });
                cases.push_back ({ "", 514, 10, K::none, -1 });
                cases.push_back ({ "", 386, 2, K::none, -1 });
            }
            else
            {
                cases.push_back ({ "", 320 - 74, 10, K::loopLength, -1 });
                cases.push_back ({ "", 320 - 6, 10, K::none, -1 });
            }

            if (snapshots)
            {
                // The snapshot row takes y 35 to 57, and its first key starts at x 8. The key's
                // width comes from snapKeyW, so the right edge is checked at 8 + snapW - 1 and
                // just past it.
                cases.push_back ({ "", 8, 35, K::snapshotKey, 0 });
                cases.push_back ({ "", 8 + snapW - 1, 57, K::snapshotKey, 0 });
                cases.push_back ({ "", 8 + snapW, 40, K::none, -1 });
                cases.push_back ({ "", 8, 58, K::none, -1 });
                cases.push_back ({ "", 8, 34, K::none, -1 });
            }

            // Here dy counts from the row's top, and the pad fills 6 to 93. On the loop, the hover
            // keys span right - 95 to right - 74, right - 71 to right - 24 and right - 21 to right
            // - 4, with 2 px of plain pad between them. Handles and chips win over the pad under
            // them, so the pixels beside them must fall back to K::pad with the same slot. Pills
            // are 108 px wide and 113 apart: 8 to 115, then from 121.
            const std::vector<Case> rows = {
                // A channel without a clip: its pad, nothing beside it.
                { "Empty", 8, 6, K::pad, -1 },
                { "Empty", right - 1, 93, K::pad, -1 },
                { "Empty", right, 50, K::none, -1 },
                { "Empty", 7, 50, K::none, -1 },
                { "Empty", 40, 5, K::none, -1 },
                { "Empty", 40, 94, K::none, -1 },
                // The audio loop: hover keys, region handles, loop chip, key chip.
                { "Loop", 40, 50, K::pad, 0 },
                { "Loop", right - 95, 7, K::hoverAudition, 0 },
                { "Loop", right - 74, 18, K::hoverAudition, 0 },
                { "Loop", right - 71, 10, K::hoverToArrangement, 0 },
                { "Loop", right - 24, 10, K::hoverToArrangement, 0 },
                { "Loop", right - 21, 7, K::hoverClear, 0 },
                { "Loop", right - 4, 18, K::hoverClear, 0 },
                { "Loop", right - 3, 10, K::pad, 0 },
                { "Loop", right - 22, 10, K::pad, 0 },
                { "Loop", 10, 17, K::regionStart, 0 },
                { "Loop", 15, 93, K::regionStart, 0 },
                { "Loop", 16, 50, K::pad, 0 },
                { "Loop", p, 50, K::pad, 0 },
                { "Loop", p + 1, 50, K::regionEnd, 0 },
                { "Loop", p + 5, 50, K::regionEnd, 0 },
                { "Loop", p + 6, 50, K::pad, 0 },
                { "Loop", 16, 71, K::matchKey, 0 },
                { "Loop", 85, 86, K::matchKey, 0 },
                { "Loop", 86, 80, K::pad, 0 },
                { "Loop", 40, 87, K::pad, 0 },
                { "Loop", p - 104, 71, K::loopChip, 0 },
                { "Loop", p - 1, 86, K::loopChip, 0 },
                { "Loop", p - 105, 80, K::pad, 0 },
                // The MIDI clip: no region handles and no key chip.
                { "Keys", 10, 50, K::pad, 0 },
                { "Keys", 40, 80, K::pad, 0 },
                { "Keys", right - 1, 50, K::pad, 0 },
                { "Keys", p - 50, 80, K::loopChip, 0 },
                { "Keys", right - 21, 10, K::hoverClear, 0 },
                // Four filled pads: the pills under the pad.
                { "Four", 8, 98, K::slotPill, fourSlots[0] },
                { "Four", 115, 123, K::slotPill, fourSlots[0] },
                { "Four", 116, 110, K::none, -1 },
                { "Four", 121, 110, K::slotPill, fourSlots[1] },
                { "Four", 8, 124, K::none, -1 },
                { "Four", 8, 97, K::none, -1 },
            };
            cases.insert (cases.end(), rows.begin(), rows.end());

            if (wide)
            {
                // The knob column, only on a channel with an active pad.
                cases.push_back ({ "Loop", 520 - 144, 8, K::knob, 0 });
                // The first knob covers x 376 to 427 and the second starts at 430, both over dy 8
                // to 91. The index says which: 0 is tune, 1 is gain.
                cases.push_back ({ "Loop", 520 - 93, 91, K::knob, 0 });
                cases.push_back ({ "Loop", 520 - 92, 50, K::none, -1 });
                cases.push_back ({ "Loop", 520 - 90, 50, K::knob, 1 });
                cases.push_back ({ "Loop", 520 - 39, 50, K::knob, 1 });
                cases.push_back ({ "Loop", 520 - 38, 50, K::none, -1 });
                cases.push_back ({ "Loop", 520 - 144, 7, K::none, -1 });
                cases.push_back ({ "Loop", 520 - 144, 92, K::none, -1 });
                cases.push_back ({ "Keys", 520 - 100, 50, K::knob, 0 });
                cases.push_back ({ "Empty", 520 - 100, 50, K::none, -1 });
                // The fourth pill starts at 8 + 3 * 113 = 347. The third ends at 234 + 108 - 1 =
                // 341, so 342 is already the gap.
                cases.push_back ({ "Four", 347, 110, K::slotPill, fourSlots[3] });
                cases.push_back ({ "Four", 342, 110, K::none, -1 });
            }
            else
            {
                // Without the knob column the pad runs on almost to the panel's right edge, so 305
                // is in its end handle and 250 is plain pad.
                cases.push_back ({ "Loop", 305, 50, K::regionEnd, 0 });
                cases.push_back ({ "Loop", 250, 50, K::pad, 0 });
                // A third pill would cover x 234 to 341, which does not fit in 320, so 250 hits
                // nothing even though the channel has four filled slots.
                cases.push_back ({ "Four", 250, 110, K::none, -1 });
            }

            for (const auto& c : cases)
            {
                const auto hit = hitAt (c.channel, c.x, c.dy);
                EXPECT_EQ (hit.kind, c.kind) << c.channel << " at " << c.x << ", " << c.dy;
                EXPECT_EQ (hit.index, c.index) << c.channel << " at " << c.x << ", " << c.dy;

                // What else a hit carries depends on its kind. Anything on the pad names the
                // channel and gives the whole pad's rectangle, not that of the key or chip; knobs
                // and pills name the channel but leave the rectangle empty; the rest give neither.
                const bool padKind = c.kind == K::pad || c.kind == K::hoverAudition || c.kind == K::hoverToArrangement
                                     || c.kind == K::hoverClear || c.kind == K::regionStart || c.kind == K::regionEnd
                                     || c.kind == K::loopChip || c.kind == K::matchKey;

                if (padKind)
                {
                    EXPECT_EQ (hit.channel, c.channel);
                    EXPECT_EQ (hit.rect, juce::Rectangle<int> (8, rowY (c.channel) + 6, p, 88));
                }
                else if (c.kind == K::knob || c.kind == K::slotPill)
                {
                    EXPECT_EQ (hit.channel, c.channel);
                    EXPECT_TRUE (hit.rect.isEmpty());
                }
                else
                {
                    EXPECT_TRUE (hit.channel.isEmpty());
                }
            }
        }
}

TEST_F (AppLauncherPanelMouse, ANarrowPadKeepsOnlyItsBodyAndTheEmptyDeckIsOneTarget)
{
    // Below 150 the pad has no hover keys, handles or chips.
    audioPad (channel ("Bass"), 0);
    // The pad is 16 px narrower than a panel without knobs: 160 gives 144, and below 221 gives 205
    // and 220 gives 204, the two sides of the key chip's limit.
    make (160);
    ASSERT_EQ (panel->padWidth(), 144);
    const int y = panel->chanRowRect ("Bass").getY();

    // On a wider pad these four points would be the start handle, the clear key, the key chip and
    // the loop chip.
    for (const auto pt : { juce::Point<int> (10, y + 50), juce::Point<int> (8 + 144 - 21, y + 10), juce::Point<int> (30, y + 80),
                           juce::Point<int> (144 - 50, y + 80) })
        EXPECT_EQ (panel->hitTest (pt).kind, K::pad) << pt.toString();

    // A pad of 205 has the key chip; 204 not.
    make (221);
    EXPECT_EQ (panel->hitTest ({ 40, y + 80 }).kind, K::matchKey);
    make (220);
    EXPECT_EQ (panel->hitTest ({ 40, y + 80 }).kind, K::pad);

    edit->deleteTrack (panel->trackByName ("Bass"));
    make (520);
    // With no channels left, one target fills the deck from y 34 down to loopsBottom(), which is
    // itself outside.
    EXPECT_EQ (panel->hitTest ({ 100, 34 }).kind, K::emptyDeck);
    EXPECT_EQ (panel->hitTest ({ 100, 33 }).kind, K::none);
    EXPECT_EQ (panel->hitTest ({ 100, panel->loopsBottom() }).kind, K::none);
}

TEST_F (AppLauncherPanelMouse, TheTitleBandsKeysSendTheirCommands)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    bass.playSlotClips = false;
    make (520);
    saveSnapshots (R"([{"name": "Verse", "on": []}, {"name": "Chorus", "on": []}])");
    bool capturing = false;
    // The panel asks this at each click and sends the opposite as "on", so flipping the local
    // variable is enough to turn the next capture click into a request to stop.
    panel->isCapturing = [&capturing] { return capturing; };

    click ({ 100 + 33, 10 });
    EXPECT_EQ (sentKeys(), "transport.stop_clips");
    EXPECT_TRUE (sent.back().args.isVoid());
    click ({ 100, 10 });
    EXPECT_EQ (sent.back().key, "transport.play_clips");
    EXPECT_TRUE (sent.back().args.isVoid());
    click ({ 100 + 66, 10 });
    EXPECT_EQ (sent.back().key, "launcher.snapshot_save");
    click ({ 100 + 99, 10 });
    EXPECT_EQ (sent.back().key, "launcher.capture");
    EXPECT_EQ (sent.back().args["on"], juce::var (true));
    capturing = true;
    click ({ 100 + 99, 10 });
    EXPECT_EQ (sent.back().args["on"], juce::var (false));

    // Back to the arrangement only while a track is in slot mode.
    sent.clear();
    // The point lies inside the back-to-arrangement key. Bass was taken out of slot mode above, so
    // this first click must send nothing; the same click after the flag is set sends the command.
    click ({ 320, 14 });
    EXPECT_EQ (sentKeys(), "");
    bass.playSlotClips = true;
    click ({ 320, 14 });
    EXPECT_EQ (sentKeys(), "transport.back_to_arrangement");

    // A snapshot key recalls by name, but not on the second click of a double click.
    sent.clear();
    const int chorusX = panel->snapKeyX (1) + 5;
    click ({ chorusX, 40 });
    EXPECT_EQ (sentKeys(), "launcher.snapshot_recall");
    EXPECT_EQ (sent.back().args["snap"].toString(), "Chorus");
    // The last argument is the click count. A second press that also recalled would run the
    // command twice for one double click, so the count of sent commands must stay at 1.
    press ({ chorusX, 40 }, left(), 2);
    EXPECT_EQ (sent.size(), 1u);
}

TEST_F (AppLauncherPanelMouse, APadClickLaunchesStopsOrLoadsAndAMoveStartsADrag)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    auto& two = audioPad (bass, 2);
    // Two slots are filled, and this makes slot 2 the one the pad stands for. Without it the
    // expected scene 2 below would not tell the active slot from the first filled one.
    dawsession::setDeckAlt (bass, 2);
    channel ("Keys", true);
    channel ("Drums");
    make (520);
    juce::StringArray selected;
    panel->onSelectTrack = [&selected] (const juce::String& t) { selected.add (t); };
    const int y = panel->chanRowRect ("Bass").getY();

    // A release within 5 px launches the pad's slot.
    press ({ 100, y + 50 });
    // The release takes where the press was and where the mouse is now. 105 - 100 is exactly 5 px,
    // the furthest that still counts as a click.
    release ({ 100, y + 50 }, { 105, y + 50 });
    EXPECT_EQ (sentKeys(), "slot.launch");
    EXPECT_EQ (sent.back().args["track"].toString(), "Bass");
    EXPECT_EQ ((int) sent.back().args["scene"], 2);
    EXPECT_EQ (selected, juce::StringArray ("Bass"));
    EXPECT_EQ (panel->keySelChannel, "Bass");
    EXPECT_EQ (panel->keySelSlot, 2);
    EXPECT_EQ (panel->keySelClip, two.itemID);

    // Moved 6 px it is a drag: nothing is launched.
    sent.clear();
    press ({ 100, y + 50 });
    drag ({ 100, y + 50 }, { 106, y + 50 });
    EXPECT_TRUE (panel->slotDragStarted);
    release ({ 100, y + 50 }, { 106, y + 50 });
    EXPECT_EQ (sentKeys(), "");

    // A sounding channel stops on a click; once it has stopped the next click launches.
    playPad (*panel->slotClipAt (&bass, 0));
    ASSERT_EQ (dawsession::playingSlotIndex (bass), 0);
    click ({ 100, y + 50 });
    EXPECT_EQ (sentKeys(), "track.stop_clips");
    // Both sides are written by the same JSON writer, so spacing cannot differ. The order of the
    // properties still counts, because the comparison is of text.
    EXPECT_EQ (lastArgs(), juce::JSON::toString (juce::JSON::parse (R"({"track": "Bass"})"), true));
    // The stop command was only recorded and the clip still plays, so the test stops it through
    // its launch handle before the next click can mean a launch.
    panel->slotClipAt (&bass, 0)->getLaunchHandle()->stop (std::nullopt);
    ASSERT_EQ (dawsession::playingSlotIndex (bass), -1);
    click ({ 100, y + 50 });
    EXPECT_EQ (sentKeys(), "track.stop_clips slot.launch");
    EXPECT_EQ ((int) sent.back().args["scene"], 2) << "the pad launched last is the active one again";

    // An empty MIDI channel gets a new clip in its first empty slot.
    sent.clear();
    click ({ 100, panel->chanRowRect ("Keys").getY() + 50 });
    EXPECT_EQ (sentKeys(), "slot.set_clip");
    EXPECT_EQ (lastArgs(), juce::JSON::toString (juce::JSON::parse (R"({"track": "Keys", "scene": 0, "source": "midi"})"), true));

    // An empty audio channel opens the chooser for a loop.
    juce::String title, patterns;
    std::function<void (const juce::File&)> done;
    // This takes the place of the file chooser and keeps the callback, so the test can look at the
    // title and patterns first and then pick a file by calling done.
    panel->chooserSeam = [&] (const juce::String& t, const juce::String& pat, std::function<void (const juce::File&)> d)
    {
        title = t;
        patterns = pat;
        done = std::move (d);
    };
    click ({ 100, panel->chanRowRect ("Drums").getY() + 50 });
    EXPECT_EQ (title, "Load a loop into Drums");
    EXPECT_EQ (patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    ASSERT_TRUE (done != nullptr);
    sent.clear();
    done (wav);
    EXPECT_EQ (sentKeys(), "slot.set_clip");
    // The path goes through the JSON writer so that any character needing an escape is quoted
    // properly inside the expected text.
    EXPECT_EQ (lastArgs(), juce::JSON::toString (juce::JSON::parse ("{\"track\": \"Drums\", \"scene\": 0, \"source\": "
                                                                    + juce::JSON::toString (wav.getFullPathName()) + "}"),
                                                 true));
}

TEST_F (AppLauncherPanelMouse, TheEmptyDeckOpensTheChooserForANewChannel)
{
    make (520);
    juce::String title;
    // The callback is dropped, as if no file was ever picked: opening the chooser alone must not
    // send a command.
    panel->chooserSeam = [&title] (const juce::String& t, const juce::String&, std::function<void (const juce::File&)>) { title = t; };
    click ({ 100, 60 });
    EXPECT_EQ (title, "Add a loop to the stack");
    EXPECT_TRUE (sent.empty());
}

TEST_F (AppLauncherPanelMouse, PillsAndHoverKeysActOnTheirSlot)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    audioPad (bass, 3);
    auto& keys = channel ("Keys", true);
    midiPad (keys, 1);
    make (520);
    const int y = panel->chanRowRect ("Bass").getY();

    // The second pill: the active pad becomes slot 3, then it launches.
    click ({ 8 + 113 + 20, y + 110 });
    EXPECT_EQ (sentKeys(), "slot.launch");
    EXPECT_EQ ((int) sent.back().args["scene"], 3);
    EXPECT_EQ (dawsession::activeAltSlot (bass), 3);
    EXPECT_EQ (panel->keySelSlot, 3);

    // The key chip of the audio pad.
    sent.clear();
    click ({ 50, y + 80 });
    EXPECT_EQ (sentKeys(), "clip.match_key");
    EXPECT_EQ ((int) sent.back().args["scene"], 3);

    struct Case { const char* channel; int key; const char* command; };
    // Key 0 is audition, 1 is to arrangement and 2 is clear. An empty command means that nothing
    // is sent: audition does nothing on a MIDI pad, yet the click still selects its channel. Clear
    // can come before audition on the same pad because the command is only recorded and the clip
    // stays.
    for (const auto& c : { Case { "Bass", 1, "slot.to_arrangement" }, Case { "Bass", 2, "slot.clear" }, Case { "Bass", 0, "slot.audition" },
                           Case { "Keys", 0, "" }, Case { "Keys", 1, "slot.to_arrangement" } })
    {
        SCOPED_TRACE (juce::String (c.channel) + " key " + juce::String (c.key));
        sent.clear();
        const auto padRect = juce::Rectangle<int> (8, panel->chanRowRect (c.channel).getY() + 6, panel->padWidth(), 88);
        click (LauncherPanel::hoverKeyRect (padRect, c.key).getCentre());
        EXPECT_EQ (sentKeys(), c.command);
        EXPECT_EQ (panel->keySelChannel, c.channel);

        if (! sent.empty())
        {
            EXPECT_EQ (sent.back().args["track"].toString(), c.channel);
            // Bass answers with slot 3 because the pill click above made it the active one; Keys
            // has a clip in slot 1 only.
            EXPECT_EQ ((int) sent.back().args["scene"], juce::String (c.channel) == "Bass" ? 3 : 1);
        }
    }
}

TEST_F (AppLauncherPanelMouse, ARightClickSelectsThePadAndAskedForItsMenu)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 1);
    channel ("Drums");
    make (520);
    juce::StringArray menus;
    // The menu is handed over here instead of being shown. Only its first item is noted, with "
    // (off)" added when it is disabled, which is enough to tell an empty slot's menu from a filled
    // one's.
    panel->menuSeam = [&menus] (juce::PopupMenu& menu)
    {
        juce::PopupMenu::MenuItemIterator it (menu);
        menus.add (it.next() ? it.getItem().text + (it.getItem().isEnabled ? "" : " (off)") : juce::String());
    };

    click ({ 100, panel->chanRowRect ("Drums").getY() + 50 }, right());
    EXPECT_EQ (panel->keySelChannel, "Drums");
    // A channel without a clip is selected with slot -1 and an invalid clip id, so nothing of an
    // earlier selection may stay behind.
    EXPECT_EQ (panel->keySelSlot, -1);
    EXPECT_TRUE (panel->keySelClip.isInvalid());
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (menus.joinIntoString ("/"), "Stop (off)") << "the slot menu of the channel's first free slot";

    click ({ 100, panel->chanRowRect ("Bass").getY() + 50 }, right());
    EXPECT_EQ (panel->keySelChannel, "Bass");
    EXPECT_EQ (panel->keySelSlot, 1);
    EXPECT_EQ (panel->keySelClip, panel->clipIdAt ("Bass", 1));
    EXPECT_TRUE (sent.empty()) << "a right click launches nothing";
    EXPECT_EQ (menus.joinIntoString ("/"), "Stop (off)/Stop");
}

TEST_F (AppLauncherPanelMouse, KnobDragsEditLiveInOneStepAndCommitTheFinalValue)
{
    auto& bass = channel ("Bass");
    auto* clip = dynamic_cast<te::AudioClipBase*> (&audioPad (bass, 0));
    ASSERT_NE (clip, nullptr);
    auto& keys = channel ("Keys", true);
    midiPad (keys, 0);
    make (520);
    const int y = panel->chanRowRect ("Bass").getY() + 50;
    const juce::Point<int> tune (520 - 120, y), gain (520 - 60, y);

    struct Case { juce::Point<int> knob; int dy; juce::ModifierKeys mods; double value; const char* command; const char* key; };
    // Upwards is positive. Tune takes 6 px per semitone, so -60 gives 10, and -600 would give 100
    // but stops at 48. Gain takes 12 px per dB, so 6 down gives -0.5, and 1000 down stops at -60.
    // Shift makes both 60 px per unit: 60 up is 1 semitone, 12 up is 0.2 dB. Two pixels leave tune
    // at 0, and a value that did not change sends no command.
    const Case cases[] = {
        { tune, -60, left(), 10.0, "clip.pitch", "semitones" },
        { tune, -60, leftShift(), 1.0, "clip.pitch", "semitones" },
        { tune, -600, left(), 48.0, "clip.pitch", "semitones" },
        { tune, 2, left(), 0.0, "", "" },
        { gain, 6, left(), -0.5, "clip.gain", "gain_db" },
        { gain, 1000, left(), -60.0, "clip.gain", "gain_db" },
        { gain, -12, leftShift(), 0.2, "clip.gain", "gain_db" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.command) + " " + juce::String (c.dy));
        // Each case starts from zero with an empty undo history, because drags count from the
        // clip's present value and the undo description checked below must come from this drag.
        // The edit count is read after these resets so that they are not counted.
        clip->setPitchChange (0.0f);
        clip->setGainDB (0.0f);
        edit->getUndoManager().clearUndoHistory();
        sent.clear();
        const int edits = dawsession::userEditCount().load();
        const auto to = c.knob.translated (0, c.dy);

        press (c.knob, c.mods);
        // The drag goes in two moves on purpose: the count of user edits may rise by one for the
        // whole gesture, not once per move.
        drag (c.knob, c.knob.translated (0, c.dy / 2), c.mods);
        drag (c.knob, to, c.mods);
        EXPECT_NEAR (panel->knobValue, c.value, 1e-9);
        // The clip must already hold the value before the release. The tolerance is wider than for
        // knobValue because the clip keeps it as a float.
        EXPECT_NEAR (c.knob == tune ? clip->getPitchChange() : clip->getGainDB(), c.value, 1e-4) << "the edit is live";
        EXPECT_EQ (dawsession::userEditCount().load(), edits + 1);
        release (c.knob, to, c.mods);

        EXPECT_EQ (sentKeys(), c.command);
        EXPECT_EQ (panel->knobKind, -1);

        if (! sent.empty())
        {
            EXPECT_EQ (sent.back().args["track"].toString(), "Bass");
            EXPECT_EQ ((int) sent.back().args["scene"], 0);
            EXPECT_NEAR ((double) sent.back().args[c.key], c.value, 1e-9);
            EXPECT_EQ (edit->getUndoManager().getUndoDescription(), c.knob == tune ? "tune slot clip" : "slot clip gain");
            EXPECT_TRUE (edit->getUndoManager().canUndo());
        }
    }

    // A MIDI clip's tune moves by whole semitones, Shift or not; its gain knob does nothing.
    const int ky = panel->chanRowRect ("Keys").getY() + 50;
    sent.clear();
    press ({ 520 - 120, ky }, leftShift());
    // 14 px up at 6 px per semitone is 2.33, which becomes 2. At the finer Shift rate it would not
    // reach even a quarter of a semitone, so this also shows that Shift is ignored here.
    drag ({ 520 - 120, ky }, { 520 - 120, ky - 14 }, leftShift());
    EXPECT_NEAR (panel->knobValue, 2.0, 1e-9);
    EXPECT_EQ (dawsession::slotMidiTranspose (*panel->slotClipAt (&keys, 0)), 2);
    release ({ 520 - 120, ky }, { 520 - 120, ky - 14 });
    EXPECT_EQ (sentKeys(), "clip.pitch");
    sent.clear();
    press ({ 520 - 60, ky });
    // -1 means that no knob is held, so the press did not start a drag and the release has nothing
    // to commit.
    EXPECT_EQ (panel->knobKind, -1);
    release ({ 520 - 60, ky }, { 520 - 60, ky });
    EXPECT_EQ (sentKeys(), "");
}

TEST_F (AppLauncherPanelMouse, AKnobDragInsideAnAgentTurnOpensNoStepOfItsOwn)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    make (520);
    const juce::Point<int> tune (520 - 120, panel->chanRowRect ("Bass").getY() + 50);
    // The transaction gets its name now but is only created by the first change made after it,
    // which is the drag's. If the drag opened a step of its own, the description at the end would
    // be that of the tune knob.
    edit->getUndoManager().beginNewTransaction ("agent turn");
    dawsession::agentTurnActiveFlag() = true;
    press (tune);
    drag (tune, tune.translated (0, -12));
    release (tune, tune.translated (0, -12));
    // The flag is shared state outside the fixture, so it is put back before the checks; left on,
    // it would change how later drags make their undo steps.
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "agent turn");
    EXPECT_EQ (sentKeys(), "clip.pitch");
}

TEST_F (AppLauncherPanelMouse, AKnobDragFollowsAMovedClipAndEndsSilentlyWhenItIsGone)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    make (520);
    const juce::Point<int> gain (520 - 60, panel->chanRowRect ("Bass").getY() + 50);

    press (gain);
    drag (gain, gain.translated (0, 6));
    // The clip changes slots while the knob is held. The next move must still reach it: 12 px down
    // from the start is -1 dB, found on the clip now in slot 4.
    ASSERT_NE (dawsession::moveSlotClip (*edit, bass, 0, bass, 4, false), nullptr);
    drag (gain, gain.translated (0, 12));
    EXPECT_NEAR (dynamic_cast<te::AudioClipBase*> (panel->slotClipAt (&bass, 4))->getGainDB(), -1.0, 1e-4);
    // Taking the commit ends the drag without a release and hands back the command id with its
    // arguments. The scene must be 4, where the clip is now, not 0, where the press was made.
    const auto pending = panel->takeKnobCommit();
    EXPECT_EQ (dawcmd::keyForId (pending.first), "clip.gain");
    EXPECT_EQ ((int) pending.second["scene"], 4);

    sent.clear();
    press (gain);
    drag (gain, gain.translated (0, 6));
    // This time the clip is removed in mid-drag. The following move and the release have no clip
    // to work on and must pass without sending a command.
    ASSERT_TRUE (dawsession::clearSlotClip (bass, 4));
    drag (gain, gain.translated (0, 12));
    release (gain, gain.translated (0, 12));
    EXPECT_EQ (sentKeys(), "");
}

TEST_F (AppLauncherPanelMouse, RegionDragsKeepABeatAndSendOnlyTheEdgeThatMoved)
{
    auto& bass = channel ("Bass");
    auto& clip = audioPad (bass, 0);
    make (520);
    const int y = panel->chanRowRect ("Bass").getY() + 50;
    const double full = dawsession::fullSlotLoopBeats (clip);
    ASSERT_EQ (full, 4.0);
    ASSERT_EQ (clip.getLoopStartBeats().inBeats(), 0.0);
    ASSERT_EQ (clip.getLoopLengthBeats().inBeats(), 4.0);
    // Both points are inside their handles: the end handle covers p + 1 to p + 5, the start handle
    // begins at x 10.
    const int endX = panel->padWidth() + 3, startX = 10;

    // The end edge left of the start stops one beat after it.
    press ({ endX, y });
    // regionEdge is 1 while the end is dragged, 0 for the start and -1 when no drag runs.
    ASSERT_EQ (panel->regionEdge, 1);
    // The mouse goes past the start at beat 0, but the region keeps at least one beat, so the end
    // stops at 1.0. Only length_beats is in the command, because the start did not move.
    drag ({ endX, y }, { 0, y });
    EXPECT_EQ (panel->regionEnd, 1.0);
    const auto pending = panel->takeRegionCommit();
    EXPECT_EQ (dawcmd::keyForId (pending.first), "slot.set_loop_region");
    EXPECT_EQ (juce::JSON::toString (pending.second, true),
               juce::JSON::toString (juce::JSON::parse (R"({"track": "Bass", "scene": 0, "length_beats": 1.0})"), true));
    EXPECT_EQ (panel->regionEdge, -1);
    EXPECT_EQ (panel->takeRegionCommit().first, 0) << "nothing runs any more";

    // The start dragged to the far right stops a beat before the source's end; the end at it.
    press ({ startX, y });
    ASSERT_EQ (panel->regionEdge, 0);
    drag ({ startX, y }, { 2000, y });
    EXPECT_EQ (panel->regionStart, 3.0);
    EXPECT_EQ (panel->regionEnd, 4.0);
    // The fractions are of the source's 4 beats: 3 / 4 is 0.75 and 4 / 4 is 1.
    const auto [f0, f1] = panel->regionFracs (clip, "Bass", 0);
    EXPECT_FLOAT_EQ (f0, 0.75f);
    EXPECT_FLOAT_EQ (f1, 1.0f);
    release ({ startX, y }, { 2000, y });
    EXPECT_EQ (sentKeys(), "slot.set_loop_region");
    EXPECT_EQ (lastArgs(), juce::JSON::toString (juce::JSON::parse (R"({"track": "Bass", "scene": 0, "start_beats": 3.0})"), true));

    // A drag that ends where it began sends nothing, and answers nothing when taken.
    sent.clear();
    press ({ endX, y });
    drag ({ endX, y }, { endX - 40, y });
    // Back at the x of the press the region is what it was, so the take answers id 0 even though
    // the edge had moved in between.
    drag ({ endX, y }, { endX, y });
    EXPECT_EQ (panel->takeRegionCommit().first, 0);
    press ({ endX, y });
    release ({ endX, y }, { endX, y });
    EXPECT_EQ (sentKeys(), "");
}

TEST_F (AppLauncherPanelMouse, APadDraggedOutOfTheDeckCarriesItsClipsDescription)
{
    // The panel needs a parent that is a drag container for JUCE to start a drag and drop; the
    // other tests have none and only look at slotDragStarted.
    struct Host : public juce::Component, public juce::DragAndDropContainer {};
    auto& bass = channel ("Bass");
    audioPad (bass, 2);
    make (520);
    Host host;
    host.setBounds (100, 100, 520, 700);
    host.addAndMakeVisible (*panel);
    host.addToDesktop (0);
    host.setVisible (true);
    qtest::pumpFor (50);   // lets the shown host's posted first layout and paint run; the presses below are answered at once

    // Presses go through the host's window here rather than straight to the panel, since JUCE's
    // drag and drop follows a real mouse source. That is why the host is put on the desktop first.
    qtest::PeerMouse mouse (host);
    const juce::Point<int> at (100, panel->chanRowRect ("Bass").getY() + 50);
    mouse.down (*panel, at);
    mouse.drag (*panel, at.translated (3, 0));
    EXPECT_FALSE (host.isDragAndDropActive()) << "5 px or less is still a click";
    mouse.drag (*panel, at.translated (6, 0));
    EXPECT_TRUE (host.isDragAndDropActive());
    // The description is a prefix, the track's name and the slot number, here slot 2, which is
    // what a drop target has to identify the clip.
    EXPECT_EQ (host.getCurrentDragDescription().toString(), "pelclip:Bass:2");
    mouse.up (*panel, at.translated (6, 0));
    EXPECT_EQ (sentKeys(), "");

    const auto image = LauncherPanel::makeDragImage ("Bass loop", juce::Colours::orange);
    EXPECT_EQ (image.getWidth(), 122);
    EXPECT_EQ (image.getHeight(), 22);
    // The host is a local and does not own the panel, which belongs to the fixture, so the panel
    // is taken out before the host goes.
    host.removeChildComponent (panel.get());
}
