// The Rizu Vuva panel's layout: the channel area, rows and band, the scroll bar, the title
// band's keys and display, pads and hover keys, the snapshot keys and their follow marks,
// which tracks are channels, and the labels the painting shows.
#include "tests/support/LauncherPanelFixture.h"

#include "daw/app/StoredIds.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/tempo/TempoSequence.h"

namespace launcher_panel_geometry_tests
{
    using namespace launcher_panel_fixture;
    // Adds nothing to PanelTest, so these tests use the fixture's own helpers; the separate class
    // only gives the suite its name.
    class DawLauncherPanelGeometry : public PanelTest {};
}

using namespace launcher_panel_geometry_tests;

// Every number here follows from the title band of 34, the snapshot row of 32 (66 - 34) and a row
// height of 100 or 130. The panel is built once and asked again after each change, so the layout
// must be worked out from the edit's current state, not kept from make().
TEST_F (DawLauncherPanelGeometry, TheChannelAreaRowsAndBandFollowTheSnapshotsAndTheFilledSlots)
{
    auto& bass = channel ("Bass");
    channel ("Keys", true);
    make (520, 700);

    // Without snapshots the channels start at 34; the first snapshot moves them to 66.
    EXPECT_EQ (panel->chanRowRect ("Bass"), juce::Rectangle<int> (0, 34, 520, 100));
    saveSnapshots (R"([{"name": "A", "on": []}])");
    EXPECT_EQ (panel->chanRowRect ("Bass"), juce::Rectangle<int> (0, 66, 520, 100));
    EXPECT_EQ (panel->chanRowRect ("Keys").getY(), 166);
    EXPECT_TRUE (panel->chanRowRect ("Nope").isEmpty());

    // One filled slot keeps 100; a second one makes the row 130.
    audioPad (bass, 0);
    EXPECT_EQ (panel->chanRowRect ("Bass").getHeight(), 100);
    audioPad (bass, 3);
    EXPECT_EQ (panel->chanRowRect ("Bass").getHeight(), 130);
    // The rows stack without a gap: 66 + 130 = 196, so a row that grows pushes down the ones below
    // it.
    EXPECT_EQ (panel->chanRowRect ("Keys").getY(), 196);
    EXPECT_EQ (panel->stackContentH(), 230);
    // The height of 700 leaves 700 - 66 - 6 = 628, more than the rows need, so the band ends 2 px
    // after the content: 230 + 2.
    EXPECT_EQ (panel->loopsBandH(), 232);
    EXPECT_EQ (panel->loopsBottom(), 66 + 232);
    EXPECT_EQ (panel->filledSlots (&bass), juce::Array<int> ({ 0, 3 }));
}

TEST_F (DawLauncherPanelGeometry, WithoutChannelsTheBandIsAtMost150AndNeverBelow100)
{
    struct Case { int height; bool snapshots; int band; };
    // Without channels the band is the room left, height - top - 6, held between 100 and 150,
    // where top is 34, or 66 with snapshots. For example 186 - 66 - 6 = 114 stands as it is, while
    // 700 - 34 - 6 = 660 is cut to 150.
    const Case cases[] = {
        { 700, false, 150 },     // plenty of room: the invitation's own 150
        { 34 + 140, false, 134 },           // the room left, 6 below
        { 34 + 106, false, 100 },           // shorter than T + 107: 100 all the same
        { 20, false, 100 },
        { 66 + 106, true, 100 },
        { 66 + 120, true, 114 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + (c.snapshots ? " with snapshots" : ""));
        make (400, c.height);
        // Both kinds of case write the list, so a case doesn't depend on what the one before it
        // stored.
        saveSnapshots (c.snapshots ? R"([{"name": "A"}])" : "[]");
        EXPECT_EQ (panel->loopsBandH(), c.band);
        EXPECT_TRUE (panel->scrollBarRect().isEmpty());
        EXPECT_TRUE (panel->scrollThumbRect().isEmpty());
    }
}

