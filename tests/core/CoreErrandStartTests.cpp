// What an errand's start does before its thread starts, on a session no window holds, as the
// session window's start does it: an assistant's turn's fresh snapshot and chain copies, the
// standing rescue copy, and the snapshot a routing errand or an import reads.
#include "tests/support/CoreBrainFixture.h"

#include "daw/core/Recovery.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/SessionClock.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace core_errand_start_tests
{
    using ErrandStartTest = qtest::StandInBrainTest<qtest::SessionTest>;

    juce::String text (const juce::var& v) { return juce::JSON::toString (v, true); }
}

using core_errand_start_tests::ErrandStartTest;
using core_errand_start_tests::text;

class CoreErrandStart : public ErrandStartTest
{
protected:
    /** The snapshot the brain holds. */
    juce::var stored()
    {
        auto& link = session->brainLink();
        const juce::ScopedLock sl (link.snapshotLock);
        return link.storedEditSnapshot;
    }
};

TEST_F (CoreErrandStart, EachErrandsStartDoesWhatTheWindowsStartDoes)
{
    useScript (R"({"methods": {"advise": {"end": {"event": "run_done", "advice": "cut the lows"}}}})");
    ok ("track.add_blank", R"({"name": "Bass"})");
    ASSERT_TRUE (session->save());

    const struct
    {
        const char* errand;
        bool changesEdit;       // the edit holds unsaved changes when the errand starts
        bool chainsKept;        // the turn's chain copies are taken
        bool standingCopy;      // the standing rescue copy is there after the start
    } cases[] = {
        { "flush_coedits", true, false, false },     // only talks to the brain: no copy
        { "advise", true, true, false },             // a turn: fresh snapshot, chains, no copy
        { "no_such_errand", true, false, true },     // may change the project: copy taken
        { "route_stem", true, false, true },         // routing: the snapshot as the edit is now
        { "no_such_errand", false, false, false },   // nothing unsaved: the copy goes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.errand);
        session->turnStartChains().clear();

        if (c.changesEdit)
            ok ("track.add_blank", R"({"name": "Keys"})");
        else
            ASSERT_TRUE (session->save());

        // The turn's chains as they are now, to compare with its copies.
        std::map<juce::String, juce::String> chainsNow;

        for (const auto& [name, node] : dawcore::mixapply::chainNodes (*session))
            if (node != nullptr)
                chainsNow[name] = text (node->getChainVar());

        ASSERT_EQ (chainsNow.count ("master"), 1u);
        ASSERT_EQ (chainsNow.count ("Bass"), 1u);

        session->owedSnapshot().fresh = true;
        const int seqBefore = session->brainLink().snapshotSeq;
        ASSERT_TRUE (session->startErrand (c.errand));

        // What the start did is done once startErrand returns.
        const auto held = stored();
        const auto version = dawcore::recovery::editVersion (*session);
        const auto& copy = session->recovery().standingCopy;
        const bool copyTaken = copy.tree.isValid();
        const auto copyVersion = copy.version;
        const bool copyStanding = copy.standing;
        const auto kept = session->turnStartChains();

        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 60000));

        EXPECT_EQ (copyTaken, c.standingCopy);

        if (c.standingCopy)
        {
            EXPECT_EQ (copyVersion, version);
            EXPECT_TRUE (copyStanding);
        }

        if (c.chainsKept)
        {
            ASSERT_EQ (kept.size(), chainsNow.size());

            for (const auto& [name, chain] : kept)
                EXPECT_EQ (text (chain), chainsNow[name]) << name;

            // The fresh snapshot is stored stamped with the next "seq", and no fresh one is owed.
            EXPECT_EQ ((int) held.getProperty ("seq", 0), seqBefore + 1) << text (held);
            EXPECT_FALSE (session->owedSnapshot().fresh.load());
        }
        else
        {
            EXPECT_TRUE (kept.empty());
        }

        if (juce::String (c.errand) == "route_stem")
        {
            // Stored again, stamped, as the edit is now.
            EXPECT_EQ ((int) held.getProperty ("seq", 0), seqBefore + 1) << text (held);
            EXPECT_EQ (session->owedSnapshot().seenVersion, version);
            EXPECT_TRUE (text (held["tracks"]).contains ("\"Keys\""));
        }
    }
}

