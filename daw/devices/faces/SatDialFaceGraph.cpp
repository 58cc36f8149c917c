/*
 * Draws a saturation face and turns mouse presses on it into character and drive edits. Painting,
 * hit testing, tooltips and dragging all recompute their rectangles through satDialLayout, so what
 * is drawn and what responds stay in step. Handlers change members and ask for a repaint; paint
 * then refreshes the cached harmonics before it draws the bars and THD. A drag runs from mouseDown
 * through mouseDrag to mouseUp: each move reports an uncommitted drive, the release commits it,
 * and live drive values are ignored in between.
 */
#include "SatDialFaceGraph.h"

#include "FacePainters.h"
#include "SatCurve.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour satWarm { 0xfff0a24a };
    const juce::Colour satPale { 0xffe8ecef };
    const juce::Colour satBarWell { 0xff0a0d0c };

    // Indexed by character, like the words. tooltipAt reads it with the index from wordAt, so the
    // order here must match the order of satCharacterWord.
    const char* const satDescriptions[] = {
        "a gentle saturation: it rounds the peaks evenly, odd harmonics",
        "warm tape: the same rounding with tape's low bump and air",
        "a warm tube: one side bends before the other, even harmonics, a tube's tone",
        "heavy saturation: it bends early and clips near square",
    };

    int satRound (double v) { return (int) std::lround (v); }

    /** The caption painter of the saturation dial: bold, a little spaced, faint. */
    void satCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, float height,
                     juce::Justification justification)
    {
        g.setFont (juce::Font (height, juce::Font::bold).withExtraKerningFactor (0.12f));
        g.setColour (PelPalette::textFaint);
        g.drawText (text, area, justification, false);
        noteFaceText (text, area);
    }

    juce::String satDash() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")); }
}

juce::Font satWordFont (float height)
{
    return juce::Font (height, juce::Font::bold).withExtraKerningFactor (0.08f);
}

