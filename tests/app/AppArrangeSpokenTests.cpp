// The arrangement's spoken zones with the zones forced on: none while off, the titles and
// help texts, the visible part only, the cap of 256 with audio clips first, no change during
// a drag, and a press that only selects its clip.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/look/SpokenZones.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/midi/MidiList.h"

namespace arrange_spoken_tests
{
    /** Presses a zone as a screen reader would. */
    void press (juce::Component& zone)
    {
        // Calls the zone's own accessibility action, so no mouse event or position is involved.
        // The ASSERT below returns from this helper only: the calling test runs on after it fails.
        auto* handler = zone.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    }

    // Counts the zones among the view's child components instead of asking spokenZones, so a zone
    // dropped from that list but still attached to the view would show here. The help text's
    // ending tells zones from other children.
    int zoneChildren (ArrangeView& v)
    {
        int n = 0;
        for (auto* child : v.getChildren())
            n += child->isAccessible() && child->getHelpText().endsWith ("Press to select it.") ? 1 : 0;
        return n;
    }
}

class AppArrangeSpoken : public AppArrangeViewFixture
{
protected:
    void SetUp() override
    {
        AppArrangeViewFixture::SetUp();
        setBpm (120.0);     // a bar is 2 s
    }

    void TearDown() override
    {
        // Both settings are global, so they are put back here even when a failed ASSERT left a
        // test early.
        dawui::spokenZonesForced() = false;
        feedclock::source() = nullptr;
        AppArrangeViewFixture::TearDown();
    }

    // With its name emptied, the clip's title begins with its kind ("Audio clip") instead of a
    // name.
    te::Clip* unnamedWave (int trackIndex, double start, double end)
    {
        auto* clip = addWave (trackIndex, start, end);
        clip->setName ({});
        return clip;
    }

    juce::Component* zoneTitled (ArrangeView& v, const juce::String& title)
    {
        for (int i = 0; i < v.spokenZones.size(); ++i)
            if (v.spokenZones.zoneAt (i)->getTitle() == title)
                return v.spokenZones.zoneAt (i);

        return nullptr;
    }
};

using namespace arrange_spoken_tests;

//==============================================================================
TEST_F (AppArrangeSpoken, TitlesAndHelpTexts)
{
    track (0).setName ("Drums");
    unnamedWave (0, 4.0, 8.0);
    // From 8.5 to 9.5 s lies wholly inside bar 5 (8 to 10 s), so the title says "bar 5" and gives
    // no range.
    auto keys = track (1).insertMIDIClip ("", { te::TimePosition::fromSeconds (8.5), te::TimePosition::fromSeconds (9.5) });
    auto named = track (1).insertMIDIClip ("Hook", { te::TimePosition::fromSeconds (12.0), te::TimePosition::fromSeconds (16.0) });
    auto& v = makeView (1000, 600);

    // Off: no zone components at all.
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.size(), 0);
    EXPECT_EQ (zoneChildren (v), 0);

    dawui::spokenZonesForced() = true;
    v.syncSpokenZones();
    ASSERT_EQ (v.spokenZones.size(), 3);
    EXPECT_EQ (zoneChildren (v), 3);
    // At 2 s a bar, 4 s is where bar 3 begins. The end at 8 s is the first moment of bar 5, which
    // the clip does not reach into, so bar 4 is the last one named.
    EXPECT_EQ (v.spokenZones.zoneAt (0)->getTitle(), "Audio clip, Drums, bars 3 to 4");
    EXPECT_EQ (v.spokenZones.zoneAt (0)->getHelpText(), "Audio clip. Press to select it.");
    EXPECT_EQ (v.spokenZones.zoneAt (1)->getTitle(), "MIDI clip, Audio 2, bar 5");
    EXPECT_EQ (v.spokenZones.zoneAt (1)->getHelpText(), "MIDI clip. Press to select it.");
    // A clip with a name is announced by it, in place of its kind.
    EXPECT_EQ (v.spokenZones.zoneAt (2)->getTitle(), "Hook, Audio 2, bars 7 to 8");

    keys->setGrooveTemplate ("Basic 8th");
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.zoneAt (1)->getTitle(), "MIDI clip, Audio 2, bar 5, groove Basic 8th");

    // Switched off again: the zones go.
    dawui::spokenZonesForced() = false;
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.size(), 0);
    EXPECT_EQ (zoneChildren (v), 0);
    juce::ignoreUnused (named);
}

