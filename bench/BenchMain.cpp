// Benchmarks. Run plain for Google Benchmark's table, or with --compare to run the
// side-by-side comparisons, which print "name value" lines with the ratio last.
#include "bench/Compare.h"
#include "tests/support/X11.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main (int argc, char** argv)
{
    bool child = false;

    for (int i = 1; i < argc; ++i)
        child = child || std::strcmp (argv[i], "--child") == 0;

    // Every benchmark runs on a display made as the test command makes its own (Xvfb,
    // 1920 x 1080 at 24 bits), whatever display this was started on (a bare `xvfb-run -a`
    // gives 1280 x 1024 at 8 bits, where a window of the program's size cannot be read back):
    // the figures do not depend on how the run was started. Children run on their parent's.
    std::unique_ptr<qtest::x11::VirtualDisplay> display;

    if (! child)
    {
        display = std::make_unique<qtest::x11::VirtualDisplay>();

        if (! display->isRunning())
        {
            std::fprintf (stderr, "quorvel_bench: no display of its own could be started (Xvfb)\n");
            return 1;
        }

        ::setenv ("DISPLAY", display->getName().toRawUTF8(), 1);
    }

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
