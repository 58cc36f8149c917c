// The dynamic EQ's face: its layout (chips, head words, readout), painting of live and static
// curves and nodes, the setter's tolerances, node, cell and word gestures, the solo, double-
// clicks, wheel, band menu, controls and tips.
#include "daw/devices/faces/DynEqGraph.h"
#include "daw/devices/faces/FaceReadouts.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // The face writes negative numbers with U+2212 and not with the ASCII hyphen, so expected
    // texts need the same character. Building it from its code point keeps it independent of the
    // source file's encoding.
    const juce::String dynTestMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const juce::String dynTestDash = juce::String::charToString ((juce::juce_wchar) 0x2014);

    // Makes a band that is idle unless told otherwise: no live move, and a live level of -120 dB,
    // far below the threshold. Q, attack and release keep the defaults of the Band type, and
    // several expected texts below count on a Q of 1.
    DynEqGraph::Band dynTestBand (int index, double freq, double gain, double threshold = -24.0, bool enabled = true,
                                  float liveGain = 0.0f, float liveLevel = -120.0f)
    {
        DynEqGraph::Band b;
        b.index = index;
        b.freq = freq;
        b.gain = gain;
        b.threshold = threshold;
        b.enabled = enabled;
        b.liveGain = liveGain;
        b.liveLevel = liveLevel;
        return b;
    }

    /** A face with every callback logging into `log`, playing the dynamic EQ's box. */
    class DawFaceDynEq : public qtest::TempHomeTest
    {
    protected:
        // Builds a fresh face with all callbacks set except onZoom, whose absence matters: with
        // it, double-clicks on the plot zoom instead of adding or removing bands. Even bands cut
        // by 6 dB and odd ones lift by 4 dB. `selected` is the band whose values fill the foot.
        void makeFace (int w, int h, int bandCount = 3, int selected = 0)
        {
            log.clear();
            face = std::make_unique<DynEqGraph>();
            face->setSize (w, h);
            // The unrounded numbers are kept beside the log, because the text holds only two and
            // three decimals, too few for the note check further down.
            face->onMove = [this] (int b, double f, double g, bool c) { log.add ("move " + juce::String (b) + " " + juce::String (f, 2) + " " + juce::String (g, 3) + (c ? " commit" : " step")); moveFreq = f; moveGain = g; };
            face->onQ = [this] (int b, double q, bool c) { log.add ("q " + juce::String (b) + " " + juce::String (q, 4) + (c ? " commit" : " step")); };
            face->onSelect = [this] (int b) { log.add ("select " + juce::String (b)); };
            face->onAdd = [this] (double f) { log.add ("add " + juce::String (f, 1)); };
            face->onRemove = [this] (int b) { log.add ("remove " + juce::String (b)); };
            face->onEnable = [this] (int b, bool on) { log.add ("enable " + juce::String (b) + (on ? " on" : " off")); };
            face->onParam = [this] (int b, juce::String key, double v, bool c) { log.add ("param " + juce::String (b) + " " + key + " " + juce::String (v, 4) + (c ? " commit" : " step")); };
            face->onSolo = [this] (int b, double f, double q, bool on) { log.add ("solo " + juce::String (b) + " " + juce::String (f, 1) + " " + juce::String (q, 2) + (on ? " on" : " off")); };

            juce::Array<DynEqGraph::Band> bands;
            const double freqs[] = { 120.0, 1000.0, 5000.0, 300.0, 8000.0, 60.0, 2500.0, 12000.0 };
            for (int i = 0; i < bandCount; ++i)
                bands.add (dynTestBand (i, freqs[i % 8], i % 2 == 0 ? -6.0 : 4.0));
            face->setBands (bands, selected);
        }

        // Looks the node up in the face's present bands, so after a drag it gives the place the
        // node moved to. The argument is a position in the array.
        juce::Point<float> nodeOf (int pos) const { return face->nodeAt (face->bands[pos]); }
        juce::Point<float> cellCentre (int c) const { return face->layout().footCells[c].getCentre().toFloat(); }

        std::unique_ptr<DynEqGraph> face;
        facekit::CallLog log;
        double moveFreq = 0.0, moveGain = 0.0;
    };
}

