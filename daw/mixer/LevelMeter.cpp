/*
 * Paints the stereo meter and holds the arithmetic that links decibels, pixels and colours.
 * drawLevelMeter places two columns, turns each side's peak and RMS into y positions in a Column,
 * and passes that to paintColumn, which picks a painter by the current style. Most painters ask
 * the Column for the zone colour at a y, while the solid and scan looks use a gradient with
 * similar limits. Wells come first, then columns, hold marker and clip lamp, so each layer covers
 * the ones before. No state is kept here between calls.
 */
#include "LevelMeter.h"

#include "MeterLook.h"
#include "daw/look/PelPalette.h"

#include <utility>
#include <vector>

namespace levelmeter
{

int levelStep (float db)
{
    // Twenty steps to the decibel: -12.3 dB gives -246. The lowest ordinary step is -1200, so
    // -2000 cannot collide with one, and the cap at 30 dB keeps an infinite level within int
    // range.
    return db <= -60.0f ? -2000 : (int) std::round (juce::jmin (db, 30.0f) * 20.0f);
}

int heldStep (float db)
{
    // A hold of -80 dB still draws a marker at the scale's floor, so it gives -2000; -3000 is kept
    // for no marker.
    return db <= -99.0f ? -3000 : levelStep (db);
}

float yOfLevel (float db, int y, int h, int pad)
{
    const float bottom = (float) (y + h - pad), span = (float) (h - 2 * pad);
    // The scale spans 66 dB. With y 0, h 136 and pad 2, bottom is 134 and span 132, or 2 px per
    // dB, so 0 dB lands at 14 and -60 dB or less at 134.
    return bottom - juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f) * span;
}

float levelAtY (float yPos, int y, int h, int pad)
{
    const float bottom = (float) (y + h - pad), span = (float) (h - 2 * pad);
    // Not clamped, so a y above the inset reads over +6 dB. The minimum span avoids a division by
    // zero on a meter no taller than its insets.
    return 66.0f * (bottom - yPos) / juce::jmax (span, 1.0f) - 60.0f;
}

juce::Colour zoneColour (float db, juce::Colour fill, bool plain)
{
    // Each limit belongs to the zone below it: exactly 0 dB is still amber.
    if (db > 0.0f)    return juce::Colour (red);
    if (db > -4.0f)   return juce::Colour (amber);
    if (db > -11.0f)  return plain ? juce::Colour (green) : fill.brighter (0.35f);
    if (db > -30.0f)  return fill;
    return fill.darker (0.25f);
}

} // namespace levelmeter

namespace
{
    using namespace levelmeter;

    /** What one column's look needs: where it is, the scale, the colours. */
    struct Column
    {
        float x, w;          // the shapes' x and width (column x + 1, width c - 2)
        int y, h, pad;
        // Y grows downwards, so a louder level has a smaller y, and peakY is never below rmsY on
        // screen.
        float bottom, peakY, rmsY;
        bool empty;
        juce::Colour fill;
        bool plain;

        float levelAt (float yPos) const      { return levelAtY (yPos, y, h, pad); }
        juce::Colour zone (float yPos) const  { return zoneColour (levelAt (yPos), fill, plain); }
    };

    /** The gradient of the solid and scan looks, over the column from y + pad to the bottom. */
    juce::ColourGradient columnGradient (const Column& c)
    {
        const float top = (float) (c.y + c.pad);
        juce::ColourGradient grad (juce::Colour (red), c.x, top, c.fill.darker (0.25f), c.x, c.bottom, false);
        const auto mid = c.plain ? juce::Colour (green) : c.fill.brighter (0.35f);
        // Stops are decibels below +6 over 66: red holds down to 0 dB, amber runs from -1 to -4.5,
        // the middle colour sits at -6, and the fill holds from -13 to -30 before darkening to the
        // floor.
        grad.addColour (6.0 / 66.0, juce::Colour (red));
        grad.addColour (7.0 / 66.0, juce::Colour (amber));
        grad.addColour (10.5 / 66.0, juce::Colour (amber));
        grad.addColour (12.0 / 66.0, mid);
        grad.addColour (19.0 / 66.0, c.fill);
        grad.addColour (36.0 / 66.0, c.fill);
        return grad;
    }

