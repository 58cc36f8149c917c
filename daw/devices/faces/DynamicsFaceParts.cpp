/*
 * Lays out and paints the pieces the tape faces have in common, working in whole pixels from the
 * face's bounds. dynTapeFrame turns the bounds into a frame, and the other functions take that
 * frame, a plot or a face height, so their sizes grow together. Nearly all of this keeps no state:
 * the one exception is the table of measured word widths, which belongs to the message thread. The
 * painters take pixel positions, so callers convert levels to a y before they call.
 */
#include "DynamicsFaceParts.h"

#include "FacePainters.h"

#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace devicegraphs
{

// Kerning is a share of the font height, so 0.08 at a height of 10 adds about 0.8 px after a
// character.
juce::Font dynFaceFont (float height, bool bold, float kerning)
{
    juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);

    if (kerning != 0.0f)
        font.setExtraKerningFactor (kerning);

    return font;
}

// The noted area is the one passed in, not the extent of the drawn glyphs. Ellipsis is off, so a
// text that is too long is not shortened with dots.
void dynFaceText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                  juce::Justification justification)
{
    g.drawText (text, area, justification, false);
    noteFaceText (text, area);
}

// Takes header, gap and deck off the height in that order, each limited to what is left, so a tiny
// face gives empty rectangles and no negative sizes. For 400 x 200 with a deck: pad 6, inner 388 x
// 188, header 15, gap 4, deck 30 + 16 + 10 + 4 = 60, which leaves a body of 188 - 15 - 4 - 60 - 4
// = 105.
DynTapeFrame dynTapeFrame (juce::Rectangle<int> bounds, bool deckOn)
{
    DynTapeFrame f;
    const auto H = bounds.getHeight();
    const auto pad = juce::jlimit (6, 12, juce::roundToInt (0.03 * H));
    f.inner = bounds.reduced (pad);
    const auto iw = juce::jmax (f.inner.getWidth(), 0);
    const auto ih = juce::jmax (f.inner.getHeight(), 0);

    const auto headerH = juce::jmax (0, std::min ({ juce::jmax (juce::roundToInt (0.075 * H), 15), ih, 30 }));
    f.header = { f.inner.getX(), f.inner.getY(), iw, headerH };
    f.wordFont = juce::jlimit (8.0f, 13.0f, 0.032f * (float) H);
    f.wordSpace = juce::roundToInt (0.3 * f.wordFont);

    if (f.wordSpace < 3)
        f.wordSpace = 2;

    f.gap = juce::jmin (juce::jlimit (4, 10, juce::roundToInt (0.022 * H)), ih - headerH);
    auto bodyH = juce::jmax (0, ih - headerH - f.gap);
    const auto bodyTop = f.inner.getY() + headerH + f.gap;

    // Without a deck, the knob, value and caption sizes stay 0 and the tape and column take the
    // whole body.
    if (deckOn)
    {
        f.knobSize = juce::jlimit (26, 72, juce::roundToInt (0.15 * H));
        f.valueHeight = juce::jlimit (16, 30, juce::roundToInt (0.06 * H));
        f.captionHeight = juce::jlimit (10, 18, juce::roundToInt (0.04 * H));
        const auto deckH = juce::jmin (f.knobSize + f.valueHeight + f.captionHeight + 4, bodyH);
        f.deck = { f.inner.getX(), f.inner.getBottom() - deckH, iw, deckH };
        bodyH -= deckH;
        bodyH -= juce::jmin (f.gap, bodyH);
    }

    // The column gets at most a third of the inner width and 190 px, and the tape has what remains
    // after one gap. With 388 px inside and H = 200 that is a column of 72 and a tape of 312.
    const auto cw = juce::jmax (0, std::min ({ juce::jmax (juce::roundToInt (0.36 * H), 66), iw / 3, iw, 190 }));
    f.column = { f.inner.getRight() - cw, bodyTop, cw, bodyH };
    f.tape = { f.inner.getX(), bodyTop, juce::jmax (0, iw - cw - juce::jmin (f.gap, iw - cw)), bodyH };

    f.inset = juce::jlimit (4, 10, juce::roundToInt (0.03 * H));
    f.tapePlot = f.tape.reduced (f.inset);
    f.smallFont = juce::jlimit (7.5f, 11.0f, 0.024f * (float) H);
    // The number must fit the column's width inside its insets, but the floor of 11 is applied
    // last and wins in a narrow column. With a column of 72 and inset 6 it is 60 / 4.4 = 13.6.
    f.numberFont = juce::jmax (juce::jmin (juce::jlimit (15.0f, 52.0f, 0.11f * (float) H), (float) (cw - 2 * f.inset) / 4.4f), 11.0f);
    return f;
}

int dynWordWidth (const DynTapeFrame& f, const juce::String& word)
{
    return 2 * juce::roundToInt (1.1 * f.wordFont)
         + (int) std::ceil (dynFaceFont (f.wordFont, true, 0.08f).getStringWidthFloat (word));
}

