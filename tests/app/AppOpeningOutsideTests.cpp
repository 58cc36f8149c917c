// Opening folders in the built program, run from outside: HOME and the QUORVEL_* paths in
// a temporary folder, a virtual display of the test's own, ended with SIGTERM.
#include "tests/app/AppProjectFolders.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include <csignal>

class AppOpeningOutside : public qtest::DisplayHomeTest
{
protected:
    juce::File project (const juce::String& name)  { return folderInHome (name); }

    /** Starts the program on the folder with the stand-in brain following the script, the
        autosave period at its shortest (5 s). */
    void startScripted (qtest::ChildRun& app, const juce::File& folder, const juce::String& script, const juce::File& record)
    {
        // The path comes from the fixture's own variables, so the preferences written are the
        // temporary home's. They must be on disk before the start, or the program would begin
        // without the short period that the crash tests wait for.
        const auto prefs = juce::File (juce::String (tempHome->variables().at ("QUORVEL_PREFS_FILE")));
        prefs.getParentDirectory().createDirectory();
        ASSERT_TRUE (prefs.replaceWithText ("{\"autosaveSeconds\": 5}"));
        const auto scriptFile = home().getChildFile ("script.json");
        ASSERT_TRUE (scriptFile.replaceWithText (script));

        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
        env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
        env["PELVARON_STANDIN_SCRIPT"] = scriptFile.getFullPathName().toStdString();
        // A failed ASSERT returns from this helper only, so the calling test still runs on to its
        // own first wait.
        ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
        // The window is found by the folder's name. Its appearance says nothing about the script,
        // which may still be running when this returns.
        ASSERT_NE (qtest::x11::waitForWindow (folder.getFileName(), 30000), 0) << app.outputSoFar();
    }

    // Requests are counted from 1 in script order, leaving out wait_file steps: with four
    // daw_request steps, answered (record, 4) turns true once the last one has its reply. A
    // negative line number means there is no reply yet.
    static bool answered (const juce::File& record, int request)
    {
        return qtest::standInReplyLine (qtest::standInReceived (record), request) >= 0;
    }

    // Looks in the folder itself, not below it. The names begin with a dot, and findFiles alone
    // still returns such hidden files.
    static juce::Array<juce::File> snapshotsIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, ".quorvel-recovery-*.tracktionedit");
    }

    qtest::ChildResult terminate (qtest::ChildRun& app)
    {
        // Until the program has its handler in place, SIGTERM would end it by the default action,
        // and the result would show a signal rather than exit code 0. Hence the wait before the
        // signal is sent.
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        return app.wait (20000);
    }
};

TEST_F (AppOpeningOutside, AnEmptyFolderOpensAsALockedProject)
{
    auto f = project ("Empty");
    qtest::ChildRun app;
    startWithoutBrain (app, f);

    // The lock file starts with the holder's process id, followed by a space and more text, so
    // only the part before the first space is compared.
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String (app.pid()));
    EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
    auto edit = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (edit->hasTagName ("EDIT"));

    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppOpeningOutside, AScratchFolderIsUnchangedAfterSigterm)
{
    auto f = project ("Scratch");
    // Audio and a text file without any session file make this a scratch folder, where an empty
    // folder would become a project at once.
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("song.wav"), qtest::audio::sine (330.0, 0.4f, 0.2, 44100.0), 44100.0, 16));
    f.getChildFile ("notes.txt").replaceWithText ("ideas");
    const auto before = app_project_folders::listing (f);

    qtest::ChildRun app;
    startWithoutBrain (app, f);
    // Checked while the program runs, because the listing at the end could not tell a lock that
    // was taken and removed again from one never taken.
    EXPECT_FALSE (f.getChildFile (".quorvel.lock").exists());
    EXPECT_EQ (terminate (app).exitCode, 0);

    EXPECT_EQ (app_project_folders::listing (f), before);
}

TEST_F (AppOpeningOutside, AStemNamedMasterIsLeftOutWithALine)
{
    auto f = project ("Bounce");
    // The capital M makes this a name that equals "master" only when case is ignored, and the
    // message must still quote the file name as it is on disk.
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("Master.wav"), qtest::audio::sine (330.0, 0.4f, 0.2, 44100.0), 44100.0, 16));

    qtest::ChildRun app;
    startWithoutBrain (app, f);
    const std::string line = "[PelvaronDAW] left out: 'Master.wav' - a stem cannot be named 'master', which is the master bus "
                             "(rename the file to bring it in as a track)\n";
    // Waiting for the line first makes sure the program got that far before it is ended. The
    // collected output is then searched once more after the exit.
    EXPECT_TRUE (app.waitForOutput (line, 10000)) << app.outputSoFar();
    auto ended = terminate (app);
    EXPECT_EQ (ended.exitCode, 0);
    EXPECT_NE (ended.out.find (line), std::string::npos);
}

