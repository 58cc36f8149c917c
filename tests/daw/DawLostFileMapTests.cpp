// The lost-file-map guard: a read from a mapped file whose file went away is answered with
// zeros, recorded in the ring and listed in the crash log; every other bus error still ends
// the process with exactly one crash log. Each case runs in a forked child that installs
// the crash reporter as start-up does.
#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawCrashHooks.h"
#include "daw/session/LostMapReads.h"
#include "engine/io/MappedReadGuard.h"
#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginManager.h"
#include "tests/support/GtestFixtures.h"

#include <csignal>
#include <dlfcn.h>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace te = tracktion::engine;

namespace lost_map_tests
{
    // Sixteen pages of 4096 bytes, so the offsets read below (0, 10, 100 and 60000) lie inside the
    // mapping.
    constexpr size_t fileBytes = 65536;

    /** A 64 KiB file of 7s, mapped shared with the given protection, then cut to 0 bytes
        (or first removed, then cut through a descriptor kept open). */
    const char* mapAndCut (const juce::File& file, int protection, bool deleteFirst = false, void* at = nullptr)
    {
        juce::MemoryBlock bytes (fileBytes);
        bytes.fillWith (7);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        // Opened for writing as well as reading, because ftruncate refuses a descriptor that is
        // open for reading only.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR);
        // With an address, MAP_FIXED replaces whatever is mapped there. That lets a caller put a
        // freshly cut file back under a pointer it already holds.
        auto* base = ::mmap (at, fileBytes, protection, MAP_SHARED | (at != nullptr ? MAP_FIXED : 0), fd, 0);

        if (deleteFirst)
            ::unlink (file.getFullPathName().toRawUTF8());

        // The mapping outlives both the cut and the close. With the file at 0 bytes each page lies
        // past its end, so the first touch of a page raises SIGBUS instead of reading a 7.
        [[maybe_unused]] const int cut = ::ftruncate (fd, 0);
        ::close (fd);
        return base == MAP_FAILED ? nullptr : static_cast<const char*> (base);
    }

    // The volatile access forces a real load even where the caller drops the result. Without it
    // the compiler could remove the read, and no fault would happen.
    char readByte (const char* p)    { return *static_cast<const volatile char*> (p); }

    /** Reads through one more call of this program, so the frame-pointer walk has a caller
        to find above the faulting read. */
    __attribute__ ((noinline)) char readByteFromACaller (const char* p)
    {
        const char value = readByte (p);
        asm volatile ("" ::: "memory");   // keeps this frame (no tail call)
        return value;
    }

    /** The file of the image that holds a code address, or empty. */
    juce::String imageOf (unsigned long long address)
    {
        // dladdr returns 0 for an address outside the loaded images. In that case, or when there
        // is no file name, the answer is an empty string.
        Dl_info info {};
        return ::dladdr (reinterpret_cast<void*> (address), &info) != 0 && info.dli_fname != nullptr
                 ? juce::String (info.dli_fname) : juce::String();
    }

    /** What a child tells its parent: "key=value" lines in a file. */
    struct ChildNotes
    {
        // A forked child works on its own copy of memory, so values it sets in captured variables
        // never reach the parent. A file is visible to both sides.
        explicit ChildNotes (juce::File f) : file (std::move (f)) {}

        // Each note is in the file when the call returns, so the lines written before a child
        // raises a fatal signal are still there for the parent.
        void note (const juce::String& key, const juce::String& value) const
        {
            file.appendText (key + "=" + value + "\n");
        }

        juce::String get (const juce::String& key) const
        {
            // The "=" belongs to the match: asking for "count" must not find "countAfter=1". The
            // value is all that follows the first "=", so it may contain more of them.
            for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
                if (line.startsWith (key + "="))
                    return line.fromFirstOccurrenceOf ("=", false, false);
            // A child that died early shows up in the failed comparison as a named missing key,
            // which an empty string would not tell apart from an empty value.
            return "<missing " + key + ">";
        }

        juce::File file;
    };

    // How a child ended. Either exited is true and exitCode holds its status, or a signal ended
    // it, exitCode stays -1 and signal holds the number.
    struct ChildEnd
    {
        bool exited = false;
        int exitCode = -1, signal = 0;
    };

