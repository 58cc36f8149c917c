// The project's library with no window: the library file of a folder (fresh, registered,
// copied and re-keyed), adding, searching and removing items, the saved-edit index, the
// library a session opens with its main edit and stems, and the library and edit commands
// a session runs on its own.
#include "daw/core/LibraryLists.h"
#include "daw/core/Session.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/session/DawLibrary.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/projects/ProjectManager.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

namespace core_library_tests
{
    // Builds a string from UTF-8 bytes. The char pointer constructor of juce::String is meant for
    // plain ASCII, and the expected messages contain an em dash, written \xe2\x80\x94.
    static juce::String em (const char* utf8)   { return juce::String::fromUTF8 (utf8); }

    // Writes a quarter second of a 440 Hz mono sine as a 16-bit file, making the folders above it
    // first. The result tells whether the write worked.
    static bool writeWav (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        return qtest::audio::write (f, qtest::audio::sine (440.0, 0.5f, 0.25, 44100.0, 1), 44100.0, 16);
    }

    /** The project id as the library file stores it, read without the engine. */
    static int storedProjectId (const juce::File& folder)
    {
        // Gives 0 when the file is absent, is no XML or has no such attribute. Reading the file
        // itself shows what was saved, not what a project object in memory holds.
        auto xml = juce::parseXML (folder.getChildFile ("library.tracktion"));
        return xml != nullptr ? xml->getIntAttribute ("projectId") : 0;
    }

    // Returns nothing because it uses ASSERT_TRUE. A failed assertion leaves this helper alone,
    // and the calling test goes on with the failure recorded.
    static void writeXml (const juce::File& f, const juce::String& text)
    {
        // Some tests write several levels down, such as edits/deep, so the parent folders are made
        // here.
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (text));
    }
}

// Works on library files directly through the dawsession functions, with an engine and an open
// edit but no session. Each test makes its own project folders inside the temporary home, so the
// list of registered projects begins empty and its size can be checked.
class CoreLibrary : public qtest::EditTest
{
protected:
    juce::File project (const juce::String& name)  { return folderInHome (name); }

    te::ProjectManager& projects() { return engine->getProjectManager(); }

    /** A project with a registered library and a copy of its folder beside it. */
    struct Twins
    {
        // The copy's library file holds the same project id as the original's, because it was
        // copied after the id had been saved. The copy is not in the project list.
        juce::File original, copy;
        te::Project::Ptr library;
        int id = 0;
    };

    // Registers a library in the first folder and then copies the whole folder. The order matters:
    // ensureLibraryProject saves the file with its id, and the copy has to contain it.
    Twins twins (const juce::String& name, const juce::String& copyName)
    {
        Twins t;
        t.original = project (name);
        t.library = dawsession::ensureLibraryProject (*engine, t.original);
        EXPECT_NE (t.library, nullptr);
        // Falls back to 0 so that a failed library gives a recorded failure instead of a null
        // dereference; the tests then stop at their own check of the pointer.
        t.id = t.library != nullptr ? t.library->getProjectID() : 0;
        t.copy = home().getChildFile (copyName);
        EXPECT_TRUE (t.original.copyDirectoryTo (t.copy));
        return t;
    }
};

TEST_F (CoreLibrary, AFolderWithoutLibraryGetsAFreshRegisteredOne)
{
    auto folder = project ("A");
    auto lib = dawsession::ensureLibraryProject (*engine, folder);

    ASSERT_NE (lib, nullptr);
    // Read back from the file and through the project list, so the library is known to be both
    // saved and registered, not just made in memory.
    EXPECT_TRUE (lib->isValid());
    EXPECT_TRUE (folder.getChildFile ("library.tracktion").existsAsFile());
    EXPECT_EQ (core_library_tests::storedProjectId (folder), lib->getProjectID()) << "saved with its id";
    EXPECT_EQ (projects().findProjectWithFile (folder.getChildFile ("library.tracktion")), lib);

    // Found again, not made twice.
    auto again = dawsession::ensureLibraryProject (*engine, folder);
    // The very same project object, found through the list, and the list has not grown.
    EXPECT_EQ (again, lib);
    EXPECT_EQ (projects().getAllProjects().size(), 1);

    // Another folder gets another id.
    auto other = dawsession::ensureLibraryProject (*engine, project ("B"));
    ASSERT_NE (other, nullptr);
    // Item ids begin with the project id, so two libraries that share one could not be told apart
    // by their items' ids.
    EXPECT_NE (other->getProjectID(), lib->getProjectID());
}

TEST_F (CoreLibrary, AnUnregisteredLibraryFileIsRegisteredWithItsOwnId)
{
    auto folder = project ("Kept");
    int id = 0;
    {
        // Made directly, without adding it to the manager's list. When the block ends the
        // reference is dropped, and the saved file with its id is what remains, like a project
        // folder brought from elsewhere.
        te::Project::Ptr made (new te::Project (*engine, projects(), folder.getChildFile ("library.tracktion")));
        made->createNewProjectId();
        ASSERT_TRUE (made->save());
        id = made->getProjectID();
    }

    // Checks the starting point: the file exists, but the list does not know it.
    ASSERT_EQ (projects().findProjectWithFile (folder.getChildFile ("library.tracktion")), nullptr);
    auto lib = dawsession::ensureLibraryProject (*engine, folder);
    ASSERT_NE (lib, nullptr);
    // The id in the file is kept. Saved edits refer to items by it, so a new one would cut them
    // off from their media.
    EXPECT_EQ (lib->getProjectID(), id);
    EXPECT_NE (projects().findProjectWithFile (folder.getChildFile ("library.tracktion")), nullptr);

    // A file that holds no library gives none, and is left as it was.
    auto broken = project ("Broken");
    // Registration must not replace what it cannot read: the answer is null and the text on disk
    // stays as it was, so nothing of a damaged library is lost.
    core_library_tests::writeXml (broken.getChildFile ("library.tracktion"), "not xml at all");
    EXPECT_EQ (dawsession::ensureLibraryProject (*engine, broken), nullptr);
    EXPECT_EQ (broken.getChildFile ("library.tracktion").loadFileAsString(), "not xml at all");
}