TEST_F (AppOpeningOutside, AZeroByteEditIsMovedAsideAndRebuilt)
{
    auto f = project ("Zero");
    // create() makes a file of no bytes, which exists but does not parse as XML, so the opening
    // can't treat the folder as one without an edit.
    f.getChildFile ("session.tracktionedit").create();

    qtest::ChildRun app;
    startWithoutBrain (app, f);
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    // The pattern asks for eight characters, a hyphen and six more. The question marks are escaped
    // because two of them before a hyphen form a trigraph, which would turn into another
    // character.
    EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("session.corrupt-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.tracktionedit", false));
    EXPECT_EQ (kept[0].getSize(), 0);
    auto edit = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (edit, nullptr) << "the rebuilt edit took its place";
    EXPECT_TRUE (edit->hasTagName ("EDIT"));
    // The alert is still open when SIGTERM is sent below, so the test also shows that an open
    // alert does not keep the program from ending with code 0.
    EXPECT_NE (qtest::x11::waitForWindow ("Session file couldn't be read", 30000), 0) << "the rebuild is told in an alert";

    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppOpeningOutside, PendingRenamesAreReadAtOpenAndParkedAtSigterm)
{
    auto f = project ("Renamed");
    f.getChildFile ("session.tracktionedit").replaceWithText ("<EDIT/>");
    auto renames = f.getChildFile ("pending-renames.json");
    // Only the first entry is a pair. The second has three names and is dropped when read, which
    // is why a single pair comes back at the end.
    renames.replaceWithText (R"([["a","b"],["x","y","z"]])");

    qtest::ChildRun app;
    startWithoutBrain (app, f);
    EXPECT_FALSE (renames.exists()) << "taken at open";
    EXPECT_EQ (terminate (app).exitCode, 0);

    // The space after the comma was not in the text written above, so this is a file written anew
    // at the end and not the first one left in place.
    EXPECT_EQ (renames.loadFileAsString(), R"([["a", "b"]])");
}

TEST_F (AppOpeningOutside, RecoveryTemporariesAreStashedUnlessAnotherCopyHoldsTheProject)
{
    auto f = project ("Crashed");
    f.getChildFile ("session.tracktionedit").replaceWithText ("<EDIT/>");
    // Called twice, since the last start needs both leftovers present whatever became of the first
    // pair.
    auto writeLeftovers = [&f]
    {
        f.getChildFile (".tmp_session").replaceWithText ("<EDIT appVersion=\"left over\"/>");
        f.getChildFile (".quorvel-rescue-writing-99").replaceWithText ("half");
    };
    auto snapshots = [&f] { return f.findChildFiles (juce::File::findFiles, false, ".quorvel-recovery-*.tracktionedit").size(); };

    // A first copy holds the project; a second one, opened on it with leftovers present,
    // leaves them alone.
    qtest::ChildRun first;
    startWithoutBrain (first, f);
    // The second copy's behaviour rests on the first one holding the lock, so the test stops here
    // if it does not.
    ASSERT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String (first.pid()));
    writeLeftovers();
    {
        // The second copy has a scope of its own and is ended while the first still runs, so the
        // first holds the project during the whole of the second's life.
        qtest::ChildRun second;
        startWithoutBrain (second, f);
        EXPECT_TRUE (f.getChildFile (".tmp_session").existsAsFile());
        EXPECT_TRUE (f.getChildFile (".quorvel-rescue-writing-99").existsAsFile());
        EXPECT_EQ (snapshots(), 0);
        EXPECT_EQ (terminate (second).exitCode, 0);
    }
    EXPECT_EQ (terminate (first).exitCode, 0);

    // Alone, the copy turns them into a recovery snapshot.
    writeLeftovers();
    // Clears any lock file remaining from the two earlier copies, so that the third start finds no
    // holder named in the folder.
    f.getChildFile (".quorvel.lock").deleteFile();
    qtest::ChildRun alone;
    startWithoutBrain (alone, f);
    EXPECT_FALSE (f.getChildFile (".tmp_session").exists());
    EXPECT_FALSE (f.getChildFile (".quorvel-rescue-writing-99").exists());
    // Two leftovers went in and both are gone, yet there is one snapshot: the half-written rescue
    // file does not become a second.
    EXPECT_EQ (snapshots(), 1);
    EXPECT_EQ (terminate (alone).exitCode, 0);
}

