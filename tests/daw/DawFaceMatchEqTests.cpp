// The match EQ's read-only face: its layout, the texts it paints and when it repaints.
#include "daw/devices/faces/MatchEqGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // Paints the match EQ face into recorded texts and images and compares them with the
    // rectangles that matchEqFaceLayout gives for the same bounds. The layout call is the link
    // between the tests: what is painted is looked for inside its card and plot. Content goes in
    // through setBands and setBackdrop, and each change is followed by a fresh paint or a look at
    // the repaint counter. Sizes sit on both sides of the widths and heights at which the card or
    // the plot disappears.
    class DawFaceMatchEq : public qtest::TempHomeTest {};

    /** Whether a recorded text of that content lies in the card. */
    bool faceMatchEqInCard (const facekit::Texts& texts, const juce::String& text, juce::Rectangle<int> card)
    {
        // Matches the whole text and the centre of its area, because a bare digit such as "2" says
        // little unless it is known to stand in the card.
        for (const auto& item : texts)
            if (item.text == text && card.contains (item.area.getCentre()))
                return true;

        return false;
    }

}

TEST_F (DawFaceMatchEq, ItNamesTheBiggestMoveAndCountsTheBands)
{
    MatchEqGraph face;
    face.setSize (600, 300);
    face.setBands ({}, true);

    const auto empty = facekit::paintedTexts (face);
    const auto layout = matchEqFaceLayout (face.getLocalBounds(), false);
    ASSERT_FALSE (layout.card.isEmpty());
    EXPECT_EQ (layout.card.getWidth(), 112);
    ASSERT_NE (facekit::find (empty, juce::String::fromUTF8 ("READ-ONLY · AGENT MATCH")), nullptr);
    ASSERT_NE (facekit::find (empty, "BIGGEST MOVE"), nullptr);
    ASSERT_NE (facekit::find (empty, "AT"), nullptr);
    ASSERT_NE (facekit::find (empty, "BANDS"), nullptr);
    ASSERT_NE (facekit::find (empty, "+0.0"), nullptr);
    ASSERT_NE (facekit::find (empty, "1.0K"), nullptr);
    EXPECT_TRUE (layout.card.contains (facekit::find (empty, "1.0K")->area.getCentre()));
    EXPECT_TRUE (faceMatchEqInCard (empty, "0", layout.card));
    // The scale labels must appear exactly once. "1k" on the axis is a different text from the
    // card's "1.0K", so the two counts don't mix.
    EXPECT_EQ (facekit::count (empty, "+12"), 1);
    EXPECT_EQ (facekit::count (empty, "-12"), 1);
    EXPECT_EQ (facekit::count (empty, "1k"), 1);

    // Ticks: bands of 0 dB leave the curve flat, so only their ticks tell the pictures apart.
    const auto plot = layout.plot;
    // Half the plot's height is where 0 dB lies on a scale from -12 to +12. The lambda below reads
    // 2 px above it, clear of the flat curve's centre; 200 Hz falls at log10(10) / 3, a third of
    // the width.
    const int middle = (int) ((float) plot.getBottom() - (float) plot.getHeight() * 0.5f);
    const auto atMiddle = [&] (const juce::Image& image, double hz)
    { return image.getPixelAt ((int) (plot.getX() + plot.getWidth() * std::log10 (hz / 20.0) / 3.0), middle - 2); };
    const auto flat = facekit::paint (face).image;
    // A band with no gain changes the picture at its own frequency and leaves 3000 Hz as it was,
    // so the difference can't come from a curve that moved as a whole.
    face.setBands (juce::Array<MatchEqGraph::Band> { MatchEqGraph::Band { 200.0, 0.0, 1.0 } }, true);
    const auto ticked = facekit::paint (face).image;
    EXPECT_NE (atMiddle (ticked, 200.0), atMiddle (flat, 200.0));
    EXPECT_EQ (atMiddle (ticked, 3000.0), atMiddle (flat, 3000.0));

    // Both moves are 3 dB in size. The tie goes to the earlier band, so the card names +3.0 at 200
    // and the cut's text is absent.
    juce::Array<MatchEqGraph::Band> two { MatchEqGraph::Band { 200.0, 3.0, 1.0 }, MatchEqGraph::Band { 4000.0, -3.0, 1.0 } };
    face.setBands (two, true);
    const auto picture = facekit::paint (face);
    EXPECT_NE (facekit::find (picture.texts, "+3.0"), nullptr);
    EXPECT_EQ (facekit::find (picture.texts, "-3.0"), nullptr);
    EXPECT_NE (facekit::find (picture.texts, "200"), nullptr);
    EXPECT_TRUE (faceMatchEqInCard (picture.texts, "2", layout.card));

    // A cut as the biggest move shows a minus sign; five bands are counted.
    juce::Array<MatchEqGraph::Band> five { MatchEqGraph::Band { 100.0, 1.0, 1.0 }, MatchEqGraph::Band { 300.0, -4.5, 1.0 }, MatchEqGraph::Band { 1200.0, 2.0, 1.0 },
                                           MatchEqGraph::Band { 5000.0, 4.5, 1.0 }, MatchEqGraph::Band { 12000.0, -1.0, 1.0 } };
    // Size counts without its sign: -4.5 at 300 Hz ties with +4.5 at 5000 Hz, and again the
    // earlier band is named.
    face.setBands (five, true);
    const auto cut = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (cut, "-4.5"), nullptr);
    EXPECT_NE (facekit::find (cut, "300"), nullptr);
    EXPECT_TRUE (faceMatchEqInCard (cut, "5", layout.card));
}