    /** Forks a child that installs the crash reporter as start-up does, runs body and
        then exits 0 (unless body ended it). */
    template <typename Body>
    ChildEnd runInChild (Body&& body, bool installReporter = true)
    {
        // The child gets a copy of all that was built before the fork, edits and plug-ins
        // included. Handlers it installs and faults it takes do not touch the parent, which runs
        // the checks.
        const auto pid = ::fork();

        if (pid == 0)
        {
            ::freopen ("/dev/null", "w", stderr);
            // Switched off by the test that tries several orders of installation, which would
            // otherwise start with a reporter already in place.
            if (installReporter)
            {
                dawsession::wireCrashHooks();
                crashreport::install ("9.9.9", {});
            }
            // The child leaves through _exit, which skips static destructors and exit handlers.
            // The parent's test state was copied into it and must not be torn down or reported a
            // second time.
            body();
            ::_exit (0);
        }

        // Blocks until the child has ended, so the notes and crash logs are complete when the
        // caller goes on to read them.
        int status = 0;
        ::waitpid (pid, &status, 0);
        ChildEnd end;
        end.exited = WIFEXITED (status);
        // WEXITSTATUS and WTERMSIG mean something only after their matching test, so each has a
        // neutral value for the other case.
        end.exitCode = end.exited ? WEXITSTATUS (status) : -1;
        end.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        return end;
    }

    juce::Array<juce::File> crashLogs()
    {
        return crashreport::reportDir().findChildFiles (juce::File::findFiles, false, "crash-*.log");
    }

    // te::Plugin comes first in the base list and is built first. The reference handed to
    // PluginMarks therefore names a base that already exists.
    struct MarkedPlugin : public te::Plugin, public te::PluginMarks
    {
        static constexpr const char* xmlTypeName = "qorTestLostMapReader";
        explicit MarkedPlugin (te::PluginCreationInfo info) : te::Plugin (info), te::PluginMarks (static_cast<te::Plugin&> (*this)) {}
        // The name comes from the state tree, which is how the "Organ" set on the track's PLUGIN
        // child gets into the crash log.
        juce::String getName() const override     { return state[te::IDs::name].toString(); }
        juce::String getPluginType() override     { return xmlTypeName; }
    };
}

using namespace lost_map_tests;

class DawLostFileMap : public qtest::TempHomeTest {};

