// What an undo or redo leaves beside the edit, called directly as the undo command calls
// it: the routing report the real stand-in brain receives as one "coedit" request, the
// notice about tracks playing where nothing routed them, the stems taken out and brought
// back, and the focus and the chain nodes after a track went.
#include "daw/app/StoredIds.h"
#include "daw/session/DawTrackRouting.h"
#include "tests/app/AppRoutingFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

namespace
{
    using namespace app_routing;

    /** The co-edits of every "coedit" request the stand-in received, one list per request. */
    std::vector<juce::StringArray> undoCoeditRequests (const juce::File& record)
    {
        std::vector<juce::StringArray> requests;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "coedit")
                if (auto* list = line["params"]["urls"].getArray())
                {
                    juce::StringArray urls;

                    // A routing change arrives as an object: written as the window queues it.
                    for (auto& url : *list)
                        urls.add (url.isObject() ? juce::JSON::toString (url, true) : url.toString());

                    requests.push_back (urls);
                }

        return requests;
    }

    juce::var undoJson (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }

    class AppUndoFollowUp : public AppStandInBrainTest
    {
    protected:
        Song song;

        void SetUp() override
        {
            AppStandInBrainTest::SetUp();
            ASSERT_TRUE (script.replaceWithText ("{}"));
            fresh();
        }

        void TearDown() override
        {
            settle();
            song.w.reset();
            AppStandInBrainTest::TearDown();
        }

        /** A new window on a new song (Kick, Snare, Vox), its timer still. */
        void fresh()
        {
            if (song.w != nullptr)
                settle();

            song.w.reset();
            song.make (folderInHome ("Song " + juce::String (++songs)), folderInHome ("audio"));
            song.w->stopSessionTimer();
        }

        void settle()
        {
            if (song.w != nullptr)
                ASSERT_TRUE (qtest::pumpUntil ([this] { return ! song.w->runThread.isThreadRunning(); }, 20000));
        }

        DawComponent& window() { return *song.w; }

        /** The co-edits the brain got for one call, after its flush ended (none: empty). */
        juce::StringArray coeditsOf (const std::function<void()>& call)
        {
            settle();
            record.deleteFile();
            call();
            settle();
            const auto requests = undoCoeditRequests (record);
            EXPECT_LE (requests.size(), 1u) << "the co-edits travel in one request";
            return requests.empty() ? juce::StringArray() : requests.front();
        }

        int songs = 0;
    };
}

//==============================================================================
TEST_F (AppUndoFollowUp, TheRoutingReportTellsTheBrainWhatTheUndoChangedInQueueOrder)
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
        std::function<void (Song&)> more;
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
          [] (Song& s)
          {
              ASSERT_TRUE (s.w->wireAuxSendNative (s.track ("Vox"), "A", -59.9));
              ASSERT_TRUE (s.w->wireAuxSendNative (s.track ("Kick"), "A", -70.0));
              s.w->noteBrainRouting ({ { "send_returns", undoJson (R"({"returns":[{"id":"A"}],"sends":{"Vox":{"A":-60},"Kick":{"A":-60}}})") } });
          },
          { R"({"change": "set_send", "source": "Vox", "return": "A", "gain_db": -59.9})" } },

        { "a track that plays into the null sink is never routed as a stem", drums, false, "",
          R"({"Drums":["Kick","Snare","Vox"]})", "{}",
          [] (Song& s)
          {
              dawsession::setTrackOutputTarget (*s.track ("Kick"), "sends_only", nullptr);
              dawsession::reconcileTrackOutputs (s.edit());
              ASSERT_EQ (s.destinationOf ("Kick"), dawsession::nullSinkName);
          },
          { R"({"change": "route_stem", "stem": "Vox", "bus": ""})" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fresh();
        song.realize (c.plan);

        if (c.undone)
            song.edit().undo();

        if (*c.busUid != 0)
            song.track ("bus:Drums")->state.setProperty (storedids::routingUid, c.busUid, nullptr);

        if (*c.brainBuses != 0)
            window().noteBrainRouting ({ { "buses", undoJson (c.brainBuses) } });

        if (*c.brainUids != 0)
            window().noteBrainRouting ({ { "routing_uids", undoJson (c.brainUids) } });

        if (c.more != nullptr)
            c.more (song);

        EXPECT_EQ (coeditsOf ([this] { window().reconcileRoutingAfterUndo(); }).joinIntoString ("\n"), c.expected.joinIntoString ("\n"));
        EXPECT_TRUE (window().resyncNotice.isEmpty());
        EXPECT_TRUE (window().queuedCoedits().isEmpty());
    }
}

