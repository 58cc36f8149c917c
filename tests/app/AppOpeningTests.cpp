// Opening a folder: scratch folders and projects, renames still owed to the brain, stems
// from the folder's audio, device chains, freezes named by the file, and the unreadable edit.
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
    static void writeWav (const juce::File& f)
    {
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    }

    static juce::StringArray audioTrackNames (te::Edit& edit)
    {
        juce::StringArray names;
        for (auto* t : te::getAudioTracks (edit))
            names.add (t->getName());
        return names;
    }

    /** A child of this process (so of the same program name) that waits to be killed. */
    struct Twin
    {
        pid_t pid = ::fork();

        Twin()
        {
            if (pid == 0)
            {
                // Goes with the test process, however that ends.
                ::prctl (PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    ::pause();
            }
        }

        ~Twin()
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    };

    static juce::String now (int plusSeconds)
    {
        return (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (plusSeconds)).formatted ("%Y%m%d-%H%M%S");
    }
}

class AppOpening : public app_project_folders::EngineHomeTest
{
};

TEST_F (AppOpening, ScratchFoldersAndProjects)
{
    struct Case { const char* name; std::vector<const char*> files; std::vector<const char*> folders; bool scratch; };
    const Case cases[] = {
        { "Empty",       {},                                       {},          false },
        { "DotsOnly",    { ".DS_Store", ".hidden" },               { ".git" },  false },
        { "Song",        { "song.wav", "notes.txt" },              {},          true },
        { "SubfolderOnly", {},                                     { "Audio" }, true },
        { "WithSession", { "song.wav", "session.json" },           {},          false },
        { "WithLibrary", { "song.wav", "library.tracktion" },      {},          false },
        { "WithEdit",    { "song.wav", "session.tracktionedit" },  {},          false },
        // A marker must be a file: a folder of that name marks nothing.
        { "EditFolder",  { "song.wav" },                           { "session.tracktionedit" }, true },
    };

    for (const auto& c : cases)
    {
        auto f = folder (c.name);
        for (auto* name : c.files)
            f.getChildFile (name).replaceWithText ("x");
        for (auto* name : c.folders)
            f.getChildFile (name).createDirectory();

        EXPECT_EQ (dawsession::folderIsNotAProject (f), c.scratch) << c.name;
    }

    EXPECT_FALSE (dawsession::folderIsNotAProject (home().getChildFile ("Missing")));
    auto plainFile = home().getChildFile ("file.txt");
    plainFile.replaceWithText ("x");
    EXPECT_FALSE (dawsession::folderIsNotAProject (plainFile));
}

TEST_F (AppOpening, PendingRenamesAreTakenOnceWhateverTheFileHolds)
{
    struct Case { const char* text; juce::StringArray expected; };
    const Case cases[] = {
        { R"([["a","b"],["x","y","z"]])",           { "a\nb" } },
        { R"([["a","b"],"c",["d"],{"x":"y"}])",     { "a\nb" } },
        { R"([[1,2]])",                             { "1\n2" } },
        { R"({"a":"b"})",                           {} },
        { "not json at all",                        {} },
        { "",                                       {} },
    };

    auto brain = folder ("Brain");
    auto file = brain.getChildFile ("pending-renames.json");

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (dawsession::takePendingRenames (brain), c.expected) << c.text;
        EXPECT_FALSE (file.exists()) << c.text;
    }

    EXPECT_TRUE (dawsession::takePendingRenames (brain).isEmpty());
}

