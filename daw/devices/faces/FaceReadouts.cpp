/*
 * Turns frequencies and gains into labels, places and draws small readouts over a plot, paints a
 * piano strip along the frequency axis, and works out the gain of an equaliser band at a
 * frequency. stackLayout only returns rectangles and font sizes; glyphs and paintCell draw text
 * into whatever rectangles they are given. For the gain, eqBandMagDb has eqBandCascade split the
 * band into sections and adds up what eqSectionMagDb finds for each, using the coefficients from
 * eqCoeffs.
 */
#include "FaceReadouts.h"

#include "FacePainters.h"

#include "daw/look/KeptLayers.h"

#include <cmath>
#include <complex>

namespace devicegraphs
{

juce::Colour dynBandColour (int index)
{
    static const juce::Colour table[6] = { juce::Colour (0xff49c9d6), juce::Colour (0xffe8685c),
                                           juce::Colour (0xff9b7be0), juce::Colour (0xff7be08f),
                                           juce::Colour (0xffe07bb0), juce::Colour (0xff5b9be8) };
    // The remainder of a negative number is negative or zero in C++, so -1 stays -1 here and
    // becomes 5 below.
    auto i = index % 6;

    if (i < 0)
        i += 6;

    return table[i];
}

juce::String noteName (double hz)
{
    // The negated test also turns NaN away, before the logarithm.
    if (! (hz > 0.0))
        return {};

    static const char* names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The nearest equal-tempered note, with 440 Hz as number 69.
    const auto n = (int) std::round (12.0 * std::log2 (hz / 440.0) + 69.0);

    // Below MIDI note 0 the note number is negative: the pitch class wraps into 0..11 and
    // the octave is floored, so the name stays a name.
    const auto pitchClass = ((n % 12) + 12) % 12;
    // The offset of 2 makes note 60 read C3 and 440 Hz read A3. Note -1 becomes B-3.
    const auto octave = (int) std::floor ((double) n / 12.0) - 2;
    return juce::String (names[pitchClass]) + juce::String (octave);
}

namespace hud
{

namespace
{
    const juce::Colour outlineInk { 0xff05080a };
    const juce::String minusSign = juce::String::charToString ((juce::juce_wchar) 0x2212);
}

// Places a card of two text rows, plus a row of cells if large, beside an anchor. It settles the
// sizes first, then the side above or below, then holds the card inside the plot.
Stack stackLayout (juce::Rectangle<int> plot, float anchorX, float anchorY, bool preferAbove, bool large,
                   const int* cellWidths, int cellCount, int width, int gap, float scale)
{
    Stack s;
    // The scale only ever enlarges, and only the large form; it applies to the row fonts, the row
    // height and the nominal width.
    const float k = large && scale > 1.0f ? scale : 1.0f;
    const bool compact = plot.getHeight() < 220;

    if (large)
    {
        s.rowFonts[0] = (compact ? 9.5f : 12.5f) * k;
        s.rowFonts[1] = (compact ? 9.0f : 11.5f) * k;
    }
    else
    {
        s.rowFonts[0] = (compact ? 8.0f : 9.5f) * k;
        s.rowFonts[1] = (compact ? 7.5f : 9.0f) * k;
    }

    s.cellFont = compact ? 7.5f : 10.0f;
    const int base = large ? (compact ? 11 : 15) : (compact ? 10 : 12);
    const int rowHeight = juce::roundToInt (k * (float) base);

    const bool withCells = large && cellCount >= 1 && cellWidths != nullptr;
    const int H = (withCells ? 3 : 2) * rowHeight;

    const int w = compact ? width * 5 / 7 : width;
    const int wBase = juce::roundToInt (k * (float) w);

    // Compact cells shrink to five sevenths but not below 16 pixels: a 20-pixel cell would become
    // 14 and is held at 16.
    const auto cellWidthAt = [&] (int i) { return compact ? juce::jmax (cellWidths[i] * 5 / 7, 16) : cellWidths[i]; };

    int W = wBase;

    if (withCells)
    {
        // With cells the card is as wide as its cells, and never narrower than its two text
        // rows' nominal width, whatever the scale.
        int sum = 0;

        for (int i = 0; i < cellCount; ++i)
            sum += cellWidthAt (i);

        W = juce::jmax (wBase, sum);
    }

    const int G = gap > 0 ? gap : (large ? 21 : 14);
    const int ay = (int) anchorY;
    // Both are candidate top edges, a gap away from the anchor.
    const int above = ay - G - H, below = ay + G;
    // These bound the card's top edge. The 20 pixels kept at the bottom also clear the strip
    // paintKeyboard draws in the same plot.
    const int lowest = plot.getY() + 2, highest = plot.getBottom() - 20 - H;
    const int roomAbove = above - lowest, roomBelow = highest - below;

    int top = 0;

    // The preferred side is given up only if it lacks room and the other has enough. In a plot
    // from 0 to 300 with H = 30, G = 21 and the anchor at 40, above would be -11, so the card goes
    // below at 61. If neither side fits, the clamp that follows moves the preferred one.
    if (preferAbove)
        top = (roomAbove < 0 && roomBelow >= 0) ? below : above;
    else
        top = (roomBelow < 0 && roomAbove >= 0) ? above : below;

    // The inner jmax keeps the bounds in order in a plot too low for the card, which then sits at
    // its upper limit.
    top = juce::jmax (lowest, juce::jmin (top, juce::jmax (lowest, highest)));

    const int half = W / 2;
    const int ax = (int) anchorX;
    const int minCentre = plot.getX() + half + 2;
    // The card is centred on the anchor but keeps 2 pixels free on the left and 30 on the right.
    // In a plot too narrow for both, the left margin wins.
    const int centre = juce::jmax (minCentre, juce::jmin (ax, juce::jmax (minCentre, plot.getRight() - half - 30)));
    const int left = centre - half;

    s.card = { left, top, W, H };
    s.rows[0] = { left, top, W, rowHeight };
    s.rows[1] = { left, top + rowHeight, W, rowHeight };

    if (withCells)
    {
        // At most six cells are placed, although the width above counts them all.
        s.cellCount = juce::jmin (cellCount, 6);
        int x = left;

        for (int i = 0; i < s.cellCount; ++i)
        {
            const int remaining = juce::jmax (0, left + W - x);
            // The last cell takes what is left, so the row ends flush with the card even when the
            // card is wider than its cells.
            const int cw = i == s.cellCount - 1 ? remaining : juce::jmin (cellWidthAt (i), remaining);
            s.cells[i] = { x, top + 2 * rowHeight, cw, rowHeight };
            x += cw;
        }
    }

    return s;
}

// Outlines the text by drawing it eight times in dark ink, shifted by a pixel in every direction,
// and then once in its colour on top. Each draw is noted, so one call notes the text nine times.
void glyphs (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
             float fontHeight, bool bold, juce::Justification justification)
{
    if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    // The nine draws share one kept layout (the framework's cache would keep one per place
    // and run through its 128 entries on a face of many readouts).
    g.setFont (juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain));
    // The outline's opacity follows the text's, so a faded text does not keep a strong dark rim.
    g.setColour (outlineInk.withAlpha (0.75f * colour.getFloatAlpha()));

