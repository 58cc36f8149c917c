/*
 * Draws the shared parts of device faces with JUCE graphics and works out the biquad coefficients
 * behind their filter curves. Geometry and drawing are split: functions such as ladderPicture,
 * fineSpectrumPoints and freqGridLabels return plain rectangles, points and colours, and the paint
 * functions then fill or stroke them. Text passes through the drawNoted overloads, which use the
 * font and colour set just before the call. Nothing is kept between calls, but a painter leaves
 * its last colour and font set in the Graphics, so the next one must choose its own. The slot
 * painters draw a deck either in one pass or as boxes first and values later.
 */
#include "FacePainters.h"

#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    // The kerning is a share of the font height, so 0.1 at height 10 adds about one pixel per
    // character.
    juce::Font faceFont (float height, bool bold, float kerning = 0.0f)
    {
        juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);
        font.setExtraKerningFactor (kerning);
        return font;
    }

    /** The rectangle moved half a pixel right and down and one pixel smaller, for a 1-pixel line. */
    juce::Rectangle<float> insetOutline (juce::Rectangle<float> r)
    {
        // A stroke is centred on its path, so the half pixel makes it fill one pixel row instead
        // of blurring over two: a box from 0 to 10 is stroked along 0.5 and 9.5. The clamps keep a
        // box thinner than a pixel from getting a negative size.
        return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                 juce::jmax (0.0f, r.getHeight() - 1.0f) };
    }

    // Draws the text and notes it with the same box, so the record and the picture stay in step.
    // Font and colour must be set before the call.
    void drawNoted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification just,
                    bool ellipsis)
    {
        g.drawText (text, area, just, ellipsis);
        noteFaceText (text, area);
    }

    void drawNoted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification just,
                    bool ellipsis)
    {
        g.drawText (text, area, just, ellipsis);
        // The noted box is rounded to whole pixels, while the drawing keeps the fractional one.
        noteFaceText (text, area.toNearestInt());
    }

    juce::Colour levelColour (double u)
    {
        // The bounds are strict and tested from the top down: -3.0 itself is amber, -12.0 itself
        // takes the accent colour.
        if (u > -3.0)  return facecolours::red;
        if (u > -6.0)  return facecolours::amber;
        if (u > -12.0) return facecolours::yellowGreen;
        return PelPalette::accent;
    }
}

float freqAxisX (juce::Rectangle<float> area, double hz)
{
    // Written as a negation so that NaN also lands on the left edge, along with zero and negative
    // values that have no usable logarithm.
    if (! (hz > 20.0))
        return area.getX();

    // 20 Hz to 20 kHz spans three decades, hence the division by 3: 200 Hz gives log10 (10) / 3,
    // one third of the width. Higher frequencies are held at the right edge.
    return area.getX() + area.getWidth() * (float) (std::log10 (juce::jmin (hz, 20000.0) / 20.0) / 3.0);
}

float faceCellFontHeight (int width, int height)
{
    // From 23 pixels up the font grows with the cell, 14.26 at 23, until the cap of 24 takes over
    // at 39. Width matters only in cells lower than 16 pixels.
    if (height >= 23) return juce::jmin (0.62f * (float) height, 24.0f);
    if (height >= 20) return 13.5f;
    if (height >= 16) return 11.0f;
    return width < 48 ? 9.5f : 11.0f;
}

// Built afresh from the current fields, so fitFaceCaption can change a field and measure again at
// once.
juce::Font CaptionFit::font() const
{
    return faceFont (height, bold, kerning);
}

