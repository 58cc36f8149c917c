// The body of an audio clip in its lane: the fill in the clip colours, the waveform (the
// thumbnail's envelope, or the exact samples at high zoom, repeated across loops), the
// outline with its side lines where clips abut, and the take rows of a clip showing takes.
// The colour rules and the edge test here serve the MIDI and step clips too.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"

#include "daw/look/PelPalette.h"
#include "daw/timeline/ClipPaint.h"
#include "daw/timeline/WavePaintKept.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace arrange_clip_paint_detail
{
    // The most loop repeats one call of waveSegments walks through, so that a tiny loop in a long
    // clip cannot stall a paint.
    constexpr int maxLoopRepeats = 513;
    // Below this many source samples per pixel the exact waveform is tried. At 48000 Hz, 2 s over
    // 300 pixels is 320 per pixel and qualifies; over 200 pixels it is 480 and the thumbnail's
    // envelope is used.
    constexpr double hiZoomSamplesPerPixel = 400.0;

    // Beats and seconds are converted through the tempo sequence in both directions, because with
    // tempo changes no single factor relates them.
    double beatsAt (const te::Edit& edit, double seconds)
    {
        return edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (seconds)).inBeats();
    }

    double timeAtBeat (const te::Edit& edit, double beats)
    {
        return edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beats)).inSeconds();
    }

    /** The boxes of one lane in a list kept in lane order. */
    template <typename Fn>
    void forLaneBoxes (const ArrangeView& view, int lane, Fn&& fn)
    {
        const auto& boxes = view.clipBoxes;

        // The view's range for the lane is used when it has one. Otherwise the lane's first box is
        // found by binary search, which works only while clipBoxes is sorted by lane.
        if (int first = 0, end = 0; view.laneBoxRange (lane, first, end))
        {
            for (int i = first; i < end; ++i)
                fn (*boxes.getUnchecked (i));

            return;
        }

        auto it = std::lower_bound (boxes.begin(), boxes.end(), lane,
                                    [] (const ArrangeView::ClipBox* box, int l) { return box->lane < l; });

        for (; it != boxes.end() && (*it)->lane == lane; ++it)
            fn (**it);
    }
}

//==============================================================================
juce::Colour ArrangeView::clipLaneColour (int lane) const
{
    const auto work = [this, lane]
    {
        auto c = laneColourRaw (lane);

        // A track that is not processing is shown greyed: a tenth of its saturation and 42 % of
        // its brightness.
        if (lane >= 0 && lane < laneTracks.size() && laneTracks[lane] != nullptr && ! laneTracks[lane]->isProcessing (true))
            c = c.withSaturation (c.getSaturation() * 0.1f).withBrightness (c.getBrightness() * 0.42f);

        return c;
    };

    // Each lane's colour is worked out once and kept until the edit's tree changes (reading
    // a lane's routing walks its track's children, every clip among them).
    if (paintKeep != nullptr && editLengthWatch != nullptr && lane >= 0 && lane < laneTracks.size())
    {
        auto& keep = *paintKeep;
        const auto version = editLengthWatch->lookVersion;

        // A change in the number of lanes also empties the store, which keeps the index below
        // within its bounds.
        if (keep.coloursRead != version || (int) keep.colours.size() != laneTracks.size())
        {
            keep.colours.assign ((size_t) laneTracks.size(), std::nullopt);
            keep.coloursRead = version;
        }

        auto& colour = keep.colours[(size_t) lane];

        if (! colour.has_value())
            colour = work();

        return *colour;
    }

    // Without the kept colours, a paint in progress still works out a lane's colour once, in its
    // edge table; outside a paint it is worked out on each call.
    if (paintEdges == nullptr)
        return work();

    auto& table = (*paintEdges)[lane];

    if (! table.colour.has_value())
        table.colour = work();

    return *table.colour;
}

bool ArrangeView::laneTrackSelected (int lane) const
{
    // Selection is held by track name, so lanes that share a name count as selected together.
    return lane >= 0 && lane < laneNames.size() && selectedTracks.contains (laneNames[lane]);
}

juce::Colour ArrangeView::clipBodyColour (int lane, bool selectedClip) const
{
    const auto c = clipLaneColour (lane);

    // On a selected track the body is mixed towards white, further for a selected clip. On other
    // tracks selectedClip makes no difference to the colour.
    if (laneTrackSelected (lane))
        return c.interpolatedWith (juce::Colours::white, selectedClip ? 0.62f : 0.5f);

    return c.withSaturation (c.getSaturation() * 0.78f).withBrightness (c.getBrightness() * 0.84f);
}