TEST_F (AppOpening, StemsComeFirstAndOthersFollowIgnoringCase)
{
    struct Case { const char* name; std::vector<const char*> files; juce::StringArray tracks; juce::StringArray masters; };
    const Case cases[] = {
        { "Three",  { "Drums.WAV", "vocals.wav", "a.wav" },                         { "vocals", "Drums", "a" }, {} },
        { "Four",   { "z.wav", "OTHER.wav", "b.wav", "Bass.wav", "drums.wav" },     { "drums", "Bass", "OTHER", "b", "z" }, {} },
        { "Master", { "Master.wav", "keys.wav", "masters.wav" },                    { "keys", "masters" }, { "Master.wav" } },
    };

    for (const auto& c : cases)
    {
        auto f = folder (c.name);
        for (auto* name : c.files)
            app_opening_tests::writeWav (f.getChildFile (name));

        auto edit = te::createEmptyEdit (*engine, f.getChildFile ("session.tracktionedit"));
        juce::StringArray masters, same;
        testing::internal::CaptureStdout();
        const auto made = dawsession::loadProjectStems (*edit, f, &masters, &same);
        const auto out = juce::String (testing::internal::GetCapturedStdout());

        EXPECT_EQ (made, c.tracks) << c.name;
        EXPECT_EQ (app_opening_tests::audioTrackNames (*edit), c.tracks) << c.name;
        EXPECT_EQ (masters, c.masters) << c.name;
        EXPECT_TRUE (same.isEmpty());

        juce::String expectedOut;
        for (auto& m : c.masters)
            expectedOut << "[PelvaronDAW] left out: '" << m << "' - a stem cannot be named 'master', which is the master bus "
                        << "(rename the file to bring it in as a track)\n";
        EXPECT_EQ (out, expectedOut) << c.name;

        // Each track holds one clip named like it, over the whole file (0.25 s).
        for (auto* t : te::getAudioTracks (*edit))
        {
            ASSERT_EQ (t->getClips().size(), 1);
            EXPECT_EQ (t->getClips()[0]->getName(), t->getName());
            EXPECT_NEAR (t->getClips()[0]->getPosition().getLength().inSeconds(), 0.25, 1.0e-6);
        }
    }
}

TEST_F (AppOpening, NamesThatCollideAtSixtyFourCharactersKeepTheSmallerFile)
{
    auto f = folder ("Long");
    const auto stem = juce::String::repeatedString ("n", 64);
    app_opening_tests::writeWav (f.getChildFile (stem + "b.wav"));
    app_opening_tests::writeWav (f.getChildFile (stem + "a.wav"));
    app_opening_tests::writeWav (f.getChildFile ("short.wav"));

    auto edit = te::createEmptyEdit (*engine, f.getChildFile ("session.tracktionedit"));
    juce::StringArray masters, same;
    testing::internal::CaptureStdout();
    const auto made = dawsession::loadProjectStems (*edit, f, &masters, &same);
    const auto out = juce::String (testing::internal::GetCapturedStdout());

    // 64 characters is all a track's name holds, so both long names fit to the stem itself.
    EXPECT_EQ (made, juce::StringArray (stem, "short"));
    EXPECT_EQ (same, juce::StringArray (stem + "b.wav"));
    EXPECT_TRUE (masters.isEmpty());
    EXPECT_EQ (out, "[PelvaronDAW] left out: '" + stem + "b.wav' - its name fits to the same 64 characters as another "
                    "file's, and a track's name holds 64\n");
    EXPECT_EQ (te::getAudioTracks (*edit)[0]->getClips()[0]->getName(), stem);
}

TEST_F (AppOpening, AFileThatIsNotAudioLeavesItsTrackToTheNext)
{
    auto f = folder ("Mixed");
    app_opening_tests::writeWav (f.getChildFile ("a.wav"));
    f.getChildFile ("b.wav").replaceWithText ("this is no audio");
    app_opening_tests::writeWav (f.getChildFile ("c.wav"));
    f.getChildFile ("d.wav").replaceWithText ("nor this");

    auto edit = te::createEmptyEdit (*engine, f.getChildFile ("session.tracktionedit"));
    testing::internal::CaptureStdout();
    const auto made = dawsession::loadProjectStems (*edit, f, nullptr, nullptr);
    EXPECT_EQ (juce::String (testing::internal::GetCapturedStdout()), "") << "passed over without a message";

    EXPECT_EQ (made, juce::StringArray ("a", "c"));
    // The last file was skipped, so one empty track remains after the stems.
    auto tracks = te::getAudioTracks (*edit);
    ASSERT_EQ (tracks.size(), 3);
    EXPECT_EQ (tracks[2]->getClips().size(), 0);
}

