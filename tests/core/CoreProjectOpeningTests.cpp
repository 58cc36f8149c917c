// Opening a project folder as a session with no window: a scratch folder left alone until a
// command or a save makes it a project, the lock, an unreadable edit kept aside and the tracks
// rebuilt, a save blocked while it cannot be kept, a copied project's own library, the
// library and the OSC remote as the window opens them, and the recovery offer taken or
// declined through the host's question. Files are read back from disk.
#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/core/Session.h"
#include "daw/core/project/Opening.h"
#include "daw/core/project/SessionClock.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawRecovery.h"
#include "daw/app/Prefs.h"

#include "engine/model/EditFileOperations.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/OscRemote.h"
#include "daw/remote/OscBridge.h"
#include "tests/support/ProjectFolders.h"

#include <unistd.h>

namespace core_project_opening_tests
{
    namespace te = tracktion::engine;
    using qtest::projectfolders::audioTrackNames;
    using qtest::projectfolders::listing;
    using qtest::projectfolders::writeSineWav;

    // Decoded with fromUTF8 because JUCE's plain constructor from a char literal expects ASCII,
    // and the expected messages must match character for character.
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    using qtest::projectfolders::stampIn;
    using qtest::projectfolders::Twin;

    // Takes the text before the first space, or the whole text when there is none: "123 abc" and
    // "123" both give "123". A missing lock gives an empty string, which equals no pid.
    static juce::String lockPid (const juce::File& folder)
    {
        return folder.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    }

    // Walks the tree depth first and adds names in document order, a parent before what it holds.
    // A folder track is not listed itself.
    static void trackNamesIn (const juce::ValueTree& tree, juce::StringArray& names)
    {
        for (const auto& child : tree)
        {
            if (child.hasType ("TRACK"))
                names.add (child["name"].toString());

            // Goes into every child whatever its type, so tracks inside folder tracks are found
            // too. The depth of the call stack follows the depth of the tree, so this suits
            // ordinary edits and not the deeply nested file used further down.
            trackNamesIn (child, names);
        }
    }

    /** The names of the audio tracks the edit file on disk holds (XML or binary state). */
    static juce::StringArray tracksOnDisk (const juce::File& editFile)
    {
        // Stays an invalid tree when neither form can be read. The result is then an empty list,
        // the same as for an edit without audio tracks, so a test that cares whether the file
        // exists has to check that separately.
        juce::ValueTree tree;

        // parseXML gives null for anything that is not XML, and the bytes are then tried as a
        // binary ValueTree.
        if (auto xml = juce::parseXML (editFile))
            tree = juce::ValueTree::fromXml (*xml);
        else
        {
            juce::MemoryBlock bytes;
            editFile.loadFileAsData (bytes);
            tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
        }

        juce::StringArray names;
        trackNamesIn (tree, names);
        return names;
    }
}

using namespace core_project_opening_tests;

// Opens folders on an engine and a home of the test's own. The sessions are locals of the test
// bodies, so the host below outlives them.
class CoreProjectOpening : public qtest::projectfolders::EngineHomeTest
{
protected:
    // Every session opened here reports to the same host, so its lines add up over a test. A test
    // that must tell one opening's messages from another's clears them or uses a second host.
    std::unique_ptr<dawcore::Session> open (const juce::File& f)
    {
        return dawcore::Session::open (*engine, f, host);
    }

    qtest::KeepingHost host;
};

