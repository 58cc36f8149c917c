// The routing an undo or redo left, reported by a headless session as its undo reports it:
// the co-edits the real stand-in brain receives as one "coedit" request, and the notice about
// tracks playing where nothing routed them, said with the brain's next readout (which the
// flush after the undo asks for, as the window's does) and said once.
#include "daw/app/StoredIds.h"
#include "daw/core/UndoRouting.h"
#include "daw/core/brain/MixApply.h"
#include "daw/session/DawTrackRouting.h"
#include "tests/core/CoreRoutingFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInCoedits.h"

namespace core_undo_routing_tests
{
    juce::var json (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }

    /** The brain's readout as it is after an undo: it knows the stems (so it asks for no
        registrations of its own) and brings the routing record the session holds. */
    const char* const knowingReadout = R"({"methods":{"boot_sync":{"result":{"chains":{},"strip":{"Kick":{},"Snare":{},"Vox":{}},
        "buses":{},"bus_outputs":{},"send_returns":{},"routing_uids":{},"tempo_map":[],"moves":[],"notes":[],"cost_usd":0}}}})";

    /** The notice of one track left playing into Snare. */
    juce::String oneLeft()
    {
        return juce::String::fromUTF8 ("\xe2\x9a\xa0 the undo left 1 track playing where nothing routed it "
                                       "(Kick \xe2\x86\x92 Snare) \xe2\x80\x94 put back where the session has it");
    }

    /** The routing song with the stand-in brain; each case makes the song afresh. */
    class CoreUndoRouting : public qtest::WithStandInBrain<core_routing::RoutingSessionTest>
    {
    protected:
        void settle()
        {
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
        }

        /** Waits until what was posted to the message thread before now has run. */
        void drainMessages()
        {
            bool drained = false;
            juce::MessageManager::callAsync ([&drained] { drained = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&drained] { return drained; }, 5000));
        }

        /** How many status lines said the text. */
        int saidTimes (const juce::String& text) const
        {
            const juce::ScopedLock sl (host.lock);
            int n = 0;

            for (const auto& line : host.lines)
                n += line.contains (text) ? 1 : 0;

            return n;
        }

        void noteRouting (const char* member, const char* value)
        {
            dawcore::mixapply::noteBrainRouting (*session, { { member, json (value) } });
        }

        /** The co-edits the brain got for one reconciliation, after its flush ended (none: empty). */
        juce::StringArray reconciled()
        {
            settle();
            recordFile.deleteFile();
            dawcore::undorouting::reconcile (*session);
            settle();
            const auto requests = qtest::standInCoeditRequests (recordFile);
            EXPECT_LE (requests.size(), 1u) << "the co-edits travel in one request";
            return requests.empty() ? juce::StringArray() : requests.front();
        }
    };
}

using namespace core_undo_routing_tests;

TEST_F (CoreUndoRouting, TheRoutingReportTellsTheBrainWhatTheUndoChangedInQueueOrder)
{
    const char* const drums = R"({"buses":{"Drums":["Kick","Snare"]}})";

    /** A plan realised (and undone when asked), the bus's own uid, the brain's record, and
        whatever else the case needs. */
    struct Case
    {
        const char* name;
        const char* plan;
        bool undone;
        const char* busUid;
        const char* brainBuses;
        const char* brainUids;
        std::function<void()> more;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "the creation of a bus the brain still lists was undone", drums, true, "",
          R"({"Drums":["Kick","Snare"]})", R"({"bus:Drums":"u-drums"})", {},
          { R"({"change": "remove_routing", "kind": "bus", "id": "Drums", "uid": "u-drums"})",
            R"({"change": "route_stem", "stem": "Kick", "bus": ""})", R"({"change": "route_stem", "stem": "Snare", "bus": ""})" } },

        { "a bus deletion was undone", drums, false, "own-uid", "{}", "{}", {},
          { R"({"change": "restore_routing", "kind": "bus", "id": "Drums", "uid": "own-uid"})",
            R"({"change": "route_stem", "stem": "Kick", "bus": "bus:Drums"})",
            R"({"change": "route_stem", "stem": "Snare", "bus": "bus:Drums"})" } },

        { "a bus whose uid changed on both sides", drums, false, "new",
          R"({"Drums":["Kick","Snare"]})", R"({"bus:Drums":"old"})", {},
          { R"({"change": "restore_routing", "kind": "bus", "id": "Drums", "uid": "new"})" } },

        { "a send just above the floor and one below it",
          R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6},"Kick":{"A":-6}}}})", false, "", "", "",
          [this]
          {
              ASSERT_TRUE (dawcore::routingops::wireSend (*session, track ("Vox"), "A", -59.9));
              ASSERT_TRUE (dawcore::routingops::wireSend (*session, track ("Kick"), "A", -70.0));
              noteRouting ("send_returns", R"({"returns":[{"id":"A"}],"sends":{"Vox":{"A":-60},"Kick":{"A":-60}}})");
          },
          { R"({"change": "set_send", "source": "Vox", "return": "A", "gain_db": -59.9})" } },

        { "a track that plays into the null sink is never routed as a stem", drums, false, "",
          R"({"Drums":["Kick","Snare","Vox"]})", "{}",
          [this]
          {
              dawsession::setTrackOutputTarget (*track ("Kick"), "sends_only", nullptr);
              dawsession::reconcileTrackOutputs (edit());
              ASSERT_EQ (destinationOf ("Kick"), dawsession::nullSinkName);
          },
          { R"({"change": "route_stem", "stem": "Vox", "bus": ""})" } },
    };

    bool first = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each case on a song of its own.
        if (! first)
        {
            settle();
            TearDown();
            SetUp();
            ASSERT_FALSE (HasFatalFailure());
        }

        first = false;
        realize (c.plan);

        if (c.undone)
            edit().undo();

        if (*c.busUid != 0)
            track ("bus:Drums")->state.setProperty (storedids::routingUid, c.busUid, nullptr);

        if (*c.brainBuses != 0)
            noteRouting ("buses", c.brainBuses);

        if (*c.brainUids != 0)
            noteRouting ("routing_uids", c.brainUids);

        if (c.more != nullptr)
            c.more();

        EXPECT_EQ (reconciled().joinIntoString ("\n"), c.expected.joinIntoString ("\n"));
        EXPECT_TRUE (session->mixResults().resyncNotice.isEmpty());
        EXPECT_TRUE (session->brain().queued().isEmpty());
    }
}

