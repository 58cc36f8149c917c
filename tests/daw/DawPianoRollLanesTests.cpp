// The piano roll's lane: its modes, menu and labels, the value scale, the velocity gestures
// (single, grouped and swept), the controller events added, moved and deleted, and the
// divider that resizes the shared lane height.
#include "tests/support/PianoRollEditFixture.h"

#include "engine/model/midi/MidiControllerEvent.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

class DawPianoRollLanes : public AppPianoRollEditTest
{
protected:
    // The y of the lane's top edge: the lane fills the bottom laneH() pixels of the view.
    float divider() const { return (float) (view->getHeight() - view->laneH()); }

    /** The y at which the lane's value scale reads a fraction. */
    float yAt (double fraction) const
    {
        // The scale stops 6 px short of the lane's top. For a 70 px lane it is 64 px tall, so 0.5
        // lies 32 px above the bottom and 1.0 lies 6 px below the divider.
        return (float) (view->getHeight() - fraction * (view->laneH() - 6));
    }
};

TEST_F (DawPianoRollLanes, TheMenuListsTheFixedLanesThenTheClipsControllers)
{
    auto& seq = clip->getSequence();
    // Controller 7 is the one type added here that has no fixed lane. Controller 1 and pitch bend
    // must not be listed a second time because the clip has events of them.
    seq.addControllerEvent (te::BeatPosition::fromBeats (1.0), 7, 100 * 128, nullptr);
    seq.addControllerEvent (te::BeatPosition::fromBeats (1.0), 1, 100 * 128, nullptr);
    seq.addControllerEvent (te::BeatPosition::fromBeats (2.0), te::MidiControllerEvent::pitchWheelType, 9000, nullptr);
    open();
    juce::StringArray labels;

    for (auto& [mode, label] : view->laneMenuModes())
        labels.add (label);

    // The name is asked of JUCE's own table, so the expected label follows the library's wording.
    const juce::String volume = juce::String (juce::MidiMessage::getControllerName (7)) + " (CC7)";
    juce::StringArray expected { "Velocity", "Mod (CC1)", "Pitch Bend", "Expression (CC11)", "Cutoff (CC74)" };
    expected.add (volume);
    EXPECT_EQ (labels, expected);

    struct Case { int mode; const char* label; };

    // Controller 3 has no short name and falls back to its number.
    for (const Case c : { Case { -1, "Vel" }, Case { 1, "Mod" }, Case { te::MidiControllerEvent::pitchWheelType, "Bend" },
                          Case { 11, "Exp" }, Case { 74, "Cut" }, Case { 3, "CC3" } })
    {
        view->laneController = c.mode;
        EXPECT_EQ (view->laneLabel(), c.label);
    }

    // Controller 3, chosen with no events of it: an empty lane that stays in the menu.
    view->chooseLaneMode (6 + 1, { {}, {}, {}, {}, {}, {}, { 3, "CC3" } });
    // The choice passed above is a menu result counted from 1, since JUCE returns 0 for a
    // dismissed menu. So 7 picks index 6, and the six empty entries just fill the places before
    // it.
    EXPECT_EQ (view->laneController, 3);
    EXPECT_TRUE (view->laneEvents().isEmpty());
    const auto modes = view->laneMenuModes();
    EXPECT_NE (std::find (modes.begin(), modes.end(), std::pair<int, juce::String> (3, "CC3")), modes.end());
    EXPECT_TRUE (view->ccLanePath (view->laneEvents()).isEmpty());
}

TEST_F (DawPianoRollLanes, PressesOnEmptyLaneAddValuesOnTheScale)
{
    struct Case { int mode; float y; int stored; };
    open();
    const float D = divider(), H = (float) view->getHeight();
    // The top of the scale stores 127 * 128 = 16256 for a controller but the full 16383 for pitch
    // bend. A press at 3.5 px is above the scale's top at 6 px and is held to the same maximum.
    // One pixel up from the bottom reads 2, stored as 256.
    const Case cases[] { { 1, D + 6.0f, 16256 }, { 1, D + 3.5f, 16256 }, { te::MidiControllerEvent::pitchWheelType, D + 6.0f, 16383 },
                         { 1, H - 1.0f, 256 } };
    // Each case presses one beat further on, so it meets an empty spot in the lane and its event
    // is the last in time when getLast is asked.
    double beat = 0.5;

    for (auto& c : cases)
    {
        view->laneController = c.mode;
        const float x = view->beatToX (beat);
        Gesture { *view, { x, c.y } }.press().release();
        auto* made = view->laneEvents().getLast();
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getControllerValue(), c.stored) << c.y;
        EXPECT_EQ (undoName(), "add CC");
        beat += 1.0;
    }
}