TEST_F (CoreLibrary, ACopiedFolderIsReKeyedAndTheOriginalIsUntouched)
{
    using namespace core_library_tests;
    auto original = project ("Song");
    ASSERT_TRUE (writeWav (original.getChildFile ("kick.wav")));
    // Saves the library with its id and registers it, which makes the original the live twin that
    // the copy will collide with.
    auto lib = dawsession::ensureLibraryProject (*engine, original);
    ASSERT_NE (lib, nullptr);

    // The first item is a sound file and the second an edit. The edit's id goes into the root of
    // the test edits, the sound's id into the clip attributes below.
    auto kick = dawsession::libraryAddItem (*lib, original.getChildFile ("kick.wav"), {}, {});
    auto verse = lib->createNewItem (original.getChildFile ("Verse.tracktionedit"), "edit", "Verse", {},
                                     te::ProjectItem::Category::edit, false);
    // Must come before the folder is copied, so that the copy's library file lists both items.
    ASSERT_TRUE (lib->save());

    const int oldId = lib->getProjectID();
    const auto kickId = kick->getID().toString();
    // The same item number under a project id that is one higher. It differs from the kick's id in
    // the project part alone, so a replacement that looked just at the item number would be
    // caught.
    const auto otherProject = juce::String (oldId + 1) + "/" + juce::String (kick->getID().getItemID());

    // Attributes that are exactly an item id of this library change; everything else stays.
    struct Attr { const char* name; juce::String value; bool rewritten; };
    // An item id reads "project/item". With the old id 100, item 7 and the new id 200, "100/7" has
    // to become "200/7", while "100/7 ", "0100/7", "audio/100/7.wav" and "101/7" stay as they are.
    // The comparison is between whole attribute texts, not between parsed numbers.
    const std::vector<Attr> attrs = {
        { "source",   kickId, true },
        { "spaced",   kickId + " ", false },                       // not the canonical text
        { "zeroed",   "0" + kickId, false },                       // reads as the id, but is not its text
        { "path",     "audio/" + kickId + ".wav", false },         // a path holding the id
        { "other",    otherProject, false },                       // another project's id
        { "plain",    "drums/kick.wav", false },
    };

    // Builds an edit whose root carries the verse's id and whose single clip carries all the
    // attributes, so each file tests the root and a nested element together.
    auto editText = [&] (const juce::String& root)
    {
        juce::String t = "<" + root + " projectID=\"" + verse->getID().toString() + "\"><TRACK><CLIP";
        for (auto& a : attrs)
            t << " " << a.name << "=\"" << a.value << "\"";
        return t + "/></TRACK></" + root + ">";
    };

    // One edit at the top of the folder and one two levels down, since the search has to go into
    // subfolders. The third file has the right extension but a different root tag and must be left
    // alone.
    writeXml (original.getChildFile ("session.tracktionedit"), editText ("EDIT"));
    writeXml (original.getChildFile ("edits/deep/Verse.tracktionedit"), editText ("EDIT"));
    writeXml (original.getChildFile ("notes.tracktionedit"), editText ("NOTES"));   // not an edit
    // A damaged edit kept aside (cut right after an attribute of its root) stays as it was.
    const auto damaged = "<EDIT projectID=\"" + verse->getID().toString() + "\" ";
    writeXml (original.getChildFile ("session.corrupt-20260101-000000.tracktionedit"), damaged);
    // Folders below .edits are named after an edit's id, in hexadecimal: the project id, an
    // underscore, the item id. That is why they have to be renamed along with the library.
    const auto oldHex = juce::String::toHexString ((juce::uint32) oldId);
    original.getChildFile (".edits/" + oldHex + "_1a/chat").createDirectory();
    original.getChildFile (".edits/" + oldHex + "_2b").createDirectory();
    // This name contains the old id followed by an underscore but does not begin with it, so it
    // belongs to another project id and keeps its name.
    original.getChildFile (".edits/ff" + oldHex + "_3c").createDirectory();

    auto copy = home().getChildFile ("Song copy");
    // The copy is made once everything has been written, so both folders hold the same files and
    // the same ids.
    ASSERT_TRUE (original.copyDirectoryTo (copy));

    // Each entry joins a file's full path and its content. Comparing the lists shows files added,
    // removed, renamed or changed in the original.
    juce::StringArray before;
    for (const auto& e : juce::RangedDirectoryIterator (original, true, "*", juce::File::findFiles))
        before.add (e.getFile().getFullPathName() + "=" + e.getFile().loadFileAsString());

    // The copy's library is not registered yet: opening it re-keys it first.
    auto copied = dawsession::ensureLibraryProject (*engine, copy);
    ASSERT_NE (copied, nullptr);
    // Read from the copy's file and then compared with the object, so the new id must have reached
    // the disk as well as the memory.
    const int newId = storedProjectId (copy);
    EXPECT_NE (newId, oldId);
    EXPECT_EQ (copied->getProjectID(), newId);
    // The original keeps its id both in the registered project and in its file; just the folder
    // being opened changes.
    EXPECT_EQ (lib->getProjectID(), oldId);
    EXPECT_EQ (storedProjectId (original), oldId);

    const auto newHex = juce::String::toHexString ((juce::uint32) newId);

    // Both edits of the copy must have the new project id in the root and in the one attribute
    // that was exactly an item id. The item numbers stay, so each reference still leads to the
    // same item.
    for (auto* name : { "session.tracktionedit", "edits/deep/Verse.tracktionedit" })
    {
        auto xml = juce::parseXML (copy.getChildFile (name));
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_EQ (xml->getStringAttribute ("projectID"),
                   juce::String (newId) + "/" + juce::String (verse->getID().getItemID())) << name;
        auto* clip = xml->getChildByName ("TRACK")->getChildByName ("CLIP");

        for (auto& a : attrs)
        {
            // A rewritten value is the new project id with the old item number; every other
            // attribute is compared with the text that was written.
            auto expected = a.rewritten ? juce::String (newId) + "/" + juce::String (kick->getID().getItemID()) : a.value;
            EXPECT_EQ (clip->getStringAttribute (a.name), expected) << name << " " << a.name;
        }
    }

    EXPECT_EQ (copy.getChildFile ("session.corrupt-20260101-000000.tracktionedit").loadFileAsString(), damaged);

    // Has the .tracktionedit extension but the root NOTES, so its source attribute still holds the
    // old id.
    auto notes = juce::parseXML (copy.getChildFile ("notes.tracktionedit"));
    EXPECT_EQ (notes->getChildByName ("TRACK")->getChildByName ("CLIP")->getStringAttribute ("source"), kickId);

    auto edits = copy.getChildFile (".edits");
    // The folder is renamed and not made anew: the chat folder inside it is found under the new
    // name, and the old name is gone.
    EXPECT_TRUE (edits.getChildFile (newHex + "_1a/chat").isDirectory()) << "moved with its content";
    EXPECT_TRUE (edits.getChildFile (newHex + "_2b").isDirectory());
    EXPECT_FALSE (edits.getChildFile (oldHex + "_1a").exists());
    EXPECT_TRUE (edits.getChildFile ("ff" + oldHex + "_3c").isDirectory()) << "only names that start with the id";

    // The copy's items carry the new id, and its sources are its own files.
    auto copiedKick = copied->getProjectItemForID ({ newId, kick->getID().getItemID() });
    ASSERT_NE (copiedKick, nullptr);
    // The file must be the one inside the copy. If it still led to the original, work on the copy
    // would touch the other project's audio.
    EXPECT_EQ (copiedKick->getSourceFile(), copy.getChildFile ("kick.wav"));

    juce::StringArray after;
    for (const auto& e : juce::RangedDirectoryIterator (original, true, "*", juce::File::findFiles))
        after.add (e.getFile().getFullPathName() + "=" + e.getFile().loadFileAsString());
    // Directory iteration promises no order, so both lists are sorted before they are compared.
    before.sort (false);
    after.sort (false);
    EXPECT_EQ (after, before) << "the original folder is untouched";

    // Once the ids differ there is nothing more to do.
    EXPECT_FALSE (dawsession::rekeyCopiedLibrary (*engine, copy));
    // Both calls answer false: with different ids neither folder has a twin any more, so opening a
    // project again and again does not give it new ids.
    EXPECT_FALSE (dawsession::rekeyCopiedLibrary (*engine, original));
}

TEST_F (CoreLibrary, RegisteredTwinsReKeyOnlyTheFolderAsked)
{
    // Takes the parts of the Twins apart: two folders, the registered project of the first, and
    // the id that both library files hold at this point.
    auto [original, copy, lib, id] = twins ("O", "C");
    ASSERT_NE (lib, nullptr);

    // Registered side by side: two listed projects with one id, both files present.
    auto twin = projects().addProjectToList (copy.getChildFile ("library.tracktion"), false);
    ASSERT_NE (twin, nullptr);
    // The list accepts the copy although its id is already in use, which gives the state this test
    // is about: a search by id could mean either project.
    ASSERT_EQ (twin->getProjectID(), id);
    const auto oldHex = juce::String::toHexString ((juce::uint32) id);
    // A file inside an edit folder named after the shared id, to show below that its content moves
    // with the rename.
    ASSERT_TRUE (copy.getChildFile (".edits/" + oldHex + "_9/mark").create().wasOk());

    // Called directly, because both libraries are registered already. The folder passed in decides
    // which of the two changes.
    ASSERT_TRUE (dawsession::rekeyCopiedLibrary (*engine, copy));
    const int newId = core_library_tests::storedProjectId (copy);
    // The project object already in the list takes the new id, so whoever holds a pointer to it
    // sees the change and need not look it up again.
    EXPECT_EQ (twin->getProjectID(), newId) << "the listed project itself changed";
    EXPECT_NE (newId, id);
    EXPECT_EQ (lib->getProjectID(), id);
    EXPECT_EQ (core_library_tests::storedProjectId (original), id);
    EXPECT_TRUE (copy.getChildFile (".edits/" + juce::String::toHexString ((juce::uint32) newId) + "_9/mark").existsAsFile());
    // With different ids, each search by id leads to one project again.
    EXPECT_EQ (projects().findProjectWithId (newId), twin);
    EXPECT_EQ (projects().findProjectWithId (id), lib);
}