TEST_F (CoreProjectOpening, AScratchFolderIsLeftAloneUntilACommandMakesItAProject)
{
    auto f = folder ("Scratch");
    writeSineWav (f.getChildFile ("song.wav"));
    f.getChildFile ("notes.txt").replaceWithText ("notes");
    // Taken before the opening, so a lock, a library or an edit file written by the opening itself
    // would show up in the later comparison.
    const auto before = listing (f);

    {
        // The inner scope closes the session, so that the lock's removal can be checked after it.
        auto s = open (f);
        ASSERT_NE (s, nullptr);
        EXPECT_TRUE (s->isScratch());
        EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("song"));
        EXPECT_EQ (s->library(), nullptr);
        EXPECT_TRUE (host.lines.contains ("opened 1 audio file as a track" + dash
                                          + "nothing is written into this folder until you save, change something or ask the engineer"))
            << host.statusText();

        // A command that only looks writes nothing.
        EXPECT_TRUE ((bool) s->run ("track.select", juce::JSON::parse (R"({"track": "song"})"))["ok"]);
        // Selecting a track changes nothing in the project, so it must not turn the folder into
        // one. The rename below does change something and is the command that does.
        EXPECT_TRUE (s->isScratch());
        EXPECT_EQ (listing (f), before) << "nothing written while it is a scratch folder";

        EXPECT_TRUE ((bool) s->run ("track.rename", juce::JSON::parse (R"({"track": "song", "name": "lead"})"))["ok"]);
        EXPECT_FALSE (s->isScratch());
        EXPECT_EQ (s->opening().becameProjectReason, "the command track.rename");
        // The crash reporter's breadcrumb is a C string, hence the STREQ. It carries the same
        // reason as the opening's state.
        EXPECT_STREQ (crashreport::g_breadcrumb, "the folder became a project: the command track.rename");
        // The lock is taken when the folder becomes a project and not at opening, so its pid is
        // this process's only from here on.
        EXPECT_EQ (lockPid (f), juce::String ((int) ::getpid()));
        EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
        EXPECT_NE (s->library(), nullptr);
        // Becoming a project is not a save: the rename is still unsaved and the edit has to go on
        // saying so.
        EXPECT_TRUE (s->edit()->hasChangedSinceSaved()) << "it had changes, so it keeps them";
    }

    EXPECT_FALSE (f.getChildFile (".quorvel.lock").exists()) << "the session let go of its own lock";
}

TEST_F (CoreProjectOpening, AnEmptyFolderIsAProjectAtOnceWithNoTracksAndALockAnotherWroteStays)
{
    auto f = folder ("New");
    auto s = open (f);
    ASSERT_NE (s, nullptr);
    // With nothing in the folder there is nothing to leave alone, so it is a project straight away
    // and the lock is written at opening.
    EXPECT_FALSE (s->isScratch());
    EXPECT_EQ (lockPid (f), juce::String ((int) ::getpid()));
    EXPECT_EQ (te::getAudioTracks (*s->edit()).size(), 0);
    EXPECT_EQ (s->edit()->getMasterPluginList().size() > 0, true) << "the master has its chain";
    // Zero means that no other process held the lock when the folder was opened.
    EXPECT_EQ (s->opening().lockHolderAtOpen, 0);

    // A lock another copy wrote over is not removed with the session.
    f.getChildFile (".quorvel.lock").replaceWithText ("1");
    // At its end the session removes the lock only if the lock is still its own. The file now
    // names pid 1, which is not this process, so it has to survive.
    s.reset();
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString(), "1");
}

TEST_F (CoreProjectOpening, AZeroByteEditIsMovedAsideAndTheTracksRebuilt)
{
    auto f = folder ("Zero");
    // Creates an empty file: an edit that exists but holds nothing, which is a different case from
    // a folder without one.
    f.getChildFile ("session.tracktionedit").create();
    writeSineWav (f.getChildFile ("bass.wav"));
    // Audio with this name is not made into a track when the tracks are rebuilt, and the host is
    // told so.
    writeSineWav (f.getChildFile ("master.wav"));

    auto s = open (f);
    ASSERT_NE (s, nullptr);
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    // Eight characters, a dash and six more. The question marks are escaped because two of them
    // followed by a dash would form a trigraph.
    EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("session.corrupt-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.tracktionedit", false));
    EXPECT_EQ (kept[0].getSize(), 0);
    EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("bass"));
    // The damaged file was moved out of the way, so nothing stands against saving; the next test
    // shows the flag set.
    EXPECT_FALSE (s->opening().editFileUnkept);
    EXPECT_TRUE (host.lines.contains ("the session file couldn't be read" + dash + "kept a copy as " + kept[0].getFileName()
                                      + " and rebuilt the tracks from the audio")) << host.statusText();
    EXPECT_TRUE (host.saw ("session.tracktionedit couldn't be read (") ) << host.statusText();
    EXPECT_TRUE (host.saw ("it is kept unchanged as " + kept[0].getFileName() + " in " + f.getFullPathName())) << host.statusText();
    EXPECT_TRUE (host.saw ("master.wav was left out")) << host.statusText();
}

