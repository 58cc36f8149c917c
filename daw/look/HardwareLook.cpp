/*
 * Paints the dark glass and LCD parts of device faces straight into the caller's graphics context,
 * back to front, so that each translucent layer tints what lies under it. Small helpers in the
 * unnamed namespace do the shared work: the empty test, the brightness cap, the one-pixel outline,
 * the lit line and the path with a rounded top. Painters that are costly or often repeated hand
 * their drawing to keptlayer with a key of the inputs that shape it, and scanlines draws from a
 * tile map of its own. The painters leave their last colour, fill or font set in the context. The
 * glyph functions change a button's properties instead of painting, and the last part builds the
 * zoom cursor.
 */
#include "HardwareLook.h"

#include "PelPalette.h"
#include "daw/look/KeptLayers.h"

#include <map>

namespace hw
{

namespace
{
    const juce::Colour cardTop { 0xff212528 }, cardMiddle { 0xff1a1e21 }, cardBottom { 0xff121517 };
    const juce::Colour knobTop { 0xff2b3034 }, knobBottom { 0xff212528 };
    const juce::Colour screenTop { 0xff15181a }, screenBottom { 0xff0c0e10 };
    const juce::Colour lcdUnlit { 0xffe8ecef };

    bool isEmpty (juce::Rectangle<float> r)   { return r.getWidth() <= 0.0f || r.getHeight() <= 0.0f; }

    // Limits HSB brightness and keeps hue, saturation and alpha, so a pale track colour cannot
    // glare on the dark glass. White capped at 0.72 becomes a grey of about 184 per channel; a
    // colour already at or below the cap comes back unchanged.
    juce::Colour cappedBrightness (juce::Colour c, float most)
    {
        return c.getBrightness() > most ? c.withBrightness (most) : c;
    }

    // The half-pixel shift puts the one-pixel stroke wholly inside the rectangle: for x from 0 to
    // 10 the path runs from 0.5 to 9.5 and the stroke fills 0 to 1 and 9 to 10. Without it the
    // line would straddle the edge and blur over two pixels. The clamps keep a rectangle thinner
    // than one pixel from giving a negative size.
    void outlineInset (juce::Graphics& g, juce::Rectangle<float> r, float radius)
    {
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), radius, 1.0f);
    }

    // The line stops one radius short of both sides so that it stays off the rounded corners. `dy`
    // is the middle of the stroke: 0.8 covers 0.3 to 1.3 px below the top.
    void topLine (juce::Graphics& g, juce::Rectangle<float> r, float radius, float dy)
    {
        g.drawLine (r.getX() + radius, r.getY() + dy, r.getRight() - radius, r.getY() + dy, 1.0f);
    }

    juce::Path topRounded (juce::Rectangle<float> r, float radius)
    {
        juce::Path p;
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, true, true, false, false);
        return p;
    }

    // One map, made on first use, serves both scanlines and scanlineTileCount. Entries are never
    // removed, so it grows by one tile for each new rounded alpha.
    std::map<int, juce::Image>& scanlineTiles()
    {
        static std::map<int, juce::Image> tiles;
        return tiles;
    }
}

void glassCard (juce::Graphics& g, juce::Rectangle<float> r, float radius, float lift)
{
    if (isEmpty (r))
        return;

    // The shadow is the lower half of the card moved down 2 px. For a card from 0 to 100 it spans
    // 52 to 102, and the body painted next covers all but the last 2 px and the corners. The
    // caller's clip must leave those 2 px free below the card.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (r.getX(), r.getY() + r.getHeight() / 2.0f + 2.0f, r.getWidth(), r.getHeight() / 2.0f, radius);

    // A lift of zero or less leaves the colours alone, as `brighter` expects an amount that is not
    // negative.
    auto lifted = [lift] (juce::Colour c) { return lift > 0.0f ? c.brighter (lift) : c; };
    juce::ColourGradient body (lifted (cardTop), r.getX(), r.getY(), lifted (cardBottom), r.getX(), r.getBottom(), false);
    body.addColour (0.4, lifted (cardMiddle));
    g.setGradientFill (body);
    g.fillRoundedRectangle (r, radius);

    g.setColour (juce::Colours::white.withAlpha (0.055f));
    outlineInset (g, r, radius);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    topLine (g, r, radius, 0.8f);
}