TEST_F (CoreUndoRouting, ATrackLeftPlayingIntoAPlainTrackIsSaidWithTheNextReadoutOnceAndNeverTwice)
{
    useScript (knowingReadout);
    track ("Kick")->getOutput().setOutputToTrack (track ("Snare"));
    dawcore::mixapply::noteBrainRouting (*session, { { "buses", json ("{}") }, { "send_returns", json ("{}") } });

    // Nothing to send; the flush reads the chains the undo left stale again, and their
    // readout says it.
    EXPECT_TRUE (reconciled().isEmpty());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (oneLeft()); }, 5000)) << host.statusText();
    EXPECT_EQ (requestsOf ("boot_sync").size(), 1);
    EXPECT_TRUE (session->mixResults().resyncNotice.isEmpty()) << "said once";
    EXPECT_FALSE (session->mixResults().chainsStale.load());
    EXPECT_TRUE (session->brain().queued().isEmpty());

    // The same undo again: nothing new to say, nothing to send, no errand started.
    dawcore::undorouting::reconcile (*session);
    EXPECT_FALSE (session->errands().isRunning());
    EXPECT_TRUE (session->mixResults().resyncNotice.isEmpty());
    EXPECT_FALSE (session->mixResults().chainsStale.load());
    EXPECT_TRUE (session->brain().queued().isEmpty());

    // Another undo leaves a second track so: the words follow the count.
    track ("Vox")->getOutput().setOutputToTrack (track ("Snare"));
    dawcore::undorouting::reconcile (*session);
    const auto two = juce::String::fromUTF8 ("\xe2\x9a\xa0 the undo left 2 tracks playing where nothing routed them "
                                             "(Kick \xe2\x86\x92 Snare, Vox \xe2\x86\x92 Snare) \xe2\x80\x94 put back where the session has them");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (two); }, 5000)) << host.statusText();
    settle();
}

TEST_F (CoreUndoRouting, AHeadlessUndoAndRedoReportTheRoutingTheyLeft)
{
    // The brain lists the bus the plan made; the undo takes the bus away, the redo brings it
    // back: each step's report reaches the brain as the command runs it, with no window.
    realize (R"({"buses":{"Drums":["Kick","Snare"]}})");
    track ("bus:Drums")->state.setProperty (storedids::routingUid, "u-drums", nullptr);
    noteRouting ("buses", R"({"Drums":["Kick","Snare"]})");
    noteRouting ("routing_uids", R"({"bus:Drums":"u-drums"})");

    auto stepped = [this] (const char* key)
    {
        settle();
        recordFile.deleteFile();
        ok (key);
        settle();
        juce::StringArray all;

        for (auto& request : qtest::standInCoeditRequests (recordFile))
            all.addArray (request);

        return all;
    };

    const auto undone = stepped ("edit.undo");
    ASSERT_EQ (track ("bus:Drums"), nullptr);

    for (const auto* entry : { R"({"change": "remove_routing", "kind": "bus", "id": "Drums", "uid": "u-drums"})",
                               R"({"change": "route_stem", "stem": "Kick", "bus": ""})",
                               R"({"change": "route_stem", "stem": "Snare", "bus": ""})" })
        EXPECT_TRUE (undone.contains (entry)) << entry << "\n" << undone.joinIntoString ("\n");

    // The brain's record now lacks the bus (its answer to the co-edits); the redo restores it.
    noteRouting ("buses", "{}");
    noteRouting ("routing_uids", "{}");
    const auto redone = stepped ("edit.redo");
    ASSERT_NE (track ("bus:Drums"), nullptr);

    for (const auto* entry : { R"({"change": "restore_routing", "kind": "bus", "id": "Drums", "uid": "u-drums"})",
                               R"({"change": "route_stem", "stem": "Kick", "bus": "bus:Drums"})",
                               R"({"change": "route_stem", "stem": "Snare", "bus": "bus:Drums"})" })
        EXPECT_TRUE (redone.contains (entry)) << entry << "\n" << redone.joinIntoString ("\n");
}

TEST_F (CoreUndoRouting, AHeadlessUndoLeavingATrackInAPlainTrackSaysSoOnce)
{
    useScript (knowingReadout);
    dawcore::mixapply::noteBrainRouting (*session, { { "buses", json ("{}") }, { "send_returns", json ("{}") } });
    track ("Kick")->getOutput().setOutputToTrack (track ("Snare"));

    ok ("track.add_blank", R"({"name": "Pad"})");
    ok ("edit.undo");
    settle();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (oneLeft()); }, 5000)) << host.statusText();
    EXPECT_FALSE (session->mixResults().chainsStale.load());

    // The redo leaves the same mismatch: nothing new is said.
    const int said = saidTimes (oneLeft());
    ok ("edit.redo");
    settle();
    drainMessages();
    EXPECT_TRUE (session->mixResults().resyncNotice.isEmpty());
    EXPECT_EQ (saidTimes (oneLeft()), said);
}
