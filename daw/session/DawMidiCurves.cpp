/*
 * Turns a short list of points into controller or pitch-bend events in a clip's sequence. The
 * controller name is resolved to an event type first, and an unknown name or a value that is not a
 * list ends the call before old events are removed. Points are then read and clamped, optionally
 * sorted and filled in, and written one event each. Without replace, the new events join those
 * already there.
 */
#include "DawMidiCurves.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

#include <algorithm>
#include <cmath>

namespace dawsession
{
namespace te = tracktion::engine;

namespace midi_curves_detail
{
    constexpr double slack = 1e-9;
    // Steps up to this size switch the filling off; a step of 0 would never advance the fill loop.
    constexpr double smallestStep = 1e-4;
    /** A 7-bit controller value is stored in 14 bits. */
    constexpr int controllerScale = 128;

    // Controller values stay in 0..127 here, so filling rounds to whole controller steps; the
    // scaling to 14 bits comes when the event is written.
    struct Point
    {
        double beat = 0;
        int value = 0;   // as stored
    };

    /** The stored value of one point: a controller 0..127 (scaled when written), a bend
        0..16383 around 8192. */
    int storedValue (const juce::var& raw, bool bend)
    {
        const double v = raw.isVoid() ? 0.0 : (double) raw;

        if (bend)
        {
            // −1 gives 1, 0 gives the centre 8192 and 1 gives 16383. A value that is not finite
            // becomes the centre.
            const double clamped = std::clamp (std::isfinite (v) ? v : 0.0, -1.0, 1.0);
            return std::clamp ((int) std::round (clamped * 8191.0 + 8192.0), 0, 16383);
        }

        // Fractions are cut off, so 63.9 is stored as 63.
        return std::isfinite (v) ? std::clamp ((int) v, 0, 127) : 0;
    }

    /** The points with the gaps filled every step along the straight line between them. */
    std::vector<Point> filled (std::vector<Point> points, double step)
    {
        // Stable, so points on the same beat keep the order they were given in.
        std::stable_sort (points.begin(), points.end(), [] (const Point& a, const Point& b) { return a.beat < b.beat; });
        std::vector<Point> out;
        out.reserve ((size_t) maxCurvePoints);

        for (size_t i = 0; i < points.size(); ++i)
        {
            // Once the list is full, later points are left out, given ones included.
            if ((int) out.size() < maxCurvePoints)
                out.push_back (points[i]);

            if (i + 1 >= points.size())
                continue;

            const auto& a = points[i];
            const auto& b = points[i + 1];

            // A gap of one step or less, or one between equal values, needs no points between.
            if (! (b.beat - a.beat > step + slack) || a.value == b.value || ! (a.beat + step < b.beat - slack))
                continue;

            int last = a.value;

            // The size limit leaves a place for the point that ends this gap, and the slack keeps
            // a filled point from landing on top of it.
            for (double f = a.beat + step; f < b.beat - slack && (int) out.size() <= maxCurvePoints - 2; f += step)
            {
                const double t = (f - a.beat) / (b.beat - a.beat);
                const int value = (int) std::round (a.value + t * (b.value - a.value));

                // From 10 at beat 0 to 12 at beat 1 with step 0.25, the line rounds to 11, 11 and
                // 12. Just the first 11 is written, since the second repeats it and the end point
                // brings the 12.
                if (value != last && value != b.value)
                {
                    out.push_back ({ f, value });
                    last = value;
                }
            }
        }

        return out;
    }
}

int controllerTypeFor (const juce::String& name)
{
    auto t = name.trim().toLowerCase();

    if (t == "pitch_bend" || t == "pitchbend")
        return te::MidiControllerEvent::pitchWheelType;

    if (t.startsWith ("cc"))
        t = t.substring (2).trim();

    // Digits alone are let through, so a sign or a fourth digit is refused: "cc07" is 7, "-1" and
    // "0007" are not accepted.
    if (t.isEmpty() || t.length() > 3 || ! t.containsOnly ("0123456789"))
        return -1;

    const int number = t.getIntValue();
    return number < 128 ? number : -1;
}

int addControllerCurve (te::MidiClip& clip, const juce::String& controller, const juce::var& points,
                        bool replace, juce::UndoManager* um, bool smooth, double stepBeats)
{
    using namespace midi_curves_detail;
    const int type = controllerTypeFor (controller);
    auto* list = points.getArray();

    if (list == nullptr || type < 0)
        return 0;

    auto& sequence = clip.getSequence();

    if (replace)
    {
        // A copy of the list, so removing events from the sequence does not shift the entries
        // still to be visited.
        const auto events = sequence.getControllerEvents();

        for (int i = events.size(); --i >= 0;)
            if (events[i]->getType() == type)
                sequence.removeControllerEvent (*events[i], um);
    }

    const bool bend = type == te::MidiControllerEvent::pitchWheelType;
    std::vector<Point> curve;

    // The limit counts in the order given, before any sorting. A missing, negative or non-finite
    // beat becomes 0.
    for (int i = 0; i < std::min (list->size(), maxCurvePoints); ++i)
    {
        const auto& p = list->getReference (i);
        const double beat = p.getProperty ("beat", {}).isVoid() ? 0.0 : (double) p.getProperty ("beat", 0.0);
        curve.push_back ({ std::isfinite (beat) ? std::max (beat, 0.0) : 0.0, storedValue (p.getProperty ("value", {}), bend) });
    }

    if (smooth && stepBeats > smallestStep && curve.size() >= 2)
        curve = filled (std::move (curve), stepBeats);

    int written = 0;

    // A controller value of 100 is written as 12800, while a bend already has 14 bits. Events the
    // sequence did not create are not counted.
    for (auto& p : curve)
        if (sequence.addControllerEvent (te::BeatPosition::fromBeats (p.beat), type,
                                         bend ? p.value : p.value * controllerScale, um) != nullptr)
            ++written;

    return written;
}
}