int dynWordWidth (const DynTapeFrame& f, const char* word)
{
    // The layouts run at every live sample of the face: each fixed word is measured once per
    // word size (message thread only).
    struct Measured
    {
        const char* word;
        float size;
        int width;
    };

    static std::vector<Measured> measured;

    // Compares the address and not the characters, so a buffer refilled with another text would
    // get the old text's width. Font sizes are compared exactly, which works because equal face
    // heights give equal sizes.
    for (const auto& m : measured)
        if (m.word == word && m.size == f.wordFont)
            return m.width;

    const int width = dynWordWidth (f, juce::String (word));

    // Resizing a face brings new font sizes, so the table is emptied at 64 entries to keep it
    // small; the words in use are then measured again.
    if (measured.size() >= 64)
        measured.clear();

    measured.push_back ({ word, f.wordFont, width });
    return width;
}

// The two branches meet at 3.6 px, where h is 6. A face 200 high gives h = 7 and a tolerance of
// 4.2 px, and from 400 high it stays at 8.4 px.
float dynLineTolerance (int faceHeight)
{
    const auto h = 0.035f * (float) faceHeight;
    return h < 6.0f ? 3.6f : 0.6f * juce::jmin (h, 14.0f);
}

bool dynLineHit (juce::Rectangle<int> plot, juce::Point<float> p, float lineY, int faceHeight)
{
    const auto r = plot.toFloat();

    // The area reaches 4 px above and below the plot, so a line lying on the plot's edge can be
    // grabbed from both sides.
    if (p.x < r.getX() || p.x >= r.getRight() || p.y < r.getY() - 4.0f || p.y >= r.getY() - 4.0f + r.getHeight() + 8.0f)
        return false;

    return std::abs (p.y - lineY) < dynLineTolerance (faceHeight);
}

juce::Array<FaceSlot> dynDeckColumns (const KnobFace& face, juce::Rectangle<int> deck, int knobSize,
                                      int captionHeight, int valueHeight)
{
    juce::Array<FaceSlot> slots;

    if (face.deckKeys.isEmpty() || deck.getWidth() <= 19)
        return slots;

    // Whole-pixel division leaves the remainder empty at the right: 100 px for 3 keys gives
    // columns of 33 and 1 px over.
    const auto w = deck.getWidth() / face.deckKeys.size();
    auto x = deck.getX();

    for (const auto& key : face.deckKeys)
    {
        const auto cw = juce::jmax (0, juce::jmin (deck.getRight() - x, w));
        slots.add (faceColumn (key, deckCaptionOfKey (face, key), { x, deck.getY(), cw, deck.getHeight() }, knobSize,
                               captionHeight, valueHeight));
        x += cw;
    }

    return slots;
}
int dynWordAt (const std::array<juce::Rectangle<int>, 4>& words, juce::Point<int> p)
{
    for (int i = 0; i < 4; ++i)
        if (words[(size_t) i].contains (p))
            return i;

    return -1;
}

// Joins neighbouring samples of one class into a single path, so there is no seam between them and
// one fill serves the whole run. With n below 120 the left of the plot stays empty; with n above
// 120 the first slots lie left of it.
void dynPaintLevelRuns (juce::Graphics& g, juce::Rectangle<float> plot, int n, const std::function<int (int)>& classOf,
                        const std::function<float (int)>& yOf, const std::function<juce::Colour (int)>& colourOf)
{
    const auto w = plot.getWidth() / 120.0f;
    auto slotLeft = [&] (int j) { return plot.getRight() - (float) (n - j) * w; };

    for (int start = 0; start < n;)
    {
        const auto cls = classOf (start);
        int end = start;

        // The first test compares the start sample with itself, and that is what moves the loop
        // on, so classOf must give the same answer each time it is asked about a sample.
        while (end < n && classOf (end) == cls)
            ++end;

        juce::Path run;
        run.startNewSubPath (slotLeft (start), plot.getBottom());

        for (int j = start; j < end; ++j)
        {
            const auto y = yOf (j);
            run.lineTo (slotLeft (j), y);
            run.lineTo (slotLeft (j) + w, y);
        }

        run.lineTo (slotLeft (end - 1) + w, plot.getBottom());
        run.closeSubPath();
        g.setColour (colourOf (cls));
        g.fillPath (run);
        start = end;
    }
}

float dynGrabDotInset (juce::Rectangle<float> plot)
{
    return juce::jmax (0.06f * plot.getHeight(), 8.0f);
}

void dynPaintThresholdLine (juce::Graphics& g, juce::Rectangle<float> plot, float y, int faceHeight, float alpha)
{
    // The bar is centred on y and its thickness follows the face: 1.2 px up to a height of 300,
    // 2.2 px from 550.
    const auto t = juce::jlimit (1.2f, 2.2f, 0.004f * (float) faceHeight);
    g.setColour (PelPalette::accent.withAlpha (alpha));
    g.fillRect (plot.getX(), y - 0.5f * t, plot.getWidth(), t);
    paintGrabDot (g, { plot.getRight() - dynGrabDotInset (plot), y }, PelPalette::accent, alpha);
}

void dynPaintNowDot (juce::Graphics& g, juce::Point<float> at, int faceHeight)
{
    // Both sizes are diameters. The minimums of 8 and 5 px keep the dot visible on small faces.
    const auto halo = juce::jmax (0.03f * (float) faceHeight, 8.0f);
    const auto dot = juce::jmax (0.018f * (float) faceHeight, 5.0f);
    g.setColour (PelPalette::accent.withAlpha (0.3f));
    g.fillEllipse (juce::Rectangle<float> (halo, halo).withCentre (at));
    g.setColour (PelPalette::accent);
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (at));
}
}
