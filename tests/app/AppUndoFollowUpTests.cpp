// What an undo or redo leaves beside the edit in the session window, called directly as the
// undo command calls it: the notice about tracks playing where nothing routed them, shown with
// the readout the window asks the brain for, the stems taken out and brought back, and the
// focus and the chain nodes after a track went. (The routing report's co-edits and the
// notice's words are held headless: tests/core/CoreUndoRoutingTests.cpp; the stems, the
// chain nodes, the focus and the selection an undo leaves, as the command runs it on a
// session with no window: tests/core/CoreUndoFollowUpTests.cpp.)
#include "tests/app/AppRoutingFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInCoedits.h"

namespace
{
    using namespace app_routing;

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
            const auto requests = qtest::standInCoeditRequests (record);
            EXPECT_LE (requests.size(), 1u) << "the co-edits travel in one request";
            return requests.empty() ? juce::StringArray() : requests.front();
        }

        int songs = 0;
    };
}

//==============================================================================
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