const ArrangeView::LaneEdges& ArrangeView::laneEdges (int lane, double length) const
{
    // paintEdges is dereferenced without a test, so this may be called only while a paint has set
    // it; edgesMet checks that first.
    auto& table = (*paintEdges)[lane];

    if (table.built && table.length == length)
        return table;

    // clipLaneColour keeps the lane's colour in this same table, so it is carried over the reset
    // instead of being worked out again.
    const auto colour = table.colour;
    table = {};
    table.colour = colour;
    table.built = true;
    table.length = length;

    // Each clip is entered twice, with the edge to be searched for first in the pair: (x, right)
    // in lefts and (right, x) in rights.
    const auto add = [&table] (juce::Rectangle<int> r)
    {
        table.lefts.emplace_back (r.getX(), r.getRight());
        table.rights.emplace_back (r.getRight(), r.getX());
    };

    // The audio clips' x from their kept places (the rectangle's x and right are all it needs).
    int first = 0, end = 0;

    if (const auto* places = lanePlaces (lane); places != nullptr && laneBoxRange (lane, first, end))
    {
        for (int i = first; i < end; ++i)
        {
            if (clipBoxes.getUnchecked (i)->clip == nullptr)
            {
                add ({});
                continue;
            }

            const auto& place = places[i - first];
            const int x = timeToX (place.start, length);
            // The width is held to at least 3 pixels, so a clip from x 100 to 101 has its right
            // edge at 103.
            add ({ x, 0, std::max (3, timeToX (place.end, length) - x), 1 });
        }
    }
    else
    {
        arrange_clip_paint_detail::forLaneBoxes (*this, lane, [&] (const ClipBox& box) { add (midiClipRect (box, length)); });
    }

    // MIDI and step clips count as neighbours too, so an audio clip gets a side line where it
    // touches one of them.
    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (box.lane == lane)
                add (midiClipRect (box, length));

    // edgesMet searches these lists by bisection and depends on this order.
    std::sort (table.lefts.begin(), table.lefts.end());
    std::sort (table.rights.begin(), table.rights.end());
    return table;
}

int ArrangeView::edgesMet (int lane, juce::Rectangle<int> r, double length) const
{
    // Bit 1 means that another clip ends at r's left edge, bit 2 that another starts at its right
    // edge, each within one pixel.
    int bits = 0;

    // Within a paint the lane's edges are sorted once; otherwise the lane is walked.
    if (paintEdges != nullptr)
    {
        const auto& table = laneEdges (lane, length);

        // edges: (this edge, the other edge) in order; a clip of r's own place is skipped.
        const auto meets = [&] (const std::vector<std::pair<int, int>>& edges, int at, bool leftEdges)
        {
            // Pairing the lower bound with the smallest int finds the first edge at or after at -
            // 1 whatever its partner is. For an edge at 200 the walk covers 199, 200 and 201, then
            // stops.
            for (auto it = std::lower_bound (edges.begin(), edges.end(), std::make_pair (at - 1, std::numeric_limits<int>::min()));
                 it != edges.end() && it->first <= at + 1; ++it)
            {
                const int x = leftEdges ? it->first : it->second, right = leftEdges ? it->second : it->first;

                // A clip with r's own x and width is passed over. This is how r avoids meeting
                // itself, and a second clip in exactly the same place is ignored as well.
                if (x != r.getX() || right - x != r.getWidth())
                    return true;
            }

            return false;
        };

        return (meets (table.rights, r.getX(), false) ? 1 : 0) | (meets (table.lefts, r.getRight(), true) ? 2 : 0);
    }

    // This walk must give the same answer as the sorted tables above, so a change to the tolerance
    // or to the skipped case belongs in both.
    const auto test = [&] (juce::Rectangle<int> other)
    {
        if (other.getX() == r.getX() && other.getWidth() == r.getWidth())
            return;

        if (std::abs (other.getRight() - r.getX()) <= 1)
            bits |= 1;

        if (std::abs (other.getX() - r.getRight()) <= 1)
            bits |= 2;
    };

    arrange_clip_paint_detail::forLaneBoxes (*this, lane, [&] (const ClipBox& box) { test (midiClipRect (box, length)); });

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (box.lane == lane)
                test (midiClipRect (box, length));

    return bits;
}

//==============================================================================
juce::Rectangle<int> ArrangeView::waveBand (juce::Rectangle<int> r, juce::Range<int> visibleX)
{
    int top = 0, height = 0;

    // A tall clip leaves 15 pixels above the wave and 3 below: a height of 60 gives a band of 42.
    // At 20 or less the margin is 3 on both sides, so 20 gives 14, and below 6 there is no band.
    if (r.getHeight() > 20)
    {
        top = r.getY() + 15;
        height = r.getHeight() - 18;
    }
    else
    {
        top = r.getY() + 3;
        height = r.getHeight() < 6 ? 0 : r.getHeight() - 6;
    }

    const auto x = visibleX.getIntersectionWith ({ r.getX(), r.getRight() });
    return { x.getStart(), top, std::max (0, x.getLength()), std::max (0, height) };
}

double ArrangeView::waveSourceLength (const ClipBox& box)
{
    // The longer of the thumbnail's and the clip's own length is used. A negative sourceSeconds
    // marks a box whose clip has not been asked yet.
    const double thumb = box.thumbnail != nullptr ? box.thumbnail->getTotalLength() : 0.0;

    // Asking the clip resolves its file on disk: once per box.
    if (box.sourceSeconds < 0.0 && box.clip != nullptr)
        const_cast<ClipBox&> (box).sourceSeconds = box.clip->getSourceLength();

    return std::max (thumb, std::max (box.sourceSeconds, 0.0));
}