TEST_F (AppArrangeSpoken, OnlyTheVisiblePartOfAClipGetsAZone)
{
    setTrackCount (3);
    track (2).setName ("return:Verb");
    unnamedWave (0, 4.0, 8.0);
    unnamedWave (1, 4.0, 8.0);
    unnamedWave (2, 4.0, 8.0);
    auto& v = makeView (1000, 600);
    v.rebuildClips();
    ASSERT_EQ (v.returnLaneCount, 1);
    dawui::spokenZonesForced() = true;

    // The second lane reaches under the pinned dock.
    const int scrollBottom = layout.lanesBottom - layout.pinnedRegionHeight();
    // Puts the lane's bottom 30 px below the scrolling area's, so the zone has to be cut off at
    // scrollBottom. The lane's top does not depend on its own height.
    layout.heights[1] = scrollBottom - v.laneTop (1) + 30;
    v.syncSpokenZones();
    ASSERT_EQ (v.spokenZones.size(), 2) << "none for the clip on the return lane";
    const auto second = v.spokenZones.zoneAt (1)->getBounds();
    EXPECT_EQ (second.getBottom(), scrollBottom);
    EXPECT_EQ (second.getY(), v.laneTop (1) + 2);
    EXPECT_EQ (second.getX(), v.timeToX (4.0, std::max (v.viewLen, 1.0)));

    // Lower than 4 px: none; narrower than 2 visible px: none.
    layout.heights[1] = 120;
    // The zone is 3 px lower than its lane: 6 leaves 3 px, under the limit, and 7 leaves exactly
    // 4. The other lane is back at a plain height, so the count changes by the first lane's zone
    // alone.
    layout.heights[0] = 6;
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.size(), 1);
    layout.heights[0] = 7;
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.size(), 2);

    const double length = std::max (v.viewLen, 1.0);
    const double perPixel = v.visibleSeconds() / 992.0;
    // Both clips end at 8 s, so starting the view 1.4 px before that leaves a sliver of each. The
    // ASSERT checks that the sliver is at most 1 px wide after rounding, since otherwise the count
    // of 0 would test nothing.
    v.viewStart = 8.0 - 1.4 * perPixel;     // one pixel of the clips shows
    ASSERT_LE (v.timeToX (8.0, length) - 4, 1);
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.size(), 0);
}

TEST_F (AppArrangeSpoken, AtMost256ZonesAudioFirstAndNoneChangeDuringADrag)
{
    // 200 audio and 100 MIDI clips are 44 over the cap. With audio first, zones 0 to 199 are audio
    // and the 56 left go to MIDI clips, so the kind changes at index 200.
    for (int i = 0; i < 200; ++i)
        addWave (0, 0.1 * i, 0.1 * i + 0.08);
    for (int i = 0; i < 100; ++i)
        track (1).insertMIDIClip ("", { te::TimePosition::fromSeconds (0.2 * i), te::TimePosition::fromSeconds (0.2 * i + 0.1) });
    auto& v = makeView (1000, 600);
    // 992 px over 32 s is 31 px a second: the 0.08 s clips are about 2.5 px wide and stay above
    // the 2 px limit, and all of them are in view.
    v.viewLen = 32.0;
    v.zoom = 1.0;
    dawui::spokenZonesForced() = true;
    v.syncSpokenZones();
    ASSERT_EQ (v.spokenZones.size(), 256);
    EXPECT_EQ (v.spokenZones.zoneAt (199)->getHelpText(), "Audio clip. Press to select it.");
    EXPECT_EQ (v.spokenZones.zoneAt (200)->getHelpText(), "MIDI clip. Press to select it.");

    // A drag under way: the zones stay as they were, even as the view scrolls.
    const auto before = v.spokenZones.zoneAt (0)->getBounds();
    // The drag is set up through the view's state alone, with no mouse events. Once that state is
    // cleared, the same scroll does move the zones, which shows that the drag was what held them.
    v.pressMode = ArrangeView::Mode::move;
    v.pressedBox = v.clipBoxes[0];
    v.viewStart = -2.0;     // everything 2 s to the right
    v.syncSpokenZones();
    EXPECT_EQ (v.spokenZones.zoneAt (0)->getBounds(), before);
    v.pressMode = ArrangeView::Mode::none;
    v.pressedBox = nullptr;
    v.syncSpokenZones();
    EXPECT_NE (v.spokenZones.zoneAt (0)->getBounds(), before);
}

