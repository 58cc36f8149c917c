// A headless session's errands one at a time: while one runs every other start is refused
// and leaves the running errand's name and the snapshot the brain holds as they were; the
// test parks end when they are let go, and the deaf park sees the session's tracks. Only an
// errand that may change the project turns a scratch folder into one, and a clip job that
// cannot reach the brain leaves its queue.

#include "daw/agent/SharedBrain.h"
#include "daw/core/brain/HousekeepingErrands.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/StandInRecord.h"

namespace core_brain_errands_detail
{
    class CoreBrainErrandsOneAtATime : public qtest::SessionTest
    {
    protected:
        void TearDown() override
        {
            if (session != nullptr)
            {
                session->errandQueues().parkEvent.signal();
                session->errands().stop (-1);
            }

            SessionTest::TearDown();
        }

        bool finish (int limitMs = 20000)
        {
            return qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, limitMs);
        }

        juce::String stored() const { return juce::JSON::toString (session->brainLink().storedEditSnapshot); }
    };
}

using namespace core_brain_errands_detail;

TEST_F (CoreBrainErrandsOneAtATime, AnErrandIsRefusedWhileAnotherRuns)
{
    setTrackCount (3);
    ASSERT_TRUE (session->startErrand ("console_park"));
    EXPECT_TRUE (session->errands().isRunning());
    const auto snapshotHeld = stored();

    for (auto* other : { "readout", "chat", "console_park", "flush_coedits" })
        EXPECT_FALSE (session->startErrand (other)) << other;

    // A refused start changes neither the errand's name nor the stored snapshot.
    EXPECT_EQ (session->errands().current, "console_park");
    EXPECT_EQ (stored(), snapshotHeld);
    EXPECT_EQ (dawcore::Errands::words (session->errands().current), "something is still finishing");

    // The park ends when its event is signalled; then the next errand may start.
    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (finish (2000));

    dawcore::housekeeping::deafParkSaw = -7;
    session->errandQueues().parkMs = 0;
    ASSERT_TRUE (session->startErrand ("console_park_deaf"));
    ASSERT_TRUE (finish());
    EXPECT_EQ (dawcore::housekeeping::deafParkSaw.load(), tracktion::engine::getAudioTracks (edit()).size());
}

TEST_F (CoreBrainErrandsOneAtATime, OnlyErrandsThatMayChangeTheProjectTurnAScratchFolderIntoOne)
{
    // No brain can be started: the errands that need one end at once.
    SharedBrain::instance().discard();
    const qtest::ScopedEnv noBrain ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
    const qtest::ScopedEnv noAutoBrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");

    struct Case { const char* errand; bool staysScratch; };
    const Case cases[] = {
        { "register", false }, { "readout", true }, { "project_peek", true }, { "drain_chat", true },
        { "flush_coedits", true }, { "set_api_key", true }, { "clear_api_key", true }, { "undo", false },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        auto scratchFolder = home().getChildFile ("Scratch" + juce::String (++n));
        ASSERT_TRUE (scratchFolder.createDirectory());
        ASSERT_TRUE (scratchFolder.getChildFile ("take.wav.txt").replaceWithText ("x"));
        auto scratch = dawcore::Session::open (*engine, scratchFolder, host);
        ASSERT_NE (scratch, nullptr);
        ASSERT_TRUE (scratch->isScratch()) << c.errand;
        ASSERT_TRUE (scratch->startErrand (c.errand)) << c.errand;
        EXPECT_EQ (scratch->isScratch(), c.staysScratch) << c.errand;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! scratch->errands().isRunning(); }, 20000)) << c.errand;
        scratch->brain().client().stop();
    }

    SharedBrain::instance().discard();
}

TEST_F (CoreBrainErrandsOneAtATime, AClipJobThatCannotReachTheBrainIsDroppedSoItIsNotStartedForever)
{
    const qtest::ScopedEnv missing ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
    SharedBrain::instance().discard();
    auto& jobs = session->clipAnalysis();
    jobs.matchKeyJobs.push_back ({ 1, "/a.wav", {}, {} });
    jobs.matchKeyJobs.push_back ({ 2, "/b.wav", {}, {} });
    jobs.pitchCorrectJobs.push_back ({});

    // Waited for without the message loop, so that nothing starts the next job meanwhile.
    ASSERT_TRUE (session->startErrand ("match_clip_key"));
    ASSERT_TRUE (session->errands().thread().waitForThreadToExit (10000));
    ASSERT_EQ (jobs.matchKeyJobs.size(), 1u);
    EXPECT_EQ (jobs.matchKeyJobs.front().clipId, 2);
    EXPECT_EQ (jobs.pitchCorrectJobs.size(), 1u);

    ASSERT_TRUE (session->startErrand ("tune_clip_notes"));
    ASSERT_TRUE (session->errands().thread().waitForThreadToExit (10000));
    EXPECT_TRUE (jobs.pitchCorrectJobs.empty());
    EXPECT_EQ (jobs.matchKeyJobs.size(), 1u);
    SharedBrain::instance().discard();
}
