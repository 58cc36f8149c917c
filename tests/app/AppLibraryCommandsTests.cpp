// The library, edit and project commands, run through the interpreter on a session window:
// the rule that puts off work while an errand runs (the window's after-turn queue and its idle
// ticks), and what the edit picker, the browser's lists and the launcher's pads show of the
// library and edit cases. A DAWproject import's results, refusals and note for the new
// project, a switch's hand-over, a duplicate's brain state and a library item imported as a
// track are the core's tests (tests/core/CoreProjectImportTests.cpp, CoreProjectReachTests.cpp,
// CoreLibraryTests.cpp).
#include "daw/commands/interpreter/Call.h"
#include "tests/app/AppDawprojectFiles.h"
#include "tests/app/AppDawprojectForm.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/projects/Project.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace te = tracktion::engine;

namespace library_commands_tests
{
    using app_dawproject_files::copyOfRealFile;

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : fields)
            o->setProperty (name, value);
        return juce::var (o);
    }

    /** The names the edit picker offers, and the edits the browser's library view lists. */
    juce::StringArray pickerEdits (DawComponent& w)
    {
        juce::StringArray names;
        for (int i = 0; i < w.editPicker.getNumItems(); ++i)
            if (w.editPicker.getItemId (i) <= w.editPickerIds.size())
                names.add (w.editPicker.getItemText (i));
        return names;
    }

    juce::StringArray browserEdits (DawComponent& w)
    {
        juce::StringArray names;
        for (const auto& e : w.browser->getLibraryEdits())
            names.add (e.name);
        return names;
    }

    juce::StringArray browserItems (DawComponent& w)
    {
        juce::StringArray names;
        for (const auto& item : w.browser->libraryItems)
            names.add (item.name);
        return names;
    }

    using dawproject_form_tests::replyStrings;
}

class AppLibraryCommands : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    juce::StringArray opened;
    juce::StringArray picked;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->onOpenProject = [this] (const juce::String& dir) { opened.add (dir); };
        w->onPickProject = [this] (const juce::String& dir, const juce::String& note) { picked.add (dir + "|" + note); };
    }

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        releaseErrand();
        w.reset();
        TempHomeTest::TearDown();
    }

    juce::var run (const char* key, const juce::var& args)
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return w->invokeCommand (id, args);
    }

    static juce::String errorOf (const juce::var& reply)
    {
        EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        return reply["error"].toString();
    }

    static void expectOk (const juce::var& reply)
    {
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    }

    /** Holds the errand thread running until released. */
    void holdErrand()
    {
        ASSERT_TRUE (w->startAction ("console_park"));
    }

    void releaseErrand()
    {
        if (w == nullptr)
            return;
        w->parkEvent.signal();
        qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 10000);
    }

    te::Project& library()
    {
        EXPECT_NE (w->library, nullptr);
        return *w->library;
    }
};

