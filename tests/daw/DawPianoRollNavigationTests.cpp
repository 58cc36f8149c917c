// The piano roll's loop strip, ruler and note ruler, driven by synthetic mouse events: the
// loop click, drawn ranges, brace moves and edges, the take's refusal, the ruler's zoom-scrub,
// click-seek and double click, and the note ruler's row zoom.
#include "tests/support/PianoRollEditFixture.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

class DawPianoRollNavigation : public AppPianoRollEditTest
{
protected:
    // Two heights near the top of the view: one inside the ruler, the other inside the loop strip
    // below it.
    static constexpr float stripY = 55.0f, rulerY = 40.0f;

    /** The transport loop in the clip's beats. */
    std::pair<double, double> loopBeats() const
    {
        // The transport keeps its loop in seconds, so the tempo sequence turns both ends into edit
        // beats. Comparing these with the view's beats needs a clip that starts at the edit's beat
        // 0.
        const auto range = edit->getTransport().getLoopRange();
        return { edit->tempoSequence.toBeats (range.getStart()).inBeats(), edit->tempoSequence.toBeats (range.getEnd()).inBeats() };
    }

    void setLoop (double a, double b)
    {
        edit->getTransport().setLoopRange ({ edit->tempoSequence.toTime (te::BeatPosition::fromBeats (a)),
                                             edit->tempoSequence.toTime (te::BeatPosition::fromBeats (b)) });
    }

    float x (double beat) const { return view->beatToX (beat); }
};

TEST_F (DawPianoRollNavigation, AStripClickSwitchesLoopingAndADrawnRangeIsTheSameBothWays)
{
    open();
    auto& transport = edit->getTransport();
    // The click flips the switch, so the test compares with the earlier state and does not assume
    // which one it was.
    const bool was = transport.looping.get();
    Gesture click3 { *view, { x (2.0), stripY } };
    click3.press().drag ({ x (2.0) + 3.0f, stripY }).release();
    EXPECT_NE (transport.looping.get(), was) << "3 px is still a click";

    for (auto [from, to] : { std::pair { 1.0, 3.0 }, std::pair { 3.0, 1.0 } })
    {
        // An empty loop at 0 leaves no brace to grab, and the second direction cannot pass on the
        // range drawn by the first.
        setLoop (0.0, 0.0);
        transport.looping = false;
        Gesture { *view, { x (from), stripY } }.press().drag ({ x (to), stripY }).release();
        EXPECT_NEAR (loopBeats().first, 1.0, 1e-4) << from;
        EXPECT_NEAR (loopBeats().second, 3.0, 1e-4) << from;
        EXPECT_TRUE (transport.looping.get()) << "drawing switches looping on";
    }

    // Shorter than 0.001 beat: one grid step.
    view->setLoopBeats (2.0, 2.0005);
    // The range asked for is 0.0005 beat long, so its end is replaced by the start plus one step
    // of 0.25.
    EXPECT_NEAR (loopBeats().second - loopBeats().first, 0.25, 1e-6);
}

TEST_F (DawPianoRollNavigation, TheBraceMovesOnTheGridUnlessCtrlAndItsEdgesGrabFrom8Px)
{
    open();
    // A brace must exist before the press: beat 2.0 is inside it, which makes the gesture a move
    // (2) and not a new range (1).
    setLoop (1.0, 3.0);
    Gesture body { *view, { x (2.0), stripY } };
    body.press();
    ASSERT_EQ (view->loopGesture, 2);
    // The pointer travels 0.3 beat, which would put the start at 1.3; the grid takes it to 1.25,
    // and the length of 2 beats is kept.
    body.drag ({ x (2.0) + (float) (0.3 * view->pixelsPerBeat()), stripY }).release();
    EXPECT_NEAR (loopBeats().first, 1.25, 1e-6) << "on a sixteenth line";
    EXPECT_NEAR (loopBeats().second - loopBeats().first, 2.0, 1e-6);

    setLoop (1.0, 3.0);
    // The same travel with the modifier held skips the grid, so the start stays at about 1.3.
    Gesture freeMove { *view, { x (2.0), stripY }, juce::ModifierKeys::commandModifier };
    freeMove.press().drag ({ x (2.0) + (float) (0.3 * view->pixelsPerBeat()), stripY }).release();
    EXPECT_NEAR (loopBeats().first, 1.3, 1e-3);

    // 7 px outside the brace still grabs its edge.
    setLoop (1.0, 3.0);
    Gesture edge { *view, { x (3.0) + 7.0f, stripY } };
    edge.press();
    // Gesture 4 holds the end edge and 3 the start edge; the edge that is not held must stay in
    // place.
    EXPECT_EQ (view->loopGesture, 4);
    edge.drag ({ x (4.0), stripY }).release();
    EXPECT_NEAR (loopBeats().first, 1.0, 1e-4);
    EXPECT_NEAR (loopBeats().second, 4.0, 1e-4);
    // The loop is now 1.0 to 4.0, so its start edge is still at beat 1.0.
    Gesture start { *view, { x (1.0) - 7.0f, stripY } };
    start.press();
    EXPECT_EQ (view->loopGesture, 3);
    start.release();
}