    static constexpr int shifts[8][2] = { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 },
                                          { 0, 1 },   { 1, -1 }, { 1, 0 },  { 1, 1 } };

    for (const auto& shift : shifts)
    {
        const auto r = area.translated (shift[0], shift[1]);
        keptlayer::drawText (g, text, r, justification);
        noteFaceText (text, r);
    }

    g.setColour (colour);
    keptlayer::drawText (g, text, area, justification);
    noteFaceText (text, area);
}

void paintCell (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
                bool active, bool hot, float fontHeight)
{
    if (area.isEmpty())
        return;

    // Hot brightens only an active cell, but the underline below appears for an inactive one as
    // well.
    const auto ink = active ? (hot ? colour.brighter (0.3f) : colour) : colour.withAlpha (0.55f);
    glyphs (g, area, text, ink, fontHeight, true, juce::Justification::centred);

    if (hot)
    {
        g.setColour (colour.withAlpha (0.55f));
        g.fillRect (area.getX() + 4, area.getBottom() - 2, juce::jmax (0, area.getWidth() - 8), 1);
    }
}

void paintKeyboard (juce::Graphics& g, juce::Rectangle<int> plot)
{
    const int stripHeight = plot.getHeight() < 220 ? 10 : 14;
    const auto stripTop = (float) (plot.getBottom() - stripHeight);
    const auto axis = plot.toFloat();
    const auto ink = juce::Colour (0xffe8ecef);

    g.setColour (outlineInk.withAlpha (0.72f));
    g.fillRect (juce::Rectangle<float> (axis.getX(), stripTop, axis.getWidth(), (float) stripHeight));

    // The factor is about one semitone's share of the three-decade axis, log10 (2) / 36. Labels
    // thus need semitones wider than 5 pixels, which takes a plot of 598 pixels or more.
    const bool labels = (double) plot.getWidth() * 0.0083624 > 5.0;
    const auto labelFont = juce::jlimit (7.0f, 8.5f, (float) stripHeight * 0.6f);

    for (int n = 12; n <= 132; ++n)
    {
        const auto hz = 440.0 * std::pow (2.0, (n - 69) / 12.0);

        // Notes 12 to 15 lie below 20 Hz, so the first key drawn is note 16 at about 20.6 Hz.
        if (hz < 20.0 || hz > 20000.0)
            continue;

        const auto x = freqAxisX (axis, hz);
        const auto pc = n % 12;

        if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10)
        {
            // The key's width follows the distance to the next semitone, at least one pixel, and
            // the key is centred on its note's x.
            const auto kw = juce::jmax (1.0f, freqAxisX (axis, juce::jmin (hz * std::pow (2.0, 1.0 / 12.0), 20000.0)) - x);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (x - 0.28f * kw, stripTop, 0.56f * kw, 0.62f * (float) stripHeight));
            continue;
        }

        g.setColour (ink.withAlpha (0.14f));
        // The x is cut to a whole pixel so that the line stays sharp. It marks the note's
        // frequency, not the border between two keys.
        g.fillRect (juce::Rectangle<float> ((float) (int) x, stripTop, 1.0f, (float) plot.getBottom() - stripTop));

        if (pc == 0 && labels)
        {
            const juce::Rectangle<int> box ((int) x + 2, (int) stripTop, 22, stripHeight);
            // The same octave count as in noteName, so note 60 reads C3 in both.
            const auto text = "C" + juce::String (n / 12 - 2);
            g.setFont (juce::Font (labelFont, juce::Font::bold));
            g.setColour (ink.withAlpha (0.55f));
            g.drawText (text, box, juce::Justification::centredLeft, false);
            noteFaceText (text, box);
        }
    }

    g.setColour (ink.withAlpha (0.12f));
    g.fillRect (juce::Rectangle<float> (axis.getX(), stripTop, axis.getWidth(), 1.0f));
}

