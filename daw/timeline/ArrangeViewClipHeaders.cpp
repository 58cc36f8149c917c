// What is drawn on top of every clip after the grid: the title band with the groove name
// and room for the FX chip, the hand-placed warp marks and the FX chip of audio clips, and
// their fade curves with the handles a hovered or pressed clip shows.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"

#include "daw/snapshot/ClipQueries.h"
#include "daw/timeline/ClipPaint.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace te = tracktion::engine;

namespace arrange_clip_headers_detail
{
    const juce::Colour fadeOrange { 0xffe8913a }, chipInk { 0xffffc24a };

    juce::Font chipFont()    { return juce::Font (9.0f, juce::Font::bold); }

    const juce::String notWarpedTag = juce::String::fromUTF8 (" \xc2\xb7 not warped");

    /** The title an audio clip's band shows: its title, and " · not warped" when it keeps
        its seconds under a tempo map that changes. */
    juce::String headerTitle (te::AudioClipBase& clip)
    {
        auto title = dawsession::clipTitle (clip);

        if (! clip.autoTempo.get() && clip.edit.tempoSequence.getNumTempos() > 1)
            title << notWarpedTag;

        return title;
    }

    // Takes the top left corner, so callers subtract 3.5 from a point to centre the 7 px square on
    // it.
    juce::Rectangle<float> handleSquare (float x, float y)    { return { x, y, 7.0f, 7.0f }; }
}

//==============================================================================
void ArrangeView::paintClipHeader (juce::Graphics& g, ClipBox& box, double length)
{
    if (box.clip == nullptr)
        return;

    const auto r = drawnClipRect (box, length);
    // The title gives way to the chip by its width plus 6 px, of which 3 are the gap
    // paintClipMarks leaves at the clip's right edge. An 18 px chip reserves 24; no chip reserves
    // nothing.
    const int chip = fxChipWidth (*box.clip, r.getWidth());
    paintHeaderStrip (g, r, box.lane, arrange_clip_headers_detail::headerTitle (*box.clip), &box == selectedBox || allClipsSelected,
                      dawsession::clipGrooveName (*box.clip), chip > 0 ? chip + 6 : 0);
}

// Draws the bands in box order, but gathers neighbouring narrow clips of one lane into a run and
// fills them together. The result must match painting them one by one, so a run is flushed before
// anything else is drawn over it.
void ArrangeView::paintClipHeaders (juce::Graphics& g, const std::vector<ClipBox*>& boxes, double length)
{
    if (paintClipsOneByOne)
    {
        for (auto* box : boxes)
            paintClipHeader (g, *box, length);

        return;
    }

    const auto bounds = g.getClipBounds();
    std::vector<juce::Rectangle<int>> run;
    int runLane = -1;

    // A band under 7 px shows neither text nor edge marks: it is its fill and, on a clip of
    // 21 px or more, the line under it. The fills of a run are one colour; each clip's line
    // darkens what lies under it once more, so a column gets the line once per clip over it.
    const auto flush = [&]
    {
        if (run.empty())
            return;

        // The first rectangle can speak for the run, because visit flushes whenever the lane, top
        // or height differs.
        const int y = run.front().getY(), h = run.front().getHeight();
        int x0 = std::numeric_limits<int>::max(), x1 = std::numeric_limits<int>::min();

        for (const auto& r : run)
        {
            x0 = std::min (x0, r.getX());
            x1 = std::max (x1, r.getRight());
        }

        // Counts the clips over each pixel column. Rectangles at x 10 and x 12, both 3 px wide,
        // give x0 = 10, x1 = 15, counts 1, 1, 2, 1, 1 and most = 2.
        std::vector<int> over ((size_t) (x1 - x0), 0);
        int most = 0;

        for (const auto& r : run)
            for (int x = r.getX(); x < r.getRight(); ++x)
                most = std::max (most, ++over[(size_t) (x - x0)]);

        // Calls fn with the start and width of each unbroken stretch of columns that at least
        // atLeast clips cover. In the example above, 1 gives one stretch (10, 5) and 2 gives (12,
        // 1).
        const auto spans = [&] (int atLeast, auto&& fn)
        {
            for (int x = x0; x < x1;)
            {
                if (over[(size_t) (x - x0)] < atLeast)
                {
                    ++x;
                    continue;
                }

                int end = x + 1;
                while (end < x1 && over[(size_t) (end - x0)] >= atLeast)
                    ++end;

                fn (x, end - x);
                x = end;
            }
        };

        g.setColour (clipLaneColour (runLane).withMultipliedBrightness (1.34f));
        spans (1, [&] (int x, int w) { g.fillRect (x, y, w, clippaint::bandHeight (h)); });

        if (h >= 21)
        {
            g.setColour (juce::Colours::black.withAlpha (0.42f));

            // Pass k darkens the columns with k or more clips, so a column under two clips is
            // blended twice, as it would be with separate painting.
            for (int k = 1; k <= most; ++k)
                spans (k, [&] (int x, int w) { g.fillRect (x, y + 14, w, 1); });
        }

        run.clear();
    };

    // Remembers the opacity check for the lane last visited; -1 matches no lane, so the first
    // visit looks it up.
    int opaqueLane = -1;
    bool opaque = false;

    const auto visit = [&] (ClipBox& box, int lane, juce::Rectangle<int> r)
    {
        if (r.isEmpty() || ! r.intersects (bounds) || clippaint::bandHeight (r.getHeight()) == 0)
            return;

        if (! run.empty() && (runLane != lane || run.front().getY() != r.getY() || run.front().getHeight() != r.getHeight()))
            flush();

        if (opaqueLane != lane)
        {
            opaqueLane = lane;
            opaque = clipLaneColour (lane).isOpaque();
        }

        // Merging fills is only equal to separate painting when the colour is opaque, since
        // overlapping translucent fills would add up. The selected box is painted on its own.
        if (r.getWidth() < 7 && &box != selectedBox && opaque)
        {
            run.push_back (r);
            runLane = lane;
            return;
        }

        // The waiting run comes earlier in the box order, so it has to be drawn before this clip.
        flush();
        paintClipHeader (g, box, length);
    };

    // The boxes of a run the bodies drew again come with their rectangles from the run (the
    // others in its stretch lie outside the bounds, as the run found them).
    std::size_t cursor = 0;

    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        // A kept run is used only if its bounds equal the present clip bounds, because its pieces
        // were chosen for those bounds.
        if (const auto* again = paintKeep != nullptr ? paintKeep->drawnAgainAt (paintNumber, i, boxes, cursor) : nullptr;
            again != nullptr && again->stamp.bounds == bounds)
        {
            for (const auto& [box, r] : again->pieces)
                visit (*box, again->lane, r);

            // The loop adds the last step itself: a span of 5 found at index 10 continues at 15.
            i += again->span - 1;
            continue;
        }

        auto* box = boxes[i];

        if (box->clip != nullptr)
            visit (*box, box->lane, drawnClipRect (*box, length));
    }

    // The last run has no later clip to flush it.
    flush();
}

