// The snapshots a headless session hands the brain: every build takes the next "seq", a clock's
// tick builds one once the edit has been still for the quiet time, and a fresh push goes to
// the brain at once with the next seq.

#include "tests/support/CoreBrainFixture.h"

#include "daw/core/Recovery.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/project/SessionClock.h"

#include "engine/model/EditTracks.h"

namespace core_snapshot_push_tests
{
    /** A session whose clock the test ticks itself, with the session's own build. */
    class CoreSnapshotPush : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            ASSERT_NE (session->clock(), nullptr);
            session->clock()->stop();
        }

        dawcore::snapshotpush::Build build()
        {
            return [this] (bool) { return dawcore::snapshotpush::sessionBuild (*session); };
        }

        void tick (juce::uint32 nowMs) { dawcore::snapshotpush::tick (*session, build(), nowMs); }

        int stored() { return dawcore::brainentry::storedSnapshotSeq (*session); }
        int seq() const { return session->brainLink().snapshotSeq; }
        dawcore::SnapshotOwed& owed() { return session->owedSnapshot(); }
    };

    class CoreSnapshotPushBrain : public qtest::StandInBrainTest<qtest::SessionTest>
    {
    protected:
        juce::Array<juce::var> editStates (int atLeast) { return requestsOf ("edit_state", atLeast); }
    };
}

using namespace core_snapshot_push_tests;

TEST_F (CoreSnapshotPush, EveryBuildTakesTheNextSeqAndTheClockBuildsInBetween)
{
    const int first = static_cast<int> (dawcore::snapshotpush::sessionBuild (*session)["seq"]);
    EXPECT_EQ (first, seq());

    // The clock's build: owed and quiet long enough.
    const auto now = juce::Time::getMillisecondCounter();
    owed().seenVersion = dawcore::recovery::editVersion (*session);
    owed().mark (false, now);
    owed().stampMs = now - 1000;
    tick (now);
    EXPECT_FALSE (owed().fresh.load());
    EXPECT_EQ (stored(), first + 1);

    dawcore::snapshotpush::pushFresh (*session, build());
    EXPECT_EQ (stored(), first + 2);
    EXPECT_EQ (seq(), first + 2);
}

TEST_F (CoreSnapshotPush, TheClockWaitsForTheEditToBeStill)
{
    owed().seenVersion = dawcore::recovery::editVersion (*session);
    owed().fresh = false;
    const int before = seq();
    const auto changedAt = juce::Time::getMillisecondCounter();

    // A change restarts the quiet time: nothing is built on the ticks right after it.
    edit().ensureNumberOfAudioTracks (tracktion::engine::getAudioTracks (edit()).size() + 1);
    tick (changedAt);
    tick (changedAt + 10);
    EXPECT_TRUE (owed().fresh.load());
    EXPECT_EQ (seq(), before);

    // Once the quiet time has passed since the change, one tick builds one snapshot; the next none.
    tick (changedAt + (juce::uint32) dawcore::snapshotpush::quietMs);
    tick (changedAt + (juce::uint32) dawcore::snapshotpush::quietMs + 10);
    EXPECT_EQ (seq(), before + 1);
    EXPECT_EQ (stored(), before + 1);
    EXPECT_FALSE (owed().fresh.load());

    // 150 ms is not yet quiet enough.
    const auto markedAt = changedAt + 1000;
    owed().mark (true, markedAt);
    tick (markedAt + 150);
    EXPECT_EQ (seq(), before + 1);
    EXPECT_TRUE (owed().fresh.load());
}

TEST_F (CoreSnapshotPush, AStoredBuildIsRefreshedOnlyWhenTheEditMovedOn)
{
    dawcore::snapshotpush::refreshIfBehind (*session, build());
    const int first = stored();
    EXPECT_EQ (first, seq());

    dawcore::snapshotpush::refreshIfBehind (*session, build());
    EXPECT_EQ (stored(), first) << "an unchanged edit keeps its stored build";

    edit().ensureNumberOfAudioTracks (tracktion::engine::getAudioTracks (edit()).size() + 1);
    dawcore::snapshotpush::refreshIfBehind (*session, build());
    EXPECT_EQ (stored(), first + 1);
    EXPECT_EQ (dawcore::brainentry::storedSnapshotSeq (*session), seq());
}

TEST_F (CoreSnapshotPushBrain, AFreshPushIsSentAtOnceAndTakesTheNextSeq)
{
    ASSERT_TRUE (link().ensure());
    session->clock()->stop();
    const int seq = session->brainLink().snapshotSeq;

    session->owedSnapshot().fresh = true;
    dawcore::brainentry::pushFreshSnapshot (*session);
    EXPECT_FALSE (session->owedSnapshot().fresh.load());
    EXPECT_EQ (session->brainLink().snapshotSeq, seq + 1);

    // The push is the stored build, sent as a notification.
    juce::var sent;
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        for (const auto& state : editStates (0))
            if ((int) state["params"]["seq"] == seq + 1)
                sent = state;

        return sent.isObject();
    }, 5000));
    EXPECT_FALSE (sent.hasProperty ("id"));
    EXPECT_TRUE (sent["params"]["tracks"].isArray());
    EXPECT_EQ (dawcore::brainentry::storedSnapshotSeq (*session), seq + 1);
}

TEST_F (CoreSnapshotPushBrain, TheSessionsClockSendsItsFirstPictureOnceTheEditIsStill)
{
    ASSERT_TRUE (link().ensure());

    // The opened edit is owed its first picture: the clock builds and sends it.
    const auto states = editStates (1);
    ASSERT_FALSE (states.isEmpty());
    const auto& params = states[0]["params"];
    EXPECT_GE ((int) params["seq"], 1);
    EXPECT_TRUE (params["tracks"].isArray());
    EXPECT_EQ (params["key"]["source"].toString(), "none");
}