TEST_F (CoreProjectOpening, AnEditThatCannotBeKeptAsideIsNeverSavedOver)
{
    auto f = folder ("Stuck");
    auto editFile = f.getChildFile ("session.tracktionedit");
    editFile.replaceWithText ("<<< unreadable, and the only copy");
    writeSineWav (f.getChildFile ("vocals.wav"));

    // Folders that already take every name the next seconds could give it.
    juce::Array<juce::File> blockers;
    // Covers eight stamps, from one second ago to six seconds ahead, so the name stays taken even
    // if the clock moves on between this loop and the opening.
    for (int s = -1; s <= 6; ++s)
    {
        auto b = f.getChildFile ("session.corrupt-" + stampIn (s) + ".tracktionedit");
        // Creating the inner file also creates the folder around it. The folder must not be empty:
        // JUCE's deleteFile removes an empty one, and a move onto that name could then succeed.
        b.getChildFile ("keep").create();
        blockers.add (b);
    }

    auto s = open (f);
    ASSERT_NE (s, nullptr);
    // This flag is what makes later saves refuse, since the edit file still holds the only copy of
    // what could not be read.
    EXPECT_TRUE (s->opening().editFileUnkept);
    EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("vocals"));
    EXPECT_FALSE (host.saw ("kept a copy as"));
    EXPECT_TRUE (host.saw ("couldn't be kept aside")) << host.statusText();
    EXPECT_EQ (editFile.loadFileAsString(), "<<< unreadable, and the only copy");

    juce::String error;
    // The save must fail without touching the file, and the reason reaches both the caller and the
    // host's last line.
    EXPECT_FALSE (s->save (&error));
    EXPECT_EQ (editFile.loadFileAsString(), "<<< unreadable, and the only copy");
    EXPECT_TRUE (error.startsWith ("not saved")) << error;
    EXPECT_TRUE (host.lines[host.lines.size() - 1].startsWith ("not saved"));

    // Once the name is free, the next save keeps the file aside first, then saves.
    for (auto& b : blockers)
        b.deleteRecursively();

    // The save tries again to move the old file aside. That works now, so the old text ends up
    // under the kept name and the edit file holds the rebuilt track.
    EXPECT_TRUE (s->save());
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "<<< unreadable, and the only copy");
    EXPECT_EQ (tracksOnDisk (editFile), juce::StringArray ("vocals"));
}

TEST_F (CoreProjectOpening, AnotherLiveCopyHoldingTheLockIsNamedAtOpeningAndOnceWhenTheFolderBecomesAProject)
{
    auto f = folder ("Shared");
    // A single text file is enough to make this a scratch folder, unlike the empty folder above,
    // which is a project at once.
    f.getChildFile ("take.txt").replaceWithText ("x");
    Twin twin;
    // Stops here if there is no second process, since the rest of the test needs a real pid to
    // write into the lock and to look for in the messages.
    ASSERT_GT (twin.pid, 0);
    f.getChildFile (".quorvel.lock").replaceWithText (juce::String ((int) twin.pid));

    auto s = open (f);
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->opening().lockHolderAtOpen, (int) twin.pid);
    // At opening the holder is only reported. The folder is scratch, so the session leaves the
    // lock to the other process.
    EXPECT_TRUE (host.lines.contains (dawcore::opening::openTwiceText (f, twin.pid))) << host.statusText();
    EXPECT_EQ (lockPid (f), juce::String ((int) twin.pid)) << "a scratch folder is not locked";

    const auto named = "\"Shared\" looks open in another Quorvel (pid " + juce::String ((int) twin.pid)
                     + ") - two copies editing one project overwrite each other's changes";
    // The save makes the folder a project first. That is when the other copy is named again and
    // the lock is rewritten with this process's pid.
    ASSERT_TRUE (s->save());
    EXPECT_FALSE (s->isScratch());
    EXPECT_EQ (s->opening().becameProjectReason, "a save");
    // indexOf finds the first match, so this also shows that the line was not said earlier. It
    // comes just before "session saved", which is the last line.
    EXPECT_EQ (host.lines.indexOf (named), host.lines.size() - 2) << host.statusText();
    EXPECT_EQ (host.lines[host.lines.size() - 1], "session saved");
    EXPECT_EQ (lockPid (f), juce::String ((int) ::getpid()));
    EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
    EXPECT_TRUE (f.getChildFile ("session.tracktionedit").existsAsFile());

    // Said once: a second save names no one again.
    ASSERT_TRUE (s->save());
    // Counts exact matches over the host's whole history, so a repeat from the second save would
    // make it two.
    int namings = 0;
    for (const auto& line : host.lines)
        namings += line == named ? 1 : 0;
    EXPECT_EQ (namings, 1);
}

