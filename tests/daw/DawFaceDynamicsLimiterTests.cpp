// The limiter's face: its style pads, the reduction scale, the GAIN spot and the deck, the
// loudness row, and how its live samples fill the histories and holds.
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    class DawFaceDynamicsLimiter : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w, int h, bool hero = false)
        {
            log.clear();
            face = std::make_unique<LimiterGraph>();
            face->hero = hero;
            face->setSize (w, h);
            face->onStyle = [this] (int s) { log.add ("style " + juce::String (s)); };
        }

        std::unique_ptr<LimiterGraph> face;
        facekit::CallLog log;
    };

    juce::Colour limTestPixel (const juce::Image& image, juce::Point<int> p)
    {
        return image.getPixelAt (p.x, p.y);
    }
}

TEST_F (DawFaceDynamicsLimiter, PadsRunCleanLoudGlueAndSendTheirStyles)
{
    makeFace (600, 220);
    const auto l = face->layout();
    const int styles[] = { 0, 2, 1 };
    const char* labels[] = { "CLEAN", "LOUD", "GLUE" };

    for (int pad = 0; pad < 3; ++pad)
    {
        EXPECT_EQ (juce::String (limPadLabel (pad)), labels[pad]);
        EXPECT_EQ (face->padAt (l.pads[(size_t) pad].getCentre()), pad);

        face->heroState.style = styles[pad];   // already lit: the pick is still sent
        facekit::click (*face, l.pads[(size_t) pad].getCentre().toFloat());
        EXPECT_EQ (log.last(), "style " + juce::String (styles[pad]));
    }

    // The pads from the top are in that order.
    EXPECT_LT (l.pads[0].getY(), l.pads[1].getY());
    EXPECT_LT (l.pads[1].getY(), l.pads[2].getY());

    face->heroState.style = 0;
    facekit::click (*face, l.pads[1].getCentre().toFloat());
    EXPECT_EQ (face->heroState.style, 2);

    // A drag from a pad back onto it sends nothing.
    log.clear();
    facekit::drag (*face, l.pads[2].getCentre().toFloat(), l.pads[2].getCentre().toFloat() + juce::Point<float> (2, 1));
    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face->heroState.style, 2);

    // Only the pads take clicks.
    const juce::Point<int> spots[] = { l.graph.getCentre(), l.meterColumn.getCentre(), l.gainKnob.getCentre(),
                                       l.loudnessRow.getCentre() };

    for (auto p : spots)
        EXPECT_FALSE (face->hitTest (p.x, p.y)) << p.toString();

    for (const auto& pad : l.pads)
        EXPECT_TRUE (face->hitTest (pad.getCentre().x, pad.getCentre().y));
}

TEST_F (DawFaceDynamicsLimiter, ReductionFillsTwelveDecibelsAndTheScaleSpansPlusThreeToMinusEighteen)
{
    const std::pair<double, float> fractions[] = { { 0.0, 0.0f }, { 0.5, 0.0f }, { -6.0, 0.5f }, { -12.0, 1.0f },
                                                   { -20.0, 1.0f } };

    for (const auto& [gain, expected] : fractions)
        EXPECT_FLOAT_EQ (limReductionFraction (gain), expected) << gain;

    const std::pair<double, float> levels[] = { { 3.0, 0.0f }, { 9.0, 0.0f }, { 0.0, 3.0f }, { -18.0, 21.0f },
                                                { -40.0, 21.0f } };

    for (const auto& [db, y] : levels)
        EXPECT_NEAR (limLevelY (0.0f, 21.0f, db), y, 1.0e-4) << db;

    // Painted: a 12 dB reduction reaches the bottom of the graph in red; no reduction leaves the
    // top of the graph free of red.
    makeFace (600, 220);

    for (int i = 0; i < 30; ++i)
        face->addSample (-3.0f, -14.0f, -14.0f);

    const auto l = face->layout();
    const auto full = facekit::paint (*face).image;
    const auto nearBottom = juce::Point<int> (l.graph.getRight() - 6, l.graph.getBottom() - 4);
    const auto red = limTestPixel (full, nearBottom);
    EXPECT_GT (red.getRed(), 100);
    EXPECT_GT (red.getRed(), red.getGreen() * 2);

    makeFace (600, 220);

    for (int i = 0; i < 30; ++i)
        face->addSample (-3.0f, 0.0f, 0.0f);

    const auto none = limTestPixel (facekit::paint (*face).image, { l.graph.getRight() - 6, l.graph.getY() + 6 });
    EXPECT_LT (none.getRed(), 120);
}