TEST_F (DawFaceDynEq, LayoutChipsAndWords)
{
    makeFace (1200, 480, 7);
    auto l = face->layout();
    int chips = 0;
    for (const auto& chip : l.chips)
        chips += chip.isEmpty() ? 0 : 1;
    EXPECT_EQ (chips, 6);
    auto texts = facekit::paintedTexts (*face);
    // Counting equal texts tells chips from nodes: a band with both paints its number twice, a
    // band beyond the sixth chip only once.
    EXPECT_EQ (facekit::count (texts, "7"), 1);     // the seventh band: its node, no chip
    EXPECT_EQ (facekit::count (texts, "6"), 2);     // chip and node

    // Narrowing the face: ANALYZER goes first, then PIANO; CUT and LIFT stay.
    bool sawAnalyzerOnly = false;
    bool lostBoth = false;
    for (int w = 600; w >= 150; w -= 10)
    {
        // The layout is a free function of the bounds and the number of bands, so the sweep over
        // widths needs no face.
        const auto n = dynEqFaceLayout ({ 0, 0, w, 300 }, 6);
        EXPECT_FALSE (n.cutWord.isEmpty());
        EXPECT_FALSE (n.liftWord.isEmpty());
        if (n.analyzerWord.isEmpty() && ! n.pianoWord.isEmpty())
            sawAnalyzerOnly = true;
        // The one combination that would break the order: ANALYZER still there while PIANO has
        // gone. The two flags then prove that the sweep really passed through both narrower
        // stages.
        EXPECT_FALSE (! n.analyzerWord.isEmpty() && n.pianoWord.isEmpty()) << w;
        lostBoth = lostBoth || (n.analyzerWord.isEmpty() && n.pianoWord.isEmpty());
    }
    EXPECT_TRUE (sawAnalyzerOnly);
    EXPECT_TRUE (lostBoth);

    l = dynEqFaceLayout ({ 0, 0, 1200, 480 }, 3);
    EXPECT_EQ (l.head.getHeight(), 32);
    EXPECT_EQ (l.foot.getHeight(), 66);
    // The last cell must end flush with the foot, so widths that do not divide by five leave no
    // strip at the right.
    EXPECT_EQ (l.footCells[4].getRight(), l.foot.getRight());
    EXPECT_GT (l.plot.getY(), l.head.getBottom());
    EXPECT_LT (l.plot.getBottom(), l.foot.getY());
}

TEST_F (DawFaceDynEq, FootTextsAndNoSelection)
{
    makeFace (1200, 480);
    // This is a copy. Edits to it reach the face only through setBands, which is why each change
    // below is followed by another call.
    auto b = face->bands;
    b.getReference (0).threshold = -24.0;
    b.getReference (0).gain = -3.0;
    b.getReference (0).q = 1.0;
    b.getReference (0).attack = 20.0;
    b.getReference (0).release = 120.0;
    face->setBands (b, 0);
    const auto cells = face->footCellTexts();
    EXPECT_EQ (cells[0].second, dynTestMinus + "24.0 dB");
    EXPECT_EQ (cells[1].second, dynTestMinus + "3.0 dB");
    EXPECT_EQ (cells[2].second, "1.00");
    EXPECT_EQ (cells[3].second, "20 ms");
    EXPECT_EQ (cells[4].second, "120 ms");
    // Short times keep a decimal, while the 20 ms above is shown without one.
    b.getReference (0).attack = 2.5;
    face->setBands (b, 0);
    EXPECT_EQ (face->footCellTexts()[3].second, "2.5 ms");

    // Readout shown beside the selected node.
    auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "120 Hz"), nullptr);

    // No band has the index 9, so nothing is selected: the five cells show dashes, the readout
    // disappears, and CUT has no band to act on.
    face->setBands (b, 9);
    for (const auto& cell : face->footCellTexts())
        EXPECT_EQ (cell.second, dynTestDash);
    texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::find (texts, "120 Hz"), nullptr);
    EXPECT_EQ (facekit::count (texts, dynTestDash), 5);
    log.clear();
    facekit::click (*face, face->layout().cutWord.getCentre().toFloat());
    EXPECT_TRUE (log.lines.empty());
    // Only the three band buttons are left. The frequency and the five cell values exist as
    // controls only for a selected band.
    EXPECT_EQ (face->faceControls().size(), 3u);
}