// Fits in steps whose order matters: cut the text, switch to bold, drop the kerning, then scale
// the height. Each measurement uses the fields as they stand at that point.
CaptionFit fitFaceCaption (juce::Rectangle<int> area, const juce::String& text)
{
    CaptionFit fit;
    const int h = area.getHeight();
    // A strip of 15 pixels gives 10.2, and the cap of 13 holds from 20 pixels up.
    fit.height = h >= 15 ? juce::jmin (0.68f * (float) h, 13.0f) : (h == 14 ? 9.5f : 8.0f);
    fit.kerning = 0.1f;
    fit.text = text;

    const auto width = (float) area.getWidth();

    // Measured in the plain face, since bold is still false here. Only the part before the first
    // separator is kept; a caption without one stays whole.
    if (fit.font().getStringWidthFloat (fit.text) > width)
        fit.text = fit.text.upToFirstOccurrenceOf (juce::String::fromUTF8 (" · "), false, false);

    // The caption is drawn in bold, so the width that decides about kerning and height is taken
    // again with the bold face.
    fit.bold = true;
    const auto boldWidth = fit.font().getStringWidthFloat (fit.text);

    if (boldWidth > width && boldWidth > 0.0f)
    {
        fit.kerning = 0.0f;
        const auto plainKerning = fit.font().getStringWidthFloat (fit.text);

        // Text width grows roughly in line with font height, so a 40-pixel strip and a 50-pixel
        // text give a factor of 0.8. The factor never goes below 0.7, so a very long caption can
        // still be wider than its strip.
        if (plainKerning > 0.0f)
            fit.height *= juce::jmax (width / plainKerning, 0.7f);
    }

    return fit;
}

// Measures with the bold 10.5 font that paintDragTag draws with; the two must change together or
// the padding of 7 pixels a side is lost.
juce::Rectangle<float> dragTagArea (juce::Point<float> anchor, const juce::String& text)
{
    const auto w = faceFont (10.5f, true).getStringWidthFloat (text) + 14.0f;
    auto x = anchor.x - w - 12.0f;

    // The tag sits left of the anchor unless it would start before x = 2. With a text 40 wide, w
    // is 54; an anchor at 60 would put the tag at -6, so it goes to 72 instead.
    if (x < 2.0f)
        x = anchor.x + 12.0f;

    return { x, anchor.y - 9.0f, w, 18.0f };
}

// Works out a ladder without drawing it. Segments are 3 pixels high on a 5-pixel pitch. In
// reduction mode they light from the top down, otherwise from the bottom up; a disabled ladder
// keeps its shape at 0.35 of the opacity.
LadderPicture ladderPicture (juce::Rectangle<int> area, double level, double hold, double low, double high,
                             bool reduction, bool enabled)
{
    LadderPicture picture;
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    const float s = enabled ? 1.0f : 0.35f;
    // At least one segment is made even in an area lower than 5 pixels, which also keeps n usable
    // as a divisor below.
    int n = area.getHeight() / 5;

    if (n < 2)
        n = 1;

    const auto span = high - low;

    if (reduction)
    {
        // Here the level is an amount measured from zero, so low counts only through the span.
        // With a span of 20 and a level of 5 the amount is 0.25, and of ten segments k = 0, 1 and
        // 2 light up. A zero span lights none.
        const auto amount = span != 0.0 ? juce::jlimit (0.0, 1.0, level / span) : 0.0;

        for (int k = 0; k < n; ++k)
            picture.segments.push_back ({ { x, y + 5.0f * (float) k, w, 3.0f },
                                          facecolours::red.withAlpha ((double) k / n < amount ? 0.92f * s : 0.1f * s) });

        // A hold of 0.05 or less leaves the mark empty, which paintLadderV takes as no mark.
        if (hold > 0.05)
        {
            // Held 2 pixels above the bottom so that the 2-pixel mark stays inside the ladder at
            // full hold.
            const auto at = juce::jmin (y + (float) (span != 0.0 ? juce::jlimit (0.0, 1.0, hold / span) : 0.0) * h,
                                        y + h - 2.0f);
            picture.mark = { x, at, w, 2.0f };
            picture.markColour = facecolours::amber.withAlpha (0.9f * s);
        }

        return picture;
    }

    const auto norm = span != 0.0 ? juce::jlimit (0.0, 1.0, (level - low) / span) : 0.0;

    for (int j = 0; j < n; ++j)
    {
        // The share of the range at the segment's upper end, 1 for the top one. A segment lights
        // only when the level reaches that end: from -60 to 0 with ten segments, -15 gives 0.75
        // and lights the lowest seven.
        const auto fraction = (double) (n - j) / n;
        // The colour comes from the segment's own place in the range and not from the current
        // level, so a high reading shows the lower colours beneath it.
        const auto colour = norm >= fraction ? levelColour (low + fraction * span).withAlpha (0.92f * s)
                                             : juce::Colours::white.withAlpha (0.084f * s);
        picture.segments.push_back ({ { x, y + 5.0f * (float) j, w, 3.0f }, colour });
    }

    // The mark's upper edge lies on the held level, and its colour is that of the held level
    // itself.
    if (hold > low)
    {
        const auto fraction = span != 0.0 ? juce::jlimit (0.0, 1.0, (hold - low) / span) : 0.0;
        const auto at = juce::jmax (y, y + h - (float) fraction * h);
        picture.mark = { x, at, w, 3.0f };
        picture.markColour = levelColour (hold).withAlpha (0.55f * s);
    }

    return picture;
}

