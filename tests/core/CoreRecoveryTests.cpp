// Recovering unsaved work with no window: temporary versions become named snapshots, what is
// gathered at opening unless another copy holds the project, the lock holders that count, the
// rescued records, reading, ordering and adopting snapshots, and the save stamps that tell a
// snapshot older than its save.
#include "daw/app/RescueSave.h"
#include "daw/app/SettingsPaths.h"
#include "daw/session/DawProjectLock.h"
#include "daw/session/DawRecovery.h"
#include "daw/core/Session.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/Engine.h"
#include "engine/model/MarkerManager.h"
#include "tests/support/DeepTree.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <atomic>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace core_recovery_tests
{
    // Formats local time to whole seconds, so 2 January 2024, 03:04:05 becomes 20240102-030405.
    // Two calls within one second give the same text, which is why the tests below have to deal
    // with taken names and counters.
    static juce::String stampOf (juce::Time t)  { return t.formatted ("%Y%m%d-%H%M%S"); }

    /** A wildcard for any time stamp. */
    static const juce::String anyStamp = juce::String::repeatedString ("?", 8) + "-" + juce::String::repeatedString ("?", 6);

    /** The binary value-tree form of a small edit. */
    static juce::MemoryBlock binaryEdit (const juce::Identifier& type = "EDIT")
    {
        // The root type is a parameter so that ReadableSnapshots can build a tree that parses
        // perfectly well and must still be refused because its root is not EDIT.
        juce::ValueTree edit (type);
        edit.setProperty ("appVersion", "1.0", nullptr);
        juce::ValueTree track ("TRACK");
        track.setProperty ("name", "Lead", nullptr);
        edit.appendChild (track, nullptr);
        juce::MemoryOutputStream out;
        // writeToStream gives JUCE's binary tree form, not XML, so files made from this block
        // exercise the binary reading path.
        edit.writeToStream (out);
        return out.getMemoryBlock();
    }

    static void writeBytes (const juce::File& f, const juce::MemoryBlock& b)
    {
        // A failed ASSERT returns only from this helper; the calling test is marked failed but
        // runs on. Given zero bytes, JUCE's replaceWithData deletes the file instead of leaving an
        // empty one.
        ASSERT_TRUE (f.replaceWithData (b.getData(), b.getSize()));
    }

    /** A child process of this program (same process name) that waits to be killed. */
    struct TwinProcess
    {
        // -1 stands for "no child". It must never reach kill(), where -1 means every process the
        // caller may signal, so stop() acts only on ids above 0.
        pid_t pid = -1;

        TwinProcess()
        {
            // A fork without an exec keeps this program's process name, which a lock holder needs
            // in order to count. A failed fork leaves -1 here, and the tests check for that before
            // they use the id.
            pid = ::fork();

            if (pid == 0)
            {
                // pause() returns after a handled signal, hence the loop. The child must never
                // leave this constructor, or it would run the rest of the test a second time in
                // the same home folder.
                for (;;)
                    ::pause();
            }
        }

        // Ends the child even when a failed ASSERT leaves the test early; otherwise it would wait
        // forever.
        ~TwinProcess() { stop(); }

        // Kills and then reaps the child. Without the waitpid it would stay a zombie whose id
        // still exists; after it, the id names no process, which the gathering test relies on when
        // it asks for the holder again.
        void stop()
        {
            if (pid > 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
                // Makes a second call do nothing, so a test may stop the twin itself and the
                // destructor can still run. The id could by then belong to another process.
                pid = -1;
            }
        }
    };
}

// Shared base of these tests: each one builds a project folder under the home of TempHomeTest,
// lays out files by name, content and date, calls the recovery functions on them and checks what
// is left in the folder.
class CoreRecovery : public qtest::TempHomeTest
{
protected:
    juce::File project (const juce::String& name = "Song")  { return folderInHome (name); }

    // Lists hidden files and subfolders too, since nearly everything recovery leaves in a project
    // starts with a dot. Comparing the list before and after a call shows that nothing was added,
    // removed or renamed.
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& e : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (e.getFile().getFileName());
        // Directory order is arbitrary, so the names are sorted, here with case counting, to make
        // two lists comparable.
        names.sort (false);
        return names;
    }
};

TEST_F (CoreRecovery, TemporaryVersionsBecomeNamedSnapshots)
{
    using namespace core_recovery_tests;
    auto folder = project();

    struct Case { const char* edit; const char* namePart; };
    // "session" is the main edit, and its snapshot name carries no edit part. Any other edit is
    // named after an "@", as in "@Verse", so that the snapshot can be traced back to it.
    for (auto& c : { Case { "session", "" }, Case { "Verse", "@Verse" } })
    {
        // The temporary version is ".tmp_" plus the edit's name without its extension, while
        // stashRecoveryTemp is given the edit file itself and has to find this sibling.
        auto temp = folder.getChildFile (juce::String (".tmp_") + c.edit);
        ASSERT_TRUE (temp.replaceWithText ("<EDIT/>"));

        // The stash reads the clock itself, so the second may turn during the call. Taking the
        // stamp before and after lets either name pass.
        const auto before = stampOf (juce::Time::getCurrentTime());
        auto snapshot = dawsession::stashRecoveryTemp (folder.getChildFile (juce::String (c.edit) + ".tracktionedit"));
        const auto after = stampOf (juce::Time::getCurrentTime());

        auto expect = [&] (const juce::String& stamp)
        {
            return ".quorvel-recovery-" + stamp + c.namePart + ".tracktionedit";
        };
        EXPECT_TRUE (snapshot.getFileName() == expect (before) || snapshot.getFileName() == expect (after))
            << snapshot.getFileName();
        EXPECT_EQ (snapshot.getParentDirectory(), folder);
        EXPECT_EQ (snapshot.loadFileAsString(), "<EDIT/>");
        // The temporary version is moved, not copied: left behind, it would be stashed again at
        // the next opening.
        EXPECT_FALSE (temp.exists());
        // The name has to lead back to the edit it came from, because the target is worked out
        // from the snapshot's file name.
        EXPECT_EQ (dawsession::recoveryTargetOf (snapshot), folder.getChildFile (juce::String (c.edit) + ".tracktionedit"));
    }

    // No temporary version, no snapshot.
    EXPECT_EQ (dawsession::stashRecoveryTemp (folder.getChildFile ("session.tracktionedit")), juce::File());
}

