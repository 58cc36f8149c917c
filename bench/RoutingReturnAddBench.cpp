// "Add FX Return" on a song of 128 tracks, each with its device chain, through the window
// and the shipped brain: from the command to the return made real in the edit, the brain's
// plan and its answer included, against one 60 Hz frame. Printed beside it: the message
// thread's own time, the command (with its fresh snapshot for the brain) and the answer's
// application.
// Against a budget, real time, which makes no result: there is no peer result to check.
#include "bench/Compare.h"
#include "daw/agent/SharedBrain.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace routing_return_add_bench
{
    namespace te = tracktion::engine;

    constexpr int returnBenchTracks = 128;
    constexpr double returnBenchFrameMs = 1000.0 / 60.0;

    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::ScopedEnv> brain, noAutoBrain;
        std::unique_ptr<DawComponent> w;
        int added = 0;
        double commandMs = 0.0, busyMs = 0.0, wholeMs = 0.0;
        bool allMade = true;
    };

    State& state()
    {
        static State s;
        return s;
    }

    double nowMs()  { return juce::Time::getMillisecondCounterHiRes(); }

    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.brain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        s.noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        SharedBrain::instance().discard();
        auto folder = s.home->home().getChildFile ("Song");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        qtest::pumpUntil ([&s] { return s.w->getEdit() != nullptr; }, 10000);
        s.w->stopSessionTimer();

        auto& edit = *s.w->getEdit();
        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        for (int i = 0; i < returnBenchTracks; ++i)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* t = dawsession::addBlankAudioTrack (edit, "Track " + juce::String (i + 1), &chain);
            s.w->trackedNodes[t->getName()] = chain;
        }

        s.w->buildTrackUI();
        s.w->ensureBrain();
    }

    /** One "Add FX Return": the command, then the message loop run until the return is in
        the edit; the message thread's busy time is what its calls took. */
    void addReturn()
    {
        auto& s = state();
        const auto name = s.added == 0 ? juce::String ("return:reverb") : "return:reverb " + juce::String (s.added + 1);
        const double start = nowMs();
        s.w->invokeCommand (dawcmd::idForKey ("return.add"), juce::JSON::parse (R"({"kind": "reverb"})"));
        const double commanded = nowMs();
        double busy = commanded - start;
        bool made = false;

        while (nowMs() - start < 30000.0)
        {
            const double before = nowMs();
            const bool ran = juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            busy += ran ? nowMs() - before : 0.0;

            if (! s.w->runThread.isThreadRunning() && s.w->trackByExactName (name) != nullptr)
            {
                made = true;
                break;
            }

            std::this_thread::yield();
        }

        s.wholeMs = nowMs() - start;
        s.commandMs = commanded - start;
        s.busyMs = busy;
        s.allMade = s.allMade && made;
        ++s.added;
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "routing_return_add_message_thread_ms", setUp, addReturn,
                                 [] { std::this_thread::sleep_for (std::chrono::microseconds ((int) (returnBenchFrameMs * 1000.0))); },
                                 5 };
        c.budgetOnly = "against one 60 Hz frame: from Add FX Return to the return made real, the brain's answer included";
        c.figures = [] (double, double)
        {
            auto& s = state();
            std::printf ("routing_return_add_message_thread_ms.tracks %d\n", returnBenchTracks);
            std::printf ("routing_return_add_message_thread_ms.command_ms %.2f\n", s.commandMs);
            std::printf ("routing_return_add_message_thread_ms.message_thread_busy_ms %.2f\n", s.busyMs);
            std::printf ("routing_return_add_message_thread_ms.whole_with_brain_ms %.2f\n", s.wholeMs);

            // Beside it, what the window's rebuild of its track views takes with nothing
            // changed (every strip and header row kept), and made again from nothing.
            const double viewsStart = nowMs();
            s.w->buildTrackUI();
            std::printf ("routing_return_add_message_thread_ms.track_views_rebuild_ms %.2f\n", nowMs() - viewsStart);

            while (! s.w->strips.isEmpty())
                s.w->strips.removeLast();

            s.w->trackHeads.reset();
            const double freshStart = nowMs();
            s.w->buildTrackUI();
            std::printf ("routing_return_add_message_thread_ms.track_views_from_nothing_ms %.2f\n", nowMs() - freshStart);
            std::printf ("routing_return_add_message_thread_ms.goal_ms %.1f\n", returnBenchFrameMs);
            std::printf ("routing_return_add_message_thread_ms.every_return_made %s\n", s.allMade ? "yes" : "no");
        };
        c.tearDown = []
        {
            auto& s = state();
            s.w.reset();
            SharedBrain::instance().discard();
            s.noAutoBrain.reset();
            s.brain.reset();
            s.home.reset();
        };
        return benchcmp::add (c);
    }();
}