void glassPane (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    if (isEmpty (r))
        return;

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    outlineInset (g, r, radius);
    g.setColour (juce::Colours::white.withAlpha (0.11f));
    topLine (g, r, radius, 0.8f);
}

void glassLip (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float radius, float lipHeight, float alpha)
{
    if (isEmpty (r) || lipHeight <= 0.0f)
        return;

    // `withAlpha` replaces the alpha of the colour passed in, so only the `alpha` argument decides
    // how strong the lip is.
    g.setColour (cappedBrightness (colour, 0.72f).withAlpha (alpha));
    g.fillPath (topRounded (r.withHeight (lipHeight), radius));
}

void glassBar (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour colour, float tint)
{
    if (isEmpty (r))
        return;

    const auto shape = topRounded (r, radius);
    const bool plain = colour.isTransparent();
    // The base is made opaque and the caller's alpha is kept apart in `a`, which scales only the
    // coloured gradient: at half alpha it runs from 0.2 to 0.09. The black shade, the highlights
    // and the seam keep their strength. `tint` plays no part for a visible colour.
    const auto base = cappedBrightness (colour.withAlpha (1.0f), 0.8f);
    const float a = colour.getFloatAlpha();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (plain)
    {
        g.setColour (juce::Colours::black.withAlpha (tint));
        g.fillPath (shape);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (base.withAlpha (0.4f * a), x, y, base.withAlpha (0.18f * a), x, y + h, false));
        g.fillPath (shape);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.14f), x, y,
                                                 juce::Colours::black.withAlpha (0.30f), x, y + h, false));
        g.fillPath (shape);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.fillRect (x + 3.0f, y + 2.0f, w - 6.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        // The side lines start one radius down, because square-ended strips from the very top
        // would stick out past the rounded corners.
        g.fillRect (x, y + radius, 1.0f, h - radius);
        g.fillRect (x + w - 1.0f, y + radius, 1.0f, h - radius);
    }

    g.setColour (plain ? juce::Colours::black.withAlpha (0.55f) : base.darker (0.7f).withAlpha (0.65f));
    g.fillRect (x + 1.0f, y + h - 1.0f, w - 2.0f, 1.0f);
    // This light line lies one pixel below the rectangle, under the dark seam on its last row, and
    // the two together read as a groove. It shows only where the clip reaches that row and nothing
    // is painted over it later.
    g.setColour (juce::Colours::white.withAlpha (0.045f));
    g.fillRect (x + 1.0f, y + h, w - 2.0f, 1.0f);
}

void deviceTitleBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, bool enabled,
                     int leftInset, int rightInset)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The bar is inset 1 px at the left, right and top but reaches the bottom of the area. With y
    // 0 and height 20 it spans 1 to 20, the dark seam falls on row 19 and the light line on row
    // 20, just outside the area. A height of 1, or a width of 1 or 2, gives an empty bar, which
    // glassBar skips.
    glassBar (g, { (float) x + 1.0f, (float) y + 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 1, 0) },
              3.0f, juce::Colours::transparentBlack, 0.22f);

    if (name.isEmpty())
        return;

    g.setColour (enabled ? PelPalette::text : PelPalette::textFaint);
    g.setFont (juce::Font (11.5f, juce::Font::bold).withExtraKerningFactor (0.06f));
    // The insets are taken off one after the other and clamped at zero: a width of 100 with insets
    // of 80 and 30 gives 0, not -10. A name too long for the space is cut with an ellipsis.
    g.drawText (name.toUpperCase(),
                juce::Rectangle<int> (x + leftInset, y, juce::jmax (juce::jmax (w - leftInset, 0) - rightInset, 0), h),
                juce::Justification::centredLeft, true);
}

