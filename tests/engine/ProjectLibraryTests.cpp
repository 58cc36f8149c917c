// The library project: its file and id, items, keyword search, removal, and the engine's
// list of known projects.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectManager.h"
#include "tests/support/GtestFixtures.h"

#include <set>

namespace te = tracktion::engine;

namespace project_library_tests
{
    /** The names of items, in list order. */
    inline std::vector<std::string> namesOf (const juce::ReferenceCountedArray<te::ProjectItem>& items)
    {
        // List order is kept, so comparing the result also checks where each item sits.
        std::vector<std::string> names;
        for (auto* i : items)
            names.push_back (i->getName().toStdString());
        return names;
    }
}

using namespace project_library_tests;

/** An engine in a temporary home and a project folder in it. */
class EngineProjectLibrary : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the engine and the folder live in its temporary
        // home. The library file is only named here; a test that needs it on disk has to save or
        // write it.
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelProjectTests");
        folder = home().getChildFile ("songs/first");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        libraryFile = folder.getChildFile ("library.tracktion");
    }

    void TearDown() override
    {
        // The engine goes before the temporary home it was using.
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    // Gives a project that can be saved at once. Without the fresh id it would be invalid, as no
    // library file exists yet, and save() would refuse it. Nothing is on disk until a test calls
    // save().
    te::Project::Ptr newLibrary()
    {
        te::Project::Ptr p (new te::Project (*engine, engine->getProjectManager(), libraryFile));
        p->createNewProjectId();
        return p;
    }

    // Creates a small text file under the project's audio folder. The tests only compare paths and
    // check existence, so the content need not be audio. A failure is reported with EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    juce::File media (const juce::String& name)
    {
        auto f = folder.getChildFile ("audio").getChildFile (name);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithText ("not really audio"));
        return f;
    }

    // Held by pointer so that a test can destroy the engine and build another on the same home, as
    // the one imitating a later run does.
    std::unique_ptr<te::Engine> engine;
    juce::File folder, libraryFile;
};

TEST_F (EngineProjectLibrary, ANewLibraryHasNoIdUntilGivenOneAndSavesItsFile)
{
    te::Project p (*engine, engine->getProjectManager(), libraryFile);
    EXPECT_FALSE (p.isValid());
    EXPECT_FALSE (p.save()) << "a project without an id is not written";
    EXPECT_FALSE (libraryFile.exists());

    p.createNewProjectId();
    auto first = p.getProjectID();
    EXPECT_TRUE (p.isValid());
    EXPECT_NE (first, 0);

    p.createNewProjectId();
    EXPECT_NE (p.getProjectID(), first) << "a fresh id differs from the old one";

    ASSERT_TRUE (p.save());
    ASSERT_TRUE (libraryFile.existsAsFile());

    // A second project built on the same file shows that the id was really written and not just
    // held in memory.
    te::Project reread (*engine, engine->getProjectManager(), libraryFile);
    EXPECT_TRUE (reread.isValid());
    EXPECT_EQ (reread.getProjectID(), p.getProjectID());
}

TEST_F (EngineProjectLibrary, AnUnreadableFileGivesAnInvalidProject)
{
    // The four texts fail in different ways: no content, no XML, a wrong root tag despite having a
    // projectId, and the right root tag without an id.
    for (auto text : { "", "not xml at all", "<SOMETHINGELSE projectId=\"12\"/>", "<PROJECT/>" })
    {
        ASSERT_TRUE (libraryFile.replaceWithText (text));
        te::Project p (*engine, engine->getProjectManager(), libraryFile);
        EXPECT_FALSE (p.isValid()) << text;
        // Refusing to save matters as much as being invalid: a save here would replace a file the
        // engine could not understand.
        EXPECT_FALSE (p.save()) << text;
        EXPECT_EQ (libraryFile.loadFileAsString(), juce::String (text)) << "the file is left alone";
    }
}

