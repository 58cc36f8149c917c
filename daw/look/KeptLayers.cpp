/*
 * Keeps finished pictures and text layouts in two process-wide tables and copies them on later
 * paints. paintAround() turns a float rectangle into whole pixels plus key numbers and goes
 * through paint(), which looks the key up, draws into a new image on a miss and then copies the
 * image to the context. drawText() does the same with glyph layouts. Both tables are bounded by
 * emptying them completely, so a miss after that merely draws again, and both are filled on the
 * message thread only, without locks.
 */
#include "daw/look/KeptLayers.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <map>
#include <unordered_map>

namespace keptlayer
{

namespace
{
    // The pixels kept at most (a button of 76 x 24 at scale 2 takes 29 kB, a knob of 56
    // points 50 kB); past it every picture is dropped and drawn again as it is met.
    constexpr size_t mostBytes = 32u << 20;

    struct Store
    {
        // Keys compare number by number, so two painters that pass equal numbers for equal sizes
        // would share one picture; each key must tell its part from the others.
        std::map<std::vector<double>, juce::Image> pictures;
        size_t bytes = 0;
        int builds = 0;
        bool enabled = true;
    };

    Store& store()
    {
        static Store s;
        return s;
    }

    // The kept pictures and layouts are the message thread's; a painter run elsewhere draws
    // directly.
    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    constexpr size_t mostTexts = 4096;

    struct TextKey
    {
        juce::Typeface::Ptr face;   // held, so that its address names no other face while kept
        float height, kerning, horizontalScale;
        int style, areaWidth, areaHeight, justification;
        juce::String text;

        bool operator== (const TextKey& o) const
        {
            return face == o.face && height == o.height && kerning == o.kerning && horizontalScale == o.horizontalScale
                   && style == o.style && areaWidth == o.areaWidth && areaHeight == o.areaHeight && justification == o.justification
                   && text == o.text;
        }
    };

    struct TextKeyHash
    {
        // Kerning, horizontal scale and style are left out of the hash: texts differing only there
        // land in one bucket and operator== separates them. A field hashed here must also be
        // compared there, or equal keys could hash apart.
        size_t operator() (const TextKey& k) const
        {
            auto h = (size_t) k.text.hashCode64();
            const auto mix = [&h] (size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
            mix (std::hash<const void*>() (k.face.get()));
            mix (std::hash<float>() (k.height));
            mix ((size_t) (k.areaWidth * 131 + k.areaHeight * 7 + k.justification));
            return h;
        }
    };

    std::unordered_map<TextKey, juce::GlyphArrangement, TextKeyHash>& textLayouts()
    {
        static std::unordered_map<TextKey, juce::GlyphArrangement, TextKeyHash> layouts;
        return layouts;
    }
}

void paint (juce::Graphics& g, juce::Rectangle<int> area, std::vector<double> key,
            const std::function<void (juce::Graphics&)>& draw)
{
    auto& s = store();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto whole = std::round (scale);

    // Scale 1.5 rounds to 2 and misses it by 0.5, so it draws directly; 2.0 passes. The 0.001
    // allows for float error in the context's scale.
    if (! s.enabled || area.isEmpty() || whole < 1.0f || std::abs (scale - whole) > 0.001f || ! onMessageThread())
    {
        draw (g);
        return;
    }

    key.push_back ((double) whole);
    key.push_back ((double) area.getWidth());
    key.push_back ((double) area.getHeight());
    auto found = s.pictures.find (key);

    if (found == s.pictures.end())
    {
        const auto n = (int) whole;
        // Four bytes a pixel: 40 x 20 at scale 2 is 80 x 40 pixels, 12800 bytes.
        const auto bytes = (size_t) (area.getWidth() * n) * (size_t) (area.getHeight() * n) * 4u;

        // Tested before the new picture is counted. A single picture above the limit is still
        // kept, and the next miss then empties the table again.
        if (s.bytes + bytes > mostBytes)
        {
            s.pictures.clear();
            s.bytes = 0;
        }

        // Cleared to transparent, so pixels that `draw` leaves alone let the background through
        // when copied.
        juce::Image picture (juce::Image::ARGB, area.getWidth() * n, area.getHeight() * n, true);
        s.bytes += bytes;

        {
            juce::Graphics pg (picture);
            // Moves the area's top left to the image's origin, then scales. With the area at (10,
            // 20) and scale 2, the caller's point (13, 24) lands on pixel (6, 8), so `draw` keeps
            // its own coordinates.
            pg.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (whole));
            draw (pg);
        }

        ++s.builds;
        found = s.pictures.emplace (std::move (key), std::move (picture)).first;
    }

    // Whole pixels on both sides: the framework copies the picture without resampling it.
    juce::Graphics::ScopedSaveState state (g);
    // The context's current opacity would also fade the copied image; the saved state gives the
    // caller's setting back afterwards.
    g.setOpacity (1.0f);

    if (whole == 1.0f)
        g.drawImageAt (found->second, area.getX(), area.getY());
    else
        g.drawImageTransformed (found->second,
                                juce::AffineTransform::scale (1.0f / whole).translated ((float) area.getX(), (float) area.getY()));
}

void paintAround (juce::Graphics& g, juce::Rectangle<float> r, float margin, std::vector<double> key,
                  const std::function<void (juce::Graphics&)>& draw)
{
    const auto area = r.expanded (margin).getSmallestIntegerContainer();
    // The fraction of a pixel changes the antialiased edges, so it belongs in the key. With margin
    // 1, x = 10.25 gives an area starting at 9 and an offset of 1.25; x = 20.25 gives 1.25 too and
    // shares the picture.
    key.insert (key.end(), { (double) (r.getX() - (float) area.getX()), (double) (r.getY() - (float) area.getY()),
                             (double) r.getWidth(), (double) r.getHeight(), (double) margin });
    paint (g, area, std::move (key), draw);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
{
    if (! store().enabled || ! onMessageThread())
    {
        g.drawText (text, area, justification, false);
        return;
    }

    // Text outside the clip is neither laid out nor kept.
    if (text.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto font = g.getCurrentFont();
    // The colour is not in the key: a layout holds glyphs and places, and the context's current
    // colour is applied when it is drawn.
    TextKey key { font.getTypefacePtr(), font.getHeight(), font.getExtraKerningFactor(), font.getHorizontalScale(),
                  font.getStyleFlags(), area.getWidth(), area.getHeight(), justification.getFlags(), text };
    auto& layouts = textLayouts();
    auto found = layouts.find (key);

    if (found == layouts.end())
    {
        if (layouts.size() >= mostTexts)
            layouts.clear();

        // As the framework lays a text into its area, with the area at the origin.
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) area.getWidth(), false);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                                   justification);
        found = layouts.emplace (std::move (key), std::move (arrangement)).first;
    }

    found->second.draw (g, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
}

int keptTexts()             { return (int) textLayouts().size(); }

// Turning keeping off leaves the tables filled; they are used again once it is back on, unless
// clear() runs.
void setEnabled (bool on)   { store().enabled = on; }
bool isEnabled()            { return store().enabled; }
int builds()                { return store().builds; }
int kept()                  { return (int) store().pictures.size(); }
void clear()
{
    // The byte total must go to 0 with the pictures, since paint() adds to it. The build count is
    // left running.
    store().pictures.clear();
    store().bytes = 0;
    textLayouts().clear();
}

}