TEST_F (AppOpening, EveryTrackAndTheMasterGetAChainFirst)
{
    auto edit = te::createEmptyEdit (*engine, home().getChildFile ("Chains/session.tracktionedit"));
    edit->ensureNumberOfAudioTracks (3);
    const auto tracks = te::getAudioTracks (*edit);
    const int pluginsBefore = tracks[0]->pluginList.size();

    struct Case { float masterDb; float expected; };
    for (auto c : { Case { -6.0f, 0.0f }, Case { 0.005f, 0.005f } })
    {
        edit->getMasterVolumePlugin()->setVolumeDb (c.masterDb);
        auto nodes = dawsession::insertTrackedNodes (*edit, { "A", "B" });
        EXPECT_NEAR (edit->getMasterVolumePlugin()->getVolumeDb(), c.expected, 1.0e-3) << c.masterDb;

        ASSERT_EQ (nodes.size(), 3u) << "A, B and master; the third track has no name";
        EXPECT_EQ (nodes["A"], tracks[0]->pluginList[0]);
        EXPECT_EQ (nodes["B"], tracks[1]->pluginList[0]);
        EXPECT_NE (dynamic_cast<te::DeviceChainPlugin*> (tracks[2]->pluginList[0]), nullptr);
        EXPECT_EQ (nodes["master"], edit->getMasterPluginList()[0]);
    }

    EXPECT_EQ (tracks[0]->pluginList.size(), pluginsBefore + 2) << "one chain per call";
}

TEST_F (AppOpening, FreezesNamedByTheFileAndThoseLostAtLoad)
{
    juce::ValueTree state ("EDIT");
    auto track = [] (const juce::Identifier& type, const char* name, const char* prop)
    {
        juce::ValueTree t (type);
        t.setProperty ("name", name, nullptr);
        if (prop != nullptr)
            t.setProperty (prop, true, nullptr);
        return t;
    };

    state.appendChild (track ("TRACK", "Solo", "frozenIndividually"), nullptr);
    state.appendChild (track ("TRACK", "Plain", "frozen"), nullptr);       // a group freeze of a plain track is not named
    auto folderTrack = track ("FOLDERTRACK", "Group", nullptr);
    folderTrack.appendChild (track ("TRACK", "bus:Drums", "frozen"), nullptr);
    folderTrack.appendChild (track ("TRACK", "Inner", "frozenIndividually"), nullptr);
    state.appendChild (folderTrack, nullptr);
    state.appendChild (track ("CLIP", "NotATrack", "frozenIndividually"), nullptr);

    std::vector<dawsession::FreezeSaid> said;
    dawsession::freezesTheFileNames (state, said);
    const std::vector<dawsession::FreezeSaid> expected { { "Solo", false }, { "bus:Drums", true }, { "Inner", false } };
    EXPECT_EQ (said, expected);

    auto edit = te::createEmptyEdit (*engine, home().getChildFile ("Frozen/session.tracktionedit"));
    edit->ensureNumberOfAudioTracks (2);
    auto tracks = te::getAudioTracks (*edit);
    tracks[0]->setName ("Solo");
    tracks[0]->setFrozen (true, te::FreezeType::individualFreeze);
    tracks[1]->setName ("bus:Drums");   // came back unfrozen

    const std::vector<dawsession::FreezeSaid> lost { { "bus:Drums", true } };
    EXPECT_EQ (dawsession::freezesLostAtLoad (*edit, expected), lost) << "Inner no longer exists and is not listed";
}

