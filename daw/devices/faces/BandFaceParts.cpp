/*
 * Geometry, hit testing and painting for a plot split into three bands by two crossover
 * frequencies, plus the layout of the knob deck that goes with it. Nothing here keeps state
 * between calls: each function works from the rectangles, frequencies and face passed in. Pointer
 * code turns x into a frequency on a logarithmic axis from 20 Hz to 20 kHz, while painting goes
 * the other way through freqAxisX, so the two mappings have to agree for a dragged line to stay
 * under the pointer. Bands are numbered 0 low, 1 mid and 2 high, and crossovers 0 low and 1 high.
 */
#include "BandFaceParts.h"

#include "DynamicsFaceParts.h"
#include "FacePainters.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour bandTagFill { 0xff22262a };

    // Eases from 0 to 1 with a flat slope at both ends. Input outside that range is clamped first,
    // because the cubic would turn back beyond it.
    float bandSmoothStep (double u)
    {
        const auto c = juce::jlimit (0.0, 1.0, u);
        return (float) (c * c * (3.0 - 2.0 * c));
    }
}

// 0 dB sits on the top edge and -60 dB on the bottom, so -24 dB lands 40% of the way down. Levels
// outside the range stick to the nearer edge.
float bandLevelY (juce::Rectangle<float> plot, double db)
{
    return plot.getY() + plot.getHeight() * (float) (juce::jlimit (-60.0, 0.0, db) / -60.0);
}

float bandGrabTolerance (juce::Rectangle<int> plot)
{
    return juce::jlimit (6.0f, 12.0f, 0.06f * (float) plot.getHeight());
}

int bandCrossoverAt (juce::Rectangle<int> plot, juce::Point<float> p, float lowX, float highX)
{
    if (! plot.toFloat().contains (p))
        return -1;

    // The tolerance is 6 to 12 pixels, so the reach runs from 5 to 7.2 pixels either side of a
    // line.
    const auto reach = juce::jmax (0.6f * bandGrabTolerance (plot), 5.0f);

    // The low crossover is tested first, so it wins where both lines are within reach.
    if (std::abs (p.x - lowX) <= reach)
        return 0;

    return std::abs (p.x - highX) <= reach ? 1 : -1;
}

int bandAtX (juce::Rectangle<int> plot, float x, double lowHz, double highHz)
{
    const auto t = (x - (float) plot.getX()) / (float) juce::jmax (plot.getWidth(), 1);
    // Three decades span the width: the middle of the plot gives 20 * 10^1.5, about 632 Hz. A
    // frequency exactly on a crossover counts as the band above it.
    const auto f = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0f, 1.0f, t));
    return f < lowHz ? 0 : f < highHz ? 1 : 2;
}

float bandCrossoverDragged (juce::Rectangle<int> plot, int which, float x, float lowHz, float highHz)
{
    const auto width = (float) juce::jmax (plot.getWidth(), 1);
    const auto t = juce::jlimit (0.0f, 1.0f, (x - (float) plot.getX()) / width);
    const auto f = 20.0f * std::pow (10.0f, 3.0f * t);

    // The low crossover stops at three quarters of the high one: with the high at 2000 Hz it can
    // reach 1500 Hz. The outer jmax keeps the upper limit from falling below 30, since jlimit
    // needs its limits in order.
    if (which == 0)
        return juce::jlimit (30.0f, juce::jmax (30.0f, juce::jmin (0.75f * highHz, 4000.0f)), f);

    // The mirror case: with the low crossover at 300 Hz the high one stops at 400 Hz. The jmin
    // holds that floor at or below 16000 for the same reason.
    return juce::jlimit (juce::jmin (16000.0f, juce::jmax (1.333f * lowHz, 200.0f)), 16000.0f, f);
}

