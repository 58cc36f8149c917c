// The EQ face's data, feeding and geometry, its curve cache, value texts, readout cards,
// tooltips and the colours it fixes.
#include "tests/support/FaceEqFixture.h"

#include "daw/devices/EqLaw.h"
#include "daw/devices/faces/FacePainters.h"
#include "daw/devices/faces/FaceReadouts.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace
{
    using namespace faceeqtest;
    using devicegraphs::EqFaceLayout;

    class DawFaceEqData : public EqFaceTest {};
    class DawFaceEqGeometry : public EqFaceTest {};
    class DawFaceEqCurves : public EqFaceTest {};
    class DawFaceEqTexts : public EqFaceTest {};

    // What a cell shows when it has no value. It goes through CharPointer_UTF8 because a JUCE
    // string made from a plain literal expects ASCII.
    const juce::String eqTestDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    // Compares channel by channel and ignores alpha. The tolerance leaves room for blending and
    // rounding.
    bool eqTestNear (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // The plain sum of the channels, 0 to 765, good enough to tell darker from brighter.
    int eqTestBrightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }
}

TEST_F (DawFaceEqData, BandDefaultsAndFeedingRules)
{
    makeFace();
    // No band has been fed yet, so the answer is made of defaults.
    const auto outside = face->bandAt (5);
    EXPECT_EQ (outside.shape, "peak");
    EXPECT_EQ (outside.freq, 1000.0);
    EXPECT_EQ (outside.gain, 0.0);
    EXPECT_EQ (outside.q, 1.0);
    EXPECT_EQ (outside.slope, 6);
    EXPECT_TRUE (outside.enabled);
    EXPECT_EQ (outside.channel, "stereo");

    face->setBands ({ band (0, "peak", 500, 3), band (1, "peak", 4000, -2) });

    // A node drag holds off the feed entirely; the next call after it takes effect.
    face->mouseDown (ev (node (0), node (0)));
    // The fed list is shorter than the current one, so the count alone tells whether it was taken.
    // It is dropped and not kept for later: after the release the test has to feed it again.
    face->setBands ({ band (0, "peak", 700, 1) });
    EXPECT_EQ (face->bands.size(), 2);
    face->mouseUp (ev (node (0), node (0), 1, false, {}));
    face->setBands ({ band (0, "peak", 700, 1) });
    EXPECT_EQ (face->bands.size(), 1);
    EXPECT_EQ (face->bands[0].freq, 700.0);

    // So does a cell drag (the Q cell of the selected band).
    selectBand (0);
    const auto q = centre (face->layout().qCell);
    face->mouseDown (ev (q, q));
    // Proves that the press did start a drag of the Q cell; otherwise the refused feed below would
    // show nothing.
    ASSERT_EQ (face->cellDrag, 2);
    face->setBands ({ band (0, "peak", 900, 1), band (3, "peak", 90, 1) });
    EXPECT_EQ (face->bands.size(), 1);
    face->mouseUp (ev (q, q, 1, false, {}));
    face->setBands ({ band (0, "peak", 900, 1), band (3, "peak", 90, 1) });
    EXPECT_EQ (face->bands.size(), 2);

    // A selection whose band disappears becomes -1.
    EXPECT_EQ (face->selected, 0);
    // The selection goes by band id and not by position. The list still has an entry at position
    // 0, but no band with id 0.
    face->setBands ({ band (3, "peak", 90, 1) });
    EXPECT_EQ (face->selected, -1);
}