TEST_F (AppOpening, UnreadableEditIsMovedOrCopiedButNeverReplaced)
{
    auto f = folder ("Aside");
    auto editFile = f.getChildFile ("session.tracktionedit");

    editFile.replaceWithText ("<<< not an edit");
    auto moved = dawsession::keepUnreadableEdit (editFile, "20260101-101010");
    EXPECT_TRUE (moved.moved);
    EXPECT_EQ (moved.file, f.getChildFile ("session.corrupt-20260101-101010.tracktionedit"));
    EXPECT_EQ (moved.file.loadFileAsString(), "<<< not an edit");
    EXPECT_FALSE (editFile.exists());

    // Whatever already has the name is left alone, and then nothing can be kept.
    for (bool asFolder : { false, true })
    {
        editFile.replaceWithText ("<<< again");
        auto other = f.getChildFile ("session.corrupt-20260101-121212.tracktionedit");
        other.deleteRecursively();
        if (asFolder)
            other.getChildFile ("inside").create();
        else
            other.replaceWithText ("an earlier kept file");

        auto none = dawsession::keepUnreadableEdit (editFile, "20260101-121212");
        EXPECT_EQ (none.file, juce::File());
        EXPECT_FALSE (none.moved);
        EXPECT_EQ (editFile.loadFileAsString(), "<<< again");
        EXPECT_EQ (other.isDirectory(), asFolder);
        if (! asFolder)
            EXPECT_EQ (other.loadFileAsString(), "an earlier kept file");
    }
}

TEST_F (AppOpening, EditsLoadWithTheirIdOrThroughTheEngineOrNotAtAll)
{
    auto f = folder ("Loads");
    auto withId = f.getChildFile ("withId.tracktionedit");
    const auto id = te::ProjectItemID::createNewID (77);
    {
        te::Edit::Options options { *engine, te::Edit::createEmptyEditState (id), id };
        options.editFileRetriever = [withId] { return withId; };
        auto made = te::Edit::createEdit (std::move (options));
        made->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*made)[0]->setName ("Keys");
        te::EditFileOperations ops (*made);
        ASSERT_TRUE (ops.saveAs (withId, true));
    }

    auto loaded = dawsession::loadEditForProject (*engine, withId, f, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getProjectItemID(), id);
    EXPECT_EQ (loaded->getEditFile(), withId);
    EXPECT_EQ (app_opening_tests::audioTrackNames (*loaded), juce::StringArray ("Keys"));

    // Without an id the engine's own loader decides; text that is no edit gives nothing.
    auto plain = f.getChildFile ("plain.tracktionedit");
    plain.replaceWithText ("<EDIT/>");
    EXPECT_NE (dawsession::loadEditForProject (*engine, plain, f, nullptr), nullptr);

    auto garbage = f.getChildFile ("garbage.tracktionedit");
    garbage.replaceWithText ("<<< not an edit");
    std::vector<dawsession::FreezeSaid> lost { { "stale", false } };
    EXPECT_EQ (dawsession::loadEditForProject (*engine, garbage, f, &lost), nullptr);
    EXPECT_TRUE (lost.empty()) << "the list is cleared first";
}

//==============================================================================
class AppOpeningWindow : public AppOpening
{
};

TEST_F (AppOpeningWindow, AScratchFolderIsLeftAloneUntilItBecomesAProject)
{
    auto f = folder ("Scratch");
    app_opening_tests::writeWav (f.getChildFile ("song.wav"));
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
        ASSERT_EQ (w->trackedNodes.size(), 2u);
        EXPECT_EQ (w->trackedNodes["song"], te::getAudioTracks (*w->getEdit())[0]->pluginList[0]);

        w->getEdit()->markAsChanged();
        w->autosaveTempVersion();
        w->parkUnheardCoedits();
        EXPECT_EQ (app_project_folders::listing (f), before) << "nothing written while it is a scratch folder";

        w->becomeProject ("the command track.rename");
        EXPECT_FALSE (w->isScratch());
        EXPECT_EQ (w->becameProjectReason, "the command track.rename");
        EXPECT_STREQ (crashreport::g_breadcrumb, "the folder became a project: the command track.rename");
        EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));
        EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
        EXPECT_TRUE (w->getEdit()->hasChangedSinceSaved()) << "it had changes, so it keeps them";
        EXPECT_TRUE (w->helloOwed.load());
    }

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
    w.reset();
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString(), "1");
}

