// The loudness of a 10-minute stereo 48 kHz float file: Quorvel's measurement against the
// libebur128 reference program on the same file. The comparison first checks that both
// give the same loudness within 0.1 LU.
#include "bench/Compare.h"
#include "daw/export/DawLoudness.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"
#include "daw/mixer/LiveMeters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#ifdef QUORVEL_BENCH_EBUR128
#include <ebur128.h>
#endif


namespace loudness_bench
{
    // Owns the temporary folder. If makeSource never ran, folder is an empty File, isDirectory is
    // false and nothing is deleted.
    struct Source
    {
        juce::File folder, file;
        ~Source()  { if (folder.isDirectory()) folder.deleteRecursively(); }
    };

    // One Source shared by the capture-free callbacks. It is built on first use and destroyed at
    // program exit, which removes the folder.
    static Source& holder()
    {
        static Source s;
        return s;
    }

    static juce::String referenceProgram()  { return qtest::loudnessReferenceProgram().getFullPathName(); }

    // Takes the first of the two words the program prints as the loudness. A failed start or any
    // other number of words gives -1000, far enough from a real loudness that the 0.1 LU check
    // fails instead of agreeing by chance.
    static double referenceLufs()
    {
        juce::ChildProcess p;
        if (! p.start (juce::StringArray { referenceProgram(), holder().file.getFullPathName() }, juce::ChildProcess::wantStdOut))
            return -1000.0;
        // The output is read to its end before the wait, so the child cannot stall on a full pipe
        // while this process waits for it.
        auto words = juce::StringArray::fromTokens (p.readAllProcessOutput().trim(), " ", "");
        p.waitForProcessToFinish (120000);
        return words.size() == 2 ? words[0].getDoubleValue() : -1000.0;
    }

    // Does nothing once the file exists, so a repeated call costs no second ten-minute render.
    static void makeSource()
    {
        auto& s = holder();
        if (s.file.existsAsFile())
            return;

        s.folder = qtest::makeTempFolder ("quorvel-loudness-bench");
        s.file = s.folder.getChildFile ("ten-minutes.wav");
        // Noise with a slow level swell, so the gates have work to do.
        auto audio = qtest::audio::noise (0.25f, 600.0, 48000.0, 2, 11);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = audio.getWritePointer (ch);
            // The gain runs between 0.10 and 1.00 with a period of 48000 * 37 samples, or 37 s,
            // about 16 swells in 600 s. It peaks at 9.25 s and is lowest at 27.75 s, 20 dB below
            // the peak. Both channels start at i = 0, so they swell together.
            for (int i = 0; i < audio.getNumSamples(); ++i)
                d[i] *= (float) (0.55 + 0.45 * std::sin (i * 2.0 * juce::MathConstants<double>::pi / (48000.0 * 37.0)));
        }
        qtest::audio::write (s.file, audio, 48000.0, 32);

    }

    // Needs makeSource to have run. Both figures are attached whether or not the sides agree, so a
    // mismatch shows its values. A NaN on our side fails the <= test and counts as a difference.
    static benchcmp::SameResult sameLoudness()
    {
        const auto ours = dawsession::measureLoudnessOfFile (holder().file).integratedLufs;
        const auto theirs = referenceLufs();
        auto result = std::abs (ours - theirs) <= 0.1 ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the loudness differs by more than 0.1 LU");
        return result.figure ("quorvel_lufs", ours).figure ("libebur128_lufs", theirs);
    }

    static void measure()
    {
        // Throwing keeps a measurement that failed early from being timed as a fast one.
        if (! dawsession::measureLoudnessOfFile (holder().file).ok)
            throw std::runtime_error ("the file could not be measured");
    }

    static benchcmp::Comparison comparison()
    {
        if (qtest::loudnessReferenceProgram().existsAsFile())
        {
            // The path is looked up inside the lambda because the shared file is still empty when
            // the comparison is registered; makeSource sets it later.
            benchcmp::Comparison c { "loudness_10min_stereo_vs_libebur128", makeSource, measure,
                                     [] { benchcmp::command (referenceProgram().toStdString(), { holder().file.getFullPathName().toStdString() })(); }, 3 };
            c.sameResult = sameLoudness;
            return c;
        }

        // Without the reference program the same name is registered with empty work on both sides,
        // and the check carries the reason. The choice is made once, at registration.
        benchcmp::Comparison c { "loudness_10min_stereo_vs_libebur128", {}, [] {}, [] {}, 1 };
        c.sameResult = [] { return benchcmp::SameResult().differ ("skipped: the libebur128 reference is not built"); };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}

// The live meters' loudness path against libebur128 in the same process: 60 s of stereo noise
// at 48 kHz fed in 20 ms updates (the spectrum computed once a second, so that loudness is
// what is compared), against libebur128 measuring momentary, short-term, integrated, sample
// and true peak on the same frames. Both must read the same momentary and short-term loudness
// at every second from 3 s and the same integrated loudness within 0.1 LU.
#ifdef QUORVEL_BENCH_EBUR128
namespace live_loudness_bench
{
    constexpr double kRate = 48000.0;
    // 960 frames are 20 ms at 48 kHz, and 50 updates make exactly one second. The 60 s of audio
    // are 3000 whole updates. Another size must still divide 48000, or updates would miss the
    // second marks and the last one could run past the buffer.
    constexpr int kUpdate = 960;

    // Entries with the same index in both lists belong to the same second, index 0 being 3 s.
    struct Readings
    {
        std::vector<double> momentary, shortTerm;
        double integrated = -100.0;
    };

