// What an undo or redo leaves sounding, on a session with no window: an arpeggiator the undo
// took ends its notes at once and again on twelve ticks; and an undo or redo as the command
// runs it repairs around its step and tells the host before and after.
#include "daw/app/Prefs.h"
#include "daw/core/Session.h"
#include "daw/core/SessionUndo.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/brain/MixResultState.h"
#include "daw/instruments/ArpPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/model/SelectionManager.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInCoedits.h"

#include <set>

namespace core_undo_follow_up_detail
{
    namespace te = tracktion::engine;

    /** A host that counts the undo steps it is told of, in order. */
    struct StepHost : qtest::KeepingHost
    {
        // The rebuild count is stored with the step, so a test can tell that this call came before
        // the views rebuilt.
        void historyStepping() override { steps.add ("stepping " + juce::String (trackRebuilds)); }
        void structureHealing() override { steps.add ("healing"); }
        void historyStepped (bool restructured) override
        {
            steps.add ("stepped");
            // The base class must still hear of the step, as this override hides its own handling.
            KeepingHost::historyStepped (restructured);
        }

        juce::StringArray steps;
    };

    class CoreUndoFollowUp : public qtest::SessionTest {};

    class CoreUndoFollowUpSteps : public qtest::SessionTestWith<StepHost> {};

    /** A session on the stand-in brain (its script empty), the brain's stems Vox and Pad. */
    class CoreUndoFollowUpHeal : public qtest::WithStandInBrain<qtest::SessionTest>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();

            // A fatal assertion leaves only the function it is in, so a failed base SetUp returns
            // here as usual; without this check the commands below would run on a half-made
            // session.
            if (HasFatalFailure())
                return;

            ok ("track.add_blank", R"({"name": "Vox"})");
            ok ("track.add_blank", R"({"name": "Pad"})");
            // The names go into the list directly, so each test starts with both tracks counted as
            // stems and an undo that removes one has a stem to take out.
            session->brainLink().brainStemNames.addArray ({ "Vox", "Pad" });
        }

        void settle()
        {
            // Pumps the message loop rather than sleeping, so work posted to this thread can
            // finish; it fails after 20 seconds.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
        }

        /** The co-edits the brain got for the command, after its flush ended (none: empty). */
        juce::StringArray coeditsOf (const char* key)
        {
            // The order matters: earlier errands end first, then the record is deleted, so what is
            // read after the second settle belongs to this command alone.
            settle();
            recordFile.deleteFile();
            ok (key);
            settle();
            const auto requests = qtest::standInCoeditRequests (recordFile);
            EXPECT_LE (requests.size(), 1u) << "the co-edits travel in one request";
            // More than one request fails the check above but does not stop the test; the first is
            // then returned.
            return requests.empty() ? juce::StringArray() : requests.front();
        }

        /** Focuses the track and has the surfaces select it, as the views show a chosen track. */
        void focus (const juce::String& name)
        {
            // The focus is kept by track name and the surface selection by track object, so an
            // undo has to mend the two separately.
            dawcore::selectTrack (*session, name);
            session->surfaceSelection().selectOnly (trackNamed (name));
        }

        // Tells only that an entry exists under the name, not which node it holds.
        bool mapped (const juce::String& id) { return session->mixResults().chainNodes.count (id) > 0; }
        juce::StringArray& stems() { return session->brainLink().brainStemNames; }
        juce::StringArray& takenOut() { return session->mixResults().takenOutStems; }
    };
}

using namespace core_undo_follow_up_detail;

