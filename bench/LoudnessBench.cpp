// The loudness of a 10-minute stereo 48 kHz float file: Quorvel's measurement against the
// libebur128 reference program on the same file. The comparison first checks that both
// give the same loudness within 0.1 LU.
#include "bench/Compare.h"
#include "daw/export/DawLoudness.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

#include <iostream>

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

#ifdef QUORVEL_LOUDNESS_REF
    static double referenceLufs()
    {
        juce::ChildProcess p;
        if (! p.start (juce::StringArray { QUORVEL_LOUDNESS_REF, holder().file.getFullPathName() }, juce::ChildProcess::wantStdOut))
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

        const auto ours = dawsession::measureLoudnessOfFile (s.file).integratedLufs;
        const auto theirs = referenceLufs();
        const auto same = std::abs (ours - theirs) <= 0.1;
        std::cout << "loudness_10min_stereo_vs_libebur128 same loudness within 0.1 LU: " << (same ? "yes" : "NO")
                  << " (Quorvel " << ours << " LUFS, libebur128 " << theirs << " LUFS)" << std::endl;
        if (! same)
            throw std::runtime_error ("the loudness differs from libebur128's");
    }

    static void measure()
    {
        if (! dawsession::measureLoudnessOfFile (holder().file).ok)
            throw std::runtime_error ("the file could not be measured");
    }

    const bool registered = benchcmp::add ({ "loudness_10min_stereo_vs_libebur128", makeSource, measure,
                                             [] { benchcmp::command (QUORVEL_LOUDNESS_REF, { holder().file.getFullPathName().toStdString() })(); }, 3 });
#else
    const bool registered = benchcmp::add ({ "loudness_10min_stereo_vs_libebur128",
                                             [] { std::cout << "loudness_10min_stereo_vs_libebur128 skipped: the libebur128 reference is not built" << std::endl; },
                                             [] {}, [] {}, 1 });
#endif
}
