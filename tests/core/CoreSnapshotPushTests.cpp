// The snapshots a headless session hands the brain: every build takes the next "seq", a clock's
// tick builds one once the edit has been still for the quiet time, a fresh push goes to
// the brain at once with the next seq, and a rich edit's records reach it in their places.

#include "tests/support/CoreBrainFixture.h"
#include "tests/support/DrumRacks.h"

#include "daw/core/Recovery.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/project/SessionClock.h"

#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_snapshot_push_tests
{
    /** A session whose clock the test ticks itself, with the session's own build. */
    class CoreSnapshotPush : public qtest::SessionTest
    {
    protected:
        // The tests built on this fixture tick by hand and count seqs exactly, so the session's
        // own clock must not build in between. The null check comes first because the next line
        // dereferences the clock.
        void SetUp() override
        {
            SessionTest::SetUp();
            ASSERT_NE (session->clock(), nullptr);
            session->clock()->stop();
        }

        // The flag a caller passes to the build is ignored, so each call gives the same kind of
        // session build. The lambda holds the fixture by pointer and must not outlive the test.
        dawcore::snapshotpush::Build build()
        {
            return [this] (bool) { return dawcore::snapshotpush::sessionBuild (*session); };
        }

        // The time is handed in, not read, so a test steps across the quiet time by arithmetic and
        // never has to sleep.
        void tick (juce::uint32 nowMs) { dawcore::snapshotpush::tick (*session, build(), nowMs); }

        // Reads the seq inside the stored build, while seq() reads the link's counter. Comparing
        // the two shows a number that was taken without its build being stored.
        int stored() { return dawcore::brainentry::storedSnapshotSeq (*session); }
        int seq() const { return session->brainLink().snapshotSeq; }
        dawcore::SnapshotOwed& owed() { return session->owedSnapshot(); }
    };

    // The clock is left running by this fixture. A test that counts seqs stops it itself, once the
    // link is up.
    class CoreSnapshotPushBrain : public qtest::StandInBrainTest<qtest::SessionTest>
    {
    protected:
        // Tests pass 0 when they poll inside pumpUntil and 1 when they need a message to have
        // come.
        juce::Array<juce::var> editStates (int atLeast) { return requestsOf ("edit_state", atLeast); }
    };
}

using namespace core_snapshot_push_tests;

TEST_F (CoreSnapshotPush, EveryBuildTakesTheNextSeqAndTheClockBuildsInBetween)
{
    // Later numbers are counted from this one, so it does not matter how many builds opening the
    // session took.
    const int first = static_cast<int> (dawcore::snapshotpush::sessionBuild (*session)["seq"]);
    EXPECT_EQ (first, seq());

    // The clock's build: owed and quiet long enough.
    const auto now = juce::Time::getMillisecondCounter();
    // With the current version marked as seen, the tick finds no new change that would restart the
    // quiet time.
    owed().seenVersion = dawcore::recovery::editVersion (*session);
    owed().mark (false, now);
    // Set back after the mark, so the tick at now sees 1000 ms of stillness. The subtraction is
    // unsigned and stays right even if the counter wraps.
    owed().stampMs = now - 1000;
    tick (now);
    EXPECT_FALSE (owed().fresh.load());
    EXPECT_EQ (stored(), first + 1);

    // Nothing is owed at this point, yet the push still builds: it waits neither for a tick nor
    // for the quiet time.
    dawcore::snapshotpush::pushFresh (*session, build());
    EXPECT_EQ (stored(), first + 2);
    EXPECT_EQ (seq(), first + 2);
}