//==============================================================================
TEST_F (CoreUndoFollowUp, AnArpeggiatorTheUndoTookEndsItsNotesNowAndOnTwelveTicks)
{
    ok ("track.add_blank", R"({"name": "Kick"})");
    auto& kick = *trackNamed ("Kick");
    // Registers the arpeggiator type with the plugin manager; this has to come before the insert
    // below, which builds the plugin from its type name.
    edit().engine.getPluginManager().createBuiltInType<te::ArpPlugin>();

    // A transaction of its own, so the undo further down takes only the arpeggiator and leaves
    // Kick there to receive the note-offs.
    edit().getUndoManager().beginNewTransaction ("add arpeggiator");
    auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
    auto* arp = dynamic_cast<te::ArpPlugin*> (kick.pluginList.insertPlugin (state, 0).get());
    ASSERT_NE (arp, nullptr);
    arp->setStyleIndex (11);   // the held chord at once

    // Three keys down on channel 3: the device sounds them.
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    arp->initialise ({ te::TimePosition(), rate, block });
    te::MidiMessageArray midi;

    // Two blocks of 480 samples at 48000 Hz, 10 ms each: the keys go down in the first (0 to 0.01
    // s), and the second (0.01 to 0.02 s) brings no new notes, so the three must still be held
    // after it.
    for (int b = 0; b < 2; ++b)
    {
        // The plugin works on this array in place, so clearing it keeps the first block's output
        // from coming back as input.
        midi.clear();

        if (b == 0)
            for (int note : { 60, 64, 67 })
                midi.addMidiMessage (juce::MidiMessage::noteOn (3, note, (juce::uint8) 100), 0.0);

        te::PluginRenderContext rc;
        rc.bufferForMidiMessages = &midi;
        rc.bufferNumSamples = block;
        rc.isPlaying = true;
        rc.editTime = { te::TimePosition::fromSeconds (b * block / rate), te::TimePosition::fromSeconds ((b + 1) * block / rate) };
        arp->applyToBuffer (rc);
    }

    ASSERT_EQ (arp->getNumSoundingNotes(), 3);

    // Gathered while the arpeggiator is still on its track; after the undo a search of the tracks
    // would no longer find it.
    const auto arps = session->arpsOnTracks();
    ASSERT_EQ (arps.size(), 1u);
    EXPECT_EQ (session->cutNotesOfArpsTheUndoTook (arps), 0) << "an arpeggiator still in place plays on";

    edit().getUndoManager().beginNewTransaction();
    edit().undo();
    ASSERT_EQ (kick.pluginList.indexOf (arp), -1);

    te::MidiMessageArray taken;
    // Empties the track's live queue of whatever the undo itself left, so the counts below cover
    // only the messages of the cut.
    kick.takeLiveMidiMessages (taken);
    taken.clear();

    auto offsOf = [] (const te::MidiMessageArray& messages, bool allNotesOff)
    {
        // A multiset, so a note ended twice in one round would show as a mismatch. An
        // all-notes-off carries no note number and is entered as -1.
        std::multiset<int> notes;

        for (auto& m : messages)
        {
            EXPECT_EQ (m.message.getChannel(), 3);

            if (allNotesOff ? m.message.isAllNotesOff() : m.message.isNoteOff())
                notes.insert (allNotesOff ? -1 : m.message.getNoteNumber());
        }

        return notes;
    };

    // The result counts arpeggiators, not notes: 1 here, though three notes are ended.
    EXPECT_EQ (session->cutNotesOfArpsTheUndoTook (arps), 1);
    kick.takeLiveMidiMessages (taken);
    EXPECT_EQ (offsOf (taken, false), (std::multiset<int> { 60, 64, 67 })) << "at once";
    EXPECT_TRUE (offsOf (taken, true).empty());

    // Each drain is one tick. Ticks 1 to 11 repeat the three note-offs; tick 12 repeats them and
    // adds three all-notes-off messages, one for each note. With the round sent at once, each note
    // is ended 13 times.
    for (int tick = 1; tick <= 12; ++tick)
    {
        taken.clear();
        session->drainPendingNoteOffs();
        kick.takeLiveMidiMessages (taken);
        EXPECT_EQ (offsOf (taken, false), (std::multiset<int> { 60, 64, 67 })) << tick;
        EXPECT_EQ (offsOf (taken, true).size(), tick == 12 ? 3u : 0u) << tick;
    }

    taken.clear();
    session->drainPendingNoteOffs();
    kick.takeLiveMidiMessages (taken);
    EXPECT_EQ (taken.size(), 0) << "twelve ticks and no more";

    // An arpeggiator whose whole track went is not followed: its notes went with the track.
    edit().redo();
    const auto again = session->arpsOnTracks();
    ASSERT_EQ (again.size(), 1u);
    // The reference to Kick must not be used after this line, so the remaining checks go through
    // the session only.
    edit().deleteTrack (&kick);
    EXPECT_EQ (session->cutNotesOfArpsTheUndoTook (again), 0);
    EXPECT_TRUE (session->pendingOffs().empty());
}