TEST_F (AppArrangeSpoken, APressOnlySelectsItsClip)
{
    auto* clip = unnamedWave (0, 4.0, 8.0);
    auto keys = track (1).insertMIDIClip ("", { te::TimePosition::fromSeconds (8.0), te::TimePosition::fromSeconds (10.0) });
    auto& v = makeView (1000, 600);
    v.addToDesktop (juce::ComponentPeer::windowIsTemporary);     // a screen reader reaches zones on a window
    juce::StringArray clicked;
    int selectedCalls = 0;
    v.onTrackClicked = [&clicked] (const juce::String& name, juce::ModifierKeys mods)
    {
        // A press passed on with modifier keys would add " with keys" to the name, so comparing
        // the plain names below also checks that none were sent.
        clicked.add (name + (mods.getRawFlags() == 0 ? "" : " with keys"));
    };
    v.onClipSelected = [&selectedCalls] { ++selectedCalls; };
    dawui::spokenZonesForced() = true;
    v.syncSpokenZones();
    ASSERT_EQ (v.spokenZones.size(), 2);

    // Automation edit mode on, the playhead over the clip's title band, a time selection
    // over the clip: the press selects the clip and nothing else changes.
    v.automationEdit = true;
    v.setFrozenPlayhead (4.1);
    v.timeSelection = { true, 3.0, 9.0, 0, 1 };
    // A new transaction keeps the actions of adding the clips out of the count, so any edit the
    // press made would raise it.
    edit().getUndoManager().beginNewTransaction();
    const int steps = edit().getUndoManager().getNumActionsInCurrentTransaction();
    const auto undoText = undoName();
    // Adds up the points of all automation curves on the audio tracks, so a point written to any
    // of them is noticed while automation editing is on.
    const auto autoPoints = [this]
    {
        int n = 0;
        for (auto* t : te::getAudioTracks (edit()))
            for (auto* p : t->getAllAutomatableParams())
                n += p->getCurve().getNumPoints();
        return n;
    };
    const int pointsBefore = autoPoints();

    press (*v.spokenZones.zoneAt (0));
    ASSERT_NE (v.selectedBox, nullptr);
    EXPECT_EQ (v.selectedBox->clip, clip);
    EXPECT_EQ (v.selectedNoteClip, nullptr);
    EXPECT_EQ (selectedCalls, 1);
    EXPECT_EQ (clicked, juce::StringArray ({ "Audio 1" }));
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), steps);
    EXPECT_EQ (undoName(), undoText);
    EXPECT_EQ (autoPoints(), pointsBefore);
    EXPECT_EQ (v.playheadSeconds(), 4.1);
    EXPECT_TRUE (v.timeSelection.active);
    EXPECT_EQ (v.timeSelection.start, 3.0);
    EXPECT_EQ (v.timeSelection.end, 9.0);
    EXPECT_FALSE (v.gestureUnderway());

    // Audio and MIDI selections exclude each other: choosing the note clip clears selectedBox.
    press (*v.spokenZones.zoneAt (1));
    EXPECT_EQ (v.selectedNoteClip, keys.get());
    EXPECT_EQ (v.selectedBox, nullptr);
    EXPECT_EQ (clicked, juce::StringArray ({ "Audio 1", "Audio 2" }));

    // After its clip is gone the zone's press does nothing.
    auto* gone = v.spokenZones.zoneAt (0);
    v.selectNoteClip (nullptr);
    clip->removeFromParent();
    v.rebuildClips();
    press (*gone);
    EXPECT_EQ (v.selectedBox, nullptr);
    EXPECT_EQ (v.selectedNoteClip, nullptr);
    // Still the two calls from the two earlier presses: neither clearing the selection nor the
    // last press added one.
    EXPECT_EQ (selectedCalls, 2);
    EXPECT_EQ (clicked.size(), 2);
}

TEST_F (AppArrangeSpoken, TheTickRepublishesTheZonesTwiceASecond)
{
    juce::uint32 clock = 100000;
    // The source reads the local variable by reference, so adding to clock moves the view's time
    // on without waiting.
    feedclock::source() = [&clock] { return clock; };
    addWave (0, 2.0, 4.0);
    auto& v = makeView (1000, 600);
    dawui::spokenZonesForced() = true;

    v.timerCallback();
    EXPECT_EQ (v.spokenZones.size(), 1);

    addWave (1, 2.0, 4.0);
    // The new clip has its box from here on, so only the clock keeps its zone back.
    v.rebuildClips();
    clock += 400;
    v.timerCallback();
    EXPECT_EQ (v.spokenZones.size(), 1) << "not yet half a second";
    // Now 600 ms after the first tick published. The tick at 400 ms did not restart the wait.
    clock += 200;
    v.timerCallback();
    EXPECT_EQ (v.spokenZones.size(), 2);

    dawui::spokenZonesForced() = false;
    // Switching off also takes effect at a tick, so the clock moves past another half second
    // first.
    clock += 600;
    v.timerCallback();
    EXPECT_EQ (v.spokenZones.size(), 0);
    // The lambda refers to the local clock, so it has to go before the test returns; TearDown
    // would be too late for that.
    feedclock::source() = nullptr;
}