TEST_F (CoreLibrary, NoReKeyWithoutALiveTwin)
{
    auto [original, copy, lib, id] = twins ("Orig", "Copy");
    ASSERT_NE (lib, nullptr);

    // The twin's file is gone: the copy keeps its id.
    ASSERT_TRUE (original.getChildFile ("library.tracktion").deleteFile());
    // A project still listed under the same id is not enough: its library file must exist too.
    // Without it the folder counts as the one remaining project, and keeping the id keeps its
    // references valid.
    EXPECT_FALSE (dawsession::rekeyCopiedLibrary (*engine, copy));
    EXPECT_EQ (core_library_tests::storedProjectId (copy), id);

    // No library, or a lone one: nothing to do.
    EXPECT_FALSE (dawsession::rekeyCopiedLibrary (*engine, project ("Empty")));
    auto lone = project ("Lone");
    ASSERT_NE (dawsession::ensureLibraryProject (*engine, lone), nullptr);
    // The only project with its id, so there is no collision. The two calls before it differ: one
    // folder has no library, the other lost its twin's file.
    EXPECT_FALSE (dawsession::rekeyCopiedLibrary (*engine, lone));
}

TEST_F (CoreLibrary, AddingFilesPicksTypeAndName)
{
    auto folder = project ("Add");
    auto lib = dawsession::ensureLibraryProject (*engine, folder);
    ASSERT_NE (lib, nullptr);

    // The files hold plain text and no sound or MIDI. Adding goes by the file extension and does
    // not read the content.
    for (auto* name : { "x.MID", "y.midi", "take.wav", "loop.aiff" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("data"));

    // An empty name in a case means that the file's name without its extension is expected as the
    // item's name.
    struct Case { const char* file; const char* name; const char* description; const char* type; const char* itemName; };
    // "x.MID" shows that the case of the extension does not matter: both MIDI spellings give
    // "midi". The other two files give "wave".
    const Case cases[] = {
        { "x.MID",     "",     "",          "midi", "x" },
        { "y.midi",    "Bass", "line",      "midi", "Bass" },
        { "take.wav",  "Lead", "vocal take","wave", "Lead" },
        { "loop.aiff", "",     "",          "wave", "loop" },
    };

    for (auto& c : cases)
    {
        auto item = dawsession::libraryAddItem (*lib, folder.getChildFile (c.file), c.name, c.description);
        ASSERT_NE (item, nullptr) << c.file;
        EXPECT_EQ (item->getType(), c.type) << c.file;
        EXPECT_EQ (item->getName(), c.itemName) << c.file;
        EXPECT_EQ (item->getDescription(), c.description) << c.file;
        EXPECT_EQ (item->getCategory(), te::ProjectItem::Category::imported);
        EXPECT_EQ (item->getSourceFile(), folder.getChildFile (c.file));
        // New items go to the end of the library, which the lists and the search rely on for their
        // order.
        EXPECT_EQ (lib->getProjectItemAt (lib->getNumProjectItems() - 1), item) << "appended";
    }

    // The same file again is the same item; a missing file or a folder is nothing.
    const int count = lib->getNumProjectItems();
    // The name "Other" is passed with a file already in the library. The existing item comes back
    // and the count stays, so one file never gets two items here.
    EXPECT_EQ (dawsession::libraryAddItem (*lib, folder.getChildFile ("take.wav"), "Other", {}),
               lib->getProjectItemForFile (folder.getChildFile ("take.wav")));
    // A null answer adds nothing, which the unchanged count confirms. The folder exists but is no
    // file, so it is refused as well.
    EXPECT_EQ (dawsession::libraryAddItem (*lib, folder.getChildFile ("gone.wav"), "G", {}), nullptr);
    EXPECT_EQ (dawsession::libraryAddItem (*lib, folder, "F", {}), nullptr);
    EXPECT_EQ (lib->getNumProjectItems(), count);

    // Adding changes the library in memory and leaves the saving to the caller. A caller that
    // forgets lib.save() loses the item when the project is closed.
    EXPECT_TRUE (lib->hasChangedSinceSaved()) << "the caller saves";
    EXPECT_FALSE (folder.getChildFile ("library.tracktion").loadFileAsString().contains ("take.wav"));
}

TEST_F (CoreLibrary, SearchKeepsLibraryOrder)
{
    auto folder = project ("Find");
    auto lib = dawsession::ensureLibraryProject (*engine, folder);
    ASSERT_NE (lib, nullptr);

    // The two kick items stand apart, with the snare between them, so the results show library
    // order and not merely neighbours.
    for (auto* name : { "Kick drum", "Snare", "Kick room", "Vocal" })
    {
        auto f = folder.getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (f.replaceWithText ("x"));
        ASSERT_NE (dawsession::libraryAddItem (*lib, f, name, {}), nullptr);
    }

    // Turns a search into the list of item names, so the expectations can compare content and
    // order in one step.
    auto names = [&] (const juce::String& q)
    {
        juce::StringArray out;
        for (auto* item : dawsession::librarySearch (*lib, q))
            out.add (item->getName());
        return out;
    };

    // Upper and lower case are treated alike: "kick" finds both names that begin with "Kick", in
    // the order they were added.
    EXPECT_EQ (names ("kick"), juce::StringArray ("Kick drum", "Kick room"));
    // Words side by side must all match, which leaves one item; "or" on the next line joins the
    // results of its two sides.
    EXPECT_EQ (names ("kick room"), juce::StringArray ("Kick room"));
    EXPECT_EQ (names ("snare or vocal"), juce::StringArray ("Snare", "Vocal"));
    // An empty query finds nothing rather than the whole library.
    EXPECT_TRUE (names ("").isEmpty());
    EXPECT_TRUE (names ("tuba").isEmpty());
}

TEST_F (CoreLibrary, RemovalRefusesEditsUnknownIdsAndMediaStillPlayed)
{
    using core_library_tests::em;
    auto folder = project ("Rm");
    auto lib = dawsession::ensureLibraryProject (*engine, folder);
    ASSERT_NE (lib, nullptr);

    auto mainFile = folder.getChildFile ("session.tracktionedit");
    auto verseFile = folder.getChildFile ("Verse.tracktionedit");
    // Edits are items of the library too. Their files are written further down, after the sound
    // items exist, because they have to contain those items' ids.
    auto main = lib->createNewItem (mainFile, "edit", "Main", {}, te::ProjectItem::Category::edit, true);
    auto verse = lib->createNewItem (verseFile, "edit", "Verse", {}, te::ProjectItem::Category::edit, false);

    for (auto* f : { "kick.wav", "snare.wav", "hat.wav" })
        ASSERT_TRUE (folder.getChildFile (f).replaceWithText ("x"));

    auto kick = dawsession::libraryAddItem (*lib, folder.getChildFile ("kick.wav"), "Kick", {});
    auto snare = dawsession::libraryAddItem (*lib, folder.getChildFile ("snare.wav"), "Snare", {});
    auto hat = dawsession::libraryAddItem (*lib, folder.getChildFile ("hat.wav"), "Hat", {});
    ASSERT_TRUE (lib->save());

    // One clip element that names the item by its id, the form in which the saved edits below
    // refer to their sounds.
    auto clipUsing = [] (const te::ProjectItem& item)
    {
        return "<CLIP source=\"" + item.getID().toString() + "\"/>";
    };
    // "Main" uses the kick and the snare, "Verse" the snare alone, and the hat is used nowhere.
    // The table below depends on this distribution.
    core_library_tests::writeXml (mainFile, "<EDIT><TRACK>" + clipUsing (*kick) + clipUsing (*snare) + "</TRACK></EDIT>");
    core_library_tests::writeXml (verseFile, "<EDIT><TRACK>" + clipUsing (*snare) + "</TRACK></EDIT>");

    // The open edit plays the kick once and the snare twice.
    auto addUse = [&] (const te::ProjectItem& item)
    {
        juce::ValueTree node ("USE");
        node.setProperty ("source", item.getID().toString(), nullptr);
        // Puts the uses straight into the open edit's state, below a child node of their own. A
        // node that holds the item's id as its source is counted as a clip, so no audio clips have
        // to be made. The null undo manager keeps them out of the undo history.
        edit->state.getOrCreateChildWithName ("QORUSES", nullptr).appendChild (node, nullptr);
    };
    addUse (*kick);
    addUse (*snare);
    addUse (*snare);

    const auto tail = em (" \xe2\x80\x94 removing it would leave that audio silent, with no undo. Delete the clips (and save) first.");

    // The open edit may be null, as for a library looked at without one; then the saved edits
    // alone are searched. The answer is the full text of the refusal.
    struct Case { juce::String id; te::Edit* open; juce::String answer; };
    // The order of the checks shows here: edits are refused whatever uses them, then unknown or
    // unreadable ids, then sounds in use. The snare's two nodes in the open edit make "2 clips",
    // and its two saved edits turn "the saved edit" into the plural with both names.
    const Case cases[] = {
        { main->getID().toString(), edit.get(), em ("that's an edit \xe2\x80\x94 use edit.delete, not library.remove") },
        { verse->getID().toString(), nullptr, em ("that's an edit \xe2\x80\x94 use edit.delete, not library.remove") },
        { "12/34", edit.get(), "no library item 12/34" },
        { "junk", nullptr, "no library item junk" },
        { kick->getID().toString(), edit.get(), "\"Kick\" is still played by 1 clip in the open edit and the saved edit \"Main\"" + tail },
        { kick->getID().toString(), nullptr, "\"Kick\" is still played by the saved edit \"Main\"" + tail },
        { snare->getID().toString(), edit.get(),
          "\"Snare\" is still played by 2 clips in the open edit and the saved edits \"Main\", \"Verse\"" + tail },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::libraryRemoveItem (*lib, c.id, c.open), c.answer) << c.id;

    // Five items: two edits and three sounds. Each refusal came before any change.
    EXPECT_EQ (lib->getNumProjectItems(), 5) << "nothing was removed";

    // Used nowhere: removed, saved, the file kept.
    EXPECT_EQ (dawsession::libraryItemUse (*lib, *hat, edit.get()), "");
    // An empty answer means that the item was removed. The call saves the library itself, unlike
    // libraryAddItem, so the file on disk no longer names the sound; the sound file stays.
    EXPECT_EQ (dawsession::libraryRemoveItem (*lib, hat->getID().toString(), edit.get()), "");
    EXPECT_EQ (lib->getProjectItemForID (hat->getID()), nullptr);
    EXPECT_TRUE (folder.getChildFile ("hat.wav").existsAsFile());
    EXPECT_FALSE (lib->hasChangedSinceSaved());
    EXPECT_FALSE (folder.getChildFile ("library.tracktion").loadFileAsString().contains ("hat.wav"));

    // A saved edit that is gone, or too large to look at, uses nothing.
    ASSERT_TRUE (mainFile.deleteFile());
    // "Main" was the one saved edit that named the kick, and no open edit is passed. With its file
    // deleted the kick counts as unused.
    EXPECT_EQ (dawsession::libraryItemUse (*lib, *kick, nullptr), "");
}

TEST_F (CoreLibrary, SavedEditIndexTakesShortQuotedTextsWithASlash)
{
    auto file = home().getChildFile ("index.tracktionedit");
    // 46 letters and "/b" make 48 characters, the longest text that is taken; one more letter in
    // front makes 49, which is left out. The limit keeps long quoted texts out of the index.
    const juce::String s48 = juce::String::repeatedString ("a", 46) + "/b";
    const juce::String s49 = "c" + s48;

    struct Case { juce::String text; std::vector<std::string> expected; };
    // A text counts when it stands between two quotes, contains a slash and is at most 48
    // characters long. The file is not parsed as XML: a single slash between quotes is taken too.
    const Case cases[] = {
        { "<EDIT a=\"1/2\" b=\"x\"/>", { "1/2" } },
        { "\"\"", {} },
        { "\"/\"", { "/" } },
        { "\"" + s48 + "\"", { s48.toStdString() } },
        { "\"" + s49 + "\"", {} },
        { "x=\"1/2", {} },                              // cut off by the end of the file
        { "\"a/b\"c/d\"", { "a/b", "c/d" } },           // the closing quote starts the next one
        { "\"", {} },
        { "", {} },
    };

    for (auto& c : cases)
    {
        // Every case writes to the same path, so the index must notice that the file changed.
        ASSERT_TRUE (file.replaceWithText (c.text));
        // Each case has its own size or time, so the file is read again.
        file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (&c - cases + 1));
        const auto& set = dawsession::sourcesNamedInSavedEdit (file);
        // The expected texts become a set as well, so neither their order nor repetition matters.
        std::unordered_set<std::string> expected (c.expected.begin(), c.expected.end());
        EXPECT_EQ (set, expected) << c.text;
    }
}