TEST_F (CoreProjectOpening, ACopiedProjectGetsALibraryOfItsOwnAtOpening)
{
    auto original = folder ("Original");
    int originalId = 0;
    {
        // The session ends with this scope, so the folder is copied from a closed and saved
        // project.
        auto s = open (original);
        ASSERT_NE (s->libraryForCommands(), nullptr);
        originalId = s->library()->getProjectID();
        ASSERT_TRUE (s->save());
    }

    auto copy = home().getChildFile ("Copy");
    ASSERT_TRUE (original.copyDirectoryTo (copy));
    // The copy must not start with a lock taken from the original. Deleting does no harm if there
    // was none to copy.
    copy.getChildFile (".quorvel.lock").deleteFile();

    auto s = open (copy);
    ASSERT_NE (s->libraryForCommands(), nullptr);
    // Two projects sharing one library id could not be told apart by it, so the copy gets a new
    // one.
    EXPECT_NE (s->library()->getProjectID(), originalId);
    // The edit's own item id contains the library's id, so it has to change along with it;
    // otherwise the edit would still refer to the original's library.
    EXPECT_EQ (s->edit()->getProjectItemID().getProjectID(), s->library()->getProjectID());
    // The listed edit must be the file in the copy. A path still leading to the original would
    // send anyone opening that item to the wrong project.
    EXPECT_EQ (s->library()->getProjectItemAt (0)->getSourceFile(), copy.getChildFile ("session.tracktionedit"));
}

TEST_F (CoreProjectOpening, TheLibraryOpensWithTheProjectAsInTheWindowAndAScratchFolderGetsOneAsItBecomesAProject)
{
    // Runs the search as a command, the way a user's search arrives, instead of asking the library
    // object directly.
    const auto search = [] (dawcore::Session& s, const char* query)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("query", query);
        return s.run ("library.search", juce::var (args));
    };

    // A project: the library is there before any command, the edit listed as "Main" and
    // written, and what the commands, the snapshot and a search read names it.
    {
        auto f = folder ("Band");
        auto s = open (f);
        ASSERT_NE (s, nullptr);
        ASSERT_NE (s->library(), nullptr) << "opened with the project, before any command";
        EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
        auto main = s->library()->getProjectItemAt (0);
        ASSERT_NE (main, nullptr);
        EXPECT_EQ (main->getName(), "Main");
        EXPECT_EQ (main->getSourceFile(), f.getChildFile ("session.tracktionedit"));
        EXPECT_TRUE (main->getSourceFile().existsAsFile());
        EXPECT_EQ (s->edit()->getProjectItemID(), main->getID());
        // Listing and writing the edit happens as part of the opening, so the edit must come out
        // of it without a change mark.
        EXPECT_FALSE (s->edit()->hasChangedSinceSaved()) << "opening the library is no change of the user's";
        // The snapshot names the same item as the library and the edit do; all three have to agree
        // on the id.
        EXPECT_EQ (s->snapshot()["edits"]["current_id"].toString(), main->getID().toString());

        const auto found = search (*s, "Main");
        ASSERT_TRUE ((bool) found["ok"]) << juce::JSON::toString (found);
        ASSERT_EQ (found["matches"].size(), 1);
        EXPECT_EQ (found["matches"][0]["id"].toString(), main->getID().toString());
    }

    // A scratch folder: none, and nothing written; a search only looks (it finds no library
    // and leaves the folder as it was), while a library command that changes something makes
    // the folder a project first, as it does in the window, and finds its library opened then.
    {
        auto f = folder ("Loose");
        writeSineWav (f.getChildFile ("song.wav"));
        const auto before = listing (f);
        auto s = open (f);
        ASSERT_NE (s, nullptr);
        ASSERT_TRUE (s->isScratch());
        EXPECT_EQ (s->library(), nullptr);
        // The property is absent and not merely empty, so a reader of the snapshot can tell that
        // there is no library.
        EXPECT_FALSE (s->snapshot().hasProperty ("edits"));
        EXPECT_EQ (listing (f), before) << "nothing written while it is a scratch folder";

        // The search fails instead of creating a library to search in.
        EXPECT_EQ (search (*s, "Main")["error"].toString(), "no library");
        EXPECT_TRUE (s->isScratch());
        EXPECT_EQ (listing (f), before) << "a search writes nothing";

        auto* verse = new juce::DynamicObject();
        verse->setProperty ("name", "Verse");
        // Making a new edit needs a library, so the folder has to become a project before the
        // command itself runs.
        const auto made = s->run ("edit.new", juce::var (verse));
        ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        EXPECT_FALSE (s->isScratch());
        EXPECT_EQ (s->opening().becameProjectReason, "the command edit.new");
        ASSERT_NE (s->library(), nullptr);

        const auto found = search (*s, "Main");
        ASSERT_TRUE ((bool) found["ok"]) << juce::JSON::toString (found);
        // The folder's own edit is listed as "Main" beside the new "Verse", and the search matches
        // just the first.
        EXPECT_EQ (found["matches"].size(), 1);
    }
}