double ArrangeView::waveSourceOffset (te::AudioClipBase& clip, double sourceLength)
{
    // With auto tempo the offset is a share of the source's beats: 4 beats into an 8 s source of
    // 16 beats is 2 s. Otherwise it is timeline seconds times speed, so 1 s at 1.5 is 1.5 s of
    // source. Missing beats or length fall back to the second way.
    const double beats = clip.getLoopInfo().getNumBeats();

    if (sourceLength > 1.0e-9 && clip.autoTempo.get() && beats > 1.0e-6)
        return sourceLength * clip.getOffsetInBeats().inBeats() / beats;

    return clip.getOffset().inSeconds() * std::max (clip.getSpeedRatio(), 1.0e-6);
}

std::vector<ArrangeView::WaveSegment> ArrangeView::waveSegments (const ClipBox& box, juce::Rectangle<int> band,
                                                                 double length) const
{
    using namespace arrange_clip_paint_detail;
    std::vector<WaveSegment> out;

    if (box.clip == nullptr || band.getWidth() <= 0)
        return out;

    auto& clip = *box.clip;
    const double ls = waveSourceLength (box);
    const double n = clip.getLoopInfo().getNumBeats();
    const double os = waveSourceOffset (clip, ls);
    const auto pos = clip.getPosition();
    const double cs = pos.getStart().inSeconds(), ce = pos.getEnd().inSeconds();
    const double speed = std::max (clip.getSpeedRatio(), 1.0e-6);
    const bool autoTempo = clip.autoTempo.get();
    const double lb = clip.isLooping() ? clip.getLoopLengthBeats().inBeats() : 0.0;
    const double bandLeftT = xToTime (band.getX(), length), bandRightT = xToTime (band.getRight(), length);

    // Cuts a piece to the band, drops it at one pixel or less, and turns the fractions f0 and f1
    // of a loop pass into source seconds from s0 over a length of sl. f1 is kept from falling
    // below f0, so a segment does not run backwards.
    const auto add = [&] (int x0, int x1, double f0, double f1, double s0, double sl)
    {
        x0 = std::max (x0, band.getX());
        x1 = std::min (x1, band.getRight());

        if (x1 - x0 <= 1)
            return;

        f0 = juce::jlimit (0.0, 1.0, f0);
        f1 = std::max (f0, juce::jlimit (0.0, 1.0, f1));
        out.push_back ({ { x0, band.getY(), x1 - x0, band.getHeight() }, s0 + f0 * sl, s0 + f1 * sl });
    };

    if (ls > 1.0e-6 && clip.isLooping() && n > 1.0e-6 && lb > 1.0e-6)
    {
        // The loop is placed in the source by its share of the beats, then cut at the source's
        // end. The small floor on its length keeps the divisions further down away from zero.
        const double s0 = juce::jlimit (0.0, ls, ls * clip.getLoopStartBeats().inBeats() / n);
        const double sl = std::max (std::min (ls * lb / n, ls - s0), 1.0e-6);
        // The phase is how many beats into the loop the clip starts. With an 8 s source of 16
        // beats, an offset of 3 s is 6 beats, and in a loop of 4 beats that leaves a phase of 2.
        const double phase = std::fmod (n * std::max (os, 0.0) / ls, lb);
        const double visibleStart = std::max (cs, bandLeftT), visibleEnd = std::min (bandRightT, ce);

        if (autoTempo)
        {
            // Pass 0 starts before the clip by the phase. For a clip at beat 8 with phase 2 it
            // starts at beat 6; if the view begins at beat 13 and the loop is 4 beats, floor (7 /
            // 4) makes pass 1, from beat 10, the first one walked.
            const double b0 = beatsAt (edit, cs) - phase;
            const auto first = (juce::int64) std::floor ((beatsAt (edit, visibleStart) - b0) / lb);
            const auto last = std::min ((juce::int64) std::floor ((beatsAt (edit, visibleEnd) - b0) / lb), first + maxLoopRepeats - 1);

            for (auto k = first; k <= last; ++k)
            {
                const double repBeat = b0 + (double) k * lb;
                // Both ends go through the tempo sequence because a tempo change makes passes of
                // equal beats differ in width.
                const int x0 = std::max (timeToX (timeAtBeat (edit, repBeat), length), band.getX());
                const int x1 = std::min (timeToX (timeAtBeat (edit, repBeat + lb), length), band.getRight());

                if (x1 - x0 <= 1)
                    continue;

                // The fractions are taken back from the clipped pixels, so a pass cut off by the
                // band shows the matching part of the loop and not the whole loop squeezed in.
                const double f0 = (beatsAt (edit, xToTime (x0, length)) - repBeat) / lb;
                const double f1 = (beatsAt (edit, xToTime (x1, length)) - repBeat) / lb;
                add (x0, x1, f0, f1, s0, sl);
            }
        }
        else
        {
            // Without auto tempo the passes are equal in seconds: 2 s of source at speed 2 last 1
            // s each. The phase is scaled from beats to that length to place pass 0.
            const double tl = sl / speed;
            const double t0 = cs - phase * tl / lb;
            const auto first = (juce::int64) std::floor ((bandLeftT - t0) / tl);
            const auto last = std::min ((juce::int64) std::floor ((bandRightT - t0) / tl), first + maxLoopRepeats - 1);

            for (auto k = first; k <= last; ++k)
            {
                const double repStart = t0 + (double) k * tl;
                const int rx0 = timeToX (repStart, length), rx1 = timeToX (repStart + tl, length);
                const int x0 = std::max (rx0, band.getX()), x1 = std::min (rx1, band.getRight());

                // A pass that rounds to no width is skipped here, which also keeps the division
                // below from having a zero divisor.
                if (x1 - x0 <= 1 || rx1 <= rx0)
                    continue;

                add (x0, x1, (double) (x0 - rx0) / (rx1 - rx0), (double) (x1 - rx0) / (rx1 - rx0), s0, sl);
            }
        }

        return out;
    }

    // An unlooped clip is one segment read at a steady rate. With auto tempo, 8 beats of an 8 s
    // source of 16 beats cover 4 s; if the clip lasts 5 s, the rate is 0.8 source seconds per
    // second.
    const double covered = autoTempo && n > 1.0e-6 ? ls * std::max (beatsAt (edit, ce) - beatsAt (edit, cs), 0.0) / n
                                                   : (ce - cs) * clip.getSpeedRatio();
    const double rate = covered / std::max (ce - cs, 1.0e-9);

    if (band.getWidth() > 1)
        out.push_back ({ band, os + (bandLeftT - cs) * rate, os + (bandRightT - cs) * rate });

    return out;
}

