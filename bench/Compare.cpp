#include "Compare.h"

#include "tests/support/ChildRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace benchcmp
{

namespace
{
    std::vector<Comparison>& registry()
    {
        static std::vector<Comparison> all;
        return all;
    }
}

bool add (Comparison c)
{
    registry().push_back (std::move (c));
    return true;
}

double medianMs (const std::function<void()>& fn, int repeats)
{
    fn(); // warm-up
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

        try
        {
            if (c.setUp)
                c.setUp();

            auto q = medianMs (c.quorvel, c.repeats);
            double p = 0.0;

            if (c.peerReportedMs)
            {
                std::vector<double> reported;
                for (int i = 0; i < std::max (1, c.repeats); ++i)
                    reported.push_back (c.peerReportedMs());
                std::sort (reported.begin(), reported.end());
                p = reported[reported.size() / 2];
            }
            else
            {
                p = medianMs (c.peer, c.repeats);
            }
            std::printf ("%s.quorvel_ms %.3f\n", c.name.c_str(), q);
            std::printf ("%s.peer_ms %.3f\n", c.name.c_str(), p);
            std::printf ("%s.ratio %.3f\n", c.name.c_str(), p > 0 ? q / p : 0.0);
        }
        catch (const std::exception& e)
        {
            std::printf ("%s.error %s\n", c.name.c_str(), e.what());
            rc = 1;
        }

        std::fflush (stdout);
    }

    return rc;
}

} // namespace benchcmp