TEST_F (CoreProjectOpening, TheStoredOscSettingsAreAppliedAtOpeningAsTheWindowAppliesThem)
{
    // The three blocks share this port, so each session has to close at the end of its block
    // before the next one can use the port.
    const int port = qtest::freeUdpPort();
    ASSERT_GT (port, 0);

    // Off: nothing listens. On: the bridge listens on the stored port. On, with the port
    // held by another program: the session opens and says the remote is off.
    {
        // The setting has to be stored before the session opens, because the opening is what reads
        // it.
        qtest::setOsc (*engine, false, port);
        auto s = open (folder ("Off"));
        ASSERT_NE (s, nullptr);
        EXPECT_FALSE ((bool) s->snapshot()["osc"]["listening"]);
    }
    {
        qtest::setOsc (*engine, true, port);
        auto s = open (folder ("On"));
        ASSERT_NE (s, nullptr);
        ASSERT_NE (s->oscBridge(), nullptr) << "the stored settings turn the remote on at opening";
        EXPECT_TRUE (s->oscBridge()->isListening());
        EXPECT_TRUE ((bool) s->snapshot()["osc"]["listening"]);
        EXPECT_EQ ((int) s->snapshot()["osc"]["port"], port);
    }
    {
        // Holds the port on the loopback address for the whole block; being declared before the
        // session, it is released after it.
        juce::DatagramSocket holder;
        ASSERT_TRUE (holder.bindToPort (port, "127.0.0.1"));
        // The host is shared with the two openings above, so its lines are cleared to be sure the
        // message comes from this one.
        host.lines.clear();
        auto s = open (folder ("Taken"));
        ASSERT_NE (s, nullptr);
        EXPECT_FALSE ((bool) s->snapshot()["osc"]["listening"]);
        EXPECT_TRUE (host.lines.contains ("OSC remote: could not listen on port " + juce::String (port) + " (in use) - it is off for now"))
            << host.statusText();
    }
    // Leaves the remote switched off in the stored settings.
    qtest::setOsc (*engine, false, port);
}

TEST_F (CoreProjectOpening, AnEditNestedSixtyThousandDeepIsSetAsideAndTheRebuiltProjectOpensAgain)
{
    auto f = folder ("Deep");
    writeSineWav (f.getChildFile ("bass.wav"));

    // About 900 KB: read with JUCE's recursive reader, it overflows the stack.
    const auto deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"Quorvel\">"
                      + juce::String::repeatedString ("<FOLDERTRACK>", 60000)
                      + juce::String::repeatedString ("</FOLDERTRACK>", 60000) + "</EDIT>\n";
    auto editFile = f.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.replaceWithText (deep));
    // Read back from disk instead of using the string above, because replaceWithText may rewrite
    // line ends. The comparison below is then between two files as stored.
    const auto written = editFile.loadFileAsString();

    {
        auto s = open (f);
        ASSERT_NE (s, nullptr);
        auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
        ASSERT_EQ (kept.size(), 1);
        // Compared as plain text. Parsing this file would recurse once for each level, which is
        // what the opening itself has to avoid.
        EXPECT_EQ (kept[0].loadFileAsString(), written) << "the damaged file is kept as it was";
        EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("bass"));
        EXPECT_TRUE (host.saw ("kept a copy as " + kept[0].getFileName())) << host.statusText();
        // Without this save the next opening would find no edit file and rebuild from the audio
        // again, proving nothing about the rebuilt project.
        EXPECT_TRUE (s->save()) << host.statusText();
    }

    // The next opening (as at the next start) reads the rebuilt project.
    qtest::KeepingHost again;
    // Uses a host of its own, so the messages about the damaged file from the first opening do not
    // count against this one.
    auto s = dawcore::Session::open (*engine, f, again);
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("bass"));
    EXPECT_EQ (tracksOnDisk (editFile), juce::StringArray ("bass"));
    // Still the one file from the first opening: the second had nothing to set aside.
    EXPECT_EQ (f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit").size(), 1);
    EXPECT_FALSE (again.saw ("couldn't be read")) << again.statusText();
}