//==============================================================================
bool ArrangeView::drawHiZoomWave (juce::Graphics& g, ClipBox& box, juce::Rectangle<int> area, double t0, double t1,
                                  juce::Colour colour, float gain)
{
    // False means that nothing was drawn, and paintClipBody then falls back to the thumbnail's
    // envelope.
    if (! box.file.existsAsFile() || area.getWidth() <= 0)
        return false;

    const auto* slice = box.sliceFor (formatManager, t0, t1, area.getWidth());

    if (slice == nullptr)
        return false;

    const auto bounds = g.getClipBounds();
    const int centre = area.getY() + area.getHeight() / 2;
    // A sample of 1.0 at unity gain reaches 46 % of the height from the centre, so 23 pixels in an
    // area of 50. Louder values are held at the area's edges by yOf.
    const float scale = (float) area.getHeight() * 0.46f;
    const auto yOf = [&] (float v)
    {
        return juce::jlimit (area.getY(), area.getBottom(), (int) std::lround ((float) centre - v * gain * scale));
    };

    g.setColour (colour);

    for (int j = 0; j < slice->width; ++j)
    {
        const int x = area.getX() + j;

        if (x < bounds.getX() || x >= bounds.getRight())
            continue;

        const int a = yOf (slice->mins[(size_t) j]), b = yOf (slice->maxs[(size_t) j]);
        // The extra pixel keeps silence visible as a thin line, since equal minimum and maximum
        // would otherwise give no height.
        g.fillRect (x, std::min (a, b), 1, std::abs (a - b) + 1);
    }

    return true;
}

void ArrangeView::paintClipBody (juce::Graphics& g, ClipBox& box, double length)
{
    using namespace arrange_clip_paint_detail;

    if (box.clip == nullptr)
        return;

    const auto r = drawnClipRect (box, length);
    const auto bounds = g.getClipBounds();

    if (r.isEmpty() || ! r.intersects (bounds))
        return;

    const bool selectedTrack = laneTrackSelected (box.lane);
    const auto c = clipLaneColour (box.lane);
    const auto body = clipBodyColour (box.lane, &box == selectedBox || allClipsSelected);
    g.setColour (body);
    g.fillRect (r);

    // The lane area's x range (its top needs the strips, which the body does not).
    const auto visibleX = juce::Range<int> (margin, std::max (margin, getWidth() - margin)).getIntersectionWith ({ r.getX(), r.getRight() });

    if (box.thumbnail != nullptr && box.thumbnail->getTotalLength() > 0.0 && r.getWidth() > 1 && visibleX.getLength() > 1)
    {
        const auto band = waveBand (r, visibleX);
        const float gainDb = box.clip->getGainDB();
        // Gains of -100 dB or less count as silence. Above that the usual conversion applies, so
        // -6 dB gives about 0.5.
        const float gain = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
        const auto ink = clippaint::ink (c, selectedTrack);
        const double rate = boxSampleRate (box);
        const double binSeconds = rate > 0.0 ? 256.0 / rate : 256.0 / 44100.0;

        if (band.getHeight() > 0)
        {
            for (const auto& s : waveSegments (box, band, length))
            {
                if (s.area.getWidth() <= 1 || s.t1 - s.t0 <= 1.0e-7 || ! s.area.intersects (bounds))
                    continue;

                // The exact waveform is tried segment by segment. When it cannot be had, control
                // passes on to the envelope, so the clip still shows a wave.
                if (rate > 0.0 && (s.t1 - s.t0) * rate / s.area.getWidth() < hiZoomSamplesPerPixel
                    && drawHiZoomWave (g, box, s.area, s.t0, s.t1, ink, gain))
                    continue;

                g.setColour (ink);
                wavepaint::drawMonoEnvelope (g, *box.thumbnail, s.area, s.t0, s.t1, gain, &box.bins, binSeconds);
            }
        }
    }

    // The outline goes over the body and wave, and the take rows go over the outline, so this
    // order decides what stays visible.
    clippaint::outline (g, r, selectedTrack ? body.darker (0.4f) : c.darker (0.55f), edgesMet (box.lane, r, length));
    paintClipTakes (g, box, length);
}