TEST_F (DawPianoRollLanes, AltDeletesAnEventAndAddsOneAtTheExactBeat)
{
    auto& seq = clip->getSequence();
    seq.addControllerEvent (te::BeatPosition::fromBeats (2.0), 1, 64 * 128, nullptr);
    open();
    view->laneController = 1;
    // The press is 3 px to the side of the event and must still find it, deleting it instead of
    // adding another.
    Gesture { *view, { view->beatToX (2.0) + 3.0f, yAt (0.5) }, juce::ModifierKeys::altModifier }.press().release();
    EXPECT_TRUE (seq.getControllerEvents().isEmpty());
    EXPECT_EQ (undoName(), "delete CC");

    // Ctrl (the Linux Control) also deletes.
    seq.addControllerEvent (te::BeatPosition::fromBeats (2.0), 1, 64 * 128, nullptr);
    Gesture { *view, { view->beatToX (2.0), yAt (0.5) }, juce::ModifierKeys::ctrlModifier }.press().release();
    EXPECT_TRUE (seq.getControllerEvents().isEmpty());

    const float x = view->beatToX (3.37);
    Gesture { *view, { x, yAt (0.5) }, juce::ModifierKeys::altModifier }.press().release();
    ASSERT_EQ (seq.getControllerEvents().size(), 1);
    // Compared with the beat read back from x, because x is a float and need not give exactly
    // 3.37.
    EXPECT_NEAR (seq.getControllerEvents()[0]->getBeatPosition().inBeats(), view->xToBeat (x), 1e-9);
    EXPECT_EQ (undoName(), "add CC");
}

TEST_F (DawPianoRollLanes, VelocityPressesDragsAndSweeps)
{
    // The differences from the first note, 20 and 50, are what the group drag must keep.
    auto* a = note (60, 1.0, 1.0, 100);
    auto* b = note (62, 3.0, 1.0, 80);
    auto* c = note (64, 5.0, 1.0, 50);
    open();

    // Never 0: the bottom of the lane writes 1.
    Gesture low { *view, { view->beatToX (1.0), yAt (0.3 / 127.0) } };
    // The fraction 0.3 / 127 would round to a velocity of 0, so the result of 1 shows the lower
    // bound at work.
    low.press().release();
    EXPECT_EQ (a->getVelocity(), 1);
    EXPECT_EQ (undoName(), "set velocity");
    Gesture { *view, { view->beatToX (1.0), yAt (1.4 / 127.0) } }.press().release();
    EXPECT_EQ (a->getVelocity(), 1);

    // A group keeps its differences until they reach 1 or 127, and gets them back.
    a->setVelocity (100, nullptr);
    view->selection = { a, b, c };
    Gesture group { *view, { view->beatToX (1.0), yAt (100.0 / 127.0) } };
    group.press();
    ASSERT_TRUE (view->velocityGroup);
    // The pressed note rises by 27, from 100 to 127, and the others by the same amount: 80 to 107
    // and 50 to 77.
    group.drag ({ view->beatToX (1.0), yAt (1.0) });
    EXPECT_EQ (a->getVelocity(), 127);
    EXPECT_EQ (b->getVelocity(), 107);
    EXPECT_EQ (c->getVelocity(), 77);
    // Now the change is -70 from the pressed values: 80 gives 10, while 50 would give -20 and is
    // held at 1.
    group.drag ({ view->beatToX (1.0), yAt (30.0 / 127.0) });
    EXPECT_EQ (a->getVelocity(), 30);
    EXPECT_EQ (b->getVelocity(), 10);
    EXPECT_EQ (c->getVelocity(), 1);
    // The third note returns to 50 after being held at 1. That works because each move is applied
    // to the velocities at the press, not to the last ones written.
    group.drag ({ view->beatToX (1.0), yAt (100.0 / 127.0) }).release();
    EXPECT_EQ (a->getVelocity(), 100);
    EXPECT_EQ (b->getVelocity(), 80);
    EXPECT_EQ (c->getVelocity(), 50);

    // More than 14 px from every start: a sweep that sets each note passed.
    view->selection.clear();
    // Beat 2.0 is midway between the starts at 1.0 and 3.0, out of reach of both.
    Gesture sweep { *view, { view->beatToX (2.0), yAt (0.5) } };
    sweep.press();
    EXPECT_TRUE (view->velocitySweep);
    EXPECT_EQ (view->velocityNote, nullptr);
    // The first move passes the start at beat 3.0. The second stops 2 px short of beat 5.0, yet
    // still sets that note. The note at beat 1.0 lies behind the starting point and keeps its 100.
    sweep.drag ({ view->beatToX (3.0) + 2.0f, yAt (120.0 / 127.0) }).drag ({ view->beatToX (5.0) - 2.0f, yAt (120.0 / 127.0) }).release();
    EXPECT_EQ (b->getVelocity(), 120);
    EXPECT_EQ (c->getVelocity(), 120);
    EXPECT_EQ (a->getVelocity(), 100);
}

TEST_F (DawPianoRollLanes, TheDividerResizesTheSharedHeightWithinItsLimits)
{
    open (1000, 150);
    Gesture g { *view, { 300.0f, divider() } };
    g.press();
    ASSERT_TRUE (view->laneResizing);
    // Growing the lane by 60 px is too much for a view this low, so the height is held at the
    // limit.
    g.drag ({ 300.0f, divider() - 60.0f }).release();
    EXPECT_EQ (PianoRollView::laneHeightRef(), 40) << "a 150 px view keeps a 40 px lane";

    open (1000, 500);
    // laneHeightRef returns a reference to the shared height, so this gives the second drag a
    // known start of 70.
    PianoRollView::laneHeightRef() = 70;
    // The press is 2 px below the divider and still takes hold of it.
    Gesture up { *view, { 300.0f, divider() + 2.0f } };
    // The target is measured from the press point, not from the divider, so the change is exactly
    // 50 px: 70 + 50 = 120.
    up.press().drag ({ 300.0f, up.from.y - 50.0f }).release();
    EXPECT_EQ (PianoRollView::laneHeightRef(), 120);
    open (1000, 400);
    EXPECT_EQ (view->laneH(), 120) << "every roll shares it";
}
