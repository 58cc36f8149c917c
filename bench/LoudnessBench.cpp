// The loudness of a 10-minute stereo 48 kHz float file: Quorvel's measurement against the
// libebur128 reference program on the same file. The comparison first checks that both
// give the same loudness within 0.1 LU.
#include "bench/Compare.h"
#include "daw/export/DawLoudness.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"


namespace loudness_bench
{
    struct Source
    {
        juce::File folder, file;
        ~Source()  { if (folder.isDirectory()) folder.deleteRecursively(); }
    };

    static Source& holder()
    {
        static Source s;
        return s;
    }

    static juce::String referenceProgram()  { return qtest::loudnessReferenceProgram().getFullPathName(); }

    static double referenceLufs()
    {
        juce::ChildProcess p;
        if (! p.start (juce::StringArray { referenceProgram(), holder().file.getFullPathName() }, juce::ChildProcess::wantStdOut))
            return -1000.0;
        auto words = juce::StringArray::fromTokens (p.readAllProcessOutput().trim(), " ", "");
        p.waitForProcessToFinish (120000);
        return words.size() == 2 ? words[0].getDoubleValue() : -1000.0;
    }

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
            for (int i = 0; i < audio.getNumSamples(); ++i)
                d[i] *= (float) (0.55 + 0.45 * std::sin (i * 2.0 * juce::MathConstants<double>::pi / (48000.0 * 37.0)));
        }
        qtest::audio::write (s.file, audio, 48000.0, 32);

    }

    static benchcmp::SameResult sameLoudness()
    {
        const auto ours = dawsession::measureLoudnessOfFile (holder().file).integratedLufs;
        const auto theirs = referenceLufs();
        auto result = std::abs (ours - theirs) <= 0.1 ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the loudness differs by more than 0.1 LU");
        return result.figure ("quorvel_lufs", ours).figure ("libebur128_lufs", theirs);
    }

    static void measure()
    {
        if (! dawsession::measureLoudnessOfFile (holder().file).ok)
            throw std::runtime_error ("the file could not be measured");
    }

    static benchcmp::Comparison comparison()
    {
        if (qtest::loudnessReferenceProgram().existsAsFile())
        {
            benchcmp::Comparison c { "loudness_10min_stereo_vs_libebur128", makeSource, measure,
                                     [] { benchcmp::command (referenceProgram().toStdString(), { holder().file.getFullPathName().toStdString() })(); }, 3 };
            c.sameResult = sameLoudness;
            return c;
        }

        benchcmp::Comparison c { "loudness_10min_stereo_vs_libebur128", {}, [] {}, [] {}, 1 };
        c.sameResult = [] { return benchcmp::SameResult().differ ("skipped: the libebur128 reference is not built"); };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