TEST_F (CoreRecovery, ASecondSnapshotInTheSameSecondGetsACounter)
{
    using namespace core_recovery_tests;
    auto folder = project();
    // Read once, so that the three taken seconds are consecutive: now, now + 1 and now + 2. The
    // stash below passes as long as it runs within that span.
    const auto now = juce::Time::getCurrentTime();

    // Whatever second the stash falls in, its plain name and "-2" are taken.
    for (int s = 0; s < 3; ++s)
    {
        auto stamp = stampOf (now + juce::RelativeTime::seconds (s));
        ASSERT_TRUE (folder.getChildFile (".quorvel-recovery-" + stamp + "@Verse.tracktionedit").create().wasOk());
        // The counter stands between the stamp and the "@" part. With the plain name and "-2" both
        // taken, the next free name is "-3", which also shows that counting goes on past the first
        // clash.
        ASSERT_TRUE (folder.getChildFile (".quorvel-recovery-" + stamp + "-2@Verse.tracktionedit").create().wasOk());
    }

    ASSERT_TRUE (folder.getChildFile (".tmp_Verse").replaceWithText ("v"));
    auto snapshot = dawsession::stashRecoveryTemp (folder.getChildFile ("Verse.tracktionedit"));
    // The wildcard covers only the stamp; the counter and the edit name must match exactly.
    EXPECT_TRUE (snapshot.getFileName().matchesWildcard (".quorvel-recovery-" + core_recovery_tests::anyStamp + "-3@Verse.tracktionedit", false))
        << snapshot.getFileName();
    EXPECT_EQ (snapshot.loadFileAsString(), "v");
    // The counter must not leak into the target: "-3@Verse" still means Verse.tracktionedit.
    EXPECT_EQ (dawsession::recoveryTargetOf (snapshot), folder.getChildFile ("Verse.tracktionedit"));
}