TEST_F (DawPianoRollNavigation, WhileATakeRecordsTheStripRefusesWithTheTakesMessage)
{
    open();
    setLoop (1.0, 3.0);
    juce::StringArray said;
    // Both callbacks are replaced: one claims that a take is recording, the other collects the
    // text the user would see.
    view->takeHold.isRecording = [] (te::Edit&) { return true; };
    view->takeHold.report = [&said] (const juce::String& text) { said.add (text); };
    auto& transport = edit->getTransport();
    const bool was = transport.looping.get();

    // The first gesture would draw a new range and the second, inside the brace, would switch
    // looping. Neither may change anything.
    Gesture { *view, { x (5.0), stripY } }.press().drag ({ x (7.0), stripY }).release();
    Gesture { *view, { x (2.0), stripY } }.press().release();
    EXPECT_NEAR (loopBeats().first, 1.0, 1e-6);
    EXPECT_NEAR (loopBeats().second, 3.0, 1e-6);
    EXPECT_EQ (transport.looping.get(), was);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE (said.isEmpty());

    for (auto& text : said)
        EXPECT_EQ (text, juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)"));
}

TEST_F (DawPianoRollNavigation, TheRulerZoomsBySeeksAndShowsTheWholeClip)
{
    open();
    Gesture down { *view, { x (2.0), rulerY } };
    down.press().drag ({ x (2.0), rulerY + 28.0f });
    // Each pixel downward multiplies the zoom by 1.025, so 28 px give a factor of about 2.
    EXPECT_NEAR (view->hZoom, std::pow (1.025, 28.0), 1e-9);
    EXPECT_NEAR (view->xToBeat (down.from.x), 2.0, 1e-3) << "the pressed beat stays under the pointer";
    // 2000 px would go far beyond the limit: 4 x 8 is 32, so the larger value, 64, applies.
    down.drag ({ x (2.0), rulerY + 2000.0f });
    EXPECT_DOUBLE_EQ (view->hZoom, 64.0) << "max(4 x 8 beats, 64)";
    down.drag ({ x (2.0), rulerY - 200.0f }).release();
    EXPECT_DOUBLE_EQ (view->hZoom, 1.0);

    // The playhead starts at 0, so finding it at beat 3.0 is due to the click. Beat 3.1 is taken
    // to the nearest grid line.
    edit->getTransport().setPosition (te::TimePosition());
    Gesture { *view, { x (3.1), rulerY } }.press().release();
    EXPECT_NEAR (edit->tempoSequence.toBeats (edit->getTransport().getPosition()).inBeats(), 3.0, 1e-6);

    // Zoom and scroll are both moved off their resting values, or the double click would have
    // nothing to reset.
    view->hZoom = 4.0;
    view->scrollBeats = 2.0;
    view->mouseDoubleClick (noteeditor_events::mouse (*view, { 300.0f, rulerY }, {}, { 300.0f, rulerY }, 2));
    EXPECT_DOUBLE_EQ (view->hZoom, 1.0);
    EXPECT_DOUBLE_EQ (view->scrollBeats, 0.0);
}

TEST_F (DawPianoRollNavigation, TheNoteRulerZoomsRowsAroundThePressedPitchOutsideRows)
{
    open();
    const float y = view->pitchTopY (60);
    Gesture g { *view, { 9.0f, y } };
    // The drag goes 60 px to the right at a constant y, so the change in row height comes from
    // sideways travel.
    g.press().drag ({ 69.0f, y });
    EXPECT_NEAR (view->rowHF(), 24.0, 1e-9);
    EXPECT_NEAR (view->pitchTopY (60), y, 0.5f) << "the pressed pitch line stays under the pointer";
    g.release();

    view->drumRows = { { 36, "Kick" }, { 38, "Snare" } };
    // In drum rows the press must not start a zoom at all, so the old value is compared exactly.
    const double zoom = view->vZoom;
    Gesture rows { *view, { 9.0f, 100.0f } };
    rows.press().drag ({ 120.0f, 100.0f }).release();
    EXPECT_EQ (view->vZoom, zoom);
    EXPECT_FALSE (view->noteRulerDrag);
}

TEST_F (DawPianoRollNavigation, ASlotClipHasNoBraceAndItsClickLeavesLoopingAlone)
{
    auto& lane = track (1);
    // The slot has to exist before the clip can be put into it below.
    lane.getClipSlotList().ensureNumberOfSlots (1);
    auto pad = lane.insertMIDIClip ("pad", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    ASSERT_TRUE (lane.getClipSlotList().getClipSlots()[0]->setClip (pad.get()));
    // The fixture's clip pointer is changed before open(), so the view is opened on the slot's
    // clip.
    clip = pad.get();
    open();
    ASSERT_TRUE (view->isSlotClip());
    // For a clip on the timeline, a press at beat 2.0 would grab this brace. Here it must start a
    // drawing instead, and the transport's loop must come through both gestures unchanged.
    setLoop (1.0, 3.0);
    auto& transport = edit->getTransport();
    const bool was = transport.looping.get();

    Gesture on { *view, { x (2.0), stripY } };
    on.press();
    EXPECT_EQ (view->loopGesture, 1) << "every press draws";
    on.release();
    EXPECT_EQ (transport.looping.get(), was);

    Gesture draw { *view, { x (4.0), stripY } };
    draw.press().drag ({ x (6.0), stripY }).release();
    EXPECT_NEAR (loopBeats().first, 1.0, 1e-6) << "the range is refused";
    EXPECT_NEAR (loopBeats().second, 3.0, 1e-6);
}