    /** Segments 4 px tall on a 6 px pitch from the bottom up to the peak (phosphor and mono). */
    void paintSegments (juce::Graphics& g, const Column& c, bool mono)
    {
        if (c.empty)
            return;

        for (float top = c.bottom - 4.0f; top + 4.0f > c.peakY; top -= 6.0f)
        {
            const float segBottom = top + 4.0f;
            // The top segment is cropped at the peak. With bottom 100 and peakY 91, the segment
            // from 96 is whole and the one from 90 is drawn from 91, 3 px tall.
            const float sy = juce::jmax (top, c.peakY), sh = juce::jmin (segBottom - c.peakY, 4.0f);
            const float centre = top + 2.0f;
            juce::Colour colour;

            if (mono)
            {
                const float level = c.levelAt (centre);
                const float t = juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 66.0f);
                // Squaring t keeps the lower part dark: -27 dB is halfway up the scale but takes
                // only a quarter of the bright colour.
                colour = level > 0.0f ? juce::Colour (red)
                                      : c.fill.darker (0.1f).interpolatedWith (c.fill.brighter (0.45f), t * t);
            }
            else
            {
                colour = c.zone (centre);
            }

            // Segments centred at or below the RMS are solid; those between RMS and peak are
            // faint.
            g.setColour (colour.withAlpha (centre >= c.rmsY ? 1.0f : 0.3f));
            g.fillRect (c.x, sy, c.w, sh);
        }

        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (c.x, c.peakY, c.w, 1.0f);
    }

    void paintSolid (juce::Graphics& g, const Column& c)
    {
        if (c.empty)
            return;

        g.setGradientFill (columnGradient (c));
        // Opacity goes after the gradient, because setting a fill replaces the opacity too. The
        // faint pass reaches the peak and the opaque one then covers it up to the RMS.
        g.setOpacity (0.32f);
        g.fillRect (c.x, c.peakY, c.w, c.bottom - c.peakY);
        g.setOpacity (1.0f);
        g.fillRect (c.x, c.rmsY, c.w, c.bottom - c.rmsY);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillRect (c.x, c.peakY, c.w, 1.5f);
    }

    void paintBlocks (juce::Graphics& g, const Column& c)
    {
        // Every block is drawn, lit or not, so a silent meter still shows its ladder. Blocks are
        // never cropped: one lights whole once the peak reaches its centre.
        for (float top = c.bottom - 9.0f; top + 9.0f > (float) c.y + 2.0f; top -= 12.0f)
        {
            const float centre = top + 4.5f;
            const auto zone = c.zone (centre);

            if (! c.empty && centre >= c.peakY)
            {
                const bool full = centre >= c.rmsY;
                g.setColour (zone.withAlpha (full ? 1.0f : 0.35f));
                g.fillRect (c.x, top, c.w, 9.0f);

                if (full)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.18f));
                    g.fillRect (c.x, top, c.w, 2.0f);
                }
            }
            else
            {
                g.setColour (zone.withAlpha (0.08f));
                g.fillRect (c.x, top, c.w, 9.0f);
            }
        }
    }

    /** Circles gathered by colour and filled once per colour, in the order the colours came. */
    class CircleBatch
    {
    public:
        void add (juce::Colour colour, float cx, float cy, float radius)
        {
            for (auto& [c, path] : groups)
                if (c == colour)
                {
                    // Neighbouring halos can overlap, and in one path the overlap is blended once,
                    // where separate translucent fills would darken it twice.
                    path.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
                    return;
                }

            groups.emplace_back (colour, juce::Path());
            groups.back().second.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
        }

        void fill (juce::Graphics& g)
        {
            for (auto& [colour, path] : groups)
            {
                g.setColour (colour);
                g.fillPath (path);
            }
        }

    private:
        std::vector<std::pair<juce::Colour, juce::Path>> groups;
    };

    void paintDots (juce::Graphics& g, const Column& c)
    {
        // The dot radius is 0.3 of the full column width, at most 2.6 px: a 6 px column gives 1.8.
        const float r = juce::jmin (0.3f * (c.w + 2.0f), 2.6f);
        const float cx = c.x + c.w / 2.0f;
        // The halos go under every dot; dots of one colour are filled in one go.
        CircleBatch halos, dots;

        for (float centre = c.bottom - 3.5f; centre > (float) c.y + 4.0f; centre -= 7.0f)
        {
            const auto zone = c.zone (centre);

            if (! c.empty && centre >= c.peakY)
            {
                if (centre >= c.rmsY)
                {
                    halos.add (zone.withAlpha (0.35f), cx, centre, r + 1.7f);
                    dots.add (zone, cx, centre, r);
                }
                else
                {
                    dots.add (zone.withAlpha (0.3f), cx, centre, r);
                }
            }
            else
            {
                dots.add (juce::Colours::white.withAlpha (0.07f), cx, centre, r);
            }
        }

        halos.fill (g);
        dots.fill (g);
    }

    void paintScan (juce::Graphics& g, const Column& c)
    {
        g.setColour (juce::Colours::white.withAlpha (0.03f));

        for (float ly = (float) c.y + 2.0f; ly < c.bottom; ly += 3.0f)
            g.fillRect (c.x, ly, c.w, 1.5f);

        if (c.empty)
            return;

        juce::Path lines;

        for (float ly = (float) c.y + 2.0f; ly < c.bottom; ly += 3.0f)
            lines.addRectangle (c.x, ly, c.w, 1.8f);

        juce::Graphics::ScopedSaveState saved (g);
        // The clip lets the two fills below show only through the lines, and the saved state lifts
        // it again on return.
        g.reduceClipRegion (lines);
        g.setGradientFill (columnGradient (c));
        g.setOpacity (0.3f);
        g.fillRect (c.x, c.peakY, c.w, c.bottom - c.peakY);
        g.setOpacity (1.0f);
        g.fillRect (c.x, c.rmsY, c.w, c.bottom - c.rmsY);
    }

    void paintColumn (juce::Graphics& g, const Column& c)
    {
        switch (meterlook::current())
        {
            case meterlook::Style::solid:   paintSolid (g, c); break;
            case meterlook::Style::blocks:  paintBlocks (g, c); break;
            case meterlook::Style::dots:    paintDots (g, c); break;
            case meterlook::Style::scan:    paintScan (g, c); break;
            case meterlook::Style::mono:    paintSegments (g, c, true); break;
            case meterlook::Style::phosphor:
            default:                        paintSegments (g, c, false); break;
        }
    }

    void paintWell (juce::Graphics& g, float wx, float ww, int y, int h)
    {
        g.setColour (PelPalette::lcd);
        g.fillRoundedRectangle (wx, (float) y, ww, (float) h, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (wx + 2.0f, (float) y + 1.0f, wx + ww - 2.0f, (float) y + 1.0f, 1.6f);
        g.setColour (juce::Colour (0xff060808));
        // The floors keep the outline's size from going negative in a tiny well.
        g.drawRoundedRectangle (wx + 0.5f, (float) y + 0.5f, juce::jmax (ww - 1.0f, 0.0f), juce::jmax ((float) h - 1.0f, 0.0f),
                                2.0f, 1.0f);
    }
}