void ArrangeView::paintHeaderStrip (juce::Graphics& g, juce::Rectangle<int> r, int lane, const juce::String& title, bool selected,
                                    const juce::String& groove, int reserveRight)
{
    if (r.isEmpty() || ! r.intersects (g.getClipBounds()))
        return;

    // The view length is held to at least 1.0, so an empty view does not pass on a zero length.
    const int edges = edgesMet (lane, r, std::max (viewLen, 1.0));
    // The last argument grows as the clip runs off the left side: a clip at x -50 gives 54, which
    // lands on x 4 of the view, while one at x 10 gives 0.
    clippaint::titleBand (g, r, clipLaneColour (lane), title, selected, 0.0f, reserveRight, edges, groove,
                          std::max (4 - r.getX(), 0));
}

// Gives the chip's width in pixels, or 0 for no chip, when the clip is 34 px wide or less or has
// no effects. Header and marks both ask here, so the room reserved and the chip drawn agree.
int ArrangeView::fxChipWidth (te::AudioClipBase& clip, int width)
{
    if (width <= 34)
        return 0;

    const int count = dawsession::clipEffectCount (clip);

    if (count < 1)
        return 0;

    const int w = (int) std::ceil (arrange_clip_headers_detail::chipFont().getStringWidthFloat ("FX " + juce::String (count)));
    // Text is padded by 8 px with a floor of 18: a text of 10 px gives 18 and one of 11 px gives
    // 19.
    return w <= 10 ? 18 : w + 8;
}

