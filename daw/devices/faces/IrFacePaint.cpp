// The convolution face's painting: the cached background (cards, heads, the waterfall and its
// grids, the print and tail boxes, the pads and the empty cells), the live overlays of FIELD
// and PRINT, and the column's live texts.
#include "IrFaceGraph.h"

#include "DynamicsFaceParts.h"
#include "FacePainters.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace devicegraphs
{

namespace
{
    const juce::Colour irInk { 0xffe8ecef };
    const juce::Colour irAmber { 0xffe8913a };
    const juce::Colour irToneBlue { 0xff58b0d8 };
    const juce::Colour irWell { 0xff07090b };
    constexpr double irPaintLnRange = 5.809142990314028;   // ln (20000 / 60)

    // The bytes go through CharPointer_UTF8 because juce::String's plain char constructor expects
    // ASCII. Any other literal with bytes above 127 in this file needs the same wrapping.
    juce::String irDot() { return juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")); }
    juce::String irMinus() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")); }

    // dynFaceText takes neither font nor colour, so both must be set on the Graphics before it is
    // called. They stay set afterwards, so callers that go on to fill shapes must choose their own
    // colour again.
    void irText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification j,
                 juce::Colour colour, float size, bool bold, float kerning)
    {
        g.setFont (dynFaceFont (size, bold, kerning));
        g.setColour (colour);
        dynFaceText (g, text, area, j);
    }

    /** Draws an opaque picture stretched over an area of an image (in its pixels), read
        bilinearly, at an opacity over what is there. */
    void irStretch (juce::Image& target, juce::Rectangle<float> area, const juce::Image& picture, float opacity)
    {
        // Clipping to the target keeps the BitmapData inside the image. The sampling below still
        // measures from the unclipped area, so a clipped picture is cut off and not squeezed.
        const auto dst = area.getSmallestIntegerContainer().getIntersection (target.getBounds());

        if (dst.isEmpty() || ! picture.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            return;

        const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (target, dst.getX(), dst.getY(), dst.getWidth(), dst.getHeight(), juce::Image::BitmapData::readWrite);
        const auto sw = picture.getWidth(), sh = picture.getHeight();
        const auto kx = (float) sw / area.getWidth(), ky = (float) sh / area.getHeight();
        // This is the share of the old pixel in 256ths. An opacity of 0.4 gives round(153.6) =
        // 154, so the blend takes 154 parts of what was there and 102 of the picture.
        const auto keep = juce::jlimit (0, 256, juce::roundToInt (256.0f * (1.0f - opacity)));
        std::vector<int> x0s ((size_t) dst.getWidth()), wx ((size_t) dst.getWidth());

        for (int i = 0; i < dst.getWidth(); ++i)
        {
            // Pixel centres are mapped to texel centres, hence the two halves. With a 100-wide
            // picture over a 200-wide area kx is 0.5, so pixel 0 gives -0.25, clamped to 0, and
            // pixel 1 gives 0.25, which is texel 0 with a weight of 64 for its right neighbour.
            const auto u = juce::jlimit (0.0f, (float) (sw - 1), ((float) (dst.getX() + i) + 0.5f - area.getX()) * kx - 0.5f);
            // The left texel stops at sw - 2, so at the right edge the weight reaches 256 and
            // falls wholly on the last texel. A picture one pixel wide gives 0 here, and the jmin
            // on x1 keeps its neighbour in range.
            x0s[(size_t) i] = juce::jmin ((int) u, sw - 2 < 0 ? 0 : sw - 2);
            wx[(size_t) i] = juce::roundToInt ((u - (float) x0s[(size_t) i]) * 256.0f);
        }

        const auto texel = [&from] (int x, int y) { return reinterpret_cast<const juce::PixelRGB*> (from.getPixelPointer (x, y)); };

        for (int row = 0; row < dst.getHeight(); ++row)
        {
            const auto v = juce::jlimit (0.0f, (float) (sh - 1), ((float) (dst.getY() + row) + 0.5f - area.getY()) * ky - 0.5f);
            const auto y0 = juce::jmin ((int) v, sh - 2 < 0 ? 0 : sh - 2);
            const auto y1 = juce::jmin (y0 + 1, sh - 1);
            const auto wy = juce::roundToInt ((v - (float) y0) * 256.0f);

            for (int i = 0; i < dst.getWidth(); ++i)
            {
                const auto x0 = x0s[(size_t) i], x1 = juce::jmin (x0 + 1, sw - 1), w = wx[(size_t) i];
                const auto* a = texel (x0, y0);
                const auto* b = texel (x1, y0);
                const auto* c = texel (x0, y1);
                const auto* d = texel (x1, y1);
                const auto mixOf = [w, wy] (int p, int q, int r, int t)
                {
                    const auto top = p * (256 - w) + q * w, bottom = r * (256 - w) + t * w;
                    // Both weights are in 256ths, so the sum carries a factor of 65536 that the
                    // shift removes. The largest sum is 255 * 65536, which fits in an int.
                    return (top * (256 - wy) + bottom * wy) >> 16;
                };
                auto* out = reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (i, row));
                const auto blend = [keep] (int was, int now) { return (juce::uint8) ((was * keep + now * (256 - keep)) >> 8); };
                const auto r = mixOf (a->getRed(), b->getRed(), c->getRed(), d->getRed());
                const auto g = mixOf (a->getGreen(), b->getGreen(), c->getGreen(), d->getGreen());
                const auto bl = mixOf (a->getBlue(), b->getBlue(), c->getBlue(), d->getBlue());
                // The result is written fully opaque. Opacity has already been dealt with by
                // mixing in the old colour, so the pixel's own alpha must not carry it a second
                // time.
                out->setARGB (255, blend (out->getRed(), r), blend (out->getGreen(), g), blend (out->getBlue(), bl));
            }
        }
    }

    void irScreen (juce::Graphics& g, juce::Rectangle<int> r)
    {
        hw::screenBg (g, r.toFloat());
        hw::screenEdges (g, r.toFloat());
    }
}

void IrFaceGraph::headText (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                            juce::Justification justification, juce::Colour colour, float fontSize)
{
    irText (g, text, area, justification, colour, fontSize, true, 0.16f);
}

// Holds what the cached background depends on; a new setting that alters its drawing must be added
// here or the picture goes stale. Values are rounded to the digits shown, so a decay moving from
// 2.001 to 2.004 keeps "2.00" and causes no rebuild. The held send and wet levels are left out
// because they are painted live.
juce::String IrFaceGraph::backgroundKeyFor (const IrFaceLayout& l, float scale) const
{
    return getLocalBounds().toString() + "|" + juce::String (l.sizeClass) + (l.print ? "P" : "F") + (enabled ? "E" : "e")
         + (deckOn ? "H" : "h") + juce::String (deckKeys.size()) + "|" + mode + "|" + juce::String (decayS, 2) + "|"
         + juce::String (preDelayMs, 1) + "|" + juce::String (tone, 3) + "|" + juce::String (spanS(), 2) + "|"
         + juce::String (sampleRate, 0) + "|" + juce::String ((juce::int64) PelPalette::accent.getARGB()) + "|"
         + juce::String ((juce::int64) irInk.getARGB()) + "|" + juce::String (scale, 2);
}

// Leaves out decay, pre-delay, tone, span and sample rate, so dragging a handle keeps the frame.
// The mode stays in because the chosen pad is lit in the frame. Nothing drawn in rebuildFrame may
// depend on a value missing from this key.
juce::String IrFaceGraph::frameKeyFor (const IrFaceLayout& l, float scale) const
{
    return getLocalBounds().toString() + "|" + juce::String (l.sizeClass) + (l.print ? "P" : "F") + (enabled ? "E" : "e")
         + (deckOn ? "H" : "h") + juce::String (deckKeys.size()) + "|" + mode + "|"
         + juce::String ((juce::int64) PelPalette::accent.getARGB()) + "|" + juce::String (scale, 2);
}

// The enabled state is not part of this key because irStretch applies the dimming when the
// waterfall is laid in. The display scale is absent too, since the image size comes from layout
// units.
juce::String IrFaceGraph::waterfallKeyFor (int width, int height) const
{
    return mode + "|" + juce::String (decayS, 2) + "|" + juce::String (preDelayMs, 1) + "|" + juce::String (tone, 3) + "|"
         + juce::String (spanS(), 2) + "|" + juce::String (width) + "x" + juce::String (height) + "|"
         + juce::String ((juce::int64) PelPalette::accent.getARGB());
}

// Lays the live parts over the cached background: first the FIELD or PRINT overlay, then the
// column and the slot values, and last the drag tag, so that nothing covers it. Levels that change
// while audio runs must be drawn from here, as a change in them does not renew the cache.
void IrFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto a = enabled ? 1.0f : 0.4f;
    // The background is made in physical pixels and drawn back at 1 / scale, which keeps its text
    // sharp. At a factor of 2, a 300 by 200 face gets a 600 by 400 picture. Factors below 1 are
    // raised to 1.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = backgroundKeyFor (l, scale);

    // A paint for speech redraws the picture, so that its texts are noted as well.
    if (! background.isValid() || key != backgroundKey || FaceTextRecorder::current() != nullptr)
    {
        rebuildBackground (l, scale);
        backgroundKey = key;
    }

    g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / scale));

    if (l.print)
        paintPrint (g, l, a);
    else
        paintField (g, l, a);

    paintColumn (g, l, a);
    paintFaceSlotValues (g, *this, faceSlots(), enabled);

    // dragHandle names the handle being dragged: 1 is tone, 2 is decay and 3 is pre-delay. With
    // any other value, such as the initial 0, no tag is drawn.
    if (dragHandle == 1)
        paintDragTag (g, dragPos, "TONE " + juce::String (juce::roundToInt (tone * 100.0)) + " %  " + cutoffText());
    else if (dragHandle == 2)
        paintDragTag (g, dragPos, "DECAY " + juce::String (decayS, 1) + " s  RT60 " + juce::String (trueRt60(), 1) + " s");
    else if (dragHandle == 3)
        paintDragTag (g, dragPos, "PRE " + juce::String (juce::roundToInt (preDelayMs)) + " ms");
}