TEST_F (AppLibraryCommands, ProjectCommandsWaitForTheTurnOrAreRefusedWhileAnErrandRuns)
{
    using namespace library_commands_tests;
    const auto file = copyOfRealFile ("note-regions.dawproject", home());
    const auto other = folderInHome ("Other").getFullPathName();
    holdErrand();

    // Inside an agent turn: queued once, with the after-turn reply.
    dawsession::agentTurnActiveFlag() = true;
    qtest::StatusLines lines (*w);
    const auto args = object ({ { "path", file.getFullPathName() } });
    for (int i = 0; i < 2; ++i)
    {
        const auto reply = run ("project.import_dawproject", args);
        expectOk (reply);
        EXPECT_TRUE ((bool) reply["queued"]);
        EXPECT_EQ (reply["note"].toString(), dawcmd::Call::afterTurnNote);
    }
    const auto waiting = juce::String::fromUTF8 ("project.import_dawproject \xe2\x80\x94 runs when this turn ends");
    EXPECT_TRUE (lines.waitFor (waiting)) << lines.all();
    ASSERT_EQ (w->afterTurnJobs.size(), 1u);
    EXPECT_EQ (w->afterTurnJobs.front().commandId, 10851);
    EXPECT_FALSE (w->afterTurnJobs.front().userWords);
    EXPECT_FALSE (home().getChildFile ("note-regions").exists());

    // Without a turn: busy, after the command's own checks; nothing changes.
    dawsession::agentTurnActiveFlag() = false;
    w->afterTurnJobs.clear();
    const auto busy = juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment");
    const std::pair<const char*, juce::var> cases[] = {
        { "project.peek", object ({ { "dir", other } }) },
        { "project.import_track", object ({ { "dir", other }, { "track", "Bass" } }) },
        { "project.switch", object ({ { "dir", other } }) },
        { "project.import_chain", object ({ { "dir", other }, { "track", "Bass" }, { "onto", "Keys" } }) },
        { "project.import_dawproject", args },
    };
    for (const auto& [key, a] : cases)
        EXPECT_EQ (errorOf (run (key, a)), busy) << key;

    EXPECT_EQ (errorOf (run ("project.peek", object ({ { "dir", home().getChildFile ("nowhere").getFullPathName() } }))), "project.peek needs a project folder");
    EXPECT_EQ (errorOf (run ("project.import_chain", object ({ { "dir", other } }))), "project.import_chain needs { dir, track, onto }");
    EXPECT_TRUE (w->afterTurnJobs.empty());
    EXPECT_TRUE (w->peekDir.isEmpty());
    EXPECT_TRUE (w->importDir.isEmpty());
    EXPECT_FALSE (home().getChildFile ("note-regions").exists());
    qtest::pumpFor (50);
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (AppLibraryCommands, AnImportPutOffDuringATurnRunsOnceTheTurnEnds)
{
    using namespace library_commands_tests;
    const auto file = copyOfRealFile ("automation.dawproject", home());
    const auto project = home().getChildFile ("automation");
    holdErrand();
    dawsession::agentTurnActiveFlag() = true;
    EXPECT_TRUE ((bool) run ("project.import_dawproject", object ({ { "path", file.getFullPathName() } }))["queued"]);
    ASSERT_EQ (w->afterTurnJobs.size(), 1u);

    // While the turn lasts the session timer leaves the job where it is.
    for (int i = 0; i < 5; ++i)
        w->tickAfterTurnJobs();
    EXPECT_EQ (w->afterTurnJobs.size(), 1u);
    EXPECT_FALSE (project.exists());

    // The turn over and the errand thread idle, the third idle tick runs it.
    dawsession::agentTurnActiveFlag() = false;
    releaseErrand();
    for (int i = 0; i < 3 && ! w->afterTurnJobs.empty(); ++i)
        w->tickAfterTurnJobs();
    EXPECT_TRUE (w->afterTurnJobs.empty());
    EXPECT_TRUE (project.getChildFile ("session.tracktionedit").existsAsFile());
    // Its automation (the mute's too) all arrives: nothing is left behind, and the switch
    // is posted as for any import.
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Imported automation.dawproject \xe2\x80\x94 2 tracks"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return opened.size() == 1; }, 10000));
    EXPECT_EQ (opened[0], project.getFullPathName());
    EXPECT_TRUE (picked.isEmpty());
}

TEST_F (AppLibraryCommands, LibraryItemsAddSearchAndImport)
{
    using namespace library_commands_tests;
    const auto file = home().getChildFile ("Song").getChildFile ("loop.txt");
    file.replaceWithText ("not audio");

    const auto first = run ("library.add", object ({ { "path", file.getFullPathName() }, { "name", "Loop" } }));
    expectOk (first);
    EXPECT_FALSE (first.getDynamicObject()->hasProperty ("already_in_library"));
    const auto id = first["id"].toString();
    ASSERT_NE (w->browser, nullptr);
    EXPECT_EQ (browserItems (*w), juce::StringArray ("Loop"));

    // Again: already there; no name keeps the old one, a name renames.
    auto again = run ("library.add", object ({ { "path", file.getFullPathName() } }));
    EXPECT_TRUE ((bool) again["already_in_library"]);
    EXPECT_EQ (again["id"].toString(), id);
    EXPECT_EQ (again["name"].toString(), "Loop");
    again = run ("library.add", object ({ { "path", file.getFullPathName() }, { "name", "Groove" } }));
    EXPECT_EQ (again["name"].toString(), "Groove");
    EXPECT_EQ (browserItems (*w), juce::StringArray ("Groove"));

    EXPECT_EQ (errorOf (run ("library.search", object ({ { "query", "   " } }))), "library.search needs a query");
    const auto found = run ("library.search", object ({ { "query", "Groove" } }));
    ASSERT_EQ (found["matches"].size(), 1);
    EXPECT_EQ (found["matches"][0]["id"].toString(), id);
    EXPECT_EQ (found["matches"][0]["path"].toString(), file.getFullPathName());

    const juce::String either ("library.import takes a track AND a scene (the pad to fill), or neither (the item becomes a new track) - ");
    EXPECT_EQ (errorOf (run ("library.import", object ({ { "id", id }, { "track", "Audio 1" } }))), either + "there is no scene");
    EXPECT_EQ (errorOf (run ("library.import", object ({ { "id", id }, { "scene", 0 } }))), either + "there is no track");

    const auto tracksBefore = te::getAudioTracks (*w->getEdit()).size();
    EXPECT_EQ (errorOf (run ("library.import", object ({ { "id", id } }))),
               "couldn't import \"Groove\" as a track (loop.txt is not a readable audio file)");
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), tracksBefore);
    EXPECT_EQ (errorOf (run ("library.import", object ({ { "id", "7/9" } }))), "no library item 7/9");

    expectOk (run ("library.remove", object ({ { "id", id } })));
    EXPECT_EQ (library().getProjectItemForFile (file), nullptr);
    EXPECT_TRUE (browserItems (*w).isEmpty());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (AppLibraryCommands, EditsNewRenameDeleteAndDuplicate)
{
    using namespace library_commands_tests;
    auto& lib = library();
    const auto folder = w->getProjectFolder();

    const auto made = run ("edit.new", object ({ { "name", "B" } }));
    expectOk (made);
    EXPECT_EQ (made["name"].toString(), "B");
    const auto id = made["id"].toString();
    // The library file holds it at once, and the edit picker and the browser list it.
    EXPECT_TRUE (lib.getProjectFile().loadFileAsString().contains ("\"B\""));
    ASSERT_NE (w->browser, nullptr);
    EXPECT_TRUE (pickerEdits (*w).contains ("B")) << pickerEdits (*w).joinIntoString (", ");
    EXPECT_TRUE (browserEdits (*w).contains ("B"));

    expectOk (run ("edit.rename", object ({ { "id", id }, { "name", "Bridge" } })));
    EXPECT_EQ (lib.getProjectItemForID (te::ProjectItemID (id))->getName(), "Bridge");
    EXPECT_TRUE (pickerEdits (*w).contains ("Bridge"));
    EXPECT_FALSE (pickerEdits (*w).contains ("B"));
    EXPECT_TRUE (browserEdits (*w).contains ("Bridge"));
    EXPECT_EQ (errorOf (run ("edit.rename", object ({ { "id", id }, { "name", "  " } }))), "edit.rename needs a name");
    EXPECT_EQ (errorOf (run ("edit.rename", object ({ { "name", "x" } }))), "give id: the edit's id, from edits.list[] in the snapshot");
    EXPECT_EQ (errorOf (run ("edit.rename", object ({ { "id", "1/2" }, { "name", "x" } }))),
               "there is no edit with the id '1/2' - edits.list[] in the snapshot has them");

    // The open edit and the main edit stay.
    const auto openId = w->getEdit()->getProjectItemID().toString();
    EXPECT_EQ (errorOf (run ("edit.delete", object ({ { "id", openId } }))),
               juce::String::fromUTF8 ("can't delete the open edit \xe2\x80\x94 switch away first"));

    // A closed edit with a file: duplicate copies it, with a name that cannot leave the folder.
    auto bridge = lib.getProjectItemForID (te::ProjectItemID (id));
    bridge->getSourceFile().replaceWithText ("<EDIT projectID=\"" + id + "\"/>");
    const auto above = folder.getParentDirectory();
    const auto aboveBefore = above.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    const auto copy = run ("edit.duplicate", object ({ { "id", id }, { "name", "../x" } }));
    expectOk (copy);
    EXPECT_EQ (copy["name"].toString(), "../x");
    auto copyItem = lib.getProjectItemForID (te::ProjectItemID (copy["id"].toString()));
    ASSERT_NE (copyItem, nullptr);
    EXPECT_EQ (copyItem->getSourceFile().getParentDirectory(), lib.getDefaultDirectory());
    EXPECT_TRUE (copyItem->getSourceFile().existsAsFile());
    EXPECT_EQ (above.findChildFiles (juce::File::findFilesAndDirectories, false).size(), aboveBefore);
    EXPECT_TRUE (pickerEdits (*w).contains ("../x"));
    EXPECT_TRUE (browserEdits (*w).contains ("../x"));

    // The open edit's duplicate is its live state.
    w->getEdit()->ensureNumberOfAudioTracks (3);
    te::getAudioTracks (*w->getEdit())[2]->setName ("Live only");
    const auto live = run ("edit.duplicate", object ({ { "id", openId } }));
    expectOk (live);
    auto liveItem = lib.getProjectItemForID (te::ProjectItemID (live["id"].toString()));
    ASSERT_NE (liveItem, nullptr);
    EXPECT_TRUE (liveItem->getSourceFile().loadFileAsString().contains ("Live only"));
    EXPECT_EQ (liveItem->getName(), lib.getProjectItemForID (te::ProjectItemID (openId))->getName() + " copy");

    // Another edit goes with its file; the main edit does not.
    const auto bridgeFile = bridge->getSourceFile();
    expectOk (run ("edit.delete", object ({ { "id", id } })));
    EXPECT_EQ (lib.getProjectItemForID (te::ProjectItemID (id)), nullptr);
    EXPECT_FALSE (bridgeFile.exists());
    EXPECT_FALSE (pickerEdits (*w).contains ("Bridge"));
    EXPECT_FALSE (browserEdits (*w).contains ("Bridge"));

    // The main edit, when it is not the open one.
    w->getEdit()->setProjectItemID (te::ProjectItemID (live["id"].toString()));
    EXPECT_EQ (errorOf (run ("edit.delete", object ({ { "id", openId } }))), "can't delete the main edit");
    w->getEdit()->setProjectItemID (te::ProjectItemID (openId));
}

