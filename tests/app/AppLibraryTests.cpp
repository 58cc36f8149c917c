// The session window's brain folders of the project's edits.
#include "daw/window/DawComponent.h"
#include "engine/model/projects/Project.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class AppLibraryWindow : public qtest::TempHomeTest
{
};

TEST_F (AppLibraryWindow, BrainFoldersOfTheProjectsEdits)
{
    auto folder = home().getChildFile ("Brains");
    folder.createDirectory();
    auto w = std::make_unique<DawComponent> (folder);
    // The session's own edit file maps to the session folder itself, and needs no open library to
    // do so.
    EXPECT_EQ (w->brainDirForEditFile (folder.getChildFile ("session.tracktionedit")), folder);
    EXPECT_EQ (w->brainDirForEditFile (folder.getChildFile ("Verse.tracktionedit")), juce::File()) << "no library yet";

    w->openLibrary();
    // A fatal check, because the next statement dereferences the library.
    ASSERT_NE (w->library, nullptr);
    auto verse = w->library->createNewItem (folder.getChildFile ("Verse.tracktionedit"), "edit", "Verse", {},
                                            te::ProjectItem::Category::edit, false);
    const auto id = verse->getID();
    // An edit's folder is named from its item's two ids in unpadded lowercase hex, not from its
    // file name: project 255 and item 16 would give .edits/ff_10.
    const auto expected = folder.getChildFile (".edits/" + juce::String::toHexString ((juce::uint32) id.getProjectID())
                                               + "_" + juce::String::toHexString ((juce::uint32) id.getItemID()));

    EXPECT_EQ (w->brainDirForEditFile (folder.getChildFile ("Verse.tracktionedit")), expected);
    EXPECT_EQ (w->brainDirForEditFile (folder.getChildFile ("session.tracktionedit")), folder);
    // With the library open, a file that has no item in it still gets an empty File rather than
    // the session's folder.
    EXPECT_EQ (w->brainDirForEditFile (folder.getChildFile ("Other.tracktionedit")), juce::File());
    // A null edit falls back to the session folder.
    EXPECT_EQ (w->editBrainDir (nullptr), folder);
}