//==============================================================================
class CoreProjectRecovery : public CoreProjectOpening
{
protected:
    /** A project saved with the track "Kept", then changed (the track "Unsaved" added) and its
        temporary version written, and left as a crash leaves it: the edit file holds the save. */
    juce::File crashedProject()
    {
        // Returns a value, so the checks in here are EXPECTs: GoogleTest's ASSERT macros can only
        // be used in functions returning void.
        auto f = folder ("Crashed");
        auto s = open (f);
        EXPECT_TRUE ((bool) s->run ("track.add_blank", juce::JSON::parse (R"({"name": "Kept"})"))["ok"]);
        EXPECT_TRUE (s->save());
        EXPECT_TRUE ((bool) s->run ("track.add_blank", juce::JSON::parse (R"({"name": "Unsaved"})"))["ok"]);

        // The path is taken while the session is open, since it is still needed after the session
        // is gone.
        const auto temp = te::EditFileOperations::getTempVersionOfEditFile (s->editFile());
        dawcore::autosave::writeTempVersion (*s, s->editFile());
        // The file can exist before its writing is finished, so the wait also needs settle to
        // answer true. A wait of zero makes settle a quick question, repeated while messages are
        // pumped.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return temp.existsAsFile() && temp.getSize() > 0 && dawcore::autosave::settle (*s, 0, false); }, 10000));
        // The bytes are kept in memory because closing the session deletes the file they came
        // from.
        juce::MemoryBlock written;
        EXPECT_TRUE (temp.loadFileAsData (written));
        // With this cleared the session no longer takes the lock for its own, and leaves it in the
        // folder when it closes.
        s->opening().lockWritten = false;   // a crash leaves its lock
        s.reset();

        // A close lets go of its temporary version; a crash leaves it where it was.
        EXPECT_FALSE (temp.existsAsFile());
        // Putting the bytes back gives the state after a crash: an edit file with "Kept" and a
        // newer temporary version with both tracks.
        EXPECT_TRUE (temp.replaceWithData (written.getData(), written.getSize()));
        return f;
    }
};

TEST_F (CoreProjectRecovery, TheOfferTakenOrDeclinedActsOnTheFilesAndTheEdit)
{
    // Each round builds the crashed project anew, because answering the offer uses up the snapshot
    // whichever way it goes.
    for (const bool take : { true, false })
    {
        SCOPED_TRACE (take ? "Recover" : "Discard");
        const auto f = crashedProject();
        const auto editFile = f.getChildFile ("session.tracktionedit");
        // The exact text of the last save, to show later that it was moved aside unchanged when
        // recovering and left in place when discarding.
        const auto savedBytes = editFile.loadFileAsString();
        ASSERT_EQ (tracksOnDisk (editFile), juce::StringArray ("Kept"));

        qtest::KeepingHost asked;
        auto s = dawcore::Session::open (*engine, f, asked);
        ASSERT_NE (s, nullptr);
        ASSERT_TRUE (s->opening().recoveryOffered);
        ASSERT_EQ (dawsession::recoverySnapshots (f).size(), 1);
        // Offering is not applying: until the question is answered, the edit is the saved one,
        // without "Unsaved".
        EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("Kept")) << "the session opens on the last save";

        // The host takes its reply from this list, so the round's value decides between recovering
        // and discarding.
        asked.answers = { take };
        // Optional, so that a callback never called can be told from one called with false.
        std::optional<bool> recovered;
        s->offerRecovery ([&recovered] (bool r) { recovered = r; });
        // Checked without pumping messages: with a host that answers at once, the callback has run
        // before offerRecovery returns.
        ASSERT_TRUE (recovered.has_value());
        EXPECT_EQ (*recovered, take);
        ASSERT_EQ (asked.questions.size(), 1);
        EXPECT_TRUE (asked.questions[0].contains ("Crashed")) << asked.questions[0];
        EXPECT_FALSE (s->opening().recoveryOffered);
        EXPECT_TRUE (dawsession::recoverySnapshots (f).isEmpty()) << "the snapshot is used or gone either way";

        // Recovering replaces the edit file, so the last save is first kept under this name.
        // Discarding replaces nothing and must leave no such file.
        const auto lastSaves = f.findChildFiles (juce::File::findFiles, false, "session.before-recovery-*.tracktionedit");

        if (take)
        {
            EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("Kept", "Unsaved"));
            // The recovered tracks are in the edit file already, without a further save.
            EXPECT_EQ (tracksOnDisk (editFile), juce::StringArray ("Kept", "Unsaved"));
            ASSERT_EQ (lastSaves.size(), 1);
            EXPECT_EQ (lastSaves[0].loadFileAsString(), savedBytes) << "the last save is kept";
            EXPECT_EQ (asked.lines[asked.lines.size() - 1], dawcore::opening::recoveredText (lastSaves[0]));

            // The recovered edit is the session's: it saves and runs commands as any other.
            EXPECT_TRUE ((bool) s->run ("track.rename", juce::JSON::parse (R"({"track": "Unsaved", "name": "Found"})"))["ok"]);
            ASSERT_TRUE (s->save());
            EXPECT_EQ (tracksOnDisk (editFile), juce::StringArray ("Kept", "Found"));
        }
        else
        {
            EXPECT_EQ (audioTrackNames (*s->edit()), juce::StringArray ("Kept"));
            EXPECT_EQ (editFile.loadFileAsString(), savedBytes);
            EXPECT_TRUE (lastSaves.isEmpty());
        }

        // The session is closed before its folder is deleted, and the folder has to go because the
        // next round uses the same name.
        s.reset();
        f.deleteRecursively();
    }
}