TEST_F (EngineProjectLibrary, ItemsAreAddedInPlaceAndFoundByFileAndId)
{
    auto lib = newLibrary();
    auto kick = media ("kick.wav"), bass = media ("bass.mid");
    auto editFile = folder.getChildFile ("session.tracktionedit");

    // The last argument chooses the place in the list: false appends, true puts the item at the
    // front.
    auto kickItem = lib->createNewItem (kick, "wave", "Kick", "stem Kick", te::ProjectItem::Category::imported, false);
    auto bassItem = lib->createNewItem (bass, "midi", "Bass", "", te::ProjectItem::Category::imported, false);
    // The edit file is never created in this test; an item can name a file that does not exist.
    auto main = lib->createNewItem (editFile, "edit", "Main", "", te::ProjectItem::Category::edit, true);
    ASSERT_TRUE (kickItem && bassItem && main);

    // Main was added last but with true, so it comes before Kick and Bass, which keep the order
    // they were added in.
    EXPECT_EQ (namesOf (lib->getAllProjectItems()), (std::vector<std::string> { "Main", "Kick", "Bass" }));
    EXPECT_TRUE (main->isEdit());
    EXPECT_FALSE (kickItem->isEdit());
    EXPECT_EQ (main->getCategory(), te::ProjectItem::Category::edit);
    EXPECT_EQ (bassItem->getType(), "midi");
    EXPECT_EQ (kickItem->getDescription(), "stem Kick");
    EXPECT_EQ (kickItem->getSourceFile(), kick);

    // Every id embeds the project's id and is distinct.
    std::set<int> itemIDs;
    for (auto* item : lib->getAllProjectItems())
    {
        EXPECT_EQ (item->getID().getProjectID(), lib->getProjectID());
        itemIDs.insert (item->getID().getItemID());
        // The id is turned into text and parsed back before the lookup, so the text form must
        // carry both the project and the item part.
        EXPECT_EQ (lib->getProjectItemForID (te::ProjectItemID (item->getID().toString())), item);
    }
    // A set drops duplicates, so three entries mean three different item numbers.
    EXPECT_EQ (itemIDs.size(), 3u);

    EXPECT_EQ (lib->getProjectItemForFile (bass), bassItem);
    EXPECT_EQ (lib->getProjectItemForFile (folder.getChildFile ("other.wav")), nullptr);
    // The item number is a real one; only the project part is off by one, and that alone must make
    // the lookup fail.
    EXPECT_EQ (lib->getProjectItemForID ({ lib->getProjectID() + 1, kickItem->getID().getItemID() }), nullptr)
        << "another project's id finds nothing";

    // The same file with the same type is the same item; with another type it is a new one.
    EXPECT_EQ (lib->createNewItem (kick, "wave", "Again", "", te::ProjectItem::Category::imported, true), kickItem);
    EXPECT_EQ (kickItem->getName(), "Kick");
    auto asEdit = lib->createNewItem (kick, "edit", "Odd", "", te::ProjectItem::Category::edit, false);
    EXPECT_NE (asEdit, kickItem);
    // Three items at first plus the one with another type; the repeated "wave" request added
    // nothing.
    EXPECT_EQ (lib->getNumProjectItems(), 4);
}

