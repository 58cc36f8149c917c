// What an undo or redo leaves beside the edit in the session window, run by the window's undo
// and redo commands: after a track went, the window's own lists of tracks and its focus
// follow the session's. (The stems taken out and brought back, the chain nodes, the focus and
// the selection an undo leaves, as the command runs it on a session with no window:
// tests/core/CoreUndoFollowUpTests.cpp; the routing report's co-edits and the notice said with
// the brain's next readout: tests/core/CoreUndoRoutingTests.cpp.)
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/app/AppRoutingFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInCoedits.h"

namespace
{
    using namespace app_routing;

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

        /** The window's undo or redo command, expected to step. */
        void undoOrRedo (const juce::String& key)
        {
            const auto reply = song.w->invokeCommand (dawcmd::idForKey (key), juce::var (new juce::DynamicObject()));
            EXPECT_TRUE ((bool) reply.getProperty ("ok", false)) << key << " " << juce::JSON::toString (reply, true);
        }

        int songs = 0;
    };
}

//==============================================================================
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

    edit.getUndoManager().beginNewTransaction();
    EXPECT_EQ (coeditsOf ([&] { undoOrRedo ("edit.undo"); }), juce::StringArray ("/api/set_stem?stem=Pad&excluded=true"));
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
    EXPECT_EQ (coeditsOf ([&] { undoOrRedo ("edit.redo"); }), juce::StringArray ("/api/set_stem?stem=Pad&excluded=false"));
    EXPECT_TRUE (w.brainStemNames.contains ("Pad"));
    EXPECT_FALSE (w.takenOutStems.contains ("Pad"));
    EXPECT_NE (w.nodeForTrack ("Pad"), nullptr);
}
