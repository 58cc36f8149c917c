/*
 * Turns an arpeggiator's settings and the held notes into a picture of the coming steps, one bar
 * wide when compact and two otherwise. fromVar reads the settings; walk does the geometry and
 * sends shapes to a Sink from back to front: background, grid, guides, note bars, playhead. paint
 * is walk with a sink that draws into a juce::Graphics, so drawing and measuring share one path.
 * Pitch, step timing and chance come from the arppat functions, and nothing is kept between calls.
 */
#include "ArpLane.h"

#include "daw/instruments/ArpPattern.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace arplane
{
namespace
{
    constexpr int demoChord[] = { 60, 64, 67 };
    constexpr double minRate = 0.03125;

    // A value stored as text is parsed, and text that is no number gives 0, not the fallback; the
    // fallback is for a missing key or a var that holds no object.
    double numberOr (const juce::var& v, const char* key, double fallback)
    {
        auto* o = v.getDynamicObject();
        if (o == nullptr || ! o->hasProperty (key))
            return fallback;
        auto value = o->getProperty (key);
        return value.isString() ? value.toString().getDoubleValue() : (double) value;
    }

    juce::String textOr (const juce::var& v, const char* key, const juce::String& fallback)
    {
        auto* o = v.getDynamicObject();
        return o != nullptr && o->hasProperty (key) ? o->getProperty (key).toString() : fallback;
    }

    bool has (const juce::var& v, const char* key)
    {
        auto* o = v.getDynamicObject();
        return o != nullptr && o->hasProperty (key);
    }

    /** Draws what it is handed. */
    struct Painter : Sink
    {
        explicit Painter (juce::Graphics& graphics) : g (graphics) {}

        // The clip set here stays for the shapes that follow, so a bar that runs past the right
        // edge is cut at the area; paint restores it.
        void background (juce::Rectangle<int> area) override
        {
            hw::screenBg (g, area.toFloat());
            hw::screenEdges (g, area.toFloat());
            g.reduceClipRegion (area);
        }

        // walk passes x as a whole pixel plus 0.5; taking 0.5 off again makes the line fill
        // exactly one pixel column.
        void gridLine (float x, float top, float bottom, bool barLine) override
        {
            g.setColour (juce::Colours::white.withAlpha (barLine ? 0.204f : 0.084f));
            g.fillRect (x - 0.5f, top, 1.0f, bottom - top);
        }

        void guide (float y, float left, float right) override
        {
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillRect (left, y - 0.5f, right - left, 1.0f);
        }

        void bar (juce::Rectangle<float> r, float alpha) override
        {
            g.setColour (PelPalette::accent.withAlpha (0.3f * alpha));
            g.fillRect (r.getX(), r.getY() - 1.5f, r.getWidth(), r.getHeight() + 3.0f);
            g.setColour (PelPalette::accent.brighter (0.35f).withAlpha (alpha));
            g.fillRect (r);
        }

        void playhead (float x, float top, float bottom) override
        {
            g.setColour (PelPalette::text.withAlpha (0.85f));
            g.fillRect (x - 0.5f, top, 1.0f, bottom - top);
        }

        juce::Graphics& g;
    };
}

Params fromVar (const juce::var& v)
{
    Params p;
    p.style = arppat::parseStyle (textOr (v, has (v, "style") ? "style" : "pattern", "up"), false);
    p.rateBeats = numberOr (v, "rate_beats", p.rateBeats);
    p.octaves = (int) numberOr (v, "octaves", p.octaves);
    p.gate = numberOr (v, "gate", p.gate);
    p.swing = numberOr (v, "swing", p.swing);
    p.repeats = (int) numberOr (v, "repeats", p.repeats);
    p.chance = numberOr (v, "chance", p.chance);
    p.velDecay = numberOr (v, "vel_decay", p.velDecay);
    p.shift = (int) numberOr (v, "shift", p.shift);
    p.scale = arppat::parseScale (textOr (v, "scale", "off"), false);

    if (has (v, "key"))
    {
        auto key = v.getDynamicObject()->getProperty ("key");
        p.key = key.isString() ? arppat::parseKey (key.toString(), false) : juce::jlimit (0, 11, (int) (double) key);
    }

    auto retrig = textOr (v, "retrigger", "off").trim().toLowerCase();
    p.retrigger = retrig == "note" ? 1 : retrig == "bar" ? 2 : 0;
    p.beatsPerBar = juce::jmax (1.0, numberOr (v, "bar_beats", p.beatsPerBar));
    p.barOriginBeats = numberOr (v, "bar_origin_beats", p.barOriginBeats);
    return p;
}

void walk (Sink& sink, juce::Rectangle<int> area, const Params& p, const juce::Array<int>& heldNotes,
           int64_t playingStep, bool compact, int topInset)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    sink.background (area);

    // The notes: the held ones, or the demonstration chord dimmed; no repeats; in pitch
    // order unless the style plays them as pressed.
    int notes[arppat::maxPool];
    int count = 0;
    auto demo = heldNotes.isEmpty();

    // Skips duplicates and stops at maxPool, which keeps the write inside the fixed array however
    // many notes are held.
    auto addNote = [&] (int n)
    {
        if (count >= arppat::maxPool)
            return;
        for (int i = 0; i < count; ++i)
            if (notes[i] == n)
                return;
        notes[count++] = n;
    };

    if (demo)
        for (auto n : demoChord)
            addNote (n);
    else
        for (auto n : heldNotes)
            addNote (n);

    if (p.style != arppat::played)
        std::sort (notes, notes + count);

    int pool[arppat::maxPool];
    auto n = arppat::stackPool (notes, count, p.octaves, p.shift, p.scale, p.key, pool, nullptr, arppat::maxPool);
    if (n <= 0)
        return;

    // One semitone of margin on each side keeps high - low at 2 or more, so yOf never divides by
    // zero. For a pool of 60, 64, 67 the range is 59..68.
    auto low = *std::min_element (pool, pool + n) - 1;
    auto high = *std::max_element (pool, pool + n) + 1;

    auto inset = compact ? 5 : 8;
    auto laneLeft = (float) (area.getX() + inset);
    auto laneWidth = (float) (area.getWidth() - 2 * inset);
    auto top = inset + juce::jmax (topInset, 0);
    auto laneTop = (float) (area.getY() + top);
    auto laneHeight = (float) (juce::jmax (area.getHeight() - top, 0) - inset);

    if (laneWidth < 8.0f || laneHeight < 8.0f)
        return;

    auto bpb = juce::jmax (p.beatsPerBar, 1.0);
    auto W = (compact ? 1.0 : 2.0) * bpb;
    auto lineTop = laneTop - (float) inset / 2.0f, lineBottom = laneTop + laneHeight + (float) inset / 2.0f;
    auto barEvery = juce::jmax (juce::roundToInt (bpb), 1);

    for (int b = 0; b <= (int) W; ++b)
        sink.gridLine ((float) juce::roundToInt (laneLeft + (float) (b / W) * laneWidth) + 0.5f, lineTop, lineBottom,
                       b % barEvery == 0);

    auto yOf = [&] (int pitch) { return laneTop + laneHeight - (float) (pitch - low) / (float) (high - low) * laneHeight; };

    if (! compact)
        for (int i = 0; i < (demo ? (int) std::size (demoChord) : heldNotes.size()); ++i)
        {
            // Guides mark the notes after shift and scale but before octave stacking, so there is
            // one per input note however many octaves play.
            auto note = demo ? demoChord[i] : heldNotes[i];
            auto pitch = juce::jlimit (0, 127, arppat::outPitchRaw (note, p.shift, p.scale, p.key));
            sink.guide ((float) juce::roundToInt (yOf (pitch)) + 0.5f, laneLeft, laneLeft + laneWidth);
        }

    auto barHeight = compact ? 3.0f : 6.0f;
    // The floor on the rate bounds the number of steps in the loop and keeps the divisions by r
    // defined.
    auto r = juce::jmax (p.rateBeats, minRate);
    auto repeats = juce::jmax (p.repeats, 1);
    auto playing = playingStep >= 0;
    auto origin = playing ? p.barOriginBeats : 0.0;
    auto tp = playing ? arppat::stepStartBeats (playingStep, r, p.swing) : 0.0;
    // The window starts at the last multiple of W, counted from the bar origin, that is not after
    // the playing step. With W 8, origin 0 and a step at beat 9.5 it starts at 8, so the picture
    // turns a page and does not scroll.
    auto f = playing ? std::floor ((tp - p.barOriginBeats) / W) * W + p.barOriginBeats : 0.0;
    auto base = demo ? 0.34 : 0.95;

    // Two spare steps at each end allow for swing moving a start off k * r; the test on t below
    // drops those outside the window. For f 8, r 0.25 and W 8 the loop runs 30..66.
    auto first = (int64_t) std::floor (f / r) - 2, last = (int64_t) std::ceil ((W + f) / r) + 2;

    for (auto k = first; k <= last; ++k)
    {
        auto t = arppat::stepStartBeats (k, r, p.swing);
        if (! (t - f >= 0.0 && t - f < W))
            continue;
        if (! arppat::stepPlays (k, p.chance))
            continue;

        int64_t retrigOrigin = 0;
        // The first step at or after the window start; the small subtraction stops a quotient a
        // hair above a whole number from rounding up to the next step.
        if (p.retrigger == 1)
            retrigOrigin = (int64_t) std::ceil (f / juce::jmax (r, 1e-6) - 1e-9);
        else if (p.retrigger == 2)
            retrigOrigin = arppat::barOriginStep (k, r, bpb, origin);

        auto m = arppat::patternStep (k, retrigOrigin, repeats);
        auto factor = arppat::velocityFactor (n, p.style, m, p.velDecay, r, repeats, bpb);
        auto alpha = (float) juce::jlimit (0.12, 1.0, base * factor);
        auto x = laneLeft + (float) ((t - f) / W) * laneWidth;
        // With r 0.25, gate 0.8, W 8 and a 400 px lane the bar is 10 - 1 = 9 px; the missing pixel
        // separates touching notes at full gate, and the minimum keeps short ones visible.
        auto width = juce::jmax ((float) (r * p.gate / W) * laneWidth - 1.0f, 1.5f);

        auto drawNote = [&] (int pitch)
        {
            sink.bar ({ x, yOf (pitch) - barHeight / 2.0f, width, barHeight }, alpha);
        };

        if (p.style == arppat::chord)
            for (int i = 0; i < n; ++i)
                drawNote (pool[i]);
        else
            drawNote (pool[arppat::pickIndex (n, p.style, m, r, repeats, bpb)]);
    }

    if (playing)
    {
        auto at = juce::jlimit (0.0, W, tp - f);
        sink.playhead ((float) juce::roundToInt (laneLeft + (float) (at / W) * laneWidth) + 0.5f, lineTop, lineBottom);
    }
}

void paint (juce::Graphics& g, juce::Rectangle<int> area, const Params& p, const juce::Array<int>& heldNotes,
            int64_t playingStep, bool compact, int topInset)
{
    // Restores the clip that the painter's background narrows.
    juce::Graphics::ScopedSaveState saved (g);
    Painter painter (g);
    walk (painter, area, p, heldNotes, playingStep, compact, topInset);
}
}