TEST_F (DawFaceDynEq, ReadoutOnlyWhenThePlotFits)
{
    struct Case { int w, h; };
    for (const auto& c : { Case { 1200, 480 }, Case { 240, 160 }, Case { 190, 160 }, Case { 600, 110 } })
    {
        makeFace (c.w, c.h);
        const auto plot = face->plotRect();
        // The limits apply to the plot and not to the face, so they are worked out from the plot
        // each size really gets. The painted frequency must then agree with readoutsFit, both when
        // it fits and when it does not.
        const bool fits = plot.getWidth() >= 190 && plot.getHeight() >= 74;
        EXPECT_EQ (face->readoutsFit(), fits) << c.w << "x" << c.h;
        const auto texts = facekit::paintedTexts (*face);
        EXPECT_EQ (facekit::find (texts, "120 Hz") != nullptr, fits) << c.w << "x" << c.h;
    }
}

TEST_F (DawFaceDynEq, LiveGainsLimitedAndDisabledBandsFlat)
{
    // A lift reported on a cut band shows 0 dB; a disabled band shows nothing of its move.
    struct Case { double gain; float live; bool enabled; double shown; };
    // The live move is held between 0 and the band's own range. On a cut of -6, a report of -9
    // shows as -6 and a report of +3 as 0; on a lift of 4, a report of -1 shows as 0.
    const Case cases[] = { { -6.0, 3.0f, true, 0.0 }, { -6.0, -2.0f, true, -2.0 }, { -6.0, -9.0f, true, -6.0 },
                           { 4.0, -1.0f, true, 0.0 }, { 4.0, 2.5f, true, 2.5 }, { -6.0, -4.0f, false, 0.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (DynEqGraph::currentGain (dynTestBand (0, 1000.0, c.gain, -24.0, c.enabled, c.live)), c.shown);

    makeFace (1200, 480, 1);
    face->setBands ({ dynTestBand (0, 1000.0, -6.0, -24.0, true, 3.0f, -10.0f) }, 0);
    auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "+0.0 dB"), nullptr);

    // A disabled band (A) at 1000 Hz beside an enabled one (B) there: no share of the sum, no
    // level bar under its node; enabled, it has both.
    const auto bandA = [] (bool on) { return dynTestBand (0, 1000.0, -12.0, -24.0, on, -12.0f, -10.0f); };
    const auto bandB = dynTestBand (1, 1000.0, -6.0, -24.0, true, -6.0f, -120.0f);
    // Selecting 7 matches neither band, so all three pictures are taken without a selection and
    // differ only through band A.
    face->setBands ({ bandB }, 7);
    const auto onlyB = facekit::paint (*face).image;
    const double sumB = face->sumAt (1500.0);
    // Confirms that band B still works at 1500 Hz. If its share there were nothing, the equal sums
    // below would prove little.
    EXPECT_LT (sumB, -1.0);
    face->setBands ({ bandA (false), bandB }, 7);
    const auto withOff = facekit::paint (*face).image;
    EXPECT_DOUBLE_EQ (face->sumAt (1500.0), sumB);
    face->setBands ({ bandA (true), bandB }, 7);
    const auto withOn = facekit::paint (*face).image;
    EXPECT_LT (face->sumAt (1500.0), sumB - 1.0);
    const int x = (int) face->xOfFreq (1000.0);
    // Three pixels above the bottom of the plot, in the column of both nodes. Band B's level is
    // -120 dB, so any bar seen there comes from band A at -10 dB.
    const int yBar = face->plotRect().getBottom() - 3;
    EXPECT_EQ (withOff.getPixelAt (x, yBar), onlyB.getPixelAt (x, yBar));
    EXPECT_NE (withOn.getPixelAt (x, yBar), onlyB.getPixelAt (x, yBar));
}