TEST_F (DawFaceMatchEq, NarrowAndLowFacesDropTheCardAndThePlot)
{
    const auto at239 = matchEqFaceLayout ({ 0, 0, 239, 120 }, false);
    EXPECT_TRUE (at239.card.isEmpty());
    EXPECT_FALSE (at239.plot.isEmpty());
    // The widths fit two rules: with false a quarter of the width but at least 72 (240 gives 72,
    // 400 gives 100), with true a fifth held between 150 and 230 (600 gives 150, 1000 gives 200,
    // 1500 gives 230).
    EXPECT_EQ (matchEqFaceLayout ({ 0, 0, 240, 120 }, false).card.getWidth(), 72);
    EXPECT_EQ (matchEqFaceLayout ({ 0, 0, 400, 120 }, false).card.getWidth(), 100);
    EXPECT_EQ (matchEqFaceLayout ({ 0, 0, 600, 300 }, true).card.getWidth(), 150);
    EXPECT_EQ (matchEqFaceLayout ({ 0, 0, 1000, 300 }, true).card.getWidth(), 200);
    EXPECT_EQ (matchEqFaceLayout ({ 0, 0, 1500, 300 }, true).card.getWidth(), 230);
    EXPECT_TRUE (matchEqFaceLayout ({ 0, 0, 600, 42 }, false).plot.isEmpty());
    EXPECT_FALSE (matchEqFaceLayout ({ 0, 0, 600, 43 }, false).plot.isEmpty());

    MatchEqGraph face;
    face.setSize (239, 120);
    const auto texts = facekit::paintedTexts (face);
    const auto* move = facekit::find (texts, "+0.0");
    ASSERT_NE (move, nullptr);
    // Without a card the move is written into the plot's top right corner: 60 px wide, ending 4 px
    // before the plot's right edge.
    EXPECT_EQ (move->area, juce::Rectangle<int> (at239.plot.getRight() - 64, at239.plot.getY() + 14, 60, 13));
    EXPECT_EQ (facekit::find (texts, "BIGGEST MOVE"), nullptr);

    // The move text is the accent colour: paint it alone on black and find accent pixels there.
    const auto picture = facekit::paint (face).image;
    bool accentSeen = false;

    for (int y = move->area.getY(); y < move->area.getBottom(); ++y)
        for (int x = move->area.getX(); x < move->area.getRight(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            // Green must lead red by more than 60, so white or grey text doesn't count as accent.
            // One such pixel is enough, which leaves room for smoothed glyph edges.
            accentSeen = accentSeen || (p.getGreen() > 120 && p.getGreen() > p.getRed() + 60);
        }

    EXPECT_TRUE (accentSeen);

    face.setSize (600, 42);
    EXPECT_TRUE (facekit::paintedTexts (face).empty());
}

TEST_F (DawFaceMatchEq, ItRepaintsForNewBandsAndChangedSpectraOnlyAndTakesNoClicks)
{
    juce::Component window;
    window.setSize (600, 300);
    window.setVisible (true);
    MatchEqGraph face;
    face.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (face);

    // Both start as true so that the false results must have been written by the call.
    bool clicks = true, childClicks = true;
    face.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (window.getComponentAt (300, 150), &window);

    const auto repaints = facekit::countRepaints (face);
    juce::Array<float> spectrum { -40.0f, -30.0f, -35.0f };
    // Compares the counter around one change and asks for a rise, not for an exact number of
    // repaints.
    const auto asksRepaint = [&] (const std::function<void()>& change)
    {
        const auto before = *repaints;
        change();
        return *repaints > before;
    };

    EXPECT_TRUE (asksRepaint ([&] { face.setBackdrop (spectrum); }));
    EXPECT_FALSE (asksRepaint ([&] { face.setBackdrop (spectrum); }));
    EXPECT_TRUE (asksRepaint ([&] { face.setBands ({}, true); }));
    // Bands repaint even when the new list equals the old one, while an equal spectrum does not.
    EXPECT_TRUE (asksRepaint ([&] { face.setBands ({}, true); }));
    spectrum.set (1, -31.0f);
    EXPECT_TRUE (asksRepaint ([&] { face.setBackdrop (spectrum); }));
    // The first three values stay equal here, so a comparison that ignored the length would miss
    // this change.
    spectrum.add (-50.0f);
    EXPECT_TRUE (asksRepaint ([&] { face.setBackdrop (spectrum); }));
    EXPECT_EQ (face.backdrop, spectrum);
    face.setCachedComponentImage (nullptr);
}