TEST_F (CoreLibrary, ASavedEditIsReadAgainOnlyWhenItChanged)
{
    auto file = home().getChildFile ("reread.tracktionedit");
    ASSERT_TRUE (file.replaceWithText ("<EDIT s=\"1/2\"/>"));
    // Months count from 0 in juce::Time, so this is 2 January. A fixed time set by hand keeps the
    // test independent of how fast it runs.
    const auto t0 = juce::Time (2024, 0, 2, 3, 4, 5);
    file.setLastModificationTime (t0);

    // The counter may already stand above 0 from earlier reads in the same process, so it is
    // compared with its value at this point.
    const auto reads = dawsession::savedEditIndexReads();
    EXPECT_EQ (dawsession::sourcesNamedInSavedEdit (file).count ("1/2"), 1u);
    EXPECT_EQ (dawsession::savedEditIndexReads(), reads + 1);
    EXPECT_EQ (dawsession::sourcesNamedInSavedEdit (file).count ("1/2"), 1u);
    EXPECT_EQ (dawsession::savedEditIndexReads(), reads + 1) << "unchanged: not read again";

    // Same size, new time.
    ASSERT_TRUE (file.replaceWithText ("<EDIT s=\"3/4\"/>"));
    // "1/2" and "3/4" give files of equal length, so the new time alone must cause the read. Ten
    // seconds are enough for file systems that store times coarsely.
    file.setLastModificationTime (t0 + juce::RelativeTime::seconds (10));
    EXPECT_EQ (dawsession::sourcesNamedInSavedEdit (file).count ("3/4"), 1u);
    EXPECT_EQ (dawsession::sourcesNamedInSavedEdit (file).count ("1/2"), 0u);
    // Two questions followed the change, but the file was read just once more.
    EXPECT_EQ (dawsession::savedEditIndexReads(), reads + 2);

    // Same time, new size.
    ASSERT_TRUE (file.replaceWithText ("<EDIT s=\"35/46\"/>"));
    // The time is set to the previous one, so the length, two characters more, is the only sign of
    // the change.
    file.setLastModificationTime (t0 + juce::RelativeTime::seconds (10));
    EXPECT_EQ (dawsession::sourcesNamedInSavedEdit (file).count ("35/46"), 1u);
    EXPECT_EQ (dawsession::savedEditIndexReads(), reads + 3);
}

