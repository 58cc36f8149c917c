#pragma once

#include "daw/export/DawLoudness.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace dawsession
{
    /** The number of octave bands a mix is heard in: 31.5 Hz up to 16 kHz. */
    constexpr int octaveBandCount = 10;

    /** The lowest figure a band reads, in dB against the whole. */
    constexpr double quietestBandDb = -100.0;

    /** The nominal names of the octave bands, lowest first ("31.5" ... "16k"). */
    const std::array<const char*, octaveBandCount>& octaveBandNames();

    /** The exact centre of band b: 1000 Hz times 2^(b - 5). Its edges lie half an octave
        either side. */
    double octaveBandCentreHz (int band);

    /** The energy of each octave band in dB against the energy of the whole signal (all
        channels summed), from a Hann-windowed average spectrum; quietestBandDb for a band
        that holds nothing or lies above half the rate. Any thread. */
    std::array<double, octaveBandCount> octaveBandsOf (const juce::AudioBuffer<float>& buffer, double sampleRate);

    /** The least-squares slope of the band figures over their octaves, in dB per octave,
        through the bands above quietestBandDb; false (and 0) with fewer than three. Pink
        noise reads about 0. */
    bool tiltOfOctaveBands (const std::array<double, octaveBandCount>& bands, double& tiltDbPerOct);

    /** What a render of the mix sounds like: its loudness and sample peak, its true peak
        and, when asked for, its octave balance and spectral tilt. */
    struct MixHearing
    {
        /** The file was read and measured. */
        bool ok = false;
        FileLoudness loudness;
        /** Four times oversampled peak over all channels (dBTP); -100 for silence. */
        double truePeakDbtp = -100.0;
        bool hasBands = false;
        std::array<double, octaveBandCount> bandsDb {};
        bool tiltKnown = false;
        double tiltDbPerOct = 0.0;
    };

    /** Hears a rendered file (its first two channels). Any thread. */
    MixHearing hearMixFile (const juce::File& file, bool withBands);

    /** The stage object of a hearing: {"lufs_i", "true_peak_dbtp", "peak_dbfs"} (loudness
        null when nothing passes the gates); with bands also "bands_db" (band name to dB
        against the whole) and "tilt_db_per_oct" (null below three sounding bands). */
    juce::var stageVar (const MixHearing& hearing);
}