//==============================================================================
std::vector<int> ArrangeView::warpMarkXs (ClipBox& box, double length) const
{
    std::vector<int> out;

    if (box.clip == nullptr)
        return out;

    auto& clip = *box.clip;
    const auto marks = dawsession::handPlacedWarpSeconds (clip);

    if (marks.empty())
        return out;

    const auto r = drawnClipRect (box, length);
    const double ls = std::max (0.0, clip.getSourceLength());
    const double n = clip.getLoopInfo().getNumBeats();
    // The floor keeps the division by speed below from meeting zero.
    const double speed = std::max (clip.getSpeedRatio(), 1.0e-6);
    const double start = clip.getPosition().getStart().inSeconds();
    // The beat mapping divides by the source length and the beat count, so both must be above
    // zero; otherwise the marks are placed by seconds.
    const bool beats = ls > 1.0e-9 && clip.autoTempo.get() && n > 1.0e-6;
    // The clip's offset turned from beats into source seconds: with 8 s of source, 16 beats and an
    // offset of 4 beats, it is 2 s.
    const double os = beats ? ls * clip.getOffsetInBeats().inBeats() / n : 0.0;
    const double startBeat = clip.getStartBeat().inBeats();

    for (const double l : marks)
    {
        // Marks are in source seconds. Continuing that example, a mark at 3 s lies 16 * (3 - 2) /
        // 8 = 2 beats after the clip's start, and the tempo map turns that into time. By seconds,
        // a start of 10, speed 2, offset 1 and a mark at 6 give 10 + 3 - 1 = 12.
        const double t = beats ? edit.tempoSequence.toTime (te::BeatPosition::fromBeats (startBeat + n * (l - os) / ls)).inSeconds()
                               : start + l / speed - clip.getOffset().inSeconds();
        const int x = timeToX (t, length);

        // Marks in trimmed-off source fall outside the clip and are dropped. The right edge is
        // exclusive, so the last usable column is one before it.
        if (x >= r.getX() && x <= r.getRight() - 1)
            out.push_back (x);
    }

    return out;
}

void ArrangeView::paintClipMarks (juce::Graphics& g, ClipBox& box, double length)
{
    using namespace arrange_clip_headers_detail;

    if (box.clip == nullptr)
        return;

    const auto r = drawnClipRect (box, length);

    if (r.isEmpty() || ! r.intersects (g.getClipBounds()))
        return;

    const int markH = std::min (r.getHeight(), 14);
    const auto y = (float) r.getY();
    const auto marks = warpMarkXs (box, length);

    if (! marks.empty())
        g.setColour (juce::Colours::black.withAlpha (0.78f));

    for (const int x : marks)
    {
        g.fillRect (x, r.getY(), 1, markH);
        juce::Path arrow;
        const auto fx = (float) x;

        // The arrow points right unless it would pass the clip's end: with the right edge at 100,
        // a mark at 94 still points right and one at 95 is flipped.
        if (r.getRight() < x + 6)
            arrow.addTriangle (fx, y + 1.0f, fx, y + 7.0f, fx - 5.0f, y + 4.0f);
        else
            arrow.addTriangle (fx + 1.0f, y + 1.0f, fx + 1.0f, y + 7.0f, fx + 6.0f, y + 4.0f);

        g.fillPath (arrow);
    }

    if (const int w = fxChipWidth (*box.clip, r.getWidth()); w >= 1)
    {
        const juce::Rectangle<int> chip (r.getRight() - w - 3, r.getY() + 3, w, 12);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (chip.toFloat(), 2.0f);
        g.setColour (chipInk);
        g.setFont (chipFont());
        g.drawText ("FX " + juce::String (dawsession::clipEffectCount (*box.clip)), chip, juce::Justification::centred, true);
    }
}

//==============================================================================
float ArrangeView::fadeShape (int curveType, float g)
{
    const float half = juce::MathConstants<float>::halfPi;

    switch (curveType)
    {
        case te::AudioFadeCurve::convex:   return std::sin (g * half);
        case te::AudioFadeCurve::concave:  return 1.0f - std::cos (g * half);
        case te::AudioFadeCurve::sCurve:   return (1.0f - g) * (1.0f - std::cos (g * half)) + g * std::sin (g * half);
        default:                           return g;
    }
}

// Gives no value when the clip is too small for handles. Without a fade, present is false and only
// edge is filled in, so callers must test present before using the other two.
std::optional<ArrangeView::FadeHandles> ArrangeView::fadeHandles (ClipBox& box, bool fadeIn, double length) const
{
    using namespace arrange_clip_headers_detail;

    if (box.clip == nullptr)
        return std::nullopt;

    const auto r = drawnClipRect (box, length);

    if (r.getWidth() <= 16 || r.getHeight() <= 24)
        return std::nullopt;

    auto& clip = *box.clip;
    const auto pos = clip.getPosition();
    const double fade = (fadeIn ? clip.getFadeIn() : clip.getFadeOut()).inSeconds();
    // e is the clip edge the fade belongs to and f the point where it reaches full level, so for a
    // fade out f lies to the left of e.
    const auto e = (float) (fadeIn ? r.getX() : r.getRight());
    const auto f = (float) (fadeIn ? timeToX (pos.getStart().inSeconds() + fade, length)
                                   : timeToX (pos.getEnd().inSeconds() - fade, length));
    const auto t = (float) (r.getY() + 14), bt = (float) r.getBottom();
    const auto left = (float) r.getX(), right = (float) r.getRight() - 7.0f, bottom = (float) r.getBottom() - 7.0f;
    // jlimit needs a lower limit no greater than the upper one, which the max ensures. Clamping
    // keeps squares inside the clip: at a right edge of 200, the edge square starts at 193 instead
    // of 196.5.
    const auto clampX = [&] (float x) { return juce::jlimit (left, std::max (left, right), x); };
    const auto clampY = [&] (float y) { return juce::jlimit (t, std::max (t, bottom), y); };

    FadeHandles h;
    h.present = fade > 0.0;

    if (! h.present)
    {
        h.edge = handleSquare (clampX (e - 3.5f), clampY (t - 3.5f));
        return h;
    }

    const int type = fadeIn ? clip.getFadeInType() : clip.getFadeOutType();
    // The curve's level halfway through the fade; it has to agree with fadeShape at 0.5, or the
    // middle handle leaves the drawn curve.
    const float m = type == te::AudioFadeCurve::convex ? 0.70710677f : type == te::AudioFadeCurve::concave ? 0.29289323f : 0.5f;
    h.fadeEnd = handleSquare (clampX (f - 3.5f), clampY (t - 3.5f));
    h.edge = handleSquare (clampX (e - 3.5f), clampY (bt - 3.5f));
    h.middle = { (e + f) / 2.0f, bt - (bt - t) * m };
    return h;
}