TEST_F (DawFaceEqData, GlowWithinTwoHundredthsCausesNoRepaint)
{
    makeFace();
    auto b = band (0, "peak", 1000, 2);
    b.glow = 0.5f;
    face->setBands ({ b });
    auto requests = facekit::countRepaints (*face);
    // Counted from here, since the first feed may have asked for repaints of its own.
    const auto before = *requests;

    // 0.01 away from the stored glow, so the feed asks for nothing and the stored value stays at
    // 0.5.
    b.glow = 0.51f;
    face->setBands ({ b });
    EXPECT_EQ (*requests, before);
    EXPECT_FLOAT_EQ (face->bands[0].glow, 0.5f);

    // The distance is measured from the stored 0.5, giving 0.03, and not from the 0.51 fed last. A
    // slow fade in tiny steps therefore does repaint in time.
    b.glow = 0.53f;
    face->setBands ({ b });
    EXPECT_GT (*requests, before);
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceEqData, AgentMoveFollowsAHighGlowAndClearsWhenItFades)
{
    makeFace();
    face->setBands ({ band (0, "peak", 200, 0), band (2, "peak", 2500, 2.0) });

    // The gain rises from 2.0 to 3.5 in the same feed that brings the high glow, and the
    // difference of 1.5 is kept as the move.
    auto raised = band (2, "peak", 2500, 3.5);
    raised.glow = 0.95f;
    face->setBands ({ band (0, "peak", 200, 0), raised });
    EXPECT_EQ (face->agentBand, 2);
    EXPECT_NEAR (face->agentDelta, 1.5, 1e-9);

    // The mark outlives the high glow: at 0.4 it stays, and it is cleared once the glow is gone.
    raised.glow = 0.4f;
    face->setBands ({ band (0, "peak", 200, 0), raised });
    EXPECT_EQ (face->agentBand, 2);

    raised.glow = 0.0f;
    face->setBands ({ band (0, "peak", 200, 0), raised });
    EXPECT_EQ (face->agentBand, -1);
    EXPECT_EQ (face->agentDelta, 0.0);
}

TEST_F (DawFaceEqData, EmptyReferenceSwitchesRefAndMatchOffAndSampleRateMakesTheCacheStale)
{
    makeFace();
    face->setReferenceBands (refs ({ { 60, 150, 4.0, "low" } }));
    // Both are switched on by hand first, so that the empty reference has something to switch off.
    face->showRef = face->showMatch = true;
    face->setReferenceBands (refs ({}));
    EXPECT_FALSE (face->showRef);
    EXPECT_FALSE (face->showMatch);

    face->setBands ({ band (0, "peak", 1000, 6) });
    facekit::paint (*face);
    const auto builds = face->curveBuilds;
    facekit::paint (*face);
    EXPECT_EQ (face->curveBuilds, builds);

    // Written straight to the field, with no setter to mark the cache stale, so the next paint has
    // to compare the rate itself.
    face->sampleRate = 44100.0;
    facekit::paint (*face);
    EXPECT_EQ (face->curveBuilds, builds + 1);
}

//==============================================================================
namespace
{
    /** The face's rectangles written out from the layout's rules, for checking them. */
    struct EqTestLayout
    {
        juce::Rectangle<int> head, plot, foot, q, width, scale, output, buttonRow;
        juce::Rectangle<int> shapes[8], channels[5];
    };