// Works from the outside in: padding, word row, meter column, deck, then the two cards in what is
// left. Sizes and gaps are capped by the space remaining, so very small bounds give empty cards
// rather than negative sizes.
SatDialLayout satDialLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    SatDialLayout l;
    const int W = bounds.getWidth(), H = bounds.getHeight();
    // Height decides first: below 220 px the tier is 0 whatever the width. At 300 px high and 600
    // px wide it is 2 for a hero face and 1 otherwise.
    l.tier = H < 220 ? 0 : (hero && W >= 560 ? 2 : (W >= 440 ? 1 : 0));
    l.wordFont = juce::jlimit (8.0f, 13.0f, 0.032f * (float) H);
    l.captionFont = juce::jlimit (7.5f, 12.0f, 0.026f * (float) H);
    l.meterFont = juce::jlimit (10.0f, 26.0f, 0.055f * (float) H);

    const int pad = juce::jlimit (6, 12, satRound (0.03 * H));
    const int gap = juce::jlimit (4, 10, satRound (0.022 * H));
    const int x0 = bounds.getX() + pad, y0 = bounds.getY() + pad;
    const int IW = juce::jmax (W - 2 * pad, 0), IH = juce::jmax (H - 2 * pad, 0);

    const int WH = std::min ({ juce::jmax (satRound (0.075 * H), 15), IH, 30 });
    {
        const auto font = satWordFont (l.wordFont);
        const int space = juce::jmax (satRound (0.35 * l.wordFont), 2);
        int x = x0;

        for (int k = 0; k < 4; ++k)
        {
            const int want = 2 * satRound (l.wordFont) + (int) std::ceil (font.getStringWidthFloat (satCharacterWord (k)));
            // A word gets only the width still left in the row. In a narrow face the later words
            // shrink, down to zero width, where wordAt can no longer find them.
            const int w = juce::jmin (want, juce::jmax (0, x0 + IW - x));
            l.words[(size_t) k] = { x, y0, w, WH };
            x += w;
            x += juce::jmin (space, juce::jmax (0, x0 + IW - x));
        }
    }

    const int T = y0 + WH + juce::jmin (IH - WH, gap);
    // R is the body height under the word row. T and R use the same clipped gap, so T + R lands
    // exactly on the lower padding edge.
    const int R = IH - WH - juce::jmin (IH - WH, gap);
    // The meter column wants 0.24 of the height, at least 54 px, but yields to a quarter of the
    // inner width and to 150 px. With H = 300 and IW = 580 it is 72 px wide.
    const int MW = std::min ({ juce::jmax (satRound (0.24 * H), 54), IW / 4, 150 });
    const int colX = x0 + IW - MW;
    const int CW = (IW - MW) - juce::jmin (IW - MW, gap);

    // N is the height of the cards. The deck takes its share from below the cards only, while the
    // meters beside it keep the full R.
    int N = R;

    if (deckOn)
    {
        l.deckKnob = juce::jlimit (24, 68, satRound (0.14 * H));
        l.deckValueHeight = juce::jlimit (15, 30, satRound (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, satRound (0.04 * H));
        const int D = juce::jmin (R, l.deckKnob + l.deckValueHeight + l.deckCaptionHeight + 4);
        l.deck = { x0, T + R - D, CW, D };
        N = (R - D) - juce::jmin (R - D, gap);
    }

    // The curve card is never wider than it is tall, so spare width in a wide face goes to the
    // harmonics.
    const int C1 = juce::jmin (CW / 2, N);
    const int g1 = juce::jmin (CW - C1, gap);
    l.curveCard = { x0, T, C1, N };
    l.harmonicsCard = { x0 + C1 + g1, T, CW - C1 - g1, N };

    const int ins = juce::jmax (satRound (0.06 * N), 4);
    const int ih = juce::jmax (N - 2 * ins, 0);
    const int side = juce::jmin (juce::jmax (C1 - 2 * ins, 0), ih);
    l.curveSquare = { x0 + ins + (juce::jmax (C1 - 2 * ins, 0) - side) / 2, T + ins + (ih - side) / 2, side, side };

    l.thdFont = juce::jlimit (14.0f, 72.0f, 0.22f * (float) ih);
    const int ix = l.harmonicsCard.getX() + ins, iy = T + ins;
    const int iw = juce::jmax (l.harmonicsCard.getWidth() - 2 * ins, 0);
    // Measured on a fixed "100 %" rather than the current reading, so the bars do not shift
    // sideways as the THD changes. The cap of 40 % of the inner width protects the bars in a
    // narrow card.
    const auto thdWidth = (int) std::ceil (juce::Font (l.thdFont, juce::Font::bold).getStringWidthFloat ("100 %"));
    const int tw = juce::jmin (iw, juce::jmin (thdWidth + satRound (0.3 * l.thdFont), satRound (0.4 * iw)));
    const int th = juce::jmin (ih, satRound (1.15 * l.thdFont));
    l.thdValue = { ix, iy, tw, th };
    l.thdCaption = { ix, iy + th, tw, juce::jmin (ih - th, satRound (1.6 * l.captionFont)) };

    const int lh = juce::jmin (ih, satRound (1.6 * l.captionFont));
    const int bh = ih - lh;
    const int bgap = juce::jmin (iw - tw, ins / 2);
    const int bx = ix + tw + bgap;
    const double sw = (iw - tw - bgap) / 6.0;

    for (int k = 0; k < 6; ++k)
    {
        // Both edges are rounded from the exact position, so neighbouring slots share an edge and
        // rounding errors do not add up. With sw = 20.5 the edges fall at 0, 21, 41 and 62, giving
        // widths of 21, 20 and 21.
        const int sx = bx + satRound (k * sw), ex = bx + satRound ((k + 1) * sw);
        const int slotWidth = ex - sx;
        const int inset = satRound (0.18 * slotWidth);
        l.bars[(size_t) k] = { sx + inset, iy, juce::jmax (slotWidth - 2 * inset, 1), bh };
        l.barLabels[(size_t) k] = { sx, iy + bh, slotWidth, lh };
    }

    const int LW = juce::jlimit (6, 26, satRound (0.22 * MW));
    const int vh = juce::jmin (R, satRound (1.3 * l.meterFont));
    const int ch = juce::jmin (R - vh, satRound (1.6 * l.captionFont));
    const int centres[] = { colX + satRound (0.3 * MW), colX + satRound (0.7 * MW) };
    juce::Rectangle<int>* values[] = { &l.inValue, &l.outValue };
    juce::Rectangle<int>* ladders[] = { &l.inLadder, &l.outLadder };
    juce::Rectangle<int>* captions[] = { &l.inCaption, &l.outCaption };

    for (int i = 0; i < 2; ++i)
    {
        // Number, ladder and caption share the centre c. The ladder keeps 2 px clear of the number
        // above and of the caption below, and its height drops to zero when the body is too short.
        const int c = centres[i];
        *values[i] = { c - MW / 4, T, MW / 2, vh };
        *ladders[i] = { c - LW / 2, T + vh + 2, LW, juce::jmax (R - vh - ch - 4, 0) };
        *captions[i] = { c - MW / 4, T + R - ch, MW / 2, ch };
    }

    return l;
}