TEST_F (CoreProjectRecovery, NothingIsAskedWhenNothingIsOfferedAndAHeadlessSessionNeverAsksByItself)
{
    const auto f = crashedProject();
    // Opened with the fixture's host, which would have recorded a question if the opening had
    // asked one.
    auto s = open (f);
    ASSERT_TRUE (s->opening().recoveryOffered);
    EXPECT_TRUE (host.questions.isEmpty()) << "opening asks nothing: the snapshot waits for whoever shows the question";
    ASSERT_EQ (dawsession::recoverySnapshots (f).size(), 1);

    auto clean = open (folder ("Clean"));
    // Starts as true, so the false seen below can only have been set by the callback.
    bool called = false, recovered = true;
    // With nothing to offer the callback still runs, with false, so a caller can put its next step
    // there without checking first.
    clean->offerRecovery ([&] (bool r) { called = true; recovered = r; });
    EXPECT_TRUE (called);
    EXPECT_FALSE (recovered);
    EXPECT_TRUE (host.questions.isEmpty());
}

//==============================================================================
class CoreProjectClock : public CoreProjectOpening
{
protected:
    // Speeds up the clock for the tests below. The tick length is a static and the preferences are
    // global, so both are saved here and put back in TearDown.
    void SetUp() override
    {
        CoreProjectOpening::SetUp();
        savedPrefs = dawprefs::live();
        savedTickMs = dawcore::SessionClock::tickMs;
        // Set before the test body opens a session, so that session's clock starts with the short
        // tick.
        dawcore::SessionClock::tickMs = 10;
    }

    void TearDown() override
    {
        // By now the sessions, being locals of the test body, are closed, so no running clock sees
        // these values change.
        dawcore::SessionClock::tickMs = savedTickMs;
        dawprefs::live() = savedPrefs;
        CoreProjectOpening::TearDown();
    }

    dawprefs::Prefs savedPrefs;
    int savedTickMs = 500;
};

TEST_F (CoreProjectClock, ASessionNoWindowHoldsWritesItsTemporaryVersionOnItsOwnClock)
{
    dawprefs::live().autosaveSeconds = 5;
    auto f = folder ("Ticking");
    auto s = open (f);
    ASSERT_NE (s->clock(), nullptr);
    // Saving the empty project first gives the edit file a known state, so the track added next
    // can reach the disk only through the temporary version.
    ASSERT_TRUE (s->save());
    const auto temp = te::EditFileOperations::getTempVersionOfEditFile (s->editFile());

    EXPECT_TRUE ((bool) s->run ("track.add_blank", juce::JSON::parse (R"({"name": "Fresh"})"))["ok"]);
    // Pumping messages lets the session's own clock run; the test never calls tick itself. The 20
    // seconds are a limit, not a wait.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return temp.existsAsFile() && temp.getSize() > 0; }, 20000));
    // The file may have a size while it is still being written, so the write has to finish before
    // it is read.
    ASSERT_TRUE (dawcore::autosave::settle (*s, 10000, false));
    EXPECT_EQ (tracksOnDisk (temp), juce::StringArray ("Fresh"));
    EXPECT_EQ (tracksOnDisk (s->editFile()), juce::StringArray()) << "the save is untouched";
}

