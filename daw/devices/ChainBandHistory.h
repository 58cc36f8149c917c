#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <deque>

namespace tracktion::engine
{
    /** One row of a chain tap's band history: the eight band powers in dBFS (sub, bass,
        low_mid, mid, high_mid, presence, brilliance, air) over a quarter second, and the
        momentary loudness then. */
    struct ChainBandRow
    {
        std::array<float, 8> bands {};
        float lufs = -100.0f;
    };

    /** The band histories of one chain's taps (its output and its first four spectrogram
        devices), each the newest 240 rows (60 s); filled by the meter feed and copied out
        under the lock. Never touched by the audio thread. */
    struct ChainBandHistory
    {
        static constexpr int taps = 5, rowsKept = 240;
        static constexpr double rowSeconds = 0.25;

        juce::CriticalSection lock;
        std::array<std::deque<ChainBandRow>, taps> rows;
    };

    /** The lower edges of the eight bands and the top edge of the last, in Hz. */
    inline constexpr std::array<double, 9> chainBandEdgesHz { 20, 60, 150, 400, 1000, 2000, 4000, 8000, 20000 };

    /** The slope, in dB per octave, of the least-squares line through the band levels
        placed at their centre frequencies (bands at or below -99.5 dB left out); 0 with
        fewer than two such bands. */
    double bandTiltDbPerOct (const std::array<float, 8>& bandsDb);
}