void drawLevelMeterWells (juce::Graphics& g, juce::Rectangle<int> area, int gap)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // drawLevelMeter repeats this arithmetic, and both must change together or the columns leave
    // their wells. A width of 12 with gap 0 gives a gap of 2 and columns of 5 at x and x + 7; with
    // a width of 13 the odd pixel widens the gap to 3.
    const int columnGap = gap > 0 ? gap : (w > 11 ? 2 : 1);
    const int c = juce::jmax ((w - columnGap) / 2, 2);

    if (gap < 1)
        paintWell (g, (float) x, (float) w, y, h);
    else
        for (int cx : { x, x + w - c })
            paintWell (g, (float) cx, (float) c, y, h);
}

void drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> area, float peakLeftDb, float peakRightDb, float rmsLeftDb,
                     float rmsRightDb, float holdDb, juce::Colour colour, int clip, int gap, int pad, bool withWells)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int columnGap = gap > 0 ? gap : (w > 11 ? 2 : 1);
    const int c = juce::jmax ((w - columnGap) / 2, 2);
    const int columnX[2] = { x, x + w - c };
    const bool shared = gap < 1;

    if (withWells)
        drawLevelMeterWells (g, area, gap);

    // Noted before the accent replaces the colour, since the zones need to know that none was
    // given.
    const bool plain = colour.isTransparent();
    const auto fill = plain ? PelPalette::accent : colour;
    const float bottom = (float) (y + h - pad);
    const float peaks[2] = { peakLeftDb, peakRightDb }, rms[2] = { rmsLeftDb, rmsRightDb };

    for (int side = 0; side < 2; ++side)
    {
        Column col;
        col.x = (float) columnX[side] + 1.0f;
        col.w = (float) (c - 2);
        col.y = y;
        col.h = h;
        col.pad = pad;
        col.bottom = bottom;
        col.peakY = yOfLevel (peaks[side], y, h, pad);
        // The RMS is held between peak and bottom, so the solid part never rises above the peak.
        // The inner jmax keeps the limits in order when the insets exceed the height.
        col.rmsY = juce::jlimit (col.peakY, juce::jmax (bottom, col.peakY), yOfLevel (rms[side], y, h, pad));
        // Less than half a pixel of peak counts as nothing: at 2 px per dB, -59.8 dB is 0.4 px and
        // draws as empty.
        col.empty = bottom - col.peakY < 0.5f;
        col.fill = fill;
        col.plain = plain;
        paintColumn (g, col);
    }

    // In a shared well the bar runs across both columns and the gap; with separate wells each
    // column gets its own.
    auto bar = [&] (int top, int height)
    {
        if (shared)
            g.fillRect (x + 1, top, w - 2, height);
        else
            for (int cx : columnX)
                g.fillRect (cx + 1, top, c - 2, height);
    };

    if (holdDb > -99.0f)
    {
        // Keeps the 2 px marker within the area, and at its top when the height is under 2.
        const int hy = juce::jlimit (y, juce::jmax (y, y + h - 2), juce::roundToInt (yOfLevel (holdDb, y, h, pad)));
        g.setColour (holdDb > 0.0f ? juce::Colour (red) : juce::Colours::white.withAlpha (0.85f));
        bar (hy, 2);
    }

    if (clip < 0 ? holdDb > 0.0f : clip != 0)
    {
        g.setColour (juce::Colour (red));
        // Drawn last, so a lit lamp covers a marker that sits at the top of the scale.
        bar (y + 1, 3);
    }
}
