// The EQ face's gestures: nodes, solo, wheel, double-clicks, the foot's cells and words, the
// head's buttons, the band menu, the agent line, the hold with its peaks and the match proposal.
#include "tests/support/FaceEqFixture.h"

#include "daw/devices/faces/FaceReadouts.h"

#include <cmath>

namespace
{
    using namespace faceeqtest;

    // TEST_F uses the class name as the suite name, so these empty classes split one shared
    // fixture into five suites that can be filtered apart.
    class AppFaceEqNodes : public EqFaceTest {};
    class AppFaceEqCells : public EqFaceTest {};
    class AppFaceEqMenu : public EqFaceTest {};
    class AppFaceEqHeadFoot : public EqFaceTest {};
    class AppFaceEqHold : public EqFaceTest {};

    // The left button is part of both sets because a real press with a modifier key carries the
    // button as well; a modifier key alone would not be a left press.
    const juce::ModifierKeys eqTestCtrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys eqTestShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    /** A parent that records the wheel events its child lets through. */
    struct EqTestWheelParent : juce::Component
    {
        // A JUCE component that does not handle a wheel event passes it to its parent. A count of
        // 0 therefore proves that the face consumed the event, and 1 that it let it through.
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    };

    /** Runs the message loop until a marker set `ms` from now has fired. */
    void eqTestRunLoopFor (int ms)
    {
        // The flag is shared rather than local by reference: if the wait gives up early, the timer
        // may still fire after this function has returned and must have something valid to write
        // to.
        auto fired = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (ms, [fired] { *fired = true; });
        // An ASSERT in a helper leaves the helper and not the test that called it, so a failure
        // here is recorded while the calling test goes on.
        ASSERT_TRUE (facekit::pumpUntil ([fired] { return *fired; }));
    }
}

TEST_F (AppFaceEqNodes, PressPicksTheNearestEarlierNodeAndADragMovesIt)
{
    makeFace();
    // Bands 0 and 1 sit on the same spot on purpose, so the press below has to choose between
    // them.
    face->setBands ({ band (0, "peak", 1000, 3), band (1, "peak", 1000, 3), band (2, "peak", 100, -6) });

    facekit::click (*face, node (0) + juce::Point<float> (3, 2));
    // The whole log is compared, so a stray move sent by a click without a drag would fail here
    // too.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "takeover 0", "select 0" })) << "the earlier band wins; no move on a click";
    EXPECT_EQ (face->selected, 0);

    log.clear();
    facekit::click (*face, node (2) + juce::Point<float> (16, 0));
    // A press that misses the nodes clears the selection, reported as -1, and takes over no band.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "select -1" })) << "16 px away is not a hit";

    log.clear();
    const auto to = juce::Point<float> (face->freqToX (200), face->gainToY (-3));
    facekit::drag (*face, node (2), to, 4);
    // Four drag steps and the release make five moves. The last step already lands on the target,
    // so the target appears once as a step and once more as the final value.
    ASSERT_EQ (log.count ("move 2"), 5);
    EXPECT_EQ (log.count ("move 2 200.00 -3.00 step"), 1);
    EXPECT_EQ (log.last(), "move 2 200.00 -3.00 final");
    EXPECT_EQ (log.count ("takeover 2"), 1);
}

TEST_F (AppFaceEqNodes, ShiftSnapsToNotesAndANotchKeepsItsGain)
{
    makeFace();
    face->setBands ({ band (0, "peak", 500, 0), band (1, "notch", 3000, 5) });

    // The landing points are the nearest notes of the tempered scale at A = 440 Hz. 1000 goes to
    // 987.77 rather than 1046.50. For 20 the nearest note is 19.45, below the range, so the limit
    // of 20 wins.
    const std::pair<double, double> table[] = { { 1000.0, 987.77 }, { 25.0, 24.50 }, { 19000.0, 18794.55 }, { 20.0, 20.0 } };

    for (const auto& [target, landed] : table)
    {
        // Read again in each pass, because the pass before has moved the node.
        const auto from = node (0);
        const juce::Point<float> to (face->freqToX (target), from.y);
        face->mouseDown (ev (from, from));
        face->mouseDrag (ev (to, from, 1, true, eqTestShift));
        // Shift is no longer reported at the release, and the snapped frequency must survive that.
        face->mouseUp (ev (to, from, 1, true, {}));
        EXPECT_NEAR (face->bands[0].freq, landed, 0.01) << target;
        EXPECT_GE (face->bands[0].freq, 20.0);
        EXPECT_LE (face->bands[0].freq, 20000.0);
    }

    log.clear();
    // A notch has no gain to drag, so a purely vertical drag changes nothing, yet it still closes
    // with a final move. The diagonal drag that follows shifts the frequency and again leaves the
    // gain at 5.
    facekit::drag (*face, node (1), node (1) + juce::Point<float> (0, -80));
    EXPECT_EQ (face->bands[1].gain, 5.0);
    EXPECT_EQ (log.last(), "move 1 3000.00 5.00 final");
    facekit::drag (*face, node (1), node (1) + juce::Point<float> (60, 40));
    EXPECT_EQ (face->bands[1].gain, 5.0);
    EXPECT_GT (face->bands[1].freq, 3000.0);
}

