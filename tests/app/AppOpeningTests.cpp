// The session window opening a folder: a scratch folder left alone until it becomes a project,
// an empty folder, an unreadable edit set aside, renames owed to the brain, the lock, the
// library and the plug-in guard. What opening does on the edit alone is the core's tests
// (tests/core/CoreOpeningTests.cpp).
#include "daw/session/DawHealing.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/app/CrashReporter.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppProjectFolders.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace te = tracktion::engine;

namespace app_opening_tests
{
    using qtest::projectfolders::audioTrackNames;
    using qtest::projectfolders::writeSineWav;

    using qtest::projectfolders::Twin;

    // The time stamp used in the name of an edit set aside, moved by a number of seconds that may
    // be negative. It lets a test occupy such names before the window picks one.
    static juce::String now (int plusSeconds)
    {
        return qtest::projectfolders::stampIn (plusSeconds);
    }
}

// The window is built inside the test process, so its members can be read directly and the process
// id in a lock it takes is getpid(). Destroying the window stands for closing the project, which
// is why several tests end it early or open a second one on the same folder.
class AppOpeningWindow : public app_project_folders::EngineHomeTest
{
};

TEST_F (AppOpeningWindow, AScratchFolderIsLeftAloneUntilItBecomesAProject)
{
    auto f = folder ("Scratch");
    app_opening_tests::writeSineWav (f.getChildFile ("song.wav"));
    f.getChildFile ("notes.txt").replaceWithText ("notes");
    const auto before = app_project_folders::listing (f);

    {
        auto w = std::make_unique<DawComponent> (f);
        ASSERT_NE (w->getEdit(), nullptr);
        EXPECT_TRUE (w->isScratch());
        EXPECT_EQ (app_opening_tests::audioTrackNames (*w->getEdit()), juce::StringArray ("song"));
        EXPECT_EQ (w->trackNames, juce::StringArray ("song"));
        EXPECT_TRUE (w->stemsFromFolder);
        EXPECT_EQ (w->library, nullptr);
        EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("opened 1 audio file as a track \xe2\x80\x94 nothing is written into this "
                                                          "folder until you save, change something or ask the engineer"));
        // Two nodes are tracked, the track's and the master's. With no tracks, as in the empty
        // folder's test, only "master" remains.
        ASSERT_EQ (w->trackedNodes.size(), 2u);
        EXPECT_EQ (w->trackedNodes["song"], te::getAudioTracks (*w->getEdit())[0]->pluginList[0]);

        // With the edit marked as changed, the autosave has a reason to write, so the unchanged
        // listing shows that being a scratch folder is what holds it back.
        w->getEdit()->markAsChanged();
        w->autosaveTempVersion();
        w->parkUnheardCoedits();
        EXPECT_EQ (app_project_folders::listing (f), before) << "nothing written while it is a scratch folder";

        // Called on the message thread, this takes effect before it returns, so the results can be
        // checked at once. From another thread it is posted, as the shared folder's test shows.
        w->becomeProject ("the command track.rename");
        EXPECT_FALSE (w->isScratch());
        EXPECT_EQ (w->becameProjectReason, "the command track.rename");
        // The reason also goes into the crash reporter's breadcrumb, so a later crash report can
        // tell why the folder became a project.
        EXPECT_STREQ (crashreport::g_breadcrumb, "the folder became a project: the command track.rename");
        EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));
        EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
        EXPECT_TRUE (w->getEdit()->hasChangedSinceSaved()) << "it had changes, so it keeps them";
        EXPECT_TRUE (w->helloOwed.load());
    }

    // The lock still held this process's id when the window went. Had another copy written its own
    // id there, the file would have stayed.
    EXPECT_FALSE (f.getChildFile (".quorvel.lock").exists()) << "the window let go of its own lock";
}

TEST_F (AppOpeningWindow, AnEmptyFolderIsAProjectAtOnceWithNoTracks)
{
    auto f = folder ("New");
    auto w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    EXPECT_FALSE (w->isScratch());
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), 0);
    EXPECT_TRUE (w->trackNames.isEmpty());
    ASSERT_EQ (w->trackedNodes.size(), 1u);
    EXPECT_EQ (w->trackedNodes["master"], w->getEdit()->getMasterPluginList()[0]);
    EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
    EXPECT_EQ (w->statusText, "idle");

    // A lock another copy wrote over is not removed with the window.
    f.getChildFile (".quorvel.lock").replaceWithText ("1");
    // The lock now holds "1" and not this process's id, so the window's destructor must leave it
    // alone.
    w.reset();
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString(), "1");
}