TEST_F (AppOpeningWindow, AZeroByteEditIsMovedAsideAndTheTracksRebuilt)
{
    auto f = folder ("Zero");
    f.getChildFile ("session.tracktionedit").create();
    app_opening_tests::writeWav (f.getChildFile ("bass.wav"));
    app_opening_tests::writeWav (f.getChildFile ("master.wav"));

    auto w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("session.corrupt-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.tracktionedit", false));
    EXPECT_EQ (kept[0].getSize(), 0);
    EXPECT_EQ (w->trackNames, juce::StringArray ("bass"));
    EXPECT_FALSE (w->editFileUnkept);
    EXPECT_TRUE (w->statusText.startsWith (juce::String::fromUTF8 ("the session file couldn't be read \xe2\x80\x94 kept a copy as ")
                                           + kept[0].getFileName() + " and rebuilt the tracks from the audio \xc2\xb7 master.wav was left out"));
}

TEST_F (AppOpeningWindow, AnEditThatCannotBeKeptAsideIsNeverSavedOver)
{
    auto f = folder ("Stuck");
    auto editFile = f.getChildFile ("session.tracktionedit");
    editFile.replaceWithText ("<<< unreadable, and the only copy");
    app_opening_tests::writeWav (f.getChildFile ("vocals.wav"));

    // Folders that already take every name the next seconds could give it.
    juce::Array<juce::File> blockers;
    for (int s = -1; s <= 6; ++s)
    {
        auto b = f.getChildFile ("session.corrupt-" + app_opening_tests::now (s) + ".tracktionedit");
        b.getChildFile ("keep").create();
        blockers.add (b);
    }

    auto w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    EXPECT_TRUE (w->editFileUnkept);
    EXPECT_EQ (w->trackNames, juce::StringArray ("vocals"));
    EXPECT_FALSE (w->statusText.contains ("kept a copy as"));
    EXPECT_TRUE (w->statusText.contains ("couldn't be kept aside"));
    EXPECT_EQ (editFile.loadFileAsString(), "<<< unreadable, and the only copy");

    EXPECT_FALSE (w->saveSession());
    EXPECT_EQ (editFile.loadFileAsString(), "<<< unreadable, and the only copy");
    EXPECT_TRUE (w->statusText.startsWith ("not saved"));

    // Once the name is free, the next save keeps the file aside first, then saves.
    for (auto& b : blockers)
        b.deleteRecursively();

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
    EXPECT_EQ (w->getPendingRenames(), juce::StringArray ("a\nb"));
    EXPECT_FALSE (f.getChildFile ("pending-renames.json").exists());

    w->parkUnheardCoedits();
    EXPECT_EQ (f.getChildFile ("pending-renames.json").loadFileAsString(), R"([["a", "b"]])");
}

TEST_F (AppOpeningWindow, AnotherLiveCopyHoldingTheLockIsNamedOnceWhenTheFolderBecomesAProject)
{
    auto f = folder ("Shared");
    f.getChildFile ("take.txt").replaceWithText ("x");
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
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));

    // The alert posted at opening ("Project open twice") may be up now; close it.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    qtest::pumpFor (50);
}

TEST_F (AppOpeningWindow, ACopiedProjectGetsALibraryOfItsOwnAtOpening)
{
    auto original = folder ("Original");
    int originalId = 0;
    {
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
    EXPECT_EQ (w->getEdit()->getProjectItemID().getProjectID(), w->library->getProjectID());
    EXPECT_EQ (w->library->getProjectItemAt (0)->getSourceFile(), copy.getChildFile ("session.tracktionedit"));
}

TEST_F (AppOpeningWindow, TheGuardHearsTheFilesHostedPlugInsBeforeTheLoad)
{
    auto f = folder ("Hosted");
    f.getChildFile ("session.tracktionedit").replaceWithText (
        "<EDIT><TRACKS><TRACK name=\"A\"><PLUGIN type=\"vst\" name=\"Diva\"/></TRACK></TRACKS></EDIT>");
    const auto pedal = dawguard::pedalFile (dawguard::defaultPaths());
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