TEST_F (DawLostFileMap, ReadOfACutMappedFileAnswersZerosAndTheCrashLogNamesIt)
{
    te::Engine engine ("QuorvelLostMap");
    // The type must be registered before the edit is created. The edit makes its plug-in from the
    // type name in the PLUGIN child, and the cast below needs a MarkedPlugin.
    engine.getPluginManager().createBuiltInType<MarkedPlugin>();
    juce::ValueTree track (te::IDs::TRACK);
    track.setProperty (te::IDs::name, "Keys", nullptr);
    track.appendChild (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, MarkedPlugin::xmlTypeName, nullptr)
                                                        .setProperty (te::IDs::name, "Organ", nullptr), nullptr);
    juce::ValueTree editState (te::IDs::EDIT);
    editState.appendChild (track, nullptr);
    auto edit = te::Edit::createEdit ({ engine, editState, te::ProjectItemID (1, 1) });
    auto* plugin = dynamic_cast<MarkedPlugin*> (te::getAudioTracks (*edit)[0]->pluginList[0]);
    ASSERT_NE (plugin, nullptr);
    // Called before the fork, so the child inherits the plug-in with its names already noted.
    plugin->noteNamesForCrashReport();

    const auto lost = folderInHome ("maps").getChildFile ("lost.bin");
    const ChildNotes notes (home().getChildFile ("notes.txt"));

    const auto end = runInChild ([&]
    {
        const char* base = mapAndCut (lost, PROT_READ);
        // Starts at 1, and the file was filled with 7s, so a 0 can come only from the answered
        // read.
        char value = 1;
        {
            // The mark covers just the faulting read. It is gone before the notes are written, so
            // the record must have taken the plug-in and track at the time of the fault.
            te::PluginMarks::ScopedOnThisThread running (*plugin);
            value = readByteFromACaller (base + 100);
        }

        const auto& r = crashreport::g_lostMapReads[0];
        notes.note ("value", juce::String ((int) value));
        notes.note ("count", juce::String (dawguard::g_foreignLostMapReads.load()));
        notes.note ("stamp", juce::String (r.stamp.load()));
        notes.note ("file", r.file);
        notes.note ("plugin", r.plugin);
        notes.note ("track", r.track);
        // An object with two bases has more than one address. The cast pins the comparison to the
        // te::Plugin part, which is the address the record is expected to hold.
        notes.note ("pluginId", juce::String (r.pluginId == (unsigned long long) reinterpret_cast<std::uintptr_t> (static_cast<te::Plugin*> (plugin)) ? "it" : "other"));
        notes.note ("firstFrame", juce::String (r.frameCount > 0 && r.frames[0] != 0 ? "set" : "none"));
        // Frame 0 is the faulting read and frame 1 its caller. Only the image is compared, since
        // the exact return address inside the caller is not known here.
        notes.note ("callerImage", r.frameCount > 1 ? imageOf (r.frames[1]) : juce::String ("none"));
        notes.note ("selfImage", imageOf ((unsigned long long) reinterpret_cast<std::uintptr_t> (&readByteFromACaller)));

        // The zeros cover the rest of the mapping: further reads find them without a fault.
        notes.note ("again", juce::String ((int) readByte (base + 100) + (int) readByte (base + 60000)));
        // Still 1 after reads at 100 and 60000: one answer replaced the whole rest of the mapping,
        // not just the page that faulted. The SIGSEGV that follows is there to get a crash log
        // written.
        notes.note ("countAfter", juce::String (dawguard::g_foreignLostMapReads.load()));
        ::raise (SIGSEGV);
    });

    EXPECT_FALSE (end.exited) << "the SIGSEGV must end the child";
    EXPECT_EQ (notes.get ("value"), "0");
    EXPECT_EQ (notes.get ("again"), "0");
    EXPECT_EQ (notes.get ("count"), "1");
    EXPECT_EQ (notes.get ("countAfter"), "1");
    EXPECT_EQ (notes.get ("stamp"), "1");
    EXPECT_EQ (notes.get ("file"), lost.getFullPathName());
    EXPECT_EQ (notes.get ("plugin"), "Organ");
    EXPECT_EQ (notes.get ("track"), "Keys");
    EXPECT_EQ (notes.get ("pluginId"), "it");
    EXPECT_EQ (notes.get ("firstFrame"), "set");
    EXPECT_EQ (notes.get ("callerImage"), notes.get ("selfImage"))
        << "the frame-pointer chain leads from the faulting read to its caller in this program";

    auto logs = crashLogs();
    ASSERT_EQ (logs.size(), 1);
    auto lines = juce::StringArray::fromLines (logs[0].loadFileAsString());
    // Keeps the indexing below in range: a shorter log stops the test here.
    ASSERT_GT (lines.size(), 16);
    EXPECT_TRUE (lines[12].startsWith ("active plugins: "));
    EXPECT_EQ (lines[13], "lost file maps: 1 read(s) of a hosted plug-in's own file map answered with zeros");
    // The record's fields come in a fixed order: file, plug-in, track, code, then the age in
    // seconds. A dash stands for a field with no value, here the code.
    EXPECT_TRUE (lines[14].startsWith ("lost file map: " + lost.getFullPathName() + " | plug-in: Organ | track: Keys | code: - | "))
        << lines[14];
    EXPECT_TRUE (lines[14].endsWith (" s before"));
    EXPECT_EQ (lines[15], "") << "no rescue line: nothing asked for one";
}

TEST_F (DawLostFileMap, AFileRemovedBeforeItWasCutIsStillNamed)
{
    const auto lost = folderInHome ("maps").getChildFile ("removed.bin");
    const ChildNotes notes (home().getChildFile ("notes.txt"));

    const auto end = runInChild ([&]
    {
        // The name is removed while the descriptor is still open, so the cut still reaches the
        // file. Linux then lists the mapping with " (deleted)" after the path.
        const char* base = mapAndCut (lost, PROT_READ, true);
        notes.note ("value", juce::String ((int) readByte (base)));
        notes.note ("file", crashreport::g_lostMapReads[0].file);
    });

    // The answered read lets the body run to its end, so the child exits normally. An answered
    // read alone writes no crash log, as the last check confirms.
    EXPECT_TRUE (end.exited && end.exitCode == 0) << "signal " << end.signal;
    EXPECT_EQ (notes.get ("value"), "0");
    EXPECT_EQ (notes.get ("file"), lost.getFullPathName()) << "the kernel's \" (deleted)\" is not part of the name";
    EXPECT_TRUE (crashLogs().isEmpty());
}