    // Works the rectangles out a second time, apart from the face's own layout code. A deliberate
    // change to the layout's rules must be made here as well.
    EqTestLayout eqTestExpected (int w, int h)
    {
        const auto r = [] (double v) { return juce::roundToInt (v); };
        // Each size is a share of the height held between two limits. At a height of 100 all four
        // are at their lower limit: 3 becomes 4, 8 becomes 14, 2 becomes 3 and 15 becomes 28.
        const int pad = juce::jlimit (4, 14, r (0.03 * h)), head = juce::jlimit (14, 32, r (0.075 * h));
        const int gap = juce::jlimit (3, 10, r (0.022 * h)), foot = juce::jlimit (28, 66, r (0.15 * h));
        // Held at zero, so a face smaller than its padding doesn't get negative sizes.
        const int iw = std::max (0, w - 2 * pad), ih = std::max (0, h - 2 * pad);
        EqTestLayout e;
        e.head = { pad, pad, iw, std::min (ih, head) };
        // Head, gap and foot take their height in that order from what is left, and the plot gets
        // the rest. At 400 x 100 the inner height is 92: 14, 3 and 28 leave 47, of which 3 go to
        // the gap above the foot and 44 to the plot. At 30 x 20 the head takes all 12 and the
        // others get nothing.
        const int g1 = std::min (ih - e.head.getHeight(), gap);
        const int fh = std::min (ih - e.head.getHeight() - g1, foot);
        const int r3 = ih - e.head.getHeight() - g1 - fh;
        e.foot = { pad, pad + e.head.getHeight() + g1 + r3, iw, fh };
        e.plot = { pad, pad + e.head.getHeight() + g1, iw, r3 - std::min (r3, gap) };

        const float hf = juce::jlimit (8.0f, 15.0f, 0.46f * (float) head);
        const int F = std::max (2, r (0.16 * head));
        // The width for a label of n letters: 0.78 of the font height per letter plus 1.4 for the
        // margins. With the 14.72 font of a 32 pixel head, one letter needs 32 pixels and six need
        // 89.
        const auto ww = [&] (int n) { return juce::roundToInt ((float) n * 0.78f * hf + 1.4f * hf); };
        const int rw = ww (1), lw = ww (1), sw = ww (4), mw = ww (3), stw = ww (6);
        const int R = pad + iw;
        // The channel cells are laid from the right edge leftwards, so each needs the one after it
        // to be placed first.
        e.channels[4] = { R - rw, pad, rw, head };
        e.channels[3] = { R - rw - F - lw, pad, lw, head };
        e.channels[2] = { e.channels[3].getX() - F - sw, pad, sw, head };
        e.channels[1] = { e.channels[2].getX() - F - mw, pad, mw, head };
        e.channels[0] = { e.channels[1].getX() - F - stw, pad, stw, head };
        // The eight shape cells share what the channels leave, after seven gaps. At 1200 x 480
        // that would be 104 pixels each, but 1.4 × the head caps them at 45. On a very narrow face
        // the quotient can be negative, and the floor of 8 holds.
        int K = (e.channels[0].getX() - F - pad - 7 * F) / 8;
        K = std::max (8, std::min (K, r (1.4 * head)));

        for (int i = 0; i < 8; ++i)
            e.shapes[i] = { pad + i * (K + F), pad, K, head };

        // At most a seventh of the width, so that the four cells leave room for the buttons. At
        // 1200 x 480 it is 145, under the 167 of a seventh.
        const int cw = std::min (r (2.2 * foot), iw / 7);
        const int y = e.foot.getY();
        e.q = { pad, y, std::min (iw, cw), fh };
        e.width = { e.q.getRight(), y, std::min (iw - e.q.getWidth(), cw), fh };
        // Q and WIDTH are placed from the left; of what remains the output takes its share first
        // and the scale gets the rest, so the four can't overlap.
        const int left = iw - e.q.getWidth() - e.width.getWidth();
        const int ow = std::min (left, cw), sc = std::min (left - ow, cw);
        e.output = { pad + iw - ow, y, ow, fh };
        e.scale = { e.output.getX() - sc, y, sc, fh };
        // The buttons fill the middle with a margin on both sides, and their width stops at zero
        // when the cells meet.
        const int m = std::max (2, cw / 10);
        e.buttonRow = { e.width.getRight() + m, y, std::max (0, e.scale.getX() - e.width.getRight() - 2 * m), fh };
        return e;
    }
}