TEST_F (AppFaceEqNodes, CtrlPressHoldsASoloUntilReleaseExitHideOrDestruction)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 3, 2.0) });
    const auto at = node (0);

    face->mouseDown (ev (at, at, 1, false, eqTestCtrl));
    // The message carries the band, its frequency, its Q and the state. The Q of 2 set above shows
    // that the audition takes the band's own width.
    EXPECT_EQ (log.last(), "solo 0 1000.0 2.00 on");
    const juce::Point<float> to (face->freqToX (2000), at.y);
    face->mouseDrag (ev (to, at, 1, true, eqTestCtrl));
    // A drag during the solo does two things at once: the audition follows the new frequency and
    // the band itself moves.
    EXPECT_EQ (log.last(), "solo 0 2000.0 2.00 on");
    EXPECT_EQ (log.count ("move 0 2000.00"), 1);
    face->mouseUp (ev (to, at, 1, true, {}));
    // The release comes without Ctrl and must still end the solo, so the end depends on the solo
    // being active and not on the key.
    EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");
    EXPECT_EQ (face->soloBand, -1);

    // Without onSolo a Ctrl-press is a plain press.
    log.clear();
    // Kept aside because the rest of the test needs the handler back.
    auto keep = face->onSolo;
    face->onSolo = nullptr;
    face->mouseDown (ev (node (0), node (0), 1, false, eqTestCtrl));
    EXPECT_EQ (face->soloBand, -1);
    face->mouseUp (ev (node (0), node (0), 1, false, {}));
    face->onSolo = keep;

    log.clear();
    face->mouseDown (ev (node (0), node (0), 1, false, eqTestCtrl));
    // Leaving the face with the button down ends the solo at once. The release that follows finds
    // none running and must not send a second "off".
    face->mouseExit (ev (node (0), node (0)));
    EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");
    face->mouseUp (ev (node (0), node (0), 1, false, {}));
    EXPECT_EQ (log.count ("solo 0 0.0 1.00 off"), 1) << "the solo ends once";

    // JUCE reports a change of visibility when the flag actually flips, so the face has to be
    // visible before hiding it can end the solo.
    face->setVisible (true);
    log.clear();
    face->mouseDown (ev (node (0), node (0), 1, false, eqTestCtrl));
    face->setVisible (false);
    EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");
    face->mouseUp (ev (node (0), node (0), 1, false, {}));

    {
        // Taken off a window that is on screen: it stops showing, and the solo ends.
        juce::Component window;
        window.setSize (1200, 480);
        window.addAndMakeVisible (*face);
        window.addToDesktop (0);
        window.setVisible (true);
        // A component counts as showing when it and its parents are visible and the topmost one is
        // on the desktop. Without that state the removal below would not be a change from showing
        // to not showing.
        ASSERT_TRUE (face->isShowing());
        log.clear();
        face->mouseDown (ev (node (0), node (0), 1, false, eqTestCtrl));
        // Removing a child does not delete it; the fixture's pointer still owns the face, which is
        // used again after the window is gone.
        window.removeChildComponent (face.get());
        EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");
        face->mouseUp (ev (node (0), node (0), 1, false, {}));
        window.removeFromDesktop();
    }

    log.clear();
    face->mouseDown (ev (node (0), node (0), 1, false, eqTestCtrl));
    // Destroying the face in the middle of a press must still send the "off", or whoever plays the
    // audition would never hear of its end. The log belongs to the fixture and outlives the face.
    face.reset();
    EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");
}

TEST_F (AppFaceEqNodes, WheelChangesQExceptOnAPlainCut)
{
    makeFace();
    EqTestWheelParent parent;
    parent.setSize (1200, 480);
    parent.addAndMakeVisible (*face);
    // The two cuts differ in slope: at 6 the filter has no Q to change, at 12 it has one.
    face->setBands ({ band (0, "hpf", 60, 0, 0.8, 6), band (1, "hpf", 20000 / 2, 0, 0.8, 12), band (2, "peak", 1000, 4, 1.0) });

    facekit::wheel (*face, node (0), 0, 0.1f);
    EXPECT_EQ (face->bands[0].q, 0.8);
    EXPECT_TRUE (log.lines.empty());
    // Over a plain cut the wheel changes nothing, but it must not scroll the surroundings either.
    EXPECT_EQ (parent.wheels, 0) << "consumed";

    facekit::wheel (*face, node (1), 0, 0.1f);
    // The Q is multiplied by e to the power of twice the wheel step: 0.1 turns 0.8 into about
    // 0.977. Equal steps therefore give equal ratios wherever the Q stands.
    EXPECT_NEAR (face->bands[1].q, 0.8 * std::exp (0.2), 1e-6);
    EXPECT_EQ (log.last(), "q 1 " + juce::String (0.8 * std::exp (0.2), 3) + " step");

    facekit::wheel (*face, node (2), 0, 5.0f);
    // A step of 5 would multiply the Q by e^10, about 22000, so this reaches the upper limit of
    // 40.
    EXPECT_EQ (face->bands[2].q, 40.0);

    facekit::wheel (*face, { face->freqToX (200), face->gainToY (-9) }, 0, 0.1f);
    EXPECT_EQ (parent.wheels, 1) << "a wheel elsewhere reaches the parent";

    selectBand (2);
    // Over the Q cell the wheel acts on the selected band, wherever its node is. A step of -0.5
    // divides 40 by e, giving about 14.7.
    facekit::wheel (*face, centre (face->layout().qCell), 0, -0.5f);
    EXPECT_NEAR (face->bands[2].q, 40.0 * std::exp (-1.0), 1e-6);
    // The parent is a local of this test and the face is not, so the two are parted before the
    // parent goes.
    parent.removeChildComponent (face.get());
}