TEST_F (AppLibraryCommands, EditOpenWaitsForTheTurnAndForARunningErrand)
{
    using namespace library_commands_tests;
    const auto made = run ("edit.new", object ({ { "name", "B" } }));
    const auto id = made["id"].toString();
    const auto args = object ({ { "id", id } });

    holdErrand();
    dawsession::agentTurnActiveFlag() = true;
    expectOk (run ("edit.open", args));
    expectOk (run ("edit.open", args));
    EXPECT_EQ (w->afterTurnJobs.size(), 1u);

    // Outside a turn while another errand runs: queued with its words; a later open replaces it.
    dawsession::agentTurnActiveFlag() = false;
    const auto queued = run ("edit.open", args);
    EXPECT_TRUE ((bool) queued["queued"]);
    EXPECT_EQ (queued["note"].toString(),
               juce::String::fromUTF8 ("opens \xe2\x80\x9c" "B" "\xe2\x80\x9d in a moment: ") + DawComponent::errandWords ("console_park")
                   + juce::String::fromUTF8 (" \xe2\x80\x94 the edit on screen stays the current one until then"));
    ASSERT_EQ (w->afterTurnJobs.size(), 1u);
    EXPECT_TRUE (w->afterTurnJobs.front().userWords);

    const auto other = run ("edit.new", object ({ { "name", "C" } }))["id"].toString();
    run ("edit.open", object ({ { "id", other } }));
    ASSERT_EQ (w->afterTurnJobs.size(), 1u);
    EXPECT_EQ (w->afterTurnJobs.front().args["id"].toString(), other);

    // The open edit itself answers at once.
    releaseErrand();
    const auto openId = w->getEdit()->getProjectItemID().toString();
    const auto same = run ("edit.open", object ({ { "id", openId } }));
    expectOk (same);
    EXPECT_TRUE (w->afterTurnJobs.empty());
}