// Thins the levels to a number of points suited to the width. With two or more levels the result
// has at least two points, the first and last level among them.
std::vector<SpectrumPoint> fineSpectrumPoints (juce::Rectangle<int> area, const juce::Array<float>& levels,
                                               float topDb, float floorDb)
{
    std::vector<SpectrumPoint> points;
    const int n = levels.size();

    if (n < 2)
        return points;

    // The width, held between 24 and 480, sets how many points are aimed at. 2048 levels over 300
    // pixels give a step of 6; the levels between are skipped, not averaged. Integer division
    // rounds the step down, so there can be more points than pixels.
    const int step = juce::jmax (1, n / juce::jmin (juce::jmax (area.getWidth(), 24), 480));
    const auto left = (float) area.getX(), width = (float) area.getWidth();
    const auto bottom = (float) area.getBottom(), height = (float) area.getHeight();
    const auto span = topDb - floorDb;

    const auto pointOf = [&] (int i)
    {
        // jlimit needs floorDb to be no higher than topDb.
        const auto level = juce::jlimit (floorDb, topDb, levels.getUnchecked (i));
        const auto y = span != 0.0f ? bottom - height * (level - floorDb) / span : bottom;
        // Each level sits in the middle of its share of the width: four levels over 100 pixels
        // start at 12.5 and end at 87.5. The x is linear in the index, so the line matches
        // freqAxisX only if the levels are spaced logarithmically over the same range.
        return SpectrumPoint { i, { left + ((float) i + 0.5f) / (float) n * width, y } };
    };

    int last = 0;

    for (int i = 0; i < n; i += step)
    {
        points.push_back (pointOf (i));
        last = i;
    }

    // Eleven levels with a step of 3 stop at index 9, so index 10 is added to carry the line to
    // its end.
    if (last != n - 1)
        points.push_back (pointOf (n - 1));

    return points;
}

std::vector<GridLabel> freqGridLabels (juce::Rectangle<int> area, bool labelsInside)
{
    const auto r = area.toFloat();
    // Inside, the 12-pixel box ends 2 pixels above the lower edge; outside, it starts 1 pixel
    // below it.
    const auto rowY = labelsInside ? r.getBottom() - 14.0f : r.getBottom() + 1.0f;
    std::vector<GridLabel> labels;

    for (const auto& [text, hz] : { std::pair<const char*, double> { "100", 100.0 }, { "1k", 1000.0 }, { "10k", 10000.0 } })
        labels.push_back ({ text, { freqAxisX (r, hz) - 16.0f, rowY, 32.0f, 12.0f }, juce::Justification::centred });

    // Centring this label on its line would push half the box past the right edge, so it is
    // right-aligned and ends 4 pixels before it.
    labels.push_back ({ "20k", { r.getRight() - 30.0f, rowY, 26.0f, 12.0f }, juce::Justification::centredRight });
    return labels;
}

void phosphorText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                   juce::Colour colour, juce::Justification justification)
{
    g.setFont (faceFont (height, true));
    g.setColour (colour);
    drawNoted (g, text, area, justification, false);
}

// Draws only the text of a cell, which lets paintFaceSlotValues lay values over boxes painted
// earlier.
void paintFaceCellText (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool active)
{
    g.setFont (faceFont (faceCellFontHeight (area.getWidth(), area.getHeight()), true));
    g.setColour (facecolours::pale.withAlpha (active ? 1.0f : 0.45f));
    drawNoted (g, text, area, juce::Justification::centred, false);
}