double ArrangeView::boxSampleRate (ClipBox& box)
{
    // A rate of zero or less is asked for again on the next call; a positive one is kept in the
    // box.
    if (box.sampleRate <= 0.0 && box.thumbnail != nullptr)
        box.sampleRate = box.thumbnail->getAudioFile().getSampleRate();

    return box.sampleRate;
}

//==============================================================================
/** One box of a run of narrow clips: its rectangle and the envelope segments it draws. */
struct ArrangeView::BodyPiece
{
    // The pointers refer to the view's boxes and are not owned. A piece lasts only as long as the
    // run being gathered in paintClipBodies.
    ClipBox* box = nullptr;
    juce::Rectangle<int> r;
    std::vector<WaveSegment> segments;
    float gain = 1.0f;
    double binSeconds = 0.0;
};

namespace arrange_clip_paint_detail
{
    /** Calls fn (x, width) for each stretch of x in [from, to) where owner (indexed from x0)
        answers true. */
    template <typename Owned, typename Fn>
    void forOwnedSpans (int from, int to, Owned&& owned, Fn&& fn)
    {
        // Neighbouring columns are joined: if 3, 4, 5 and 7 are owned, fn gets (3, 3) and then (7,
        // 1).
        for (int x = from; x < to;)
        {
            if (! owned (x))
            {
                ++x;
                continue;
            }

            int end = x + 1;
            while (end < to && owned (end))
                ++end;

            fn (x, end - x);
            x = end;
        }
    }

    /** What a run drew, in its order: the body fills, the envelopes' mask, the outline. */
    void drawRun (juce::Graphics& g, const ArrangeView::PaintKeep::RunMask& drawn, bool keptMask)
    {
        g.setColour (drawn.body);

        for (const auto& [x, w] : drawn.fills)
            g.fillRect (x, drawn.y, w, drawn.h);

        // On the first drawing the mask does not exist yet, so paintBodyRun passes false and draws
        // the envelopes itself. A replay passes true.
        if (keptMask && drawn.masked)
        {
            g.setColour (drawn.ink);
            wavepaint::drawKeptRun (g, drawn.strip, drawn.kept);
        }
    }

    void drawRunOutline (juce::Graphics& g, const ArrangeView::PaintKeep::RunMask& drawn)
    {
        g.setColour (drawn.outline);

        for (const auto& [x, w] : drawn.tops)
            g.fillRect (x, drawn.y, w, 1);

        for (const auto& [x, w] : drawn.sides)
            g.fillRect (x, drawn.y, w, drawn.h);
    }
}