TEST_F (CoreRecovery, StashingAllTakesEveryTemporaryVersionOfAnEdit)
{
    auto folder = project();
    // The first three are temporary versions. ".tmp_" names no edit, "tmp_session" lacks the dot,
    // and ".TMP_y" shows that the prefix is matched with its case. Each file holds its own name as
    // text.
    for (auto* name : { ".tmp_session", ".tmp_Verse", ".tmp_x", ".tmp_", "tmp_session", ".TMP_y" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (name));
    // A folder with a matching name must not be taken for a temporary version.
    ASSERT_TRUE (folder.getChildFile (".tmp_dir").createDirectory().wasOk());

    // There is no saved edit beside any of these, so none can be dropped as equal to its save, and
    // all three count.
    EXPECT_EQ (dawsession::stashAllRecoveryTemps (folder), 3);

    juce::StringArray targets;
    for (auto& s : dawsession::recoverySnapshots (folder))
        targets.add (dawsession::recoveryTargetOf (s).getFileName());
    // The snapshots were written moments apart, so their order is not what is tested. Sorting
    // without regard to case puts "session" before "Verse"; a case-sensitive sort would put the
    // capital first.
    targets.sort (true);
    EXPECT_EQ (targets, juce::StringArray ("session.tracktionedit", "Verse.tracktionedit", "x.tracktionedit"));

    // What is not a temporary version of an edit stays.
    for (auto* name : { ".tmp_", "tmp_session", ".TMP_y", ".tmp_dir" })
        EXPECT_TRUE (folder.getChildFile (name).exists()) << name;
    // A second pass finds nothing new, and the leftovers checked above do not count either.
    EXPECT_EQ (dawsession::stashAllRecoveryTemps (folder), 0);
}

TEST_F (CoreRecovery, ATemporaryVersionThatEqualsItsEditIsNotOffered)
{
    auto folder = project();
    const juce::String saved = "<EDIT appVersion=\"1\"><TRACK name=\"Keys\"/></EDIT>\n";

    // A null temp means the temporary version gets the very text of the saved edit; offered says
    // whether a snapshot must come out of it.
    struct Case { const char* edit; const char* temp; bool offered; };
    const Case cases[] = {
        { "session", nullptr, false },    // the temporary version is byte for byte the saved file
        { "Verse", "<EDIT appVersion=\"1\"><TRACK name=\"Bass\"/></EDIT>\n", true },
        { "Bridge", "<EDIT appVersion=\"1\"><TRACK name=\"Keys\"/></EDIT>", true },   // one byte less
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (folder.getChildFile (juce::String (c.edit) + ".tracktionedit").replaceWithText (saved));
        const auto temp = folder.getChildFile (juce::String (".tmp_") + c.edit);
        // Both files are written by the same call, so equal text gives equal bytes on disk.
        ASSERT_TRUE (temp.replaceWithText (c.temp != nullptr ? juce::String (c.temp) : saved));
    }

    // Three temporary versions go in, but the one equal to its save is not counted, because
    // recovering it would change nothing.
    EXPECT_EQ (dawsession::stashAllRecoveryTemps (folder), 2);

    for (const auto& c : cases)
    {
        // This holds for all three cases: an equal temporary version is removed too, not just
        // skipped.
        EXPECT_FALSE (folder.getChildFile (juce::String (".tmp_") + c.edit).exists()) << c.edit;
        bool found = false;

        // Searches by target and not by file name, since the stamp in the name is not known here.
        for (auto& snapshot : dawsession::recoverySnapshots (folder))
            found = found || dawsession::recoveryTargetOf (snapshot).getFileNameWithoutExtension() == c.edit;

        EXPECT_EQ (found, c.offered) << c.edit;
    }
}

TEST_F (CoreRecovery, GatheringAtOpenUnlessAnotherCopyHoldsTheProject)
{
    // A project with a temporary version and an unfinished rescue write.
    auto make = [this] (const juce::String& name)
    {
        // The lambda returns a value, so it uses EXPECT; ASSERT needs a function returning void.
        auto folder = project (name);
        EXPECT_TRUE (folder.getChildFile ("session.tracktionedit").replaceWithText ("<EDIT/>"));
        EXPECT_TRUE (folder.getChildFile (".tmp_session").replaceWithText ("<EDIT changed=\"1\"/>"));
        EXPECT_TRUE (folder.getChildFile (".quorvel-rescue-writing-99").replaceWithText ("half"));
        return folder;
    };

    auto free = make ("Free");
    // The flag says whether another live copy holds the project. With false, the temporary version
    // becomes a snapshot, the half-written rescue file is deleted, and the result tells that there
    // is something to offer.
    EXPECT_TRUE (dawsession::gatherRecoveryAtOpen (free, false));
    EXPECT_FALSE (free.getChildFile (".tmp_session").exists());
    EXPECT_FALSE (free.getChildFile (".quorvel-rescue-writing-99").exists());
    auto snapshots = dawsession::recoverySnapshots (free);
    ASSERT_EQ (snapshots.size(), 1);
    EXPECT_TRUE (snapshots[0].getFileName().matchesWildcard (".quorvel-recovery-" + core_recovery_tests::anyStamp + ".tracktionedit", false));
    EXPECT_EQ (snapshots[0].loadFileAsString(), "<EDIT changed=\"1\"/>");

    // Held by a live twin: the lock test finds it, and nothing is touched.
    auto held = make ("Held");
    core_recovery_tests::TwinProcess twin;
    ASSERT_GT (twin.pid, 0);
    // The lock holds a bare id with no start time, a form that liveForeignLockHolder accepts as
    // well.
    ASSERT_TRUE (held.getChildFile (".quorvel.lock").replaceWithText (juce::String (twin.pid)));
    // Taken after the lock is written, so the lock file is in both lists and any difference comes
    // from gathering.
    const auto before = namesIn (held);

    const int holder = dawsession::liveForeignLockHolder (held.getChildFile (".quorvel.lock"));
    EXPECT_EQ (holder, twin.pid);
    // A running copy may still be writing its temporary version and its rescue file. Taking them
    // away would harm that copy, so a held project reports nothing to offer and keeps every file.
    EXPECT_FALSE (dawsession::gatherRecoveryAtOpen (held, holder > 0));
    EXPECT_EQ (namesIn (held), before);

    // Once the twin is gone, the same folder is gathered.
    twin.stop();
    // The lock file is still there with the same id. It no longer counts because the process is
    // gone, not because the lock was removed.
    const int after = dawsession::liveForeignLockHolder (held.getChildFile (".quorvel.lock"));
    EXPECT_EQ (after, 0);
    EXPECT_TRUE (dawsession::gatherRecoveryAtOpen (held, after > 0));

    // Nothing left over: nothing to offer.
    EXPECT_FALSE (dawsession::gatherRecoveryAtOpen (project ("Clean"), false));
}

TEST_F (CoreRecovery, LockHoldersThatCount)
{
    // One lock file is rewritten for each case below. The helper processes and the thread are all
    // started first, because the case table needs their ids.
    auto lock = project().getChildFile (".quorvel.lock");
    core_recovery_tests::TwinProcess twin;
    ASSERT_GT (twin.pid, 0);

    // A reaped child's id names no process.
    pid_t dead = ::fork();
    // _exit ends the child at once, without running exit handlers or flushing buffers inherited
    // from the test program.
    if (dead == 0)
        ::_exit (0);
    ::waitpid (dead, nullptr, 0);

    // A twin that ended and is not reaped yet (a zombie, as when its parent never collects it).
    pid_t zombie = ::fork();
    // No waitpid follows until the cases have run, and that is what keeps this child a zombie with
    // an id that still exists.
    if (zombie == 0)
        ::_exit (0);
    ASSERT_GT (zombie, 0);
    // The child ends in its own time. Without waiting for the zombie state, the case could run
    // while it is still a live process of this name and would then rightly count as a holder.
    ASSERT_TRUE (qtest::pumpUntil ([zombie]
    {
        std::ifstream status ("/proc/" + std::to_string (zombie) + "/status");
        std::string line;
        // The wanted line looks like "State: Z (zombie)". Any other state ends the poll with
        // false, and so does a status file that cannot be read.
        while (std::getline (status, line))
            if (line.rfind ("State:", 0) == 0)
                return line.find ('Z') != std::string::npos;
        return false;
    }, 5000));

    // A live process of another program, once it runs as that program.
    pid_t other = ::fork();
    // If the exec fails, the child must leave at once with _exit and not fall through into the
    // test.
    if (other == 0)
    {
        ::execlp ("sleep", "sleep", "30", (char*) nullptr);
        ::_exit (127);
    }
    ASSERT_GT (other, 0);
    // Between fork and exec the child still bears this program's name and would count as a twin,
    // so the test waits until /proc shows "sleep". The result is stored and not asserted here, so
    // that the processes are still cleaned up.
    const bool otherRuns = qtest::pumpUntil ([other]
    {
        std::ifstream comm ("/proc/" + std::to_string (other) + "/comm");
        std::string name;
        return std::getline (comm, name) && name == "sleep";
    }, 5000);

    // A thread of this very program: its id answers kill() and names a program of this name.
    std::atomic<pid_t> threadId { 0 };
    // Keeps the thread alive while the cases run, since its id is a valid one only that long.
    std::atomic<bool> release { false };
    // SYS_gettid gives the kernel's id of the thread, which for any thread but the main one
    // differs from the process id.
    std::thread thread ([&] { threadId = (pid_t) ::syscall (SYS_gettid); while (! release) std::this_thread::yield(); });
    // Waits until the thread has published its id; otherwise the case could be built with 0.
    while (threadId == 0)
        std::this_thread::yield();

    // The twin's start time as /proc tells it (field 22 of its stat, counted after the name).
    std::string stat;
    std::getline (std::ifstream ("/proc/" + std::to_string (twin.pid) + "/stat"), stat);
    // The program name in field 2 is in parentheses and may itself contain spaces or parentheses,
    // so the search is for the last ")". Skipping two characters lands on field 3, the state.
    std::istringstream fields (stat.substr (stat.rfind (')') + 2));
    std::string field;
    // Reads fields 3 to 22, which is 20 reads, and leaves the last one in field. If the line is
    // too short, the check below has to catch what was left there.
    for (int i = 3; i <= 22 && fields >> field; ++i) {}
    const juce::String started (field);
    ASSERT_TRUE (started.containsOnly ("0123456789") && started.isNotEmpty()) << stat;
    // The same id with a start time one tick later stands for an id that was given to a new
    // process after the lock was written.
    const auto later = juce::String (started.getLargeIntValue() + 1);

    struct Case { juce::String text; int expected; };
    // A bare id counts when its process is live and of this name; a start time after it must match
    // too, so a wrong or unreadable one gives 0. Blanks around the id are ignored. This process is
    // not foreign to itself. 0 and -1 are group and broadcast targets for kill(), not processes,
    // and 99999999999 does not fit a 32-bit id.
    std::vector<Case> cases = {
        { juce::String (twin.pid), twin.pid },
        { juce::String (twin.pid) + " " + started, twin.pid },
        { juce::String (twin.pid) + " " + later, 0 },
        { juce::String (twin.pid) + " soon", 0 },
        { juce::String ((int) threadId.load()), 0 },
        { juce::String (zombie), 0 },
        { "  " + juce::String (twin.pid) + "\n", twin.pid },
        { juce::String (::getpid()), 0 },
        { juce::String (dead), 0 },
        { "not a number", 0 },
        { "", 0 },
        { "-1", 0 },
        { "0", 0 },
        { "99999999999", 0 },
    };
    // Without a running "sleep" the case would prove nothing, so it is left out here and the last
    // line of the test reports it.
    if (otherRuns)
        cases.push_back ({ juce::String (other), 0 });

    for (auto& c : cases)
    {
        ASSERT_TRUE (lock.replaceWithText (c.text));
        EXPECT_EQ (dawsession::liveForeignLockHolder (lock), c.expected) << "'" << c.text << "'";
    }

    // Only now may the thread end: the cases needed its id to be live. It must be joined before
    // the std::thread is destroyed, or the program is terminated.
    release = true;
    thread.join();
    ::waitpid (zombie, nullptr, 0);

    // What this program writes: its id, then its start time.
    EXPECT_TRUE (dawsession::lockTextOfThisProcess().startsWith (juce::String ((int) ::getpid()) + " "));
    // The text after the first space is the start time, which must be a positive number for a
    // later check to compare with.
    EXPECT_GT (dawsession::lockTextOfThisProcess().fromFirstOccurrenceOf (" ", false, false).getLargeIntValue(), 0);

    lock.deleteFile();
    // No lock file at all means no holder, the same answer as for an empty one.
    EXPECT_EQ (dawsession::liveForeignLockHolder (lock), 0);
    ::kill (other, SIGKILL);
    ::waitpid (other, nullptr, 0);
    // Checked after the child is killed and reaped, so a failure here leaves no process behind,
    // and a machine without "sleep" does not pass unnoticed.
    EXPECT_TRUE (otherRuns) << "the other program's case ran";
}

//==============================================================================
class CoreRecoveryRescued : public CoreRecovery
{
protected:
    // The base class goes first, since home() and project() are used right after it. The rescued
    // folder here is a plain test folder that is passed in by hand, apart from the one in the
    // settings folder.
    void SetUp() override
    {
        CoreRecovery::SetUp();
        folder = project ("Song");
        rescued = home().getChildFile ("rescued");
        rescued.createDirectory();
    }

    /** A rescued edit and its record, the edit dated t. */
    void rescue (const juce::String& hash, const juce::var& record, juce::Time t, bool withEdit = true)
    {
        // A record and its edit are a pair sharing one base name, hash.json and
        // hash.tracktionedit. With withEdit false, only the record exists.
        ASSERT_TRUE (rescued.getChildFile (hash + ".json").replaceWithText (juce::JSON::toString (record, true)));
        if (withEdit)
        {
            auto edit = rescued.getChildFile (hash + ".tracktionedit");
            core_recovery_tests::writeBytes (edit, core_recovery_tests::binaryEdit());
            // The date is set after the bytes, because writing would move it to now. The
            // snapshot's name and the comparison with the last save are both taken from this date.
            ASSERT_TRUE (edit.setLastModificationTime (t));
        }
    }

    static juce::var record (const juce::String& project, const juce::String& edit, const juce::String& uuid,
                             const juce::String& path)
    {
        // The raw pointer is handed to the juce::var on return, which counts references and frees
        // the object with the last one.
        auto* o = new juce::DynamicObject();
        o->setProperty ("project", project);
        if (edit != "<none>")
            o->setProperty ("edit", edit);
        o->setProperty ("volume_uuid", uuid);
        o->setProperty ("path_on_volume", path);
        return juce::var (o);
    }

    int lookups = 0;
    // Stands in for asking the system which volume a folder is on, and counts how often that
    // happens. It reads folder only when called, after SetUp has set it, although that member is
    // declared further down.
    dawsession::VolumeLookup lookup = [this] (const juce::File& f) -> std::pair<juce::String, juce::String>
    {
        ++lookups;
        EXPECT_EQ (f, folder);
        return { "ABCD-1234", "Projects/Song" };
    };

    juce::File folder, rescued;
};

TEST_F (CoreRecoveryRescued, RecordsOfThisProjectBecomeSnapshotsDatedLikeTheRescue)
{
    // JUCE counts months from 0, so 0 is January and 5 is June.
    const juce::Time t1 (2024, 0, 2, 3, 4, 5);       // 2 January 2024, 03:04:05 local
    const juce::Time t2 (2024, 5, 30, 23, 59, 58);   // 30 June 2024

    // Matches by the full path of the project, so the empty volume fields do no harm.
    rescue ("a1", record (folder.getFullPathName(), "session.tracktionedit", "", ""), t1);
    // The recorded path is no longer this folder, but the volume id and the place on it are, as
    // when a disk is mounted elsewhere. Of the edit's path, only the file name counts.
    rescue ("b2", record ("/Volumes/Old/Projects/Song", "/x/Verse.tracktionedit", "ABCD-1234", "Projects/Song"), t2);
    rescue ("c3", record ("/elsewhere", "session.tracktionedit", "ABCD-1234", "Projects/Other"), t1);   // another project
    rescue ("d4", record ("/elsewhere", "session.tracktionedit", "", ""), t1);                          // another project
    rescue ("e5", record (folder.getFullPathName(), "session.tracktionedit", "", ""), t1, false);      // edit missing
    // A record that cannot be parsed names no project, so it is neither adopted nor removed.
    ASSERT_TRUE (rescued.getChildFile ("f6.json").replaceWithText ("{ broken"));

    EXPECT_EQ (dawsession::adoptRescuedSnapshotsFrom (folder, rescued, lookup), 2);
    // Both b2 and c3 carry a volume id and fail the path match, yet they share a single lookup.
    EXPECT_EQ (lookups, 1) << "the volume is asked once per call";

    // The stamp is the time of the rescued edit, not of its adoption, so the user is later told
    // how old the work really is.
    auto main = folder.getChildFile (".quorvel-recovery-20240102-030405.tracktionedit");
    auto verse = folder.getChildFile (".quorvel-recovery-20240630-235958@Verse.tracktionedit");
    ASSERT_TRUE (main.existsAsFile());
    ASSERT_TRUE (verse.existsAsFile());
    // Compared in whole seconds, as a file system may store times more coarsely than in
    // milliseconds.
    EXPECT_EQ (main.getLastModificationTime().toMilliseconds() / 1000, t1.toMilliseconds() / 1000);
    EXPECT_EQ (verse.getLastModificationTime().toMilliseconds() / 1000, t2.toMilliseconds() / 1000);
    EXPECT_TRUE (dawsession::recoverySnapshotReadable (main));
    EXPECT_EQ (dawsession::recoveryTargetOf (verse), folder.getChildFile ("Verse.tracktionedit"));

    // Adopted pairs and the record without an edit are gone; other projects' stay.
    EXPECT_EQ (namesIn (rescued), juce::StringArray ("c3.json", "c3.tracktionedit", "d4.json", "d4.tracktionedit", "f6.json"));
}

TEST_F (CoreRecoveryRescued, ARescueOlderThanTheLastSaveIsDropped)
{
    const juce::Time t (2024, 0, 2, 3, 4, 5);
    // The record names no edit at all, which means the main one, so session.tracktionedit is the
    // save it is compared with.
    rescue ("old", record (folder.getFullPathName(), "<none>", "", ""), t);
    auto saved = folder.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (saved.replaceWithText ("<EDIT/>"));
    // The save is one minute younger than the rescue, so it already supersedes the rescued work.
    ASSERT_TRUE (saved.setLastModificationTime (t + juce::RelativeTime::minutes (1)));

    EXPECT_EQ (dawsession::adoptRescuedSnapshotsFrom (folder, rescued, lookup), 0);
    // A superseded rescue is deleted, record and edit together, or it would be examined again at
    // every opening.
    EXPECT_TRUE (namesIn (rescued).isEmpty());
    EXPECT_TRUE (dawsession::recoverySnapshots (folder).isEmpty());
    // The path alone settled the match, so the volume lookup, which is only a fallback, never ran.
    EXPECT_EQ (lookups, 0) << "no record needed the volume";

    // Newer than the save: adopted, and a taken name gets a counter.
    ASSERT_TRUE (folder.getChildFile (".quorvel-recovery-20240102-030605.tracktionedit").create().wasOk());
    // The rescue is dated 03:06:05, after the save at 03:05:05. Its plain name, 20240102-030605,
    // was taken just above, so it becomes "-2". The empty edit name again means the main edit.
    rescue ("new", record (folder.getFullPathName(), "", "", ""), t + juce::RelativeTime::minutes (2));
    EXPECT_EQ (dawsession::adoptRescuedSnapshotsFrom (folder, rescued, lookup), 1);
    EXPECT_TRUE (folder.getChildFile (".quorvel-recovery-20240102-030605-2.tracktionedit").existsAsFile());
}

TEST_F (CoreRecoveryRescued, TheSettingsFoldersRescuedRecordsAreRead)
{
    auto settingsRescued = dawpaths::settingsFolder().getChildFile ("rescued");
    // Ties the folder where rescues are written to the one read here; if the two ever differed,
    // rescued work would never be found.
    ASSERT_EQ (rescuesave::rescuedFolder(), settingsRescued);
    ASSERT_TRUE (settingsRescued.createDirectory().wasOk());
    ASSERT_TRUE (settingsRescued.getChildFile ("h.json").replaceWithText (
        juce::JSON::toString (record (folder.getFullPathName(), "session.tracktionedit", "", ""), true)));
    core_recovery_tests::writeBytes (settingsRescued.getChildFile ("h.tracktionedit"), core_recovery_tests::binaryEdit());

    // This form takes neither a folder nor a lookup, so it goes to the settings folder by itself.
    // The record matches by path.
    EXPECT_EQ (dawsession::adoptRescuedSnapshots (folder), 1);
    EXPECT_EQ (dawsession::recoverySnapshots (folder).size(), 1);
    EXPECT_FALSE (settingsRescued.getChildFile ("h.json").exists());
}

//==============================================================================

TEST_F (CoreRecovery, SnapshotsSortOldestFirstThenByName)
{
    auto folder = project();
    // Two times only, so that the name has to decide among files of the same time.
    const juce::Time t1 (2024, 2, 1, 10, 0, 0), t2 (2024, 2, 1, 11, 0, 0);

    struct Case { const char* name; juce::Time time; };
    // The files are made out of order on purpose. "z" comes last by name but is an hour older, so
    // it must come first; "a" and "b" tie on time and go by name. The damaged file set aside and
    // the ordinary edit are not snapshots.
    for (auto& c : { Case { ".quorvel-recovery-b.tracktionedit", t2 }, Case { ".quorvel-recovery-a.tracktionedit", t2 },
                     Case { ".quorvel-recovery-z.tracktionedit", t1 }, Case { ".quorvel-recovery-c.tracktionedit.corrupt", t2 },
                     Case { "session.tracktionedit", t2 } })
    {
        auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (f.replaceWithText ("x"));
        ASSERT_TRUE (f.setLastModificationTime (c.time));
    }

    juce::StringArray order;
    for (auto& f : dawsession::recoverySnapshots (folder))
        order.add (f.getFileName());

    EXPECT_EQ (order, juce::StringArray (".quorvel-recovery-z.tracktionedit", ".quorvel-recovery-a.tracktionedit",
                                         ".quorvel-recovery-b.tracktionedit"));
}

TEST_F (CoreRecovery, TargetsOfSnapshotNames)
{
    auto folder = project();
    struct Case { const char* snapshot; const char* target; };
    // The first "@" after the stamp starts the edit name, and without one the target is the main
    // edit. An empty name after "@" also falls back to the main edit, while a further "@" belongs
    // to the name, so "@a@b" gives "a@b". A counter before the "@" is ignored.
    const Case cases[] = {
        { ".quorvel-recovery-20240101-000000.tracktionedit", "session.tracktionedit" },
        { ".quorvel-recovery-20240101-000000-2.tracktionedit", "session.tracktionedit" },
        { ".quorvel-recovery-20240101-000000@Verse.tracktionedit", "Verse.tracktionedit" },
        { ".quorvel-recovery-20240101-000000-3@Verse.tracktionedit", "Verse.tracktionedit" },
        { ".quorvel-recovery-20240101-000000@.tracktionedit", "session.tracktionedit" },
        { ".quorvel-recovery-20240101-000000@a@b.tracktionedit", "a@b.tracktionedit" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::recoveryTargetOf (folder.getChildFile (c.snapshot)), folder.getChildFile (c.target)) << c.snapshot;
}

TEST_F (CoreRecovery, ReadableSnapshots)
{
    using namespace core_recovery_tests;
    auto f = project().getChildFile ("snap.tracktionedit");
    const auto whole = binaryEdit();

    // One byte short is the hardest cut to notice, since nearly the whole tree can still be read.
    juce::MemoryBlock cut (whole.getData(), whole.getSize() - 1);
    juce::MemoryBlock padded (whole);
    // One extra byte after a complete tree. Reading must end exactly at the end of the file, or
    // leftover bytes would go unnoticed.
    padded.append ("\0", 1);

    struct Case { const char* what; juce::MemoryBlock bytes; bool readable; };
    // The sizes are given by hand to leave out the terminating zero of each literal. For "xml cut
    // in a value", 18 bytes end right after the opening quote. The deeply nested edit must be
    // refused without a crash, since a reader that recurses once per level could run out of stack.
    const std::vector<Case> cases = {
        { "xml edit",      juce::MemoryBlock ("<EDIT appVersion=\"1\"/>", 22), true },
        { "xml other",     juce::MemoryBlock ("<PROJECT/>", 10), false },
        { "xml cut after an attribute", juce::MemoryBlock ("<EDIT appVersion=\"1\" ", 21), false },
        { "xml cut in a value", juce::MemoryBlock ("<EDIT appVersion=\"1", 18), false },
        { "empty",         juce::MemoryBlock(), false },
        { "binary edit",   whole, true },
        { "binary cut",    cut, false },
        { "binary padded", padded, false },
        { "binary other",  binaryEdit ("PROJECT"), false },
        { "text",          juce::MemoryBlock ("hello there", 11), false },
        { "binary nested 50 000 deep", qtest::deepBinaryEdit (50000), false },
    };

    for (auto& c : cases)
    {
        // Each case replaces the same file, so only the bytes differ and nothing depends on the
        // file name.
        writeBytes (f, c.bytes);
        EXPECT_EQ (dawsession::recoverySnapshotReadable (f), c.readable) << c.what;
    }
}

TEST_F (CoreRecovery, RecoveringPutsTheSnapshotInPlaceAndKeepsTheLastSave)
{
    auto folder = project();
    auto target = folder.getChildFile ("session.tracktionedit");
    auto snapshot = folder.getChildFile (".quorvel-recovery-20240101-000000.tracktionedit");
    ASSERT_TRUE (target.replaceWithText ("<EDIT saved=\"1\"/>"));
    // Neither file carries a save stamp, so their times decide. The snapshot is written after the
    // save and therefore is not refused as older.
    ASSERT_TRUE (snapshot.replaceWithText ("<EDIT recovered=\"1\"/>"));

    // The first kept name of this second is taken, whichever second it is.
    const auto now = juce::Time::getCurrentTime();
    // As with the stash, the name is made from the clock during the call, so the plain name is
    // taken for this second and the next two.
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE (folder.getChildFile ("session.before-recovery-" + core_recovery_tests::stampOf (now + juce::RelativeTime::seconds (s))
                                          + ".tracktionedit").create().wasOk());

    juce::String error;
    juce::File kept;
    ASSERT_TRUE (dawsession::adoptRecoverySnapshot (snapshot, target, error, &kept)) << error;
    EXPECT_EQ (target.loadFileAsString(), "<EDIT recovered=\"1\"/>");
    EXPECT_FALSE (snapshot.exists());
    // The copy is named after the edit it saves, with the time of the recovery, and the counter
    // goes behind the stamp.
    EXPECT_TRUE (kept.getFileName().matchesWildcard ("session.before-recovery-" + core_recovery_tests::anyStamp + "-2.tracktionedit", false))
        << kept.getFileName();
    EXPECT_EQ (kept.loadFileAsString(), "<EDIT saved=\"1\"/>");

    // No last save: nothing kept.
    auto verse = folder.getChildFile ("Verse.tracktionedit");
    auto verseSnap = folder.getChildFile (".quorvel-recovery-20240101-000000@Verse.tracktionedit");
    ASSERT_TRUE (verseSnap.replaceWithText ("<EDIT/>"));
    // Filled with a real path first, so that the check below shows the call resets it when there
    // was no save to keep.
    kept = folder;
    ASSERT_TRUE (dawsession::adoptRecoverySnapshot (verseSnap, verse, error, &kept));
    EXPECT_EQ (kept, juce::File());
    EXPECT_TRUE (verse.existsAsFile());

    // A snapshot that is gone.
    EXPECT_FALSE (dawsession::adoptRecoverySnapshot (verseSnap, verse, error, nullptr));
    EXPECT_EQ (error, "the snapshot is gone");
}

TEST_F (CoreRecovery, ATruncatedSnapshotIsSetAsideAndTheSaveIsUntouched)
{
    auto folder = project();
    auto target = folder.getChildFile ("session.tracktionedit");
    auto snapshot = folder.getChildFile (".quorvel-recovery-20240101-000000.tracktionedit");
    auto damaged = folder.getChildFile (".quorvel-recovery-20240101-000000.tracktionedit.corrupt");
    ASSERT_TRUE (target.replaceWithText ("<EDIT saved=\"1\"/>"));
    // An earlier damaged file already has the wanted name. It must be replaced, not block the
    // move, or the bad snapshot would be offered again.
    ASSERT_TRUE (damaged.replaceWithText ("an older damaged one"));

    const auto whole = core_recovery_tests::binaryEdit();
    // Half of a binary edit begins like a good one, so the damage shows only when it is read to
    // the end.
    juce::MemoryBlock cut (whole.getData(), whole.getSize() / 2);
    core_recovery_tests::writeBytes (snapshot, cut);

    juce::String error;
    juce::File kept;
    EXPECT_FALSE (dawsession::adoptRecoverySnapshot (snapshot, target, error, &kept));
    EXPECT_EQ (error, "The unsaved-work snapshot was damaged (kept as \".quorvel-recovery-20240101-000000.tracktionedit.corrupt\")."
                      " Your last saved session is untouched.");
    EXPECT_FALSE (snapshot.exists());
    EXPECT_EQ (damaged.getSize(), (juce::int64) cut.getSize()) << "the old damaged file was replaced";
    EXPECT_EQ (target.loadFileAsString(), "<EDIT saved=\"1\"/>");
    // No before-recovery copy appears: the snapshot is checked before the save is moved, so a bad
    // one changes nothing about the save.
    EXPECT_EQ (namesIn (folder), juce::StringArray (".quorvel-recovery-20240101-000000.tracktionedit.corrupt",
                                                    "session.tracktionedit"));
}

TEST_F (CoreRecovery, TheOfferNamesTheProjectAndAnyOtherEdit)
{
    auto folder = project ("My Song");
    auto snapshot = folder.getChildFile (".quorvel-recovery-20240102-150405.tracktionedit");
    ASSERT_TRUE (snapshot.replaceWithText ("<EDIT/>"));
    // The time in the offer comes from the file's date, so it is set to agree with the name.
    ASSERT_TRUE (snapshot.setLastModificationTime (juce::Time (2024, 0, 2, 15, 4, 5)));   // 2 January 2024, 15:04:05

    // 15:09:35 is 330 seconds after the snapshot, which rounds down to 5 minutes.
    const juce::Time fiveMinutesOn (2024, 0, 2, 15, 9, 35);
    EXPECT_EQ (dawsession::recoveryOfferText (folder, snapshot, folder.getChildFile ("session.tracktionedit"), fiveMinutesOn),
               "Quorvel didn't shut down cleanly. Recover unsaved changes to \"My Song\" (autosaved 2 Jan 2024 3:04pm, 5 minutes ago)?");
    // Two days and almost 56 minutes later reads "2 days ago". An edit other than the main one is
    // named in the text and comes with a hint where to open it. The text holds a character beyond
    // ASCII, so it must be read as UTF-8.
    EXPECT_EQ (dawsession::recoveryOfferText (folder, snapshot, folder.getChildFile ("Verse.tracktionedit"), juce::Time (2024, 0, 4, 16, 0, 0)),
               juce::String::fromUTF8 ("Quorvel didn't shut down cleanly. Recover unsaved changes to \"My Song\" \xe2\x80\x94 the edit "
                                       "\"Verse\" (open it from the Library once it is recovered) (autosaved 2 Jan 2024 3:04pm, 2 days ago)?"));

    struct Age { juce::int64 seconds; const char* text; };
    // Each pair sits on a boundary: the unit changes at 60, 3600 and 86400 seconds, and part units
    // are dropped, so 3599 is still 59 minutes. A count of 1 takes the singular.
    for (const auto& age : { Age { 0, "just now" }, Age { 59, "just now" }, Age { 60, "1 minute ago" }, Age { 3599, "59 minutes ago" },
                             Age { 3600, "1 hour ago" }, Age { 7200, "2 hours ago" }, Age { 86400, "1 day ago" } })
        EXPECT_EQ (dawsession::snapshotAgeText (age.seconds), age.text);
}

TEST_F (CoreRecovery, DecliningNeedsASavedCheckpoint)
{
    auto brain = project();
    // With no saved checkpoint to return to, declining is refused and no marker file is written.
    EXPECT_FALSE (dawsession::declineUnsavedSession (brain));
    EXPECT_FALSE (brain.getChildFile ("session.discard").exists());

    // Its presence is enough here; an empty object has nothing else to offer.
    ASSERT_TRUE (brain.getChildFile ("session.saved.json").replaceWithText ("{}"));
    EXPECT_TRUE (dawsession::declineUnsavedSession (brain));

    juce::MemoryBlock bytes;
    // Read as raw bytes, so that the CR and LF at the end are checked as well.
    ASSERT_TRUE (brain.getChildFile ("session.discard").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "declined\r\n");
}

TEST_F (CoreRecovery, ThePlaceOfAFolderOnItsVolume)
{
    struct Case { const char* real; const char* mount; const char* path; };
    // A slash at the end of the mount makes no difference, and the mount itself gives an empty
    // path. The mount must match whole folder names: "/mnt/disk" is not a parent of
    // "/mnt/diskette", so that path comes back unchanged.
    const Case cases[] = {
        { "/mnt/disk/Projects/Song", "/mnt/disk", "Projects/Song" },
        { "/mnt/disk/Projects/Song", "/mnt/disk/", "Projects/Song" },
        { "/mnt/disk", "/mnt/disk", "" },
        { "/", "/", "" },
        { "/home/u/Song", "/", "home/u/Song" },
        { "/mnt/diskette/Song", "/mnt/disk", "/mnt/diskette/Song" },
    };

    for (auto& c : cases)
        EXPECT_EQ (rescuesave::pathOnVolume (c.real, c.mount), c.path) << c.real << " on " << c.mount;

    // Here: either the volume is known and the path is the end of the real path, or both are empty.
    auto folder = project();
    // The answer depends on the machine running the test, so only the agreement between the two
    // values is checked: no path without a volume id.
    auto [uuid, path] = rescuesave::whereOnItsVolume (folder);
    if (uuid.isEmpty())
        EXPECT_TRUE (path.isEmpty());
    else
        EXPECT_TRUE (folder.getLinkedTarget().getFullPathName().endsWith (path));
    EXPECT_EQ (rescuesave::whereOnItsVolume (folder.getChildFile ("missing")), (std::pair<juce::String, juce::String>()));
}

TEST_F (CoreRecovery, ASaveMadeAfterTheSnapshotIsNeverPushedAside)
{
    auto folder = project();
    auto target = folder.getChildFile ("session.tracktionedit");
    auto snapshot = folder.getChildFile (".quorvel-recovery-20240101-000000.tracktionedit");
    ASSERT_TRUE (snapshot.replaceWithText ("<EDIT recovered=\"1\"/>"));
    // Dated three minutes back, so that the save written next is clearly the later one.
    ASSERT_TRUE (snapshot.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (3)));

    // The question was up when this save came.
    ASSERT_TRUE (target.replaceWithText ("<EDIT saved=\"later\"/>"));
    // Neither file has a save stamp, so this answer comes from the file times.
    ASSERT_TRUE (dawsession::snapshotIsOlderThanItsTarget (snapshot, target));

    juce::String error;
    juce::File kept;
    // The check is made again inside the adoption, not just when the offer is put up, because a
    // save can arrive while the user is still deciding.
    EXPECT_FALSE (dawsession::adoptRecoverySnapshot (snapshot, target, error, &kept));
    EXPECT_EQ (error, "the edit \"session.tracktionedit\" was saved after this snapshot was taken, so the save is kept; "
                      "the snapshot stays beside it as \".quorvel-recovery-20240101-000000.tracktionedit\"");
    EXPECT_EQ (target.loadFileAsString(), "<EDIT saved=\"later\"/>");
    // A refusal deletes nothing: the snapshot keeps its name and the user can still get at it.
    EXPECT_TRUE (snapshot.existsAsFile());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.before-recovery-*").isEmpty());

    // A snapshot newer than the save is what recovery is for.
    ASSERT_TRUE (snapshot.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1)));
    EXPECT_FALSE (dawsession::snapshotIsOlderThanItsTarget (snapshot, target));
    EXPECT_TRUE (dawsession::adoptRecoverySnapshot (snapshot, target, error, &kept)) << error;
    EXPECT_EQ (kept.loadFileAsString(), "<EDIT saved=\"later\"/>");
}