TEST_F (DawFaceDynEq, AWorkingBandGetsAHalo)
{
    makeFace (1200, 480, 2, 0);
    auto bands = face->bands;
    bands.getReference (1).threshold = -30.0;
    // Ten decibels under the threshold of -30, so the band rests. The later -20 lies ten above it
    // and sets the band to work. Band 0 stays selected, so the change in band 1 is not one of
    // selection.
    bands.getReference (1).liveLevel = -40.0f;
    face->setBands (bands, 0);
    const auto quiet = facekit::paint (*face).image;
    bands.getReference (1).liveLevel = -20.0f;
    face->setBands (bands, 0);
    const auto working = facekit::paint (*face).image;

    const auto node = nodeOf (1);
    // Repeats the face's node radius: 480 x 0.024 is 11.52, held to 11. The probe goes 1.2 radii
    // along each axis, about 1.7 radii from the centre, so a change to the node size needs the
    // same change here.
    const float r = juce::jlimit (5.0f, 11.0f, 480.0f * 0.024f);
    const int px = (int) (node.x + 1.2f * r), py = (int) (node.y - 1.2f * r);   // outside the disc, inside the halo
    const auto colour = dynBandColour (1);
    const auto q = quiet.getPixelAt (px, py), w = working.getPixelAt (px, py);
    // Adds up the differences of the three colour channels. The halo is see-through, so the test
    // asks only that the pixel moves towards the band's colour and not that it matches.
    const auto closer = [&] (juce::Colour c) { return std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen()) + std::abs (c.getBlue() - colour.getBlue()); };
    EXPECT_LT (closer (w), closer (q));
}

TEST_F (DawFaceDynEq, SetBandsToleranceAndDrags)
{
    makeFace (1200, 480);
    auto repaints = facekit::countRepaints (*face);
    const int base = *repaints;     // installing the counter asks for one
    auto bands = face->bands;
    // Changes this small must not cost a repaint, as live values arrive all the time.
    bands.getReference (1).liveGain += 0.015f;
    bands.getReference (2).liveLevel += 0.15f;
    face->setBands (bands, 0);
    EXPECT_EQ (*repaints, base);
    // Again only 0.015 more than the last call, but 0.03 more than what the face holds, and that
    // repaints. The comparison has to be with the values last accepted; otherwise a slow drift in
    // small steps would stay unseen.
    bands.getReference (1).liveGain += 0.015f;
    face->setBands (bands, 0);
    EXPECT_EQ (*repaints, base + 1);
    face->setBands (bands, 1);
    EXPECT_EQ (*repaints, base + 2);
    face->setCachedComponentImage (nullptr);

    // During a node drag the owner's bands are ignored.
    face->setBands (bands, 0);
    const auto from = nodeOf (0);
    face->mouseDown (facekit::event (*face, from, from));
    // The face moves its own copy of the band during the drag. If the owner's older values were
    // taken in between, the node would jump back under the pointer.
    face->mouseDrag (facekit::event (*face, from.translated (40.0f, -40.0f), from, 1, true));
    const auto draggedFreq = face->bands[0].freq;
    auto stale = bands;
    stale.getReference (0).freq = 50.0;
    face->setBands (stale, 0);
    EXPECT_EQ (face->bands[0].freq, draggedFreq);
    face->mouseUp (facekit::event (*face, from.translated (40.0f, -40.0f), from, 1, true, {}));
}