// Works in layers: the frame is renewed if its key changed, then copied, and the waterfall, grid
// and print or tail pictures are drawn on the copy. The caller stores backgroundKey, while the
// frame and waterfall keys are stored here beside their builds.
void IrFaceGraph::rebuildBackground (const IrFaceLayout& l, float scale)
{
    ++backgroundBuilds;
    const auto key = frameKeyFor (l, scale);

    // What does not follow the settings (cards, heads, screens, pads, cells, the deck's boxes)
    // is kept in its own picture, so a drag redraws only the impulse's pictures over a copy.
    if (! frame.isValid() || frameKey != key || FaceTextRecorder::current() != nullptr)
    {
        rebuildFrame (l, scale);
        frameKey = key;
    }

    // A juce::Image is a shared handle, so plain assignment would let the drawing below mark the
    // frame itself, and old grids and curves would pile up in it. createCopy gives the background
    // its own pixels.
    background = frame.createCopy();
    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto a = enabled ? 1.0f : 0.4f;
    const auto sc = l.sizeClass;
    const auto faint = PelPalette::textFaint.withMultipliedAlpha (a);

    if (! l.plot.isEmpty())
    {
        const auto ax = axes (l);

        if (ax.Wt > 0.0f && ax.Hf > 0.0f)
        {
            // Half the plot's size in layout units, but at least 8 each way: a plot of 300 by 120
            // gives an image of 150 by 60. rebuildWaterfall divides by both sizes, so they must
            // never be zero.
            const auto ww = juce::jmax ((int) ax.Wt / 2, 8), wh = juce::jmax ((int) ax.Hf / 2, 8);

            if (! waterfall.isValid() || waterfallKey != waterfallKeyFor (ww, wh))
            {
                rebuildWaterfall (ww, wh);
                waterfallKey = waterfallKeyFor (ww, wh);
            }

            // irStretch writes pixels directly and ignores the Graphics transform, so the area is
            // multiplied by the scale by hand. It has to come before the grid, because it would
            // otherwise paint over the lines and leave them invisible.
            irStretch (background, juce::Rectangle<float> (ax.x0, ax.y0, ax.Wt, ax.Hf) * scale, waterfall, a);
        }

        static const double gridHz[3] = { 100.0, 1000.0, 10000.0 };
        static const char* gridNames[3] = { "100", "1k", "10k" };

        for (int i = 0; i < 3; ++i)
        {
            // Frequency rises upwards, so the fraction is taken off the bottom edge. The floor
            // puts the one-unit line on a whole coordinate, where it is not smeared over two rows.
            const auto y = std::floor (ax.y0 + ax.Hf - (float) freqFraction (gridHz[i]) * ax.Hf);
            g.setColour (irInk.withAlpha (0.14f * a));
            g.fillRect (ax.x0, y, ax.Wt, 1.0f);
            irText (g, gridNames[i], { (int) ax.x0 - 24, (int) y - 6, 20, 12 }, juce::Justification::centredRight, faint,
                    sc == 0 ? 6.5f : 7.5f, false, 0.0f);
        }

        const auto span = spanS();
        auto step = 0.25;

        // The step doubles from a quarter second until at most eight steps fit. A span of 2 s
        // stays at 0.25 s, while 5 s goes through 0.5 (ten steps) to 1 s (five steps). The span
        // must be finite for this to end.
        while (span / step > 8.0)
            step *= 2.0;

        // The small allowance keeps the last line when it falls exactly on the end of the span and
        // rounding puts it a hair beyond. Times come from i * step and not from a running sum, so
        // errors do not build up.
        for (int i = 0; i * step <= span + 1.0e-6; ++i)
        {
            const auto t = i * step;
            const auto x = std::floor (ax.x0 + (float) (t / span) * ax.Wt);
            g.setColour (irInk.withAlpha ((i == 0 ? 0.3f : 0.14f) * a));
            g.fillRect (x, ax.y0, 1.0f, ax.Hf);
            irText (g, secText (t), { (int) x - 20, (int) (ax.y0 + ax.Hf) + 2, 40, 10 }, juce::Justification::centred, faint, 7.0f,
                    false, 0.0f);
        }
    }

    if (! l.printBox.isEmpty())
        paintPrintStatic (g, l.printBox, a);

    if (! l.tailBox.isEmpty())
        paintTailStatic (g, l.tailBox, a);
}