TEST_F (EngineProjectLibrary, KeywordSearchMatchesNamesAndDescriptions)
{
    auto lib = newLibrary();
    struct Entry { const char* name; const char* description; const char* file; };
    const Entry entries[] = {
        { "Kick", "stem Kick", "kick.wav" },
        { "Snare", "stem Snare", "snare.wav" },
        { "Kick Room", "room mic", "kickroom.wav" },
        { "Pad", "warm pad, C minor", "pad.wav" },
    };
    // Each item is appended, so the list order equals the table order, and the expected results
    // below rely on that.
    for (auto& e : entries)
        ASSERT_NE (lib->createNewItem (media (e.file), "wave", e.name, e.description, te::ProjectItem::Category::imported, false), nullptr);

    struct Case { const char* query; std::vector<std::string> expected; };
    // Worked out by hand from the table: words must all occur, "or" takes either side,
    // "-" and "not" exclude, quotes keep a phrase, case never matters.
    const Case cases[] = {
        { "kick",               { "Kick", "Kick Room" } },
        { "KICK stem",          { "Kick" } },
        { "kick -stem",         { "Kick Room" } },
        { "kick not room",      { "Kick" } },
        { "snare or pad",       { "Snare", "Pad" } },
        { "stem and snare",     { "Snare" } },
        { "\"c minor\"",        { "Pad" } },
        { "\"kick room\" or \"warm\"", { "Kick Room", "Pad" } },
        { "mic",                { "Kick Room" } },
        { "nothing-like-this",  {} },
    };

    for (auto& c : cases)
    {
        auto search = te::ProjectManager::createSearchForKeywords (c.query);
        // A query without any keyword gives null, so the pointer is checked before it is
        // dereferenced.
        ASSERT_NE (search, nullptr) << c.query;
        std::vector<std::string> found;
        // The search returns ids, not items, so each one is looked up again to get its name.
        for (auto id : lib->searchFor (*search))
            found.push_back (lib->getProjectItemForID (id)->getName().toStdString());
        EXPECT_EQ (found, c.expected) << c.query;
    }

    // Blank text and bare operator words leave nothing to search for, and the answer is null
    // rather than a search that matches everything.
    for (auto empty : { "", "   ", "or", "and not" })
        EXPECT_EQ (te::createSearchForKeywords (empty), nullptr) << "'" << empty << "' holds no keyword";
}

TEST_F (EngineProjectLibrary, RemovingAnItemKeepsOrDeletesItsFileAsAsked)
{
    auto lib = newLibrary();
    auto keep = media ("keep.wav"), gone = media ("gone.wav");
    auto keepItem = lib->createNewItem (keep, "wave", "Keep", "", te::ProjectItem::Category::imported, false);
    auto goneItem = lib->createNewItem (gone, "wave", "Gone", "", te::ProjectItem::Category::imported, false);
    // The ids are taken before the removals, because they are needed afterwards to show that the
    // items can no longer be found.
    auto keepID = keepItem->getID(), goneID = goneItem->getID();

    // The second argument decides about the media file: false only takes the item out of the
    // library, true deletes the file as well.
    EXPECT_TRUE (lib->removeProjectItem (keepID, false));
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_EQ (lib->getProjectItemForID (keepID), nullptr);

    EXPECT_TRUE (lib->removeProjectItem (goneID, true));
    EXPECT_FALSE (gone.exists());

    EXPECT_FALSE (lib->removeProjectItem (keepID, false)) << "already removed";
    EXPECT_EQ (lib->getNumProjectItems(), 0);

    // An emptied library still has its id, so it can be saved, and reading it back must not revive
    // the removed items.
    ASSERT_TRUE (lib->save());
    te::Project reread (*engine, engine->getProjectManager(), libraryFile);
    EXPECT_EQ (reread.getNumProjectItems(), 0);
}

