// One knob move of the chain view at mouse rate: editParam with commit false on a chain at
// the 128-entry cap, bound through the window's monitor host to a prepared chain plug-in
// (deep copy, write, live commit, parse and hand-over), against the parse and hand-over
// alone, both in the same run. Printed as the mean and 99th percentile of one move in ms,
// their ratio to 8.3 ms (one mouse event at 120 a second) and the parse's share.
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace chain_view_edit_bench
{
    namespace te = tracktion::engine;

    constexpr int moves = 200;
    constexpr double mouseEventMs = 1000.0 / 120.0;

    struct Rig : chainviewbench::Rig
    {
        std::vector<double> editMs, parseMs;
        juce::var chain;
    };

    Rig*& rig()
    {
        static Rig* r = nullptr;
        return r;
    }

    te::DeviceChainPlugin& chainPlugin()  { return rig()->chainPlugin(); }

    void setUp()
    {
        auto* r = new Rig();
        rig() = r;

        // 128 entries: a fader, then a mix of devices as a busy chain holds them.
        static const char* const kinds[] = { "comp", "eq", "saturation", "gate", "chorus", "utility", "tilt", "transient" };
        juce::Array<juce::var> entries;
        entries.add (juce::JSON::parse (R"({"type": "gain", "gain_db": 0})"));

        for (int i = 1; i < 128; ++i)
        {
            auto* e = new juce::DynamicObject();
            e->setProperty ("type", kinds[i % 8]);
            e->setProperty ("uid", "u" + juce::String (i));
            e->setProperty ("threshold_db", -18.0);
            e->setProperty ("mix", 1.0);
            entries.add (juce::var (e));
        }

        auto* c = new juce::DynamicObject();
        c->setProperty ("entries", entries);
        r->chain = juce::var (c);
        r->start ("QuorvelChainViewEditBench", r->chain);
    }

    void tearDown()
    {
        delete rig();
        rig() = nullptr;
    }

    void timeEdits()
    {
        auto& r = *rig();
        r.editMs.clear();

        for (int i = 0; i < moves; ++i)
        {
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            r.view->editParam ("comp", 0, "threshold_db", -18.0 - 0.1 * (i % 100), false);
            r.editMs.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }

        r.view->flushPendingCoedits();
    }

    void timeParses()
    {
        auto& r = *rig();
        r.parseMs.clear();
        const auto chain = r.host->chainAsSet();

        for (int i = 0; i < moves; ++i)
        {
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            chainPlugin().getMonitor().applyDeviceChain (chain, false);
            r.parseMs.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
    }

    using chainviewbench::meanOf;
    using chainviewbench::p99Of;

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_view_knob_move_128_entries_vs_parse_alone", setUp, timeEdits, timeParses, 3, tearDown };
        c.budgetOnly = "the parse and hand-over alone is the share of one move the engine takes; the budget is one "
                       "mouse event at 120 a second (8.3 ms), goal far below 1";
        c.sameResult = []
        {
            // Both sides leave the engine playing the chain the view committed last.
            timeEdits();
            const auto played = juce::JSON::toString (chainPlugin().getMonitor().getChain(), true);
            const auto held = juce::JSON::toString (rig()->host->chainAsSet(), true);
            return played == held ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the engine plays another chain");
        };
        c.figures = [] (double, double)
        {
            auto& r = *rig();
            const double mean = meanOf (r.editMs), p99 = p99Of (r.editMs), parse = meanOf (r.parseMs);
            std::printf ("chain_view_knob_move.mean_ms %.4f\n", mean);
            std::printf ("chain_view_knob_move.p99_ms %.4f\n", p99);
            std::printf ("chain_view_knob_move.parse_mean_ms %.4f\n", parse);
            std::printf ("chain_view_knob_move.parse_share %.3f\n", mean > 0.0 ? parse / mean : 0.0);
            std::printf ("chain_view_knob_move.mean_vs_mouse_event %.4f\n", mean / mouseEventMs);
            std::printf ("chain_view_knob_move.p99_vs_mouse_event %.4f\n", p99 / mouseEventMs);
        };
        return benchcmp::add (std::move (c));
    }();
}
