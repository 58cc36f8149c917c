// One feed of every showing face over boxes of the 25 fed types (23 from a master chain, the
// band-width and imager boxes built directly), with live values in the engine's rows. The feed
// runs at most 30 times a second; it is printed as a ratio to the 16.7 ms frame, with the heap
// allocations of 30 feeds after the first (the feed must make none). Other figures of the
// feed stand in bench files of their own on the rig of ChainFeedBenchRig.h.
#include "bench/BenchDisplay.h"
#include "bench/ChainFeedBenchRig.h"
#include "bench/Compare.h"
#include "tests/support/AllocationCounter.h"

#include <cstdio>

namespace chain_feed_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int feedsPerRun = 10;

    chainfeedbench::Rig*& rig()
    {
        static chainfeedbench::Rig* r = nullptr;
        return r;
    }

    void setUp()
    {
        benchdisplay::tolerateBareXServer();
        auto* r = new chainfeedbench::Rig();
        rig() = r;
        r->startFeed ("QuorvelChainFeedBench");
        r->feedOnce();   // the faces' histories take their storage
    }

    void tearDown()
    {
        delete rig();
        rig() = nullptr;
    }

    void feeds()
    {
        for (int i = 0; i < feedsPerRun; ++i)
            rig()->feedOnce();
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_feed_every_face_25_types", setUp, feeds, {}, 5, tearDown };
        c.peerReportedMs = [] { return feedsPerRun * frameMs; };
        c.budgetOnly = "the peer figure is the 16.7 ms frame of each feed: the ratio is the share of a frame one feed of every "
                       "showing face takes (the feed runs at most 30 times a second)";
        c.figures = [] (double quorvelMs, double)
        {
            auto& r = *rig();
            long allocations = 0;
            {
                // The histories of the faces are full after 220 feeds; from then on a feed that
                // allocates would show here.
                for (int i = 0; i < 240; ++i)
                    r.feedOnce();

                qtest::ScopedAllocationCount count;

                for (int i = 0; i < 30; ++i)
                    r.feedOnce();

                allocations = count.get();
            }

            // Which faces' feeds allocate, when any does.
            for (auto* box : r.fedBoxes())
            {
                long own = 0;
                {
                    qtest::ScopedAllocationCount count;

                    for (int i = 0; i < 30; ++i)
                        box->tickGraph (r.entries, r.spectrum);

                    own = count.get();
                }

                if (own != 0)
                    std::printf ("chain_feed.allocations_in_30_feeds.%s%s %ld\n", box->type.toRawUTF8(),
                                 box->type == "saturation" && box->satMultiband ? "_bands" : "", own);
            }

            const double feedMs = quorvelMs / feedsPerRun;
            std::printf ("chain_feed.faces %d\n", (int) r.fedBoxes().size());
            std::printf ("chain_feed.types %d\n", r.fedTypes());
            std::printf ("chain_feed.feed_ms %.5f\n", feedMs);
            std::printf ("chain_feed.feed_vs_frame %.5f\n", feedMs / frameMs);
            std::printf ("chain_feed.allocations_in_30_feeds %ld\n", allocations);
        };
        return benchcmp::add (std::move (c));
    }();
}