SatDialFaceGraph::SatDialFaceGraph()
{
    setInterceptsMouseClicks (true, false);
    // JUCE does not draw what lies behind an opaque component, so paint has to cover the whole
    // bounds; it hands them to the frame before anything else.
    setOpaque (true);
    ownDeckTexts = true;
}

SatDialLayout SatDialFaceGraph::layout() const { return satDialLayout (getLocalBounds(), hero, deckOn); }

void SatDialFaceGraph::setLiveParam (const juce::String& key, double value)
{
    // While the curve is held, the drag owns the drive; a value arriving from elsewhere would make
    // the curve jump under the mouse.
    if (key != "drive_db" || dragging)
        return;

    drive = (float) value;
    repaint();
}

// Puts the four listed keys first in a fixed order, whatever their order in deckKeys, then appends
// the remaining deck keys as they come. A listed key that is absent from deckKeys gets no slot.
juce::Array<FaceSlot> SatDialFaceGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    juce::StringArray keys;

    for (const char* key : { "drive_db", "output_db", "mix", "oversample" })
        if (deckKeys.contains (key))
            keys.add (key);

    for (const auto& key : deckKeys)
        if (! keys.contains (key))
            keys.add (key);

    const auto l = layout();

    // The empty check also guards the division by keys.size() below.
    if (keys.isEmpty() || l.deck.getWidth() < 20)
        return slots;

    // Columns are whole pixels and any remainder stays empty at the right: 4 keys in 250 px get 62
    // px each and leave 2.
    const int columnWidth = l.deck.getWidth() / keys.size();
    int x = l.deck.getX();

    for (const auto& key : keys)
    {
        const int w = juce::jmax (0, juce::jmin (columnWidth, l.deck.getRight() - x));
        slots.add (faceColumn (key, deckCaptionOfKey (*this, key), { x, l.deck.getY(), w, l.deck.getHeight() },
                               juce::jmin (w - 8, l.deckKnob), l.deckCaptionHeight, l.deckValueHeight));
        x += w;
    }

    return slots;
}

juce::String SatDialFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String SatDialFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

// Zones are tested in order and the first hit wins. The deck, the padding and the gaps give an
// empty string.
juce::String SatDialFaceGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();
    const auto word = wordAt (p);

    if (word >= 0)
        return juce::String (satCharacterWord (word)) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "))
               + satDescriptions[word] + ".";

    if (l.curveCard.contains (p))
        return "Curve: what the sound is bent through at this drive; the shaded band is how far the input swings on "
               "it. Drag up or down for drive; double-click for 3 dB.";

    if (l.harmonicsCard.contains (p))
        return "Harmonics: what the curve adds at the input's level, H2 to H7 against the fundamental - even ones "
               "warm, odd ones in the accent. THD is their total.";

    if (meterZone (l).contains (p))
        return "The level going in and coming out.";

    return {};
}

int SatDialFaceGraph::wordAt (juce::Point<int> p) const
{
    const auto l = layout();

    for (int k = 0; k < 4; ++k)
        if (l.words[(size_t) k].contains (p))
            return k;

    return -1;
}