TEST_F (AppOpeningWindow, AZeroByteEditIsMovedAsideAndTheTracksRebuilt)
{
    auto f = folder ("Zero");
    f.getChildFile ("session.tracktionedit").create();
    app_opening_tests::writeSineWav (f.getChildFile ("bass.wav"));
    // Left out of the rebuild because a stem can't have the master bus's name, and the status line
    // has to say so. Only "bass" becomes a track.
    app_opening_tests::writeSineWav (f.getChildFile ("master.wav"));

    auto w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("session.corrupt-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.tracktionedit", false));
    EXPECT_EQ (kept[0].getSize(), 0);
    EXPECT_EQ (w->trackNames, juce::StringArray ("bass"));
    // The unreadable file was moved aside, so nothing is left at its path that a save could
    // destroy and saving is not held back.
    EXPECT_FALSE (w->editFileUnkept);
    EXPECT_TRUE (w->statusText.startsWith (juce::String::fromUTF8 ("the session file couldn't be read \xe2\x80\x94 kept a copy as ")
                                           + kept[0].getFileName() + " and rebuilt the tracks from the audio \xc2\xb7 master.wav was left out"));
}

TEST_F (AppOpeningWindow, AnEditThatCannotBeKeptAsideIsNeverSavedOver)
{
    auto f = folder ("Stuck");
    auto editFile = f.getChildFile ("session.tracktionedit");
    editFile.replaceWithText ("<<< unreadable, and the only copy");
    app_opening_tests::writeSineWav (f.getChildFile ("vocals.wav"));

    // Folders that already take every name the next seconds could give it.
    juce::Array<juce::File> blockers;
    // Eight names, from one second ago to six seconds ahead, so the one chosen during the opening
    // is taken even if the clock moves on meanwhile.
    for (int s = -1; s <= 6; ++s)
    {
        auto b = f.getChildFile ("session.corrupt-" + app_opening_tests::now (s) + ".tracktionedit");
        // Creating the file creates the folder around it as well. A folder that holds something
        // can't be removed by a plain delete, so the name can't be freed that way.
        b.getChildFile ("keep").create();
        blockers.add (b);
    }

    auto w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    // The mark that the only copy still lies at the session's own path. It is what the refused
    // save below goes by, although the tracks were rebuilt and can be used.
    EXPECT_TRUE (w->editFileUnkept);
    EXPECT_EQ (w->trackNames, juce::StringArray ("vocals"));
    EXPECT_FALSE (w->statusText.contains ("kept a copy as"));
    EXPECT_TRUE (w->statusText.contains ("couldn't be kept aside"));
    EXPECT_EQ (editFile.loadFileAsString(), "<<< unreadable, and the only copy");

    // Refusing is the point: writing the rebuilt edit now would replace the only copy of the
    // unreadable file.
    EXPECT_FALSE (w->saveSession());
    EXPECT_EQ (editFile.loadFileAsString(), "<<< unreadable, and the only copy");
    EXPECT_TRUE (w->statusText.startsWith ("not saved"));

    // Once the name is free, the next save keeps the file aside first, then saves.
    for (auto& b : blockers)
        b.deleteRecursively();

    // The save tries again to keep the file aside. It now succeeds, so the old text ends up under
    // the new name and the session's path holds a readable edit.
    EXPECT_TRUE (w->saveSession());
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "<<< unreadable, and the only copy");
    EXPECT_NE (juce::parseXML (editFile), nullptr);
}

TEST_F (AppOpeningWindow, RenamesOwedToTheBrainAreTakenAndParkedAgain)
{
    auto f = folder ("Renames");
    f.getChildFile ("session.json").replaceWithText ("{}");
    f.getChildFile ("pending-renames.json").replaceWithText (R"([["a","b"],["x","y","z"]])");

    auto w = std::make_unique<DawComponent> (f);
    // A pair is kept in memory as one string with a newline between the old and the new name. The
    // entry with three names is dropped.
    EXPECT_EQ (w->getPendingRenames(), juce::StringArray ("a\nb"));
    EXPECT_FALSE (f.getChildFile ("pending-renames.json").exists());

    // Nothing has taken the rename in the meantime, so it is still owed and goes back to disk for
    // the next opening.
    w->parkUnheardCoedits();
    EXPECT_EQ (f.getChildFile ("pending-renames.json").loadFileAsString(), R"([["a", "b"]])");
}