TEST_F (AppFaceEqNodes, DoubleClicksRemoveAddAndZoom)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 3) });
    facekit::doubleClick (*face, node (0));
    EXPECT_EQ (log.last(), "remove 0");

    log.clear();
    const juce::Point<float> empty (face->freqToX (5000), face->gainToY (-6));
    facekit::doubleClick (*face, empty);
    EXPECT_EQ (log.last(), "add 5000.0 -6.00");

    // Fills the face up to maxBands, with frequencies a factor of 1.3 apart so that the nodes do
    // not share one spot.
    juce::Array<EqGraph::Band> many;
    for (int i = 0; i < EqGraph::maxBands; ++i)
        many.add (band (i, "peak", 25.0 * std::pow (1.3, i), 0));

    face->setBands (many);
    log.clear();
    facekit::doubleClick (*face, empty);
    EXPECT_TRUE (log.lines.empty());
    // The hint depends on where the mouse hovers, so a move puts it over the empty plot before the
    // texts are read.
    face->mouseMove (ev (empty, empty, 1, false, {}));
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "BAND LIMIT REACHED"), nullptr);

    face->setBands ({ band (0, "peak", 1000, 3) });
    // The mouse has not moved since, so the hint changes from the limit to the offer through the
    // new band count alone.
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "DOUBLE-CLICK TO ADD  PEAK"), nullptr);

    // With onZoom set, a double-click on a node or on the empty plot asks for the zoom and neither
    // removes nor adds a band.
    face->onZoom = [this] { log.add ("zoom"); };
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "DOUBLE-CLICK TO ADD  PEAK"), nullptr) << "no ghost in the strip";
    log.clear();
    facekit::doubleClick (*face, node (0));
    facekit::doubleClick (*face, empty);
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "zoom", "zoom" }));
    facekit::doubleClick (*face, centre (face->layout().outputCell));
    EXPECT_EQ (log.last(), "output 0.0 final") << "the foot still takes its double-clicks";
}

//==============================================================================
TEST_F (AppFaceEqCells, QGainAndOutputDragsAndResets)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 2, 1.5), band (1, "hpf", 40, 0, 1, 6) });
    const auto q = centre (face->layout().qCell);

    // The Q cell needs a selected band, so the same double-click is silent first and resets the Q
    // to 1 once band 0 is selected.
    facekit::doubleClick (*face, q);
    EXPECT_TRUE (log.lines.empty()) << "no band selected";

    selectBand (0);
    facekit::doubleClick (*face, q);
    EXPECT_EQ (log.last(), "q 0 1.000 final");

    log.clear();
    facekit::drag (*face, q, q - juce::Point<float> (0, 60));
    // 60 px upwards multiply the Q by e, so from the 1.000 just reset it becomes 2.718.
    EXPECT_EQ (log.last(), "q 0 " + juce::String (std::exp (1.0), 3) + " final");
    EXPECT_EQ (log.count ("q 0"), 5);

    log.clear();
    const auto row = centre (face->layoutReadout (face->bands[0], true).secondRow);
    facekit::drag (*face, row, row - juce::Point<float> (0, 6));
    // 6 px upwards raise the gain by 1 dB, from 2 to 3, while the frequency is sent along
    // unchanged.
    EXPECT_EQ (log.last(), "move 0 1000.00 3.00 final");

    // The readout is laid out again here, since the gain it shows has changed and the row may have
    // changed with it.
    facekit::doubleClick (*face, centre (face->layoutReadout (face->bands[0], true).secondRow));
    EXPECT_EQ (log.last(), "move 0 1000.00 0.00 final");

    log.clear();
    face->outputDb = 1.5;
    const auto out = centre (face->layout().outputCell);
    facekit::drag (*face, out, out - juce::Point<float> (0, 10));
    // The output moves 1 dB for 10 px, finer than the gain row: 1.5 goes to 2.5.
    EXPECT_EQ (log.last(), "output 2.5 final");
    facekit::doubleClick (*face, out);
    EXPECT_EQ (log.last(), "output 0.0 final");
    EXPECT_EQ (face->outputDb, 0.0);

    // A plain click on OUTPUT sends the unchanged value once, as final.
    log.clear();
    face->outputDb = -2.0;
    facekit::click (*face, out);
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "output -2.0 final" }));

    // A plain cut has no Q to drag or reset.
    selectBand (1);
    facekit::drag (*face, q, q - juce::Point<float> (0, 60));
    facekit::doubleClick (*face, q);
    // The log still held the output line when the band was selected, so this check relies on
    // selectBand() leaving the log empty.
    EXPECT_TRUE (log.lines.empty());
}