TEST_F (CoreErrandStart, TheStandingCopyFollowsUnsavedChangesAfterAQuietSpell)
{
    ASSERT_TRUE (session->save());
    const auto editFile = session->editFile();
    const auto& copy = session->recovery().standingCopy;
    auto& throttle = session->recovery().standingCopyThrottle;
    const juce::Identifier mark ("qorTestMark");
    auto refresh = [&] (bool forced) { dawcore::errandstart::refreshStandingCopy (*session, editFile, forced); };

    edit().state.setProperty (mark, 1, nullptr);
    edit().markAsChanged();
    refresh (true);
    ASSERT_EQ (throttle.copiesMade, 1);
    EXPECT_TRUE (copy.tree.isValid());
    EXPECT_TRUE (copy.standing);
    EXPECT_EQ ((int) copy.tree[mark], 1);

    // Unforced refreshes wait for 300 ms of quiet after a change.
    edit().state.setProperty (mark, 2, nullptr);
    const auto changedAt = juce::Time::getMillisecondCounter();
    refresh (false);
    refresh (false);
    EXPECT_EQ (throttle.copiesMade, 1);

    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        throttle.nextAllowed = 0;
        refresh (false);
        return throttle.copiesMade == 2;
    }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - changedAt, (juce::uint32) dawcore::RecoveryState::standingCopyQuietMs);
    EXPECT_EQ ((int) copy.tree[mark], 2);

    // Nothing new: no copy. No file to save to, or a render that reads the edit: no copy.
    refresh (false);
    EXPECT_EQ (throttle.copiesMade, 2);
    edit().state.setProperty (mark, 3, nullptr);
    dawcore::errandstart::refreshStandingCopy (*session, juce::File(), true);
    EXPECT_EQ (throttle.copiesMade, 2);
    session->exportRun().running = true;
    refresh (true);
    session->exportRun().running = false;
    EXPECT_EQ (throttle.copiesMade, 2);

    // Saved: the copy is dropped.
    ASSERT_TRUE (session->save());
    refresh (false);
    EXPECT_FALSE (copy.tree.isValid());
}

TEST_F (CoreErrandStart, TheClockStartsTheGrooveOrTheTuningThatWaits)
{
    useScript (R"({"methods": {"extract_clip_groove": {"result": {"ok": false, "reason": "no onsets"}},
                                "tune_clip_notes": {"result": {"ok": false, "reason": "no notes"}}}})");

    // The clock is ticked by hand here.
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();
    auto& jobs = session->clipAnalysis();

    const struct { const char* errand; bool groove; bool tune; } cases[] = {
        { "extract_clip_groove", true, false },
        { "tune_clip_notes", false, true },
        { "extract_clip_groove", true, true },   // the groove first
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.errand);
        session->errands().current.clear();

        // Jobs of no clip: each errand drops its job as it finds no clip.
        if (c.groove)
        {
            const juce::ScopedLock sl (jobs.grooveLock);
            jobs.extractGrooveJobs.push_back ({});
        }

        if (c.tune)
        {
            const juce::ScopedLock sl (jobs.tuneLock);
            jobs.pitchCorrectJobs.push_back ({});
        }

        const int asked = requestsOf (c.errand, 0).size();
        session->clock()->tick();
        EXPECT_EQ (session->errands().current, c.errand);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 60000));
        EXPECT_FALSE (jobs.waiting (c.errand)) << "the errand took its job";
        EXPECT_EQ (requestsOf (c.errand, asked + 1).size(), asked + 1) << "the brain was asked";

        // What is left starts at the next tick; then nothing waits.
        while (jobs.nextErrand().isNotEmpty())
        {
            const auto next = jobs.nextErrand();
            session->errands().current.clear();
            session->clock()->tick();
            // An errand's end may have started it already.
            ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning() && ! jobs.waiting (next); }, 60000)) << next;
        }
    }

    // Nothing waits: a tick starts nothing.
    session->errands().current.clear();
    session->clock()->tick();
    EXPECT_TRUE (session->errands().current.isEmpty());
}

TEST_F (CoreErrandStart, TheClockStartsTheKeyMatchOrTheRoutingThatWaitsAsTheWindowsTimerDoes)
{
    useScript (R"({"methods": {"match_clip_key": {"result": {"ok": false, "reason": "no key"}}}})");

    // The clock is ticked by hand here.
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();
    auto& jobs = session->clipAnalysis();
    auto& queues = session->errandQueues();

    auto routingWaits = [&]
    {
        const juce::ScopedLock sl (queues.routingLock);
        return ! queues.routingJobs.empty();
    };

    const struct { const char* first; bool keyMatch; bool routing; } cases[] = {
        { "match_clip_key", true, false },
        { "routing_job", false, true },
        { "match_clip_key", true, true },   // the key match first, the routing at a later tick
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        session->errands().current.clear();

        // A key match of no clip drops its job; a routing job of no known kind is refused.
        if (c.keyMatch)
        {
            const juce::ScopedLock sl (jobs.matchKeyLock);
            jobs.matchKeyJobs.push_back ({});
        }

        if (c.routing)
        {
            const juce::ScopedLock sl (queues.routingLock);
            queues.routingJobs.push_back ({ "frobnicate", juce::var (new juce::DynamicObject()) });
        }

        // One errand starts at the tick: the key match before the routing.
        session->clock()->tick();
        EXPECT_EQ (session->errands().current, c.first);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 60000));

        if (c.keyMatch)
            EXPECT_FALSE (jobs.waiting ("match_clip_key")) << "the errand took its job";

        // The routing that waits starts at a later tick (or at the key match's end).
        if (c.routing)
        {
            ASSERT_TRUE (qtest::pumpUntil ([&]
            {
                if (! session->errands().isRunning() && routingWaits())
                    session->clock()->tick();

                return ! session->errands().isRunning() && ! routingWaits();
            }, 60000));
            EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("unknown queued routing job: frobnicate"); }, 5000))
                << host.statusText();
        }
    }

    // Nothing waits: a tick starts nothing.
    session->errands().current.clear();
    session->clock()->tick();
    EXPECT_TRUE (session->errands().current.isEmpty());
}
