// Every writer that replaces a file, met with the faults of a real disk: a full file system
// (with nothing or a few KB left), a read-only one, the temporary file's name taken by a
// folder and the folder gone. The old file stays byte for byte, the answer says why, no
// temporary file is left, and the next write after the fault is cleared succeeds.
#include "daw/agent/ChatSessions.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/app/WholeFile.h"
#include "daw/content/SamplePacks.h"
#include "daw/export/ExportStems.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/session/TempVersionWriter.h"
#include "engine/io/FileReplace.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/XmlWriter.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/StandInRecord.h"

#include <functional>

namespace file_replace_faults_tests
{
    namespace fr = tracktion::engine::filereplace;

    /** A long text that differs for each version, so that a short write shows. */
    juce::String padding (int version, int bytes)
    {
        juce::String s;
        s.preallocateBytes ((size_t) bytes + 16);

        // Each round appends the version and the length so far: padding (1, 10) gives "v1-0 v1-5
        // ". The last round may run a few characters past the size asked for, which the 16 spare
        // bytes cover. One-digit versions give texts of equal length, so only their bytes tell
        // them apart.
        while (s.length() < bytes)
            s << "v" << version << "-" << s.length() << " ";

        return s;
    }

    // Wraps one writing routine so that the same test can drive them all. Both functions get the
    // same folder and must mean the same file in it, or the test would compare a file that was
    // never written.
    struct Writer
    {
        const char* name;
        /** The file it replaces in the folder. */
        std::function<juce::File (const juce::File&)> target;
        /** Writes version v; false with `why` set (when the writer tells) on failure. */
        std::function<bool (const juce::File&, int, juce::String&)> write;
        bool tells = true;          // answers with what failed
        // When false, the test skips the fault with 8 KB free, because so small a file would still
        // fit and the write would rightly succeed.
        bool big = true;            // writes more than a few KB
        bool makesFolder = false;   // makes its folder when it is missing
    };