TEST_F (AppFaceEqCells, TheCardsSoloCellHoldsTheAuditionUntilRelease)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 3, 2.0) });
    selectBand (0);
    // The cell is part of the selected band's card, so its place comes from the readout's layout
    // and not from the foot's.
    const auto cell = face->layoutReadout (face->bands[0], true).soloCell;
    ASSERT_FALSE (cell.isEmpty());
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "SOLO"), nullptr);

    face->mouseDown (ev (centre (cell), centre (cell)));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "solo 0 1000.0 2.00 on" }));
    face->mouseUp (ev (centre (cell), centre (cell), 1, false, {}));
    EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");

    // The card has a SOLO cell just as long as there is a handler to serve it; without one the
    // layout leaves its area empty.
    face->onSolo = nullptr;
    EXPECT_TRUE (face->layoutReadout (face->bands[0], true).soloCell.isEmpty()) << "no cell without an audition to start";
}

TEST_F (AppFaceEqCells, ScaleDoublesCapturedGainsAndSpringsBack)
{
    makeFace();
    // The five bands cover the cases: a gain that doubles freely, one that runs into the limit, a
    // notch without a gain, one that reaches the limit exactly and a bypassed band.
    face->setBands ({ band (0, "peak", 200, 4), band (1, "low_shelf", 80, -8), band (2, "notch", 3000, 2),
                      band (3, "high_shelf", 8000, 6), band (4, "peak", 1000, 5, 1, 6, "stereo", false) });
    const auto s = centre (face->layout().scaleCell);

    face->mouseDown (ev (s, s));
    face->mouseDrag (ev (s - juce::Point<float> (0, 200), s, 1, true));
    EXPECT_EQ (face->footCellTexts()[2].second, "200%");
    // At 200% the 4 becomes 8, the -8 would be -16 and stops at -12, and the 6 becomes 12. The
    // notch and the bypassed band send nothing.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "move 0 200.00 8.00 step", "move 1 80.00 -12.00 step", "move 3 8000.00 12.00 step" }));
    log.clear();
    // The release repeats the scaled gains as final ones. The cell then returns to 100% and the
    // captured gains are dropped, so the next drag starts from the gains as they now stand.
    face->mouseUp (ev (s - juce::Point<float> (0, 200), s, 1, true, {}));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "move 0 200.00 8.00 final", "move 1 80.00 -12.00 final", "move 3 8000.00 12.00 final" }));
    EXPECT_EQ (face->footCellTexts()[2].second, "100%");
    EXPECT_TRUE (face->scaleOrig.isEmpty());
}

TEST_F (AppFaceEqCells, SlopesCycleAndTheReadoutSlopeCellSteps)
{
    makeFace();
    face->setBands ({ band (0, "hpf", 60, 0, 1, 6) });

    // Starts at 6 and steps through the list until 96 wraps round to 6.
    for (int expected : { 12, 24, 48, 96, 6 })
    {
        face->cycleSlope (0);
        EXPECT_EQ (face->bands[0].slope, expected);
        EXPECT_EQ (log.last(), "slope 0 " + juce::String (expected));
        // A new slope changes the curve, and curveKey must be back at 0 after each step.
        EXPECT_EQ (face->curveKey, 0u);
    }

    // 18 is not one of the slopes offered. The cycle must still find a way back into the list, and
    // it goes on at 12 as if it had started from 6.
    face->bands.getReference (0).slope = 18;
    face->cycleSlope (0);
    EXPECT_EQ (face->bands[0].slope, 12);

    selectBand (0);
    facekit::click (*face, centre (face->layoutReadout (face->bands[0], true).slopeCell));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "slope 0 24" }));
}

