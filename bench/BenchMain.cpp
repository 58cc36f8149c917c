// Benchmarks. Run plain for Google Benchmark's table, or with --compare to run the
// side-by-side comparisons, which print "name value" lines with the ratio last.
#include "bench/Compare.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // No benchmark reaches the language-model service, nor uses a developer's own key.
    ::setenv ("ANTHROPIC_BASE_URL", "http://127.0.0.1:9", 1);
    ::unsetenv ("ANTHROPIC_API_KEY");

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--child") == 0)
            return benchcmp::runChild ({ argv + i + 1, argv + argc });

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--compare") == 0)
            return benchcmp::runAll (i + 1 < argc ? argv[i + 1] : "");

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