    // The list the main test walks through. Each write must give the same bytes for the same
    // version, because a later write is compared with a reference made in another folder. The
    // flags at the end of an entry are tells, big and makesFolder, in that order.
    std::vector<Writer> writers()
    {
        std::vector<Writer> w;

        // Sixty clips with at least 200 characters each make over 12,000 bytes, more than the 8192
        // that the nearly full disk has left.
        w.push_back ({ "edit", [] (const juce::File& d) { return d.getChildFile ("session.tracktionedit"); },
                       [] (const juce::File& d, int v, juce::String& why)
                       {
                           juce::ValueTree edit ("EDIT");
                           for (int i = 0; i < 60; ++i)
                               edit.appendChild (juce::ValueTree ("MARKERCLIP", { { "name", "M" + juce::String (i) + padding (v, 200) } }), nullptr);
                           return tracktion::engine::EditFileOperations::writeValueTreeToFile (edit, d.getChildFile ("session.tracktionedit"), &why);
                       } });

        w.push_back ({ "temporary version", [] (const juce::File& d) { return d.getChildFile (".tmp_session"); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           juce::ValueTree edit ("EDIT", { { "note", padding (v, 20000) } });
                           dawsession::TempVersionWriter::Job job { edit, d.getChildFile (".tmp_session"), d.getChildFile ("session.tracktionedit"), v, 0 };
                           // The writer answers with an outcome; anything but written counts as a
                           // failure here, and no reason is passed on.
                           return dawsession::TempVersionWriter::write (job) == dawsession::TempVersionWriter::Outcome::written;
                       }, false });

        w.push_back ({ "preferences", [] (const juce::File& d) { return d.getChildFile ("prefs.json"); },
                       [] (const juce::File& d, int v, juce::String& why)
                       {
                           dawprefs::Prefs p;
                           // Only this number differs between versions, so the file stays small
                           // and the entry is marked as not big.
                           p.autosaveSeconds = 5 + v;
                           return dawprefs::save (d.getChildFile ("prefs.json"), p, &why);
                       }, true, false, true });

        w.push_back ({ "interface state", [] (const juce::File& d) { return d.getChildFile ("ui-state.json"); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           dawui::UiState s;
                           s.x = v;
                           // Two hundred project entries bring the file past 8 KB, and the version
                           // in each key makes the whole text differ.
                           for (int i = 0; i < 200; ++i)
                               s.panelsByProject["/projects/p" + juce::String (i) + "-" + juce::String (v)] = {};
                           return dawui::save (d.getChildFile ("ui-state.json"), s);
                       }, false, true, true });

        w.push_back ({ "key maps", [] (const juce::File& d) { return d.getChildFile ("keys.xml"); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           juce::XmlElement keys ("KEYMAPPINGS");
                           for (int i = 0; i < 300; ++i)
                           {
                               auto* m = keys.createNewChildElement ("MAPPING");
                               // The step of 1000 keeps the ids of two versions apart, as i stays
                               // below 300.
                               m->setAttribute ("commandId", juce::String::toHexString (i + 1000 * v));
                               m->setAttribute ("key", "ctrl + " + juce::String (i));
                           }
                           return tracktion::engine::xml::writeTo (keys, d.getChildFile ("keys.xml"));
                       }, false });

        // The target lies in a sub-folder that the writer makes itself, while save is given the
        // folder above it.
        w.push_back ({ "chat session list", [] (const juce::File& d) { return d.getChildFile ("chats/index.json"); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           chatsessions::List list;
                           for (int i = 0; i < 3; ++i)
                               list.add ({ "s" + juce::String (100 + i), "chat " + juce::String (v), v, i });
                           return chatsessions::save (d, list, "s100");
                       }, false, false, true });

        w.push_back ({ "chat transcript", [] (const juce::File& d) { return d.getChildFile ("s100.json"); },
                       [] (const juce::File& d, int v, juce::String& why)
                       {
                           auto text = tracktion::engine::json::toString (juce::Array<juce::var> { padding (v, 20000) });
                           wholefile::Pieces pieces;
                           // The byte count leaves out the closing zero of the string, so the file
                           // ends with the JSON text itself.
                           pieces.push_back (std::make_shared<const juce::MemoryBlock> (text.toRawUTF8(), text.getNumBytesAsUTF8()));
                           return wholefile::writeData (d.getChildFile ("s100.json"), pieces, &why);
                       } });

        w.push_back ({ "remote store", [] (const juce::File& d) { return d.getChildFile ("remote_mcp.json"); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           // The store is one object for the whole process, so its file is moved
                           // into the test folder by this variable for the length of the call.
                           qtest::ScopedEnv place ("QUORVEL_REMOTE_MCP_FILE", d.getChildFile ("remote_mcp.json").getFullPathName());
                           auto& store = mcpauth::store();
                           // The mutex is held across the change and the save. As a std::mutex
                           // cannot be locked twice by one thread, save has to rely on its caller
                           // for the lock.
                           std::lock_guard<std::mutex> held (store.mutex);
                           store.loaded = true;
                           store.zrokName = "name-" + juce::String (v);
                           store.save();
                           // No answer is taken from save, so the file itself is asked. After a
                           // failed write of version 2 it still holds "name-1", and the search for
                           // "name-2" gives false.
                           return store.file().loadFileAsString().contains ("name-" + juce::String (v));
                       }, false, false, true });

        w.push_back ({ "pack manifest", [] (const juce::File& d) { return d.getChildFile ("pack.json"); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           auto* m = new juce::DynamicObject();
                           m->setProperty ("name", padding (v, 12000));
                           return samplepacks::writeManifest (d, juce::var (m));
                       }, false });

        w.push_back ({ "stem registry", [] (const juce::File& d) { return d.getChildFile (dawexport::stemsMarkerName); },
                       [] (const juce::File& d, int v, juce::String&)
                       {
                           juce::StringArray names;
                           // The shortest name, such as "stem 0 of 1.wav", has 15 characters, so
                           // 600 of them come to at least 9000 bytes and do not fit into 8 KB.
                           for (int i = 0; i < 600; ++i)
                               names.add ("stem " + juce::String (i) + " of " + juce::String (v) + ".wav");
                           return dawexport::noteStemsWritten (d, names);
                       }, false });

        return w;
    }

    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        // A file that cannot be read gives an empty block, which would equal another empty one.
        // That is why the test first asserts that the old file has a size.
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb;
    }

    /** The names in the folder and its sub-folders, the filler left out. */
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        // The search goes into sub-folders, so a temporary file beside "chats/index.json" would be
        // found too. The sorting below makes two lists comparable whatever order the file system
        // returns.
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            if (f.getFileName() != "filler.bin" && f.getFileName() != "lost+found")
                names.add (f.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    // A new fault needs a case in nameOf, in wordsFor and in both switches of the test, and a
    // place in its array of faults.
    enum class Fault { fullDisk, fewKbFree, readOnly, temporaryNameTaken, folderGone };

    const char* nameOf (Fault f)
    {
        switch (f)
        {
            case Fault::fullDisk:            return "full disk";
            case Fault::fewKbFree:           return "8 KB free";
            case Fault::readOnly:            return "read-only disk";
            case Fault::temporaryNameTaken:  return "temporary name taken by a folder";
            case Fault::folderGone:          return "folder gone";
        }
        return "";
    }

    // A part of the reason that a telling writer must give. The test looks for it inside the whole
    // message, and both kinds of full disk share the same words.
    const char* wordsFor (Fault f)
    {
        switch (f)
        {
            case Fault::fullDisk:
            case Fault::fewKbFree:           return "the disk is full";
            case Fault::readOnly:            return "the disk is read-only";
            case Fault::temporaryNameTaken:  return "is taken by a folder";
            case Fault::folderGone:          return "the folder is gone";
        }
        return "";
    }
}