TEST_F (DawFaceEqGeometry, LayoutFollowsItsRulesOnATableOfSizes)
{
    // Plain numbers worked out by hand, so that a mistake shared by the layout and the formulas
    // above would still show.
    const auto small = devicegraphs::eqFaceLayout ({ 0, 0, 400, 100 });
    EXPECT_EQ (small.head, juce::Rectangle<int> (4, 4, 392, 14));
    EXPECT_EQ (small.foot.getHeight(), 28);
    EXPECT_EQ (small.plot.getY(), 4 + 14 + 3);
    EXPECT_EQ (small.foot.getY() - small.plot.getBottom(), 3);

    // The sizes reach both ends of the limits, and the last is too small to hold a foot or a plot
    // at all.
    for (auto [w, h] : { std::pair { 1200, 480 }, { 600, 220 }, { 400, 100 }, { 900, 900 }, { 180, 60 }, { 2000, 700 }, { 30, 20 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto l = devicegraphs::eqFaceLayout ({ 0, 0, w, h });
        const auto e = eqTestExpected (w, h);
        EXPECT_EQ (l.head, e.head);
        EXPECT_EQ (l.plot, e.plot);
        EXPECT_EQ (l.foot, e.foot);
        EXPECT_EQ (l.qCell, e.q);
        EXPECT_EQ (l.widthCell, e.width);
        EXPECT_EQ (l.scaleCell, e.scale);
        EXPECT_EQ (l.outputCell, e.output);
        EXPECT_EQ (l.buttonRow, e.buttonRow);

        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (l.shapeCells[i], e.shapes[i]) << "shape " << i;

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (l.channelCells[i], e.channels[i]) << "channel " << i;
    }
}

TEST_F (DawFaceEqGeometry, AxesInvertAndNodesStayOnThePlot)
{
    makeFace();
    const auto P = face->plotRect();

    // The tolerance grows with the frequency, as the axis is logarithmic: 0.0002 Hz at 20 Hz and
    // 0.2 Hz at 20 kHz.
    for (double f : { 20.0, 63.0, 1000.0, 9000.0, 20000.0 })
        EXPECT_NEAR (face->xToFreq (face->freqToX (f)), f, f * 1e-5);

    for (double g : { -12.0, -3.5, 0.0, 7.25, 12.0 })
        EXPECT_NEAR (face->yToGain (face->gainToY (g)), g, 1e-4);

    // Frequencies outside 20 Hz to 20 kHz are pinned to the plot's edges, so the node can still be
    // reached.
    EXPECT_FLOAT_EQ (face->nodePos (band (0, "peak", 25000, 0)).x, (float) P.getRight());
    EXPECT_FLOAT_EQ (face->nodePos (band (0, "peak", 10, 0)).x, (float) P.getX());
    EXPECT_FLOAT_EQ (face->nodePos (band (0, "notch", 1000, 9)).y, face->gainToY (0.0));   // no gain of its own
}

//==============================================================================
TEST_F (DawFaceEqCurves, OneCurvePerEnabledBandAndOneSumPerChannelInOrder)
{
    makeFace();
    // The 15 dB peak goes past the plot's top and the high-pass past its bottom, which the point
    // check below needs. The band on "left" is bypassed.
    face->setBands ({ band (0, "peak", 1000, 15), band (1, "hpf", 200, 0, 0.707, 24, "side"),
                      band (2, "peak", 3000, 4, 1, 6, "left", false), band (3, "high_shelf", 6000, 3, 1, 6, "mid"),
                      band (4, "peak", 300, -3, 1, 6, "side") });
    const auto painted = facekit::paint (*face);

    ASSERT_EQ (face->bandCurves.size(), 4u);
    EXPECT_EQ (face->bandCurves[0].id, 0);
    // Position and id part ways here: the bypassed band 2 has no curve, so the third curve belongs
    // to band 3.
    EXPECT_EQ (face->bandCurves[2].id, 3);

    ASSERT_EQ (face->chanCurves.size(), 3u);   // stereo, mid, side; the bypassed band's "left" has no sum
    // The sums come in channel order, stereo, mid, side, and not in the order of the bands, where
    // a side band precedes the mid one.
    EXPECT_EQ (face->chanCurves[0].channel, 0);
    EXPECT_EQ (face->chanCurves[1].channel, 1);
    EXPECT_EQ (face->chanCurves[2].channel, 2);
    EXPECT_EQ (face->chanCurves[2].colour, juce::Colour (0xffee7a2a));
    EXPECT_EQ (face->chanCurves[1].colour, juce::Colour (0xff2547c4));

    // The bypassed band's node is still drawn, filled with the background colour.
    const auto at = face->nodePos (face->bands[2]);
    EXPECT_TRUE (eqTestNear (painted.image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y + 6)), PelPalette::bg, 10));
    EXPECT_NE (facekit::find (painted.texts, "3"), nullptr);

    // Every point of a band's curve is the chain's own law at that x, limited to +-12 dB.
    const auto P = face->plotRect();
    // These two come before the bypassed band, so one index fits both the bands and their curves.
    for (int c : { 0, 1 })
    {
        const auto& b = face->bands[c];
        juce::Path::Iterator it (face->bandCurves[(size_t) c].line);
        int points = 0;

        while (it.next())
        {
            const auto k = (double) (it.x1 - (float) P.getX());
            // The plot spans three decades: the left edge is 20 Hz, the middle 20 × 10^1.5, about
            // 632 Hz, and the right edge 20 kHz.
            const auto f = 20.0 * std::pow (10.0, 3.0 * std::min (k / P.getWidth(), 1.0));
            const auto m = devicegraphs::eqLawMagDb (b.shape, b.freq, b.gain, b.q, b.slope, 48000.0, f);
            // 24 dB fill the height with 0 dB in the middle. Below -12 dB the point lies on the
            // floor, and above 12 dB it is held at the top.
            const auto y = m < -12.0 ? (double) P.getBottom() : P.getY() + P.getHeight() - P.getHeight() * (std::min (m, 12.0) + 12.0) / 24.0;
            EXPECT_NEAR (it.y1, y, 1e-3) << "band " << c << " at " << f;
            ++points;
        }

        // One point every 3 pixels and one at the left edge, so a plot 900 pixels wide would give
        // 301.
        EXPECT_EQ (points, P.getWidth() / 3 + 1);
    }
}

