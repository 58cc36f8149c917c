#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

/** Side-by-side comparisons: the same work done by Quorvel and by a peer (a library or
    an outside program) in one run, printed as "name value" lines with the ratio last.

    A fast wrong answer is no result: a comparison whose two sides make the same thing (a
    file, samples, a loaded tree) first checks that they agree within a stated tolerance
    and prints "name.same_result 1" before any time; when they disagree it prints
    "name.same_result 0" with the reason and no ratio, and the run fails. A comparison
    against a budget (a callback against the block's real time) has no peer result to
    check: it says why in budgetOnly instead. */
namespace benchcmp
{
    /** What a same-result check found: whether the sides agree, the figures it measured
        (printed as "name.figure value", e.g. the largest sample difference) and, when
        they disagree, why. */
    struct SameResult
    {
        bool same = false;
        std::vector<std::pair<std::string, double>> figures;
        std::string why;

        SameResult& figure (std::string figureName, double value)  { figures.emplace_back (std::move (figureName), value); return *this; }
        /** Marks the sides as disagreeing, keeping the first reason. */
        SameResult& differ (const std::string& reason)            { if (same || why.empty()) why = reason; same = false; return *this; }

        static SameResult agree()   { SameResult r; r.same = true; return r; }
    };

    /** For a comparison whose set-up compares what the two sides make and throws when they
        differ: the set-up calls `reset()` first and `passed()` once its check has held, and
        the comparison's `sameResult` reports that, naming what was compared. */
    class SetUpCheck
    {
    public:
        explicit SetUpCheck (std::string whatWasCompared) : what (std::move (whatWasCompared)) {}

        void reset()    { held = false; }
        void passed()   { held = true; }

        std::function<SameResult()> result() const
        {
            return [this]
            {
                if (! held)
                    return SameResult().differ ("the set-up did not complete its check of " + what);
                return SameResult::agree();
            };
        }

    private:
        std::string what;
        bool held = false;
    };

    /** The set-up check of the named comparison, made on first use; it lives as long as the
        program. */
    SetUpCheck& setUpCheck (const std::string& comparisonName, const std::string& whatWasCompared);

    struct Comparison
    {
        std::string name;
        std::function<void()> setUp;      // run once before timing, may be empty
        std::function<void()> quorvel;
        std::function<void()> peer;
        int repeats = 5;
        std::function<void()> tearDown {};   // run once after timing, may be empty
        /** Runs after one untimed run of each side and before any timing: compares what the
            two sides made. */
        std::function<SameResult()> sameResult {};
        /** For a comparison against a budget only: why there is no peer result to check. */
        std::string budgetOnly {};
        /** Prints figures of its own from the two median times, before the ratio (may be empty). */
        std::function<void (double quorvelMs, double peerMs)> figures {};

        /** When set, the peer reports its own time in milliseconds (for example a tool that
            times only a plug-in's run loop) instead of being timed from outside. */
        std::function<double()> peerReportedMs {};
        /** When set, each timed turn is one call of this, which runs both sides' whole work
            in alternating slices and answers each side's summed time in milliseconds
            (Quorvel's first). For work whose speed follows a cache the machine's other
            programs share and change within seconds: slice by slice, both sides meet the
            same machine, where whole turns of their own would each meet another. */
        std::function<std::pair<double, double>()> turnsInSlices {};

        /** When set and it answers a reason, the comparison prints "<name>.skipped <reason>". */
        std::function<std::string()> skipReason {};

        /** For a comparison of sizes rather than times (memory): answers Quorvel's figure and
            the peer's, in `unit`, once after the check; nothing is timed. */
        std::function<std::pair<double, double>()> measured {};
        std::string unit { "ms" };
    };

    /** Registers a comparison; returns true so it can initialise a static. */
    bool add (Comparison c);

    /** Median wall time in milliseconds of the function over the repeats (one warm-up run
        first unless told it has had one). */
    double medianMs (const std::function<void()>& fn, int repeats, bool warmUp = true);

    /** A function that runs an outside program and waits for it. */
    std::function<void()> command (const std::string& program, const std::vector<std::string>& args);

    /** Two files' bytes: agree when equal, else the first differing offset as the reason. */
    SameResult sameBytes (const std::string& fileA, const std::string& fileB);

    /** Registers a run that a comparison starts as a child process of the bench program,
        "quorvel_bench --child <name> <arguments…>", for a figure only a fresh process gives
        (its memory); the run answers the process's exit code. Returns true. */
    bool addChild (std::string name, std::function<int (const std::vector<std::string>& args)> run);

    /** Runs the registered child run named by the first argument with the rest. */
    int runChild (const std::vector<std::string>& nameAndArgs);

    /** Runs every comparison whose name contains the filter (all for an empty filter);
        answers 0, or 1 when a peer or Quorvel could not run or the sides disagreed. */
    int runAll (const std::string& filter);
}