std::array<float, 3> bandWeights (double hz, double lowHz, double highHz)
{
    // Working in octaves makes each crossfade 0.7 octave wide, centred on its crossover, where the
    // weight is exactly one half. Mid takes what low and high leave, so with the crossovers in
    // order the three add up to 1. The 20 Hz floor keeps the logarithm away from zero.
    const auto L = std::log2 (juce::jmax (hz, 20.0));
    const auto high = bandSmoothStep ((L - std::log2 (juce::jmax (20.0, highHz))) / 0.7 + 0.5);
    const auto low = 1.0f - bandSmoothStep ((L - std::log2 (juce::jmax (20.0, lowHz))) / 0.7 + 0.5);
    return { low, juce::jmax (1.0f - low - high, 0.0f), high };
}

void paintBandPlotGrid (juce::Graphics& g, juce::Rectangle<int> area, float smallFont, float alpha)
{
    const auto plot = area.toFloat();
    hw::screenBg (g, plot);
    hw::screenEdges (g, plot);

    for (double decade = 10.0; decade <= 10000.0; decade *= 10.0)
        for (int k = 1; k <= 9; ++k)
        {
            const auto hz = k * decade;

            // The loops start at 10 Hz and run to 90 kHz, so multiples outside the axis are
            // dropped here.
            if (hz < 20.0 || hz > 20000.0)
                continue;

            g.setColour (juce::Colours::white.withAlpha (k == 1 ? 0.1f : 0.035f));
            g.fillRect (juce::Rectangle<float> (freqAxisX (plot, hz), plot.getY(), 1.0f, plot.getHeight()));
        }

    g.setColour (juce::Colours::white.withAlpha (0.045f));

    for (const auto db : { -12.0, -24.0, -36.0, -48.0 })
        g.fillRect (juce::Rectangle<float> (plot.getX(), bandLevelY (plot, db), plot.getWidth(), 1.0f));

    g.setFont (dynFaceFont (smallFont, false));
    g.setColour (facecolours::pale.withAlpha (0.55f * alpha));
    const auto boxW = (int) std::lround (2.4 * smallFont);
    const auto boxH = (int) std::lround (1.4 * smallFont);

    for (const auto db : { 0, -24, -48 })
    {
        const auto y = bandLevelY (plot, db);
        // The labels lie outside the area, left of it for levels and below it for frequencies, so
        // the caller has to leave a margin there.
        dynFaceText (g, juce::String (db), { area.getX() - 3 - boxW, (int) std::lround (y - 0.5f * boxH), boxW, boxH },
                     juce::Justification::centredRight);
    }

    const std::pair<double, const char*> freqs[] = { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } };

    for (const auto& [hz, text] : freqs)
        dynFaceText (g, text,
                     { (int) std::lround (freqAxisX (plot, hz) - 0.5f * boxW), area.getBottom() + 2, boxW, boxH },
                     juce::Justification::centred);
}

