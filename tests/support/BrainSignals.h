#pragma once

// The test signals of the brain's own tests (tools/brain/tests/signals.py) written as audio
// files, and the measures of a tone that the tests of what the brain heard read back from a
// render. Needs no window and no display.
#include "tests/support/ChildRun.h"
#include "tests/support/TestPaths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>

namespace qtest::brainsignals
{
    /** The signal of the Python expression (over `np` and the signals module `S`) written as a
        32-bit WAV file "sounds/<name>" under `home`. */
    inline juce::File write (const juce::File& home, const juce::String& name, const juce::String& expression)
    {
        const auto file = home.getChildFile ("sounds").getChildFile (name);
        file.getParentDirectory().createDirectory();
        const auto code = "import sys; sys.path.insert(0, sys.argv[1]); import numpy as np; import signals as S; "
                          "S.write(sys.argv[2], " + expression + ", bits=32)";
        const auto result = qtest::ChildRun::run ("/usr/bin/python3", { "-c", code.toStdString(),
                                                  qtest::sourceDir().getChildFile ("tools/brain/tests").getFullPathName().toStdString(),
                                                  file.getFullPathName().toStdString() }, {}, 60000);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return file;
    }

    /** The strength of one frequency in a channel's samples a..a+n (a Hann-windowed DFT bin). */
    inline double toneStrength (const juce::AudioBuffer<float>& b, int a, int n, double hz, double rate)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1));
            const double x = w * b.getSample (0, a + i);
            re += x * std::cos (juce::MathConstants<double>::twoPi * hz * i / rate);
            im -= x * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
        }

        return std::sqrt (re * re + im * im);
    }

    /** The frequency near `hz` (within a semitone) that is strongest in samples a..a+n. */
    inline double strongestNear (const juce::AudioBuffer<float>& b, int a, int n, double hz, double rate)
    {
        double best = hz, strength = -1.0;

        for (double step : { 1.0, 0.05 })
        {
            const double centre = best, span = step == 1.0 ? hz * 0.06 : 1.0;

            for (double f = centre - span; f <= centre + span; f += step)
                if (const double s = toneStrength (b, a, n, f, rate); s > strength)
                {
                    strength = s;
                    best = f;
                }
        }

        return best;
    }

    inline double centsBetween (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }
}