TEST_F (AppUndoFollowUp, ATrackLeftPlayingIntoAPlainTrackIsNoticedOnceAndNeverTwice)
{
    // The brain's readout knows the stems (so it asks for no registrations of its own) and
    // brings the routing record the window holds.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"boot_sync":{"result":{"chains":{},"strip":{"Kick":{},"Snare":{},"Vox":{}},
        "buses":{},"bus_outputs":{},"send_returns":{},"routing_uids":{},"tempo_map":[],"moves":[],"notes":[],"cost_usd":0}}}})"));
    SharedBrain::instance().discard();
    auto& w = window();
    song.track ("Kick")->getOutput().setOutputToTrack (song.track ("Snare"));
    w.noteBrainRouting ({ { "buses", undoJson (R"({})") }, { "send_returns", undoJson (R"({})") } });
    const auto notice = juce::String::fromUTF8 ("\xe2\x9a\xa0 the undo left 1 track playing where nothing routed it "
                                                "(Kick \xe2\x86\x92 Snare) \xe2\x80\x94 put back where the session has it");

    EXPECT_TRUE (coeditsOf ([&w] { w.reconcileRoutingAfterUndo(); }).isEmpty());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w.statusText == notice; }, 5000)) << w.statusText;
    EXPECT_EQ (w.statusText, notice) << "shown with the brain's next readout";
    EXPECT_TRUE (w.resyncNotice.isEmpty());

    // The same undo again: nothing new to say, nothing to send.
    record.deleteFile();
    w.reconcileRoutingAfterUndo();
    EXPECT_FALSE (w.runThread.isThreadRunning());
    EXPECT_TRUE (w.resyncNotice.isEmpty());
    EXPECT_FALSE (w.chainsStale.load());
    EXPECT_TRUE (w.queuedCoedits().isEmpty());

    // Another undo leaves a second track so: the words follow the count.
    song.track ("Vox")->getOutput().setOutputToTrack (song.track ("Snare"));
    w.reconcileRoutingAfterUndo();
    EXPECT_EQ (w.resyncNotice,
               juce::String::fromUTF8 ("\xe2\x9a\xa0 the undo left 2 tracks playing where nothing routed them "
                                       "(Kick \xe2\x86\x92 Snare, Vox \xe2\x86\x92 Snare) \xe2\x80\x94 put back where the session has them"));
}

TEST_F (AppUndoFollowUp, AnUndoThatRemovesTheFocusedTrackFallsBackToTheMaster)
{
    auto& w = window();
    auto& edit = song.edit();
    edit.getUndoManager().beginNewTransaction ("add track");
    te::DeviceChainPlugin* chain = nullptr;
    auto* pad = dawsession::addBlankAudioTrack (edit, "Pad", &chain);
    ASSERT_NE (pad, nullptr);
    w.trackedNodes["Pad"] = chain;
    w.brainStemNames.add ("Pad");
    w.focusNode ("Pad");
    ASSERT_EQ (w.selectionManager.getSelectedObject (0), pad);
    ASSERT_NE (w.nodeForTrack ("Pad"), nullptr);

    const auto before = w.stemTrackNames();
    edit.getUndoManager().beginNewTransaction();
    edit.undo();

    EXPECT_EQ (coeditsOf ([&] { w.healAndTellBrainAfterUndo (before); }), juce::StringArray ("/api/set_stem?stem=Pad&excluded=true"));
    EXPECT_EQ (w.focusedNode, "master");
    EXPECT_EQ (w.selectedTrackNames, juce::StringArray ("master"));
    EXPECT_EQ (w.focusedTrackName, "master");
    EXPECT_EQ (w.selectionManager.getNumObjectsSelected(), 0);
    EXPECT_EQ (w.nodeForTrack ("Pad"), nullptr);
    EXPECT_FALSE (w.trackNames.contains ("Pad"));
    EXPECT_TRUE (w.trackNames.contains ("Vox"));
    EXPECT_NE (w.nodeForTrack ("Vox"), nullptr) << "the nodes of the tracks left are harvested again";
    EXPECT_TRUE (w.takenOutStems.contains ("Pad"));
    EXPECT_FALSE (w.brainStemNames.contains ("Pad"));

    // The redo brings it back, and into the brain's mix.
    const auto without = w.stemTrackNames();
    edit.redo();
    EXPECT_EQ (coeditsOf ([&] { w.healAndTellBrainAfterUndo (without); }), juce::StringArray ("/api/set_stem?stem=Pad&excluded=false"));
    EXPECT_TRUE (w.brainStemNames.contains ("Pad"));
    EXPECT_FALSE (w.takenOutStems.contains ("Pad"));
    EXPECT_NE (w.nodeForTrack ("Pad"), nullptr);
}

TEST_F (AppUndoFollowUp, AnUndoneRenameToAStemTakenOutBringsItBackAndTakesTheOtherOut)
{
    auto& w = window();
    auto& edit = song.edit();
    edit.getUndoManager().beginNewTransaction ("rename track");
    song.track ("Vox")->setName ("Lead");
    w.brainStemNames.removeString ("Vox");
    w.brainStemNames.add ("Lead");
    w.takenOutStems.add ("Vox");
    w.trackedNodes["Lead"] = w.trackedNodes["Vox"];
    w.trackedNodes.erase ("Vox");
    w.focusNode ("Lead");

    const auto before = w.stemTrackNames();
    edit.getUndoManager().beginNewTransaction();
    edit.undo();
    ASSERT_NE (song.track ("Vox"), nullptr);

    EXPECT_EQ (coeditsOf ([&] { w.healAndTellBrainAfterUndo (before); }),
               juce::StringArray ({ "/api/set_stem?stem=Lead&excluded=true", "/api/set_stem?stem=Vox&excluded=false" }));
    EXPECT_TRUE (w.brainStemNames.contains ("Vox"));
    EXPECT_TRUE (w.takenOutStems.contains ("Lead"));
    EXPECT_FALSE (w.takenOutStems.contains ("Vox"));
    EXPECT_EQ (w.focusedNode, "Vox") << "the focus follows the track to its name";
    EXPECT_EQ (w.selectionManager.getSelectedObject (0), song.track ("Vox"));
}