TEST_F (CoreRecovery, KeptLastSavesStayFewOverTwentyRecoveries)
{
    auto folder = project();
    auto target = folder.getChildFile ("session.tracktionedit");
    // Holds the kept file of each round in order, so that position i is round i when the survivors
    // are checked.
    juce::Array<juce::File> keptInTurn;

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE (target.replaceWithText ("<EDIT saved=\"" + juce::String (round) + "\"/>"));
        // The save is dated back a minute so that the snapshot written next is newer and no round
        // is refused.
        ASSERT_TRUE (target.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)));
        // The round fills the seconds of the stamp, from 000000 to 000019, which gives each round
        // its own snapshot name.
        auto snapshot = folder.getChildFile (".quorvel-recovery-20240101-0000" + juce::String (round).paddedLeft ('0', 2) + ".tracktionedit");
        ASSERT_TRUE (snapshot.replaceWithText ("<EDIT recovered=\"" + juce::String (round) + "\"/>"));

        juce::String error;
        juce::File kept;
        ASSERT_TRUE (dawsession::adoptRecoverySnapshot (snapshot, target, error, &kept)) << error;
        keptInTurn.add (kept);

        const auto copies = folder.findChildFiles (juce::File::findFiles, false, "session.before-recovery-*.tracktionedit");
        // Checked in every round, not just at the end, so the number of copies may not even grow
        // for a while.
        EXPECT_LE (copies.size(), dawsession::keptBeforeRecoveryCopies);
    }

    // The newest ones are what is kept.
    for (int i = 0; i < keptInTurn.size(); ++i)
        EXPECT_EQ (keptInTurn[i].existsAsFile(), i >= keptInTurn.size() - dawsession::keptBeforeRecoveryCopies) << i;

    EXPECT_EQ (keptInTurn.getLast().loadFileAsString(), "<EDIT saved=\"19\"/>");
}