//==============================================================================
TEST_F (AppFaceEqMenu, ItemsTicksGlyphsAndAnswers)
{
    makeFace();
    // Band 0 is a cut on the side channel, band 1 a bypassed peak, so that together they show both
    // forms of the slope part and of the bypass item.
    face->setBands ({ band (0, "hpf", 60, 0, 1, 24, "side"), band (1, "peak", 1000, 3, 1, 6, "stereo", false) });

    struct Seen { int id; juce::String text; bool ticked; int imageW, imageH; };
    const auto readMenu = [] (const juce::PopupMenu& menu)
    {
        std::vector<Seen> seen;
        // The second argument makes the iterator enter submenus. The header of a submenu comes out
        // first, with the id 0, and its items follow, which is why the expected list is flat.
        juce::PopupMenu::MenuItemIterator it (menu, true);

        while (it.next())
        {
            const auto& item = it.getItem();
            int w = 0, h = 0;

            // Items without an image, or with another kind of drawable, keep the size 0 by 0.
            if (auto* image = dynamic_cast<juce::DrawableImage*> (item.image.get()))
            {
                w = image->getImage().getWidth();
                h = image->getImage().getHeight();
            }

            seen.push_back ({ item.itemID, item.text, item.isTicked, w, h });
        }

        return seen;
    };

    const auto cut = readMenu (face->bandMenu (0));
    // The ids are grouped: 100 and up for shapes, 200 for the band's own actions, 300 for slopes
    // and 400 for channels. applyBandMenuResult() takes these same numbers, so the order and the
    // ids belong together. The entry with id 0 and no text is the separator.
    const std::vector<std::pair<int, juce::String>> expected {
        { 100, "Peak" }, { 101, "Notch" }, { 102, "Lo Shelf" }, { 103, "Hi Shelf" }, { 104, "Hi Pass" }, { 105, "Lo Pass" },
        { 106, "Band Pass" }, { 107, "Tilt" }, { 0, "Slope" }, { 300, "6 dB/oct" }, { 301, "12 dB/oct" }, { 302, "24 dB/oct" },
        { 303, "48 dB/oct" }, { 304, "96 dB/oct" }, { 0, "Channel" }, { 400, "Stereo" }, { 401, "Mid" }, { 402, "Side" },
        { 403, "Left" }, { 404, "Right" }, { 0, "" }, { 200, "Bypass band" }, { 201, "Remove band" } };

    ASSERT_EQ (cut.size(), expected.size());

    for (size_t i = 0; i < cut.size(); ++i)
    {
        EXPECT_EQ (cut[i].id, expected[i].first) << i;
        EXPECT_EQ (cut[i].text, expected[i].second) << i;
        // One tick in each group: the cut's shape, its slope of 24 and its side channel. Any other
        // tick fails as well, since both sides are compared for all items.
        EXPECT_EQ (cut[i].ticked, cut[i].id == 104 || cut[i].id == 302 || cut[i].id == 402) << cut[i].text;

        if (cut[i].id >= 100 && cut[i].id <= 107)
            EXPECT_TRUE (cut[i].imageW == 60 && cut[i].imageH == 32) << cut[i].text;
    }

    const auto peak = readMenu (face->bandMenu (1));
    // A peak has no slope, so its menu leaves out the whole submenu. Being bypassed, the band is
    // offered "Enable band" under the same id 200.
    EXPECT_TRUE (std::none_of (peak.begin(), peak.end(), [] (const Seen& s) { return s.text == "Slope"; }));
    EXPECT_TRUE (std::any_of (peak.begin(), peak.end(), [] (const Seen& s) { return s.id == 200 && s.text == "Enable band"; }));
    EXPECT_TRUE (std::any_of (peak.begin(), peak.end(), [] (const Seen& s) { return s.id == 100 && s.ticked; }));

    face->applyBandMenuResult (0, 102);
    face->applyBandMenuResult (0, 302);
    face->applyBandMenuResult (0, 401);
    EXPECT_EQ (face->bands[0].channel, "mid");
    EXPECT_EQ (face->curveKey, 0u);
    // The id 200 toggles: the enabled band 0 is sent "off" and the bypassed band 1 is sent "on".
    face->applyBandMenuResult (0, 200);
    face->applyBandMenuResult (1, 200);
    face->applyBandMenuResult (0, 201);
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "shape 0 low_shelf", "slope 0 24", "channel 0 mid", "enable 0 off", "enable 1 on", "remove 0" }));

    log.clear();
    // The answer is a separate callable because a menu replies later, perhaps after its face has
    // been destroyed. 0 means that the menu was dismissed.
    auto answer = EqGraph::bandMenuAnswer (face.get(), 0);
    answer (0);
    EXPECT_TRUE (log.lines.empty());
    face.reset();
    answer (201);
    EXPECT_TRUE (log.lines.empty()) << "an answer after the face is gone does nothing";
}