void panel (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    g.setColour (PelPalette::panel);
    g.fillRoundedRectangle (r, radius);
    g.setColour (juce::Colours::white.withAlpha (0.065f));
    topLine (g, r, radius, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawLine (r.getX() + radius, r.getBottom() - 0.8f, r.getRight() - radius, r.getBottom() - 0.8f, 1.0f);
    // The border goes on last, over the outer part of the lit and shaded lines, so their ends and
    // edges meet it evenly.
    g.setColour (PelPalette::border);
    outlineInset (g, r, radius);
}

void screenBg (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (isEmpty (r))
        return;

    g.setGradientFill (juce::ColourGradient (screenTop, r.getX(), r.getY(), screenBottom, r.getX(), r.getBottom(), false));
    g.fillRect (r);
}

void lcdWell (juce::Graphics& g, juce::Rectangle<float> r, float corner, float outlineInset)
{
    // The key names what the picture depends on besides the rectangle, including the palette's LCD
    // colour. An input added to the painter must join the key too, or a picture kept for another
    // value could be shown. The leading number differs between the painters here that share
    // keptlayer::paintAround. Inside this function the parameter `outlineInset` hides the helper
    // of that name.
    keptlayer::paintAround (g, r, 1.0f, { 23.0, (double) corner, (double) outlineInset, (double) PelPalette::lcd.getARGB() },
                            [&] (juce::Graphics& lg)
                            {
                                lg.setColour (PelPalette::lcd);
                                lg.fillRoundedRectangle (r, corner);
                                lg.setColour (juce::Colours::black.withAlpha (0.55f));
                                lg.drawLine (r.getX() + corner, r.getY() + 1.0f, r.getRight() - corner, r.getY() + 1.0f, 1.6f);
                                lg.setColour (juce::Colour (0xff060808));
                                lg.drawRoundedRectangle (r.reduced (outlineInset), corner, 1.0f);
                            });
}

void screenEdges (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.getWidth() < 6.0f || r.getHeight() < 6.0f)
        return;

    // The shade is a quarter of the height deep and at most 10 px: a screen 20 px high gets 5 px,
    // one of 40 px or more gets 10.
    const float d = juce::jmin (r.getHeight() * 0.25f, 10.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.32f), r.getX(), r.getY(),
                                             juce::Colours::black.withAlpha (0.0f), r.getX(), r.getY() + d, false));
    g.fillRect (r.withHeight (d));
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRect (r, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.045f));
    g.fillRect (r.getX() + 2.0f, r.getBottom() - 1.0f, r.getWidth() - 4.0f, 1.0f);
}

void scanlines (juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    // Alpha is rounded to thousandths to get a whole-number key that compares exactly. 0.1201 and
    // 0.1204 both give 120 and share the tile made for whichever came first.
    const int key = juce::roundToInt (alpha * 1000.0f);
    // Looking up a new key inserts an empty image, which the validity test below then fills in
    // place through the reference.
    auto& tile = scanlineTiles()[key];

    if (! tile.isValid())
    {
        tile = juce::Image (juce::Image::ARGB, 8, 3, true);
        juce::Graphics tg (tile);
        tg.setColour (juce::Colours::black.withAlpha (alpha));
        tg.fillRect (0, 0, 8, 1);
    }

    // The tiling starts at the rectangle's own corner, cut to whole pixels, so the lines move with
    // the screen: a top of 10.6 puts them on rows 10, 13, 16 and so on. The fill opacity is 1
    // because the tile already carries the alpha.
    const auto anchor = r.getTopLeft().toInt();
    g.setTiledImageFill (tile, anchor.x, anchor.y, 1.0f);
    g.fillRect (r);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRect (r, 1.0f);
}

int scanlineTileCount()
{
    return (int) scanlineTiles().size();
}

void lcdValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight, bool lit,
               juce::Justification justification, juce::Colour colour)
{
    const bool plain = colour.isTransparent();
    // Unlit text ignores `colour` in both the text and the glow. Lit text in a given colour moves
    // 28 % towards white while its glow keeps the pure colour, so the letters stand out from their
    // halo.
    const auto textColour = ! lit ? lcdUnlit : (plain ? PelPalette::lcdText : colour.interpolatedWith (juce::Colours::white, 0.28f));
    const auto glow = (! lit ? juce::Colours::white : (plain ? PelPalette::accent : colour)).withAlpha (lit ? 0.3f : 0.12f);

    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    g.setColour (glow);
    // The glow is the same text drawn one pixel to the left and to the right; the sharp text must
    // come last to lie on top.
    keptlayer::drawText (g, text, area.translated (-1, 0), justification);
    keptlayer::drawText (g, text, area.translated (1, 0), justification);
    g.setColour (textColour);
    keptlayer::drawText (g, text, area, justification);
}

void glassTrace (juce::Graphics& g, const juce::Path& path, float thickness, float alpha)
{
    auto stroke = [&] (float width)
    {
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // Widest and faintest first, so the strokes build up towards a bright core: a thickness of 2
    // gives 6.8, 3.8 and 2 px. The glow therefore reaches 1.7 times the thickness to either side
    // of the path.
    g.setColour (PelPalette::accent.withAlpha (0.13f * alpha));
    stroke (3.4f * thickness);
    g.setColour (PelPalette::accent.withAlpha (0.28f * alpha));
    stroke (1.9f * thickness);
    g.setColour (PelPalette::accent.brighter (0.35f).withAlpha (alpha));
    stroke (thickness);
}

void glassKey (juce::Graphics& g, juce::Rectangle<float> r, bool hover, bool down, bool on, juce::Colour colour, float radius)
{
    if (isEmpty (r))
        return;

    // Draws into the context it is given, not `g`, since keptlayer may be filling a picture. It
    // captures locals by reference and must not outlive this call. The key packs the flags into
    // one number, hover 1, down 2 and on 4, so a lit key under the pointer counts 5.
    const auto draw = [&] (juce::Graphics& kg)
    {
        if (on)
        {
            kg.setColour (colour.withAlpha (0.16f));
            kg.fillRoundedRectangle (r, radius + 1.0f);
            const juce::Rectangle<float> inner (r.getX() + 1.5f, r.getY() + 1.5f, juce::jmax (r.getWidth() - 3.0f, 0.0f),
                                                juce::jmax (r.getHeight() - 3.0f, 0.0f));
            // Pressed wins over hover in both the fill and the outline, so a held key does not
            // also show the hover look.
            kg.setColour (colour.withAlpha (down ? 0.34f : (hover ? 0.30f : 0.26f)));
            kg.fillRoundedRectangle (inner, radius);
            kg.setColour (colour.withAlpha (hover && ! down ? 1.0f : 0.85f));
            kg.drawRoundedRectangle (inner.getX() + 0.5f, inner.getY() + 0.5f, juce::jmax (inner.getWidth() - 1.0f, 0.0f),
                                     juce::jmax (inner.getHeight() - 1.0f, 0.0f), radius, 1.0f);
            // Leaves only the lambda; the keptlayer call below still runs.
            return;
        }

        kg.setColour (juce::Colours::white.withAlpha (down ? 0.02f : (hover ? 0.10f : 0.055f)));
        kg.fillRoundedRectangle (r, radius);
        kg.setColour (juce::Colours::white.withAlpha (hover ? 0.16f : 0.085f));
        outlineInset (kg, r, radius);
        kg.setColour (juce::Colours::white.withAlpha (0.10f));
        topLine (kg, r, radius, 0.7f);
    };

    // Kept as a picture per size, state and colour (keptlayer).
    keptlayer::paintAround (g, r, 1.0f,
                            { 22.0, (double) radius, (double) colour.getARGB(), (hover ? 1.0 : 0.0) + (down ? 2.0 : 0.0) + (on ? 4.0 : 0.0) },
                            draw);
}

void knob (juce::Graphics& g, juce::Rectangle<float> r, float value, juce::Colour colour, bool enabled, float origin, bool hover)
{
    const float R = juce::jmin (r.getWidth(), r.getHeight()) / 2.0f;
    const float cx = r.getCentreX(), cy = r.getCentreY();
    // Maps 0 to 1 onto the travel and holds values outside it at the ends. 0.5 gives 3.927 + 2.356
    // = 6.283, a full turn, which is 12 o'clock.
    auto angleOf = [] (float v) { return v < 0.0f ? knobStartAngle : knobStartAngle + juce::jmin (v, 1.0f) * knobTravel; };
    const float valueAngle = angleOf (value), originAngle = angleOf (origin);

    if (! enabled)
        colour = PelPalette::textFaint;

    // The sizes derive from the radius R. At R = 30 the stroke t is 3.3 and the track radius a is
    // 27.35, so its outer edge lies at 29, 1 px inside the circle; the body radius b is 30 - 9 =
    // 21. At R = 12 the lower limits apply: t is 2.2 and b is 5.5.
    const float t = juce::jlimit (2.2f, 4.0f, R * 0.11f);
    const float a = R - t / 2.0f - 1.0f;
    const juce::PathStrokeType arcStroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float b = R - juce::jmax (R * 0.3f, 6.5f);

    const auto track = [&] (juce::Graphics& lg)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, a, a, 0.0f, knobStartAngle, knobStartAngle + knobTravel, true);
        lg.setColour (juce::Colours::white.withAlpha (enabled && hover ? 0.28f : 0.13f));
        lg.strokePath (p, arcStroke);
    };

    // The parts that do not move with the value are kept as pictures: the track under the
    // value arc, and the shadow and body over it. Small knobs, cheap to draw and crowded with
    // overlapping translucent parts, are drawn directly.
    const bool keep = R >= 12.0f;

    // R and the hover flag are enough for the key, because t and a follow from R and the place
    // comes from the rectangle. The margin leaves room for the half stroke outside the arc's
    // radius.
    if (keep)
        keptlayer::paintAround (g, { cx - a, cy - a, 2.0f * a, 2.0f * a }, t + 1.0f, { 1.0, (double) R, enabled && hover ? 1.0 : 0.0 }, track);
    else
        track (g);

    // Below 0.01 radians, about 0.2 % of the travel, the arc is left out; its round caps would
    // otherwise leave a dot at the origin.
    if (enabled && std::abs (valueAngle - originAngle) > 0.01f)
    {
        juce::Path arc;
        // Ordering the two angles lets the arc grow either way from the origin: origin 0.5 and
        // value 0.25 give an arc from 5.105 to 6.283.
        arc.addCentredArc (cx, cy, a, a, 0.0f, juce::jmin (valueAngle, originAngle), juce::jmax (valueAngle, originAngle), true);
        g.setColour (colour.withAlpha (0.22f));
        g.strokePath (arc, juce::PathStrokeType (2.0f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour);
        g.strokePath (arc, arcStroke);
    }

    const auto body = [&] (juce::Graphics& lg)
    {
        // The shadow sits slightly below the body and spreads to 1.4 b. With b = 21 it ends 32.92
        // px below the centre, and the margin passed to keptlayer reaches 34.92, so the picture
        // does not cut it off.
        const float sy = cy + b * 0.12f + 1.0f;
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.38f), cx, sy,
                                     juce::Colours::black.withAlpha (0.0f), cx + 1.4f * b, sy, true);
        shadow.addColour (0.28, juce::Colours::black.withAlpha (0.38f));
        lg.setGradientFill (shadow);
        lg.fillEllipse (cx - 1.4f * b, sy - 1.4f * b, 2.8f * b, 2.8f * b);

        lg.setGradientFill (juce::ColourGradient (knobTop, cx, cy - b, knobBottom, cx, cy + b, false));
        lg.fillEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b);
        lg.setColour (juce::Colours::black.withAlpha (0.4f));
        lg.drawEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b, 1.0f);

        const float ring = b - 0.6f;
        lg.setColour (juce::Colours::white.withAlpha (0.09f));
        lg.drawEllipse (cx - ring, cy - 0.5f - ring, 2.0f * ring, 2.0f * ring, 0.8f);
    };

    // The shadow reaches 1.52 b + 1 below the centre.
    if (keep)
        keptlayer::paintAround (g, { cx - b, cy - b, 2.0f * b, 2.0f * b }, 0.52f * b + 3.0f, { 2.0, (double) R }, body);
    else
        body (g);

    // Angles run clockwise from 12 o'clock and y grows downwards, hence sine for x and minus
    // cosine for y. The pointer turns with the value, so it is drawn outside the kept pictures,
    // and last so that it lies on the body.
    const float dx = std::sin (valueAngle), dy = -std::cos (valueAngle);
    g.setColour (enabled ? PelPalette::text : PelPalette::textFaint);
    g.drawLine (cx + dx * 0.42f * b, cy + dy * 0.42f * b, cx + dx * (b - 2.0f), cy + dy * (b - 2.0f), juce::jmax (R * 0.06f, 1.6f));
}