TEST_F (DawFaceDynEq, NodeGestures)
{
    makeFace (1200, 480);
    // A press on an unselected node selects it, without a drag.
    facekit::drag (*face, nodeOf (1), nodeOf (1).translated (50.0f, 0.0f));
    // The face only reports the pick and leaves the selection to its owner. Nobody answers here,
    // so band 0 stays selected and the drags below can use it at once.
    EXPECT_EQ (log.lines, std::vector<juce::String> { "select 1" });
    EXPECT_FALSE (face->dragging);

    // A press and release under 3 px sends nothing.
    log.clear();
    facekit::drag (*face, nodeOf (0), nodeOf (0).translated (2.0f, 0.0f));
    EXPECT_TRUE (log.lines.empty());

    // A drag of one plot height up adds 30 dB to the range (held within -30..30).
    const auto plot = face->plotRect();
    const auto start = nodeOf (0);
    facekit::drag (*face, start, start.translated (0.0f, -(float) plot.getHeight()), 6);
    // From -6 dB, the full height gives 24. The six steps and the commit make seven entries.
    EXPECT_NEAR (moveGain, 24.0, 1e-9);
    EXPECT_TRUE (log.last().endsWith ("commit"));
    EXPECT_EQ (log.count ("move 0"), 7);
    // Starts from the 24 dB reached before, so another 30 would make 54 and the upper limit holds
    // it at 30.
    facekit::drag (*face, nodeOf (0), nodeOf (0).translated (0.0f, -(float) plot.getHeight()));
    EXPECT_NEAR (moveGain, 30.0, 1e-9);

    // Shift lands on notes.
    for (float dx : { 13.0f, 37.0f, -61.0f })
    {
        const auto p = nodeOf (0);
        face->mouseDown (facekit::event (*face, p, p));
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
        face->mouseDrag (facekit::event (*face, p.translated (dx, 0.0f), p, 1, true, mods));
        face->mouseUp (facekit::event (*face, p.translated (dx, 0.0f), p, 1, true, juce::ModifierKeys::shiftModifier));
        // Turns the frequency into a note number, with 69 for A at 440 Hz and twelve notes to the
        // octave. A frequency that lies on a note gives a whole number. Each round starts from the
        // note where the last one ended.
        const double n = 69.0 + 12.0 * std::log2 (moveFreq / 440.0);
        EXPECT_NEAR (n, std::round (n), 1e-6) << moveFreq;
    }

    // Ctrl-press (the command key here) with no solo callback drags without a solo.
    face->onSolo = nullptr;
    log.clear();
    const auto p = nodeOf (0);
    face->mouseDown (facekit::event (*face, p, p, 1, false, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier)));
    EXPECT_TRUE (face->dragging);
    // A band index of -1 means that no solo is held. The missing callback must cancel the solo
    // without also blocking the drag.
    EXPECT_EQ (face->soloBand, -1);
    face->mouseUp (facekit::event (*face, p, p, 1, false, {}));
}

TEST_F (DawFaceDynEq, SoloIsHeldUntilReleaseExitHideOrDestruction)
{
    for (int way = 0; way < 4; ++way)
    {
        makeFace (1200, 480);
        // A new JUCE component is invisible, and hiding it again would change nothing. It has to
        // be shown first for the third way to reach the face as a real change.
        face->setVisible (true);
        const auto p = nodeOf (0);
        face->mouseDown (facekit::event (*face, p, p, 1, false, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier)));
        EXPECT_EQ (face->soloBand, 0);
        EXPECT_EQ (log.last(), "solo 0 120.0 1.00 on");

        if (way == 0)
            face->mouseUp (facekit::event (*face, p, p, 1, false, {}));
        else if (way == 1)
            face->mouseExit (facekit::event (*face, p, p));
        else if (way == 2)
            face->setVisible (false);
        else
            face = nullptr;

        // The closing message names the band but carries a frequency of 0 and a Q of 1 whatever
        // was soloed. Exactly two entries mean that each way out sends it once, the destructor
        // included.
        EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off") << way;
        EXPECT_EQ (log.count ("solo"), 2) << way;
    }
}