void paintFaceCell (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool active,
                    bool highlighted)
{
    if (area.getWidth() > 0 && area.getHeight() > 0)
    {
        const auto r = area.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.fillRoundedRectangle (r, 2.0f);
        // A highlighted cell makes this outline fully transparent, so the accent outline below
        // does not mix with it.
        g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.0f : 0.085f));
        g.drawRoundedRectangle (insetOutline (r), 2.0f, 1.0f);

        if (highlighted)
        {
            g.setColour (PelPalette::accent.withAlpha (0.8f));
            g.drawRoundedRectangle (insetOutline (r), 2.0f, 1.0f);
        }
    }

    paintFaceCellText (g, area, text, active);
}

void paintFaceCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    const auto fit = fitFaceCaption (area, text);
    g.setFont (fit.font());
    g.setColour (PelPalette::textFaint);
    drawNoted (g, fit.text, area, juce::Justification::centred, false);
}

void paintCompWord (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& word, bool on, bool hover,
                    float fontHeight, bool enabled)
{
    // A strip this narrow gets neither a chip nor a noted text.
    if (area.getWidth() <= 5)
        return;

    const float s = enabled ? 1.0f : 0.45f;
    const juce::Rectangle<float> chip ((float) area.getX() + 0.5f, (float) area.getY() + 1.0f,
                                       (float) juce::jmax (area.getWidth() - 1, 0),
                                       (float) juce::jmax (area.getHeight() - 2, 0));
    // The corner follows the chip's height, 2.2 for a height of 10, and stops growing at 4.
    const auto corner = juce::jmin (chip.getHeight() * 0.22f, 4.0f);

    // The on state wins over hover, for the chip here and for the word's colour below.
    if (on)
    {
        g.setColour (PelPalette::accent.withAlpha (0.12f * s));
        g.fillRoundedRectangle (chip, corner);
        g.setColour (PelPalette::accent.withAlpha (0.85f * s));
        g.drawRoundedRectangle (chip, corner, 1.0f);
    }
    else if (hover)
    {
        g.setColour (PelPalette::panelHi.withAlpha (0.45f));
        g.fillRoundedRectangle (chip, corner);
    }

    const auto colour = on ? PelPalette::accent : (hover ? PelPalette::text : PelPalette::textDim);
    g.setFont (faceFont (fontHeight, true, 0.08f));
    g.setColour (colour.withMultipliedAlpha (s));
    drawNoted (g, word, area, juce::Justification::centred, false);
}

void paintGlassCard (juce::Graphics& g, juce::Rectangle<int> area)
{
    // The card reaches 4 pixels past the area at the sides and 2 above and below, so the caller
    // has to leave that margin free.
    const juce::Rectangle<float> card ((float) area.getX() - 4.0f, (float) area.getY() - 2.0f,
                                       (float) juce::jmax (area.getWidth() + 8, 0),
                                       (float) juce::jmax (area.getHeight() + 4, 0));
    g.setColour (facecolours::glassCard);
    g.fillRoundedRectangle (card, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.075f));
    g.drawRoundedRectangle (insetOutline (card), 4.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.11f));
    // Shortened by the corner radius at both ends, so the highlight stays on the straight part of
    // the upper edge.
    g.drawLine (card.getX() + 4.0f, card.getY() + 0.8f, card.getRight() - 4.0f, card.getY() + 0.8f, 1.0f);
}

void paintDragTag (juce::Graphics& g, juce::Point<float> anchor, const juce::String& text)
{
    const auto tag = dragTagArea (anchor, text);
    g.setColour (facecolours::dragTag);
    g.fillRoundedRectangle (tag, 3.0f);
    g.setColour (PelPalette::accent.withAlpha (0.4f));
    g.drawRoundedRectangle (insetOutline (tag), 3.0f, 1.0f);
    // The box is rounded outwards, so the text never gets less room than dragTagArea measured.
    phosphorText (g, text, tag.getSmallestIntegerContainer(), 10.5f, facecolours::pale, juce::Justification::centred);
}

// The glow is built from translucent discs laid over each other: it fades outwards because fewer
// discs overlap there. The full-strength disc comes after the halos so that they do not tint it,
// and the clamps allow an alpha above 1.
void paintGrabDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float alpha)
{
    const auto disc = [&] (float diameter, float a)
    {
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, a)));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    };

    disc (9.0f, 0.3f * alpha);
    disc (14.0f, 0.2f * alpha);
    disc (19.0f, 0.1f * alpha);
    disc (9.0f, alpha);
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.35f * alpha)));
    g.drawEllipse (juce::Rectangle<float> (17.0f, 17.0f).withCentre (centre), 1.0f);
}

