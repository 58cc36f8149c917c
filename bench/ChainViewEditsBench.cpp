// The chain view's structure edits on a prepared chain plug-in through the window's monitor
// host: one reorderDrop on a chain at the 128-entry cap that shows 30 device boxes and a
// hosted effect (a box moved across the effect, so both commits run: the order, then the
// placement), against the two commits of the same chains alone; and one pasteDeviceEntries
// of 10 entries onto a 100-entry chain, against the one commit of the pasted chain alone.
// Each side's edits are timed one by one (their preparation left out) and printed as the
// mean and 99th percentile in ms with their ratio to the 16.7 ms frame.
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"
#include "daw/devices/chainview/DeviceBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace chain_view_edits_bench
{
    namespace te = tracktion::engine;

    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int drops = 40;
    constexpr int pastes = 40;

    struct Rig : chainviewbench::Rig
    {
        juce::Array<juce::var> hosted;
        /** The chain before a drop, and after the drop that moves the first box behind the
            effect and the one that moves it back (the two chains each drop commits). */
        juce::var startChain, movedOrder, movedPlaced;
        std::vector<double> dropMs, commitPairMs, pasteMs, pasteCommitMs;
        juce::Array<juce::var> copies;
        juce::var pasteBase, pasted;
    };

    Rig*& rig()
    {
        static Rig* r = nullptr;
        return r;
    }

    using chainviewbench::meanOf;
    using chainviewbench::p99Of;

    juce::String json (const juce::var& v)    { return juce::JSON::toString (v, true); }

    /** Shows the chain the host holds now, as the rebuild after an edit does. */
    void look()
    {
        rig()->view->lastSignature = {};
        rig()->view->syncFromChain();
    }

    /** The first device box in the strip. */
    juce::Component* firstDeviceBox()
    {
        for (auto* c : rig()->view->stripOrder)
            if (dynamic_cast<DeviceChainView::DeviceBox*> (c) != nullptr)
                return c;

        return nullptr;
    }

    /** Drags the first device box of the strip behind the hosted effect, ready to drop. */
    void dragFirstBehindTheEffect()
    {
        auto& view = *rig()->view;
        look();
        auto* box = firstDeviceBox();
        auto* effect = view.pluginBoxes.getLast();
        view.reorderDrag (*box, effect->getRight() + 40);
    }

    void setUp()
    {
        auto* r = new Rig();
        rig() = r;

        r->start ("QuorvelChainViewEditsBench", chainviewbench::capChainOf30Boxes());
        auto* p = new juce::DynamicObject();
        p->setProperty ("index", 0);
        p->setProperty ("name", "Verb");
        p->setProperty ("kind", "external");
        p->setProperty ("item_id", "fx1");
        r->hosted.add (juce::var (p));
        r->view->hostedPlugins = [r] { return r->hosted; };
        r->view->setSize (1600, 260);
        r->chainPlugin().getMonitor().setChainParts ({ "fx1" });
        r->startChain = r->host->chainAsSet();

        // The chains one drop commits: the new order, then the placement behind the effect.
        dragFirstBehindTheEffect();
        r->view->reorderDrop();
        r->movedPlaced = r->host->chainAsSet();
        r->movedOrder = r->movedPlaced.clone();

        for (auto& e : *r->movedOrder["entries"].getArray())
            if (auto* o = e.getDynamicObject())
                o->removeProperty ("after");

        // A 100-entry chain and ten copies that all fit.
        r->pasteBase = r->startChain.clone();
        r->pasteBase["entries"].getArray()->removeRange (100, 28);

        for (auto* type : { "comp", "gate", "saturation", "chorus", "utility", "transient", "overdrive", "flanger", "clip", "limiter" })
        {
            auto* e = new juce::DynamicObject();
            e->setProperty ("type", type);
            e->setProperty ("enabled", true);
            e->setProperty ("mix", 0.8);
            e->setProperty ("threshold_db", -12.0);
            r->copies.add (juce::var (e));
        }
    }

    void tearDown()
    {
        delete rig();
        rig() = nullptr;
    }

    void timeDrops()
    {
        auto& r = *rig();
        r.dropMs.clear();

        for (int i = 0; i < drops; ++i)
        {
            r.host->commitChain (r.startChain);
            dragFirstBehindTheEffect();
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            r.view->reorderDrop();
            r.dropMs.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
    }

    void timeCommitPairs()
    {
        auto& r = *rig();
        r.commitPairMs.clear();

        for (int i = 0; i < drops; ++i)
        {
            r.host->commitChain (r.startChain);
            dragFirstBehindTheEffect();
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            r.host->commitChain (r.movedOrder);
            r.host->commitChain (r.movedPlaced);
            r.commitPairMs.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
            r.view->layoutStrip();
        }
    }

    void timePastes()
    {
        auto& r = *rig();
        r.pasteMs.clear();

        for (int i = 0; i < pastes; ++i)
        {
            r.host->commitChain (r.pasteBase);
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            r.view->pasteDeviceEntries (r.copies);
            r.pasteMs.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }

        r.pasted = r.host->chainAsSet();
    }

    void timePasteCommits()
    {
        auto& r = *rig();
        r.pasteCommitMs.clear();
        auto result = r.pasteBase.clone();

        for (auto& c : r.copies)
            result["entries"].getArray()->add (c.clone());

        for (int i = 0; i < pastes; ++i)
        {
            r.host->commitChain (r.pasteBase);
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            r.host->commitChain (result);
            r.pasteCommitMs.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
    }

    void printTimes (const char* name, const std::vector<double>& own, const std::vector<double>& alone)
    {
        const double mean = meanOf (own), p99 = p99Of (own), commits = meanOf (alone);
        std::printf ("%s.mean_ms %.4f\n", name, mean);
        std::printf ("%s.p99_ms %.4f\n", name, p99);
        std::printf ("%s.commits_alone_mean_ms %.4f\n", name, commits);
        std::printf ("%s.mean_vs_frame %.4f\n", name, mean / frameMs);
        std::printf ("%s.p99_vs_frame %.4f\n", name, p99 / frameMs);
    }

    const bool registered = []
    {
        benchcmp::Comparison drop { "chain_view_reorder_drop_128_entries_30_boxes_vs_its_two_commits", setUp, timeDrops, timeCommitPairs, 3,
                                    tearDown };
        drop.sameResult = []
        {
            // Both sides leave the engine playing the moved chain with the box behind the effect.
            auto& r = *rig();
            timeDrops();
            const auto dropped = json (r.host->chainAsSet());
            timeCommitPairs();
            const auto committed = json (r.host->chainAsSet());
            const auto played = json (r.chainPlugin().getMonitor().getChain());
            int placed = 0;

            for (const auto& e : *r.movedPlaced["entries"].getArray())
                placed += e["after"].toString() == "fx1" ? 1 : 0;

            if (placed != 1)
                return benchcmp::SameResult().differ ("the drop did not place the box behind the effect");

            return dropped == committed && committed == played ? benchcmp::SameResult::agree()
                                                               : benchcmp::SameResult().differ ("the drop committed another chain");
        };
        drop.figures = [] (double, double) { printTimes ("chain_view_reorder_drop", rig()->dropMs, rig()->commitPairMs); };
        benchcmp::add (std::move (drop));

        benchcmp::Comparison paste { "chain_view_paste_10_entries_onto_100_vs_its_commit", setUp, timePastes, timePasteCommits, 3, tearDown };
        paste.sameResult = []
        {
            auto& r = *rig();
            timePastes();
            const auto viaPaste = json (r.pasted);
            timePasteCommits();
            const auto viaCommit = json (r.host->chainAsSet());
            return viaPaste == viaCommit && r.pasted["entries"].size() == 110
                       ? benchcmp::SameResult::agree()
                       : benchcmp::SameResult().differ ("the paste left another chain than the commit of its copies");
        };
        paste.figures = [] (double, double) { printTimes ("chain_view_paste_10", rig()->pasteMs, rig()->pasteCommitMs); };
        return benchcmp::add (std::move (paste));
    }();
}