// Draws from the back forward: the face's screen, the cards, the heads, the inner screens, then
// the cells and pads. Value cells are left blank here; paintColumn and paintFaceSlotValues fill
// them on each paint.
void IrFaceGraph::rebuildFrame (const IrFaceLayout& l, float scale)
{
    // Each side is at least one pixel, so a face that has no size yet still gets a valid image.
    // The image is cleared because ARGB pixels would otherwise start with undefined contents.
    frame = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (scale * (float) getWidth())),
                         juce::jmax (1, juce::roundToInt (scale * (float) getHeight())), true);
    juce::Graphics g (frame);
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto a = enabled ? 1.0f : 0.4f;
    const auto sc = l.sizeClass;
    const auto faint = PelPalette::textFaint.withMultipliedAlpha (a);

    irScreen (g, getLocalBounds());

    for (auto r : { l.screen, l.column, l.deckStrip })
        if (! r.isEmpty())
            paintGlassCard (g, r.reduced (4, 2));

    const auto headSize = sc == 2 ? 10.5f : 9.0f;

    if (! l.head.isEmpty())
        headText (g, l.head,
                  l.print ? "ROOM PRINT " + irDot() + " THE FIRST 100 MS, THEN THE TAIL"
                          : "TAIL WATERFALL " + irDot() + " THE IMPULSE, TIME ACROSS, FREQUENCY UP",
                  juce::Justification::centredLeft, faint, headSize);

    if (! l.spaceHead.isEmpty())
    {
        if (sc > 0)
            headText (g, l.spaceHead, "THE SPACE", juce::Justification::centredLeft, faint, headSize);
        else
            irText (g, "THE SPACE", l.spaceHead, juce::Justification::centred, faint, 6.5f, true, 0.14f);
    }

    for (auto r : { l.plot, l.printBox, l.tailBox })
        if (! r.isEmpty())
            irScreen (g, r);

    if (! l.wetBox.isEmpty())
        paintFaceCell (g, l.wetBox, {}, true, false);

    const auto captionSize = sc == 2 ? 9.5f : (sc == 1 ? 7.5f : 6.5f);

    if (! l.spaceCaption.isEmpty())
        irText (g, "SPACE", l.spaceCaption, juce::Justification::centred, PelPalette::textFaint, captionSize, false, 0.14f);

    static const char* padNames[3] = { "ROOM", "HALL", "PLATE" };
    const auto chosen = spaceIndexOf (mode);

    for (int j = 0; j < 3; ++j)
    {
        const auto pad = l.pads[(size_t) j];

        if (pad.isEmpty())
            continue;

        const auto on = j == chosen;
        const auto pf = pad.toFloat();
        g.setColour (on ? PelPalette::accent.withAlpha (0.16f * a) : juce::Colour (0xff0b0d10));
        g.fillRoundedRectangle (pf, 3.0f);
        g.setColour (on ? PelPalette::accent.withAlpha (a) : juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (pf.reduced (0.5f), 3.0f, on ? 1.2f : 1.0f);

        if (sc > 0)
        {
            // The glyph's height is what the name strip and the 5-unit top margin leave. A pad 40
            // high in size class 2 gives 40 - 23 = 17, so the glyph ends at 22, just where the
            // 18-unit name strip starts. Pads that are too low give a height that paintPadGlyph
            // turns away.
            const auto ph = pad.getHeight() < 6 ? 5 : pad.getHeight();
            paintPadGlyph (g, { pad.getX() + 5, pad.getY() + 5, pad.getWidth() - 10, ph - (sc == 2 ? 23 : 19) }, j,
                           on ? PelPalette::accent.withAlpha (a) : PelPalette::textFaint.withAlpha (0.7f * a));
        }

        // In size class 0 there is no glyph, so the name is centred in the whole pad.
        const auto nameArea = sc > 0 ? pad.withTop (pad.getBottom() - (sc == 2 ? 18 : 14)) : pad;
        irText (g, padNames[j], nameArea, juce::Justification::centred, (on ? irInk : PelPalette::textFaint).withMultipliedAlpha (a),
                sc == 2 ? 9.0f : (sc == 1 ? 8.0f : 7.0f), true, 0.12f);
    }

    // The order must match texts and colours in paintColumn, which fill the cells by the same
    // index. The space after each escape matters: a hex escape runs on through any hex digit, so a
    // D placed straight after it would be read as part of the byte.
    static const char* capsFull[4] = { "RT60 \xc2\xb7 TRUE \xc2\xb7 S", "TONE CUTOFF", "SEND IN \xc2\xb7 DB", "WET OUT \xc2\xb7 DB" };
    static const char* capsMini[4] = { "RT60 \xc2\xb7 TRUE", "TONE", "SEND IN", "WET OUT" };

    // cellCount must not exceed 4, the length of the caption lists and of the layout's cell
    // arrays.
    for (int j = 0; j < l.cellCount; ++j)
    {
        paintFaceCell (g, l.cellValues[(size_t) j], {}, true, false);
        irText (g, juce::String (juce::CharPointer_UTF8 (sc > 0 ? capsFull[j] : capsMini[j])), l.cellCaptions[(size_t) j],
                juce::Justification::centred, PelPalette::textFaint, captionSize, false, 0.14f);
    }

    if (sc == 2 && ! l.chip.isEmpty())
        paintChip (g, l.chip, a);

    paintFaceSlotBoxes (g, *this, faceSlots());
}

