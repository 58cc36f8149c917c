// The clipper's face: its node drags and double-click, the oversampling keys, the law it draws,
// the feed's echo skips, the read-outs and holds of its live samples, and its tooltips.
#include "daw/devices/faces/ClipFaceGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    class DawFaceDynamicsClip : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w = 900, int h = 300, bool hero = true)
        {
            log.clear();
            face = std::make_unique<ClipFaceGraph>();
            face->hero = hero;
            face->setSize (w, h);
            face->onClip = [this] (double v, bool final) { log.add ("clip " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onSoftness = [this] (double v, bool final) { log.add ("soft " + juce::String (v, 3) + (final ? " final" : " step")); };
            face->onOversample = [this] (int f) { log.add ("os " + juce::String (f)); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        juce::Point<float> node() const { return face->nodePos (face->layout()); }

        /** Press on the node, move through the points, release at the last. */
        void dragNode (std::initializer_list<juce::Point<float>> offsets)
        {
            const auto from = node();
            face->mouseDown (facekit::event (*face, from, from));
            auto at = from;

            for (auto o : offsets)
            {
                at = from + o;
                face->mouseDrag (facekit::event (*face, at, from, 1, true));
            }

            face->mouseUp (facekit::event (*face, at, from, 1, true, {}));
        }

        std::unique_ptr<ClipFaceGraph> face;
        facekit::CallLog log;
    };

    const juce::String clipMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    const juce::String clipDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
}

TEST_F (DawFaceDynamicsClip, NodeDragsPickTheirAxisAndKeepTheirRanges)
{
    makeFace();
    const auto plot = face->plotArea (face->layout());

    // A press that moves under 3 px either way sends nothing.
    dragNode ({ { 2.0f, -2.0f }, { -2.5f, 2.9f } });
    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face->dragMode, 0);

    // Mostly sideways first: a softness drag, even when it later moves vertically.
    dragNode ({ { 6.0f, 2.0f }, { 6.0f, 80.0f } });
    EXPECT_EQ (log.count ("clip"), 0);
    EXPECT_EQ (log.count ("soft"), 3);   // two moves and the release
    EXPECT_EQ (log.last(), "soft " + juce::String (6.0 / (0.6 * plot.getWidth()), 3) + " final");
    EXPECT_DOUBLE_EQ (face->clipDb, 0.0);

    // 0.6 of the plot's width is the whole softness range.
    face->softness = 0.0;
    log.clear();
    dragNode ({ { 0.3f * plot.getWidth(), 0.0f } });
    EXPECT_NEAR (face->softness, 0.5, 1.0e-4);
    face->softness = 0.0;

    // One plot height of vertical drag is 21 dB; the floor is -24 dB, or the start when lower.
    struct Case { double start; float dyPlots; double expected; };
    const Case cases[] = { { 0.0, 0.5f, -10.5 }, { -3.0, -0.5f, 0.0 }, { -6.0, 2.0f, -24.0 }, { -30.0, 1.0f, -30.0 },
                           { -30.0, -0.2f, -25.8 } };

    for (const auto& c : cases)
    {
        face->clipDb = c.start;
        log.clear();
        dragNode ({ { 0.0f, 4.0f }, { 0.0f, c.dyPlots * plot.getHeight() } });
        EXPECT_NEAR (face->clipDb, c.expected, 1.0e-3) << c.start << " " << c.dyPlots;
        EXPECT_EQ (log.count ("clip"), 3);
        EXPECT_TRUE (log.last().endsWith ("final"));
        EXPECT_EQ (log.count ("soft"), 0);
    }
}

TEST_F (DawFaceDynamicsClip, NodeSitsOnTheLawAndTheLawHoldsZeroDbfsWhenOversampled)
{
    makeFace();
    const auto plot = face->plotArea (face->layout());
    auto yOfDb = [&] (double v) { return plot.getY() + plot.getHeight() * (float) ((3.0 - juce::jmin (v, 3.0)) / 21.0); };

    face->clipDb = -6.0;
    face->softness = 0.0;
    EXPECT_NEAR (node().y, yOfDb (-6.0), 1.0e-3);
    EXPECT_NEAR (node().x, plot.getX() + plot.getWidth() * 12.0f / 30.0f, 1.0e-3);

    face->softness = 1.0;
    EXPECT_NEAR (node().y, yOfDb (-6.0 + 20.0 * std::log10 (0.75)), 1.0e-3);
    EXPECT_NEAR (20.0 * std::log10 (0.75), -2.5, 0.01);

    face->clipDb = -30.0;   // below the plot: bottom left
    EXPECT_EQ (node(), plot.getBottomLeft());

    // The law: hard, knee, sign kept; held at 0 dBFS when oversampled.
    const auto c = std::pow (10.0, -6.0 / 20.0);
    struct Law { double x, clip, soft; int os; double expected; };
    const Law laws[] = { { 0.2, -6.0, 0.0, 1, 0.2 }, { 0.9, -6.0, 0.0, 1, c }, { -0.9, -6.0, 0.0, 1, -c },
                         { 0.5 * c, -6.0, 0.5, 1, 0.5 * c }, { 1.5 * c, -6.0, 0.5, 1, c }, { c, -6.0, 0.5, 1, c * (1.0 - 0.5 / 4.0) },
                         { 2.0, 0.0, 0.0, 2, 1.0 }, { 2.0, 0.0, 0.5, 2, 1.0 }, { -3.0, 0.0, 0.0, 2, -1.0 }, { 1.2, 3.0, 0.0, 1, 1.2 } };

    for (const auto& l : laws)
        EXPECT_NEAR (clipFaceLaw (l.x, l.clip, l.soft, l.os), l.expected, 1.0e-9) << l.x << " " << l.clip << " " << l.os;

    // In 2×, an input above 0 dBFS at a 0 dB ceiling comes out at 0 dBFS on the knee.
    face->clipDb = 0.0;
    face->softness = 0.3;
    face->oversample = 2;
    EXPECT_NEAR (20.0 * std::log10 (clipFaceLaw (std::pow (10.0, 6.0 / 20.0), 0.0, 0.3, 2)), 0.0, 1.0e-9);
}

TEST_F (DawFaceDynamicsClip, DoubleClickKeysAndTags)
{
    makeFace();
    face->clipDb = -9.0;
    face->softness = 0.4;
    facekit::doubleClick (*face, node());
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "clip 0.00 final", "soft 0.000 final" }));
    EXPECT_DOUBLE_EQ (face->clipDb, 0.0);
    EXPECT_DOUBLE_EQ (face->softness, 0.0);

    const auto l = face->layout();
    log.clear();
    facekit::doubleClick (*face, l.offKey.getCentre().toFloat());
    EXPECT_TRUE (log.lines.empty());
    facekit::doubleClick (*face, l.shaveRow.getCentre().toFloat());
    EXPECT_EQ (log.last(), "zoom");

    log.clear();
    facekit::click (*face, l.doubleKey.getCentre().toFloat());
    EXPECT_EQ (face->oversample, 2);
    facekit::click (*face, l.offKey.getCentre().toFloat());
    EXPECT_EQ (face->oversample, 1);
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "os 2", "os 1" }));

    const auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "OFF"), nullptr);
    EXPECT_NE (facekit::find (texts, juce::String ("2") + juce::String (juce::CharPointer_UTF8 ("\xc3\x97"))), nullptr);

    // The drag tags: the clip level as a whole percentage, the softness as a percentage.
    const auto plot = face->plotArea (l);
    const auto from = node();
    face->mouseDown (facekit::event (*face, from, from));
    face->mouseDrag (facekit::event (*face, from + juce::Point<float> (0.0f, plot.getHeight() * 6.0f / 21.0f), from, 1, true));
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "50%"), nullptr);   // -6 dB
    face->mouseUp (facekit::event (*face, from, from, 1, true, {}));

    face->clipDb = 0.0;
    const auto again = node();
    face->mouseDown (facekit::event (*face, again, again));
    face->mouseDrag (facekit::event (*face, again + juce::Point<float> (0.6f * plot.getWidth() * 0.37f, 0.0f), again, 1, true));
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "37%"), nullptr);
    face->mouseUp (facekit::event (*face, again, again, 1, true, {}));
}