void paintOrb (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha)
{
    const auto disc = [&] (float diameter, float a)
    {
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, a)));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    };

    // The same halo as the grab dot but sized from the radius and without a ring: a radius of 4.5
    // gives discs of 9, 15 and 21 pixels.
    disc (2.0f * radius, 0.3f * alpha);
    disc (2.0f * radius + 6.0f, 0.2f * alpha);
    disc (2.0f * radius + 12.0f, 0.1f * alpha);
    disc (2.0f * radius, alpha);
}

void paintLadderV (juce::Graphics& g, juce::Rectangle<int> area, double level, double hold, double low, double high,
                   bool reduction, bool enabled)
{
    g.setColour (facecolours::ladderWell);
    // The well reaches 2 pixels past the area and the border a third, so neighbours must keep 3
    // pixels away.
    g.fillRect (area.expanded (2));
    g.setColour (PelPalette::border);
    g.drawRect (area.expanded (3), 1);

    const auto picture = ladderPicture (area, level, hold, low, high, reduction, enabled);

    for (const auto& segment : picture.segments)
    {
        g.setColour (segment.colour);
        g.fillRect (segment.area);
    }

    if (! picture.mark.isEmpty())
    {
        g.setColour (picture.markColour);
        g.fillRect (picture.mark);
    }
}

void paintFreqGrid (juce::Graphics& g, juce::Rectangle<int> area, bool labels, bool labelsInside)
{
    const auto r = area.toFloat();

    // The multiples 1 to 9 of the four decades give the usual logarithmic grid. The range test
    // drops 10 Hz and everything from 30 kHz up, leaving 20 Hz to 20 kHz.
    for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        for (int k = 1; k <= 9; ++k)
        {
            const auto hz = k * decade;

            if (hz < 20.0 || hz > 20000.0)
                continue;

            // The decade lines at 100, 1k and 10k are stronger than those between, matching the
            // labelled frequencies.
            g.setColour (juce::Colours::white.withAlpha (k == 1 ? 0.096f : 0.036f));
            g.fillRect (juce::Rectangle<float> (freqAxisX (r, hz), r.getY(), 1.0f, r.getHeight()));
        }

    // This line lies one pixel inside the right edge, since the 20 kHz line of the loop starts on
    // the edge itself.
    g.setColour (juce::Colours::white.withAlpha (0.096f));
    g.fillRect (juce::Rectangle<float> (r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight()));

    if (! labels)
        return;

    g.setFont (faceFont (9.5f, false));
    g.setColour (facecolours::pale.withAlpha (0.6f));

    for (const auto& label : freqGridLabels (area, labelsInside))
        drawNoted (g, label.text, label.box, label.justification, true);
}

