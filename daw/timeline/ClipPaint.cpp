/*
 * Paints the parts that clip pictures share: ink colour, outline and the band with its texts. The
 * band's height comes first, from bandHeight, and the fonts, text boxes and recording dot are
 * sized or placed from it; a height of 0 ends both band painters before they touch the context.
 * Each painter narrows the clip region inside a saved state, fills the band, adds its dark lines
 * and writes the text last. No state is kept between calls.
 */
#include "daw/timeline/ClipPaint.h"

#include <cmath>

namespace clippaint
{
juce::Colour ink (juce::Colour c, bool selectedTrack)
{
    // The factor 1.1 can pass the top of the range, as 0.95 gives 1.045, hence the clamp below.
    const float saturation = c.getSaturation() * (selectedTrack ? 0.4f : 1.1f);
    const float brightness = c.getBrightness() * (selectedTrack ? 0.42f : 0.22f);
    return c.withSaturation (juce::jlimit (0.0f, 1.0f, saturation)).withBrightness (juce::jlimit (0.0f, 1.0f, brightness));
}

void outline (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, int edgeMarks)
{
    g.setColour (colour);
    g.fillRect (area.getX(), area.getY(), area.getWidth(), 1);

    if ((edgeMarks & 1) != 0)
        g.fillRect (area.getX(), area.getY(), 1, area.getHeight());

    if ((edgeMarks & 2) != 0)
        g.fillRect (area.getRight() - 1, area.getY(), 1, area.getHeight());
}

int bandHeight (int areaHeight) noexcept
{
    // The height drops from 20 to 14 as the area grows from 20 to 21 px, because from there on a
    // body shows under the band.
    if (areaHeight < 10)
        return 0;
    return areaHeight < 21 ? areaHeight : 14;
}

juce::Font nameFont (int band)
{
    // A band of 10 px gives 8 px text and one of 14 px the full 10.5. Callers must rule out a band
    // of 0 first, which would give a negative height.
    return juce::Font (juce::jmin ((float) band - 2.0f, 10.5f), juce::Font::bold);
}

juce::Font detailFont (int band)
{
    return juce::Font (juce::jmin ((float) band - 3.0f, 9.5f), juce::Font::plain);
}

void titleBand (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour,
                const juce::String& name, bool selected, float cornerSize, int rightReserve,
                int edgeMarks, const juce::String& detail, int leftInset)
{
    const int band = bandHeight (area.getHeight());
    if (band == 0)
        return;

    // Restores the caller's clip region on every way out, including the early return for narrow
    // areas.
    juce::Graphics::ScopedSaveState saved (g);

    if (cornerSize > 0.0f)
    {
        juce::Path outline;
        outline.addRoundedRectangle (area.toFloat(), cornerSize);
        g.reduceClipRegion (outline);
    }
    else
    {
        g.reduceClipRegion (area);     // square corners: a plain rectangle clips far faster
    }

    const auto bandArea = area.withHeight (band);
    g.setColour (colour.withMultipliedBrightness (selected ? 1.5f : 1.34f));
    g.fillRect (bandArea);

    // Below 7 px of width the edge lines are left out, as they would take up much of the band.
    if (edgeMarks != 0 && area.getWidth() >= 7)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        if ((edgeMarks & 1) != 0)
            g.fillRect (area.getX(), area.getY(), 1, band);
        if ((edgeMarks & 2) != 0)
            g.fillRect (area.getRight() - 1, area.getY(), 1, band);
    }

    // Row 14 is the first one below a 14 px band, so the line parts the band from the body. Lower
    // areas are all band and have no such row.
    if (area.getHeight() >= 21)
    {
        g.setColour (juce::Colours::black.withAlpha (selected ? 0.6f : 0.42f));
        g.fillRect (area.getX(), area.getY() + 14, area.getWidth(), 1);
    }

    const int inset = juce::jmax (leftInset, 0);
    // An area of 100 px with 20 reserved and an inset of 5 leaves 75. Below 27 the band stays
    // without text.
    int avail = juce::jmax (area.getWidth() - juce::jmax (rightReserve, 0), 0) - inset;
    if (avail < 27)
        return;
    const int x0 = area.getX() + inset;

    const auto nf = nameFont (band);
    if (detail.isNotEmpty())
    {
        const auto df = detailFont (band);
        const int dw = (int) std::ceil (df.getStringWidthFloat (detail)) + 10;
        // The name counts with 38 px at most, plus 10 of margin, so a long name can't push the
        // detail out; it is shortened instead. A 60 px name and a 30 px detail need 48 + 40 = 88
        // px.
        const int nw = name.isEmpty() ? 0 : juce::jmin ((int) std::ceil (nf.getStringWidthFloat (name)), 38) + 10;
        if (avail >= nw + dw)
        {
            const int m = juce::jmin (avail, dw);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.setFont (df);
            g.drawText (detail, juce::Rectangle<int> (x0 + avail - m, area.getY(), juce::jmax (m, 5) - 5, band),
                        juce::Justification::centredRight, true);
            // Takes the detail's width off, so that the name's box ends before it.
            avail -= m;
        }
    }

    if (name.isNotEmpty())
    {
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.setFont (nf);
        g.drawText (name, juce::Rectangle<int> (x0 + 5, area.getY(), juce::jmax (avail - 10, 0), band),
                    juce::Justification::centredLeft, true);
    }
}

void takeBand (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, bool leftEdgeMark)
{
    const int band = bandHeight (area.getHeight());
    if (band == 0)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);

    g.setColour (juce::Colour (takeBandColour));
    g.fillRect (area.withHeight (band));

    if (area.getHeight() >= 21)
    {
        g.setColour (juce::Colours::black.withAlpha (0.42f));
        g.fillRect (area.getX(), area.getY() + 14, area.getWidth(), 1);
    }

    if (leftEdgeMark)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (area.getX(), area.getY(), 1, band);
    }

    g.setColour (juce::Colour (takeInkColour));
    // The dot is 7 px wide and ends 11.5 px from the left edge, clear of the label at 16. In a 14
    // px band its top is 3.5 px down.
    g.fillEllipse ((float) area.getX() + 4.5f, (float) area.getY() + (float) band / 2.0f - 3.5f, 7.0f, 7.0f);

    if (label.isNotEmpty())
    {
        const auto font = nameFont (band);
        g.setFont (font);
        // Centres the text on the band: with an ascent of 8 and a descent of 2, a 14 px band puts
        // the baseline at 7 + 3 = 10 px.
        const int baseline = juce::roundToInt ((float) area.getY() + (float) band / 2.0f
                                               + (font.getAscent() - font.getDescent()) / 2.0f);
        // No width is passed here, so a long label is cut only by the clip region set above.
        g.drawSingleLineText (label, area.getX() + 16, baseline, juce::Justification::left);
    }
}
} // namespace clippaint