void ArrangeView::paintClipBodies (juce::Graphics& g, const std::vector<ClipBox*>& boxes, double length)
{
    using namespace arrange_clip_paint_detail;

    // With this flag set the clips go one at a time through paintClipBody, without runs or
    // replays.
    if (paintClipsOneByOne)
    {
        for (auto* box : boxes)
            paintClipBody (g, *box, length);

        return;
    }

    const auto bounds = g.getClipBounds();
    const auto laneX = juce::Range<int> (margin, std::max (margin, getWidth() - margin));
    std::vector<BodyPiece> run;

    // A single piece gains nothing from a shared mask, so it takes the ordinary path and no run is
    // kept for it.
    const auto flush = [&]
    {
        if (run.size() == 1)
            paintClipBody (g, *run.front().box, length);
        else if (run.size() > 1)
            paintBodyRun (g, run, length);

        run.clear();
    };

    // A narrow clip of the run's row joins it when it draws nothing a plain clip would not:
    // no take rows, no exact waveform, an opaque body and not the selected clip.
    int opaqueLane = -1;
    bool opaque = false;
    const auto piece = [&] (ClipBox& box, juce::Rectangle<int> r, BodyPiece& out)
    {
        // Whether takes show is read from the box if this same paint has already noted it;
        // otherwise the clip is asked.
        if (r.getWidth() >= narrowClipWidth || &box == selectedBox
            || (box.rectPaint == paintNumber && box.paintTakes >= 0 ? box.paintTakes != 0 : box.clip->isShowingTakes()))
            return false;

        if (opaqueLane != box.lane)
        {
            opaqueLane = box.lane;
            opaque = clipBodyColour (box.lane, false).isOpaque();
        }

        // A run fills each column once, in the body of the last clip over it. That matches clips
        // painted one after another only when the upper body hides the lower.
        if (! opaque)
            return false;

        out = { &box, r, {}, 1.0f, 0.0 };
        const auto visibleX = laneX.getIntersectionWith ({ r.getX(), r.getRight() });

        const double thumbLength = box.thumbnail != nullptr ? box.thumbnail->getTotalLength() : 0.0;

        // The clip still joins the run, with a body and outline but no envelope.
        if (thumbLength <= 0.0 || r.getWidth() <= 1 || visibleX.getLength() <= 1)
            return true;

        const auto band = waveBand (r, visibleX);

        if (band.getHeight() <= 0)
            return true;

        const double rate = boxSampleRate (box);
        out.binSeconds = rate > 0.0 ? 256.0 / rate : 256.0 / 44100.0;
        int lastRight = std::numeric_limits<int>::min();

        // The segments and gain are read from the clip again only after the edit or the
        // view's span changed.
        if (box.keptWave == nullptr)
            box.keptWave = std::make_unique<ClipBox::KeptWave>();

        auto* wave = box.keptWave.get();

        // Whatever waveSegments depends on has to be compared here, or a narrow clip would keep
        // showing old segments. Without an edit watch there is no version to trust, so they are
        // read anew each time.
        if (editLengthWatch == nullptr || wave->look != editLengthWatch->lookVersion || wave->places != editLengthWatch->placesVersion
            || wave->length != length || wave->viewStart != viewStart || wave->zoom != zoom || wave->width != getWidth()
            || wave->band != band || wave->thumbLength != thumbLength)
        {
            const float gainDb = box.clip->getGainDB();
            wave->gain = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
            wave->segments = waveSegments (box, band, length);
            wave->look = editLengthWatch != nullptr ? editLengthWatch->lookVersion : 0;
            wave->places = editLengthWatch != nullptr ? editLengthWatch->placesVersion : 0;
            wave->length = length;
            wave->viewStart = viewStart;
            wave->zoom = zoom;
            wave->width = getWidth();
            wave->band = band;
            wave->thumbLength = thumbLength;
        }

        out.gain = wave->gain;

        for (const auto& s : wave->segments)
        {
            if (s.area.getWidth() <= 1 || s.t1 - s.t0 <= 1.0e-7 || ! s.area.intersects (bounds))
                continue;

            // The exact waveform, or segments drawn over each other, take the clip out.
            if ((rate > 0.0 && (s.t1 - s.t0) * rate / s.area.getWidth() < hiZoomSamplesPerPixel) || s.area.getX() < lastRight)
                return false;

            // Segments must come from left to right without overlap. A later one that starts
            // before this edge returns false, and the caller then throws away the half-filled
            // piece.
            lastRight = s.area.getRight();
            out.segments.push_back (s);
        }

        return true;
    };

    // A run an earlier paint drew is drawn again from what it kept while its stamp holds,
    // without reading its clips or their thumbnails (not while clips are dragged: they
    // leave their rows and the list's order).
    const bool replay = paintKeep != nullptr && editLengthWatch != nullptr
                     && ! ((pressMode == Mode::move && pressedBox != nullptr) || (noteMoveClip != nullptr && groupMove));
    // This reads paintKeep without a test, so it may be called only where replay is true.
    const auto stampFor = [&] (int lane, juce::Rectangle<int> r) { return paintKeep->stampNow (*this, lane, r, bounds, length); };
    size_t runFirst = 0, runLast = 0;

    const auto replayed = [&] (size_t i, juce::Rectangle<int> r)
    {
        auto* kept = paintKeep->findRun (boxes[i]->lane, boxes[i]);

        // The list must still hold the same last box at the same distance from the first, the
        // stamp must be equal, and a kept mask must still fit this graphics context. If one of
        // these fails, 0 sends the caller on to draw the run afresh.
        if (kept == nullptr || ! kept->replayable || kept->span == 0 || i + kept->span > boxes.size()
            || boxes[i + kept->span - 1] != kept->last || ! (kept->stamp == stampFor (boxes[i]->lane, r))
            || (kept->masked && ! wavepaint::keptRunFits (g, kept->strip, kept->kept)))
            return size_t (0);

        // Marks the run as used in this paint. The note in drawnAgain stores its place in runMasks
        // as an index, not as a pointer.
        kept->used = paintNumber;
        ++paintKeep->runsDrawnAgain;
        paintKeep->drawnAgain.push_back ({ i, (size_t) (kept - paintKeep->runMasks.data()) });
        drawRun (g, *kept, true);
        drawRunOutline (g, *kept);
        return kept->span;
    };

    if (paintKeep != nullptr)
    {
        paintKeep->drawnAgainIn = paintNumber;
        paintKeep->drawnAgain.clear();
    }

    const auto flushRun = [&]
    {
        if (run.size() < 2)
        {
            flush();
            return;
        }

        // These are copied out first because flush() empties the run.
        const auto lane = run.front().box->lane;
        const auto* first = run.front().box;
        const auto r = run.front().r;
        flush();

        if (! replay)
            return;

        // paintBodyRun has just filled this slot but left it not replayable; it becomes so here,
        // once the stamp and span are known. The span counts list entries, skipped boxes among
        // them: first 4 and last 9 give 6.
        if (auto* kept = paintKeep->findRun (lane, first))
        {
            kept->stamp = stampFor (lane, r);
            kept->span = runLast - runFirst + 1;
            kept->last = boxes[runLast];
            kept->replayable = true;
        }
    };

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        auto* box = boxes[i];

        // What the boxes a few ahead will read is asked of memory now, while this one is drawn.
        if (i + 6 < boxes.size())
        {
            const auto* ahead = boxes[i + 6];
            __builtin_prefetch (ahead->thumbnail.get());
            __builtin_prefetch (ahead->keptWave.get());
            __builtin_prefetch (ahead->clip.get());
        }

        if (box->clip == nullptr)
            continue;

        const auto r = drawnClipRect (*box, length);

        if (r.isEmpty() || ! r.intersects (bounds))
            continue;

        // A run has one row, with the same lane, top and height, because its fills, mask and
        // outline share one y and one h.
        if (! run.empty() && (run.front().box->lane != box->lane || run.front().r.getY() != r.getY()
                              || run.front().r.getHeight() != r.getHeight()))
            flushRun();

        // A replay is tried only at the head of a run, where its first box identifies it.
        if (run.empty() && replay && r.getWidth() < narrowClipWidth)
            if (const auto span = replayed (i, r); span > 0)
            {
                // The loop adds the last step itself: from entry 4 with a span of 6, i becomes 9
                // and the next box looked at is 10.
                i += span - 1;
                continue;
            }

        BodyPiece next;

        if (piece (*box, r, next))
        {
            runFirst = run.empty() ? i : runFirst;
            runLast = i;
            run.push_back (std::move (next));
            continue;
        }

        // The gathered run must be drawn before this clip, so that clips still overlap in list
        // order.
        flushRun();
        paintClipBody (g, *box, length);
    }

    // The last run has no following clip to end it.
    flushRun();
}