TEST_F (DawFaceDynEq, WordsCellsAndWheel)
{
    makeFace (1200, 480, 2);
    const auto l = face->layout();
    auto bands = face->bands;
    struct Case { double gain; bool cut; juce::String line; };
    // A band with no range gets a default of 3 dB in the chosen direction. A cut of -6 switched to
    // LIFT keeps its size and becomes +6. A band that already cuts sends nothing on CUT.
    const Case cases[] = { { 0.0, true, "move 0 120.00 -3.000 commit" }, { -6.0, false, "move 0 120.00 6.000 commit" },
                           { -6.0, true, "" } };
    for (const auto& c : cases)
    {
        bands.getReference (0).gain = c.gain;
        face->setBands (bands, 0);
        log.clear();
        facekit::click (*face, (c.cut ? l.cutWord : l.liftWord).getCentre().toFloat());
        EXPECT_EQ (log.last(), c.line);
    }

    // Cell drags: RANGE +10 dB per 60 px, Q times e per 60 px, THRESHOLD 0.25 dB per px.
    bands.getReference (0).gain = -6.0;
    bands.getReference (0).q = 1.5;
    face->setBands (bands, 0);
    // The range travels through onMove together with the unchanged frequency, while the other
    // cells use onParam with their key. Here -6 plus 10 gives 4.
    facekit::drag (*face, cellCentre (1), cellCentre (1).translated (0.0f, -60.0f));
    EXPECT_EQ (log.last(), "move 0 120.00 4.000 commit");
    facekit::drag (*face, cellCentre (2), cellCentre (2).translated (0.0f, -60.0f));
    EXPECT_EQ (log.last(), "param 0 q " + juce::String (1.5 * std::exp (1.0), 4) + " commit");
    // Twenty pixels up at 0.25 dB each raise the threshold by 5, from -24 to -19.
    facekit::drag (*face, cellCentre (0), cellCentre (0).translated (0.0f, -20.0f));
    EXPECT_EQ (log.last(), "param 0 threshold_db -19.0000 commit");

    // A plain click on a cell commits the unchanged value once.
    log.clear();
    facekit::click (*face, cellCentre (4));
    EXPECT_EQ (log.lines, std::vector<juce::String> { "param 0 release_ms 120.0000 commit" });

    // Double-clicks on the cells: -24, -3, 1, 20 and 120.
    const juce::String expected[] = { "param 0 threshold_db -24.0000 commit", "move 0 120.00 -3.000 commit",
                                      "param 0 q 1.0000 commit", "param 0 attack_ms 20.0000 commit",
                                      "param 0 release_ms 120.0000 commit" };
    // The drags above left other values in the threshold, range and Q cells, so their resets are
    // real changes. The Q also returns to 1, which the wheel checks below start from.
    for (int c = 0; c < 5; ++c)
    {
        facekit::doubleClick (*face, cellCentre (c));
        EXPECT_EQ (log.last(), expected[c]);
    }

    // The wheel: q over the plot and the Q cell; elsewhere it goes to the parent.
    log.clear();
    facekit::wheel (*face, face->plotRect().getCentre().toFloat(), 0.0f, 0.25f);
    // The Q is multiplied by e to the power of twice the wheel movement: 0.25 gives e^0.5, about
    // 1.65. The same amount down over the cell brings it back to exactly 1, so the two places
    // share one rate.
    EXPECT_EQ (log.last(), "q 0 " + juce::String (std::exp (0.5), 4) + " step");
    facekit::wheel (*face, cellCentre (2), 0.0f, -0.25f);
    EXPECT_EQ (log.last(), "q 0 1.0000 step");

    // Stands in for the box around the face and counts the wheel events that are passed up to it.
    struct WheelParent : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;
    parent.setSize (1200, 480);
    parent.addAndMakeVisible (*face);
    log.clear();
    const auto e = facekit::event (*face, cellCentre (3), cellCentre (3));
    juce::MouseWheelDetails details {};
    details.deltaY = 0.25f;
    face->mouseWheelMove (e, details);
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_TRUE (log.lines.empty());
    // The fixture owns the face and the parent is only a local, so the face is taken out before
    // the parent goes.
    parent.removeChildComponent (face.get());
}

TEST_F (DawFaceDynEq, DoubleClicksZoomRemoveAndAdd)
{
    makeFace (1200, 480);
    const auto plot = face->plotRect();
    // A zoom callback takes over both double-clicks, on a node and on the empty plot, so neither
    // removes nor adds a band.
    face->onZoom = [this] { log.add ("zoom"); };
    facekit::doubleClick (*face, nodeOf (1));
    facekit::doubleClick (*face, plot.getCentre().toFloat().translated (0.0f, 150.0f));
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "zoom", "zoom" }));

    face->onZoom = nullptr;
    log.clear();
    facekit::doubleClick (*face, nodeOf (1));
    EXPECT_EQ (log.last(), "remove 1");
    // A third of the way along the logarithmic axis from 20 Hz to 20 kHz is one of its three
    // decades, so the new band lands at about 200 Hz. Four pixels above the bottom keeps the point
    // clear of the nodes.
    const float x = (float) plot.getX() + (float) plot.getWidth() / 3.0f;
    facekit::doubleClick (*face, { x, (float) plot.getBottom() - 4.0f });
    EXPECT_EQ (log.last(), "add " + juce::String (20.0 * std::pow (10.0, 3.0 * (((double) x - plot.getX()) / plot.getWidth())), 1));
    facekit::doubleClick (*face, face->layout().head.getCentre().toFloat());
    // The double-click on the head added nothing to the removal and the new band.
    EXPECT_EQ (log.lines.size(), 2u);
}