//==============================================================================
class CoreLibraryOpening : public qtest::TempHomeTest
{
protected:
    // The base SetUp comes first, so that the temporary home is in place before the engine starts
    // and looks for its settings.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelTests");
    }

    // The order matters: sessions use the engine they were opened with, so they go first, then the
    // engine, and the home folder last.
    void TearDown() override
    {
        sessions.clear();
        engine.reset();
        TempHomeTest::TearDown();
    }

    /** A session opened on the folder with no window. */
    dawcore::Session& open (const juce::File& folder)
    {
        // The sessions stay open in the vector until TearDown. Each sits behind its own pointer,
        // so a reference returned earlier stays valid when the vector grows.
        sessions.push_back (dawcore::Session::open (*engine, folder, host));
        EXPECT_NE (sessions.back(), nullptr);
        return *sessions.back();
    }

    /** Opens the session's library, as a session window does when it opens a project. */
    void openLibrary (dawcore::Session& s)
    {
        // The session is given an empty pointer for the edit's file operations, which it may fill;
        // whatever it puts there is dropped when this helper returns.
        std::unique_ptr<te::EditFileOperations> ops;
        s.openLibrary (s.editFile(), ops);
    }

    // Declared before the sessions, as the host is, so that both still exist while the sessions
    // are destroyed even if TearDown did not run to its end.
    std::unique_ptr<te::Engine> engine;
    dawcore::NullHost host;
    std::vector<std::unique_ptr<dawcore::Session>> sessions;

    /** A project folder whose saved edit has a stem track, a bus and a return track with
        clips, and a track whose file is gone. */
    juce::File makeProject (const juce::String& name)
    {
        auto folder = home().getChildFile (name);
        folder.createDirectory();

        // All four files are written, even the one that is to disappear, so that every clip can be
        // made from a file that exists.
        for (auto* f : { "lead.wav", "bus.wav", "ret.wav", "gone.wav" })
            EXPECT_TRUE (core_library_tests::writeWav (folder.getChildFile (f)));

        // A separate engine builds the project and is gone when the function returns. The
        // fixture's engine therefore meets the folder for the first time when a session opens it.
        te::Engine maker ("QuorvelTests");
        auto e = te::createEmptyEdit (maker, folder.getChildFile ("session.tracktionedit"));
        e->ensureNumberOfAudioTracks (4);
        auto tracks = te::getAudioTracks (*e);
        // One track for each rule of the stem list: a plain channel, a bus and a return, told by
        // the prefixes of their names, and a channel whose file will be deleted.
        const char* names[] = { "Lead", "bus:drums", "return:1", "Gone" };
        const char* files[] = { "lead.wav", "bus.wav", "ret.wav", "gone.wav" };

        for (int i = 0; i < 4; ++i)
        {
            tracks[i]->setName (names[i]);
            auto clip = tracks[i]->insertWaveClip (names[i], folder.getChildFile (files[i]),
                                                   { { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (0.25) }, {} },
                                                   te::DeleteExistingClips::no);
            EXPECT_NE (clip, nullptr);
            // Stored absolute, the way an older copy wrote them.
            clip->state.setProperty ("source", folder.getChildFile (files[i]).getFullPathName(), nullptr);
        }

        te::EditFileOperations ops (*e);
        // The true allows the save to overwrite an existing file without asking, as no one is
        // there to answer.
        EXPECT_TRUE (ops.saveAs (folder.getChildFile ("session.tracktionedit"), true));
        // Deleted after the save, so the saved edit still names a file that no longer exists.
        folder.getChildFile ("gone.wav").deleteFile();
        return folder;
    }
};

TEST_F (CoreLibraryOpening, OpeningRegistersMainFirstAndOneItemPerStemOnce)
{
    auto folder = makeProject ("Band");
    auto& w = open (folder);
    ASSERT_NE (w.edit(), nullptr);
    openLibrary (w);

    ASSERT_NE (w.library(), nullptr);
    auto& lib = *w.library();
    // Four tracks with clips lead to two items: the main edit and the stem of "Lead". The bus, the
    // return and the track whose file is gone add nothing.
    ASSERT_EQ (lib.getNumProjectItems(), 2);

    auto main = lib.getProjectItemAt (0);
    EXPECT_EQ (main->getType(), "edit");
    EXPECT_EQ (main->getName(), "Main");
    EXPECT_EQ (main->getDescription(), "");
    EXPECT_EQ (main->getCategory(), te::ProjectItem::Category::edit);
    EXPECT_EQ (main->getSourceFile(), folder.getChildFile ("session.tracktionedit"));
    // The open edit carries the id of its library item, which is how the lists and commands
    // recognise it as the open one.
    EXPECT_EQ (w.edit()->getProjectItemID(), main->getID());

    auto stem = lib.getProjectItemAt (1);
    EXPECT_EQ (stem->getType(), "wave");
    EXPECT_EQ (stem->getName(), "Lead");
    // The description is made from the track's name, "stem " and "Lead"; the main edit above has
    // an empty one.
    EXPECT_EQ (stem->getDescription(), "stem Lead");
    EXPECT_EQ (stem->getSourceFile(), folder.getChildFile ("lead.wav"));

    // On disk as well.
    auto xml = juce::parseXML (folder.getChildFile ("library.tracktion"));
    // Read from the file, so the registration is known to have been saved and not just made in
    // memory.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("ITEMS")->getNumChildElements(), 2);

    // Relative sources inside the folder.
    auto lead = te::getAudioTracks (*w.edit())[0]->getClips()[0];
    // The project file named an absolute path. Opening shortened it to the path inside the folder,
    // so the project can be moved or copied without losing its sounds.
    EXPECT_EQ (lead->state["source"].toString(), "lead.wav");

    // Opening again registers nothing twice.
    const auto mainId = main->getID();
    // A second opening finds both items already there; the main edit keeps its id, so references
    // to it stay valid.
    openLibrary (w);
    EXPECT_EQ (w.library()->getNumProjectItems(), 2);
    EXPECT_EQ (w.library()->getProjectItemAt (0)->getID(), mainId);
}

TEST_F (CoreLibraryOpening, RelativisingAloneLeavesTheEditUnchanged)
{
    auto folder = makeProject ("Again");
    {
        // The first session registers the library, sets the edit's id and saves. What is left for
        // the second opening to change is the path alone, which is what this test looks at.
        auto& first = open (folder);
        openLibrary (first);
        ASSERT_TRUE (first.save());
    }

    // Write the absolute path back into the saved file, as an older copy would.
    auto file = folder.getChildFile ("session.tracktionedit");
    auto text = file.loadFileAsString();
    // Checks that the saved file holds the relative path. Otherwise the replacement below would
    // change nothing, and the test would pass without testing anything.
    ASSERT_TRUE (text.contains ("source=\"lead.wav\""));
    ASSERT_TRUE (file.replaceWithText (text.replace ("source=\"lead.wav\"",
                                                     "source=\"" + folder.getChildFile ("lead.wav").getFullPathName() + "\"")));

    auto& second = open (folder);
    // The starting point: a freshly loaded edit counts as unchanged, so any change found later
    // comes from opening the library.
    ASSERT_FALSE (second.edit()->hasChangedSinceSaved());
    openLibrary (second);
    EXPECT_EQ (te::getAudioTracks (*second.edit())[0]->getClips()[0]->state["source"].toString(), "lead.wav");
    // The source in memory was shortened, yet the edit does not count as changed. The user has
    // done nothing, and a project that was just opened should not ask to be saved.
    EXPECT_FALSE (second.edit()->hasChangedSinceSaved());
    // Still the main edit and one stem: the absolute path was recognised as the file already in
    // the library.
    EXPECT_EQ (second.library()->getNumProjectItems(), 2);
}

TEST_F (CoreLibraryOpening, AnEmptyFolderGetsItsEditFileAndLibrary)
{
    auto folder = home().getChildFile ("Fresh");
    folder.createDirectory();
    auto& w = open (folder);
    openLibrary (w);

    // Read from disk: opening an empty folder writes a real edit file instead of leaving the
    // project in memory.
    auto edit = juce::parseXML (folder.getChildFile ("session.tracktionedit"));
    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (edit->hasTagName ("EDIT"));
    ASSERT_NE (w.library(), nullptr);
    ASSERT_EQ (w.library()->getNumProjectItems(), 1);
    // The id is given to the edit before it is saved. If the order were reversed, the file would
    // lack the id, and the edit would have to be saved again.
    EXPECT_EQ (edit->getStringAttribute ("projectID"), w.library()->getProjectItemAt (0)->getID().toString())
        << "the saved edit carries its library id";
    EXPECT_FALSE (w.edit()->hasChangedSinceSaved());
}

//==============================================================================
class CoreLibraryCommands : public qtest::SessionTest
{
protected:
    // Dereferences the session's library, which exists once the session has opened its project;
    // the EXPECT records a failure if it does not.
    te::Project& library()
    {
        EXPECT_NE (session->library(), nullptr);
        return *session->library();
    }

    // Turns pairs of names and values into the JSON text that the commands take as arguments.
    static juce::String obj (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        // The object is reference-counted: wrapping it in a juce::var below makes the var its
        // owner, so it needs no delete.
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : fields)
            o->setProperty (name, value);
        return juce::JSON::toString (juce::var (o), true);
    }
};