void ArrangeView::paintClipFades (juce::Graphics& g, ClipBox& box, double length)
{
    using namespace arrange_clip_headers_detail;

    if (box.clip == nullptr)
        return;

    const auto r = drawnClipRect (box, length);

    // The size limits match those of fadeHandles. The 12 px margin still redraws a clip when the
    // dirty area lies just beside it, as the curve's stroke and the diamond are not clamped to the
    // clip.
    if (r.getWidth() <= 16 || r.getHeight() <= 24 || ! r.expanded (12).intersects (g.getClipBounds()))
        return;

    auto& clip = *box.clip;
    const bool emphasised = &box == hoverBox || &box == pressedBox;
    const auto fill = clipLaneColour (box.lane).withMultipliedBrightness (1.34f);
    const auto outline = juce::Colours::black.withAlpha (0.6f);
    const auto pos = clip.getPosition();
    const auto t = (float) (r.getY() + 14), bt = (float) r.getBottom();

    const auto square = [&] (juce::Rectangle<float> s)
    {
        g.setColour (fill);
        g.fillRect (s);
        g.setColour (outline);
        g.drawRect (s, 1.0f);
    };

    for (const bool fadeIn : { true, false })
    {
        const auto handles = fadeHandles (box, fadeIn, length);

        // The refusal depends on the box and not on the fade's side, so the other fade would be
        // refused as well.
        if (! handles.has_value())
            return;

        if (! handles->present)
        {
            if (emphasised)
                square (handles->edge);

            continue;
        }

        const double fade = (fadeIn ? clip.getFadeIn() : clip.getFadeOut()).inSeconds();
        const auto e = (float) (fadeIn ? r.getX() : r.getRight());
        const auto f = (float) (fadeIn ? timeToX (pos.getStart().inSeconds() + fade, length)
                                       : timeToX (pos.getEnd().inSeconds() - fade, length));
        const int type = fadeIn ? clip.getFadeInType() : clip.getFadeOutType();

        juce::Path curve, area;
        // The shaded area is what the fade takes away: along the top from e to f, then back down
        // the curve to e.
        area.startNewSubPath (e, t);
        area.lineTo (f, t);

        for (int k = 0; k <= 28; ++k)
        {
            const float gk = (float) k / 28.0f;
            const juce::Point<float> p (e + gk * (f - e), bt - fadeShape (type, gk) * (bt - t));

            if (k == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }

        // Walks the same 29 points backwards, so the outline continues from f without crossing
        // itself and its lower side coincides with the stroked curve.
        for (int k = 28; k >= 0; --k)
        {
            const float gk = (float) k / 28.0f;
            area.lineTo (e + gk * (f - e), bt - fadeShape (type, gk) * (bt - t));
        }

        area.closeSubPath();
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.fillPath (area);
        g.setColour (fadeOrange.withAlpha (0.95f));
        g.strokePath (curve, juce::PathStrokeType (1.4f));

        // The curve shows on every clip with a fade, the handles only on the hovered or pressed
        // one. They are drawn last so that they lie over the curve.
        if (! emphasised)
            continue;

        square (handles->fadeEnd);
        square (handles->edge);
        juce::Path diamond;
        const auto c = handles->middle;
        diamond.startNewSubPath (c.x, c.y - 4.0f);
        diamond.lineTo (c.x + 4.0f, c.y);
        diamond.lineTo (c.x, c.y + 4.0f);
        diamond.lineTo (c.x - 4.0f, c.y);
        diamond.closeSubPath();
        g.setColour (fill);
        g.fillPath (diamond);
        g.setColour (outline);
        g.strokePath (diamond, juce::PathStrokeType (1.0f));
    }
}