TEST_F (DawFaceEqCurves, TheCacheIsRebuiltOnlyWhenABandChanges)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 6), band (1, "low_shelf", 120, -3) });
    facekit::paint (*face);
    facekit::paint (*face);
    EXPECT_EQ (face->curveBuilds, 1);

    // One changed frequency is enough for one more build; the second band is fed as before.
    face->setBands ({ band (0, "peak", 1100, 6), band (1, "low_shelf", 120, -3) });
    facekit::paint (*face);
    EXPECT_EQ (face->curveBuilds, 2);
}

TEST_F (DawFaceEqCurves, ASideSumIsAThinOrangeLineBesideTheStereoGlassTrace)
{
    // One sum: drawn as the glass trace (in the accent colour), whatever its channel.
    makeFace (600, 300);
    face->setBands ({ band (0, "peak", 1000, 9, 0.5, 6, "side") });
    const auto single = facekit::paint (*face).image;

    // Finds the height of a curve at a given column. The points are 3 pixels apart on whole
    // pixels, so inside the plot one of them lies within a pixel of the column.
    const auto sumY = [&] (const juce::Path& path, int atX)
    {
        juce::Path::Iterator it (path);
        float best = 0.0f;

        while (it.next())
            if (std::abs (it.x1 - (float) atX) <= 1.0f)
                best = it.y1;

        return juce::roundToInt (best);
    };

    const int probeX = juce::roundToInt (face->freqToX (250));   // a flank, away from the node and its card
    const auto onSingle = single.getPixelAt (probeX, sumY (face->chanCurves[0].path, probeX));
    EXPECT_GT (onSingle.getGreen(), onSingle.getRed() + 30) << "the glass trace is accent-green";

    // Stereo and side: the side sum is orange.
    face->setBands ({ band (0, "peak", 1000, 9, 0.5, 6, "side"), band (1, "peak", 10000, -2, 1, 6, "stereo") });
    const auto both = facekit::paint (*face).image;
    ASSERT_EQ (face->chanCurves.size(), 2u);
    const auto onSide = both.getPixelAt (probeX, sumY (face->chanCurves[1].path, probeX));
    EXPECT_GT (onSide.getRed(), onSide.getBlue() + 30) << "the side sum is orange";
    const auto onStereo = both.getPixelAt (probeX, sumY (face->chanCurves[0].path, probeX));
    EXPECT_GT (onStereo.getGreen(), onStereo.getRed() + 30) << "the stereo sum stays a glass trace";
}

//==============================================================================
TEST_F (DawFaceEqTexts, FootCellTextsAndWidths)
{
    makeFace();
    face->setBands ({ band (0, "hpf", 80, 0, 1.0, 6), band (1, "peak", 1000, 3, 1.0), band (2, "peak", 4000, 3, 1.41),
                      band (3, "low_shelf", 100, 3) });
    // Nothing is selected yet, so Q and width have no value, while scale and output belong to the
    // whole face and show theirs.
    auto texts = face->footCellTexts();
    EXPECT_EQ (texts[0], std::make_pair (juce::String ("Q"), eqTestDash));
    EXPECT_EQ (texts[1], std::make_pair (juce::String ("WIDTH"), eqTestDash));
    EXPECT_EQ (texts[2].second, "100%");
    EXPECT_EQ (texts[3].second, "+0.0 dB");

    selectBand (0);
    texts = face->footCellTexts();
    // A 6 dB cut has no Q, although the band stores 1.0, and its second cell is named CORNER
    // instead of WIDTH.
    EXPECT_EQ (texts[0].second, eqTestDash);
    EXPECT_EQ (texts[1].first, "CORNER");

    face->bands.getReference (0).slope = 12;
    texts = face->footCellTexts();
    // From 12 dB on the stored Q counts again: 1.0 reads "flat" and 1.2 reads "peaked".
    EXPECT_EQ (texts[0].second, "1.00");
    EXPECT_EQ (texts[1], std::make_pair (juce::String ("CORNER"), juce::String ("flat")));
    face->bands.getReference (0).q = 1.2;
    EXPECT_EQ (face->footCellTexts()[1].second, "peaked");

    // A higher Q gives a narrower band, so 1.41 reads fewer octaves than 1.0. A shelf has no width
    // and shows the dash.
    EXPECT_EQ (EqGraph::widthValue (face->bands[1]), "1.9 oct");
    EXPECT_EQ (EqGraph::widthValue (face->bands[2]), "1.4 oct");
    EXPECT_EQ (EqGraph::widthValue (face->bands[3]), eqTestDash);

    // The painted foot shows the values.
    const auto painted = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (painted, "CORNER"), nullptr);
    EXPECT_NE (facekit::find (painted, "peaked"), nullptr);
    EXPECT_NE (facekit::find (painted, "100%"), nullptr);
    EXPECT_NE (facekit::find (painted, "+0.0 dB"), nullptr);
}