void ArrangeView::paintBodyRun (juce::Graphics& g, std::vector<BodyPiece>& run, double length)
{
    using namespace arrange_clip_paint_detail;
    // The run must not be empty; flush() calls this with two pieces or more.
    const int lane = run.front().box->lane;
    const int y = run.front().r.getY(), h = run.front().r.getHeight();
    int x0 = std::numeric_limits<int>::max(), x1 = std::numeric_limits<int>::min();

    for (const auto& p : run)
    {
        x0 = std::min (x0, p.r.getX());
        x1 = std::max (x1, p.r.getRight());
    }

    // What the run draws is kept with its mask, so that a later paint may draw it again.
    PaintKeep::RunMask alone;
    // Without a keep the run is drawn from a local that is dropped afterwards. A slot from the
    // keep may hold an older run, so it is marked not replayable and its lists are cleared before
    // they are filled.
    auto& drawn = paintKeep != nullptr ? paintKeep->runSlot (lane, run.front().box, paintNumber) : alone;
    drawn.replayable = false;
    drawn.y = y;
    drawn.h = h;
    drawn.fills.clear();
    drawn.tops.clear();
    drawn.sides.clear();
    drawn.strip = {};
    drawn.masked = false;
    drawn.pieces.clear();
    drawn.warped = false;

    for (const auto& p : run)
    {
        drawn.pieces.emplace_back (p.box, p.r);
        drawn.warped = drawn.warped || p.box->clip->warpTime.get();
    }

    // Each column shows the last clip over it: the one each later fill leaves on top.
    std::vector<int> owner ((size_t) (x1 - x0), -1);

    // For a clip over columns 10 to 19 followed by one over 15 to 24, the first owns 10 to 14 and
    // the second 15 to 24. Columns between clips stay at -1.
    for (int i = 0; i < (int) run.size(); ++i)
        std::fill (owner.begin() + (run[(size_t) i].r.getX() - x0), owner.begin() + (run[(size_t) i].r.getRight() - x0), i);

    const auto ownerAt = [&] (int x) { return owner[(size_t) (x - x0)]; };
    const bool selectedTrack = laneTrackSelected (lane);
    const auto c = clipLaneColour (lane);
    drawn.body = clipBodyColour (lane, false);
    drawn.ink = clippaint::ink (c, selectedTrack);
    drawn.outline = selectedTrack ? drawn.body.darker (0.4f) : c.darker (0.55f);

    // Touching clips share one body colour, so their columns merge into one fill; the two clips
    // above make a single one, 15 wide from 10.
    forOwnedSpans (x0, x1, [&] (int x) { return ownerAt (x) >= 0; }, [&] (int x, int w) { drawn.fills.emplace_back (x, w); });
    drawRun (g, drawn, false);

    // The envelopes, each in the columns its clip shows, as one mask.
    for (const auto& p : run)
        for (const auto& s : p.segments)
            drawn.strip = drawn.strip.isEmpty() ? s.area : drawn.strip.getUnion (s.area);

    if (! drawn.strip.isEmpty())
    {
        wavepaint::EnvelopeRun envelopes (drawn.strip);

        for (int i = 0; i < (int) run.size(); ++i)
        {
            auto& p = run[(size_t) i];

            // The full segment area is passed along with the visible columns, so a partly covered
            // clip keeps its time scale and only its covered part is left out.
            for (const auto& s : p.segments)
                forOwnedSpans (s.area.getX(), s.area.getRight(), [&] (int x) { return ownerAt (x) == i; }, [&] (int x, int w)
                {
                    envelopes.addMono (*p.box->thumbnail, s.area, s.t0, s.t1, p.gain, &p.box->bins, p.binSeconds, { x, x + w });
                });
        }

        // The mask is kept only when the run draws one (else what the slot holds is older).
        drawn.masked = ! envelopes.isEmpty() && wavepaint::runDraws (g, drawn.strip);
        g.setColour (drawn.ink);
        // Besides drawing, this hands over the kept mask that drawRun uses when the run is
        // replayed.
        envelopes.draw (g, &drawn.kept);
    }

    // The outlines in one colour: the top line, and each side line its clip shows, the
    // side lines of neighbouring columns filled together.
    std::vector<bool> side ((size_t) (x1 - x0), false);

    for (int i = 0; i < (int) run.size(); ++i)
    {
        const auto& r = run[(size_t) i].r;
        // A side line belongs to the clip that shows in that column. If later clips cover both
        // ends, no edge test is needed.
        const bool left = ownerAt (r.getX()) == i, right = ownerAt (r.getRight() - 1) == i;

        if (! left && ! right)
            continue;

        const int edges = edgesMet (lane, r, length);

        if (left && (edges & 1) != 0)
            side[(size_t) (r.getX() - x0)] = true;

        if (right && (edges & 2) != 0)
            side[(size_t) (r.getRight() - 1 - x0)] = true;
    }

    // Side lines run the full height and so include the top pixel; leaving their columns out here
    // means that no pixel of the outline is filled twice.
    forOwnedSpans (x0, x1, [&] (int x) { return ownerAt (x) >= 0 && ! side[(size_t) (x - x0)]; },
                   [&] (int x, int w) { drawn.tops.emplace_back (x, w); });
    forOwnedSpans (x0, x1, [&] (int x) { return side[(size_t) (x - x0)]; }, [&] (int x, int w) { drawn.sides.emplace_back (x, w); });
    drawRunOutline (g, drawn);
}