TEST_F (CoreProjectClock, AnExportBorrowHoldsTheAutosaveAndTheSaveIsOwedUntilThePutBack)
{
    dawprefs::live().autosaveSeconds = 5;
    auto s = open (folder ("Borrowed"));
    ASSERT_TRUE (s->save());
    const auto temp = te::EditFileOperations::getTempVersionOfEditFile (s->editFile());
    EXPECT_TRUE ((bool) s->run ("track.add_blank", juce::JSON::parse (R"({"name": "During"})"))["ok"]);

    // With the timer stopped only the calls to tick below move the clock, so the number of periods
    // that pass is exact.
    s->clock()->stop();
    // Sets the flag by hand, so the session behaves as it does during an export without one
    // running.
    s->exportRun().borrow.held = true;

    // Ten periods of the clock's ticks while the borrow is out: nothing is written.
    for (int i = 0; i < 10 * 5 * 30 / dawcore::SessionClock::tickSpan; ++i)
        s->clock()->tick();

    EXPECT_FALSE (temp.existsAsFile());
    EXPECT_TRUE (s->save()) << "the save is owed, not refused";
    EXPECT_EQ (host.lines[host.lines.size() - 1], "saving when the export finishes");
    // save answered true, yet the edit file still has no track: the true stands for a promise, and
    // the line to the host says so.
    EXPECT_EQ (tracksOnDisk (s->editFile()), juce::StringArray());

    s->exportRun().borrow.held = false;

    // A single period must be enough now, since the track added before the borrow is still waiting
    // to be written.
    for (int i = 0; i < 5 * 30 / dawcore::SessionClock::tickSpan; ++i)
        s->clock()->tick();

    ASSERT_TRUE (qtest::pumpUntil ([&] { return temp.existsAsFile() && temp.getSize() > 0; }, 20000));
    ASSERT_TRUE (dawcore::autosave::settle (*s, 10000, false));
    EXPECT_EQ (tracksOnDisk (temp), juce::StringArray ("During"));
}

TEST_F (CoreProjectClock, TheClockKeepsTheUnsavedBitAndTheAutosaveStoresTheVersionOnDisk)
{
    // One bit for each session slot, shared by the whole process. Clearing it first keeps bits set
    // by earlier sessions out of the checks.
    crashreport::g_unsavedEdits.store (0);
    auto s = open (folder ("Song"));
    const int slot = rescuesave::slotOf (s.get());
    // Checked before the shift below, because shifting by a negative slot is undefined.
    ASSERT_GE (slot, 0);
    // The session's own bit, so slot 0 gives 1 and slot 2 gives 4. The checks mask with it and
    // ignore other sessions.
    const auto bit = 1u << slot;
    auto* edit = s->edit();
    // Removes any change mark left by the opening, so the tick that follows has to find the edit
    // clean.
    edit->resetChangedStatus();
    s->clock()->tick();
    EXPECT_EQ (crashreport::g_unsavedEdits.load() & bit, 0u);

    // Changes the edit's state without an undo manager: the edit counts as changed although there
    // is no step to undo.
    edit->state.setProperty ("qorMark", 1, nullptr);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) != 0; }, 10000))
        << "the session's clock sets the bit after an edit";

    ASSERT_TRUE (s->save());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) == 0; }, 10000))
        << "a save clears it";

    // The value must differ from the one before, because a ValueTree tells its listeners nothing
    // when a property is set to what it already holds.
    edit->state.setProperty ("qorMark", 2, nullptr);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) != 0; }, 10000));

    dawcore::autosave::writeTempVersion (*s, s->editFile());
    ASSERT_TRUE (dawcore::autosave::settle (*s, 10000, false));
    // Compares the version of the edit that was written with its version now. They are equal only
    // while nothing has changed since the write, and the number arrives with a message, hence the
    // pumping.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return s->recovery().versionOnDisk->load() == dawcore::recovery::editVersion (*s); }, 10000))
        << "the written copy's answer reaches the session";
    // The bit stands for work that would be lost in a crash, so a current temporary version clears
    // it just as a save does, although the edit file is older.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) == 0; }, 10000))
        << "the temporary version holds every change";
    rescuesave::Copy copy;
    // False means that no copy was made: the version on disk already matches the edit.
    EXPECT_FALSE (dawcore::recovery::rescueCopy (*s, s->editFile(), true, false, copy)) << "a rescue right after the autosave has nothing to write";
    // One more tick works out the bit again, so it must not be set just because the edit differs
    // from its last save.
    s->clock()->tick();
    EXPECT_EQ (crashreport::g_unsavedEdits.load() & bit, 0u) << "the clock keeps it clear";

    // The session goes first, so its clock can no longer set the bit after the shared value is
    // cleared.
    s.reset();
    crashreport::g_unsavedEdits.store (0);
}