TEST_F (CoreUndoFollowUpSteps, AnUndoAndARedoTellTheHostBeforeAndAfterTheirStepAndTheViewsRebuild)
{
    ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": "Vox"})")["ok"]);
    // Read after the track is added, so that rebuilds caused by the add are not counted as the
    // undo's.
    const int rebuilds = host.trackRebuilds, refreshes = host.clipRefreshes;

    const auto undone = run ("edit.undo");
    EXPECT_EQ (undone["undone"].toString(), "add track") << juce::JSON::toString (undone, true);
    EXPECT_EQ (te::getAudioTracks (*session->edit()).size(), 0);
    // The host noted its state before the step, let go of the nodes as they were before the
    // session mapped them anew (the track list changed), heard of the step after; the views
    // rebuilt after.
    EXPECT_EQ (host.steps.joinIntoString (" | "), "stepping " + juce::String (rebuilds) + " | healing | stepped");
    EXPECT_EQ (host.trackRebuilds, rebuilds + 1);
    EXPECT_EQ (host.clipRefreshes, refreshes + 1);
    EXPECT_TRUE (host.saw ("undid add track")) << host.statusText();

    host.steps.clear();
    const auto redone = run ("edit.redo");
    EXPECT_EQ (redone["redone"].toString(), "add track");
    EXPECT_EQ (te::getAudioTracks (*session->edit()).size(), 1);
    // By now the redo's own rebuild is counted too, so the value at the time of the step is one
    // less: the undo left rebuilds + 1, and the redo makes it rebuilds + 2.
    EXPECT_EQ (host.steps.joinIntoString (" | "), "stepping " + juce::String (host.trackRebuilds - 1) + " | healing | stepped");
    EXPECT_TRUE (host.saw ("redid add track")) << host.statusText();
}

//==============================================================================
TEST_F (CoreUndoFollowUpHeal, AnUndoThatRemovesTheFocusedTrackFallsBackToTheMaster)
{
    // Pad was added last, so its add is on top of the history and a single undo removes it and
    // leaves Vox.
    focus ("Pad");
    ASSERT_EQ (session->selection().focused, "Pad");
    ASSERT_NE (session->edit()->getUndoManager().getUndoDescription(), "");
    // Vox's entry is dropped on purpose: if it stayed, the check that Vox is mapped would pass
    // even if nothing were harvested after the undo.
    session->mixResults().chainNodes.erase ("Vox");

    EXPECT_EQ (coeditsOf ("edit.undo"), juce::StringArray ("/api/set_stem?stem=Pad&excluded=true"));
    ASSERT_EQ (trackNamed ("Pad"), nullptr);
    EXPECT_EQ (session->selection().focused, "master");
    EXPECT_EQ (session->selection().selected, juce::StringArray ("master"));
    EXPECT_EQ (session->selection().anchor, "master");
    // The surfaces end with nothing selected, although the session's own focus moves to the
    // master.
    EXPECT_EQ (session->surfaceSelection().getNumObjectsSelected(), 0);
    EXPECT_FALSE (mapped ("Pad"));
    EXPECT_TRUE (mapped ("Vox")) << "the nodes of the tracks left are harvested again";
    // The name moves from the stem list to the taken-out list, and the redo below moves it back.
    EXPECT_TRUE (takenOut().contains ("Pad"));
    EXPECT_FALSE (stems().contains ("Pad"));

    // The redo brings it back, and into the brain's mix.
    EXPECT_EQ (coeditsOf ("edit.redo"), juce::StringArray ("/api/set_stem?stem=Pad&excluded=false"));
    EXPECT_TRUE (stems().contains ("Pad"));
    EXPECT_FALSE (takenOut().contains ("Pad"));
    EXPECT_TRUE (mapped ("Pad"));
}