TEST_F (DawLostFileMap, RingKeepsTheFirstSixteenAndTheLogTheLastSixOfThem)
{
    const auto folder = folderInHome ("many");
    const ChildNotes notes (home().getChildFile ("notes.txt"));

    const auto end = runInChild ([&]
    {
        // A guarded engine read of a lost file fails and leaves the count and the ring alone.
        const char* guarded = mapAndCut (folder.getChildFile ("guarded.bin"), PROT_READ);
        // Stays 1 because the guarded block is given up at the fault, before the assignment. The
        // note "failed 1 0 0" reads: run returned false, silence untouched, nothing counted, no
        // slot claimed.
        char silence = 1;
        const bool ran = te::mapped_read_guard::run ([&] { silence = readByte (guarded); });
        notes.note ("guarded", juce::String (ran ? "ran" : "failed") + " " + juce::String ((int) silence)
                                + " " + juce::String (dawguard::g_foreignLostMapReads.load())
                                + " " + juce::String (crashreport::g_lostMapClaimed.load()));

        // One read more than the ring's sixteen slots. Each uses a new file and a new mapping, so
        // each takes a fault of its own.
        for (int i = 0; i < 17; ++i)
        {
            // The pause separates the sixteenth record from the end of the child by more than a
            // second, so its age in the log must show as 1 s or 2 s and not 0.
            if (i == 16)
                std::this_thread::sleep_for (std::chrono::milliseconds (1100));
            readByte (mapAndCut (folder.getChildFile ("f" + juce::String (i) + ".bin"), PROT_READ) + 10);
        }

        notes.note ("count", juce::String (dawguard::g_foreignLostMapReads.load()));
        notes.note ("slot0", crashreport::g_lostMapReads[0].file);

        // The first drain hands over the 16 stored records, while the consumed counter goes to 17
        // because the claim that found no slot is passed over too. A second drain then has nothing
        // to return.
        const int drained = dawsession::drainLostMapReads();
        notes.note ("drained", juce::String (drained) + " " + juce::String (crashreport::g_lostMapConsumed.load())
                                + " " + juce::String (dawsession::drainLostMapReads()));
        // The drained records keep the order of the faults, so the front is f0 and the back f15.
        // The crash log below still lists records after this drain.
        notes.note ("seen", dawsession::g_lostMapReadsSeen.front().fileName + " " + dawsession::g_lostMapReadsSeen.back().fileName);
        ::raise (SIGSEGV);
    });

    EXPECT_FALSE (end.exited);
    EXPECT_EQ (notes.get ("guarded"), "failed 1 0 0");
    EXPECT_EQ (notes.get ("count"), "17");
    EXPECT_EQ (notes.get ("slot0"), folder.getChildFile ("f0.bin").getFullPathName()) << "the 17th found the ring full";
    EXPECT_EQ (notes.get ("drained"), "16 17 0") << "each complete record once, then nothing";
    EXPECT_EQ (notes.get ("seen"), "f0.bin f15.bin");

    auto logs = crashLogs();
    ASSERT_EQ (logs.size(), 1);
    auto lines = juce::StringArray::fromLines (logs[0].loadFileAsString());
    ASSERT_GT (lines.size(), 21);
    EXPECT_EQ (lines[13], "lost file maps: 17 read(s) of a hosted plug-in's own file map answered with zeros");

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (lines[14 + i].startsWith ("lost file map: " + folder.getChildFile ("f" + juce::String (10 + i) + ".bin").getFullPathName() + " | "))
            << lines[14 + i];

    // The 17th read was counted but has no record, so its line follows the six named ones with a
    // dash in each field.
    EXPECT_TRUE (lines[20].startsWith ("lost file map: - | plug-in: - | track: - | code: - | ")) << lines[20];
    EXPECT_TRUE (lines[19].endsWith (" 1 s before") || lines[19].endsWith (" 2 s before")) << lines[19];
    EXPECT_EQ (lines[21], "");
}