// The wheel and the bar both move vScroll, which has to stay from 0 to content minus band, here
// 800 - 360 = 440. The steps build on each other: the thumb is measured while the wheel has the
// list at its end.
TEST_F (DawLauncherPanelGeometry, TheWheelAndTheScrollBarStopAtTheClamp)
{
    for (int i = 0; i < 8; ++i)
        audioPad (channel ("Ch" + juce::String (i)), 0);

    make (520, 400);     // 8 rows of 100 in a band of 400 - 34 - 6 = 360
    ASSERT_EQ (panel->loopsBandH(), 360);
    const int maxScroll = 800 - 360;

    // A negative vertical delta moves towards the end of the list, so vScroll grows.
    const juce::MouseWheelDetails down { 0.0f, -1.0f, false, false, false };
    const juce::MouseWheelDetails up { 0.0f, 1.0f, false, false, false };
    const auto event = mouseAt (*panel, { 100, 100 }, { 100, 100 });
    panel->mouseWheelMove (event, down);
    EXPECT_EQ (panel->vScroll, 48) << "one wheel unit is 48 px";
    panel->mouseWheelMove (event, up);
    // The first step up already goes from 48 back to 0; this second one would reach -48 without
    // the lower stop.
    panel->mouseWheelMove (event, up);
    EXPECT_EQ (panel->vScroll, 0) << "the top stops at 0";

    // Twenty steps ask for 960 px, well past the 440 there are.
    for (int i = 0; i < 20; ++i)
        panel->mouseWheelMove (event, down);

    EXPECT_EQ (panel->vScroll, maxScroll) << "the bottom stops at the content's end";
    EXPECT_EQ (panel->chanRowRect ("Ch0").getY(), 34 - maxScroll);

    // The bar and its thumb: at least 24 high, following a drag on the bar.
    const auto bar = panel->scrollBarRect();
    EXPECT_EQ (bar, juce::Rectangle<int> (510, 34, 8, 360));
    const auto thumb = panel->scrollThumbRect();
    // The thumb takes the share of the bar that the band has of the content: 360 * 360 / 800 =
    // 162.
    EXPECT_EQ (thumb.getHeight(), juce::jmax (24, 360 * 360 / 800));
    EXPECT_EQ (thumb.getBottom(), bar.getBottom());

    // Centring the 162 px thumb on y 44 would put its top above the bar, so it stops at the bar's
    // top and vScroll falls from 440 to 0 on the press alone, before any drag.
    press ({ 514, 34 + 10 });     // above the thumb: grabbed at its middle
    EXPECT_TRUE (panel->scrollDragging);
    EXPECT_EQ (panel->vScroll, 0);
    const int travel = 360 - thumb.getHeight();
    // The pointer goes to 34 + 81 + 99 = 214, which puts the thumb's middle halfway along its
    // travel of 198. That stands for a vScroll of 220, give or take the rounding between pixels of
    // the bar and pixels of content.
    drag ({ 514, 44 }, { 514, 34 + thumb.getHeight() / 2 + travel / 2 });
    EXPECT_NEAR (panel->vScroll, maxScroll / 2, 2);
    drag ({ 514, 44 }, { 514, 900 });
    EXPECT_EQ (panel->vScroll, maxScroll);
    release ({ 514, 44 }, { 514, 900 });
    EXPECT_FALSE (panel->scrollDragging);

    // A tall content gives a thumb of the least height.
    for (int i = 8; i < 60; ++i)
        audioPad (channel ("Ch" + juce::String (i)), 0);

    // 60 rows make 6000 px, and 360 * 360 / 6000 is about 21, under the least height of 24.
    EXPECT_EQ (panel->scrollThumbRect().getHeight(), 24);
}