TEST_F (CoreUndoFollowUpHeal, AnUndoneRenameToAStemTakenOutBringsItBackAndTakesTheOtherOut)
{
    auto& undo = session->edit()->getUndoManager();
    // Only the track's name is part of this undo step. The stem lists and the node map below are
    // plain session state changed by hand to match the rename, and the undo does not restore them,
    // so the repair after it must.
    undo.beginNewTransaction ("rename track");
    trackNamed ("Vox")->setName ("Lead");
    stems().removeString ("Vox");
    stems().add ("Lead");
    takenOut().add ("Vox");
    auto& nodes = session->mixResults().chainNodes;
    // The node is copied to the new name before the old entry goes; the other way round, reading
    // "Vox" would make a new, empty entry.
    nodes["Lead"] = nodes["Vox"];
    nodes.erase ("Vox");
    focus ("Lead");
    undo.beginNewTransaction();

    // The name that goes is excluded first, then the one that returns is let in, both in the same
    // request.
    EXPECT_EQ (coeditsOf ("edit.undo"), juce::StringArray ({ "/api/set_stem?stem=Lead&excluded=true", "/api/set_stem?stem=Vox&excluded=false" }));
    ASSERT_NE (trackNamed ("Vox"), nullptr);
    EXPECT_TRUE (stems().contains ("Vox"));
    EXPECT_TRUE (takenOut().contains ("Lead"));
    EXPECT_FALSE (takenOut().contains ("Vox"));
    EXPECT_EQ (session->selection().focused, "Vox") << "the focus follows the track to its name";
    EXPECT_EQ (session->selection().selected, juce::StringArray ("Vox"));
    EXPECT_TRUE (mapped ("Vox"));
    EXPECT_FALSE (mapped ("Lead"));
    ASSERT_EQ (session->surfaceSelection().getNumObjectsSelected(), 1);
    // The same track object stays selected through the rename, so this compares pointers, not
    // names.
    EXPECT_EQ (session->surfaceSelection().getSelectedObject (0), trackNamed ("Vox"));
}

TEST_F (CoreUndoFollowUp, EverySessionOpenedKeepsTheUndoHistoryThePreferencesAskFor)
{
    // The live preferences outlast this test, so the value is kept here and put back at the end.
    const auto kept = dawprefs::live().undoTransactions;

    // With a limit of 50, the 60 steps lose their oldest ten, leaving step 10 to step 59. A limit
    // of 0 means no limit, so all 60 stay.
    for (const int limit : { 50, 0 })
    {
        SCOPED_TRACE (limit);
        // Set before the reopen, because the limit is taken up when a session opens.
        dawprefs::live().undoTransactions = limit;
        reopen (false);
        ok ("track.add_blank", R"({"name": "Kick"})");
        auto& um = edit().getUndoManager();
        // Drops the step of adding the track, so the count below is of the colour changes alone.
        um.clearUndoHistory();

        for (int i = 0; i < 60; ++i)
        {
            um.beginNewTransaction ("step " + juce::String (i));
            // The colour differs on each pass, because setting a property to the value it already
            // has records nothing to undo and the step would not count.
            trackNamed ("Kick")->setColour (juce::Colour ((juce::uint32) (0xff000000u + (juce::uint32) i)));
        }

        const auto steps = um.getUndoDescriptions();
        EXPECT_EQ (steps.size(), limit == 0 ? 60 : 50);
        // Descriptions run from newest to oldest, so the last step made is first whichever limit
        // applies.
        EXPECT_EQ (steps[0], "step 59");
    }

    dawprefs::live().undoTransactions = kept;
}