TEST_F (EngineProjectLibrary, TheFileRoundTripsWithForeignDataKept)
{
    auto lib = newLibrary();
    auto kick = media ("kick.wav");
    // Lies outside the project folder and is never created; the library only has to remember its
    // path.
    auto outside = home().getChildFile ("elsewhere/loop.wav");
    auto kickItem = lib->createNewItem (kick, "wave", "Kick", "stem Kick", te::ProjectItem::Category::imported, false);
    auto loopItem = lib->createNewItem (outside, "wave", "Loop", "", te::ProjectItem::Category::recorded, false);
    kickItem->setLength (2.5);
    lib->setName ("First");
    ASSERT_TRUE (lib->save());

    // Another program adds its own attributes and children.
    auto xml = juce::parseXML (libraryFile);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("otherApp", "kept");
    xml->createNewChildElement ("OTHERDATA")->setAttribute ("x", 7);
    // Child 0 is the Kick item, which was added first, so the rating is looked for on that item at
    // the end.
    xml->getChildByName ("ITEMS")->getChildElement (0)->setAttribute ("rating", 5);
    xml->getChildByName ("ITEMS")->createNewChildElement ("NOTANITEM");
    ASSERT_TRUE (xml->writeTo (libraryFile));

    te::Project::Ptr reread (new te::Project (*engine, engine->getProjectManager(), libraryFile));
    ASSERT_TRUE (reread->isValid());
    EXPECT_EQ (reread->getProjectID(), lib->getProjectID());
    EXPECT_EQ (reread->getName(), "First");
    // The foreign element inside ITEMS is not counted as an item.
    ASSERT_EQ (reread->getNumProjectItems(), 2);

    // The two originals cover both kinds of path: Kick lies inside the project folder and Loop
    // outside it.
    for (auto* original : { kickItem.get(), loopItem.get() })
    {
        auto copy = reread->getProjectItemForID (original->getID());
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->getType(), original->getType());
        EXPECT_EQ (copy->getName(), original->getName());
        EXPECT_EQ (copy->getDescription(), original->getDescription());
        EXPECT_EQ (copy->getSourceFile(), original->getSourceFile());
        EXPECT_EQ (copy->getCategory(), original->getCategory());
        EXPECT_EQ (copy->getLength(), original->getLength());
    }

    // A change and a save keep what the engine does not know.
    reread->createNewItem (media ("hat.wav"), "wave", "Hat", "", te::ProjectItem::Category::imported, true);
    // Renaming the item that carries the foreign rating shows that an edit changes its own
    // property and leaves the others.
    reread->getProjectItemForID (kickItem->getID())->setName ("Kick 2");
    ASSERT_TRUE (reread->save());

    auto after = juce::parseXML (libraryFile);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getStringAttribute ("otherApp"), "kept");
    ASSERT_NE (after->getChildByName ("OTHERDATA"), nullptr);
    EXPECT_EQ (after->getChildByName ("OTHERDATA")->getIntAttribute ("x"), 7);
    EXPECT_NE (after->getChildByName ("ITEMS")->getChildByName ("NOTANITEM"), nullptr);

    te::Project third (*engine, engine->getProjectManager(), libraryFile);
    // Hat was added at the front, the renamed Kick keeps its place, and Loop stays last.
    EXPECT_EQ (namesOf (third.getAllProjectItems()), (std::vector<std::string> { "Hat", "Kick 2", "Loop" }));
    // The unknown attribute is available as a property of the item's state and has survived two
    // loads and a save.
    EXPECT_EQ (third.getProjectItemForID (kickItem->getID())->state["rating"].toString(), "5");
}

TEST_F (EngineProjectLibrary, AFreshProjectIdReKeysItemsAndACopiedFolderKeepsItsOwnFiles)
{
    auto lib = newLibrary();
    auto kick = media ("kick.wav");
    auto item = lib->createNewItem (kick, "wave", "Kick", "", te::ProjectItem::Category::imported, false);
    auto oldID = item->getID();
    // Puts the library file into the folder, so that the folder copy below has something to load.
    ASSERT_TRUE (lib->save());

    // The item object held here is updated in place: the project part of its id changes and its
    // item number stays. The old id then finds nothing, so ids kept from before the call are no
    // longer of use with this library.
    lib->createNewProjectId();
    EXPECT_NE (item->getID().getProjectID(), oldID.getProjectID());
    EXPECT_EQ (item->getID().getItemID(), oldID.getItemID());
    EXPECT_EQ (lib->getProjectItemForID (oldID), nullptr);
    EXPECT_EQ (lib->getProjectItemForID (item->getID()), item);

    // Media inside the folder is stored relative to it, so a copy of the folder finds
    // its own files; media outside keeps its absolute path.
    auto copyFolder = home().getChildFile ("songs/copy");
    ASSERT_TRUE (folder.copyDirectoryTo (copyFolder));
    te::Project copy (*engine, engine->getProjectManager(), copyFolder.getChildFile ("library.tracktion"));
    ASSERT_EQ (copy.getNumProjectItems(), 1);
    // An absolute path would still lead to songs/first; the stored relative one resolves against
    // the folder of the copied library.
    EXPECT_EQ (copy.getProjectItemAt (0)->getSourceFile(), copyFolder.getChildFile ("audio/kick.wav"));
}