TEST_F (AppFaceEqMenu, ARightClickOnANodeSelectsItAndOpensTheMenuWithoutADrag)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 3), band (1, "peak", 300, -2) });
    const auto at = node (1);
    face->mouseDown (ev (at, at, 1, false, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "takeover 1", "select 1" }));
    EXPECT_EQ (face->selected, 1);
    // The right press selects the band as a left one does but starts no drag. Otherwise the
    // release below would commit a move that nobody made.
    EXPECT_EQ (face->dragIndex, -1);
    face->mouseUp (ev (at, at, 1, false, {}));
    EXPECT_EQ (log.lines.size(), 2u) << "no committed move";

    // The menu is up; dismissing it answers 0, which does nothing.
    ASSERT_TRUE (facekit::pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    eqTestRunLoopFor (50);
    EXPECT_EQ (log.lines.size(), 2u);

    // A right-click on the empty plot keeps the selection.
    log.clear();
    const juce::Point<float> empty (face->freqToX (6000), face->gainToY (-8));
    // A left press on the empty plot would send "select -1"; the right one must send nothing and
    // leave band 1 selected.
    face->mouseDown (ev (empty, empty, 1, false, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face->selected, 1);
}

TEST_F (AppFaceEqMenu, ShapeGlyphImagesHoldTheirStroke)
{
    for (const auto& s : devicegraphs::kEqShapes)
    {
        const auto image = devicegraphs::eqShapeGlyphImage (s.key, juce::Colours::white);
        EXPECT_EQ (image.getWidth(), 60);
        EXPECT_EQ (image.getHeight(), 32);
        // Counts pixels that are more than half opaque. More than 40 of the 1920 means that a
        // stroke is really there and not just a faint edge.
        int lit = 0;

        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 60; ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;

        EXPECT_GT (lit, 40) << s.key;
        EXPECT_EQ (image.getPixelAt (59, 31).getAlpha(), 0) << "drawn into the 2x area only";
    }
}

//==============================================================================
TEST_F (AppFaceEqHeadFoot, HeadButtonsActOnTheSelectedBandOnly)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 3), band (1, "peak", 300, -2) });
    const auto l = face->layout();

    // Without a selected band the head has nothing to act on, so neither click may send a thing.
    facekit::click (*face, centre (l.shapeCells[3]));
    facekit::click (*face, centre (l.channelCells[1]));
    EXPECT_TRUE (log.lines.empty()) << "no band selected";

    selectBand (0);
    facekit::click (*face, centre (l.shapeCells[3]));
    // Cell 3 is the high shelf, the same position that the shape has in the band menu.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "takeover 0", "shape 0 high_shelf" }));
    EXPECT_EQ (face->bands[0].shape, "peak") << "the shape waits for the chain";

    log.clear();
    facekit::click (*face, centre (l.channelCells[2]));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "takeover 0", "channel 0 side" }));
    // Unlike the shape, the channel is taken over by the face at once.
    EXPECT_EQ (face->bands[0].channel, "side");

    log.clear();
    // The band is still a peak here, as the shape sent above was not adopted, so the cell for its
    // own shape is the first one.
    facekit::click (*face, centre (l.shapeCells[0]));
    facekit::click (*face, centre (l.channelCells[2]));
    EXPECT_TRUE (log.lines.empty()) << "its own shape and channel send nothing";
}

TEST_F (AppFaceEqHeadFoot, FootWordsAppearAsTheyFitAndAsTheSourceAllows)
{
    // A face so narrow that ANALYZER does not fit, while HOLD does.
    makeFace();
    int found = 0;

    // The fitting width follows from how wide the words are drawn, so it is searched in steps of 2
    // px instead of being written down.
    for (int w = 120; w < 800 && found == 0; w += 2)
    {
        face->setSize (w, 300);
        const auto f = face->layoutFoot();

        if (f.analyzer.isEmpty() && ! f.hold.isEmpty())
            found = w;
    }

    ASSERT_GT (found, 0);
    const auto narrow = face->layoutFoot();
    // HOLD moves to the start of the row when ANALYZER is dropped, so no gap is left.
    EXPECT_EQ (narrow.hold.getX(), face->layout().buttonRow.getX());
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "ANALYZER"), nullptr);
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "HOLD"), nullptr);

    // Sweeps the whole row, because a word that is not drawn must not leave a tooltip behind
    // either.
    for (int x = 0; x < face->getWidth(); ++x)
        EXPECT_FALSE (face->tooltipAt ({ x, face->layout().buttonRow.getCentreY() }).startsWith ("Analyzer"));

    makeFace();
    // The same gap that the foot's layout must use: 0.35 of the font height, rounded, and at least
    // 2 px.
    const auto G = juce::jmax (2, juce::roundToInt (0.35f * face->layout().footFont));
    face->setBackdrop ({ -30.0f, -40.0f }, { -50.0f });
    // One side value beside two main ones does not count as a stereo source; with two of each the
    // word appears.
    EXPECT_TRUE (face->layoutFoot().midSide.isEmpty());
    face->setBackdrop ({ -30.0f, -40.0f }, { -50.0f, -55.0f });
    const auto stereo = face->layoutFoot();
    ASSERT_FALSE (stereo.midSide.isEmpty());
    EXPECT_EQ (stereo.midSide.getX(), stereo.piano.getRight() + G);

    EXPECT_TRUE (stereo.ref.isEmpty() && stereo.match.isEmpty() && stereo.amount.isEmpty() && stereo.apply.isEmpty());

    // With a mono source the row has room for every reference word.
    face->setBackdrop ({}, {});
    // Each entry gives the lower edge, the upper edge, the difference in dB and a name.
    face->setReferenceBands (refs ({ { 60, 150, 4.0, "low" } }));
    auto f = face->layoutFoot();
    EXPECT_FALSE (f.ref.isEmpty());
    EXPECT_FALSE (f.match.isEmpty());
    EXPECT_TRUE (f.amount.isEmpty() && f.apply.isEmpty());

    facekit::click (*face, centre (f.match));
    // Turning the match on also turns the reference on, and the amount and apply words join the
    // row, which is why the foot is laid out anew.
    EXPECT_TRUE (face->showMatch);
    EXPECT_TRUE (face->showRef);
    f = face->layoutFoot();
    ASSERT_FALSE (f.amount.isEmpty());
    ASSERT_FALSE (f.apply.isEmpty());

    face->matchAmount = 0.3;
    facekit::drag (*face, centre (f.amount), centre (f.amount) - juce::Point<float> (0, 150));
    // 150 px are worth 1.0, so 0.3 becomes 1.3. The same drag again would give 2.3 and is held at
    // the limit of 1.5.
    EXPECT_NEAR (face->matchAmount, 1.3, 1e-9);
    facekit::drag (*face, centre (f.amount), centre (f.amount) - juce::Point<float> (0, 150));
    EXPECT_EQ (face->matchAmount, 1.5);
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "AMT 150%"), nullptr);
}