using namespace file_replace_faults_tests;

class DawFileReplaceFaults : public qtest::TempHomeTest {};

TEST_F (DawFileReplaceFaults, EveryWriterKeepsTheOldFileThroughEachFaultAndWritesOnceItIsCleared)
{
    const Fault faults[] = { Fault::fullDisk, Fault::fewKbFree, Fault::readOnly, Fault::temporaryNameTaken, Fault::folderGone };
    // Counts across all writers and faults, so that every mount gets a folder name of its own.
    int disks = 0;

    for (const auto& writer : writers())
    {
        // What a write of version 3 leaves on a healthy disk.
        const auto reference = folderInHome ("reference " + juce::String (writer.name));
        juce::String ignored;
        ASSERT_TRUE (writer.write (reference, 3, ignored)) << writer.name;
        // Read from an ordinary folder where no other version was ever written; it is the measure
        // for the last write of each round.
        const auto expected = bytesOf (writer.target (reference));

        for (auto fault : faults)
        {
            if (fault == Fault::fewKbFree && ! writer.big)
                continue;

            SCOPED_TRACE (juce::String (writer.name) + ", " + nameOf (fault));
            // Each pair of writer and fault gets a fresh disk of 1 MB, roomy enough for the first
            // version, so nothing carries over from the fault before.
            qtest::SmallFileSystem disk (home().getChildFile ("disk" + juce::String (++disks)), "1m");
            ASSERT_TRUE (disk.mounted) << "the test needs the right to mount a tmpfs";
            const auto folder = disk.mountPoint.getChildFile ("project");
            ASSERT_TRUE (folder.createDirectory());

            juce::String why;
            ASSERT_TRUE (writer.write (folder, 1, why)) << why;
            const auto target = writer.target (folder);
            const auto before = bytesOf (target);
            ASSERT_GT (before.getSize(), 0u);
            // Taken after the healthy write and before the fault, so any additional name found
            // later was left by the failing write.
            const auto namesBefore = namesIn (folder);

            switch (fault)
            {
                case Fault::fullDisk:            ASSERT_TRUE (disk.fill (0)); break;
                case Fault::fewKbFree:           ASSERT_TRUE (disk.fill (8192)); break;
                case Fault::readOnly:            ASSERT_TRUE (disk.setReadOnly (true)); break;
                // Creating "inside" also makes its parent, which puts a folder where the temporary
                // file should go. Since it is not empty, a plain delete cannot clear it away.
                case Fault::temporaryNameTaken:  ASSERT_TRUE (fr::temporaryOf (target).getChildFile ("inside").create()); break;
                case Fault::folderGone:          ASSERT_TRUE (folder.deleteRecursively()); break;
            }

            // Drops whatever the first write may have put there, so that a reason found later
            // belongs to the failed write.
            why.clear();
            const bool wrote = writer.write (folder, 2, why);

            if (fault == Fault::folderGone)
            {
                // With the folder gone there is no old file to keep, so the outcome depends on the
                // writer: it either makes the folder and succeeds, or fails and leaves the folder
                // missing.
                if (writer.makesFolder)
                {
                    // A writer that makes its folder writes the whole file into the new one.
                    EXPECT_TRUE (wrote);
                    EXPECT_GT (target.getSize(), 0);
                }
                else
                {
                    EXPECT_FALSE (wrote);
                    EXPECT_FALSE (folder.exists()) << "no folder is made";
                }
            }
            else
            {
                EXPECT_FALSE (wrote);
                EXPECT_TRUE (bytesOf (target) == before) << "the old file is kept byte for byte";

                auto left = namesIn (folder);
                // The folder placed by the fault and the file inside it are expected, so both
                // names are taken out before comparing. The comma makes the two calls one
                // statement under the if.
                if (fault == Fault::temporaryNameTaken)
                    left.removeString (fr::temporaryOf (target).getRelativePathFrom (folder)),
                    left.removeString (fr::temporaryOf (target).getChildFile ("inside").getRelativePathFrom (folder));
                EXPECT_EQ (left, namesBefore) << "no temporary file is left";
            }

            // A writer that made its missing folder has succeeded and owes no reason, hence the
            // check on wrote.
            if (writer.tells && ! wrote)
            {
                EXPECT_TRUE (why.contains (wordsFor (fault))) << why;
                EXPECT_TRUE (why.contains (target.getFileName())) << why;
            }

            // The fault cleared, the next write lands whole.
            switch (fault)
            {
                case Fault::fullDisk:
                case Fault::fewKbFree:           disk.empty(); break;
                case Fault::readOnly:            ASSERT_TRUE (disk.setReadOnly (false)); break;
                // Deleted with its contents, because the folder holds a file.
                case Fault::temporaryNameTaken:  ASSERT_TRUE (fr::temporaryOf (target).deleteRecursively()); break;
                // This also succeeds where the writer has already made the folder again.
                case Fault::folderGone:          ASSERT_TRUE (folder.createDirectory()); break;
            }

            ASSERT_TRUE (writer.write (folder, 3, why)) << why;
            // The reference never saw version 1 or 2, so this also proves that a writer replaces
            // the file and carries nothing over from older content.
            EXPECT_TRUE (bytesOf (target) == expected);
        }
    }

    // The shared store still holds the last name written above, so it is reset for the tests that
    // run after this one in the same process.
    mcpauth::store().reloadForTests();
}