TEST_F (CoreSnapshotPush, TheClockWaitsForTheEditToBeStill)
{
    // Starts with nothing owed and the version seen, so the track added below is the change the
    // ticks react to.
    owed().seenVersion = dawcore::recovery::editVersion (*session);
    owed().fresh = false;
    const int before = seq();
    // Taken before the edit changes. The tick times below are offsets from it, not readings of the
    // real clock.
    const auto changedAt = juce::Time::getMillisecondCounter();

    // A change restarts the quiet time: nothing is built on the ticks right after it.
    edit().ensureNumberOfAudioTracks (tracktion::engine::getAudioTracks (edit()).size() + 1);
    tick (changedAt);
    tick (changedAt + 10);
    // After both ticks the snapshot is owed but no number has been taken.
    EXPECT_TRUE (owed().fresh.load());
    EXPECT_EQ (seq(), before);

    // Once the quiet time has passed since the change, one tick builds one snapshot; the next none.
    tick (changedAt + (juce::uint32) dawcore::snapshotpush::quietMs);
    tick (changedAt + (juce::uint32) dawcore::snapshotpush::quietMs + 10);
    // One number after two ticks: the first built and cleared fresh, so the second had nothing to
    // do.
    EXPECT_EQ (seq(), before + 1);
    EXPECT_EQ (stored(), before + 1);
    EXPECT_FALSE (owed().fresh.load());

    // 150 ms is not yet quiet enough.
    const auto markedAt = changedAt + 1000;
    // Marked by hand at a time later than the ticks above. Because nothing may be built 150 ms on,
    // this part fails if quietMs is lowered to 150 or less.
    owed().mark (true, markedAt);
    tick (markedAt + 150);
    EXPECT_EQ (seq(), before + 1);
    EXPECT_TRUE (owed().fresh.load());
}

TEST_F (CoreSnapshotPush, AStoredBuildIsRefreshedOnlyWhenTheEditMovedOn)
{
    // Brings the stored build level with the edit, whatever was stored before, to give the next
    // call a known start.
    dawcore::snapshotpush::refreshIfBehind (*session, build());
    const int first = stored();
    EXPECT_EQ (first, seq());

    dawcore::snapshotpush::refreshIfBehind (*session, build());
    EXPECT_EQ (stored(), first) << "an unchanged edit keeps its stored build";

    // Asking for one more than the present count matters: the call adds nothing when there are
    // enough tracks already.
    edit().ensureNumberOfAudioTracks (tracktion::engine::getAudioTracks (edit()).size() + 1);
    dawcore::snapshotpush::refreshIfBehind (*session, build());
    EXPECT_EQ (stored(), first + 1);
    EXPECT_EQ (dawcore::brainentry::storedSnapshotSeq (*session), seq());
}

TEST_F (CoreSnapshotPushBrain, AFreshPushIsSentAtOnceAndTakesTheNextSeq)
{
    ASSERT_TRUE (link().ensure());
    // Stopped before the seq is read, or a clock build could take seq + 1 ahead of the push.
    session->clock()->stop();
    const int seq = session->brainLink().snapshotSeq;

    session->owedSnapshot().fresh = true;
    dawcore::brainentry::pushFreshSnapshot (*session);
    EXPECT_FALSE (session->owedSnapshot().fresh.load());
    EXPECT_EQ (session->brainLink().snapshotSeq, seq + 1);

    // The push is the stored build, sent as a notification.
    juce::var sent;
    // Looks for the message by its seq, since the brain may already hold an earlier picture from
    // the clock. sent stays void until a match, and the checks below need it to be an object.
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
    EXPECT_FALSE (states[0].hasProperty ("id")) << "a notification, not a request";
    // A lower bound only, as the number of builds before the first one sent is not fixed.
    EXPECT_GE ((int) params["seq"], 1);
    EXPECT_TRUE (params["tracks"].isArray());
    EXPECT_TRUE (params["commands"].isArray());
    EXPECT_EQ (params["key"]["source"].toString(), "none");
}

