/*
 * Drives the VESSOM editor's modulation matrix with synthetic mouse events and checks the routes
 * it lists, the synth's state and the undo history. Each test gets a new editor on a synth with
 * ten routes, and m() reaches the matrix inside it. cellOf() turns a source and a target into a
 * point on the screen by scrolling, so that point holds only while the scroll and the row order
 * stay put. Where a test changes the synth directly through dawsession, m().refresh() follows to
 * bring the screen's list up to date. Tests that prepare routes and then count undo steps clear
 * the history in between.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/instruments/SynthRoutes.h"
#include "tests/support/X11.h"

namespace synth_editor_matrix_test
{
    using namespace instrument_editor_test;
    using Zone = VessomEditorView::MatrixScreen::Zone;

    /** A drag event: pressed at `down`, now at `now`. */
    juce::MouseEvent matrixDragEvent (juce::Component& c, juce::Point<int> down, juce::Point<int> now, juce::ModifierKeys mods = {})
    {
        // One time stamp serves as both press time and event time, and the "was dragged" flag
        // passed below is false. The length of the drag can therefore be read only from the two
        // positions.
        auto t = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), now.toFloat(), mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t, down.toFloat(), t, 1, false };
    }

    juce::MouseWheelDetails matrixNotch (float deltaY)
    {
        // Value initialisation leaves the horizontal delta and the flags at zero, so only the
        // vertical movement can have an effect.
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        return w;
    }

    class AppSynthEditorMatrix : public InstrumentEditorTest
    {
    protected:
        // The base SetUp runs first because the synth that the editor shows belongs to that class.
        // The route count is an ASSERT: a fatal failure in SetUp keeps GoogleTest from running the
        // body, whose row numbers and totals build on these ten routes.
        void SetUp() override
        {
            InstrumentEditorTest::SetUp();
            view = synthEditor();
            ASSERT_EQ (m().getNumRoutes(), 10) << "the INIT routes";
        }

        // The reference points into the editor, so it is valid only as long as view is.
        VessomEditorView::MatrixScreen& m()   { return view->matrix; }

        /** The centre of a route's cell, with the route scrolled into view. */
        juce::Point<int> cellOf (const juce::String& source, const juce::String& target, Zone zone)
        {
            // A missing route is reported with EXPECT, since ASSERT cannot be used in a function
            // that returns a value. The test then goes on with a row of -1.
            auto row = m().findRow (source, target);
            EXPECT_GE (row, 0) << source << " " << target;
            // The route goes to the top unless the list ends first. With 10 routes and 7 visible
            // rows the scroll stops at 3, so row 8 appears as screen row 5, which is why the
            // scroll is subtracted below.
            m().scroll = juce::jlimit (0, m().largestScroll(), row);
            return m().cellIn (m().rowArea (row - m().scroll), zone).getCentre();
        }

        dawsession::SynthParam param (const juce::String& id)   { return dawsession::synthModTarget (*synth, id); }

        // The whole state as text, so that comparing two of these shows whether anything at all
        // was written in between.
        juce::String stateText()   { return synth->state.toXmlString(); }

        std::unique_ptr<VessomEditorView> view;
    };
}

using namespace synth_editor_matrix_test;