// Each pixel is the sum of a column level, a row response and a little grain, all in dB, turned
// into a colour by a table. Splitting time from frequency means the model is evaluated once per
// column and once per row, not once per pixel.
void IrFaceGraph::rebuildWaterfall (int width, int height)
{
    ++waterfallBuilds;
    waterfall = juce::Image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (waterfall, juce::Image::BitmapData::writeOnly);

    // The rows' tone response and the columns' model level are worked out once each, and the
    // colour of an intensity comes from a table of the curve q^1.35 over 0..1.
    const auto span = spanS();
    // The seconds that one column covers, used below as the reach of the room's early reflections.
    const auto dur = span / width;
    const auto r60 = responseDb (60.0);
    std::vector<double> rowDb ((size_t) height), colDb ((size_t) width);

    // Row 0 is the top and the highest frequency, sampled at the row's centre on a logarithmic
    // scale from 60 Hz to 20 kHz. With 100 rows, row 0 is about 19.4 kHz and row 99 about 61.8 Hz.
    // Subtracting the response at 60 Hz makes that frequency the 0 dB reference.
    for (int k = 0; k < height; ++k)
        rowDb[(size_t) k] = responseDb (60.0 * std::exp ((1.0 - (k + 0.5) / height) * irPaintLnRange)) - r60;

    for (int j = 0; j < width; ++j)
    {
        const auto t = (j + 0.5) * span / width - preDelayMs / 1000.0;
        // The lowest double marks columns that lie before the end of the pre-delay. The pixel loop
        // compares for exactly this value, so nothing may be added to it; that is why the room
        // boost also tests t.
        auto L = t < 0.0 ? std::numeric_limits<double>::lowest() : modelLevelDb (t);

        if (t >= 0.0 && mode == "room")
            L += std::abs (t - 0.007) < dur ? 3.5630248 : (std::abs (t - 0.011) < dur ? 1.0642498 : 0.0);

        colDb[(size_t) j] = L;
    }

    constexpr int steps = 2048;
    // The table is static and so shared by all instances, with no lock, which means rebuilds must
    // stay on one thread. It is refilled when the accent colour changes.
    static std::array<juce::PixelARGB, steps + 1> ramp;
    static juce::uint32 rampFor = 0;

    // A zero alpha in the first entry means the table was never filled, since statics start at
    // zero and irWell is opaque. Without this test an accent of 0 would match the initial rampFor
    // and leave the table blank.
    if (rampFor != PelPalette::accent.getARGB() || ramp[0].getAlpha() == 0)
    {
        for (int i = 0; i <= steps; ++i)
            ramp[(size_t) i] = irWell.interpolatedWith (PelPalette::accent, (float) std::pow ((double) i / steps, 1.35)).getPixelARGB();

        rampFor = PelPalette::accent.getARGB();
    }

    const auto well = irWell.getPixelARGB();

    for (int k = 0; k < height; ++k)
    {
        auto* line = data.getLinePointer (k);

        for (int j = 0; j < width; ++j)
        {
            // The stride comes from the bitmap because the platform's image type decides how many
            // bytes an RGB pixel takes.
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + j * data.pixelStride);
            const auto base = colDb[(size_t) j];

            if (base == std::numeric_limits<double>::lowest())
            {
                pixel->set (well);
                continue;
            }

            // The grain is centred on zero and scaled by 3 dB. Its seed is built from column and
            // row in unsigned arithmetic, where overflow wraps in a defined way; signed integers
            // would not allow that.
            const auto L = base + rowDb[(size_t) k]
                         + (hashNoise ((std::uint32_t) j * 4133701011u + (std::uint32_t) k * 1401181143u) - 0.5) * 3.0;
            // Maps -60..0 dB to 0..1. A level of -30 dB gives q = 0.5 and entry 1024, whose colour
            // is 0.5^1.35, about 39 %, of the way from the well to the accent. Levels at or below
            // -60 dB show the well, and those above 0 dB stop at the last entry.
            const auto q = (L + 60.0) / 60.0;
            pixel->set (q <= 0.0 ? ramp[0] : ramp[(size_t) juce::roundToInt (juce::jmin (q, 1.0) * steps)]);
        }
    }
}