TEST_F (EngineProjectLibrary, NewEditsTakeFreeNamesInTheProjectFolder)
{
    auto lib = newLibrary();
    // A file on disk that no item refers to is enough to make the name taken.
    ASSERT_TRUE (folder.getChildFile ("Edit 1.tracktionedit").replaceWithText ("taken"));

    auto first = lib->createNewEdit();
    auto second = lib->createNewEdit();
    ASSERT_TRUE (first && second);
    EXPECT_TRUE (first->isEdit());
    EXPECT_EQ (first->getSourceFile(), folder.getChildFile ("Edit 2.tracktionedit"));
    // "Edit 2" has no file yet, so the second call cannot learn from the disk that it is taken;
    // the names of items already in the library must count too.
    EXPECT_EQ (second->getSourceFile(), folder.getChildFile ("Edit 3.tracktionedit"));
    EXPECT_FALSE (first->getSourceFile().exists()) << "the edit's file is written by whoever opens it";
}

//==============================================================================
class EngineProjectManager : public EngineProjectLibrary {};

TEST_F (EngineProjectManager, RegisteredProjectsAreSharedFoundByIdAndRemembered)
{
    auto& pm = engine->getProjectManager();
    EXPECT_EQ (pm.findProjectWithFile (libraryFile), nullptr);
    // With false as the second argument a missing file is not created, and the result is null.
    EXPECT_EQ (pm.addProjectToList (libraryFile, false), nullptr) << "no file and not asked to make one";

    // With true the manager creates the library, gives it an id and writes its file.
    auto project = pm.addProjectToList (libraryFile, true);
    ASSERT_NE (project, nullptr);
    EXPECT_TRUE (libraryFile.existsAsFile());
    EXPECT_TRUE (project->isValid());
    EXPECT_EQ (pm.findProjectWithFile (libraryFile), project);
    // Adding a listed file again returns the same object, so all callers share one project instead
    // of holding separate copies of its state.
    EXPECT_EQ (pm.addProjectToList (libraryFile, true), project) << "listed once";
    EXPECT_EQ (pm.getAllProjects().size(), 1);

    // The folder songs/second does not exist at this point, so creating the project has to create
    // the folder too.
    auto otherFile = home().getChildFile ("songs/second/library.tracktion");
    auto other = pm.addProjectToList (otherFile, true);
    ASSERT_NE (other, nullptr);
    EXPECT_NE (other->getProjectID(), project->getProjectID());
    EXPECT_EQ (pm.getAllProjects().size(), 2);
    EXPECT_EQ (pm.findProjectWithId (other->getProjectID()), other);

    auto item = other->createNewItem (media ("pad.wav"), "wave", "Pad", "", te::ProjectItem::Category::imported, false);
    ASSERT_TRUE (other->save());
    EXPECT_EQ (pm.getProjectItem (item->getID()), item);
    // The item number alone is not enough: paired with the first project's id it finds nothing, as
    // that project has no items.
    EXPECT_EQ (pm.getProjectItem ({ project->getProjectID(), item->getID().getItemID() }), nullptr);

    // A later engine (a later run) knows the same projects.
    auto ids = std::make_pair (project->getProjectID(), other->getProjectID());
    // The projects were built on this engine, so the references held here are dropped before it is
    // destroyed. After the reset pm refers to a destroyed manager, and the code below uses only
    // later.
    project = other = nullptr;
    item = nullptr;
    // Reset on its own line so that the old engine is fully gone first; assigning the new one
    // directly would construct it while the old one was still alive.
    engine.reset();
    engine = std::make_unique<te::Engine> ("QuorvelProjectTests");
    auto& later = engine->getProjectManager();
    ASSERT_NE (later.findProjectWithFile (libraryFile), nullptr);
    EXPECT_EQ (later.findProjectWithFile (libraryFile)->getProjectID(), ids.first);
    ASSERT_NE (later.findProjectWithFile (otherFile), nullptr);
    EXPECT_EQ (later.findProjectWithFile (otherFile)->getProjectID(), ids.second);
    // The second library was saved after Pad was added, so its item can be read back by the new
    // engine.
    auto padID = later.findProjectWithFile (otherFile)->getProjectItemAt (0)->getID();
    ASSERT_NE (later.getProjectItem (padID), nullptr);
    EXPECT_EQ (later.getProjectItem (padID)->getName(), "Pad");

    later.removeProjectFromList (libraryFile);
    EXPECT_EQ (later.findProjectWithFile (libraryFile), nullptr);
    EXPECT_TRUE (libraryFile.existsAsFile()) << "unlisting leaves the file";
    // Two projects were remembered and one was unlisted, which leaves the second.
    EXPECT_EQ (later.getAllProjects().size(), 1);
}