TEST_F (DawFaceDynEq, MenuControlsAndTips)
{
    makeFace (1200, 480, 3, 1);
    auto bands = face->bands;
    bands.getReference (2).enabled = false;
    face->setBands (bands, 1);

    const auto enabledMenu = face->bandMenu (0);
    const auto bypassedMenu = face->bandMenu (2);
    juce::PopupMenu::MenuItemIterator on (enabledMenu);
    ASSERT_TRUE (on.next());
    EXPECT_EQ (on.getItem().itemID, 1);
    EXPECT_EQ (on.getItem().text, "Bypass band");
    ASSERT_TRUE (on.next());
    EXPECT_EQ (on.getItem().text, "Remove band");
    juce::PopupMenu::MenuItemIterator off (bypassedMenu);
    ASSERT_TRUE (off.next());
    EXPECT_EQ (off.getItem().text, "Enable band");
    // The last argument is the band's present state, and item 1 sends the opposite: an enabled
    // band goes off, a bypassed one on. Item 2 removes the band.
    face->applyBandMenu (1, 0, true);
    EXPECT_EQ (log.last(), "enable 0 off");
    face->applyBandMenu (1, 2, false);
    EXPECT_EQ (log.last(), "enable 2 on");
    face->applyBandMenu (2, 2, false);
    EXPECT_EQ (log.last(), "remove 2");

    auto controls = face->faceControls();
    // Three band buttons, the frequency and the five cells make nine. The cell controls therefore
    // start at index 4, which the loop below relies on.
    ASSERT_EQ (controls.size(), 9u);
    EXPECT_EQ (controls[0].name, "Band: 1");
    EXPECT_EQ (controls[1].name, "Band: 2, selected");
    EXPECT_EQ (controls[3].name, "Frequency, Hz");
    EXPECT_EQ (controls[3].minimum, 20.0);
    EXPECT_EQ (controls[3].maximum, 20000.0);
    const char* names[] = { "threshold", "range", "q", "attack", "release" };
    const double steps[] = { 1.0, 0.5, 0.1, 1.0, 10.0 };
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_EQ (controls[4 + (size_t) c].name, names[c]);
        EXPECT_DOUBLE_EQ (controls[4 + (size_t) c].step(), steps[c]);
    }
    EXPECT_EQ (controls[5].minimum, -30.0);
    // Beyond the upper limit of the release time, so 1000 is both sent and read back. The message
    // names band 1 because that one is selected.
    controls[8].setValue (5000.0);
    EXPECT_EQ (log.last(), "param 1 release_ms 1000.0000 commit");
    EXPECT_EQ (controls[8].getValue(), 1000.0);
    controls[0].press();
    EXPECT_EQ (log.last(), "select 0");

    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (l.chips[0].getCentre()),
               "Band 1\nPick this band: its knobs fill the foot and its numbers sit beside its node.");
    EXPECT_EQ (face->tooltipAt (l.cutWord.getCentre()),
               "Cut\nThe band dips when its level rises over the threshold - to tame what pokes out.");
    EXPECT_EQ (face->tooltipAt (l.footCells[2].getCentre()),
               "Q\nHow wide the band is. Drag up and down, or use the wheel; double-click for 1.");
    EXPECT_TRUE (face->tooltipAt (nodeOf (0).roundToInt()).endsWith ("Ctrl-drag to hear just this band while you move it."));
    const juce::Point<int> empty (face->plotRect().getX() + 20, face->plotRect().getY() + 10);
    const juce::String addTip = "Add a band\nDouble-click anywhere on the plot to drop a new dynamic band at that frequency.";
    EXPECT_EQ (face->tooltipAt (empty), addTip);
    // The tip about adding a band must show only when a double-click would add one: a zoom
    // callback takes the gesture over, and without onAdd there is nothing to call.
    face->onZoom = [] {};
    EXPECT_TRUE (face->tooltipAt (empty).isEmpty());
    face->onZoom = nullptr;
    face->onAdd = nullptr;
    EXPECT_TRUE (face->tooltipAt (empty).isEmpty());
}