TEST_F (AppOpeningOutside, TheSilentClickIsWrittenForTheEngine)
{
    auto f = project ("Click");
    qtest::ChildRun app;
    startWithoutBrain (app, f);

    auto click = home().getChildFile (".local/share/Quorvel/silent-click.wav");
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the last argument has the stream deleted when
    // no reader can be made from it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (click.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << click.getFullPathName();
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    // An ASSERT, because the buffer below is sized for these 64 samples, about 1.5 ms at 44100 Hz.
    ASSERT_EQ (reader->lengthInSamples, 64);
    juce::AudioBuffer<float> samples (1, 64);
    reader->read (&samples, 0, 64, 0, true, false);
    // The magnitude is the largest absolute sample value in the range, so zero means that every
    // one of the 64 samples is silent.
    EXPECT_EQ (samples.getMagnitude (0, 0, 64), 0.0f);

    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppOpeningOutside, TheEngineSettingsFolderVariableCountsOnlyWhenAbsolute)
{
    auto f = project ("Settings");
    auto missing = home().getChildFile ("engine/settings/here");
    // Neither the folder nor its parents may exist yet, so that finding Settings.xml below proves
    // the program made the whole path.
    ASSERT_FALSE (missing.exists());
    {
        qtest::ChildRun app;
        // The blanks around the path are part of the test: the value must be trimmed before it is
        // judged absolute, as with them it does not start with a slash.
        startWithoutBrain (app, f, { { "QUORVEL_ENGINE_SETTINGS_DIR", "  " + missing.getFullPathName().toStdString() + " " } });
        EXPECT_TRUE (qtest::pumpUntil ([&] { return missing.getChildFile ("Settings.xml").existsAsFile(); }, 10000));
        EXPECT_EQ (terminate (app).exitCode, 0);
    }

    // A relative value is ignored: the settings go to the default folder, and nothing
    // named by the value appears beside the program.
    auto work = home().getChildFile ("work");
    work.createDirectory();
    qtest::ChildRun app;
    qtest::ChildRun::Environment env = environment();
    env["QUORVEL_ENGINE_SETTINGS_DIR"] = "relative/settings";
    env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();
    // Started directly here in order to pass a working directory. A relative path is resolved
    // against that directory, so `work` is where a folder made from the value would turn up.
    ASSERT_TRUE (app.start (qtest::appPath(), { f.getFullPathName().toStdString() }, env, work.getFullPathName().toStdString()));
    EXPECT_NE (qtest::x11::waitForWindow (f.getFileName()), 0) << app.outputSoFar();
    auto byDefault = home().getChildFile (".config/Quorvel/Settings.xml");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return byDefault.existsAsFile(); }, 10000));
    // Looks for the first part of the value only, so that a path created halfway is noticed too.
    EXPECT_FALSE (work.getChildFile ("relative").exists());
    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppOpeningOutside, SavingAtQuitWritesTheSideFilesAndACopiedProjectIsReKeyed)
{
    // A saved edit whose track has no stored kind yet: the load stamps it (no change of the
    // user's); the empty track added before the close is, and the save keeps both.
    auto f = project ("Saved");
    {
        // The engine and the edit live in this block only, so both are gone before the program
        // opens the folder. The edit is declared last and therefore destroyed first, while its
        // engine still exists.
        tracktion::engine::Engine engine ("QuorvelTestWriter");
        auto edit = tracktion::engine::createEmptyEdit (engine, f.getChildFile ("session.tracktionedit"));
        edit->ensureNumberOfAudioTracks (1);
        // The second argument forces the save even if the edit does not count as modified. The
        // other two turn off the failure warning and the offer to discard changes.
        tracktion::engine::EditFileOperations (*edit).save (false, true, false);
    }
    f.getChildFile ("session.json").replaceWithText ("{\"s\":1}");
    f.getChildFile ("session.discard").replaceWithText ("declined\r\n");

    ASSERT_TRUE (qtest::x11::internWindowManagerAtoms (display->getName()));
    {
        qtest::ChildRun app;
        startWithoutBrain (app, f);
        auto window = qtest::x11::waitForWindow (f.getFileName());
        ASSERT_NE (window, 0) << app.outputSoFar();
        // Adds the empty track. This is the change of the user's that makes the close below ask
        // about unsaved changes.
        qtest::x11::keyInWindow (window, "ctrl+t");
        ASSERT_TRUE (qtest::x11::requestClose (window, display->getName()));
        ASSERT_NE (qtest::x11::waitForWindow ("Unsaved changes"), 0) << app.outputSoFar();
        qtest::x11::key ("Return");   // Save
        auto ended = app.wait (20000);
        EXPECT_EQ (ended.exitCode, 0) << ended.out;
    }

    auto bytes = [] (const juce::File& file) { return file.loadFileAsString(); };
    // The save copies session.json byte for byte to its saved name, writes an empty list of
    // co-edits and removes session.discard.
    EXPECT_EQ (bytes (f.getChildFile ("session.saved.json")), "{\"s\":1}");
    EXPECT_EQ (bytes (f.getChildFile ("session.saved.coedits.json")), "[]");
    EXPECT_FALSE (f.getChildFile ("session.discard").exists());
    auto saved = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    // The edit written above had no such property, so finding it in the file shows that what the
    // load stamped was saved along with the user's change.
    EXPECT_TRUE (saved->toString().contains ("qorTrackKind")) << "the healed edit was saved";

    // The original is registered (it was opened); a copy of it gets a library of its own.
    auto copy = home().getChildFile ("Saved copy");
    ASSERT_TRUE (f.copyDirectoryTo (copy));
    // A lock that came along with the copy would name a process that opened the original, so it is
    // removed before the copy is opened.
    copy.getChildFile (".quorvel.lock").deleteFile();
    // Gives an empty string when the library is missing or does not parse, which is why the
    // original's id is asserted to be non-empty before it is compared.
    auto projectIdOf = [] (const juce::File& folder)
    {
        auto xml = juce::parseXML (folder.getChildFile ("library.tracktion"));
        return xml == nullptr ? juce::String() : xml->getStringAttribute ("projectId");
    };
    const auto originalId = projectIdOf (f);
    ASSERT_TRUE (originalId.isNotEmpty());
    {
        qtest::ChildRun app;
        startWithoutBrain (app, copy);
        EXPECT_EQ (terminate (app).exitCode, 0);
    }
    EXPECT_NE (projectIdOf (copy), originalId);
    EXPECT_EQ (projectIdOf (f), originalId) << "the original is untouched";
}