// Draws a small impulse as one-unit bars, two units apart and mirrored about the middle. The
// envelope depends on the pad: a low decay for 0, a linear rise over the first 22 % before the
// decay for 1, and a decay from the full start otherwise.
void IrFaceGraph::paintPadGlyph (juce::Graphics& g, juce::Rectangle<int> r, int index, juce::Colour colour) const
{
    // Also guarantees at least six bars, so the division by n below cannot be by zero.
    if (r.getWidth() < 12 || r.getHeight() < 6)
        return;

    const auto n = r.getWidth() / 2;
    const auto cy = (float) (r.getY() + r.getHeight() / 2);
    const auto h = (float) r.getHeight();
    g.setColour (colour.withMultipliedAlpha (0.8f));

    for (int i = 0; i < n; ++i)
    {
        const auto gi = (double) i / n;
        const auto e = index == 0 ? 0.28 * std::exp (-2.2 * gi)
                     : (index == 1 ? 0.9 * juce::jmin (gi / 0.22, 1.0) * std::exp (-1.6 * gi) : 0.95 * std::exp (-1.4 * gi));
        const auto m = e * (0.2 + 0.8 * hashNoise ((std::uint32_t) index * 0x9e3779b1u + (std::uint32_t) i * 1401181143u));
        // Faint bars keep a height of one unit, so the tail thins to a line and does not break up.
        const auto bh = juce::jmax ((float) m * h, 1.0f);
        g.fillRect ((float) (r.getX() + 2 * i), cy - bh / 2.0f, 1.0f, bh);
    }

    // The room's early reflections are drawn last, as three taller strokes over its low decay, at
    // 12, 20 and 34 % of the width.
    if (index == 0)
    {
        g.setColour (colour);
        const float at[3] = { 0.12f, 0.2f, 0.34f }, tall[3] = { 0.9f, 0.7f, 0.55f };

        for (int i = 0; i < 3; ++i)
            g.fillRect ((float) r.getX() + at[i] * (float) r.getWidth(), cy - tall[i] * h / 2.0f, 1.5f, tall[i] * h);
    }
}