TEST_F (EngineProjectManager, AFreshIdAvoidsTheIdsOfListedProjects)
{
    auto& pm = engine->getProjectManager();
    auto listed = pm.addProjectToList (libraryFile, true);
    ASSERT_NE (listed, nullptr);

    // A copy of the listed library carries its id; re-keying gives it one no listed
    // project has.
    auto copyFile = home().getChildFile ("songs/copy/library.tracktion");
    copyFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (libraryFile.copyFileTo (copyFile));
    // Built directly on the copied file and not added to the manager's list, so two projects can
    // hold the same id for the moment.
    te::Project copy (*engine, pm, copyFile);
    EXPECT_EQ (copy.getProjectID(), listed->getProjectID());

    copy.createNewProjectId();
    EXPECT_NE (copy.getProjectID(), listed->getProjectID());
    // The new id is compared with all listed projects, not just the one it was copied from.
    for (auto p : pm.getAllProjects())
        EXPECT_NE (p->getProjectID(), copy.getProjectID());
}

TEST_F (EngineProjectManager, ClipsNamingAnItemIdPlayTheItemsFile)
{
    // The project has to be listed, since a clip's item id is resolved through the engine's known
    // projects.
    auto project = engine->getProjectManager().addProjectToList (libraryFile, true);
    ASSERT_NE (project, nullptr);
    auto file = media ("kick.wav");
    auto item = project->createNewItem (file, "wave", "Kick", "", te::ProjectItem::Category::imported, false);

    auto edit = te::createEmptyEdit (*engine, folder.getChildFile ("session.tracktionedit"));
    // The placeholder file is never created; it only gives the clip an initial source, which is
    // replaced below.
    auto clip = te::getAudioTracks (*edit)[0]->insertWaveClip ("Kick", home().getChildFile ("placeholder.wav"),
                                                                 { { te::TimePosition(), te::TimePosition::fromSeconds (1.0) }, {} },
                                                                 te::DeleteExistingClips::no);
    ASSERT_NE (clip, nullptr);

    // The source property can hold an item id as text in place of a path, and the clip then takes
    // its file from that item.
    clip->state.setProperty (te::IDs::source, item->getID().toString(), nullptr);
    EXPECT_EQ (clip->getOriginalFile(), file);

    // Flipping the lowest bit always gives a different number, for example 6 becomes 7 and 7
    // becomes 6, so the id cannot belong to the one listed project.
    clip->state.setProperty (te::IDs::source, te::ProjectItemID (project->getProjectID() ^ 1, 5).toString(), nullptr);
    EXPECT_EQ (clip->getOriginalFile(), juce::File()) << "an id no known project has names no file";
}
