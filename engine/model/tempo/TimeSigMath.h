#pragma once

#include "TempoSequence.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/model/EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

/** Bars and beats over a list of time signatures ordered by start beat, each with
    `startBeat`, `startBar`, `numerator` and `denominator`: shared by the edit's tempo map
    and its copies for the audio thread. */
namespace tracktion::engine::time_sig_math
{
    /** The signature in force at a beat (the first one before the map starts). */
    template <typename Sig>
    const Sig& atBeat (const std::vector<Sig>& sigs, double beat)
    {
        auto it = std::upper_bound (sigs.begin(), sigs.end(), beat + constants::beatEpsilon,
                                    [] (double x, const Sig& s) { return x < s.startBeat; });
        return it == sigs.begin() ? sigs.front() : *std::prev (it);
    }

    /** The signature in force in a bar. */
    template <typename Sig>
    const Sig& atBar (const std::vector<Sig>& sigs, int bar)
    {
        auto it = std::upper_bound (sigs.begin(), sigs.end(), bar,
                                    [] (int b, const Sig& s) { return b < s.startBar; });
        return it == sigs.begin() ? sigs.front() : *std::prev (it);
    }

    template <typename Sig>
    BarsAndBeats toBarsAndBeats (const std::vector<Sig>& sigs, double beat)
    {
        auto& s = atBeat (sigs, beat);
        const double rel = beat - s.startBeat;

        // A beat a hair before a bar line (the rounding of a time conversion) is on it.
        // Within an int however far out the beat lies (a stored time may be anything).
        const int barsIn = checked::toInt (std::floor ((rel + constants::beatEpsilon) / s.numerator),
                                           std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);

        BarsAndBeats result;
        result.bars = s.startBar + barsIn;
        result.beats = BeatDuration::fromBeats (std::max (0.0, rel - barsIn * (double) s.numerator));
        result.numerator = s.numerator;
        result.denominator = s.denominator;
        return result;
    }

    template <typename Sig>
    double toBeats (const std::vector<Sig>& sigs, BarsAndBeats bb)
    {
        auto& s = atBar (sigs, bb.bars);
        return s.startBeat + (bb.bars - s.startBar) * (double) s.numerator + bb.beats.inBeats();
    }
}