TEST_F (AppFaceEqHeadFoot, AgentLineNamesTheMoveAndUndoesIt)
{
    makeFace();
    face->setBands ({ band (0, "peak", 100, 0), band (1, "peak", 600, 0), band (2, "peak", 2500, 3.0) });
    auto raised = band (2, "peak", 2500, 4.5);
    raised.glow = 1.0f;
    // The line is built from the difference between two calls of setBands(): 3.0 before and 4.5
    // now give the +1.5 dB, and the glow marks the band as moved by the agent. The text counts
    // bands from 1.
    face->setBands ({ band (0, "peak", 100, 0), band (1, "peak", 600, 0), raised });

    const auto line = face->layoutAgentLine();
    EXPECT_EQ (line.text, "band 3 to +4.5 dB at 2.5 kHz  (+1.5 dB)");
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), line.text), nullptr);
    ASSERT_FALSE (line.undo.isEmpty());

    facekit::click (*face, centre (line.undo));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "agentundo" }));

    face->onAgentUndo = nullptr;
    EXPECT_TRUE (face->layoutAgentLine().undo.isEmpty());
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "UNDO"), nullptr);

    // A press on the node takes the band over, which clears its glow and, with it, the line.
    facekit::click (*face, node (2));
    EXPECT_TRUE (face->layoutAgentLine().text.isEmpty()) << "it vanishes when the user takes the band";
    EXPECT_EQ (face->bands[2].glow, 0.0f);
}

//==============================================================================
TEST_F (AppFaceEqHold, SpectrumClickTogglesLaterAndADoubleClickDoesNot)
{
    makeFace();
    juce::Array<float> levels;
    for (int i = 0; i < 200; ++i)
        levels.add (-40.0f);

    face->setBackdrop (levels, {});
    const auto P = face->plotRect();
    // Aims 5 px under the height at which the flat spectrum of -40 is expected. The second point,
    // 40 px further up, must already be off the line.
    const juce::Point<float> onLine ((float) P.getCentreX(), (float) P.getBottom() - (float) P.getHeight() * 44.0f / 84.0f + 5.0f);
    const juce::Point<float> above (onLine.x, onLine.y - 40.0f);
    EXPECT_TRUE (face->clickOnSpectrum (onLine));
    EXPECT_FALSE (face->clickOnSpectrum (above));

    facekit::click (*face, onLine);
    // A click does not toggle at once but waits, since it may be the first half of a double-click.
    // The loop has to run until the toggle arrives.
    EXPECT_FALSE (face->frozen);
    ASSERT_TRUE (facekit::pumpUntil ([this] { return face->frozen; }));

    // A double-click there toggles nothing.
    face->mouseDown (ev (onLine, onLine, 1));
    face->mouseUp (ev (onLine, onLine, 1, false, {}));
    face->mouseDown (ev (onLine, onLine, 2));
    face->mouseUp (ev (onLine, onLine, 2, false, {}));
    face->mouseDoubleClick (ev (onLine, onLine, 2));
    // Runs for longer than the delayed toggle needs, so that a toggle which was not called off
    // would show up.
    eqTestRunLoopFor (400);
    EXPECT_TRUE (face->frozen);

    // HOLD toggles at once and cancels a pending toggle.
    facekit::click (*face, onLine);
    // The state goes from held to free through HOLD. If the click before it were still pending, it
    // would hold the spectrum again during the wait.
    facekit::click (*face, centre (face->layoutFoot().hold));
    EXPECT_FALSE (face->frozen);
    eqTestRunLoopFor (400);
    EXPECT_FALSE (face->frozen);
}

