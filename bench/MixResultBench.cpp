// The brain's mix result taken into a session window, and the timer's engine-facts pass.
// 1. The message-thread half for a result of 100 stems, each with a 10-device chain and a
//    strip entry, against juce::JSON::parse of the same result text.
// 2. noteEngineFacts on 400 audio tracks whose facts did not change (the timer path every
//    15 ticks), printed as a fraction of one 33 ms tick; the yardstick is reading the same
//    facts without comparing them.
#include "bench/BenchProjectEdit.h"
#include "bench/Compare.h"
#include "daw/agent/MixResultRead.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <iostream>

namespace mix_result_bench
{
    namespace te = tracktion::engine;

    // One engine serves both comparisons for writing their project files. The second static is
    // initialised after the first, so the nodes are registered exactly once, on an engine that
    // already exists.
    te::Engine& engine()
    {
        static te::Engine e ("QuorvelMixResultBench");
        static const int registered = dawsession::registerNativeNodes (e);
        juce::ignoreUnused (registered);
        return e;
    }

    std::unique_ptr<DawComponent> openOn (const juce::String& name, int tracks)
    {
        auto folder = qtest::makeTempFolder (name);
        benchprojects::saveProjectEdit (engine(), folder.getChildFile ("session.tracktionedit"), tracks, 1);
        auto w = std::make_unique<DawComponent> (folder);

        // Start-up continues on the message loop after the constructor returns, so the loop is
        // pumped until the window is armed. Otherwise the first timed runs would share the thread
        // with start-up work.
        if (! qtest::pumpUntil ([&] { return w->armed; }, 120000))
            throw std::runtime_error ("the window's start-up did not settle");

        return w;
    }

    //==============================================================================
    constexpr int kStems = 100, kDevices = 10;
    const char* const kApplyName = "mix_result_apply_100x10_vs_json_parse";

    struct Apply
    {
        // The timed side uses `w` and `taken`, the peer uses `text`. The peer also rewrites
        // `parsed`, which the result check reads; this is harmless to the check because the text
        // does not change.
        std::unique_ptr<DawComponent> w;
        juce::String text;
        juce::var parsed;
        dawagent::MixResultTaken taken;
    };

    std::unique_ptr<Apply>& apply()
    {
        // Held through a pointer so that the tear-down can close the window at a chosen moment,
        // not during static destruction at exit.
        static std::unique_ptr<Apply> a;
        return a;
    }

    /** Every stem's chain: ten devices with a handful of parameters each; its strip entry. */
    juce::String resultText()
    {
        // Indexed by device number, so the list needs at least kDevices entries.
        static const char* const types[] = { "eq", "comp", "gate", "saturation", "eq", "delay", "reverb", "width", "limiter", "gain" };
        juce::String chains, strips;

        for (int s = 0; s < kStems; ++s)
        {
            // The names run from "Track 1" to "Track 100" and must match the project's tracks,
            // because the result check finds the nodes by the same names.
            const auto stem = "Track " + juce::String (s + 1);
            juce::StringArray entries;

            for (int d = 0; d < kDevices; ++d)
                entries.add ("{\"type\": \"" + juce::String (types[d]) + "\", \"uid\": \"" + juce::String (s) + "-" + juce::String (d)
                             + "\", \"enabled\": true, \"mix\": 0.5, \"gain_db\": " + juce::String (-0.25 * d, 2)
                             + ", \"freq_hz\": " + juce::String (100 * (d + 1)) + ", \"q\": 0.707}");

            chains << (s > 0 ? ", " : "") << "\"" << stem << "\": {\"entries\": [" << entries.joinIntoString (", ") << "]}";
            // Pans cycle through -0.20, -0.10, 0.00, 0.10 and 0.20: stem 7 gives 7 % 5 - 2 = 0,
            // the centre.
            strips << (s > 0 ? ", " : "") << "\"" << stem << "\": {\"pan\": " << juce::String (((s % 5) - 2) * 0.1, 2)
                   << ", \"muted\": false, \"role\": \"stem\"}";
        }

        return "{\"chains\": {" + chains + "}, \"strip\": {" + strips + "}}";
    }

    void setUpApply()
    {
        // Filled locally and moved into place at the end, so a start-up that throws leaves no
        // half-built state behind.
        auto a = std::make_unique<Apply>();
        a->w = openOn ("quorvel-mix-result-bench", kStems);
        a->text = resultText();
        a->parsed = juce::JSON::parse (a->text);
        // Parsing and reading happen once, here, so a timed run covers only the application of a
        // result that is already read.
        a->taken = dawagent::readMixResult (a->parsed);
        apply() = std::move (a);
    }