TEST_F (DawFaceDynamicsClip, FeedEchoSkipsAndDeckMoves)
{
    makeFace();
    face->setLiveParam ("clip_pct", 50.0);
    const auto halfDb = 20.0 * std::log10 (0.5);
    EXPECT_NEAR (face->clipDb, halfDb, 1.0e-9);

    for (int i = 0; i < 8; ++i)
    {
        face->setParams (0.0, 0.0, 1, true);   // still the old level
        EXPECT_NEAR (face->clipDb, halfDb, 1.0e-9) << i;
    }

    face->setParams (0.0, 0.0, 1, true);
    EXPECT_DOUBLE_EQ (face->clipDb, 0.0);

    // A matching value clears the count at once.
    face->setLiveParam ("softness", 0.7);
    face->setParams (0.0, 0.7, 1, true);
    EXPECT_EQ (face->softnessEchoSkips, 0);
    face->setParams (0.0, 0.1, 1, true);
    EXPECT_DOUBLE_EQ (face->softness, 0.1);

    // While the node is pressed the feed cannot move it, but oversample and enabled still land.
    face->mouseDown (facekit::event (*face, node(), node()));
    face->setParams (-12.0, 0.9, 2, false);
    EXPECT_DOUBLE_EQ (face->clipDb, 0.0);
    EXPECT_DOUBLE_EQ (face->softness, 0.1);
    EXPECT_EQ (face->oversample, 2);
    EXPECT_FALSE (face->enabled);
    face->mouseUp (facekit::event (*face, node(), node(), 1, false, {}));

    // Keys are compared whole; 0 % is the -80 dB floor.
    face->setLiveParam ("clip#0.clip_pct", 10.0);
    EXPECT_DOUBLE_EQ (face->clipDb, 0.0);
    face->setLiveParam ("clip_pct", 0.0);
    EXPECT_NEAR (face->clipDb, -80.0, 1.0e-9);
}