    // The same samples in two layouts: separate channels for LiveMeters and interleaved frames for
    // libebur128.
    struct Run
    {
        juce::AudioBuffer<float> audio;
        std::vector<float> interleaved;
        Readings ours, theirs;
    };

    static Run& run()
    {
        static Run r;
        return r;
    }

    // libebur128 reports minus infinity when there is nothing to measure, and subtracting two of
    // those gives NaN. Such values, and those below -100, become -100: -120 gives -100, while
    // -23.4 is kept.
    static double floored (double lufs)   { return std::isfinite (lufs) && lufs > -100.0 ? lufs : -100.0; }

    static void makeAudio()
    {
        auto& r = run();
        r.audio = qtest::audio::noise (0.3f, 60.0, kRate, 2, 17);
        const int n = r.audio.getNumSamples();
        r.interleaved.resize ((size_t) n * 2);
        for (int i = 0; i < n; ++i)
        {
            r.interleaved[(size_t) i * 2] = r.audio.getSample (0, i);
            r.interleaved[(size_t) i * 2 + 1] = r.audio.getSample (1, i);
        }
    }

    // Each call starts a fresh meter, so the integrated loudness never includes audio from an
    // earlier run. The readings are collected locally and replace the stored ones only at the end.
    static void ours()
    {
        auto& r = run();
        Readings got;
        LiveMeters meter;
        meter.prepare (kRate, 2);
        meter.setSpectrumEvery (50);
        const int n = r.audio.getNumSamples();
        for (int at = 0; at < n; at += kUpdate)
        {
            meter.process (r.audio, at, kUpdate);
            meter.updateSnapshot();
            // The first reading comes at at = 143040, where 143040 + 960 = 144000 frames, or 3 s,
            // and fills the short-term window for the first time. The last is at 60 s, which makes
            // 58 readings.
            if ((at + kUpdate) % (int) kRate == 0 && at + kUpdate >= 3 * (int) kRate)
            {
                got.momentary.push_back (meter.momentaryLufsDb());
                got.shortTerm.push_back (meter.shortTermLufsDb());
            }
        }
        got.integrated = meter.integratedLufsDb();
        r.ours = std::move (got);
    }

    // Mirrors ours() step for step, with the same update size and reading positions, so entries
    // can be compared by index. Creating and destroying the library state is part of the work.
    static void theirs()
    {
        auto& r = run();
        Readings got;
        auto* st = ebur128_init (2, (unsigned long) kRate,
                                 EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
        if (st == nullptr)
            throw std::runtime_error ("libebur128 did not start");
        const int n = r.audio.getNumSamples();
        for (int at = 0; at < n; at += kUpdate)
        {
            // The offset is doubled because the data is interleaved, but the length is given in
            // frames, not in floats.
            ebur128_add_frames_float (st, r.interleaved.data() + (size_t) at * 2, (size_t) kUpdate);
            if ((at + kUpdate) % (int) kRate == 0 && at + kUpdate >= 3 * (int) kRate)
            {
                double m = 0.0, s = 0.0;
                ebur128_loudness_momentary (st, &m);
                ebur128_loudness_shortterm (st, &s);
                got.momentary.push_back (floored (m));
                got.shortTerm.push_back (floored (s));
            }
        }
        double g = 0.0;
        ebur128_loudness_global (st, &g);
        got.integrated = floored (g);
        ebur128_destroy (&st);
        r.theirs = std::move (got);
    }

    static benchcmp::SameResult sameReadings()
    {
        const auto& a = run().ours;
        const auto& b = run().theirs;
        // Both lists grow together on each side, so checking momentary also covers shortTerm.
        // Empty lists are refused because no readings would otherwise look like agreement.
        if (a.momentary.size() != b.momentary.size() || a.momentary.empty())
            return benchcmp::SameResult().differ ("the two sides read at different positions");

        // One largest difference over all readings decides the result, so a single second that is
        // off by more than 0.1 LU is enough to fail.
        double worst = std::abs (a.integrated - b.integrated);
        for (size_t i = 0; i < a.momentary.size(); ++i)
            worst = std::max ({ worst, std::abs (a.momentary[i] - b.momentary[i]), std::abs (a.shortTerm[i] - b.shortTerm[i]) });

        auto result = worst <= 0.1 ? benchcmp::SameResult::agree()
                                   : benchcmp::SameResult().differ ("the loudness differs by more than 0.1 LU");
        // The count is the integrated value plus two readings per second compared: 1 + 2 * 58 =
        // 117.
        return result.figure ("quorvel_integrated_lufs", a.integrated)
                     .figure ("libebur128_integrated_lufs", b.integrated)
                     .figure ("readings_compared", 1.0 + 2.0 * (double) a.momentary.size())
                     .figure ("largest_difference_lu", worst);
    }

    static benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "live_meters_60s_stereo_vs_libebur128_in_process", makeAudio, ours, theirs, 5 };
        c.sameResult = sameReadings;
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
#endif

#ifndef QUORVEL_BENCH_EBUR128
namespace live_loudness_bench
{
    static benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "live_meters_60s_stereo_vs_libebur128_in_process", {}, [] {}, [] {}, 1 };
        // Registered under the same name as the real comparison, with empty work and a reason for
        // the skip.
        c.skipReason = [] { return std::string ("libebur128 is not installed for the benchmark to link"); };
        c.budgetOnly = "skipped";
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
#endif
