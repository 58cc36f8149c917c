// The brand mark painters.
#include "daw/look/BrandMarks.h"

#include "daw/look/PelFonts.h"

#include <cmath>
#include <vector>

namespace
{
    // Gives an invalid image when there is no resource of that name; the drawing functions test
    // for that before they use a mask.
    juce::Image decodeResource (const char* name)
    {
        int size = 0;
        const char* data = pelfonts::getNamedResource (name, size);
        return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
    }

    // Written as a negated "greater than" so that a NaN width or height counts as no area too.
    bool noArea (juce::Rectangle<float> r) { return ! (r.getWidth() > 0.0f && r.getHeight() > 0.0f); }

    // The transform that draws the picture over P.
    juce::AffineTransform placed (const juce::Image& picture, juce::Rectangle<float> p)
    {
        // Scales first and then moves, so the offset itself is not scaled. A 474 pixel wide mask
        // placed in a 237 wide rectangle is halved and then shifted to the rectangle's corner.
        return juce::AffineTransform::scale (p.getWidth() / (float) picture.getWidth(), p.getHeight() / (float) picture.getHeight())
            .translated (p.getX(), p.getY());
    }

    // One pass of a box blur of radius k along rows (step 1) or columns, on one channel.
    void boxPass (juce::Image::BitmapData& bits, int k, bool alongRows)
    {
        const int w = bits.width, h = bits.height;
        const int lines = alongRows ? h : w, length = alongRows ? w : h;
        // An unblurred copy of the current line: the loop writes results into the image while the
        // window still needs the old values behind it.
        std::vector<int> line ((size_t) length);

        for (int l = 0; l < lines; ++l)
        {
            auto at = [&] (int i) -> juce::uint8& { return alongRows ? *bits.getPixelPointer (i, l) : *bits.getPixelPointer (l, i); };

            for (int i = 0; i < length; ++i)
                line[(size_t) i] = at (i);

            const int span = 2 * k + 1;
            int sum = 0;

            for (int i = -k; i <= k; ++i)
                sum += (i >= 0 && i < length) ? line[(size_t) i] : 0;

            for (int i = 0; i < length; ++i)
            {
                at (i) = (juce::uint8) (sum / span);
                // The window slides by adding the pixel that enters and subtracting the one that
                // leaves, so the cost per pixel does not grow with the radius.
                const int out = i - k, in = i + k + 1;
                sum += (in < length ? line[(size_t) in] : 0) - (out >= 0 ? line[(size_t) out] : 0);
            }
        }
    }
}

namespace hw
{

const juce::Image& quorvelMark()
{
    static const juce::Image mark = decodeResource ("QuorvelMark_png");
    return mark;
}

namespace brandmark
{

const juce::Image& glassMask (bool solid)
{
    // Both masks are decoded on the first call, whichever is asked for. A failed decode is kept as
    // an invalid image and not tried again.
    static const juce::Image glass = decodeResource ("QuorvelMarkGlass_png");
    static const juce::Image full = decodeResource ("QuorvelMarkSolid_png");
    return solid ? full : glass;
}

int blurBoxRadius (float radiusPixels)
{
    // Three box passes of radius k have a combined variance of k(k + 1), so this solves k(k + 1) =
    // radius² and rounds. A radius of 4.5 gives 4.03, hence 4, with a spread of about 4.47. The
    // minimum of 1 means that even a tiny radius blurs a little.
    return juce::jmax (1, juce::roundToInt (std::sqrt (radiusPixels * radiusPixels + 0.25f) - 0.5f));
}

float sheenOffset (float fittedWidth)
{
    // The offset is 1.5 at a width of 300 and shrinks in proportion down to 0.75 at 150, where the
    // lower limit takes over and keeps the sheen visible on small marks.
    return juce::jmax (1.5f * fittedWidth / 300.0f, 0.75f);
}

// The area must have a positive size, as its width and height are divisors below. It also bounds
// the result: blur that would reach past it is cut off, so callers pass an area larger than the
// mask.
void fillBlurredMask (juce::Graphics& g, const juce::Image& mask, const juce::AffineTransform& transform,
                      juce::Rectangle<float> area, float radius)
{
    // The mask is rendered at the display's physical resolution, so the blur stays smooth on
    // scaled screens.
    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int w = juce::jmax (1, juce::roundToInt (area.getWidth() * s));
    const int h = juce::jmax (1, juce::roundToInt (area.getHeight() * s));
    juce::Image blurred (juce::Image::SingleChannel, w, h, true);

    {
        // The inner scope ends this context before the pixels are read. The mask is moved to the
        // image's origin and scaled by the rounded size, so a 100.3 wide area still fills its 100
        // pixels exactly.
        juce::Graphics mg (blurred);
        mg.setColour (juce::Colours::white);
        mg.drawImageTransformed (mask, transform.translated (-area.getX(), -area.getY())
                                              .scaled ((float) w / area.getWidth(), (float) h / area.getHeight()), true);
    }

    {
        juce::Image::BitmapData bits (blurred, juce::Image::BitmapData::readWrite);
        const int k = blurBoxRadius (radius * s);

        // Three horizontal and vertical box passes together come close to a Gaussian blur.
        for (int pass = 0; pass < 3; ++pass)
        {
            boxPass (bits, k, true);
            boxPass (bits, k, false);
        }
    }

    // The final `true` uses the image as an alpha mask for the current fill, so the caller must
    // set its colour or gradient before calling.
    g.drawImage (blurred, area, juce::RectanglePlacement::stretchToFit, true);
}

} // namespace brandmark

void drawQuorvelMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto& mark = quorvelMark();