// Joins the six meter rectangles into one zone, including the space between them. Empty ones are
// skipped because getUnion would still stretch the zone to their position.
juce::Rectangle<int> SatDialFaceGraph::meterZone (const SatDialLayout& l)
{
    juce::Rectangle<int> zone;

    for (const auto& r : { l.inValue, l.outValue, l.inLadder, l.outLadder, l.inCaption, l.outCaption })
        if (! r.isEmpty())
            zone = zone.isEmpty() ? r : zone.getUnion (r);

    return zone;
}

// Packs the inputs of the harmonics into one int: level in whole dB above -120 in bits 0 to 7,
// drive in quarter dB from bit 8, character from bit 15. The caps of 200 and 96 keep the fields
// from overlapping. Character 1 at 3 dB and an input of -18 dB gives 32768 + 3072 + 102 = 35942.
int SatDialFaceGraph::harmonicsKeyNow() const
{
    const int d = juce::jmin (juce::jmax ((int) (4.0f * drive), 0), 96);
    const int level = juce::jmin (juce::jmax ((int) (inputLevel + 120.0f), 0), 200);
    return (d << 8) | (juce::jlimit (0, 3, character) << 15) | level;
}

bool SatDialFaceGraph::refreshHarmonics()
{
    const auto key = harmonicsKeyNow();

    // Changes smaller than a key step reuse the old harmonics, which spares the transform on most
    // small meter movements. Mix is not part of the key, so it is compared separately; it affects
    // only the THD.
    if (key == harmonicsKey && mix == harmonicsMix)
        return false;

    // Levels above 0 dB count as full scale, and the lower limit keeps the sine large enough to
    // leave a measurable fundamental.
    const auto amplitude = std::pow (10.0, juce::jlimit (-90.0, 0.0, (double) inputLevel) / 20.0);
    satHarmonicsAt (character, drive, amplitude, harmonics.data());
    harmonicsKey = key;
    harmonicsMix = mix;
    thd = satThd (harmonics.data(), mix);
    return true;
}

// Uses fewer decimals as the value grows: 0.25 reads "25 %", 0.05 reads "5.0 %" and 0.005 reads
// "0.50 %".
juce::String SatDialFaceGraph::thdText (float ratio)
{
    const auto p = 100.0f * ratio;

    if (ratio >= 0.1f)
        return juce::String (satRound (p)) + " %";

    return juce::String (p, ratio >= 0.01f ? 1 : 2) + " %";
}

// The input level as a linear peak between 1e-6 (-120 dB) and 1. It sets the shaded band, the dots
// and the predicted output.
float SatDialFaceGraph::swingAmplitude() const
{
    return inputLevel < -120.0f ? 1.0e-6f : juce::jmin (std::pow (10.0f, juce::jmin (inputLevel, 0.0f) / 20.0f), 1.0f);
}

// Predicts the output peak from the input level instead of measuring it. Both signs are tried
// because an asymmetric curve can peak higher on either side.
float SatDialFaceGraph::outDb() const
{
    const auto curve = satCurve (character, drive);
    const auto a = swingAmplitude();
    const auto p = juce::jmax (std::abs (curve (a)), std::abs (curve (-a))) * std::pow (10.0f, output / 20.0f);
    // The output gain acts on the wet part only; the dry part is the input peak itself. With p =
    // 0.8, a = 0.5 and mix = 0.5 the peak is 0.65, about -3.7 dB.
    const auto v = mix >= 1.0f ? p : p * mix + a * (1.0f - mix);
    // The floor of 1e-5 is -100 dB, the level at which paint shows a dash instead of a number.
    return 20.0f * std::log10 (juce::jmax (v, 1.0e-5f));
}

void SatDialFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const float alpha = enabled ? 1.0f : 0.4f;
    const auto accent = PelPalette::accent;
    const bool live = inputLevel > -100.0f;

    frame.paint (g, getLocalBounds(), {});
    // Has to come before the THD text and the bars, which read the cached values.
    refreshHarmonics();

    for (int k = 0; k < 4; ++k)
        paintCompWord (g, l.words[(size_t) k], satCharacterWord (k), k == character, k == hoverWord, l.wordFont, enabled);

    paintGlassCard (g, l.curveCard);
    paintGlassCard (g, l.harmonicsCard);

    // The curve square.
    if (! l.curveSquare.isEmpty())
    {
        const auto curve = satCurve (character, drive);
        const auto sq = l.curveSquare.toFloat();
        const float s = sq.getWidth(), sx = sq.getX(), cy = sq.getY() + s / 2.0f;
        // S is the curve value at the top edge: the larger end of the curve plus 8 % headroom. The
        // minimum of 0.05 keeps the division in yOf away from zero.
        const float S = juce::jmax (std::abs (curve (1.0f)), std::abs (curve (-1.0f)), 0.05f) * 1.08f;
        const auto yOf = [&] (float v) { return cy - v / S * s / 2.0f; };

        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine ((int) cy, sx, sx + s);
        g.drawVerticalLine ((int) (sx + s / 2.0f), sq.getY(), sq.getBottom());

        const auto a = swingAmplitude();
        g.setColour (accent.withAlpha (alpha * 0.07f));
        // The band is centred on zero input and as wide as the swing: with a = 0.5 and s = 200 it
        // runs from 50 to 150 px.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (sx + (1.0f - a) / 2.0f * s, sq.getY(),
                                                                sx + (1.0f + a) / 2.0f * s, sq.getBottom()));

        // The faint reference line is output equal to input. When S is below 1 the line is cut at
        // plus and minus S, where it would otherwise leave the square.
        const auto n = juce::jmin (S, 1.0f);
        g.setColour (PelPalette::textFaint.withAlpha (alpha * 0.5f));
        g.drawLine (sx + (1.0f - n) / 2.0f * s, cy + (n / S) * s / 2.0f, sx + (1.0f + n) / 2.0f * s,
                    cy - (n / S) * s / 2.0f, 1.0f);

        juce::Path path;

        for (int k = 0; k <= 160; ++k)
        {
            // 161 points cover -1 to 1 in steps of 1/80, with both ends and zero input included.
            const float t = -1.0f + (float) k / 80.0f;
            const juce::Point<float> p (sx + (t + 1.0f) / 2.0f * s, yOf (curve (t)));

            if (k == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        g.setColour (accent.withAlpha (alpha * 0.95f));
        g.strokePath (path, juce::PathStrokeType (juce::jlimit (1.4f, 2.6f, 0.006f * (float) getHeight()),
                                                  juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The dots mark both ends of the swing. Below about -50 dB they would sit on top of each
        // other at the centre, so they are left out.
        if (a > 0.003f && enabled)
        {
            paintGrabDot (g, { sx + (1.0f + a) / 2.0f * s, yOf (curve (a)) }, satWarm, alpha);
            paintGrabDot (g, { sx + (1.0f - a) / 2.0f * s, yOf (curve (-a)) }, satWarm, alpha);
        }
    }

    // THD and the harmonic bars.
    phosphorText (g, live ? thdText (thd) : satDash(), l.thdValue, l.thdFont, satPale.withAlpha (enabled ? 0.95f : 0.4f),
                  juce::Justification::centredLeft);
    satCaption (g, l.thdCaption, "THD", l.captionFont, juce::Justification::centredLeft);

    for (int k = 0; k < 6; ++k)
    {
        const auto bar = l.bars[(size_t) k].toFloat();
        g.setColour (satBarWell);
        g.fillRoundedRectangle (bar, 2.0f);
        // Maps -72 dB to an empty bar and 0 dB to a full one, so -36 dB fills half.
        const float q = juce::jlimit (0.0f, 1.0f, (harmonics[(size_t) k] + 72.0f) / 72.0f);

        if (q > 0.0f && live)
        {
            // k starts at H2, so even k means an even harmonic and takes the warm colour.
            g.setColour ((k % 2 == 0 ? satWarm : accent).withAlpha (alpha * 0.85f));
            g.fillRoundedRectangle (bar.withTop (bar.getBottom() - q * bar.getHeight()), 2.0f);
        }

        satCaption (g, l.barLabels[(size_t) k], "H" + juce::String (k + 2), l.captionFont, juce::Justification::centred);
    }

    // The meters: the measured input and the predicted output.
    const float in = enabled ? inputLevel : -120.0f, out = enabled ? outDb() : -120.0f;
    const juce::Rectangle<int> ladders[] = { l.inLadder, l.outLadder }, values[] = { l.inValue, l.outValue },
                               captions[] = { l.inCaption, l.outCaption };
    const float levels[] = { in, out };
    const char* const names[] = { "IN", "OUT" };

    for (int i = 0; i < 2; ++i)
    {
        paintLadderV (g, ladders[i], levels[i], levels[i], -48.0, 0.0, false, enabled);
        phosphorText (g, levels[i] > -100.0f ? juce::String (levels[i], 1) : satDash(), values[i], l.meterFont,
                      satPale.withAlpha (enabled ? 0.95f : 0.4f), juce::Justification::centred);
        satCaption (g, captions[i], names[i], l.captionFont, juce::Justification::centred);
    }

    paintFaceSlots (g, *this, faceSlots(), enabled);

    if (dragging)
        paintDragTag (g, dragPoint, "DRIVE " + juce::String (drive, 1) + " dB");
}

// Points in the deck, the padding and the gaps are refused, so the mouse passes through there to
// whatever lies beneath. A new clickable area has to be added here as well as in mouseDown.
bool SatDialFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);
    return wordAt (p) >= 0 || l.curveCard.contains (p) || l.harmonicsCard.contains (p) || meterZone (l).contains (p);
}

void SatDialFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto word = wordAt (p);

    if (word != hoverWord)
    {
        hoverWord = word;
        repaint();
    }

    setMouseCursor (word >= 0 ? juce::MouseCursor::PointingHandCursor
                    : layout().curveCard.contains (p) ? juce::MouseCursor::UpDownResizeCursor
                                                      : juce::MouseCursor::NormalCursor);
}

void SatDialFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverWord != -1)
    {
        hoverWord = -1;
        repaint();
    }
}

void SatDialFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto word = wordAt (p);

    // Words come before the curve and return early, so choosing a character never starts a drag.
    if (word >= 0)
    {
        character = word;

        if (onCharacter)
            onCharacter (word);

        repaint();
        return;
    }

    if (layout().curveCard.contains (p))
    {
        dragging = true;
        dragStartY = e.position.y;
        // The drag is measured from this start, not from the previous move, so returning the mouse
        // to the press height restores the old drive.
        dragStartDrive = drive;
        dragPoint = e.position;
        repaint();
    }
}

void SatDialFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto range = deviceParamRange ("saturation", "drive_db", 1.0, 12.0);
    const auto lo = (float) range.first, hi = (float) range.second;
    // The full drive range spans 1.5 times the side of the curve square, at least 60 px, so that
    // small faces remain controllable. With a 200 px square, moving up 75 px adds a quarter of the
    // range.
    const auto travel = (float) juce::jmax (satRound (1.5 * layout().curveSquare.getWidth()), 60);
    drive = juce::jlimit (lo, hi, dragStartDrive + (dragStartY - e.position.y) / travel * (hi - lo));
    dragPoint = e.position;

    if (onDrive)
        onDrive (drive, false);

    repaint();
}

void SatDialFaceGraph::mouseUp (const juce::MouseEvent&)
{
    // A press without movement still commits, so that the edit's gesture is always closed.
    if (dragging && onDrive)
        onDrive (drive, true);

    // Cleared only after the commit, so a drive value sent back through setLiveParam during that
    // callback is still ignored.
    dragging = false;
    repaint();
}

void SatDialFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // When a zoom handler is set it takes the double-click anywhere on the face, and the drive is
    // not reset to 3 dB.
    if (onZoom)
    {
        onZoom();
        return;
    }

    if (layout().curveCard.contains (e.getPosition()))
    {
        drive = 3.0f;

        if (onDrive)
            onDrive (3.0, true);

        repaint();
    }
}

}