void IrFaceGraph::paintChip (juce::Graphics& g, juce::Rectangle<int> chip, float a) const
{
    auto left = chip.withWidth (chip.getWidth() / 2);
    // The right half starts where the left one ends and takes the odd unit: a chip 101 wide splits
    // into 50 and 51 with no gap.
    auto right = chip.withLeft (left.getRight());
    const auto chosen = printView ? right : left;
    irText (g, "FIELD", left, juce::Justification::centred, (printView ? PelPalette::textDim : PelPalette::accent).withMultipliedAlpha (a),
            9.5f, true, 0.0f);
    irText (g, "PRINT", right, juce::Justification::centred, (printView ? PelPalette::accent : PelPalette::textDim).withMultipliedAlpha (a),
            9.5f, true, 0.0f);
    g.setColour (PelPalette::accent.withAlpha (0.8f * a));
    g.fillRect ((float) chosen.getX() + 5.0f, (float) chip.getBottom() - 1.0f, (float) chosen.getWidth() - 10.0f, 1.0f);
}

// Draws the print of the first 100 ms into the cached background. No live level enters it, so
// paintPrint has only the tail to draw on top.
void IrFaceGraph::paintPrintStatic (juce::Graphics& g, juce::Rectangle<int> box, float a)
{
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();

    if (w - 4 < 24 || h - 14 < 34)
        return;

    const auto pre = preDelayMs / 1000.0;
    // The axis starts at time zero and ends 100 ms after the pre-delay. With a pre-delay of 10 ms
    // it covers 110 ms, so over a width of 220 the impulse starts 20 units in, and the labels
    // count from zero, not from the impulse.
    const auto P = pre + 0.1;
    const auto x0 = (float) (x + 4), Wp = (float) (w - 8), y0 = (float) (y + 14), Hp = (float) (h - 28);
    const auto yl = y + juce::jmax (h - 14, 14) + 2;
    const auto xe = x + juce::jmax (w - 4, 4);
    const auto faint = PelPalette::textFaint.withMultipliedAlpha (a);
    const auto xOf = [=] (double t) { return x0 + (float) (t / P) * Wp; };

    for (int i = 0; i * 0.02 <= P + 1.0e-6; ++i)
    {
        const auto t = i * 0.02;
        const auto lx = std::floor (xOf (t));
        g.setColour (irInk.withAlpha (0.13f * a));
        g.fillRect (lx, y0, 1.0f, Hp);
        irText (g, juce::String (juce::roundToInt (t * 1000.0)), { (int) lx - 16, yl, 32, 10 }, juce::Justification::centred, faint,
                7.0f, false, 0.0f);
    }

    irText (g, "MS", { xe - 20, yl, 20, 10 }, juce::Justification::centredRight, faint, 7.0f, false, 0.0f);

    const auto xp = xOf (pre);

    if (pre > 0.0)
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRect (x0, y0, xp - x0, Hp);
        g.setColour (PelPalette::accent.withAlpha (0.5f * a));
        g.fillRect (std::floor (xp), y0, 1.0f, Hp);
        irText (g, "PRE", { (int) xp - 34, y + 18, 30, 10 }, juce::Justification::centredRight, irInk.withAlpha (0.8f * a), 8.0f,
                true, 0.08f);
    }

    const auto ym = y0 + Hp / 2.0f;
    // V is the largest half height of a bar. The room's body is held to 55 % so that the
    // reflection strokes below, which are scaled by the same V, stand out: at Hp = 100, V is 25.3
    // and the 7 ms stroke reaches 22.8 each way.
    const auto V = Hp * 0.46f * (mode == "room" ? 0.55f : 0.95f);
    g.setColour (PelPalette::accent.withAlpha (0.6f * a));

    for (int px = (int) std::ceil (xp); px < xe; ++px)
    {
        // Inverts xOf to get the time after the pre-delay. Rounding can make the first column
        // slightly negative, and the test below skips it so the model is not asked about a time
        // before the impulse.
        const auto t = (px - x0) / Wp * P - pre;

        if (t < 0.0)
            continue;

        // Converts dB to linear amplitude, so -20 dB gives a bar a tenth as tall. The print is
        // thus linear in height, while the tail beside it is linear in dB.
        const auto amp = std::pow (10.0, modelLevelDb (t) / 20.0);
        // The seed follows the pixel column and not the time, so the grain is tied to the box
        // while the envelope moves under it as the pre-delay changes.
        const auto N = (float) (V * (0.15 + 0.85 * hashNoise ((std::uint32_t) px * 387276917u - 865977701u)) * amp);
        g.fillRect ((float) px, ym - N, 1.0f, juce::jmax (2.0f * N, 1.0f));
    }

    if (mode == "room")
    {
        const double at[3] = { 0.007, 0.011, 0.019 };
        const float half[3] = { 0.9f, 0.675f, 0.525f };
        static const char* labels[3] = { "7", "11", "19" };

        for (int i = 0; i < 3; ++i)
        {
            const auto rx = xOf (pre + at[i]);
            g.setColour (irInk.withAlpha (a));
            g.fillRect (rx - 1.0f, ym - half[i] * V, 2.0f, 2.0f * half[i] * V);
            irText (g, labels[i], { (int) rx - 10, y + 18, 20, 10 }, juce::Justification::centred, irInk.withAlpha (a), 8.0f, true, 0.08f);
        }
    }
    else
    {
        // A mode that is neither room nor hall is labelled as dense from the start. The hall's
        // label sits at the end of its 20 ms rise.
        const auto hall = mode == "hall";
        irText (g, hall ? "20 MS RISE" : "DENSE FROM 0", { (int) xOf (pre + (hall ? 0.02 : 0.0)) + 4, y + 18, 90, 10 },
                juce::Justification::centredLeft, irInk.withAlpha (0.8f * a), 8.0f, true, 0.08f);
    }

    headText (g, { x + 6, y, w - 6, 12 }, "PRINT " + irDot() + " FIRST 100 MS", juce::Justification::centredLeft, faint, 7.5f);
}