TEST_F (AppSynthEditorMatrix, GeometryAtTheDesignSize)
{
    EXPECT_EQ (m().getBounds().getWidth(), 320);
    EXPECT_EQ (m().getBounds().getHeight(), 161);
    EXPECT_EQ (m().visibleRows(), 7);

    // Each pair of hits marks the first and last pixel of a cell or of the gap beside it. Rows are
    // 16 pixels apart: y 20 is row 0, y 36 row 1 and y 116 row 6. A gap between cells has no zone
    // but still reports its row, while a point beside the rows reports -1.
    struct Hit { int x, y; Zone zone; int row; };
    const Hit hits[] = {
        { 8, 20, Zone::Source, 0 },   { 108, 35, Zone::Source, 0 }, { 109, 20, Zone::None, 0 },  { 126, 20, Zone::None, 0 },
        { 127, 36, Zone::Target, 1 }, { 245, 36, Zone::Target, 1 }, { 246, 36, Zone::None, 1 },  { 251, 36, Zone::None, 1 },
        { 252, 116, Zone::Depth, 6 }, { 295, 116, Zone::Depth, 6 }, { 296, 116, Zone::None, 6 }, { 297, 116, Zone::None, 6 },
        { 298, 20, Zone::Remove, 0 }, { 311, 20, Zone::Remove, 0 }, { 312, 20, Zone::None, -1 }, { 7, 20, Zone::None, -1 },
        { 8, 140, Zone::AddRoute, -1 }, { 91, 155, Zone::AddRoute, -1 }, { 92, 140, Zone::None, -1 }, { 8, 156, Zone::None, -1 },
        { 100, 10, Zone::None, -1 },
    };

    for (auto& h : hits)
    {
        // Neither a row nor the "no row" value, so a zoneAt() that left the row unset would fail
        // the check.
        int row = -2;
        EXPECT_EQ ((int) m().zoneAt ({ h.x, h.y }, row), (int) h.zone) << h.x << "," << h.y;
        EXPECT_EQ (row, h.row) << h.x << "," << h.y;
    }

    // Tips by zone, and the screen's own tip follows the zone under the mouse.
    struct Tip { Zone zone; const char* text; };
    const Tip tips[] = {
        { Zone::Source, "Source\nClick to step to the next source, shift-click for the previous; drag up or down to scrub, or scroll." },
        { Zone::Target, "Target\nClick to step to the next parameter, shift-click for the previous; drag up or down to scrub, or scroll." },
        { Zone::Depth, "Depth\nDrag up or down to set how much the source moves the target (shift for fine); scroll nudges by 5 %." },
        { Zone::Remove, "Remove\nDeletes this route." },
        { Zone::AddRoute, "Add route\nAdds a modulation route (the first free pair from a preferred list). Then click its source or "
                          "target to change them, and drag its depth." },
        { Zone::None, "Mod matrix\nEvery modulation route in the patch: source, target and depth. + ADD ROUTE adds one; scroll the "
                      "list to see more." },
    };
    for (auto& t : tips)
        EXPECT_EQ (VessomEditorView::MatrixScreen::tipFor (t.zone), juce::String (t.text)) << (int) t.zone;

    // A screen less than 57 pixels high shows exactly one row.
    for (int h : { 0, 20, 40, 56 })
    {
        // Even a height of 0 must give one row, not none. The new size stays on the screen, so
        // these checks come after the ones that need the design size.
        m().setSize (320, h);
        EXPECT_EQ (m().visibleRows(), 1) << h;
    }
    m().setSize (320, 57);
    EXPECT_EQ (m().visibleRows(), 1);
    m().setSize (320, 58);
    EXPECT_EQ (m().visibleRows(), 1);
}

TEST_F (AppSynthEditorMatrix, AddRouteTakesTheFirstFreePreferredPairAndScrollsToIt)
{
    // This point lies inside the add line, which the geometry test places at x 8 to 91 and y 140
    // to 155.
    clickAt (m(), { 20, 148 });
    EXPECT_EQ (m().getNumRoutes(), 11);
    auto row = m().findRow ("env1", "filterFreq");
    ASSERT_GE (row, 0);
    EXPECT_NEAR (m().routes[(size_t) row].depth, 0.5f, 1e-4f);
    EXPECT_TRUE (dawsession::synthHasModulation (*synth, "env1", param ("filterFreq")));
    EXPECT_EQ (undo().getUndoDescription(), "Vessom mod route");
    // Undoing once must empty the history, which proves that the new route and its depth went in
    // together.
    undoOnce();
    EXPECT_FALSE (undo().canUndo()) << "one step";

}

TEST_F (AppSynthEditorMatrix, ARouteAddedBelowTheVisibleRowsBecomesTheLastVisibleOne)
{
    // The sources stand in the order in which addRoute() picks them for filterFreq, so each pass
    // adds exactly the route it then looks for.
    for (auto* source : { "env1", "lfo1", "lfo2", "env2" })
    {
        // Back to the top before each route, so that addRoute() has to do the scrolling itself.
        m().scroll = 0;
        m().addRoute();
        auto r = m().findRow (source, "filterFreq");
        ASSERT_GE (r, 0) << source;
        // Without this the next check would mean nothing: a route among the first seven rows needs
        // no scrolling. For a route at row 9 the expected scroll is 3.
        ASSERT_GE (r, m().visibleRows()) << "the cutoff's routes come after the oscillators'";
        EXPECT_EQ (r - m().scroll, m().visibleRows() - 1) << source;
    }
}