void paintFineSpectrum (juce::Graphics& g, juce::Rectangle<int> area, const juce::Array<float>& levels, float alpha,
                        float topDb, float floorDb, juce::Colour colour)
{
    const auto points = fineSpectrumPoints (area, levels, topDb, floorDb);

    if (points.size() < 2)
        return;

    juce::Path line;
    line.startNewSubPath (points.front().at);

    for (size_t i = 1; i < points.size(); ++i)
        line.lineTo (points[i].at);

    // The closed shape is a copy, because closing the line itself would make the strokes below run
    // down the sides and along the bottom too.
    auto fill = line;
    const auto bottom = (float) area.getBottom();
    fill.lineTo (points.back().at.x, bottom);
    fill.lineTo (points.front().at.x, bottom);
    fill.closeSubPath();

    g.setColour (colour.withAlpha (0.1f * alpha));
    g.fillPath (fill);

    // Both strokes follow the same path: the wide faint one goes first, and the thin one on top
    // keeps the line sharp.
    const juce::PathStrokeType glow (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType thin (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour.withAlpha (0.16f * alpha));
    g.strokePath (line, glow);
    g.setColour (colour.withAlpha (0.55f * alpha));
    g.strokePath (line, thin);
}

void paintFaceSlots (juce::Graphics& g, const KnobFace& face, const juce::Array<FaceSlot>& slots, bool enabled)
{
    if (! face.deckOn)
        return;

    for (const auto& slot : slots)
    {
        if (! slot.valueArea.isEmpty())
            paintFaceCell (g, slot.valueArea, deckSlotValueText (face, slot), enabled, false);

        if (! slot.captionArea.isEmpty())
            paintFaceCaption (g, slot.captionArea, deckSlotCaptionText (face, slot));
    }
}

// The part of the deck that does not depend on the values' text. Followed by paintFaceSlotValues
// it gives the same cells as paintFaceSlots, so the values can be drawn in a pass of their own.
void paintFaceSlotBoxes (juce::Graphics& g, const KnobFace& face, const juce::Array<FaceSlot>& slots)
{
    if (! face.deckOn)
        return;

    for (const auto& slot : slots)
    {
        // The active flag only sets the alpha of the text, which is empty here, so true does not
        // affect the box.
        if (! slot.valueArea.isEmpty())
            paintFaceCell (g, slot.valueArea, {}, true, false);

        if (! slot.captionArea.isEmpty())
            paintFaceCaption (g, slot.captionArea, deckSlotCaptionText (face, slot));
    }
}

void paintFaceSlotValues (juce::Graphics& g, const KnobFace& face, const juce::Array<FaceSlot>& slots, bool enabled)
{
    if (! face.deckOn)
        return;

    for (const auto& slot : slots)
        if (! slot.valueArea.isEmpty())
            paintFaceCellText (g, slot.valueArea, deckSlotValueText (face, slot), enabled);
}

// Clamps the inputs, then picks a design by name. The pass and bandpass shapes return early and
// ignore the gain; shelves, notch and bell share the division by d0 at the end. The sample rate is
// a divisor and must be above zero.
void eqCoeffs (const juce::String& shape, double sampleRate, double freq, double q, double gainDb, double& b0,
               double& b1, double& b2, double& a1, double& a2)
{
    // Starts from a filter that changes nothing. The first-order shapes rely on this, as they
    // leave b2 and a2 at zero.
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;

    // Every shape, the second-order passes included, is designed with q of at least 0.1, so
    // that each call gives finite coefficients.
    q = juce::jmax (q, 0.1);
    // Staying below half the sample rate keeps the tangents finite; at 48 kHz the limit is 23520
    // Hz. The inner jmax keeps the upper bound from falling under the lower one at tiny rates.
    freq = juce::jlimit (2.0, juce::jmax (2.0, 0.49 * sampleRate), freq);
    const auto pi = juce::MathConstants<double>::pi;

    if (shape == "lpf" || shape == "hpf")
    {
        // The tangent makes up for the frequency warping of the bilinear transform, so the -3 dB
        // point falls on freq. At a quarter of the sample rate K is 1, and the low-pass becomes b0
        // = b1 = 0.5 with a1 = 0. First-order shapes have no use for q.
        const auto K = std::tan (pi * freq / sampleRate);

        if (shape == "lpf")
            b0 = b1 = K / (K + 1.0);
        else
        {
            b0 = 1.0 / (K + 1.0);
            b1 = -1.0 / (K + 1.0);
        }

        a1 = (K - 1.0) / (K + 1.0);
        return;
    }

    if (shape == "bandpass")
    {
        // K is the reciprocal of the tangent here, unlike in the first-order case. The numerator
        // is scaled so that the gain at freq is 1 whatever q is.
        const auto K = 1.0 / std::tan (pi * freq / sampleRate);
        const auto N = 1.0 / (K * K + K / q + 1.0);
        b0 = K / q * N;
        b1 = 0.0;
        b2 = -K / q * N;
        a1 = 2.0 * (1.0 - K * K) * N;
        a2 = (K * K - K / q + 1.0) * N;
        return;
    }

    if (shape == "lpf2" || shape == "hpf2")
    {
        auto K = std::tan (pi * freq / sampleRate);
        const bool low = shape == "lpf2";

        // With K inverted for the low-pass, both shapes share T, b0, b2 and a2; only the signs of
        // b1 and a1 differ. The gain at freq equals q, so q = 0.7071 gives the usual -3 dB.
        if (low)
            K = 1.0 / K;

        const auto T = 1.0 / (1.0 + K / q + K * K);
        b0 = b2 = T;
        b1 = low ? 2.0 * T : -2.0 * T;
        a1 = low ? 2.0 * T * (1.0 - K * K) : 2.0 * T * (K * K - 1.0);
        a2 = (1.0 - K / q + K * K) * T;
        return;
    }

    // Dividing by 40 and not 20 makes A the square root of the linear gain. The bell and shelves
    // apply it twice, in numerator and denominator: +12 dB gives A of about 1.995 and a full gain
    // of A * A, about 3.98.
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w0 = 2.0 * pi * freq / sampleRate;
    const auto cw = std::cos (w0), sw = std::sin (w0);
    double c0 = 1.0, c1 = 0.0, c2 = 0.0, d0 = 1.0, d1 = 0.0, d2 = 0.0;

    if (shape == "low_shelf" || shape == "high_shelf")
    {
        const auto shelf = std::sqrt (A) * sw / q;   // 2 √A α

        if (shape == "low_shelf")
        {
            c0 = A * ((A + 1.0) - (A - 1.0) * cw + shelf);
            c1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw);
            c2 = A * ((A + 1.0) - (A - 1.0) * cw - shelf);
            d0 = (A + 1.0) + (A - 1.0) * cw + shelf;
            d1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw);
            d2 = (A + 1.0) + (A - 1.0) * cw - shelf;
        }
        else
        {
            // The low shelf mirrored in frequency: cw changes sign, and so do the middle
            // coefficients c1 and d1 as a whole.
            c0 = A * ((A + 1.0) + (A - 1.0) * cw + shelf);
            c1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw);
            c2 = A * ((A + 1.0) + (A - 1.0) * cw - shelf);
            d0 = (A + 1.0) - (A - 1.0) * cw + shelf;
            d1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw);
            d2 = (A + 1.0) - (A - 1.0) * cw - shelf;
        }
    }
    else if (shape == "notch")
    {
        const auto alpha = sw / (2.0 * q);
        // Puts the zeros on the unit circle at w0, so the gain there is exactly zero whatever q
        // is.
        c0 = 1.0; c1 = -2.0 * cw; c2 = 1.0;
        d0 = 1.0 + alpha; d1 = -2.0 * cw; d2 = 1.0 - alpha;
    }
    else
    {
        const auto alpha = sw / (2.0 * q);
        // At 0 dB A is 1, numerator and denominator agree, and the bell is flat.
        c0 = 1.0 + alpha * A; c1 = -2.0 * cw; c2 = 1.0 - alpha * A;
        d0 = 1.0 + alpha / A; d1 = -2.0 * cw; d2 = 1.0 - alpha / A;
    }

    // Dividing by d0 makes the leading denominator coefficient 1, which is why the caller gets no
    // a0.
    b0 = c0 / d0;
    b1 = c1 / d0;
    b2 = c2 / d0;
    a1 = d1 / d0;
    a2 = d2 / d0;
}