    if (! mark.isValid() || noArea (area))
        return;

    const auto p = juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (mark.getBounds().toFloat(), area);
    juce::Graphics::ScopedSaveState save (g);
    // Clipping to the picture's alpha turns the plain rectangle fill below into the shape of the
    // mark; the saved state restores the clip afterwards.
    g.reduceClipRegion (mark, placed (mark, p));
    g.setColour (colour);
    g.fillRect (p);
}

// Paints from back to front: glow, halo, bloom, sheen, then the body with its reflection. The
// order matters because each layer covers parts of those before it. Glow, halo and bloom extend
// past `area`, so the caller needs to leave room around it.
void drawQuorvelGlassMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour tint, juce::Colour light)
{
    const auto& glass = brandmark::glassMask (false);
    const auto& solid = brandmark::glassMask (true);

    if (! glass.isValid() || ! solid.isValid() || noArea (area))
    {
        drawQuorvelMark (g, area, tint);
        return;
    }

    const auto p = juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (glass.getBounds().toFloat(), area);
    const auto centre = p.getCentre();
    // One unit is 1/300 of the fitted width, which keeps the effects in proportion at any size. At
    // a width of 150 the halo's blur radius is 15 and its margin 35.
    const float u = p.getWidth() / 300.0f;

    {   // Glow.
        const float radius = 2.1f * p.getWidth();
        juce::ColourGradient glow (light.withAlpha (0.3f), centre, tint.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
        glow.addColour (0.22, tint.withAlpha (0.14f));
        glow.addColour (0.44, tint.withAlpha (0.055f));
        // Fully transparent from here outwards, so the glow ends at 0.7 of its radius, or 1.47
        // mark widths from the centre, well inside the ellipse's edge.
        glow.addColour (0.7, tint.withAlpha (0.0f));
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    }

    // Halo.
    g.setColour (light.withAlpha (0.62f));
    brandmark::fillBlurredMask (g, solid, placed (solid, p), p.expanded (70.0f * u), 30.0f * u);

    {   // Bloom.
        const auto c = light.interpolatedWith (juce::Colours::white, 0.7f);
        const auto grown = p.expanded (30.0f * u);
        juce::ColourGradient bloom (c, 0.0f, grown.getY(), c.withMultipliedAlpha (0.35f), 0.0f, grown.getBottom(), false);
        bloom.addColour (0.46, c);
        g.setGradientFill (bloom);
        // The silhouette grows by 1.2% about the centre and moves up by two units, so more of the
        // bloom shows above the mark than below it.
        const auto enlarged = placed (solid, p).followedBy (juce::AffineTransform::scale (1.012f, 1.012f, centre.x, centre.y))
                                  .translated (0.0f, -2.0f * u);
        brandmark::fillBlurredMask (g, solid, enlarged, grown, 4.5f * u);
    }

    {   // Top sheen.
        const float o = brandmark::sheenOffset (p.getWidth());
        // The body is painted over this layer afterwards, so the sheen shows mainly as a thin
        // bright edge where the raised shape sticks out at the top.
        const auto raised = p.translated (0.0f, -o);
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (glass, placed (glass, raised));
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.85f), 0.0f, raised.getY(),
                                    juce::Colours::white.withAlpha (0.0f), 0.0f, raised.getBottom(), false);
        sheen.addColour (0.45, juce::Colours::white.withAlpha (0.2f));
        sheen.addColour (0.75, juce::Colours::white.withAlpha (0.0f));
        g.setGradientFill (sheen);
        g.fillRect (raised);
    }

    {   // Body and reflection.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (glass, placed (glass, p));
        juce::ColourGradient body (juce::Colour (0xff343b3f), 0.0f, p.getY(), juce::Colour (0xff0b0d0e), 0.0f, p.getBottom(), false);
        body.addColour (0.34, juce::Colour (0xff191d1f));
        g.setGradientFill (body);
        g.fillRect (p);

        // A unit vector pointing 26 degrees below the horizontal. `l` is half the extent of `p`
        // along it, so the gradient runs exactly from the top left corner's projection to the
        // bottom right one's. For 474 by 416, `l` is about 304.
        const juce::Point<float> direction (0.898794f, 0.438371f);
        const float l = (0.898794f * p.getWidth() + 0.438371f * p.getHeight()) / 2.0f;
        juce::ColourGradient reflection (juce::Colours::white.withAlpha (0.0f), centre - direction * l,
                                         juce::Colours::white.withAlpha (0.0f), centre + direction * l, false);
        reflection.addColour (0.24, juce::Colours::white.withAlpha (0.0f));
        // The streak peaks slightly before the centre, which lies at 0.5, and has faded out again
        // by 0.58.
        reflection.addColour (0.4, juce::Colours::white.withAlpha (0.17f));
        reflection.addColour (0.48, juce::Colours::white.withAlpha (0.04f));
        reflection.addColour (0.58, juce::Colours::white.withAlpha (0.0f));
        g.setGradientFill (reflection);
        g.fillRect (p);
    }
}

} // namespace hw