juce::String ArrangeView::takeRowLabel (const juce::StringArray& descriptions, int index)
{
    // An index without a description, or with an empty one, gets a number counted from 1, so index
    // 0 reads "Take 1".
    if (index >= 0 && index < descriptions.size() && descriptions[index].isNotEmpty())
        return descriptions[index];

    return "Take " + juce::String (index + 1);
}

void ArrangeView::paintClipTakes (juce::Graphics& g, ClipBox& box, double length)
{
    auto& clip = *box.clip;
    // A clip not showing takes counts as having none, which lets paintClipBody call this for every
    // clip it paints.
    const int n = clip.isShowingTakes() ? clip.getNumTakes (true) : 0;

    if (n <= 0)
        return;

    const auto r = drawnClipRect (box, length);
    // The top 14 pixels stay free and rows aim for 10 to 16. With 4 takes, a height of 100 leaves
    // 86 and gives rows of 16, 64 in all. A height of 44 leaves 30, less than four rows of 10, so
    // the area is cut to 30. At 14 or less nothing is drawn.
    const int space = r.getHeight() - 14;
    const int rowH = std::min (std::max (space / n, 10), 16);
    const int areaH = std::min (n * rowH, space);

    if (r.getWidth() <= 0 || areaH <= 0)
        return;

    const auto c = clipLaneColour (box.lane);
    const juce::Rectangle<int> area (r.getX(), r.getBottom() - areaH, r.getWidth(), areaH);
    g.setColour (c.darker (0.78f).withAlpha (0.94f));
    g.fillRect (area);
    g.setFont (juce::Font (10.0f, juce::Font::plain));

    auto* wave = dynamic_cast<te::WaveAudioClip*> (&clip);
    const bool compCurrent = wave != nullptr && wave->isCurrentTakeComp();
    // While a comp is current no single row is highlighted; its sections are marked on the rows
    // below instead.
    const int current = compCurrent ? -1 : clip.getCurrentTake();
    const auto descriptions = clip.getTakeDescriptions();
    // Divided again from the final area, because a cut area makes rows lower than rowH: 30 over 4
    // takes gives 7.
    const int h = areaH / n;

    for (int i = 0; i < n; ++i)
    {
        const int top = area.getY() + i * h;
        const bool isCurrent = i == current;
        g.setColour (isCurrent ? c.brighter (0.5f) : c.darker (0.25f));
        g.fillRect (r.getX() + 1, top + 1, std::max (0, r.getWidth() - 2), std::max (0, h - 2));
        const auto text = takeRowLabel (descriptions, i);
        g.setColour (isCurrent ? PelPalette::bg : PelPalette::text.withAlpha (0.85f));
        g.drawText (text, juce::Rectangle<int> (r.getX() + 6, top + 1, std::max (0, r.getWidth() - 12), std::max (0, h - 2)),
                    juce::Justification::centredLeft, true);
    }

    if (compCurrent)
    {
        // compCurrent is true only when the cast to a wave clip succeeded, so wave is not null
        // here.
        auto& comps = wave->getCompManager();
        const auto comp = comps.getCurrentCompState();
        const double start = clip.getPosition().getStart().inSeconds();
        g.setColour (c.brighter (0.55f).withAlpha (0.9f));

        for (auto section : comp)
        {
            // A section without a take index reads as -1 and is skipped, as is one that names a
            // take beyond the rows shown.
            const int take = section.getProperty ("takeIndex", -1);

            if (take < 0 || take >= n)
                continue;

            const auto times = comps.getSectionTimes (section);
            // Section times count from the clip's start, so that start is added before they are
            // turned into x.
            const int x0 = timeToX (start + times.getStart().inSeconds(), length);
            const int x1 = timeToX (start + times.getEnd().inSeconds(), length);
            const int width = x1 - x0 - 2, height = h - 2;
            // A section less than 3 pixels wide or high after its inset is given no size, so it
            // leaves no mark.
            g.fillRect (x0 + 1, area.getY() + take * h + 1, width < 3 ? 0 : width, height < 3 ? 0 : height);
        }
    }

    // The frame comes last so that rows and comp sections do not cover it.
    g.setColour (c.darker (0.6f));
    g.drawRect (area, 1);
}