TEST_F (AppSynthEditorMatrix, AFullMatrixAddsNothingAndBeginsNoTransaction)
{
    // Every source is joined to every target, so no free pair is left for the add line.
    for (auto& s : VessomEditorView::MatrixScreen::sourceList())
        for (auto* p : dawsession::synthModTargets (*synth))
            dawsession::synthSetModulation (*synth, s, p, 0.1f, true);
    m().refresh();
    const auto full = m().getNumRoutes();
    undo().clearUndoHistory();
    // A JUCE undo manager does not report an empty transaction through canUndo(), so the edit
    // counter is compared as well.
    const auto edits = dawsession::userEditCount().load();

    clickAt (m(), { 20, 148 });
    EXPECT_EQ (m().getNumRoutes(), full);
    EXPECT_EQ (dawsession::userEditCount().load(), edits);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (AppSynthEditorMatrix, ClicksStepToTheNextFreeSource)
{
    // cc74 steps forward to cc71 and back to cc11 (shift).
    auto at = cellOf ("cc74", "filterFreq", Zone::Source);
    clickAt (m(), at);
    EXPECT_GE (m().findRow ("cc71", "filterFreq"), 0);
    EXPECT_LT (m().findRow ("cc74", "filterFreq"), 0);
    EXPECT_EQ (undo().getUndoDescription(), "Vessom mod route");

    at = cellOf ("cc71", "filterFreq", Zone::Source);
    // Shift is held in both the press and the release. The same point serves twice, which relies
    // on the route keeping its row when its source changes from cc71 to cc74.
    m().mouseDown (eventAt (m(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));
    m().mouseUp (eventAt (m(), at, juce::ModifierKeys::shiftModifier));
    EXPECT_GE (m().findRow ("cc74", "filterFreq"), 0);
    m().mouseDown (eventAt (m(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));
    m().mouseUp (eventAt (m(), at, juce::ModifierKeys::shiftModifier));
    EXPECT_GE (m().findRow ("cc11", "filterFreq"), 0) << "cc74 then cc11";

    // A target steps to the next parameter that the source does not reach yet.
    auto targets = dawsession::synthModTargetIds (*synth);
    // The expected target is simply the next id in the list, which holds because cc11 does not
    // reach that one yet. Past the end a juce::StringArray gives an empty string, so the check
    // would fail rather than crash.
    m().step (m().findRow ("cc11", "filterFreq"), Zone::Target, 1);
    auto row = m().findRow ("cc11", targets[targets.indexOf ("filterFreq") + 1]);
    EXPECT_GE (row, 0) << targets[targets.indexOf ("filterFreq") + 1];
}

TEST_F (AppSynthEditorMatrix, SteppingWithEveryOtherSourceTakenChangesNothing)
{
    for (auto& s : VessomEditorView::MatrixScreen::sourceList())
        dawsession::synthSetModulation (*synth, s, param ("filterFreq"), 0.2f, true);
    m().refresh();
    const auto before = m().routes.size();
    undo().clearUndoHistory();

    // With every source already on filterFreq, the search for a free one has to end in both
    // directions and leave the route as it is.
    m().step (m().findRow ("cc74", "filterFreq"), Zone::Source, 1);
    m().step (m().findRow ("cc74", "filterFreq"), Zone::Source, -1);
    EXPECT_GE (m().findRow ("cc74", "filterFreq"), 0);
    EXPECT_EQ (m().routes.size(), before);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (AppSynthEditorMatrix, AnUnlistedSourceInUseIsOfferedAfterTheFixedOnes)
{
    dawsession::synthSetModulation (*synth, "cc20", param ("level1"), 0.4f, true);
    m().refresh();
    auto list = m().sources();
    // Sixteen fixed sources plus cc20, which gets in because a route uses it, so it has index 16.
    ASSERT_EQ (list.size(), 17);
    EXPECT_EQ (list[16], "cc20");

    // Stepping the cc64-free route past the end of the fixed list reaches cc20 last.
    dawsession::synthSetModulation (*synth, "cc64", param ("pan1"), 0.3f, true);
    m().refresh();
    m().step (m().findRow ("cc64", "pan1"), Zone::Source, 1);
    EXPECT_GE (m().findRow ("cc20", "pan1"), 0);
}

TEST_F (AppSynthEditorMatrix, ADragOnASourceStepsEveryEightPixelsAndBack)
{
    auto at = cellOf ("cc74", "filterFreq", Zone::Source);
    m().mouseDown (eventAt (m(), at, juce::ModifierKeys::leftButtonModifier));
    // The steps follow the distance from the press, not from the last event: 4 pixels give 0
    // steps, 8 and 12 give 1, 16 and 20 give 2. That is why moving back down below takes the steps
    // back.
    for (int dy : { -4, -8, -12, -16, -20 })
        m().mouseDrag (matrixDragEvent (m(), at, at.translated (0, dy)));
    EXPECT_GE (m().findRow ("cc7", "filterFreq"), 0) << "two steps: cc71, then cc7";

    m().mouseDrag (matrixDragEvent (m(), at, at.translated (0, -12)));
    EXPECT_GE (m().findRow ("cc71", "filterFreq"), 0);
    m().mouseDrag (matrixDragEvent (m(), at, at.translated (0, -4)));
    EXPECT_GE (m().findRow ("cc74", "filterFreq"), 0) << "back where it began";
    m().mouseUp (eventAt (m(), at.translated (0, -4)));
    EXPECT_GE (m().findRow ("cc74", "filterFreq"), 0) << "the release after a drag steps nothing";
}

TEST_F (AppSynthEditorMatrix, ADepthDragIsClampedWrittenOnReleaseAndOneStep)
{
    m().addRoute();
    undo().clearUndoHistory();
    auto at = cellOf ("env1", "filterFreq", Zone::Depth);
    const auto before = stateText();

    m().mouseDown (eventAt (m(), at, juce::ModifierKeys::leftButtonModifier));
    // A pixel is worth 0.01, so 150 pixels up from 0.5 would reach 2.0 and has to be held at 1.0.
    m().mouseDrag (matrixDragEvent (m(), at, at.translated (0, -150)));
    auto row = m().findRow ("env1", "filterFreq");
    EXPECT_FLOAT_EQ (m().routes[(size_t) row].depth, 1.0f);
    EXPECT_EQ (VessomEditorView::MatrixScreen::depthText (m().routes[(size_t) row].depth), "+100");
    // Only the screen's own copy of the depth has moved so far; the release writes it to the
    // synth.
    EXPECT_EQ (stateText(), before) << "the drag does not write the state";

    m().mouseUp (eventAt (m(), at.translated (0, -150)));
    EXPECT_NE (stateText(), before);
    EXPECT_EQ (undo().getUndoDescription(), "Vessom mod depth");
    undoOnce();
    EXPECT_FALSE (undo().canUndo()) << "press, drag and release are one step";
}

TEST_F (AppSynthEditorMatrix, ADepthDragWhoseReleaseWasLostIsWrittenAtTheNextMove)
{
    m().addRoute();
    auto at = cellOf ("env1", "filterFreq", Zone::Depth);
    const auto before = stateText();
    m().mouseDown (eventAt (m(), at, juce::ModifierKeys::leftButtonModifier));
    m().mouseDrag (matrixDragEvent (m(), at, at.translated (0, -20)));
    EXPECT_EQ (stateText(), before);

    // A move without a button held means that the release never arrived. The screen has to end the
    // drag here and write the depth, 0.5 plus 20 pixels at 0.01 each.
    m().mouseMove (eventAt (m(), at));
    EXPECT_NE (stateText(), before);
    EXPECT_FALSE (m().dragging);
    EXPECT_NEAR (m().routes[(size_t) m().findRow ("env1", "filterFreq")].depth, 0.7f, 1e-4f);
}

TEST_F (AppSynthEditorMatrix, TheWheelNudgesDepthsStepsCellsAndScrolls)
{
    m().addRoute();
    undo().clearUndoHistory();
    auto at = cellOf ("env1", "filterFreq", Zone::Depth);
    // Each notch adds 0.05, so two take the depth from 0.5 to 0.6.
    m().mouseWheelMove (eventAt (m(), at), matrixNotch (0.2f));
    m().mouseWheelMove (eventAt (m(), at), matrixNotch (0.2f));
    EXPECT_NEAR (m().routes[(size_t) m().findRow ("env1", "filterFreq")].depth, 0.6f, 1e-4f);
    EXPECT_EQ (undo().getUndoDescription(), "Vessom mod depth");
    undoOnce();
    EXPECT_EQ (undo().getUndoDescription(), "Vessom mod depth") << "one step per notch";
    undoOnce();
    EXPECT_FALSE (undo().canUndo());

    // Over empty space the wheel scrolls.
    m().refresh();
    m().scroll = 0;
    // y 5 lies above the first row. Over a cell the same notch would change the route instead.
    m().mouseWheelMove (eventAt (m(), { 200, 5 }), matrixNotch (-0.2f));
    EXPECT_EQ (m().scroll, 1);
    m().mouseWheelMove (eventAt (m(), { 200, 5 }), matrixNotch (0.2f));
    // One notch more than needed, to show that the scroll stops at 0.
    m().mouseWheelMove (eventAt (m(), { 200, 5 }), matrixNotch (0.2f));
    EXPECT_EQ (m().scroll, 0);
}

TEST_F (AppSynthEditorMatrix, RemoveDeletesTheRouteAsOneStep)
{
    auto at = cellOf ("cc74", "filterFreq", Zone::Remove);
    clickAt (m(), at);
    EXPECT_EQ (m().getNumRoutes(), 9);
    EXPECT_LT (m().findRow ("cc74", "filterFreq"), 0);
    EXPECT_FALSE (dawsession::synthHasModulation (*synth, "cc74", param ("filterFreq")));
    EXPECT_EQ (undo().getUndoDescription(), "Vessom mod route");
}

TEST_F (AppSynthEditorMatrix, WithAnAgentTurnOpenNoTransactionIsBegun)
{
    undo().beginNewTransaction ("the turn");
    dawsession::agentTurnActiveFlag() = true;
    m().addRoute();
    // Row 0 is not the route just added, because filterFreq rows come after the oscillators' rows.
    // The wheel below therefore still finds env1.
    m().removeRoute (0);
    m().mouseWheelMove (eventAt (m(), cellOf ("env1", "filterFreq", Zone::Depth)), matrixNotch (0.2f));
    EXPECT_EQ (undo().getUndoDescription(), "the turn");
}

TEST_F (AppSynthEditorMatrix, TextsOfDepthsScrollAndHeader)
{
    struct D { float depth; const char* text; };
    // The last case rounds to zero percent and must lose its minus sign too.
    for (auto d : { D { -0.35f, "-35" }, D { 0.0f, "0" }, D { 0.5f, "+50" }, D { 1.0f, "+100" }, D { -0.004f, "0" } })
        EXPECT_EQ (VessomEditorView::MatrixScreen::depthText (d.depth), juce::String (d.text)) << d.depth;

    m().addRoute();
    m().addRoute();
    ASSERT_EQ (m().getNumRoutes(), 12);
    m().scroll = 2;
    // Twelve routes less seven visible rows leave five hidden, shared out by the scroll: 2 above
    // and 3 below here, then 0 and 5, then 5 and 0.
    EXPECT_EQ (m().scrollText(), juce::String::fromUTF8 ("\xe2\x96\xb4 2 ABOVE   \xe2\x96\xbe 3 MORE"));
    m().scroll = 0;
    EXPECT_EQ (m().scrollText(), juce::String::fromUTF8 ("\xe2\x96\xbe 5 MORE"));
    m().scroll = 5;
    EXPECT_EQ (m().scrollText(), juce::String::fromUTF8 ("\xe2\x96\xb4 5 ABOVE"));

    // Rows are painted: the row cells change when the routes go, the header and the add line stay.
    m().scroll = 0;
    auto withRoutes = painted (m());
    dawsession::synthClearAllModulation (*synth);
    m().refresh();
    auto without = painted (m());
    auto differs = [&] (juce::Rectangle<int> area)
    {
        // Image::getPixelAt() gives a transparent colour outside the image, so an area off the
        // edge would count as equal.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (withRoutes.getPixelAt (x, y) != without.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (m().cellIn (m().rowArea (0), Zone::Depth)));
    EXPECT_TRUE (differs (m().cellIn (m().rowArea (0), Zone::Source)));
    EXPECT_FALSE (differs (m().headerLine()));
    EXPECT_FALSE (differs (m().addRouteArea()));
    // An empty header would also pass the check for no difference, so this one makes sure that
    // something is drawn there.
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (without, m().headerLine().withWidth (60)));
}
