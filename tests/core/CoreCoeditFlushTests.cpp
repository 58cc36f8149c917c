// When the brain is owed a flush of what it has not heard (coedits::flushWanted, the one rule the
// session's clock and the session window's timer both ask): never while the brain is down, where
// the co-edits wait in the queue and no errand starts the brain for them, and on a brain that is
// up for co-edits or a greeting in a project and for stale chains anywhere, the clock then
// handing the co-edits to the stand-in brain; and the clock's other follow-ups, queued jobs
// started one at a time (a key match before the routing queued behind a turn), as the window's
// timer starts them (tests/app/AppBrainErrandsTests.cpp).
#include "daw/core/BrainLinkState.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/project/SessionClock.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/CoreNoBrainFixture.h"
#include "tests/support/StandInCoedits.h"

namespace core_coedit_flush_tests
{
    const juce::String url ("/api/set_stem?stem=Vox&muted=true");

    /** What the brain may be owed: queued co-edits, stale chains, a greeting. */
    struct Owed { const char* what; bool coedit, stale, hello; };

    const Owed owedCases[] = {
        { "nothing", false, false, false },
        { "a co-edit", true, false, false },
        { "stale chains", false, true, false },
        { "a greeting", false, false, true },
        { "all of them", true, true, true },
    };

    void owe (dawcore::Session& session, const Owed& c)
    {
        auto& link = session.brain();
        {
            const juce::ScopedLock sl (link.coeditLock);
            link.coeditQueue.clear();

            if (c.coedit)
                link.coeditQueue.add (url);
        }

        session.mixResults().chainsStale = c.stale;
        link.helloOwed = c.hello;
    }

    /** Ticks the session's follow-ups for twice the flush's wait. */
    void tickPastTheFlushWait (dawcore::Session& session)
    {
        for (int t = 0; t <= 2 * dawcore::BrainLinkState::coeditFlushAfterTicks; t += dawcore::SessionClock::tickSpan)
        {
            session.clock()->tickFlush();
            EXPECT_FALSE (session.errands().isRunning()) << "no errand starts for a brain that is down";
        }
    }

    using DownTest = qtest::WithoutBrain<qtest::SessionTestWith<qtest::ErrandHost>>;
    using UpTest = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;
}

using namespace core_coedit_flush_tests;

class CoreCoeditFlushDown : public DownTest {};
class CoreCoeditFlushUp : public UpTest {};

TEST_F (CoreCoeditFlushDown, ABrainThatIsDownIsOwedNoFlushAndItsCoeditsWaitInTheQueue)
{
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();
    ASSERT_FALSE (session->isScratch());
    ASSERT_FALSE (session->brain().isUp());
    const int startsBefore = SharedBrain::instance().getStartCount();

    for (const auto& c : owedCases)
    {
        SCOPED_TRACE (c.what);
        owe (*session, c);
        EXPECT_FALSE (dawcore::coedits::flushWanted (*session));
    }

    // All of them owed: the ticks start nothing, and the co-edit is still there for the link.
    tickPastTheFlushWait (*session);
    EXPECT_EQ (session->brain().queued(), juce::StringArray (url));
    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore);
    EXPECT_FALSE (host.saw (juce::String::fromUTF8 ("starting the engineer\xe2\x80\xa6"))) << host.statusText();
}

TEST_F (CoreCoeditFlushUp, ABrainThatIsUpIsOwedAFlushAndTheClockHandsItTheWaitingCoedits)
{
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();
    ASSERT_TRUE (link().ensure()) << host.statusText();

    // (what is owed, in a project, in a scratch folder)
    for (const auto& [c, inProject, inScratch] : { std::tuple { owedCases[0], false, false },
                                                   { owedCases[1], true, false },
                                                   { owedCases[2], true, true },
                                                   { owedCases[3], true, false },
                                                   { owedCases[4], true, true } })
    {
        SCOPED_TRACE (c.what);
        owe (*session, c);
        EXPECT_EQ (dawcore::coedits::flushWanted (*session), inProject);

        session->opening().scratch = true;
        EXPECT_EQ (dawcore::coedits::flushWanted (*session), inScratch) << "in a scratch folder";
        session->opening().scratch = false;
    }

    // A co-edit waits: the clock's ticks start the flush and the brain receives it.
    owe (*session, owedCases[1]);
    const auto received = [&]
    {
        for (const auto& urls : qtest::standInCoeditRequests (recordFile))
            if (urls.contains (url))
                return true;

        return false;
    };

    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        if (! session->errands().isRunning())
            session->clock()->tickFlush();

        return received();
    }, 20000)) << host.statusText();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return session->brain().queued().isEmpty() && ! session->errands().isRunning(); }, 10000));
}

TEST_F (CoreCoeditFlushUp, TheClockStartsQueuedJobsOneAtATime)
{
    runErrandToEnd ("flush_coedits");
    recordFile.deleteFile();

    {
        auto& jobs = session->clipAnalysis();
        const juce::ScopedLock sl (jobs.matchKeyLock);
        jobs.matchKeyJobs.push_back ({ 5, "/songs/bass.wav", "A", "minor" });
    }
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ "add_return", juce::JSON::parse (R"({"kind": "reverb"})") });
    }

    const auto methods = [&]
    {
        juce::StringArray names;

        for (const auto& line : qtest::standInReceived (recordFile))
            if (line["method"].isString())
                names.add (line["method"].toString());

        return names;
    };

    ASSERT_TRUE (qtest::pumpUntil ([&] { return methods().contains ("add_return") && ! session->errands().isRunning(); }, 20000))
        << methods().joinIntoString (",");

    const auto sent = methods();
    EXPECT_LT (sent.indexOf ("match_clip_key"), sent.indexOf ("add_return")) << sent.joinIntoString (",");
    const auto match = qtest::standInRequests (recordFile, "match_clip_key");
    ASSERT_FALSE (match.isEmpty());
    EXPECT_EQ (match[0]["path"].toString(), "/songs/bass.wav");
    EXPECT_EQ (match[0]["target_tonic"].toString(), "A");
    EXPECT_EQ (match[0]["target_mode"].toString(), "minor");
    const auto added = qtest::standInRequests (recordFile, "add_return");
    ASSERT_FALSE (added.isEmpty());
    EXPECT_EQ (added[0]["kind"].toString(), "reverb");
    EXPECT_FALSE (session->clipAnalysis().waiting ("match_clip_key"));
    const juce::ScopedLock sl (session->errandQueues().routingLock);
    EXPECT_TRUE (session->errandQueues().routingJobs.empty());
}