TEST_F (DawFaceDynamicsLimiter, GainSpotAndDeck)
{
    makeFace (900, 260);

    // Without the deck: no slots.
    EXPECT_TRUE (face->faceSlots().isEmpty());

    facekit::fillDeck (*face, { "gain_db", "ceiling_dbtp", "release_ms", "lookahead_ms" },
                       { "GAIN", "CEILING", "RELEASE", "LOOK" }, [] (const juce::String&) { return juce::String ("1.0"); });
    const auto l = face->layout();
    const auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 4);
    EXPECT_EQ (slots[0].key, "gain_db");
    EXPECT_EQ (slots[0].knobArea, l.gainKnob);
    EXPECT_EQ (slots[0].valueArea, l.gainValue);
    EXPECT_EQ (slots[0].captionArea, l.gainCaption);
    EXPECT_EQ (slots[1].key, "ceiling_dbtp");
    EXPECT_EQ (slots[2].key, "release_ms");
    EXPECT_EQ (slots[3].key, "lookahead_ms");

    // The other three are centred under the graph, each column at most three knob sizes wide.
    const auto first = slots[1].knobArea.getUnion (slots[1].valueArea).getUnion (slots[1].captionArea);
    const auto last = slots[3].knobArea.getUnion (slots[3].valueArea).getUnion (slots[3].captionArea);
    EXPECT_NEAR ((first.getX() + last.getRight()) / 2.0, l.deck.getCentreX(), 2.0);

    for (int i = 1; i < 4; ++i)
    {
        EXPECT_TRUE (l.deck.contains (slots[i].knobArea)) << i;
        EXPECT_LE (slots[i].valueArea.getWidth(), 3 * l.deckKnob);
    }

    EXPECT_EQ (l.deck.getX(), l.graph.getX());
    EXPECT_GE (l.deck.getY(), l.graph.getBottom());

    // Without "gain_db" the ceiling leads and no slot sits on the GAIN spot.
    facekit::fillDeck (*face, { "release_ms", "ceiling_dbtp" }, {}, {});
    const auto two = face->faceSlots();
    ASSERT_EQ (two.size(), 2);
    EXPECT_EQ (two[0].key, "ceiling_dbtp");
    EXPECT_EQ (two[0].caption, "CEILING_DBTP");
}

TEST_F (DawFaceDynamicsLimiter, LoudnessRowShowsTheTargetOnlyOnTheMasterAndInfBelowTheFloor)
{
    makeFace (900, 260);
    face->heroState.loudness = -9.44f;
    face->addSample (-2.0f, -3.0f, -3.0f);
    face->addSample (-2.0f, -3.0f, -3.0f);

    auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "-9.4"), nullptr);
    EXPECT_NE (facekit::find (texts, "LUFS"), nullptr);

    for (const auto& item : texts)
        EXPECT_FALSE (item.text.startsWith ("TARGET")) << item.text;

    face->heroState.showTarget = true;
    texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "TARGET -14"), nullptr);

    face->heroState.target = -9.6;
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "TARGET -10"), nullptr);

    // The loudness row's texts sit in the row.
    const auto l = face->layout();
    EXPECT_TRUE (l.loudnessRow.contains (facekit::find (texts, "LUFS")->area.getCentre()));

    const std::pair<double, const char*> loud[] = { { -69.0, "-INF" }, { -70.0, "-INF" }, { -68.95, "-69.0" }, { -14.04, "-14.0" } };

    for (const auto& [v, text] : loud)
        EXPECT_EQ (limLoudnessText (v), text) << v;

    const std::pair<double, const char*> levels[] = { { -99.0, "-INF" }, { -120.0, "-INF" }, { -98.9, "-98.9" }, { 0.0, "0.0" } };

    for (const auto& [v, text] : levels)
        EXPECT_EQ (limLevelText (v), text) << v;

    // A silent input reads -INF at IN and OUT; the GR number reads 0.0 under 0.05 dB.
    makeFace (900, 260);
    face->addSample (-120.0f, -0.04f, 0.0f);
    texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "-INF"), 3);   // IN, OUT and the loudness
    EXPECT_NE (facekit::find (texts, "0.0"), nullptr);
}

