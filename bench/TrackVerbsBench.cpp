// The lane verbs' message-thread time, each against one 33.3 ms tick of the session timer:
// renaming a lane while 2000 co-edits, 1000 registrations and 1000 errand jobs wait for the
// brain (all of them carried to the new name), and deleting and duplicating a lane of a
// 400-track edit.
#include "bench/Compare.h"
#include "daw/agent/SharedBrain.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace track_verbs_bench
{
    namespace te = tracktion::engine;

    constexpr int lanes = 400, coedits = 2000, registrations = 1000, jobs = 1000;
    /** The duplicates start 10 lanes below the edit's limit of 400, so every run has room. */
    constexpr int lanesBeforeCopies = lanes - 10;
    constexpr auto tick = std::chrono::microseconds (33333);

    /** The brain path pointed at nothing while a window is open, restored afterwards. */
    struct BrainlessEnv
    {
        explicit BrainlessEnv (const juce::File& none)
            : brain ("PELVARON_DAW_BRAIN", none.getFullPathName()), noAuto ("PELVARON_DAW_NO_AUTOBRAIN", "1") {}
        qtest::ScopedEnv brain, noAuto;
    };

    std::unique_ptr<BrainlessEnv>& brainEnv()
    {
        static std::unique_ptr<BrainlessEnv> env;
        return env;
    }

    std::unique_ptr<DawComponent>& window()
    {
        static std::unique_ptr<DawComponent> w;
        return w;
    }

    bool brainLeftRunning = false;

    /** A window on blank lanes "Lane 1" … "Lane <count>", with no brain to reach. */
    void openWindow (const juce::String& name, int count = lanes)
    {
        static const juce::File brainless = qtest::makeTempFolder ("quorvel-track-verbs-bench-brain").getChildFile ("none");
        brainEnv() = std::make_unique<BrainlessEnv> (brainless);

        // The engineer is shared by every window of the process: one an earlier comparison
        // left running would take this window's co-edits.
        brainLeftRunning = SharedBrain::instance().isRunning();
        SharedBrain::instance().discard();

        auto& w = window();
        w = std::make_unique<DawComponent> (qtest::makeTempFolder ("quorvel-track-verbs-bench-" + name));
        auto& edit = *w->getEdit();

        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        for (int i = 1; i <= count; ++i)
        {
            const auto lane = "Lane " + juce::String (i);
            te::DeviceChainPlugin* chain = nullptr;

            if (dawsession::addBlankAudioTrack (edit, lane, &chain) == nullptr)
                throw std::runtime_error ("a lane could not be added");

            w->trackedNodes[lane] = chain;
            w->trackNames.add (lane);
        }

        w->chainNodeCount = (int) w->trackedNodes.size();
        edit.getUndoManager().clearUndoHistory();
    }

    void closeWindow()
    {
        window().reset();
        brainEnv().reset();
    }

    /** Lane 7 is named in every co-edit, registration and job that waits. */
    void fillQueues()
    {
        auto& w = *window();

        for (int i = 0; i < coedits; ++i)
            w.queueCoedit ("/api/set_stem?stem=Lane%20" + juce::String (i % 2 == 0 ? 7 : 8) + "&excluded=false", false);

        {
            const juce::ScopedLock sl (w.registerLock);

            for (int i = 0; i < registrations; ++i)
                w.registerQueue.add (DawComponent::registerLine ("/stems/" + juce::String (i) + ".wav", "Lane 7", {}, "Lane 7", false, 0,
                                                                 false, 0.0));
        }

        const juce::ScopedLock sl (w.routingLock);

        for (int i = 0; i < jobs; ++i)
            w.routingJobs.push_back ({ "set_bus", juce::JSON::parse (R"({"stem": "Lane 7", "stems": ["Lane 7", "Lane 9"]})") });
    }

    /** Alternates the lane's name, so every run carries all queues over. */
    bool renamed = false;

    void renameOnce()
    {
        const auto from = renamed ? juce::String ("Lead 7") : juce::String ("Lane 7");
        const auto to = renamed ? juce::String ("Lane 7") : juce::String ("Lead 7");

        if (dawsession::renameTrack (*window(), from, to, nullptr) != to)
            throw std::runtime_error ("the rename did not take");

        renamed = ! renamed;
    }

    benchcmp::SameResult renameCarried()
    {
        auto& w = *window();
        const auto name = renamed ? juce::String ("Lead%207") : juce::String ("Lane%207");
        const auto queued = w.queuedCoedits();
        int carried = 0;

        for (const auto& url : queued)
            carried += url.contains ("stem=" + name + "&") ? 1 : 0;

        auto r = benchcmp::SameResult::agree();
        r.figure ("coedits_carried", carried);
        r.figure ("coedits_queued", queued.size());
        r.figure ("brain_left_running", brainLeftRunning ? 1 : 0);

        if (carried != coedits / 2)
            r.differ ("the queued co-edits did not follow the rename");

        const juce::ScopedLock sl (w.routingLock);

        if (w.routingJobs.size() != (size_t) jobs || w.routingJobs.front().args["stem"].toString() != juce::URL::removeEscapeChars (name))
            r.differ ("the errand jobs did not follow the rename");

        return r;
    }

    int deleted = 0, duplicated = 0;

    void deleteOnce()
    {
        const auto lane = "Lane " + juce::String (lanes - deleted++);
        window()->deleteTrack (lane, true);

        if (window()->trackById (lane) != nullptr)
            throw std::runtime_error ("the lane was not deleted");
    }

    void duplicateOnce()
    {
        const auto lane = "Lane " + juce::String (1 + duplicated++);

        if (dawsession::duplicateTrackById (*window(), lane, true, false, nullptr).isEmpty())
            throw std::runtime_error ("the lane was not duplicated");
    }

    void oneTick()
    {
        std::this_thread::sleep_for (tick);
    }

    bool add (const char* name, std::function<void()> setUp, std::function<void()> op, std::function<benchcmp::SameResult()> check)
    {
        benchcmp::Comparison c { name, std::move (setUp), std::move (op), oneTick, 7 };
        c.tearDown = closeWindow;
        c.sameResult = std::move (check);
        c.budgetOnly = "against one 33.3 ms tick of the session timer";
        return benchcmp::add (std::move (c));
    }

    const bool registered = add ("track_rename_with_4000_waiting_vs_tick",
                                 [] { openWindow ("rename"); fillQueues(); }, renameOnce, renameCarried)
                         && add ("track_delete_400_tracks_vs_tick", [] { openWindow ("delete"); deleted = 0; }, deleteOnce, []
                                 {
                                     auto r = benchcmp::SameResult::agree();
                                     const auto left = te::getAudioTracks (*window()->getEdit()).size();
                                     r.figure ("lanes_left", left);
                                     if (left != lanes - deleted)
                                         r.differ ("a delete removed more or less than its lane");
                                     return r;
                                 })
                         && add ("track_duplicate_390_to_400_tracks_vs_tick", [] { openWindow ("duplicate", lanesBeforeCopies); duplicated = 0; }, duplicateOnce, []
                                 {
                                     auto r = benchcmp::SameResult::agree();
                                     const auto total = te::getAudioTracks (*window()->getEdit()).size();
                                     r.figure ("lanes", total);
                                     if (total != lanesBeforeCopies + duplicated || window()->trackById ("Lane 2") == nullptr)
                                         r.differ ("a duplicate added more or less than its copy");
                                     return r;
                                 });
}