TEST_F (CoreSnapshotPushBrain, TheBrainReceivesTheRecordsOfARichEditInTheirPlacesAndPadsInAStableOrder)
{
    namespace te = tracktion::engine;
    ASSERT_TRUE (link().ensure());
    // Waits for the clock's first picture before stopping it, so the edits below reach the brain
    // through the explicit pushes.
    ASSERT_FALSE (editStates (1).isEmpty());
    session->clock()->stop();

    edit().ensureNumberOfAudioTracks (3);
    auto tracks = te::getAudioTracks (edit());
    auto& drums = *tracks[0];
    drums.setName ("Drums");
    // The notes are out of order and 36 comes twice, so both the sorting and its tie-break show in
    // the result.
    qtest::drums::addDrumRack (edit(), drums, { 42, 36, 38, 36 });
    auto& fader = drums.getVolumePlugin()->volParam->getCurve();
    fader.addPoint (te::TimePosition::fromSeconds (1.0), (float) te::constants::faderUnityPosition, 0.0f, nullptr);
    drums.getClipSlotList().ensureNumberOfSlots (2);

    auto& ret = *tracks[1];
    ret.setName ("return:verb");
    auto returnPlugin = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
    dynamic_cast<te::AuxReturnPlugin&> (*returnPlugin).setBusNumber (1);
    ret.pluginList.insertPlugin (returnPlugin, 0);

    auto crush = edit().getRackList().addNewRackType();
    crush->setName ("Crush");
    crush->createMacroParameter();
    tracks[2]->setName ("Keys");
    tracks[2]->pluginList.insertPlugin (te::RackInstance::create (*crush), 0);

    // Answers the params of the edit_state with that seq, or a void var after 5 seconds, so
    // callers assert isObject before reading it.
    const auto pushed = [this] (int seq)
    {
        juce::var sent;
        qtest::pumpUntil ([&]
        {
            for (const auto& state : editStates (0))
                if ((int) state["params"]["seq"] == seq)
                    sent = state["params"];

            return sent.isObject();
        }, 5000);
        return sent;
    };

    dawcore::brainentry::pushFreshSnapshot (*session);
    const auto params = pushed (session->brainLink().snapshotSeq);
    ASSERT_TRUE (params.isObject());

    // What crossed the socket is the session's own build, key for key and in order.
    auto json = [] (const juce::var& v) { return juce::JSON::toString (v, true); };
    {
        const juce::ScopedLock sl (session->brainLink().snapshotLock);
        // Compared as text because juce compares object vars by identity, and because the text
        // also shows the order of the keys.
        EXPECT_EQ (json (params), json (session->brainLink().storedEditSnapshot));
    }

    // Answers a void var when no track has the name.
    auto recordNamed = [&params] (const juce::String& name)
    {
        for (auto& t : *params["tracks"].getArray())
            if (t["name"].toString() == name)
                return t;
        return juce::var();
    };

    const auto drumRecord = recordNamed ("Drums");
    ASSERT_TRUE (drumRecord.isObject());
    juce::StringArray keys;
    for (auto& p : drumRecord.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    EXPECT_EQ (drumRecord["instrument"].toString(), "drum_rack");
    // A + 1 asks for direct neighbours, while the LT check only asks for an earlier place.
    EXPECT_EQ (keys.indexOf ("drum_rack") + 1, keys.indexOf ("output"));
    EXPECT_GE (keys.indexOf ("automation"), 0);
    EXPECT_LT (keys.indexOf ("clips"), keys.indexOf ("clip_slots"));
    EXPECT_EQ (keys.indexOf ("plugins") + 1, keys.indexOf ("clips"));

    // Pads by note, equal notes by chain: the chains were made 42, 36, 38, 36.
    juce::StringArray pads;
    for (auto& pad : *drumRecord["drum_rack"].getArray())
        pads.add (pad["note"].toString() + "/" + pad["chain"].toString());
    // Each entry is note/chain with chains counted from 0: 42 was made first and is chain 0, and
    // the two 36s are chains 1 and 3.
    EXPECT_EQ (pads.joinIntoString (" "), "36/1 36/3 38/2 42/0");

    // The expected text goes through parse and toString as well, so spacing cannot make the two
    // sides differ.
    EXPECT_EQ (json (drumRecord["clip_slots"]), json (juce::JSON::parse (R"([{"scene": 0}, {"scene": 1}])")));
    ASSERT_TRUE (drumRecord["automation"].isArray());
    EXPECT_EQ (drumRecord["automation"].size(), 1);

    const auto keysRecord = recordNamed ("Keys");
    ASSERT_TRUE (keysRecord.isObject());
    EXPECT_EQ (keysRecord["plugins"][0]["rack"].toString(), "Crush");

    bool rackListed = false;
    for (auto& r : *params["racks"].getArray())
        rackListed = rackListed || r["name"].toString() == "Crush";
    EXPECT_TRUE (rackListed) << json (params["racks"]);

    // A second build of the unchanged edit lists the pads alike.
    dawcore::brainentry::pushFreshSnapshot (*session);
    // The second push has its own seq, so this finds the new message and not the first one again.
    const auto again = pushed (session->brainLink().snapshotSeq);
    ASSERT_TRUE (again.isObject());
    for (auto& t : *again["tracks"].getArray())
        if (t["name"].toString() == "Drums")
            EXPECT_EQ (json (t["drum_rack"]), json (drumRecord["drum_rack"]));
}