void paintBandCrossover (juce::Graphics& g, juce::Rectangle<int> area, float x, const juce::String& text, bool dragged,
                         float smallFont, float alpha)
{
    const auto plot = area.toFloat();
    g.setColour (juce::Colours::white.withAlpha (alpha * (dragged ? 0.7f : 0.35f)));
    g.fillRect (juce::Rectangle<float> (x - 0.5f, plot.getY(), 1.0f, plot.getHeight()));

    const auto font = dynFaceFont (1.05f * smallFont, true);
    const auto fh = font.getHeight();
    const auto tw = std::ceil (font.getStringWidthFloat (text)) + 1.4f * fh;
    const auto th = 1.8f * fh;
    // The tag follows its line but stays inside the plot. If it is wider than the plot, the inner
    // jmax keeps the limits in order and pins it to the left edge.
    const auto tx = juce::jlimit (plot.getX(), juce::jmax (plot.getX(), plot.getRight() - tw), x - 0.5f * tw);
    const juce::Rectangle<float> tag (tx, plot.getBottom() - 4.0f - th, tw, th);
    g.setColour (bandTagFill);
    g.fillRoundedRectangle (tag, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.drawRoundedRectangle (tag.reduced (0.5f), 3.0f, 1.0f);
    g.setFont (font);
    g.setColour (PelPalette::text.withAlpha (alpha));
    dynFaceText (g, text, tag.toNearestInt(), juce::Justification::centred);
}

void paintBandChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
                    bool hovered, float mediumFont, float alpha)
{
    const auto word = area.toFloat();
    const juce::Rectangle<float> box (word.getX() + 0.5f, word.getY() + 1.0f, word.getWidth() - 1.0f,
                                      word.getHeight() - 2.0f);
    const auto corner = juce::jmin (box.getHeight() * 0.22f, 4.0f);
    g.setColour (colour.withAlpha (alpha * (hovered ? 0.2f : 0.1f)));
    g.fillRoundedRectangle (box, corner);
    g.setColour (colour.withAlpha (0.8f * alpha));
    g.drawRoundedRectangle (box, corner, 1.0f);
    g.setFont (dynFaceFont (0.95f * mediumFont, true, 0.1f));
    // The text takes the outline's colour, which is still set on the graphics context.
    dynFaceText (g, text, box.toNearestInt(), juce::Justification::centred);
}

// Sorts the face's deck keys into four cells, then splits each cell into equal columns. Band keys
// follow the order of names, and a prefixed key whose name is not listed gets no slot. Keys
// without a band prefix go to the fourth cell in deck order.
juce::Array<FaceSlot> bandDeckSlots (const KnobFace& face, std::initializer_list<const char*> names,
                                     const std::array<juce::Rectangle<int>, 3>& bandCells, juce::Rectangle<int> otherCell,
                                     int knob, int captionHeight, int valueHeight)
{
    static const char* const prefixes[] = { "low_", "mid_", "high_" };
    juce::Array<FaceSlot> slots;
    std::array<juce::StringArray, 4> cells;

    for (int b = 0; b < 3; ++b)
        for (const auto* name : names)
        {
            const auto key = juce::String (prefixes[b]) + name;

            if (face.deckKeys.contains (key))
                cells[(size_t) b].add (key);
        }

    for (const auto& key : face.deckKeys)
        if (! key.startsWith ("low_") && ! key.startsWith ("mid_") && ! key.startsWith ("high_"))
            cells[3].add (key);

    for (int c = 0; c < 4; ++c)
    {
        const auto cell = c < 3 ? bandCells[(size_t) c] : otherCell;
        const auto& keys = cells[(size_t) c];

        // Skipping empty cells also protects the division below from a zero count.
        if (cell.getWidth() <= 19 || keys.isEmpty())
            continue;

        // Whole pixels only: three keys in a 100 pixel cell get 33 each, leaving one spare at the
        // right.
        const auto w = cell.getWidth() / keys.size();

        for (int i = 0; i < keys.size(); ++i)
            slots.add (faceColumn (keys[i], deckCaptionOfKey (face, keys[i]),
                                   { cell.getX() + i * w, cell.getY(), w, cell.getHeight() }, knob, captionHeight,
                                   valueHeight));
    }

    return slots;
}

// Joins the inputs into one string, so a change in bounds, enabled state, deck state, key count,
// accent colour or scale gives a different key. Scale is rounded to two decimals, so 1.251 and
// 1.254 share one.
juce::String bandFaceCacheKey (juce::Rectangle<int> b, bool enabled, const KnobFace& face, float scale)
{
    return juce::String (b.getX()) + " " + juce::String (b.getY()) + " " + juce::String (b.getWidth()) + " "
           + juce::String (b.getHeight()) + (enabled ? "E" : "e") + (face.deckOn ? "H" : "h")
           + juce::String (face.deckKeys.size()) + "|" + juce::String ((juce::int64) PelPalette::accent.getARGB()) + "|"
           + juce::String (scale, 2);
}

}
