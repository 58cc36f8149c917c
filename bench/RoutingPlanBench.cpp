// The brain's routing step on an edit at the track limit: 330 stems, 20 buses and 50
// returns (400 audio tracks), ten sends per stem. The first realisation builds the buses,
// returns and sends; the repeat of the same plan must write nothing (no undo step, no
// playback restart) and is set against the 33.3 ms of one session-timer tick.
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace routing_plan_bench
{
    namespace te = tracktion::engine;

    // The counts must add up: 330 stems plus 20 buses plus 50 returns is 400. makePlan and build
    // both work from these constants, so a change here moves the plan and the checks together, but
    // not the wording of the exceptions.
    constexpr int totalTracks = 400, buses = 20, returns = 50, sendsPerStem = 10;
    constexpr int stems = totalTracks - buses - returns;
    constexpr double tickMs = 1000.0 / 30.0;

    // State shared by the set-up, the timed repeat, the figures and the tear-down. The engine is
    // declared before the edit, so that on destruction the edit goes first.
    struct Session
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        // Handed to both realise calls and kept between runs, so the repeat starts from whatever
        // the first realisation left in it.
        dawsession::ChainNodeMap nodes;
        juce::var plan;
        double firstMs = 0;
    };

    Session& session()
    {
        static Session s;
        return s;
    }

    juce::var makePlan()
    {
        // The raw objects made here are reference counted; the juce::var that later wraps one
        // takes over its lifetime, so nothing is deleted by hand.
        auto* busPlan = new juce::DynamicObject();
        auto* busOutputs = new juce::DynamicObject();

        for (int b = 0; b < buses; ++b)
        {
            juce::Array<juce::var> members;

            // Deals the stems out in turn: bus 0 takes stems 1, 21, 41 and so on. As 330 does not
            // divide by 20, buses 0 to 9 get 17 members and buses 10 to 19 get 16.
            for (int i = b; i < stems; i += buses)
                members.add ("Stem " + juce::String (i + 1));

            busPlan->setProperty ("B" + juce::String (b), members);

            // Every second bus plays into the one before it: nested buses.
            if (b % 2 == 1)
                busOutputs->setProperty ("B" + juce::String (b), "B" + juce::String (b - 1));
        }

        juce::Array<juce::var> returnList;

        for (int r = 0; r < returns; ++r)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", "R" + juce::String (r));
            // Returns 0, 5, 10 and so on are pre-fader, 10 of the 50.
            entry->setProperty ("pre_fader", r % 5 == 0);
            returnList.add (juce::var (entry));
        }

        auto* sends = new juce::DynamicObject();

        for (int i = 0; i < stems; ++i)
        {
            auto* levels = new juce::DynamicObject();

            // The step of 5 gives ten different returns per stem: stem index 3 sends to R3, R8, up
            // to R48, at -6 down to -15. A repeated name would overwrite a property and leave
            // fewer than ten sends. Each return ends up with 66 sends.
            for (int k = 0; k < sendsPerStem; ++k)
                levels->setProperty ("R" + juce::String ((i + k * 5) % returns), -6.0 - k);

            sends->setProperty ("Stem " + juce::String (i + 1), juce::var (levels));
        }

        auto* sendReturns = new juce::DynamicObject();
        sendReturns->setProperty ("returns", returnList);
        sendReturns->setProperty ("sends", juce::var (sends));

        auto* plan = new juce::DynamicObject();
        plan->setProperty ("buses", juce::var (busPlan));
        plan->setProperty ("bus_outputs", juce::var (busOutputs));
        plan->setProperty ("send_returns", juce::var (sendReturns));
        return juce::var (plan);
    }

    /** The brain's routing step: buses, then returns and sends, in one "agent routing" step. */
    void realize (Session& s)
    {
        // Opening a transaction adds no undo step by itself; one appears when a first change is
        // recorded under it. That is why repeat can count steps around this call.
        s.edit->getUndoManager().beginNewTransaction ("agent routing");
        dawsession::realizeBuses (*s.edit, s.plan["buses"], s.nodes, s.plan["bus_outputs"]);
        dawsession::realizeReturns (*s.edit, s.plan["send_returns"], s.nodes, {}, nullptr);
    }

    void build()
    {
        auto& s = session();
        s.engine = std::make_unique<te::Engine> ("QuorvelRoutingPlanBench");
        dawsession::registerNativeNodes (*s.engine);
        s.edit = te::Edit::createEdit ({ *s.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        s.plan = makePlan();

        // The names count from 1, exactly as in makePlan, because the plan refers to stems by
        // name.
        for (int i = 0; i < stems; ++i)
            dawsession::addBlankAudioTrack (*s.edit, "Stem " + juce::String (i + 1), nullptr);

        s.edit->getUndoManager().clearUndoHistory();

        // The clock starts after the engine, the plan and the stems are made, so firstMs holds the
        // realisation alone.
        const auto started = std::chrono::steady_clock::now();
        realize (s);
        s.firstMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();

        // Proves that the 20 buses and 50 returns became audio tracks beside the 330 stems;
        // without it a plan that did little could pass as a fast one.
        if (te::getAudioTracks (*s.edit).size() != totalTracks)
            throw std::runtime_error ("the plan did not make 400 tracks");

        int sends = 0;
        for (auto* track : te::getAudioTracks (*s.edit))
            for (auto* plugin : track->pluginList)
                sends += plugin->getPluginType() == "auxsend" ? 1 : 0;

        // 330 stems with ten sends make 3300 auxsend plugins, counted over the whole edit.
        if (sends != stems * sendsPerStem)
            throw std::runtime_error ("the plan did not make ten sends per stem");
    }

    void repeat()
    {
        auto& s = session();
        // Both counters are read before the plan is realised again and compared after it. A
        // difference throws, so a repeat that writes cannot pass as a timing. Needs build to have
        // run first.
        const int steps = s.edit->getUndoManager().getUndoDescriptions().size();
        const int restarts = s.edit->getNumPlaybackRestarts();
        realize (s);

        if (s.edit->getUndoManager().getUndoDescriptions().size() != steps)
            throw std::runtime_error ("an unchanged plan added an undo step");

        if (s.edit->getNumPlaybackRestarts() != restarts)
            throw std::runtime_error ("an unchanged plan restarted playback");
    }

    const bool registered = []
    {
        // The fields are, in order, the name, the set-up, the timed work, the reference and the
        // number of repeats. Registration just stores the functions; the edit is made when build
        // is called.
        benchcmp::Comparison c { "routing_plan_repeat_400_tracks_vs_one_tick",
                                 [] { build(); },
                                 [] { repeat(); },
                                 [] { std::this_thread::sleep_for (std::chrono::microseconds (33333)); },
                                 5 };
        // The edit refers to the engine, so it must go first. The session object itself stays, and
        // firstMs with it.
        c.tearDown = [] { session().edit.reset(); session().engine.reset(); };
        c.budgetOnly = "against one 30 Hz session tick; the repeat itself checks that it wrote nothing";
        c.figures = [] (double repeatMs, double)
        {
            // The harness passes in the repeat's time; the first realisation was timed in build
            // and is fetched from the session.
            const auto firstMs = session().firstMs;
            std::printf ("routing_plan_400_tracks.first_ms %.3f\n", firstMs);
            std::printf ("routing_plan_400_tracks.repeat_ms %.3f\n", repeatMs);
            std::printf ("routing_plan_400_tracks.first_over_repeat %.2f\n", repeatMs > 0 ? firstMs / repeatMs : 0.0);
            // A repeat of 3.33 ms would print about 0.1, a tenth of the tick.
            std::printf ("routing_plan_400_tracks.repeat_over_tick %.4f\n", repeatMs / tickMs);
        };
        return benchcmp::add (std::move (c));
    }();
}