TEST_F (DawFaceEqTexts, APlainCutsQCellNeverLights)
{
    makeFace();
    face->setBands ({ band (0, "hpf", 80, 0, 1.0, 6) });
    selectBand (0);
    const auto q = face->layout().qCell;

    // Moves the pointer, paints, and cuts out the Q cell, so that changes elsewhere on the face
    // don't count. The point away from the cell lies in the padding.
    const auto qCellPicture = [&] (bool hovered)
    {
        const auto at = hovered ? centre (q) : juce::Point<float> (2, 2);
        face->mouseMove (ev (at, at, 1, false, {}));
        return facekit::paint (*face).image.getClippedImage (q);
    };

    const auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };

    // C++ leaves open which picture is made first. That does no harm, as each call places the
    // pointer itself before it paints.
    EXPECT_FALSE (differs (qCellPicture (false), qCellPicture (true))) << "a 6 dB cut's Q cell stays dim under the pointer";

    face->bands.getReference (0).slope = 12;
    EXPECT_TRUE (differs (qCellPicture (false), qCellPicture (true))) << "at 12 dB it lights under the pointer";
}

TEST_F (DawFaceEqTexts, ChannelTagsAndCardsThatTouchAreDropped)
{
    makeFace();
    // Bands 0 and 1 are close in frequency at the same gain, so their cards collide; band 2 is far
    // from both.
    face->setBands ({ band (0, "peak", 1000, 4, 1, 6, "side"), band (1, "peak", 1080, 4), band (2, "peak", 8000, -5, 1, 6, "side") });
    auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "8 kHz  SD"), nullptr);

    selectBand (0);
    const auto shown = face->visibleReadouts();
    ASSERT_FALSE (shown.empty());
    // The selected band comes first, so its card gets its place before the others and isn't the
    // one dropped.
    EXPECT_EQ (shown[0], 0);
    EXPECT_EQ (std::count (shown.begin(), shown.end(), 1), 0) << "the neighbour's card touches the large card";
    EXPECT_EQ (std::count (shown.begin(), shown.end(), 2), 1);

    // No two shown cards touch, with 3 px beside and 1 px above and below.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = 0; j < i; ++j)
        {
            // The second argument asks for the large card, which belongs to the selected band,
            // first in the list.
            const auto a = face->layoutReadout (face->bands[shown[i]], i == 0).card;
            const auto b = face->layoutReadout (face->bands[shown[j]], j == 0).card;
            EXPECT_FALSE (b.expanded (3, 1).intersects (a));
        }

    texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "1 kHz"), nullptr);
    EXPECT_EQ (facekit::find (texts, "1 kHz  SD"), nullptr) << "the selected band never shows its tag";

    makeFace (300, 120);
    face->setBands ({ band (0, "peak", 1000, 4) });
    // With a height of 120 the padding, head, gaps and foot leave the plot 64 pixels, and the face
    // then shows no cards, not even the frequency of its single band.
    EXPECT_LT (face->plotRect().getHeight(), 74);
    EXPECT_TRUE (face->visibleReadouts().empty());
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "1 kHz"), nullptr);
}