std::pair<float, float> eqFaceCellFontHeights (int height)
{
    const auto h = (float) height;
    // A height of 40 gives 9.6 for the caption and 16 for the value.
    return { juce::jlimit (8.0f, 14.0f, 0.24f * h), juce::jlimit (10.0f, 30.0f, 0.4f * h) };
}

void EqGraph::paintFaceCell (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption,
                             const juce::String& value, juce::Colour colour, bool active)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    const auto [c, v] = eqFaceCellFontHeights (area.getHeight());
    // The two strips are 1.3 and 1.2 times their font heights and are centred as one block. At
    // height 40 they take 12.48 + 19.2 = 31.68 pixels, so the block starts 4.16 below the top.
    const auto top = (float) area.getY() + ((float) area.getHeight() - (1.3f * c + 1.2f * v)) / 2.0f;
    const auto x = (float) area.getX(), w = (float) area.getWidth();

    const auto captionStrip = juce::Rectangle<float> (x, top, w, 1.3f * c).toNearestInt();
    const auto valueStrip = juce::Rectangle<float> (x, top + 1.3f * c, w, 1.2f * v).toNearestInt();

    g.setFont (faceFont (c, true, 0.12f));
    g.setColour (active ? PelPalette::text : PelPalette::textDim);
    drawNoted (g, caption, captionStrip, juce::Justification::centred, true);

    g.setFont (faceFont (v, true));
    g.setColour (active ? colour.brighter (0.3f) : colour);
    drawNoted (g, value, valueStrip, juce::Justification::centred, true);
}

}