TEST_F (DawFaceDynamicsLimiter, PadPixelsLitAgainstUnlit)
{
    makeFace (600, 220);
    face->heroState.style = 2;   // LOUD, the middle pad
    const auto l = face->layout();
    const auto image = facekit::paint (*face).image;
    // On each pad's outline, at its left edge half way down.
    auto edge = [&] (int pad) { return limTestPixel (image, { l.pads[(size_t) pad].getX(), l.pads[(size_t) pad].getCentreY() }); };
    const auto accent = PelPalette::accent;
    const auto lit = edge (1);
    const auto unlit = edge (0);

    auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };

    EXPECT_LT (distance (lit, accent), distance (unlit, accent));
    EXPECT_GT (lit.getGreen(), unlit.getGreen() + 80);
}

TEST_F (DawFaceDynamicsLimiter, SamplesFillHistoriesAndHolds)
{
    makeFace (600, 220);

    // The reduction hold falls 0.018333334 dB per sample, the input hold 1.8 dB per sample.
    face->addSample (-1.0f, -6.0f, -8.0f);
    EXPECT_FLOAT_EQ (face->heroState.grHold, 6.0f);
    EXPECT_FLOAT_EQ (face->heldInputDb, -1.0f);
    EXPECT_FLOAT_EQ (face->innerGrHistory.getLast(), -6.0f);

    for (int i = 1; i <= 30; ++i)
    {
        face->addSample (-60.0f, 0.0f, 0.0f);
        EXPECT_NEAR (face->heroState.grHold, 6.0f - 0.018333334f * (float) i, 1.0e-4) << i;
        EXPECT_NEAR (face->heldInputDb, juce::jmax (-60.0f, -1.0f - 1.8f * (float) i), 1.0e-3) << i;
    }

    EXPECT_NEAR (face->heroState.grHold, 6.0f - 0.55f, 1.0e-3);   // 0.55 dB in a second
    EXPECT_NEAR (face->heroState.inputSlowHold, -1.0f - 30.0f * 0.07333334f, 1.0e-3);

    // The inner band: max(gain change, min(second reading, 0)).
    const std::tuple<float, float, float> inner[] = { { -3.0f, -8.0f, -3.0f }, { -6.0f, -2.0f, -2.0f },
                                                      { -4.0f, 3.0f, 0.0f }, { 0.0f, -1.0f, 0.0f } };

    for (const auto& [gain, env, expected] : inner)
    {
        face->addSample (-6.0f, gain, env);
        EXPECT_FLOAT_EQ (face->innerGrHistory.getLast(), expected) << gain << " " << env;
    }

    // Each history keeps its newest 220.
    for (int i = 0; i < 300; ++i)
        face->addSample (-10.0f, -0.01f * (float) i, 0.0f);

    EXPECT_EQ (face->grHistory.size(), 220);
    EXPECT_EQ (face->inputHistory.size(), 220);
    EXPECT_EQ (face->innerGrHistory.size(), 220);
    EXPECT_FLOAT_EQ (face->grHistory.getLast(), -2.99f);
    EXPECT_FLOAT_EQ (face->grHistory.getFirst(), -0.80f);

    // Disabled: the histories empty, the hold and loudness reset; every sample repaints.
    face->heroState.loudness = -11.0f;
    face->heroState.outputHold = -3.0f;
    face->enabled = false;
    const auto repaints = facekit::countRepaints (*face);
    const auto installed = *repaints;
    face->addSample (-3.0f, -5.0f, -5.0f);
    EXPECT_TRUE (face->grHistory.isEmpty());
    EXPECT_TRUE (face->inputHistory.isEmpty());
    EXPECT_TRUE (face->innerGrHistory.isEmpty());
    EXPECT_FLOAT_EQ (face->heroState.grHold, 0.0f);
    EXPECT_FLOAT_EQ (face->heroState.loudness, -70.0f);
    EXPECT_FLOAT_EQ (face->heroState.outputHold, -120.0f);

    face->heroState.loudness = -12.0f;   // with nothing held the owner's reading stays
    face->addSample (-3.0f, -5.0f, -5.0f);
    EXPECT_FLOAT_EQ (face->heroState.loudness, -12.0f);
    EXPECT_EQ (*repaints - installed, 2);
    face->setCachedComponentImage (nullptr);
}
