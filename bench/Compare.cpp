#include "Compare.h"

#include <map>
#include <memory>

#include "tests/support/ChildRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <malloc.h>

namespace benchcmp
{

namespace
{
    std::vector<Comparison>& registry()
    {
        static std::vector<Comparison> all;
        return all;
    }

    std::vector<char> fileBytes (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            throw std::runtime_error ("cannot read " + path);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    /** Prints the check's lines; answers whether the sides agreed. */
    bool report (const Comparison& c)
    {
        if (! c.sameResult)
        {
            if (c.budgetOnly.empty())
                throw std::runtime_error ("the comparison neither checks its result nor says why it cannot");
            return true;
        }

        auto r = c.sameResult();
        for (auto& [figure, value] : r.figures)
            std::printf ("%s.%s %.6g\n", c.name.c_str(), figure.c_str(), value);
        std::printf ("%s.same_result %d\n", c.name.c_str(), r.same ? 1 : 0);
        if (! r.same)
            std::printf ("%s.error the two sides made different results: %s\n", c.name.c_str(),
                         r.why.empty() ? "(no reason given)" : r.why.c_str());
        return r.same;
    }
}

namespace
{
    /** One comparison after its set-up: one untimed run of each side, the check, then the
        timed runs; answers false when the sides disagreed. */
    bool runOne (const Comparison& c)
    {
        // One untimed run of each side, whose results are checked before anything is timed.
        c.quorvel();
        if (c.peerReportedMs)
            c.peerReportedMs();
        else
            c.peer();

        if (! report (c))
        {
            std::fflush (stdout);
            return false;
        }
        std::fflush (stdout);

        if (c.measured)
        {
            const auto [q, p] = c.measured();
            std::printf ("%s.quorvel_%s %.3f\n", c.name.c_str(), c.unit.c_str(), q);
            std::printf ("%s.peer_%s %.3f\n", c.name.c_str(), c.unit.c_str(), p);
            if (c.figures)
                c.figures (q, p);
            std::printf ("%s.ratio %.3f\n", c.name.c_str(), p > 0 ? q / p : 0.0);
            return true;
        }

        // The two sides take turns, so that a change in the machine's load during the run
        // falls on both alike; each side's figure is the median of its runs.
        std::vector<double> ours, theirs;

        for (int i = 0; i < std::max (1, c.repeats); ++i)
        {
            if (c.turnsInSlices)
            {
                const auto [q, p] = c.turnsInSlices();
                ours.push_back (q);
                theirs.push_back (p);
                continue;
            }

            ours.push_back (medianMs (c.quorvel, 1, false));
            theirs.push_back (c.peerReportedMs ? c.peerReportedMs() : medianMs (c.peer, 1, false));
        }

        std::sort (ours.begin(), ours.end());
        std::sort (theirs.begin(), theirs.end());
        const double q = ours[ours.size() / 2], p = theirs[theirs.size() / 2];
        std::printf ("%s.quorvel_ms %.3f\n", c.name.c_str(), q);
        std::printf ("%s.peer_ms %.3f\n", c.name.c_str(), p);
        if (c.figures)
            c.figures (q, p);
        std::printf ("%s.ratio %.3f\n", c.name.c_str(), p > 0 ? q / p : 0.0);
        return true;
    }
}

SetUpCheck& setUpCheck (const std::string& comparisonName, const std::string& whatWasCompared)
{
    static std::map<std::string, std::unique_ptr<SetUpCheck>> checks;
    auto& c = checks[comparisonName];
    if (c == nullptr)
        c = std::make_unique<SetUpCheck> (whatWasCompared);
    return *c;
}

bool add (Comparison c)
{
    registry().push_back (std::move (c));
    return true;
}

namespace
{
    std::map<std::string, std::function<int (const std::vector<std::string>&)>>& childRuns()
    {
        static std::map<std::string, std::function<int (const std::vector<std::string>&)>> runs;
        return runs;
    }
}

bool addChild (std::string name, std::function<int (const std::vector<std::string>& args)> run)
{
    childRuns()[std::move (name)] = std::move (run);
    return true;
}

int runChild (const std::vector<std::string>& nameAndArgs)
{
    const auto found = nameAndArgs.empty() ? childRuns().end() : childRuns().find (nameAndArgs.front());

    if (found == childRuns().end())
    {
        std::fprintf (stderr, "no child run of that name\n");
        return 2;
    }

    try
    {
        return found->second ({ nameAndArgs.begin() + 1, nameAndArgs.end() });
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s\n", e.what());
        return 1;
    }
}

double medianMs (const std::function<void()>& fn, int repeats, bool warmUp)
{
    if (warmUp)
        fn();

    std::vector<double> times;

    for (int i = 0; i < std::max (1, repeats); ++i)
    {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back (std::chrono::duration<double, std::milli> (t1 - t0).count());
    }

    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

std::function<void()> command (const std::string& program, const std::vector<std::string>& args)
{
    return [program, args]
    {
        auto r = qtest::ChildRun::run (program, args, {}, 600000);
        if (r.exitCode != 0)
            throw std::runtime_error (program + " failed: " + r.err);
    };
}

SameResult sameBytes (const std::string& fileA, const std::string& fileB)
{
    auto a = fileBytes (fileA), b = fileBytes (fileB);
    auto r = SameResult::agree().figure ("bytes", (double) a.size());

    if (a.size() != b.size())
        return r.differ ("the files are " + std::to_string (a.size()) + " and " + std::to_string (b.size()) + " bytes long");

    auto m = std::mismatch (a.begin(), a.end(), b.begin());
    if (m.first != a.end())
        return r.differ ("the files first differ at byte " + std::to_string (m.first - a.begin()));

    return r;
}

int runAll (const std::string& filter)
{
    int rc = 0;

    for (auto& c : registry())
    {
        if (! filter.empty() && c.name.find (filter) == std::string::npos)
            continue;

        if (c.skipReason)
        {
            if (const auto reason = c.skipReason(); ! reason.empty())
            {
                std::printf ("%s.skipped %s\n", c.name.c_str(), reason.c_str());
                std::fflush (stdout);
                continue;
            }
        }

        // A comparison that fails after its set-up still takes down what the set-up made
        // (a window with its timer and threads, an engine, a device), so that the next
        // comparison starts from the same process as when run alone.
        bool setUpDone = false;

        try
        {
            if (c.setUp)
                c.setUp();
            setUpDone = true;

            if (! runOne (c))
                rc = 1;
        }
        catch (const std::exception& e)
        {
            std::printf ("%s.error %s\n", c.name.c_str(), e.what());
            rc = 1;
        }

        if (setUpDone && c.tearDown)
        {
            try
            {
                c.tearDown();
            }
            catch (const std::exception& e)
            {
                std::printf ("%s.error the tear-down failed: %s\n", c.name.c_str(), e.what());
                rc = 1;
            }
        }

        // What the comparison freed goes back to the system, so that the next one's memory
        // is laid out as when it runs alone rather than in the holes of a heap of gigabytes.
        malloc_trim (0);
        std::fflush (stdout);
    }

    return rc;
}

} // namespace benchcmp