TEST_F (AppOpeningOutside, AKillDuringAStartUpErrandKeepsTheEditsMadeAPeriodEarlier)
{
    // The brain's start-up errand adds a track and then stays busy; the autosave period
    // passes while it runs, and the program is killed with the errand still running.
    auto f = project ("Killed");
    // Nothing creates this file, so the script's wait_file step never finishes and the errand
    // stays busy until the kill.
    const auto never = home().getChildFile ("never-made");
    const auto record = home().getChildFile ("killed.jsonl");
    qtest::ChildRun app;
    startScripted (app, f, R"({"methods":{"boot_sync":{"before":[
        {"daw_request":"track.add_blank","args":{"name":"Kept Through Kill"}},
        {"wait_file":")" + never.getFullPathName() + R"("}]}}})", record);

    // The reply to request 1 shows that the track exists in the edit. Only from then on can a
    // temporary version be expected to contain it.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return answered (record, 1); }, 60000)) << app.outputSoFar();
    const auto temp = f.getChildFile (".tmp_session");
    EXPECT_TRUE (qtest::sleepUntil ([&] { return temp.loadFileAsString().contains ("Kept Through Kill"); }, 30000))
        << "the temporary version is written while the errand runs";
    // SIGKILL can't be caught, so the program gets no chance to save or tidy up, and what the next
    // start finds is what the autosave had already written.
    ASSERT_TRUE (app.signal (SIGKILL));
    EXPECT_EQ (app.wait (20000).termSignal, SIGKILL);

    // The next start offers the edit back.
    qtest::ChildRun again;
    // The killed program could not remove its lock either, so this start must also see that the
    // holder named there is no longer running.
    startWithoutBrain (again, f);
    const auto snapshots = snapshotsIn (f);
    ASSERT_EQ (snapshots.size(), 1);
    EXPECT_TRUE (snapshots[0].loadFileAsString().contains ("Kept Through Kill"));
    EXPECT_NE (qtest::x11::waitForWindow ("Recover unsaved work", 30000), 0) << again.outputSoFar();
    EXPECT_EQ (terminate (again).exitCode, 0);
}