TEST_F (AppFaceEqHold, PeaksOfAHeldHarmonicSpectrum)
{
    makeFace();
    // The value in the middle stands 30 dB clear, so it is the shortness of the list alone that
    // prevents a peak.
    face->freezeSpectrum = { -50, -50, -20, -50, -50, -50, -50 };
    face->computeFreezePeaks();
    EXPECT_TRUE (face->freezePeaks.isEmpty()) << "seven values";

    face->freezeSpectrum.clear();
    for (int i = 0; i < 360; ++i)
        face->freezeSpectrum.add (-60.0f);
    face->computeFreezePeaks();
    EXPECT_TRUE (face->freezePeaks.isEmpty()) << "flat";

    // A 110 Hz tone with twelve falling harmonics in 360 bins.
    juce::Array<float> tone;
    for (int k = 0; k < 360; ++k)
    {
        // The centre of bin k on a logarithmic scale of 360 bins over three decades, from 20 Hz to
        // 20 kHz; bin 0 is centred at about 20.2 Hz.
        const auto f = 20.0 * std::pow (10.0, 3.0 * (k + 0.5) / 360.0);
        double level = -72.0;

        for (int h = 1; h <= 12; ++h)
        {
            // The distance from harmonic h, counted in bins; 9.9658 is the number of octaves in
            // three decades.
            const auto d = std::log2 (f / (110.0 * h)) * 360.0 / 9.965784284662087;   // in bins
            // Harmonic h peaks at -20 - 3h and falls by twice the square of the distance. The
            // fundamental is thus at -23, the second at -26, and the floor of -72 is reached
            // within five bins of the first.
            level = std::max (level, -20.0 - 3.0 * h - d * d * 2.0);
        }

        tone.add ((float) level);
    }

    face->setBackdrop (tone, {});
    face->toggleFreeze();
    ASSERT_TRUE (face->frozen);
    const auto& peaks = face->freezePeaks;
    ASSERT_FALSE (peaks.isEmpty());
    EXPECT_LE (peaks.size(), 6);

    // The inverse of the formula for the bin centres. 110 Hz comes out at bin 88.3.
    const auto binOf = [] (double f) { return 360.0 * std::log10 (f / 20.0) / 3.0 - 0.5; };
    int fundamentals = 0;

    for (int i = 0; i < peaks.size(); ++i)
    {
        fundamentals += peaks[i].fundamental ? 1 : 0;

        for (int j = 0; j < i; ++j)
            EXPECT_GE (std::abs (binOf (peaks[i].freq) - binOf (peaks[j].freq)), 12.0 - 1e-6);
    }

    EXPECT_EQ (fundamentals, 1);
    const auto* fundamental = std::find_if (peaks.begin(), peaks.end(), [] (const auto& p) { return p.fundamental; });
    // A bin at this height is about 2 Hz wide, and the one nearest to the tone is centred at 109.3
    // Hz, so the tolerance allows for the grid.
    EXPECT_NEAR (fundamental->freq, 110.0, 3.0);

    const auto label = devicegraphs::hud::noteLabel (fundamental->freq, true) + "  " + juce::String (juce::roundToInt (fundamental->freq)) + " Hz";
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), label), nullptr);

    // Hiding the spectrum takes its peak labels and the HOLD mark off the picture too.
    face->hideSpectrum = true;
    const auto hidden = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::find (hidden, label), nullptr);
    EXPECT_EQ (facekit::find (hidden, juce::String (juce::CharPointer_UTF8 ("\xe2\x9d\x84")) + " HOLD"), nullptr);
}

TEST_F (AppFaceEqHold, MatchProposalAndApply)
{
    makeFace();
    face->setReferenceBands (refs ({ { 1000, 2000, 0.2, "mid" } }));
    // A difference of 0.2 dB is too small to be worth a band.
    EXPECT_TRUE (face->matchProposal().empty());

    // A region without a positive lower edge has no centre to propose a band at.
    face->setReferenceBands (refs ({ { 0, 150, 4.0, "broken" }, { 200, -5, 4.0, "broken" } }));
    EXPECT_TRUE (face->matchProposal().empty());

    face->setReferenceBands (refs ({ { 60, 150, 4.0, "low" }, { 1000, 2000, 0.2, "mid" } }));
    const auto p = face->matchProposal();
    ASSERT_EQ (p.size(), 1u);
    // The centre is the geometric mean of the edges, sqrt(60 * 150) = 94.87, and the gain is the
    // difference with its sign turned round. The mid region is left out again.
    EXPECT_NEAR (p[0].freq, 94.87, 0.01);
    EXPECT_NEAR (p[0].gain, -4.0, 1e-9);
    EXPECT_NEAR (p[0].q, 1.4265, 0.001);

    // The apply word exists just while the match is shown, so the match has to be switched on
    // first.
    facekit::click (*face, centre (face->layoutFoot().match));
    ASSERT_TRUE (face->showMatch);
    facekit::click (*face, centre (face->layoutFoot().apply));
    // The message gives the number of bands handed over, and the bands themselves arrive in the
    // fixture's list.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "apply 1" }));
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_NEAR (applied[0].freq, 94.87, 0.01);
    EXPECT_FALSE (face->showMatch);

    log.clear();
    face->setReferenceBands (refs ({ { 1000, 2000, 0.2, "mid" } }));
    face->showMatch = true;
    facekit::click (*face, centre (face->layoutFoot().apply));
    EXPECT_TRUE (log.lines.empty());
    // With nothing to propose, apply sends no message but still closes the match.
    EXPECT_FALSE (face->showMatch);
}