// Draws the time grid and head of the tail box; the curve itself comes from paintPrint. The
// margins (6 at the sides, 14 above and below) must equal those of the band there, or the curve
// would not line up with the grid.
void IrFaceGraph::paintTailStatic (juce::Graphics& g, juce::Rectangle<int> box, float a)
{
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();

    if (w - 6 < 26 || h - 14 < 34)
        return;

    const auto x0 = (float) (x + 6), bw = (float) (w - 12), y0 = (float) (y + 14), bh = (float) (h - 28);
    const auto row = y + juce::jmax (h - 14, 14) + 2;
    const auto span = spanS();
    const auto faint = PelPalette::textFaint.withMultipliedAlpha (a);
    auto step = 0.25;

    // Works like the FIELD grid but allows at most seven steps, so a span of 2 s moves on from
    // 0.25 s to 0.5 s and gets four.
    while (span / step > 7.0)
        step *= 2.0;

    for (int i = 0; i * step <= span + 1.0e-6; ++i)
    {
        const auto t = i * step;
        const auto lx = std::floor (x0 + (float) (t / span) * bw);
        g.setColour (irInk.withAlpha ((i == 0 ? 0.3f : 0.12f) * a));
        g.fillRect (lx, y0, 1.0f, bh);
        irText (g, secText (t), { (int) lx - 20, row, 40, 10 }, juce::Justification::centred, faint, 7.0f, false, 0.0f);
    }

    headText (g, { x + 6, y, w - 6, 12 }, "TAIL " + irDot() + " TO " + irMinus() + "60", juce::Justification::centredLeft, faint, 7.5f);
}

// Builds a closed outline that serves both as fill and as stroke: it starts on the base line at
// the pre-delay, follows the model level, and returns to the base at the right edge. The stroke
// therefore runs along the base as well.
juce::Path IrFaceGraph::tailPath (juce::Rectangle<float> band) const
{
    const auto x0 = band.getX(), y0 = band.getY(), w = band.getWidth(), h = band.getHeight();
    // About one sample for every two units of width, and never fewer than two, which also keeps
    // the division by n valid for a very narrow band.
    auto n = (int) w / 2;

    if (n < 3)
        n = 2;

    const auto span = spanS();
    const auto pre = preDelayMs / 1000.0;
    juce::Path path;
    path.startNewSubPath (x0 + (float) (pre / span) * w, y0 + h);

    for (int i = 0; i <= n; ++i)
    {
        const auto t = (double) i / n * span - pre;

        if (t < 0.0)
            continue;

        // The top edge is 0 dB and the bottom -60 dB, so -15 dB lies a quarter of the way down.
        // Levels outside that range are held at the edges, which keeps the path inside the band.
        path.lineTo (x0 + (float) ((pre + t) / span) * w, y0 + (float) juce::jlimit (0.0, 1.0, modelLevelDb (t) / -60.0) * h);
    }

    path.lineTo (x0 + w, y0 + h);
    path.closeSubPath();
    return path;
}