TEST_F (AppLibraryCommands, ALibraryItemBecomesATrackOfItsOwn)
{
    using namespace library_commands_tests;
    const auto file = w->getProjectFolder().getChildFile ("shaker.wav");
    {
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }

    const auto id = run ("library.add", object ({ { "path", file.getFullPathName() }, { "name", "Shaker" } }))["id"].toString();
    const auto before = te::getAudioTracks (*w->getEdit()).size();

    for (const bool registerIt : { false, true })
    {
        const auto queued = w->registerQueue.size();
        const auto reply = run ("library.import", object ({ { "id", id }, { "register", registerIt } }));
        expectOk (reply);
        EXPECT_EQ ((bool) reply["registered"], registerIt);
        EXPECT_FALSE ((bool) reply["stack"]);
        EXPECT_EQ (reply["imported"].toString(), "Shaker");
        EXPECT_EQ (reply["file"].toString(), file.getFullPathName());
        // Registered, the brain is asked to take the file as that track's stem.
        ASSERT_EQ (w->registerQueue.size(), queued + (registerIt ? 1 : 0));
        if (registerIt)
            EXPECT_TRUE (w->registerQueue[queued].contains (reply["track"].toString())) << w->registerQueue[queued];

        auto* track = w->trackByExactName (reply["track"].toString());
        ASSERT_NE (track, nullptr) << juce::JSON::toString (reply);
        ASSERT_EQ (track->getClips().size(), 1);
        EXPECT_NEAR (track->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1.0e-9);
        EXPECT_NEAR (track->getClips()[0]->getPosition().getLength().inSeconds(), 0.1, 1.0e-3);
    }

    // The new tracks are named after the file, as any dropped file's track is.
    const auto tracks = te::getAudioTracks (*w->getEdit());
    ASSERT_EQ (tracks.size(), before + 2);
    EXPECT_EQ (tracks[before]->getName(), "shaker");
    EXPECT_EQ (tracks[before + 1]->getName(), "shaker 2");
    EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescription(), "add audio");

    // With a track and a scene the item fills that pad of the launcher.
    const auto padded = run ("library.import", object ({ { "id", id }, { "track", "shaker" }, { "scene", 1 } }));
    expectOk (padded);
    auto* slot = tracks[before]->getClipSlotList().getSlot (1);
    ASSERT_NE (slot, nullptr);
    ASSERT_NE (slot->getClip(), nullptr) << juce::JSON::toString (padded);
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), before + 2);
}