TEST_F (DawFaceDynamicsClip, SamplesHoldPeaksShaveHitsAndGoIdle)
{
    makeFace();

    // Silence: the column reads "—" three times.
    face->addSample (-130.0f, 0.0f, -130.0f, -130.0f);
    auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, clipDash), 3);

    // A hit of -2, -5, -3 dB that ends gives SHAVE −5.0 dB.
    face->addSample (-3.0f, -2.0f, -12.0f, -13.0f);
    face->addSample (-1.0f, -5.0f, -12.0f, -13.0f);
    face->addSample (-2.0f, -3.0f, -12.0f, -13.0f);
    EXPECT_TRUE (face->inHit);
    EXPECT_FLOAT_EQ (face->lastShave, 0.0f);
    face->addSample (-8.0f, -0.04f, -12.0f, -13.0f);
    EXPECT_FALSE (face->inHit);
    EXPECT_FLOAT_EQ (face->lastShave, 5.0f);
    EXPECT_EQ (face->rowTexts()[0].second, clipMinus + "5.0 dB");
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), clipMinus + "5.0 dB"), nullptr);

    const std::pair<float, const char*> db[] = { { -12.0f, "12.0" }, { 6.0f, "+6.0" }, { 0.04f, "0.0" }, { -0.05f, "0.0" } };

    for (const auto& [v, text] : db)
        EXPECT_EQ (ClipFaceGraph::dbText (v), (v < -0.05f ? clipMinus : juce::String()) + text) << v;

    // Held peaks stay 45 samples after their last rise, then fall 0.13333334 dB per sample.
    makeFace();
    face->addSample (-1.0f, -2.0f, -10.0f, -11.0f);   // out -3
    EXPECT_FLOAT_EQ (face->heldInDb, -1.0f);
    EXPECT_FLOAT_EQ (face->heldOutDb, -3.0f);

    for (int i = 1; i <= 45; ++i)
        face->addSample (-40.0f, 0.0f, -40.0f, -40.0f);

    EXPECT_FLOAT_EQ (face->heldInDb, -1.0f);
    EXPECT_FLOAT_EQ (face->heldOutDb, -3.0f);
    face->addSample (-40.0f, 0.0f, -40.0f, -40.0f);
    EXPECT_NEAR (face->heldInDb, -1.0f - 0.13333334f, 1.0e-5);
    face->addSample (-40.0f, 0.0f, -40.0f, -40.0f);
    EXPECT_NEAR (face->heldOutDb, -3.0f - 2.0f * 0.13333334f, 1.0e-5);

    // The averages keep the newest 45; the dots the newest 20.
    EXPECT_EQ (face->inAvgHistory.size(), 45);
    EXPECT_FLOAT_EQ (face->inAvgDb, -40.0f);
    EXPECT_EQ (face->dots.size(), 20);

    // Idle: after more than 21 quiet samples in a row nothing repaints; a loud one repaints the
    // card and the column only.
    makeFace();
    const auto repaints = facekit::countRepaints (*face);
    int painted = 0;

    for (int i = 0; i < 40; ++i)
    {
        const auto before = *repaints;
        face->addSample (-30.0f, 0.0f, -35.0f, -35.0f);
        painted += *repaints > before ? 1 : 0;
    }

    EXPECT_EQ (painted, 22);
    const auto before = *repaints;
    face->addSample (-10.0f, 0.0f, -14.0f, -14.0f);
    EXPECT_EQ (*repaints - before, 2);
    EXPECT_EQ (face->quietTicks, 0);
    face->setCachedComponentImage (nullptr);

    // Disabled: the inputs count as silence.
    face->enabled = false;
    face->addSample (-3.0f, -6.0f, -10.0f, -10.0f);
    EXPECT_FLOAT_EQ (face->dots.getLast().first, -120.0f);
    EXPECT_FLOAT_EQ (face->inAvgHistory.getLast(), -120.0f);
}

