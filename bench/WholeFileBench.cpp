// The cost of durable whole-file writes against a plain (not crash-safe) replace.
#include "bench/Compare.h"
#include "daw/app/WholeFile.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::String settingsText()
    {
        juce::String s ("{");
        for (int i = 0; i < 2000; ++i)
            s << "\"key" << i << "\":" << i * 0.5 << ",";
        return s + "\"end\":true}\n";
    }

    juce::File benchFolder()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-bench");
        return folder;
    }

    void BM_WholeFileWrite (benchmark::State& state)
    {
        auto text = settingsText();
        auto target = benchFolder().getChildFile ("prefs.json");
        for (auto _ : state)
            benchmark::DoNotOptimize (wholefile::write (target, text, "\r\n"));
    }
    BENCHMARK (BM_WholeFileWrite)->Unit (benchmark::kMicrosecond);

    // Both sides write the same text with the same line ending ("\n"; JUCE's replace would
    // write "\r\n" unless told): the two files must hold the same bytes.
    benchcmp::Comparison wholeFileComparison()
    {
        benchcmp::Comparison c { "wholefile_write_vs_plain_replace", {},
                                 [] { wholefile::write (benchFolder().getChildFile ("a.json"), settingsText(), "\n"); },
                                 [] { benchFolder().getChildFile ("b.json").replaceWithText (settingsText(), false, false, "\n"); },
                                 20 };
        c.sameResult = [] { return benchcmp::sameBytes (benchFolder().getChildFile ("a.json").getFullPathName().toStdString(),
                                                        benchFolder().getChildFile ("b.json").getFullPathName().toStdString()); };
        return c;
    }

    const bool registered = benchcmp::add (wholeFileComparison());
}