TEST_F (DawFileReplaceFaults, AShortWriteIsCaughtAndTheAnswerGivesTheCause)
{
    qtest::SmallFileSystem disk (home().getChildFile ("disk"), "64k");
    ASSERT_TRUE (disk.mounted);
    const auto target = disk.mountPoint.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (fr::replaceWithText (target, "<EDIT/>").ok);
    // Leaves 8192 bytes, far less than the 100,000 characters written next, so the write starts
    // well and runs out of room on the way.
    ASSERT_TRUE (disk.fill (8192));

    // Part of the text fits: the first writes succeed, a later one is cut short.
    const auto outcome = fr::replaceWithText (target, padding (1, 100000));
    EXPECT_FALSE (outcome.ok);
    // The message gives the cause, the name of the file that was kept and, in brackets, the folder
    // it lies in.
    EXPECT_EQ (outcome.error, juce::String::fromUTF8 ("the disk is full \xe2\x80\x94 \"session.tracktionedit\" was left as it was (")
                                  + disk.mountPoint.getFullPathName() + ")");
    EXPECT_EQ (target.loadFileAsString(), "<EDIT/>");
    // The half-written temporary file must go as well, or it would go on holding the space that
    // was left.
    EXPECT_FALSE (fr::temporaryOf (target).exists());

    // A temporary file a crash left behind is not in the way.
    disk.empty();
    // A plain file under the temporary name is simply replaced, unlike the folder of that name in
    // the test above, which makes the write fail.
    ASSERT_TRUE (fr::temporaryOf (target).replaceWithText ("left over"));
    EXPECT_TRUE (fr::replaceWithText (target, "<EDIT a=\"1\"/>").ok);
    EXPECT_EQ (target.loadFileAsString(), "<EDIT a=\"1\"/>");
    EXPECT_FALSE (fr::temporaryOf (target).exists());
}