TEST_F (DawFaceDynamicsClip, TooltipsOnlyInHeroAndTheScopeShowsOnlyLinesWhenSilent)
{
    makeFace();
    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (node().toInt()),
               "The knee\nDrag up or down for Clip (the ceiling), sideways for Softness (how far under the ceiling it "
               "starts to bend); double-click for 100 % and a brickwall.");
    EXPECT_EQ (face->tooltipAt (l.shaveRow.getCentre()), "Shave\nWhat the last hit lost: the most the clip took off it, in dB.");
    EXPECT_TRUE (face->tooltipAt (l.offKey.getCentre()).startsWith ("Oversample\n"));
    EXPECT_TRUE (face->tooltipAt (l.wonRow.getCentre()).startsWith ("Won\n"));
    EXPECT_TRUE (face->tooltipAt (l.peakRow.getCentre()).startsWith ("Peak out\n"));
    EXPECT_TRUE (face->tooltipAt (l.scope.getCentre()).startsWith ("Scope\n"));
    EXPECT_TRUE (face->tooltipAt (l.knee.getTopLeft() + juce::Point<int> (2, 2)).startsWith ("The knee\nLevel in"));
    EXPECT_EQ (face->zoneTipAt (l.shaveRow.getCentre()), face->tooltipAt (l.shaveRow.getCentre()));

    face->hero = false;

    for (auto p : { node().toInt(), l.shaveRow.getCentre(), l.offKey.getCentre(), l.scope.getCentre() })
        EXPECT_TRUE (face->tooltipAt (p).isEmpty());

    // hitTest: the node, the keys, the card and the column only.
    EXPECT_TRUE (face->hitTest (l.scope.getCentreX(), l.scope.getCentreY()));
    EXPECT_TRUE (face->hitTest (l.wonRow.getCentreX(), l.wonRow.getCentreY()));
    EXPECT_FALSE (face->hitTest (1, 1));

    // A silent scope: only its lines, the same picture at every tick.
    makeFace (900, 300, false);
    face->addSample (-130.0f, 0.0f, -130.0f, -130.0f);
    const auto first = facekit::paint (*face).image;
    face->addSample (-130.0f, 0.0f, -130.0f, -130.0f);
    const auto second = facekit::paint (*face).image;
    int redPixels = 0, differing = 0;

    for (int y = l.scope.getY() + 3; y < l.scope.getBottom() - 3; ++y)
        for (int x = l.scope.getX() + 3; x < l.scope.getRight() - 3; ++x)
        {
            const auto c = first.getPixelAt (x, y);
            redPixels += (c.getRed() > 120 && c.getRed() > 2 * c.getGreen()) ? 1 : 0;
            differing += c != second.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_EQ (redPixels, 0);
    EXPECT_EQ (differing, 0);

    // A loud one cuts: red appears in the scope.
    face->clipDb = -6.0;
    face->addSample (0.0f, -6.0f, -6.0f, -9.0f);
    const auto loud = facekit::paint (*face).image;
    redPixels = 0;

    for (int y = l.scope.getY() + 3; y < l.scope.getBottom() - 3; ++y)
        for (int x = l.scope.getX() + 3; x < l.scope.getRight() - 3; ++x)
        {
            const auto c = loud.getPixelAt (x, y);
            redPixels += (c.getRed() > 120 && c.getRed() > 2 * c.getGreen()) ? 1 : 0;
        }

    EXPECT_GT (redPixels, 50);

    // The node disc is amber at its position.
    const auto at = face->nodePos (face->layout()).toInt();
    const auto disc = loud.getPixelAt (at.x, at.y);
    EXPECT_EQ (disc, juce::Colour (0xffe8913a));
}
