#pragma once

#include <functional>
#include <string>
#include <vector>

/** Side-by-side comparisons: the same work done by Quorvel and by a peer (a library or
    an outside program) in one run, printed as "name value" lines with the ratio last. */
namespace benchcmp
{
    struct Comparison
    {
        std::string name;
        std::function<void()> setUp;      // run once before timing, may be empty
        std::function<void()> quorvel;
        std::function<void()> peer;
        int repeats = 5;

        /** When set, the peer reports its own time in milliseconds (for example a tool that
            times only a plug-in's run loop) instead of being timed from outside. */
        std::function<double()> peerReportedMs;

        /** When set and it answers a reason, the comparison prints "<name>.skipped <reason>". */
        std::function<std::string()> skipReason;
    };

    /** Registers a comparison; returns true so it can initialise a static. */
    bool add (Comparison c);

    /** Median wall time in milliseconds of the function over the repeats (one warm-up run first). */
    double medianMs (const std::function<void()>& fn, int repeats);

    /** A function that runs an outside program and waits for it. */
    std::function<void()> command (const std::string& program, const std::vector<std::string>& args);

    /** Runs every comparison whose name contains the filter (all for an empty filter);
        answers 0, or 1 when a peer or Quorvel could not run. */
    int runAll (const std::string& filter);
}
