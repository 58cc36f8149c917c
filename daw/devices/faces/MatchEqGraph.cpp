/*
 * Lays out and paints a read-only equaliser picture from bands and a spectrum that the owner
 * pushes in. The setters copy that data and ask for a repaint. Painting takes its rectangles from
 * matchEqFaceLayout, stops after the bare screen if the plot is empty, then draws spectrum, grid,
 * summed curve and band ticks in that order. The strongest band goes on a card at the right or,
 * without a card, into the plot's corner.
 */
#include "MatchEqGraph.h"

#include "FacePainters.h"
#include "FaceReadouts.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

// Takes the card's width off the right edge first and gives the plot the rest, less a label margin
// of up to 20 px. At 400 x 200 without hero the card is 100 px wide, 4 px separate it from the
// plot, and the plot is 270 x 173 starting 23 px in. The jmin and jmax calls keep sizes from going
// negative in tiny bounds.
MatchEqFaceLayout matchEqFaceLayout (juce::Rectangle<int> bounds, bool hero)
{
    MatchEqFaceLayout l;
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    l.wide = hero && w >= 560;

    const int avail = juce::jmax (h - 8, 0);
    const int topInset = juce::jmin (avail, 6);
    const int plotTop = y + topInset + 4;
    int plotHeight = avail - topInset;
    plotHeight -= juce::jmin (plotHeight, 13);

    const int left = x + 3;
    int room = juce::jmax (w - 6, 0);
    int cardWidth = 0, between = 0;

    if (l.wide)
    {
        // A fifth of 750 is 150, so the width doesn't jump where the two cases meet.
        cardWidth = w < 750 ? 150 : juce::jmin (w / 5, 230);
        l.textInset = 20;
        between = 8;
    }
    else if (w >= 240)
    {
        // A quarter of the width, but at least 72: 240 px gives 72, 400 px gives 100. Below 240 px
        // cardWidth stays 0 and there is no card.
        cardWidth = w < 440 ? juce::jmax (w / 4, 72) : 112;
        l.textInset = w < 440 ? 16 : 20;
        between = w < 440 ? 4 : 6;
    }

    if (cardWidth > 0)
    {
        cardWidth = juce::jmin (cardWidth, room);
        l.card = { left + room - cardWidth, plotTop, cardWidth, plotHeight };
        room -= cardWidth;
        room -= juce::jmin (between, room);
    }

    const int labelMargin = juce::jmin (room, 20);

    if (room - labelMargin < 16 || plotHeight < 16)
    {
        // The card was already placed, so it is cleared too; an empty plot then always comes with
        // an empty card.
        l.card = {};
        return l;
    }

    l.plot = { left + labelMargin, plotTop, room - labelMargin, plotHeight };
    return l;
}

MatchEqGraph::MatchEqGraph()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

MatchEqGraph::~MatchEqGraph() = default;

void MatchEqGraph::setBands (const juce::Array<Band>& newBands, bool isEnabled)
{
    bands = newBands;
    enabled = isEnabled;
    repaint();
}

void MatchEqGraph::setBackdrop (const juce::Array<float>& spectrum)
{
    // An unchanged spectrum costs a comparison instead of a repaint.
    if (spectrum == backdrop)
        return;

    backdrop = spectrum;
    repaint();
}

MatchEqGraph::Band MatchEqGraph::biggestMove() const
{
    // The placeholder has 0 dB gain and the comparison is strict, so bands that are all at 0 dB
    // also return this 1000 Hz entry and not one of their own.
    Band best { 1000.0, 0.0, 0.7 };

    for (const auto& band : bands)
        if (std::abs (band.gain) > std::abs (best.gain))
            best = band;

    return best;
}

void MatchEqGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);

    const auto l = matchEqFaceLayout (getLocalBounds(), hero);

    if (l.plot.isEmpty())
        return;

    const auto plot = l.plot;
    const auto pf = plot.toFloat();
    const float s = enabled ? 1.0f : 0.4f;
    const auto pale = facecolours::pale;
    // Maps +12 dB to the top, 0 to the middle and -12 to the bottom; in a plot 240 px high +6 dB
    // lies 60 px below the top. Larger sums are clamped, so the curve flattens at the edge instead
    // of leaving the plot.
    const auto yOf = [&] (double db)
    {
        return pf.getBottom() - pf.getHeight() * (float) ((juce::jlimit (-12.0, 12.0, db) + 12.0) / 24.0);
    };

    if (backdrop.size() >= 2)
        paintFineSpectrum (g, plot, backdrop, 0.5f, 0.0f, -84.0f, PelPalette::accent);

    g.setFont (juce::Font (9.5f));

    for (int db : { 12, 6, 0, -6, -12 })
    {
        const auto y = (int) yOf (db);
        g.setColour (juce::Colours::white.withAlpha (db == 0 ? 0.15f : 0.065f));
        g.fillRect (plot.getX(), y, plot.getWidth(), 1);

        const auto text = (db > 0 ? "+" : "") + juce::String (db);
        const juce::Rectangle<int> box (plot.getX() - 24, y - 7, 19, 14);
        g.setColour (pale.withAlpha (0.6f));
        g.drawText (text, box, juce::Justification::centredRight, true);
        noteFaceText (text, box);
    }

    paintFreqGrid (g, plot, true, false);

    juce::Path line, fill;
    const auto middle = yOf (0.0);
    // The fill starts and ends on the 0 dB line, so boosts shade above it and cuts below it.
    fill.startNewSubPath (pf.getX(), middle);

    for (int x = plot.getX(); x <= plot.getRight(); x += 3)
    {
        const auto t = juce::jlimit (0.0, 1.0, (double) (x - plot.getX()) / juce::jmax (1, plot.getWidth()));
        // Three decades on a log axis: t = 0 is 20 Hz, 0.5 about 632 Hz, 1 is 20 kHz.
        const auto f = 20.0 * std::pow (10.0, 3.0 * t);
        double sum = 0.0;

        // Filters in series multiply their gains, so their decibels add up. Without bands the sum
        // stays 0 and the line is flat.
        for (const auto& band : bands)
            sum += eqBandMagDb ("peak", band.freq, band.gain, band.q, 6, 48000.0, f);

        const juce::Point<float> p ((float) x, yOf (sum));

        if (x == plot.getX())
            line.startNewSubPath (p);
        else
            line.lineTo (p);

        fill.lineTo (p);
    }

    fill.lineTo (pf.getRight(), middle);
    fill.closeSubPath();
    g.setColour (PelPalette::accent.withAlpha (0.1f * s));
    g.fillPath (fill);
    g.setColour (PelPalette::accent.withAlpha (0.85f * s));
    g.strokePath (line, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (pale.withAlpha (0.5f * s));

    for (const auto& band : bands)
        g.fillRect (juce::Rectangle<float> (freqAxisX (pf, band.freq) - 0.5f, middle - 3.0f, 1.0f, 6.0f));

    const auto matchCaption = juce::String::fromUTF8 ("READ-ONLY · AGENT MATCH");
    const juce::Rectangle<int> captionBox (plot.getRight() - 150, plot.getY() + 2, 146, 10);
    g.setFont (juce::Font (8.0f));
    g.setColour (PelPalette::textFaint);
    g.drawText (matchCaption, captionBox, juce::Justification::centredRight, true);
    noteFaceText (matchCaption, captionBox);

    const auto move = biggestMove();
    const auto moveText = (move.gain >= 0.0 ? "+" : "") + juce::String (move.gain, 1);

    if (l.card.isEmpty())
    {
        const juce::Rectangle<int> box (plot.getRight() - 64, plot.getY() + 14, 60, 13);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.setColour (PelPalette::accent.withAlpha (enabled ? 0.95f : 0.4f));
        g.drawText (moveText, box, juce::Justification::centredRight, true);
        noteFaceText (moveText, box);
        return;
    }

    const auto card = l.card;
    paintGlassCard (g, card);

    // The small text follows the card's width: 150 px gives 8.25, 230 px reaches the limit of 11.
    const auto K = juce::jlimit (8.0f, 11.0f, 0.055f * (float) card.getWidth());
    const int k = (int) K;
    const int textLeft = card.getX();
    const int textWidth = card.getWidth();

    // y is the running top of the next row. The rows below take their height from what remaining()
    // reports and move y down by it, so their order in the code is their order on the card.
    int y = card.getY() + juce::jmin (l.textInset, card.getHeight());
    y += juce::jmin (juce::jmax (0, card.getBottom() - y), 4);
    const auto remaining = [&] { return juce::jmax (0, card.getBottom() - y); };

    // Captures y by reference and advances it; the phosphorText rows have to move y themselves.
    const auto faintRow = [&] (const juce::String& text, int height)
    {
        const juce::Rectangle<int> row (textLeft, y, textWidth, height);
        g.setFont (juce::Font (K));
        g.setColour (PelPalette::textFaint);
        g.drawText (text, row, juce::Justification::centred, true);
        noteFaceText (text, row);
        y += height;
    };

    faintRow ("BIGGEST MOVE", juce::jmin (remaining(), k + 4));

    const auto N = juce::jlimit (18.0f, 34.0f, 0.17f * (float) card.getWidth());
    const int moveHeight = juce::jmin (remaining(), (int) N + 6);
    phosphorText (g, moveText, { textLeft, y, textWidth, moveHeight }, N,
                  (move.gain >= 0.0 ? pale : facecolours::amber).withAlpha (enabled ? 0.95f : 0.4f),
                  juce::Justification::centred);
    y += moveHeight;

    // The caption and box need k + 27 px, so a card that is too short drops the whole block rather
    // than cutting it.
    if (remaining() >= k + 34)
    {
        faintRow ("AT", k + 3);
        const auto boxWidth = juce::jmax (card.getWidth() - 28, 0);
        g.setColour (PelPalette::accent.withAlpha (0.8f * s));
        g.drawRoundedRectangle ((float) card.getX() + 14.5f, (float) y + 0.5f, juce::jmax (0.0f, (float) boxWidth - 1.0f),
                                23.0f, 3.0f, 1.0f);
        // 440 Hz reads "440" and 2500 Hz reads "2.5K".
        const auto at = move.freq < 1000.0 ? juce::String (juce::roundToInt (move.freq))
                                           : juce::String (move.freq / 1000.0, 1) + "K";
        phosphorText (g, at, { card.getX() + 14, y, boxWidth, 24 }, 13.0f, pale.withAlpha (0.9f * s),
                      juce::Justification::centred);
        y += 24;
    }

    // After the 6 px gap and the caption at least 21 px remain, enough for the 20 px row of the
    // smallest font; a larger font's row is trimmed to what is left.
    if (remaining() >= k + 30)
    {
        y += juce::jmin (remaining(), 6);
        faintRow ("BANDS", k + 3);
        const auto font = juce::jlimit (14.0f, 18.0f, 0.09f * (float) card.getWidth());
        phosphorText (g, juce::String (bands.size()), { textLeft, y, textWidth, juce::jmin (remaining(), (int) font + 6) },
                      font, pale.withAlpha (0.9f * s), juce::Justification::centred);
    }
}

}