TEST_F (CoreRecovery, WhetherASnapshotIsOlderIsReadFromTheSaveStampsNotTheClock)
{
    auto folder = project();
    auto target = folder.getChildFile ("session.tracktionedit");
    auto snapshot = folder.getChildFile (".quorvel-recovery-20240101-000000.tracktionedit");
    const auto now = juce::Time::getCurrentTime();
    const auto hour = juce::RelativeTime::hours (1);

    // targetLater dates the save an hour after the snapshot, or an hour before it when false;
    // older is the expected answer.
    struct Case { const char* name; const char* snapshotXml; const char* targetXml; bool targetLater; bool older; };
    // Equal stamps mean the snapshot grew from this very save, so it is not older; different ones
    // mean a save came since. Dates count only when a stamp is missing. The first save hides a
    // stamp-like text inside another attribute's value, which must not be taken. In the last case
    // the two texts differ, so reading them as stamps would wrongly give true.
    const Case cases[] {
        { "same stamp, the save dated an hour ahead",  "<EDIT qorSaveStamp=\"00aa11bb22cc33dd\" m=\"1\"/>",
          "<?xml version=\"1.0\"?>\n<!-- saved -->\n<EDIT a='x qorSaveStamp=\"ff\"' qorSaveStamp=\"00aa11bb22cc33dd\"/>", true, false },
        { "another stamp: saved after, dated behind",  "<EDIT qorSaveStamp=\"00aa11bb22cc33dd\"/>",
          "<EDIT qorSaveStamp=\"99aa11bb22cc33dd\"/>", false, true },
        { "no stamp in the snapshot: the times tell",  "<EDIT/>", "<EDIT qorSaveStamp=\"99aa11bb22cc33dd\"/>", true, true },
        { "no stamp in the save: the times tell",      "<EDIT qorSaveStamp=\"00aa11bb22cc33dd\"/>", "<EDIT/>", false, false },
        { "a stamp that is not one is none",           "<EDIT qorSaveStamp=\"$(x)\"/>", "<EDIT qorSaveStamp=\"$(y)\"/>", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (snapshot.replaceWithText (c.snapshotXml));
        ASSERT_TRUE (target.replaceWithText (c.targetXml));
        // Both dates are set after both writes, as writing would reset them.
        ASSERT_TRUE (snapshot.setLastModificationTime (now));
        ASSERT_TRUE (target.setLastModificationTime (c.targetLater ? now + hour : now - hour));
        EXPECT_EQ (dawsession::snapshotIsOlderThanItsTarget (snapshot, target), c.older);
    }

    // A save writes a new stamp into the file, and the temporary version carries it.
    tracktion::engine::Engine engine ("QuorvelTests");
    // Declared before the session so that it is destroyed after it.
    dawcore::NullHost host;
    auto session = dawcore::Session::open (engine, folder, host);
    ASSERT_NE (session, nullptr);
    auto* edit = session->edit();
    ASSERT_NE (edit, nullptr);
    tracktion::engine::EditFileOperations ops (*edit);
    ASSERT_TRUE (ops.save (false, true, false));
    const auto first = tracktion::engine::EditFileOperations::readSaveStamp (edit->getEditFile());
    // The same length as the hand-written stamps in the cases above.
    EXPECT_EQ (first.length(), 16);
    ASSERT_TRUE (ops.saveTempVersion (true));
    // This is what lets a snapshot, made later from the temporary version, be recognised as work
    // based on this save.
    EXPECT_EQ (tracktion::engine::EditFileOperations::readSaveStamp (ops.getTempVersionFile()), first);

    // Saving what did not change writes the same file; a save of a change, a new stamp.
    ASSERT_TRUE (ops.save (false, true, false));
    // The stamp must not change without a change in the edit, or a snapshot based on the same
    // content would look older than its save.
    EXPECT_EQ (tracktion::engine::EditFileOperations::readSaveStamp (edit->getEditFile()), first);
    // Any change to the edit would do; a marker is a small one.
    edit->getMarkerManager().createMarker (-1, tracktion::engine::TimePosition::fromSeconds (1.0),
                                   tracktion::engine::TimeDuration::fromSeconds (1.0), nullptr);
    // Makes sure that the change was noticed, since the save below would otherwise keep the old
    // stamp.
    ASSERT_TRUE (edit->hasChangedSinceSaved());
    ASSERT_TRUE (ops.save (false, true, false));
    // From here on, a snapshot that carries the first stamp counts as older than the save,
    // whatever the file dates say.
    EXPECT_NE (tracktion::engine::EditFileOperations::readSaveStamp (edit->getEditFile()), first);
    EXPECT_FALSE (edit->hasChangedSinceSaved()) << "the stamp is part of the save, not a change after it";
}