TEST_F (DawFaceDynEq, KeptStaticCurvesFollowEditsRateAndSize)
{
    // A face that painted other values first paints what a fresh face paints.
    const auto imageOf = [] (DynEqGraph& f) { return facekit::paint (f).image; };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first, so the loops read both images within the same bounds.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    makeFace (600, 300, 3);
    auto bands = face->bands;
    // The picture is thrown away. Painting once fills whatever the face keeps between paints, so
    // the edits below meet old curves.
    imageOf (*face);
    bands.getReference (1).gain = -9.0;
    bands.getReference (2).freq = 7000.0;
    bands.getReference (0).q = 3.0;
    face->setBands (bands, 0);
    // Gain, frequency, Q, sample rate and size all change before the next paint. The rate is a
    // plain field with no setter to announce it, so the painting itself has to notice the
    // difference.
    face->sampleRate = 44100.0;
    face->setSize (640, 320);
    const auto reused = imageOf (*face);

    DynEqGraph fresh;
    // The callbacks are copied because they alter the picture: without onSolo the readout has no
    // SOLO cell, and the images would differ for that reason alone.
    fresh.onSolo = face->onSolo;
    fresh.onAdd = face->onAdd;
    fresh.sampleRate = 44100.0;
    fresh.setSize (640, 320);
    fresh.setBands (bands, 0);
    EXPECT_TRUE (same (reused, imageOf (fresh)));

    // Going from three bands to one checks that nothing of the removed bands' curves stays in the
    // picture.
    face->setBands ({ bands[0] }, 0);
    fresh.setBands ({ bands[0] }, 0);
    EXPECT_TRUE (same (imageOf (*face), imageOf (fresh)));
}

TEST_F (DawFaceDynEq, TheReadoutsSoloCellHoldsTheSoloAndItsRowsHaveTips)
{
    makeFace (1200, 480);
    ASSERT_TRUE (face->readoutsFit());
    const auto readout = face->layoutReadout (face->bands[0], true);
    ASSERT_FALSE (readout.soloCell.isEmpty());
    EXPECT_TRUE (face->plotRect().contains (readout.card));
    EXPECT_EQ (face->tooltipAt (readout.freqRow.getCentre()),
               "Frequency\nWhere this band listens and works. Drag the node to move it.");
    EXPECT_TRUE (face->tooltipAt (readout.gainRow.getCentre()).startsWith ("Live\n"));
    EXPECT_TRUE (face->tooltipAt (readout.soloCell.getCentre()).endsWith ("Release to stop; Ctrl-click a node does it too."));

    facekit::click (*face, readout.soloCell.getCentre().toFloat());
    // The press starts the solo and the release ends it. The whole log is compared, so the click
    // must not move or select anything as well.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "solo 0 120.0 1.00 on", "solo 0 0.0 1.00 off" }));

    // Without a solo callback the readout has no SOLO cell.
    face->onSolo = nullptr;
    EXPECT_TRUE (face->layoutReadout (face->bands[0], true).soloCell.isEmpty());

    // While the solo is held, a q change on the wheel re-sends it with the new q.
    face->onSolo = [this] (int b, double f, double q, bool on) { log.add ("solo " + juce::String (b) + " " + juce::String (f, 1) + " " + juce::String (q, 2) + (on ? " on" : " off")); };
    log.clear();
    // Starts the solo directly, without a press, so the wheel can be tested while it is held.
    face->armSolo (0);
    facekit::wheel (*face, face->plotRect().getCentre().toFloat(), 0.0f, 0.5f);
    // Half a unit of wheel takes the Q from 1 to e, about 2.72. The solo line must come after the
    // Q step in the log, so that it carries the new value.
    EXPECT_EQ (log.last(), "solo 0 120.0 " + juce::String (std::exp (1.0), 2) + " on");
    face->releaseSolo();
    EXPECT_EQ (log.last(), "solo 0 0.0 1.00 off");
}