void closeGlyph (juce::TextButton& button, const juce::String& tooltip)
{
    button.setButtonText (juce::String::fromUTF8 ("\xc3\x97"));
    button.setClickingTogglesState (false);
    button.getProperties().set ("noBorder", true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, PelPalette::text);

    // An empty text leaves any earlier tooltip in place, whereas powerGlyph sets what it gets,
    // even an empty one.
    if (tooltip.isNotEmpty())
        button.setTooltip (tooltip);
}

bool isPowerSign (const juce::String& text)
{
    // Compares the whole text, so a space or a label beside the sign makes it false. The bytes
    // must stay the same as those powerGlyph sets.
    return text == juce::String::fromUTF8 ("\xe2\x8f\xbb");
}

void powerSign (juce::Graphics& g, juce::Rectangle<float> bounds, float radius, float thickness)
{
    if (isEmpty (bounds) || radius <= 0.0f)
        return;

    const auto c = bounds.getCentre();
    juce::Path sign;
    // The ring leaves out 0.7 radians on each side of 12 o'clock, a gap of about 80 degrees for
    // the stem. With a radius of 8 the stem runs from 10 to 1.2 px above the centre, so the sign
    // rises a quarter radius above the ring. `bounds` gives only the centre and does not limit the
    // size.
    sign.addCentredArc (c.x, c.y, radius, radius, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
    sign.startNewSubPath (c.x, c.y - radius * 1.25f);
    sign.lineTo (c.x, c.y - radius * 0.15f);
    g.strokePath (sign, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void powerGlyph (juce::TextButton& button, const juce::String& tooltip)
{
    button.setButtonText (juce::String::fromUTF8 ("\xe2\x8f\xbb"));
    button.setClickingTogglesState (true);
    button.getProperties().set ("noBorder", true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, PelPalette::accent);
    button.setColour (juce::TextButton::textColourOnId, PelPalette::accent);
    button.setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
    button.setTooltip (tooltip);
}

} // namespace hw

namespace wheelzoom
{

juce::Image magnifierImage()
{
    juce::Image image (juce::Image::ARGB, 44, 44, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // Coordinates are in a 22 x 22 space that the transform doubles. The handle starts on the rim:
    // centre 9 plus 6 × 0.7071 gives 13.2426.
    const juce::Line<float> handle (13.2426f, 13.2426f, 19.5f, 19.5f);
    const juce::Rectangle<float> rim (3.0f, 3.0f, 12.0f, 12.0f);

    // The dark strokes are 2 units wider than the white ones laid over them, which leaves a 1-unit
    // dark edge on both sides and keeps the glass visible on light and dark backgrounds.
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawLine (handle, 4.4f);
    g.drawEllipse (rim, 3.6f);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillEllipse (4.6f, 4.6f, 8.8f, 8.8f);
    g.setColour (juce::Colours::white);
    g.drawLine (handle, 2.4f);
    g.drawEllipse (rim, 1.6f);
    return image;
}

const juce::MouseCursor& magnifierCursor()
{
    // The scale of 2 makes the 44-pixel picture a 22-unit cursor that stays sharp on dense
    // displays. The hot spot 9, 9 is in those units, the middle of the lens.
    static const juce::MouseCursor cursor (juce::ScaledImage (magnifierImage(), 2.0), { 9, 9 });
    return cursor;
}

} // namespace wheelzoom