juce::String freqLabel (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    auto text = juce::String (hz / 1000.0, hz >= 10000.0 ? 1 : 2);

    // Zeros go first and the point after them: 1500 Hz goes from 1.50 to 1.5 and 2000 Hz from 2.00
    // to 2. The test for a point protects the zeros of a whole number.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text + " kHz";
}

juce::String gainLabel (double db)
{
    // The sign is added apart from the digits so that a true minus sign can stand in for the
    // hyphen. Zero reads +0.0 dB.
    return (db >= 0.0 ? juce::String ("+") : minusSign) + juce::String (std::abs (db), 1) + " dB";
}

juce::String noteLabel (double hz, bool withCents)
{
    if (! (hz > 0.0))
        return {};

    const auto name = noteName (hz);

    if (! withCents)
        return name;

    const auto m = 69.0 + 12.0 * std::log2 (hz / 440.0);
    // The distance to the note that noteName rounds to, from -50 to 50: 445 Hz is 69.196, so it
    // reads A3 +20c.
    const auto cents = (int) std::round ((m - std::round (m)) * 100.0);
    return name + " " + (cents >= 0 ? juce::String ("+") : minusSign) + juce::String (std::abs (cents)) + "c";
}

}

// Splits a band into the sections that run in series and returns how many it filled, 1 to 8; the
// rest are untouched. Sections are filled with q before gain, the reverse of the parameter order.
int eqBandCascade (const juce::String& shape, double freq, double gain, double q, int slopeDbOct,
                   EqCascadeSection (&sections)[8])
{
    if (shape == "tilt_shelf")
    {
        // Opposite shelves of half the gain each: +6 dB lowers the bottom by 3 and raises the top
        // by 3.
        sections[0] = { "low_shelf", freq, q, -gain / 2.0 };
        sections[1] = { "high_shelf", freq, q, gain / 2.0 };
        return 2;
    }

    // Gentler slopes fall through to the single section at the end, which eqCoeffs builds as a
    // first-order filter.
    if ((shape == "hpf" || shape == "lpf") && slopeDbOct >= 7)
    {
        const int order = juce::jmax (2, slopeDbOct / 6);
        // Each section handles two orders of 6 dB per octave, so 24 dB gives order 4 and two
        // sections. The cap of 8 is the size of the array.
        const int count = juce::jmin (order / 2, 8);
        // Up to 12 dB per octave the band's own q survives: the order 2 formula gives 0.7071,
        // which this factor turns back into q. Steeper slopes ignore q and use the Butterworth
        // values, 0.541 and 1.307 for order 4.
        const auto factor = slopeDbOct <= 12 ? q / 0.7071067811865476 : 1.0;
        const auto pi = juce::MathConstants<double>::pi;

        for (int k = 0; k < count; ++k)
        {
            const auto sectionQ = factor / (2.0 * std::cos ((2.0 * k + 1.0) * pi / (2.0 * order)));
            sections[k] = { shape + "2", freq, juce::jlimit (0.1, 40.0, sectionQ), 0.0 };
        }

        return count;
    }

    sections[0] = { shape, freq, q, gain };
    return 1;
}

double eqSectionMagDb (const juce::String& shape, double sampleRate, double f, double freq, double q, double gain)
{
    double b0, b1, b2, a1, a2;
    eqCoeffs (shape, sampleRate, freq, q, gain, b0, b1, b2, a1, a2);

    const auto w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
    // A delay of one sample at frequency f is a turn by -w on the unit circle, so putting it in
    // place of z^-1 gives the response at f.
    const auto z1 = std::polar (1.0, -w);
    const auto z2 = z1 * z1;
    const auto h = (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    // The floor of 1e-6 turns the exact zero of a notch into -120 dB instead of minus infinity.
    return 20.0 * std::log10 (juce::jmax (std::abs (h), 1.0e-6));
}

double eqBandMagDb (const juce::String& shape, double freq, double gain, double q, int slopeDbOct, double sampleRate,
                    double f)
{
    EqCascadeSection sections[8];
    const int count = eqBandCascade (shape, freq, gain, q, slopeDbOct, sections);
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
        sum += eqSectionMagDb (sections[i].shape, sampleRate, f, sections[i].freq, sections[i].q, sections[i].gain);

    return sum;
}

}