    benchcmp::Comparison applyComparison()
    {
        benchcmp::Comparison c { kApplyName, setUpApply,
                                 []
                                 {
                                     // The strips apply only while none of the user's co-edits
                                     // wait: the ones the first run told back are taken first.
                                     juce::var taken (new juce::DynamicObject());
                                     // The co-edits go into a local object that is dropped after
                                     // the call. Taking them is counted in the run's time.
                                     apply()->w->takeRenamesAndCoeditsInto (taken);
                                     apply()->w->applyMixResultHere (apply()->taken);
                                 },
                                 [] { apply()->parsed = juce::JSON::parse (apply()->text); },
                                 5, [] { apply().reset(); } };
        c.sameResult = []
        {
            auto& a = *apply();
            auto r = benchcmp::SameResult::agree();
            int set = 0;

            // The node keeps the chain it was given, with its own defaults added: the devices
            // (their uids, in order) are what must agree.
            const auto uidsOf = [] (const juce::var& chain)
            {
                // Gives the uids in chain order, such as "0-0,0-1" and so on up to "0-9", or an
                // empty string if the chain has no entries array.
                juce::StringArray uids;

                if (auto* entries = chain["entries"].getArray())
                    for (const auto& e : *entries)
                        uids.add (e["uid"].toString());

                return uids.joinIntoString (",");
            };

            for (int s = 0; s < kStems; ++s)
            {
                const auto stem = "Track " + juce::String (s + 1);
                auto found = a.w->trackedNodes.find (stem);
                const auto wanted = uidsOf (a.parsed["chains"][juce::Identifier (stem)]);

                // The search result is tested before it is used. An empty wanted list does not
                // count, since a missing chain on both sides would otherwise look like agreement.
                if (found != a.w->trackedNodes.end() && wanted.isNotEmpty() && uidsOf (found->second->getChainVar()) == wanted)
                    ++set;
            }

            r.figure ("chains_set", set);
            r.figure ("result_bytes", a.text.getNumBytesAsUTF8());

            if (set != kStems)
                r.differ ("only " + std::to_string (set) + " of the parsed chains are on the nodes");

            return r;
        };
        return c;
    }

    //==============================================================================
    constexpr int kFactTracks = 400;
    const char* const kFactsName = "engine_facts_400_tracks_unchanged";

    std::unique_ptr<DawComponent>& factsWindow()
    {
        static std::unique_ptr<DawComponent> w;
        return w;
    }

    // The count returned by the latest timed pass. It starts at -1 so that a pass which never ran
    // cannot be taken for one that queued nothing.
    int lastQueued = -1;

    void setUpFacts()
    {
        auto& w = factsWindow();
        w = openOn ("quorvel-engine-facts-bench", kFactTracks);

        // Facts are followed only while the brain holds stems (a landed "chains" says so).
        w->stemFactsReported = true;

        for (auto* track : te::getAudioTracks (*w->getEdit()))
            w->followStemFacts (track->getName());

        // Order matters here. Once the tracks are followed, this first pass notes their facts, and
        // whatever it queued is then taken away. The timed passes meet known facts and an empty
        // queue, which the result check relies on.
        w->noteEngineFacts();
        juce::var taken (new juce::DynamicObject());
        w->takeRenamesAndCoeditsInto (taken);
    }

    void readFactsOnly()
    {
        // The sum gives each reading a use, so that the loop does the reading it is there to time.
        double sum = 0;

        for (auto* track : te::getAudioTracks (*factsWindow()->getEdit()))
            sum += factsWindow()->engineFactsOf (*track).delayMs;

        juce::ignoreUnused (sum);
    }

    benchcmp::Comparison factsComparison()
    {
        benchcmp::Comparison c { kFactsName, setUpFacts, [] { lastQueued = factsWindow()->noteEngineFacts(); },
                                 readFactsOnly, 9, [] { factsWindow().reset(); } };
        c.budgetOnly = "the facts pass is measured against the 33 ms timer tick; reading the same facts without comparing "
                       "them is printed beside it as a yardstick";
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("coedits_queued", lastQueued);
            r.figure ("tracks_followed", (int) factsWindow()->brainFacts.size());

            // A smaller number would mean that the pass compared fewer tracks than the benchmark's
            // name says, making its time look better than it is.
            if ((int) factsWindow()->brainFacts.size() != kFactTracks)
                r.differ ("not every track's facts were followed");

            // `lastQueued` tells only of the latest pass. The queue itself also shows co-edits
            // left by an earlier one.
            if (lastQueued != 0 || ! factsWindow()->queuedCoedits().isEmpty())
                r.differ ("unchanged facts queued co-edits");

            return r;
        };
        c.figures = [] (double quorvelMs, double)
        {
            // One tick is 1000 / 30, about 33.3 ms, so a pass of 1 ms prints as 0.03.
            std::cout << kFactsName << ".fraction_of_tick " << quorvelMs / (1000.0 / 30.0) << std::endl;
        };
        return c;
    }

    // Both calls run before main but only store functions and names. The windows are opened later,
    // by each comparison's set-up.
    const bool registeredApply = benchcmp::add (applyComparison());
    const bool registeredFacts = benchcmp::add (factsComparison());
}
