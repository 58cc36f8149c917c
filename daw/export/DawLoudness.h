#pragma once

#include <juce_core/juce_core.h>

namespace dawsession
{
    /** The loudness of an audio file. */
    struct FileLoudness
    {
        /** The file was read and measured. */
        bool ok = false;
        /** Gated integrated loudness (LUFS); -100 when no block passes the gates. */
        double integratedLufs = -100.0;
        /** Sample peak of the measured channels (dBFS); -100 for silence. */
        double peakDbfs = -100.0;
        double seconds = 0.0;
    };

    /** "Mix Measure" in the program's cache folder, created when missing. */
    juce::File mixMeasureDir();

    /** Keeps the two most recently modified measure files ("*.wav") of the folder. */
    void pruneMixMeasures();

    /** Keeps the two newest part-measure folders ("parts *") of the folder. */
    void pruneMixMeasureParts();

    /** Integrated loudness (K-weighted, 400 ms blocks, absolute and relative gates) and
        sample peak of the first channel of a mono file or the first two of any other, in
        one streaming pass. Any thread. */
    FileLoudness measureLoudnessOfFile (const juce::File& file);
}