TEST_F (CoreLibraryCommands, TheListsNameTheLibrarysEditsTheOpenOneAndItsItemsWithTheirCategoryWords)
{
    // The library opened with the project, as the session window opens it: the open edit
    // listed as its one edit, no other item yet.
    ASSERT_EQ (dawcore::librarylists::edits (*session).size(), 1u) << "the library opens with the project";
    EXPECT_TRUE (dawcore::librarylists::items (*session).empty());
    EXPECT_EQ (dawcore::librarylists::openEditId (*session), edit().getProjectItemID().toString());
    ASSERT_NE (session->libraryForCommands(), nullptr);

    // Makes edits until three are listed. The assertion leaves the test when an edit cannot be
    // made, so the loop cannot run for ever.
    while (dawcore::librarylists::edits (*session).size() < 3)
        ASSERT_NE (library().createNewEdit(), nullptr);

    const auto edits = dawcore::librarylists::edits (*session);
    ASSERT_EQ (edits.size(), 3u);
    const auto open = edit().getProjectItemID().toString();
    EXPECT_EQ (dawcore::librarylists::openEditId (*session), open);
    // The index is checked before it is used, since a negative value means that the open edit is
    // not in the list.
    const int at = dawcore::librarylists::openEditIndex (*session, edits);
    ASSERT_GE (at, 0) << "the open edit is one of the listed ones";
    EXPECT_EQ (edits[(size_t) at].id, open);

    for (const auto& entry : edits)
    {
        // The listed id is a text; turned back into an item id it must lead to the item it was
        // made from.
        auto item = library().getProjectItemForID (te::ProjectItemID (entry.id));
        ASSERT_NE (item, nullptr) << entry.id;
        EXPECT_TRUE (item->isEdit());
        EXPECT_EQ (entry.name, item->getName());
    }

    // The other items, each with its category's word and its file; no edit among them.
    struct Case { const char* file; te::ProjectItem::Category category; const char* word; };
    // Three of the categories, each with the word by which the list names it.
    const Case cases[] = { { "imported.wav", te::ProjectItem::Category::imported, "imported" },
                           { "plain.wav", te::ProjectItem::Category::none, "none" },
                           { "bounce.wav", te::ProjectItem::Category::rendered, "rendered" } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (qtest::audio::write (folder.getChildFile (c.file), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
        auto item = dawsession::libraryAddItem (library(), folder.getChildFile (c.file), c.file, "d");
        ASSERT_NE (item, nullptr);
        // libraryAddItem files everything as imported, so the category is set afterwards.
        item->setCategory (c.category);
    }

    const auto items = dawcore::librarylists::items (*session);
    // The library holds three edits as well, and the equal count shows that none of them is among
    // the items.
    EXPECT_EQ (items.size(), std::size (cases));

    for (const auto& c : cases)
    {
        // Looked up by name, which is the file name here, so this check does not depend on the
        // order of the list.
        const auto found = std::find_if (items.begin(), items.end(), [&] (const auto& item) { return item.name == c.file; });
        ASSERT_NE (found, items.end()) << c.file;
        EXPECT_EQ (found->category, c.word);
        EXPECT_EQ (found->file, folder.getChildFile (c.file));
        EXPECT_EQ (found->description, "d");
    }
}

TEST_F (CoreLibraryCommands, ThePluginsListedAreTheHostableOnesOncePerNameAndFormat)
{
    auto& known = engine->getPluginManager().knownPluginList;
    // Emptied first, so that no plug-in known to the engine beforehand gets into the expected
    // text.
    known.clear();
    auto desc = [] (const char* name, const char* format, const char* maker, const char* id, bool instrument)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.manufacturerName = maker;
        d.fileOrIdentifier = id;
        // Derived from the path or identifier, so that two entries with the same name but
        // different files have different ids and both stay in the engine's list.
        d.uniqueId = juce::String (id).hashCode();
        d.isInstrument = instrument;
        return d;
    };
    // Five known plug-ins lead to three listed ones. The two VST3 files named "Verb" become one,
    // the LV2 "Verb" stays because its format differs, "Keys" is marked as an instrument, and the
    // last one bears the workstation's own name and is left out.
    known.addType (desc ("Verb", "VST3", "Acme", "/a/Verb.vst3", false));
    known.addType (desc ("Verb", "VST3", "Acme", "/b/Verb.vst3", false));
    known.addType (desc ("Verb", "LV2", "Acme", "urn:verb", false));
    known.addType (desc ("Keys", "VST3", "Acme", "/a/Keys.vst3", true));
    known.addType (desc ("QUORVEL", "VST3", "QUORVEL", "/q/Quorvel.vst3", false));

    // One per name and format, never the workstation's own; the engine's list keeps its order.
    juce::StringArray listed;
    for (const auto& plugin : dawcore::librarylists::plugins (*session))
        listed.add (plugin.name + "/" + plugin.format + "/" + plugin.manufacturer + (plugin.isInstrument ? "/instrument" : ""));
    // Sorted here, so that the expectation is about which plug-ins are listed and not about their
    // order.
    listed.sort (false);
    EXPECT_EQ (listed.joinIntoString ("|"), "Keys/VST3/Acme/instrument|Verb/LV2/Acme|Verb/VST3/Acme");
}

TEST_F (CoreLibraryCommands, ItemsAreAddedFoundAndRemovedOnTheSessionsOwnLibrary)
{
    const auto file = folder.getChildFile ("loop.txt");
    // A text file on purpose: the library takes files that are no audio. What cannot be played is
    // refused later, by library.import.
    ASSERT_TRUE (file.replaceWithText ("not audio"));
    ASSERT_NE (session->library(), nullptr) << "opened with the project";

    const auto first = ok ("library.add", obj ({ { "path", file.getFullPathName() }, { "name", "Loop" } }));
    // The field is left out on a first add and not sent as false, so its presence is what a caller
    // can test.
    EXPECT_FALSE (first.getDynamicObject()->hasProperty ("already_in_library"));
    const auto id = first["id"].toString();
    EXPECT_EQ (first["name"].toString(), "Loop");
    // The command saves the library itself, while libraryAddItem leaves that to its caller.
    EXPECT_TRUE (folder.getChildFile ("library.tracktion").loadFileAsString().contains ("Loop")) << "saved at once";
    EXPECT_EQ (library().getProjectItemAt (0)->getName(), "Main") << "the session's edit is listed first";
    EXPECT_EQ (edit().getProjectItemID(), library().getProjectItemAt (0)->getID());
    // The host is told which list changed, so that whatever shows the items can read them again.
    EXPECT_EQ (host.libraryChanges.joinIntoString (","), "items");

    // Again: already there; no name keeps the old one, a name renames.
    auto again = ok ("library.add", obj ({ { "path", file.getFullPathName() } }));
    // The same path finds the existing item by its file. Without a name the item keeps "Loop"; the
    // next call gives a name and a description, and both replace the old ones.
    EXPECT_TRUE ((bool) again["already_in_library"]);
    EXPECT_EQ (again["id"].toString(), id);
    EXPECT_EQ (again["name"].toString(), "Loop");
    again = ok ("library.add", obj ({ { "path", file.getFullPathName() }, { "name", "Groove" }, { "description", "a loop" } }));
    EXPECT_EQ (again["name"].toString(), "Groove");
    EXPECT_EQ (again["description"].toString(), "a loop");

    const auto missing = folder.getChildFile ("none.wav").getFullPathName();
    // A path is refused for two different reasons: an absolute path with no file behind it, and a
    // relative path, which is turned down although loop.txt exists in the project folder.
    EXPECT_EQ (refused ("library.add", obj ({ { "path", missing } })), "no file at " + missing);
    EXPECT_EQ (refused ("library.add", obj ({ { "path", "loop.txt" } })), "path must be an absolute path, got \"loop.txt\"");
    // Three spaces count as no query.
    EXPECT_EQ (refused ("library.search", obj ({ { "query", "   " } })), "library.search needs a query");

    const auto found = ok ("library.search", obj ({ { "query", "Groove" } }));
    ASSERT_EQ (found["matches"].size(), 1);
    EXPECT_EQ (found["matches"][0]["id"].toString(), id);
    EXPECT_EQ (found["matches"][0]["path"].toString(), file.getFullPathName());

    // Removal takes the item out and leaves the file. A second removal with the same id is
    // therefore refused as unknown.
    ok ("library.remove", obj ({ { "id", id } }));
    EXPECT_EQ (library().getProjectItemForFile (file), nullptr);
    EXPECT_TRUE (file.existsAsFile()) << "the file stays";
    EXPECT_EQ (refused ("library.remove", obj ({ { "id", id } })), "no library item " + id);
    // Four reports in all, which matches three adds and one removal.
    EXPECT_EQ (host.libraryChanges.size(), 4) << host.libraryChanges.joinIntoString (",");
}

TEST_F (CoreLibraryCommands, EditsAreMadeRenamedAndDeletedAsItemsOfTheLibrary)
{
    const auto made = ok ("edit.new", obj ({ { "name", "B" } }));
    EXPECT_EQ (made["name"].toString(), "B");
    const auto id = made["id"].toString();
    auto& lib = library();
    // The name in quotes is looked for in the library file, so the new edit has been saved at
    // once.
    EXPECT_TRUE (lib.getProjectFile().loadFileAsString().contains ("\"B\""));
    EXPECT_EQ (host.libraryChanges.joinIntoString (","), "edits");

    ok ("edit.rename", obj ({ { "id", id }, { "name", "Bridge" } }));
    EXPECT_EQ (lib.getProjectItemForID (te::ProjectItemID (id))->getName(), "Bridge");
    EXPECT_TRUE (lib.getProjectFile().loadFileAsString().contains ("\"Bridge\""));
    // Three different refusals: a name of blanks, no id at all, and an id that belongs to no edit.
    // The last two tell the caller where valid ids are listed.
    EXPECT_EQ (refused ("edit.rename", obj ({ { "id", id }, { "name", "  " } })), "edit.rename needs a name");
    EXPECT_EQ (refused ("edit.rename", obj ({ { "name", "x" } })), "give id: the edit's id, from edits.list[] in the snapshot");
    EXPECT_EQ (refused ("edit.rename", obj ({ { "id", "1/2" }, { "name", "x" } })),
               "there is no edit with the id '1/2' - edits.list[] in the snapshot has them");

    // The open edit and the main edit stay; another edit goes with its file.
    const auto openId = edit().getProjectItemID().toString();
    EXPECT_EQ (refused ("edit.delete", obj ({ { "id", openId } })),
               juce::String::fromUTF8 ("can't delete the open edit \xe2\x80\x94 switch away first"));

    auto bridge = lib.getProjectItemForID (te::ProjectItemID (id));
    // Gives the new edit a file with content, so that the check after the deletion has a file that
    // must disappear.
    ASSERT_TRUE (bridge->getSourceFile().replaceWithText ("<EDIT projectID=\"" + id + "\"/>"));
    // Copied out before the deletion, since the item can no longer be asked for its file
    // afterwards.
    const auto bridgeFile = bridge->getSourceFile();
    ok ("edit.delete", obj ({ { "id", id } }));
    EXPECT_EQ (lib.getProjectItemForID (te::ProjectItemID (id)), nullptr);
    EXPECT_FALSE (bridgeFile.exists());

    const auto other = ok ("edit.new", obj ({ { "name", "C" } }))["id"].toString();
    // Makes the open edit pass for "C", so that the main edit is no longer the open one. The
    // refusal then has to come from the rule about the main edit, not from the one about the open
    // edit.
    edit().setProjectItemID (te::ProjectItemID (other));
    EXPECT_EQ (refused ("edit.delete", obj ({ { "id", openId } })), "can't delete the main edit");
    // Puts the id back, so that the rest of the test and the closing of the session meet the edit
    // they began with.
    edit().setProjectItemID (te::ProjectItemID (openId));
    // Four reports: making "B", renaming it, deleting it and making "C". The refused commands
    // report nothing.
    EXPECT_EQ (host.libraryChanges.joinIntoString (","), "edits,edits,edits,edits");
}

TEST_F (CoreLibraryCommands, ADuplicateTakesItsSourcesFreezeRendersAndBrainState)
{
    // A closed edit with kept freeze renders and a brain folder of its own.
    const auto made = ok ("edit.new", obj ({ { "name", "B" } }));
    auto& lib = library();
    auto source = lib.getProjectItemForID (te::ProjectItemID (made["id"].toString()));
    // The edit is closed, so its file is what gets copied; it is given a minimal valid content
    // here.
    source->getSourceFile().replaceWithText ("<EDIT/>");
    // Freeze renders lie in .frozen, in a folder named after the edit's item number in decimal,
    // unlike the hexadecimal names below .edits.
    const auto keptRender = folder.getChildFile (".frozen").getChildFile (juce::String (source->getID().getItemID()))
                                .getChildFile ("trackFreeze_1.freeze");
    ASSERT_TRUE (keptRender.getParentDirectory().createDirectory().wasOk());
    keptRender.replaceWithText ("render");
    const auto brain = dawcore::editcopies::editBrainFolder (folder, source);
    ASSERT_TRUE (brain.createDirectory().wasOk());
    // The session names two stems: one inside the brain folder and one whose path leads out of it.
    // Just the first may be copied.
    brain.getChildFile ("session.json").replaceWithText (R"({"stems": {"drums": {"path": "drums.wav"}, "bad": {"path": "../x.wav"}}})");
    brain.getChildFile ("drums.wav").replaceWithText ("drums");
    brain.getChildFile ("other.wav").replaceWithText ("not named by the session");

    const auto reply = ok ("edit.duplicate", obj ({ { "id", made["id"] } }));
    EXPECT_EQ (reply["name"].toString(), "B copy");
    // The reply has no note when everything that belongs to the edit was copied.
    EXPECT_FALSE (reply.getDynamicObject()->hasProperty ("note"));
    auto copy = lib.getProjectItemForID (te::ProjectItemID (reply["id"].toString()));
    ASSERT_NE (copy, nullptr);

    // The same render name under the copy's own item number, so each edit has renders of its own
    // and removing one does not affect the other.
    const auto copiedRender = folder.getChildFile (".frozen").getChildFile (juce::String (copy->getID().getItemID()))
                                  .getChildFile ("trackFreeze_1.freeze");
    EXPECT_EQ (copiedRender.loadFileAsString(), "render");

    const auto copyBrain = dawcore::editcopies::editBrainFolder (folder, copy);
    // Each edit has a separate brain folder; a shared one would let work on the copy change the
    // original.
    EXPECT_NE (copyBrain, brain);
    EXPECT_TRUE (copyBrain.getChildFile ("session.json").existsAsFile());
    EXPECT_EQ (copyBrain.getChildFile ("drums.wav").loadFileAsString(), "drums");
    // The copy takes session.json and the files it names, so a file that merely lies in the folder
    // stays behind.
    EXPECT_FALSE (copyBrain.getChildFile ("other.wav").exists());
    // Seen from a folder directly below .edits, "../x.wav" means .edits/x.wav, and nothing may be
    // written there.
    EXPECT_FALSE (folder.getChildFile (".edits").getChildFile ("x.wav").exists());
    EXPECT_EQ (dawcore::editcopies::editBrainFolder (folder, nullptr), folder) << "the main edit's brain is the project's";
}

TEST_F (CoreLibraryCommands, ADuplicatesNameCannotLeaveTheFolderAndTheOpenEditsIsItsLiveState)
{
    const auto made = ok ("edit.new", obj ({ { "name", "B" } }));
    const auto id = made["id"].toString();
    auto& lib = library();

    // A closed edit with a file: duplicate copies it, with a name that cannot leave the folder.
    auto closed = lib.getProjectItemForID (te::ProjectItemID (id));
    ASSERT_TRUE (closed->getSourceFile().replaceWithText ("<EDIT projectID=\"" + id + "\"/>"));
    const auto above = folder.getParentDirectory();
    // Counts what lies beside the project folder. "../x" used as a file name would add an entry
    // there, and the count after the command would differ.
    const auto aboveBefore = above.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    const auto copy = ok ("edit.duplicate", obj ({ { "id", id }, { "name", "../x" } }));
    // The name is kept as given for display; what is restricted is the place of the file, which
    // lies in the library's default folder.
    EXPECT_EQ (copy["name"].toString(), "../x");
    auto copyItem = lib.getProjectItemForID (te::ProjectItemID (copy["id"].toString()));
    ASSERT_NE (copyItem, nullptr);
    EXPECT_EQ (copyItem->getSourceFile().getParentDirectory(), lib.getDefaultDirectory());
    EXPECT_TRUE (copyItem->getSourceFile().existsAsFile());
    EXPECT_EQ (above.findChildFiles (juce::File::findFilesAndDirectories, false).size(), aboveBefore);

    // The open edit's duplicate is its live state.
    const auto openId = edit().getProjectItemID().toString();
    // The third track and its name exist in memory and have not been saved, so finding them in the
    // new file proves that the duplicate was made from the open edit and not from its file.
    edit().ensureNumberOfAudioTracks (3);
    te::getAudioTracks (edit())[2]->setName ("Live only");
    const auto live = ok ("edit.duplicate", obj ({ { "id", openId } }));
    auto liveItem = lib.getProjectItemForID (te::ProjectItemID (live["id"].toString()));
    ASSERT_NE (liveItem, nullptr);
    EXPECT_TRUE (liveItem->getSourceFile().loadFileAsString().contains ("Live only"));
    // Without a name in the command, the duplicate gets the original's name with " copy" added.
    EXPECT_EQ (liveItem->getName(), lib.getProjectItemForID (te::ProjectItemID (openId))->getName() + " copy");
}

TEST_F (CoreLibraryCommands, TheBrainFoldersOfTheProjectsEdits)
{
    using dawcore::editcopies::brainFolderOfEditFile;
    // The main edit uses the project folder itself, not a folder below .edits.
    EXPECT_EQ (brainFolderOfEditFile (folder, session->library().get(), folder.getChildFile ("session.tracktionedit")), folder);
    // "Verse" is no item of the library yet, so it has no id to name a folder after, and the
    // answer is an empty File.
    EXPECT_EQ (brainFolderOfEditFile (folder, session->library().get(), folder.getChildFile ("Verse.tracktionedit")), juce::File())
        << "no library yet";

    ASSERT_NE (session->libraryForCommands(), nullptr);
    auto verse = library().createNewItem (folder.getChildFile ("Verse.tracktionedit"), "edit", "Verse", {},
                                          te::ProjectItem::Category::edit, false);
    // The folder's name is made from the two parts of this id in hexadecimal: project 255 and item
    // 16 would give ".edits/ff_10".
    const auto id = verse->getID();
    const auto expected = folder.getChildFile (".edits/" + juce::String::toHexString ((juce::uint32) id.getProjectID())
                                               + "_" + juce::String::toHexString ((juce::uint32) id.getItemID()));

    EXPECT_EQ (brainFolderOfEditFile (folder, session->library().get(), folder.getChildFile ("Verse.tracktionedit")), expected);
    EXPECT_EQ (brainFolderOfEditFile (folder, session->library().get(), folder.getChildFile ("session.tracktionedit")), folder);
    // The library exists by now, but this file is not in it, so the answer is still empty. A
    // caller has to check for that before it writes anything.
    EXPECT_EQ (brainFolderOfEditFile (folder, session->library().get(), folder.getChildFile ("Other.tracktionedit")), juce::File());
    EXPECT_EQ (dawcore::editcopies::editBrainFolder (folder, nullptr), folder);
}

// Adds nothing of its own; the import tests get a suite name to themselves and share the helpers
// above.
class CoreLibraryImport : public CoreLibraryCommands {};

TEST_F (CoreLibraryImport, ALibraryItemBecomesATrackOfItsOwnNamedAfterItsFile)
{
    const auto file = folder.getChildFile ("shaker.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (440.0, 0.25f, 0.1, 44100.0, 1), 44100.0, 16));
    // The item is named "Shaker" and its file shaker.wav. The two differ in their first letter,
    // which shows below where the track takes its name from.
    const auto id = ok ("library.add", obj ({ { "path", file.getFullPathName() }, { "name", "Shaker" } }))["id"].toString();

    // The same item is imported twice, first without registration and then with it, so the second
    // round also shows how a name already in use is handled.
    for (const bool registerIt : { false, true })
    {
        // The queue may hold entries already, so the checks look at what this round adds: nothing
        // when registered is false, one entry when it is true.
        const auto before = queuedRegistrations().size();
        const auto reply = ok ("library.import", obj ({ { "id", id }, { "register", registerIt } }));
        EXPECT_EQ ((bool) reply["registered"], registerIt);
        EXPECT_FALSE ((bool) reply["stack"]);
        EXPECT_EQ (reply["imported"].toString(), "Shaker");
        EXPECT_EQ (reply["file"].toString(), file.getFullPathName());
        // Registered, the brain is asked to take the file as that track's stem.
        ASSERT_EQ (queuedRegistrations().size(), before + (registerIt ? 1 : 0));
        if (registerIt)
            EXPECT_EQ (queuedRegistrations()[before], file.getFullPathName() + "|" + reply["track"].toString() + "|||0|0");

        auto* track = trackNamed (reply["track"].toString());
        ASSERT_NE (track, nullptr) << juce::JSON::toString (reply);
        ASSERT_EQ (track->getClips().size(), 1);
        EXPECT_NEAR (track->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1.0e-9);
        // The clip is as long as the file, 0.1 s; the tolerance of 1 ms leaves room for rounding
        // to whole samples.
        EXPECT_NEAR (track->getClips()[0]->getPosition().getLength().inSeconds(), 0.1, 1.0e-3);
        // The last entry is the new track, so each import brings its own track into view as the
        // chosen one.
        EXPECT_EQ (host.shownTracks[host.shownTracks.size() - 1], reply["track"].toString() + " chosen");
    }

    // Named after the file, "shaker", and not after the item, "Shaker". The second import finds
    // the name in use and gets a 2 added.
    EXPECT_EQ (trackNames(), "shaker,shaker 2");
    // The import goes into the undo history under this name, so it can be taken back like other
    // edits.
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "add audio");
    EXPECT_TRUE (host.saw ("added shaker 2")) << host.statusText();

    // What is no audio is refused by name, and nothing changes.
    const auto text = folder.getChildFile ("loop.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    const auto notAudio = ok ("library.add", obj ({ { "path", text.getFullPathName() }, { "name", "Groove" } }))["id"].toString();
    // The library accepted the text file, but a track needs audio. The message names both the item
    // and its file, because the two names can differ.
    EXPECT_EQ (refused ("library.import", obj ({ { "id", notAudio } })),
               "couldn't import \"Groove\" as a track (loop.txt is not a readable audio file)");
    // The common beginning of two refusals: a track without a scene and a scene without a track
    // are half a pad, and the end of each text says which half is not there.
    const juce::String either ("library.import takes a track AND a scene (the pad to fill), or neither (the item becomes a new track) - ");
    EXPECT_EQ (refused ("library.import", obj ({ { "id", id }, { "track", "shaker" } })), either + "there is no scene");
    EXPECT_EQ (refused ("library.import", obj ({ { "id", id }, { "scene", 0 } })), either + "there is no track");
    EXPECT_EQ (refused ("library.import", obj ({ { "id", "7/9" } })), "no library item 7/9");
    // The refused imports left no empty track behind.
    EXPECT_EQ (trackNames(), "shaker,shaker 2");

    // With a track and a scene the item fills that pad of the launcher.
    const auto padded = ok ("library.import", obj ({ { "id", id }, { "track", "shaker" }, { "scene", 1 } }));
    // The scene number is the slot's index and counts from 0, so scene 1 is the track's second
    // slot. getSlot may answer null, hence the check before its clip is asked for.
    auto* slot = trackNamed ("shaker")->getClipSlotList().getSlot (1);
    ASSERT_NE (slot, nullptr);
    ASSERT_NE (slot->getClip(), nullptr) << juce::JSON::toString (padded);
    // Filling a pad uses the existing track, so the list of tracks stays the same.
    EXPECT_EQ (trackNames(), "shaker,shaker 2");
}