TEST_F (AppOpeningWindow, AnotherLiveCopyHoldingTheLockIsNamedOnceWhenTheFolderBecomesAProject)
{
    auto f = folder ("Shared");
    f.getChildFile ("take.txt").replaceWithText ("x");
    // A live process that the lock check takes for another copy. It has to outlive the window's
    // opening, as a lock naming a dead process counts for nothing.
    app_opening_tests::Twin twin;
    ASSERT_GT (twin.pid, 0);
    f.getChildFile (".quorvel.lock").replaceWithText (juce::String ((int) twin.pid));

    auto w = std::make_unique<DawComponent> (f);
    EXPECT_EQ (w->lockHolderAtOpen, (int) twin.pid);
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) twin.pid)) << "a scratch folder is not locked";

    // Asked from another thread: it happens on the message thread.
    std::thread ([&w] { w->becomeProject ("a co-edit"); }).join();
    EXPECT_TRUE (w->isScratch());
    ASSERT_TRUE (qtest::pumpUntil ([&w] { return ! w->isScratch(); }, 5000));

    EXPECT_EQ (w->statusText, "\"Shared\" looks open in another Quorvel (pid " + juce::String ((int) twin.pid)
                                  + ") - two copies editing one project overwrite each other's changes");
    // The other copy is warned about but does not block the change: the window writes its own id
    // over the living holder's.
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));

    // The alert posted at opening ("Project open twice") may be up now; close it.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    qtest::pumpFor (50);   // lets the cancelled alert's posted deletion run; nothing is asserted after it
}

TEST_F (AppOpeningWindow, ACopiedProjectGetsALibraryOfItsOwnAtOpening)
{
    auto original = folder ("Original");
    int originalId = 0;
    {
        // The first window is closed at the end of this block, so the folder is copied with its
        // library and session file at rest.
        auto w = std::make_unique<DawComponent> (original);
        ASSERT_NE (w->library, nullptr);
        originalId = w->library->getProjectID();
        ASSERT_TRUE (w->saveSession());
    }

    auto copy = home().getChildFile ("Copy");
    ASSERT_TRUE (original.copyDirectoryTo (copy));
    copy.getChildFile (".quorvel.lock").deleteFile();

    auto w = std::make_unique<DawComponent> (copy);
    ASSERT_NE (w->library, nullptr);
    EXPECT_NE (w->library->getProjectID(), originalId);
    // The edit must carry the new library's id as well, since an edit still naming the original's
    // would be tied to the wrong project.
    EXPECT_EQ (w->getEdit()->getProjectItemID().getProjectID(), w->library->getProjectID());
    // The library's first item has to point at the copy's session file. A path left over from the
    // original would lead back to the other folder.
    EXPECT_EQ (w->library->getProjectItemAt (0)->getSourceFile(), copy.getChildFile ("session.tracktionedit"));
}

TEST_F (AppOpeningWindow, TheGuardHearsTheFilesHostedPlugInsBeforeTheLoad)
{
    auto f = folder ("Hosted");
    f.getChildFile ("session.tracktionedit").replaceWithText (
        "<EDIT><TRACKS><TRACK name=\"A\"><PLUGIN type=\"vst\" name=\"Diva\"/></TRACK></TRACKS></EDIT>");
    const auto pedal = dawguard::pedalFile (dawguard::defaultPaths());
    // Any pedal file from before is removed, so that one found after the opening could only have
    // come from this window.
    pedal.deleteFile();

    // What the window stamps before the load: the plug-ins the file names.
    EXPECT_EQ (dawsession::hostedPluginNamesInEditFile (*engine, f.getChildFile ("session.tracktionedit")),
               juce::StringArray ("Diva"));

    {
        // Once the edit is open the pedal names what is live: the plug-in could not be
        // loaded here (a placeholder keeps its state), so nothing is.
        auto w = std::make_unique<DawComponent> (f);
        EXPECT_FALSE (pedal.existsAsFile()) << pedal.loadFileAsString();
    }
}