TEST_F (DawLostFileMap, OtherBusErrorsGoOnToTheCrashHandler)
{
    struct Case
    {
        // Each case supplies the fault itself. It gets the path of a scratch file, which the case
        // with a signal sent by kill does not use.
        const char* name;
        std::function<void (const juce::File&)> fault;
        const char* lostLine;   // expected line 13, or "" when the section is absent
    };

    const Case cases[] = {
        { "sent by a process", [] (const juce::File&) { ::kill (::getpid(), SIGBUS); ::pause(); }, "" },
        { "executable region", [] (const juce::File& f) { readByte (mapAndCut (f, PROT_READ | PROT_EXEC)); }, "" },
        { "fourth fault on one page", [] (const juce::File& f)
          {
              // The guard answers three faults on one page and lets the fourth through. The fourth
              // read, at i = 3, ends the child, so the log counts 3.
              const char* base = mapAndCut (f, PROT_READ);
              for (int i = 0; i < 4; ++i)
              {
                  readByte (base);
                  // The answer left readable zeros at this address. Mapping a cut file over it
                  // again makes the next read fault on the same page.
                  mapAndCut (f, PROT_READ, false, const_cast<char*> (base));
              }
          },
          "lost file maps: 3 read(s) of a hosted plug-in's own file map answered with zeros" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Logs left by the previous case would be counted too, and the check for exactly one must
        // speak for this case alone.
        for (auto& old : crashLogs())
            old.deleteFile();

        const auto file = folderInHome ("faults").getChildFile ("cut.bin");
        const auto end = runInChild ([&] { c.fault (file); });

        EXPECT_FALSE (end.exited) << "exit " << end.exitCode;
        auto logs = crashLogs();
        ASSERT_EQ (logs.size(), 1);
        auto lines = juce::StringArray::fromLines (logs[0].loadFileAsString());
        ASSERT_GT (lines.size(), 14);
        // Compared with the platform's own value of SIGBUS, since the number differs between
        // systems.
        EXPECT_EQ (lines[9], "signal/code: " + juce::String (SIGBUS));
        // Index 13 is where the lost-map section starts if there is one. Without an answered read
        // the line there is empty.
        EXPECT_EQ (lines[13], juce::String (c.lostLine));
    }
}

TEST_F (DawLostFileMap, TwoBusHandlersInAnyOrderGiveExactlyOneCrashLog)
{
    namespace guard = te::mapped_read_guard;
    struct Case { const char* name; std::function<void()> installs; };

    // Both sides handle SIGBUS and can be stacked in either order, or one behind the other twice.
    // No log would mean the signal got lost between them, and two would mean it was reported
    // twice.
    const Case cases[] = {
        { "reporter only", [] { crashreport::install ("9.9.9", {}); } },
        { "reporter, then the engine guard", [] { crashreport::install ("9.9.9", {}); guard::install(); } },
        { "engine guard first, then the reporter, then the guard again",
          [] { guard::install(); crashreport::install ("9.9.9", {}); guard::install(); } },
        { "the reporter's handler installed again behind the guard, then the guard again",
          [] { crashreport::install ("9.9.9", {}); guard::install(); crashreport::installLostFileMapHandler(); guard::install(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (auto& old : crashLogs())
            old.deleteFile();

        const auto end = runInChild ([&]
        {
            // The reporter is left to the case, so the hooks are wired here, before it, in the
            // same order that runInChild uses.
            dawsession::wireCrashHooks();
            c.installs();
            ::kill (::getpid(), SIGBUS);
            ::pause();
        }, false);

        EXPECT_FALSE (end.exited) << "exit " << end.exitCode;
        EXPECT_EQ (crashLogs().size(), 1) << "ended by signal " << end.signal;
    }
}

TEST_F (DawLostFileMap, MapNamesListMappedFilesOutsideTheSystemFolders)
{
    const auto file = folderInHome ("named").getChildFile ("kept.bin");
    // The file keeps its full size here and is not cut, so this test needs no child: nothing in it
    // faults.
    juce::MemoryBlock bytes (fileBytes, true);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    void* base = ::mmap (nullptr, fileBytes, PROT_READ, MAP_SHARED, fd, 0);
    ::close (fd);
    ASSERT_NE (base, MAP_FAILED);

    int count = -1;
    // A negative result means no count yet, so the scan is repeated after 5 ms. 200 tries make the
    // wait about one second at most.
    for (int i = 0; i < 200 && count < 0; ++i)
        if ((count = crashreport::scanMapNames()) < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

    ASSERT_GT (count, 0);
    // The active index is read once, after the scan, and used for both the count and the entries,
    // so the two come from the same table.
    const int table = crashreport::g_mapNamesActive.load();
    bool found = false, system = false;

    for (int i = 0; i < crashreport::g_mapNameCount[table].load(); ++i)
    {
        const auto& e = crashreport::g_mapNames[table][i];
        // Name and start address must match in one entry. The name alone could belong to another
        // mapping of the file.
        found = found || (juce::String (e.name) == file.getFullPathName() && e.start == (unsigned long long) base);
        system = system || juce::String (e.name).startsWith ("/usr/");
    }

    EXPECT_TRUE (found);
    EXPECT_FALSE (system);
    ::munmap (base, fileBytes);
}

TEST_F (DawLostFileMap, VolumesLeaveAndComeBack)
{
    // Written in the format of the kernel's mount table, where a space in a path is the octal
    // escape \040. "Drum\040Kits" must therefore come out as "Drum Kits".
    juce::String table = "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\ntmpfs /run/user/0 tmpfs rw 0 0\n"
                         "/dev/sdb1 /media/sam/Drum\\040Kits vfat rw 0 0\n";
    const auto mounted = table;
    const auto unplugged = juce::String ("/dev/sda1 / ext4 rw 0 0\n");

    // The process-wide reader and volume list are set aside here and put back at the end, so the
    // real mounts of the machine play no part in between.
    std::function<juce::String()> before;
    std::vector<crashreport::Volume> volumesBefore;
    {
        const juce::ScopedLock lock (crashreport::g_volumesLock);
        before = crashreport::g_readMountTable;
        std::swap (volumesBefore, crashreport::g_volumes);
        // The reader captures table by reference, so assigning to table later is all it takes to
        // plug a volume in or out.
        crashreport::g_readMountTable = [&table] { return table; };
    }

    crashreport::refreshVolumes();
    // Taken after the first refresh, so filling the empty list does not count towards the arrival
    // expected later.
    const auto arrivedBefore = crashreport::g_volumesArrived.load();

    // The pair holds the volume's mount point and whether it is gone. This one is in the table, so
    // the flag is false.
    EXPECT_EQ (crashreport::volumeOfPath ("/media/sam/Drum Kits/kick.wav"), std::make_pair (juce::String ("/media/sam/Drum Kits"), false));
    // No such mount is listed, so the volume is worked out from the shape of the path: the folder
    // two levels below /media, with the flag set to gone. The next two lines do the same for
    // /run/media and for /mnt, where it is one level down.
    EXPECT_EQ (crashreport::volumeOfPath ("/media/sam/Gone/a/b.wav"), std::make_pair (juce::String ("/media/sam/Gone"), true));
    EXPECT_EQ (crashreport::volumeOfPath ("/run/media/sam/Stick/x"), std::make_pair (juce::String ("/run/media/sam/Stick"), true));
    EXPECT_EQ (crashreport::volumeOfPath ("/mnt/usb/x"), std::make_pair (juce::String ("/mnt/usb"), true));
    EXPECT_EQ (crashreport::volumeOfPath ("/home/sam/x"), std::make_pair (juce::String(), false));
    EXPECT_FALSE (crashreport::volumesGoneWithin (60).contains ("/run/user/0")) << "pseudo file systems are no volumes";

    {
        const juce::ScopedLock lock (crashreport::g_volumesLock);
        table = unplugged;
    }
    // No refresh is called after the table changed, so this query has to read the table again
    // itself to notice that the volume has left.
    EXPECT_EQ (crashreport::volumesGoneWithin (60), juce::StringArray ("/media/sam/Drum Kits"));
    EXPECT_EQ (crashreport::volumeOfPath ("/media/sam/Drum Kits/kick.wav").second, true);

    {
        const juce::ScopedLock lock (crashreport::g_volumesLock);
        table = mounted;
    }
    EXPECT_TRUE (crashreport::volumesGoneWithin (60).isEmpty());
    // Coming back counts as exactly one arrival. The root volume was there throughout and adds
    // none.
    EXPECT_EQ (crashreport::g_volumesArrived.load(), arrivedBefore + 1);

    const juce::ScopedLock lock (crashreport::g_volumesLock);
    // The replaced reader refers to the local table, so it must be gone before this function
    // returns. The checks above are all EXPECTs, so a failed one still gets this far.
    crashreport::g_readMountTable = before;
    std::swap (volumesBefore, crashreport::g_volumes);
}