TEST_F (AppOpeningOutside, SigtermAfterASaveWritesNothingAndTheNextStartAsksNothing)
{
    // Saved, then changed and changed back: the edit counts as changed, but what it holds is
    // what the saved file holds.
    auto f = project ("Saved then ended");
    const auto record = home().getChildFile ("saved.jsonl");
    qtest::ChildRun app;
    startScripted (app, f, R"({"methods":{"boot_sync":{"before":[
        {"daw_request":"track.add_blank","args":{"name":"Verse"}},
        {"daw_request":"session.save","args":{}},
        {"daw_request":"track.rename","args":{"track":"Verse","name":"Chorus"}},
        {"daw_request":"track.rename","args":{"track":"Chorus","name":"Verse"}}]}}})", record);

    // Four replies mean that both renames are done, so the edit has been changed since its save
    // but reads the same again.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return answered (record, 4); }, 60000)) << app.outputSoFar();
    const auto saved = f.getChildFile ("session.tracktionedit").loadFileAsString();
    // The quotes around the name match a whole attribute value, not merely a longer name that
    // contains it.
    EXPECT_TRUE (saved.contains ("\"Verse\"")) << saved;
    EXPECT_EQ (terminate (app).exitCode, 0);

    EXPECT_FALSE (f.getChildFile (".tmp_session").exists()) << "SIGTERM wrote a temporary version";
    EXPECT_EQ (f.getChildFile ("session.tracktionedit").loadFileAsString(), saved);

    qtest::ChildRun again;
    startWithoutBrain (again, f);
    // This copy is alone on the folder, so a leftover temporary version would have been turned
    // into a snapshot here. None means there was nothing to stash.
    EXPECT_EQ (snapshotsIn (f).size(), 0) << "nothing is offered for recovery";
    EXPECT_EQ (terminate (again).exitCode, 0);
}

TEST_F (AppOpeningOutside, AfterTheClockSteppedBackACrashStillOffersTheUnsavedMarkersAndRecoverGivesThemBack)
{
    // Saved, then three markers that only the temporary version holds; then killed.
    auto f = project ("Clock stepped back");
    const auto never = home().getChildFile ("never-made");
    const auto record = home().getChildFile ("clock.jsonl");
    qtest::ChildRun app;
    startScripted (app, f, R"({"methods":{"boot_sync":{"before":[
        {"daw_request":"track.add_blank","args":{"name":"Verse"}},
        {"daw_request":"session.save","args":{}},
        {"daw_request":"marker.add","args":{"position_s":1,"name":"Unsaved One"}},
        {"daw_request":"marker.add","args":{"position_s":2,"name":"Unsaved Two"}},
        {"daw_request":"marker.add","args":{"position_s":3,"name":"Unsaved Three"}},
        {"wait_file":")" + never.getFullPathName() + R"("}]}}})", record);

    // The fifth request is the last marker, after the track, the save and the first two markers.
    // Only the temporary version is still to come.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return answered (record, 5); }, 60000)) << app.outputSoFar();
    const auto temp = f.getChildFile (".tmp_session");
    ASSERT_TRUE (qtest::sleepUntil ([&] { return temp.loadFileAsString().contains ("Unsaved Three"); }, 30000))
        << "the temporary version is written";
    ASSERT_TRUE (app.signal (SIGKILL));
    EXPECT_EQ (app.wait (20000).termSignal, SIGKILL);

    // The clock stepped back an hour after the save: the save now looks an hour younger
    // than the copy of the work done after it.
    const auto saved = f.getChildFile ("session.tracktionedit");
    // Makes sure the markers are missing from the saved file, or finding them there after the
    // recovery would prove nothing.
    ASSERT_FALSE (saved.loadFileAsString().contains ("Unsaved One"));
    // If the temporary version was written at 12:00, the save is now dated 13:00. Going by these
    // times alone, the unsaved work would look out of date and not be offered.
    ASSERT_TRUE (saved.setLastModificationTime (temp.getLastModificationTime() + juce::RelativeTime::hours (1)));

    qtest::ChildRun again;
    startWithoutBrain (again, f);
    const auto question = qtest::x11::waitForWindow ("Recover unsaved work", 30000);
    ASSERT_NE (question, 0) << again.outputSoFar();
    // Return takes the question's default choice, which is Recover.
    qtest::x11::keyInWindow (question, "Return");

    EXPECT_TRUE (qtest::sleepUntil ([&] { return saved.loadFileAsString().contains ("Unsaved Three"); }, 30000))
        << "Recover put the unsaved markers in place\n" << again.outputSoFar();
    // The last marker has been seen in the file by now, so one more reading is enough to check
    // that the two earlier ones came back with it.
    const auto recovered = saved.loadFileAsString();
    EXPECT_TRUE (recovered.contains ("Unsaved One") && recovered.contains ("Unsaved Two"));
    EXPECT_EQ (terminate (again).exitCode, 0);
}