// Draws what moves over the cached waterfall. The toned line runs from the end of the pre-delay to
// the RT60 point, using the same axes as the background, so the overlay and the grid agree.
void IrFaceGraph::paintField (juce::Graphics& g, const IrFaceLayout& l, float a)
{
    const auto ax = axes (l);

    if ((float) l.plot.getWidth() - (float) ax.B < 22.0f || ax.Hf < 16.0f)
        return;

    // Maps the held wet level from -55..-10 dB to 0..1, so -32.5 dB gives 0.5. paintPrint and
    // paintColumn use the same mapping, which makes the plot and the WET box brighten together.
    const auto glow = (float) juce::jlimit (0.0, 1.0, (wetHeldDb + 55.0) / 45.0);
    const auto span = spanS();
    const auto pre = preDelayMs / 1000.0;
    const auto xp = ax.x0 + (float) (pre / span) * ax.Wt;
    const auto xr = ax.x0 + (float) ((pre + trueRt60()) / span) * ax.Wt;
    const auto th = toneHandle (l), dh = decayHandle (l), ph = preHandle (l);

    g.setColour (irInk.withAlpha (0.16f * glow * a));
    g.fillRect (xp, ax.y0, juce::jmax (xr - xp, 0.0f), ax.Hf);
    g.setColour (irToneBlue.withAlpha (0.85f * a));
    g.drawLine (xp, th.y, xr, th.y, 1.0f);
    g.setColour (irAmber.withAlpha (0.8f * a));
    g.fillRect (std::floor (xr), ax.y0, 1.0f, ax.Hf);

    const auto sc = l.sizeClass;

    // The smaller size classes get plain dots for tone and decay, and the pre-delay handle is not
    // drawn there.
    if (sc == 2)
    {
        paintGrabDot (g, th, irToneBlue, a);
        paintGrabDot (g, dh, irAmber, a);
        paintGrabDot (g, ph, irInk, a);
    }
    else
    {
        g.setColour (irToneBlue.withAlpha (a));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (th));
        g.setColour (irAmber.withAlpha (a));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dh));
    }

    const auto size = sc == 2 ? 8.5f : (sc == 1 ? 7.5f : 7.0f);
    // The text box ends 8 units left of the dot and is right-aligned, so a longer number grows
    // away from the handle.
    irText (g, "RT60 " + juce::String (trueRt60(), 1) + (sc == 0 ? "" : " S"), { (int) dh.x - 92, (int) dh.y - 6, 84, 12 },
            juce::Justification::centredRight, irAmber.withAlpha (a), size, true, 0.08f);

    if (sc > 0)
        irText (g, "TONE " + irDot() + " " + cutoffText().toUpperCase(), { (int) th.x + 9, (int) th.y - 14, 120, 12 },
                juce::Justification::centredLeft, irToneBlue.withAlpha (a), size, true, 0.08f);

    if (sc == 2)
        irText (g, "PRE " + juce::String (juce::roundToInt (preDelayMs)) + " MS", { (int) ph.x + 8, (int) ph.y - 6, 90, 12 },
                juce::Justification::centredLeft, irInk.withAlpha (0.9f * a), size, true, 0.08f);
}

void IrFaceGraph::paintPrint (juce::Graphics& g, const IrFaceLayout& l, float a)
{
    const auto box = l.tailBox;

    // The same limits as in paintTailStatic, so the curve and its grid appear and vanish together.
    // Change both at once.
    if (box.getWidth() - 6 < 26 || box.getHeight() - 14 < 34)
        return;

    const juce::Rectangle<float> band ((float) box.getX() + 6.0f, (float) box.getY() + 14.0f, (float) box.getWidth() - 12.0f,
                                       (float) box.getHeight() - 28.0f);
    const auto glow = (float) juce::jlimit (0.0, 1.0, (wetHeldDb + 55.0) / 45.0);
    const auto path = tailPath (band);
    g.setGradientFill (juce::ColourGradient (PelPalette::accent.withAlpha (a * (0.45f + 0.3f * glow)), 0.0f, band.getY(),
                                             PelPalette::accent.withAlpha (a * (0.04f + 0.25f * glow)), 0.0f, band.getBottom(), false));
    g.fillPath (path);
    g.setColour (irInk.withAlpha (0.8f * a));
    g.strokePath (path, juce::PathStrokeType (1.2f));

    // The dot marks the pre-delay plus the RT60 on the base line, which stands for -60 dB in
    // tailPath.
    const juce::Point<float> dot (band.getX() + (float) ((preDelayMs / 1000.0 + trueRt60()) / spanS()) * band.getWidth(), band.getBottom());
    paintGrabDot (g, dot, irAmber, a);
    irText (g, "RT60 " + juce::String (trueRt60(), 1) + " S", { (int) dot.x - 60, (int) band.getBottom() - 24, 120, 12 },
            juce::Justification::centred, irAmber.withAlpha (a), 8.5f, true, 0.08f);
}

// Paints the texts over the blank cells of the frame. The send and wet levels are in no cache key,
// so they have to be drawn on each paint.
void IrFaceGraph::paintColumn (juce::Graphics& g, const IrFaceLayout& l, float a)
{
    const auto sc = l.sizeClass;
    const auto glow = (float) juce::jlimit (0.0, 1.0, (wetHeldDb + 55.0) / 45.0);

    if (! l.wetBox.isEmpty())
    {
        g.setColour (PelPalette::accent.withAlpha (a * (0.25f + 0.7f * glow)));
        g.drawRoundedRectangle (l.wetBox.toFloat().reduced (0.5f), 2.0f, 1.0f);
        phosphorText (g, "WET", l.wetBox, sc == 2 ? 10.5f : (sc == 1 ? 9.0f : 8.0f), irInk.withAlpha (a * (0.45f + 0.55f * glow)),
                      juce::Justification::centred);
    }

    const auto cellAlpha = enabled ? 0.95f : 0.4f;
    // Size class 0 has narrow cells, so a text such as "5.2 kHz" is shortened to "5.2k". A text
    // without " kHz" passes through unchanged.
    const auto cutoff = sc == 0 ? cutoffText().replace (" kHz", "k") : cutoffText();
    const juce::String texts[4] = { juce::String (trueRt60(), 1) + (sc > 0 ? " s" : ""), cutoff, levelText (sendHeldDb),
                                    levelText (wetHeldDb) };
    const juce::Colour colours[4] = { irAmber, PelPalette::textDim, PelPalette::textDim, irInk };

    for (int j = 0; j < l.cellCount; ++j)
        phosphorText (g, texts[j], l.cellValues[(size_t) j], sc == 2 ? 13.5f : (sc == 1 ? 11.0f : 9.5f),
                      colours[j].withAlpha (cellAlpha), juce::Justification::centred);
}
}