TEST_F (DawLauncherPanelGeometry, TheTitleBandsKeysAndDisplayDependOnTheWidth)
{
    struct Case { int width; bool title; int keyX; int keys; juce::Rectangle<int> display; };
    // The widths sit on both sides of each change. The title goes between 396 and 395, and the
    // fourth key between 137 and 136: four keys from x 4 end at 4 + 99 + 30 = 133, which still
    // leaves 4 px at the right. The display keeps 8 px to the right edge and is 124 or 66 wide.
    const Case cases[] = {
        { 520, true, 100, 4, { 388, 5, 124, 19 } },
        { 454, true, 100, 4, { 322, 5, 124, 19 } },
        { 396, true, 100, 4, { 322, 5, 66, 19 } },
        { 395, false, 8, 4, { 321, 5, 66, 19 } },
        { 137, false, 4, 4, {} },
        { 136, false, 8, 3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        make (c.width);
        EXPECT_EQ (panel->titleShows(), c.title);
        EXPECT_EQ (panel->masterKeysX(), c.keyX);
        EXPECT_EQ (panel->masterKeyCount(), c.keys);
        EXPECT_EQ (panel->loopLenRect(), c.display);

        // All four places are tried even where three keys fit, so a key that isn't shown must not
        // answer a click.
        for (int k = 0; k < 4; ++k)
        {
            // Keys are 30 wide and start 33 apart, and they cover y 4 to 25. The checks take the
            // first and last pixel inside, then the first one past the right and the bottom edge.
            const int x = c.keyX + 33 * k;
            EXPECT_EQ (panel->masterKeyAt ({ x, 4 }), k < c.keys ? k : -1) << "key " << k;
            EXPECT_EQ (panel->masterKeyAt ({ x + 29, 25 }), k < c.keys ? k : -1);
            EXPECT_EQ (panel->masterKeyAt ({ x + 30, 10 }), -1) << "the gap after key " << k;
            EXPECT_EQ (panel->masterKeyAt ({ x, 26 }), -1);
        }

        EXPECT_EQ (panel->masterKeyAt ({ c.keyX - 1, 10 }), -1);
    }

    make (137);
    EXPECT_EQ (panel->masterKeyAt ({ 103, 10 }), 3) << "the capture key at x 103";
}

// The key is placed from the display's left edge: its width of 78 and a gap of 9 make the 87, so
// at width 520 it starts at 388 - 87 = 301.
TEST_F (DawLauncherPanelGeometry, TheBackToArrangementKeyShowsOnceATrackIsInSlotMode)
{
    auto& bass = channel ("Bass");
    make (520);
    EXPECT_TRUE (panel->backToArrRect().isEmpty());
    // Set on the track itself, with no call to the panel: the rectangle is worked out from the
    // tracks each time it is asked for.
    bass.playSlotClips = true;
    EXPECT_EQ (panel->backToArrRect(), juce::Rectangle<int> (301, 8, 78, 14));
    panel->setSize (400, 700);
    EXPECT_EQ (panel->backToArrRect(), juce::Rectangle<int> (326 - 87, 8, 78, 14));
    panel->setSize (300, 700);     // no room left of the display after the master keys
    EXPECT_TRUE (panel->backToArrRect().isEmpty());
}

TEST_F (DawLauncherPanelGeometry, PadsAndHoverKeysFollowTheWidth)
{
    audioPad (channel ("Bass"), 0);

    // From 361 up a pad leaves 156 px of the width to the rest of the row; from 360 down it takes
    // everything but 8 px at each side. That is why the pad at 360 (344) is wider than the one at
    // 361 (205).
    for (const auto [width, padW] : { std::pair { 520, 364 }, std::pair { 361, 205 }, std::pair { 360, 344 }, std::pair { 320, 304 } })
    {
        SCOPED_TRACE (width);
        make (width);
        EXPECT_EQ (panel->padWidth(), padW);
        const auto hit = panel->hitTest ({ 40, 34 + 50 });
        EXPECT_EQ (hit.kind, LauncherPanel::HitKind::pad);
        // The pad is inset 6 px at the top and bottom of the row of 100, which leaves 88.
        EXPECT_EQ (hit.rect, juce::Rectangle<int> (8, 34 + 6, padW, 88));
    }

    const juce::Rectangle<int> pad (8, 40, 364, 88);
    // The keys are laid out from the pad's right edge at 372: key 2 covers 351 to 369, key 1 301
    // to 349 and key 0 277 to 299, so 2 px stay free between neighbours. A new width for one key
    // shifts those to its left.
    EXPECT_EQ (LauncherPanel::hoverKeyRect (pad, 2), juce::Rectangle<int> (372 - 21, 41, 18, 12));
    EXPECT_EQ (LauncherPanel::hoverKeyRect (pad, 1), juce::Rectangle<int> (372 - 71, 41, 48, 12));
    EXPECT_EQ (LauncherPanel::hoverKeyRect (pad, 0), juce::Rectangle<int> (372 - 95, 41, 22, 12));
}

TEST_F (DawLauncherPanelGeometry, SnapshotKeysShareTheWidthWithinTheirLimits)
{
    make (520);
    saveSnapshots (R"([{"name": "A very long snapshot name that goes on and on"}, {"name": "B"}])");
    // Two keys could each have far more than 170 of the 520 px, so it is the upper limit that cuts
    // this name, not the share.
    EXPECT_EQ (panel->snapKeyW (0), 170) << "a long name stops at 170";
    EXPECT_EQ (panel->snapKeyW (1), 52) << "a short one is 52";
    EXPECT_EQ (panel->snapKeyX (1), 8 + 170 + 6);

    // Many snapshots: each key shrinks to its share, never below 52.
    juce::StringArray many;
    for (int i = 0; i < 6; ++i)
        many.add (R"({"name": "GROOVE SECTION )" + juce::String (i) + R"("})");
    saveSnapshots ("[" + many.joinIntoString (",") + "]");
    // The share is 474 / 6 = 79, between 52 and 170, so neither limit hides the division.
    EXPECT_EQ (panel->snapKeyW (0), (520 - 36 - 10) / 6);

    many.clear();
    for (int i = 0; i < 20; ++i)
        many.add (R"({"name": "GROOVE SECTION )" + juce::String (i) + R"("})");
    saveSnapshots ("[" + many.joinIntoString (",") + "]");
    // Twenty keys have at most 26 px each in a width of 520, so the lower limit wins and the keys
    // run past the panel's edge.
    EXPECT_EQ (panel->snapKeyW (3), 52);
    EXPECT_EQ (panel->snapName (3), "GROOVE SECTION 3");
    // The indices run from 0 to 19, so 20 is the first one past the end; it gives an empty name
    // and a void follow instead of failing.
    EXPECT_EQ (panel->snapName (20), "");
    EXPECT_TRUE (panel->snapFollow (20).isVoid());
}

TEST_F (DawLauncherPanelGeometry, FollowMarksNameTheActionAndTheBars)
{
    make (520);
    struct Case { const char* follow; const char* mark; };
    // Each mark is written as two literals because a hex escape takes in every hex digit after it:
    // "\x92" joined directly to 4 would be read as one number. A missing after_bars counts as 8,
    // an action without a sign of its own gets a question mark, and a follow that isn't an object
    // gives no mark.
    const Case cases[] = {
        { R"({"action": "next", "after_bars": 4})", "\xe2\x86\x92" "4" },
        { R"({"action": "first", "after_bars": 4})", "\xe2\x86\x92" "4" },
        { R"({"action": "last", "after_bars": 4})", "\xe2\x86\x92" "4" },
        { R"({"action": "next"})", "\xe2\x86\x92" "8" },
        { R"({"action": "stop", "after_bars": 2})", "\xe2\x96\xa0" "2" },
        { R"({"action": "again", "after_bars": 16})", "\xe2\x86\xbb" "16" },
        { R"({"action": "previous", "after_bars": 1})", "\xe2\x86\x90" "1" },
        { R"({"action": "any", "after_bars": 4})", "?4" },
        { R"({"action": "other", "after_bars": 4})", "?4" },
        { R"("next")", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.follow);
        saveSnapshots (juce::String (R"([{"name": "VERSE", "follow": )") + c.follow + R"(}, {"name": "VERSE"}])");
        EXPECT_EQ (panel->snapFollowMark (0), juce::String::fromUTF8 (c.mark));
        EXPECT_EQ (panel->snapFollowMark (1), "");
    }

    // A key without a follow object is 26 px narrower by nature.
    saveSnapshots (R"([{"name": "VERSE B ROUND", "follow": {"action": "next"}}, {"name": "VERSE B ROUND"}])");
    // Both keys have the same name, so the text width cancels out. The difference is exact only
    // while neither key is held at 52 or 170, which is why the name is of middling length.
    EXPECT_EQ (panel->snapKeyW (0) - panel->snapKeyW (1), 26);
}

TEST_F (DawLauncherPanelGeometry, ChannelsAreTheArrangementsTracksWithoutBusesReturnsOrTheSink)
{
    auto& kick = channel ("Kick");
    auto& snare = channel ("Snare");
    auto& bus = channel ("bus:Drums");
    channel ("return:Verb");
    channel ("Bass");
    channel ("Bass");
    // Sending both tracks into the bus makes them members of its group. The bus itself must drop
    // out of the list while its members stay.
    kick.getOutput().setOutputToTrack (&bus);
    snare.getOutput().setOutputToTrack (&bus);
    make (520);

    juce::StringArray names;
    for (auto* t : panel->gridTracks())
        names.add (t->getName());

    EXPECT_FALSE (names.contains ("bus:Drums"));
    EXPECT_FALSE (names.contains ("return:Verb"));
    EXPECT_TRUE (names.contains ("Kick"));
    EXPECT_TRUE (names.contains ("Snare"));
    // Kick, Snare and both tracks called Bass: a shared name doesn't merge two channels into one.
    EXPECT_EQ (names.size(), 4);

    // Folded or not, the group's members stay channels: the panel lists every group open.
    panel->foldedGroups = [] { return juce::StringArray ("Drums"); };
    EXPECT_EQ (panel->gridTracks().size(), 4);

    // Two tracks named alike: the name finds the first.
    EXPECT_EQ (panel->trackByName ("Bass"), te::getAudioTracks (*edit)[4]);
    EXPECT_EQ (panel->trackByName ("bass"), nullptr);

    const auto args = LauncherPanel::slotArgs ("Bass", 2, "");
    EXPECT_EQ (args["track"].toString(), "Bass");
    // The type is checked apart from the value, since a var holding the text "2" would also
    // convert to the int 2.
    EXPECT_TRUE (args["scene"].isInt());
    EXPECT_EQ ((int) args["scene"], 2);
    EXPECT_FALSE (args.hasProperty ("source"));
    EXPECT_EQ (LauncherPanel::slotArgs ("Bass", 2, "midi")["source"].toString(), "midi");
}

TEST_F (DawLauncherPanelGeometry, SlotsAreFoundByClipIdentity)
{
    auto& bass = channel ("Bass");
    auto& clip = audioPad (bass, 2);
    make (520);
    EXPECT_EQ (panel->clipIdAt ("Bass", 2), clip.itemID);
    EXPECT_TRUE (panel->clipIdAt ("Bass", 1).isInvalid());
    EXPECT_TRUE (panel->clipIdAt ("Bass", 99).isInvalid());
    EXPECT_TRUE (panel->clipIdAt ("Nope", 2).isInvalid());
    EXPECT_EQ (panel->sceneOfClip ("Bass", clip.itemID), 2);
    // An empty slot has an invalid id too, so comparing ids alone would find the empty slot 0
    // here. An invalid id has to be turned away first.
    EXPECT_EQ (panel->sceneOfClip ("Bass", {}), -1);
    EXPECT_EQ (panel->sceneOfClip ("Nope", clip.itemID), -1);
    // The answer is 0 both for a channel whose clip sits in slot 2 and for an unknown name, so a
    // caller can't tell from it that the channel is missing.
    EXPECT_EQ (panel->altDropSlot ("Bass"), 0);
    EXPECT_EQ (panel->altDropSlot ("Nope"), 0);
}

TEST_F (DawLauncherPanelGeometry, TheLengthLabelsReadBarsAndBeats)
{
    make (520);
    struct LoopCase { double bars; const char* withPrefix; const char* plain; };
    const LoopCase loops[] = { { 0.5, "LOOP 1/2 Bar", "1/2 Bar" }, { 1.0, "LOOP 1 Bar", "1 Bar" }, { 0.0, "LOOP Free", "Free" },
                               { 3.0, "LOOP 3 Bars", "3 Bars" }, { 4.0, "LOOP 4 Bars", "4 Bars" } };

    for (const auto& c : loops)
    {
        // Written straight into the edit's state, without an undo step; the panel reads the
        // property anew for each label.
        edit->state.setProperty (storedids::launcherLoopBars, c.bars, nullptr);
        EXPECT_EQ (panel->loopLenBars(), c.bars);
        EXPECT_EQ (panel->loopLenLabel (true), c.withPrefix);
        EXPECT_EQ (panel->loopLenLabel (false), c.plain);
    }

    // A missing property reads the same as a stored 0.
    edit->state.removeProperty (storedids::launcherLoopBars, nullptr);
    EXPECT_EQ (panel->loopLenLabel (true), "LOOP Free");

    struct BeatCase { double beats; const char* label; };
    // With four beats to the bar, whole bars are given in bars (12 / 4 = 3) and anything else in
    // beats. A fraction shows only when there is one: 2.5 keeps it, 2.0 reads as 2.
    for (const auto& c : { BeatCase { 4.0, "1 BAR" }, BeatCase { 12.0, "3 BARS" }, BeatCase { 6.0, "6 BEATS" },
                           BeatCase { 2.5, "2.5 BEATS" }, BeatCase { 2.0, "2 BEATS" } })
        EXPECT_EQ (panel->beatsLabel (c.beats), c.label) << c.beats;
}