TEST_F (DawFaceEqTexts, TooltipTable)
{
    makeFace();
    // A 6 dB high-pass is selected, so the Q cell has to explain why it has no value. The peak
    // serves as the node to point at.
    face->setBands ({ band (0, "hpf", 60, 0, 1, 6), band (1, "peak", 1000, 3) });
    selectBand (0);
    const auto l = face->layout();
    const auto f = face->layoutFoot();
    // 5 kHz at -8 dB is far from both nodes, at 60 Hz and 1 kHz, so the plot's own offer answers.
    const juce::Point<int> empty (juce::roundToInt (face->freqToX (5000)), juce::roundToInt (face->gainToY (-8)));

    const std::pair<juce::Point<int>, juce::String> table[] = {
        { l.shapeCells[0].getCentre(), "Peak\nA bell: boosts or cuts around its frequency. Q sets how wide.\nClick to give the selected band this shape." },
        { l.channelCells[2].getCentre(), "Side\nThe selected band works on what is in the sides only - air or width without touching the centre." },
        { l.qCell.getCentre(), "Q\nThis cut has no Q at this slope: a 6 dB cut is a plain roll-off. Set the slope to 12 or steeper to shape its corner." },
        { f.scale.getCentre(), "Scale\nDrag to scale every band's gain at once, 0-200 %. It springs back to 100 % on release." },
        { f.output.getCentre(), "Output\nThe EQ's output trim in dB, for matching level after a boost or cut. Drag; double-click for 0." },
        { f.hold.getCentre(), "Hold\nFreeze the spectrum and label its peaks with note names, so a resonance can be found by ear and by name. Clicking the drawn spectrum does the same." },
        { node (1).roundToInt(), "Band\nDrag to move it in frequency and gain. Wheel changes Q, double-click removes it, right-click opens shape, slope, channel and bypass. Ctrl-drag to hear just this band while you move it." },
        { empty, "Add a band\nDouble-click anywhere on the curve to drop a new peak band at that frequency and gain." },
        { { 2, 2 }, {} },
    };

    for (const auto& [p, tip] : table)
    {
        EXPECT_EQ (face->tooltipAt (p), tip) << p.toString();
        EXPECT_EQ (face->zoneTipAt (p), tip);
    }

    // Ties the component's tooltip to the same lookup at the real pointer position, wherever that
    // is when the test runs.
    EXPECT_EQ (face->getTooltip(), face->tooltipAt (face->getMouseXYRelative()));

    // In the chain strip (zoom request set) the plot never offers to add a band.
    face->onZoom = [] {};
    EXPECT_EQ (face->tooltipAt (empty), juce::String());
}

TEST_F (DawFaceEqTexts, NodeColoursAndTheSoloWindow)
{
    makeFace();
    face->setBands ({ band (0, "peak", 1000, 3), band (1, "peak", 5000, -4, 1, 6, "stereo", false) });
    selectBand (0);
    auto plain = facekit::paint (*face).image;

    const auto at0 = node (0), at1 = node (1);
    // Sampled a few pixels below the centre, inside the node's fill. An active node is filled with
    // the band's colour, a bypassed one with the background.
    EXPECT_TRUE (eqTestNear (plain.getPixelAt (juce::roundToInt (at0.x), juce::roundToInt (at0.y + 7)), devicegraphs::dynBandColour (0)));
    EXPECT_TRUE (eqTestNear (plain.getPixelAt (juce::roundToInt (at1.x), juce::roundToInt (at1.y + 5)), PelPalette::bg, 10));

    // Ctrl-press holds the band's audition: the plot darkens outside its window only.
    face->mouseDown (ev (at0, at0, 1, false, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    // Without the audition running, the two pictures compared below would be the same.
    ASSERT_EQ (face->soloBand, 0);
    const auto solo = facekit::paint (*face).image;
    const auto P = face->plotRect();
    // One point near the left edge, far below the band at 1 kHz, and one in the node's own
    // neighbourhood, 3 pixels beside its column and clear of the node.
    const juce::Point<int> outside (P.getX() + 20, P.getY() + P.getHeight() / 4);
    const juce::Point<int> inside (juce::roundToInt (at0.x) + 3, P.getY() + 30);

    // The 8 makes the darkening a real step and not a rounding difference; inside the window each
    // channel may move by 2 at most.
    EXPECT_LT (eqTestBrightness (solo.getPixelAt (outside.x, outside.y)) + 8, eqTestBrightness (plain.getPixelAt (outside.x, outside.y)));
    EXPECT_TRUE (eqTestNear (solo.getPixelAt (inside.x, inside.y), plain.getPixelAt (inside.x, inside.y), 2));
    face->mouseUp (ev (at0, at0, 1, false, {}));
}
