// The project lists the window fills (edit picker, browser library, chat sessions), the
// tracks offered to the chat, the fold signature and the selection kept over a rebuild. What
// the library's lists hold is tested headless (tests/core/CoreLibraryTests.cpp), and so is the
// rule of what a kept selection holds (tests/core/CoreKeptSelectionTests.cpp), and a deleted
// track taking its chain node along (tests/core/CoreChainNodesTests.cpp), and a scratch folder's
// chat sessions (tests/core/CoreChatRailTests.cpp).
#include "daw/agent/ChatSessions.h"
#include "tests/support/FeedListing.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawLibrary.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace
{
    class AppSessionLists : public qtest::TempHomeTest
    {
    protected:
        // Gives back the window once it is armed, or after five seconds at the latest; the result
        // of the wait is not checked here.
        std::unique_ptr<DawComponent> openOn (const juce::File& folder)
        {
            auto w = std::make_unique<DawComponent> (folder);
            qtest::pumpUntil ([&w] { return w->armed; }, 5000);
            return w;
        }

        // Ids in the order shown. JUCE leaves headings and separators out of the item count, so
        // none of them appear here.
        static juce::Array<int> pickerIds (const juce::ComboBox& picker)
        {
            juce::Array<int> ids;

            for (int i = 0; i < picker.getNumItems(); ++i)
                ids.add (picker.getItemId (i));

            return ids;
        }
    };
}

TEST_F (AppSessionLists, TheEditPickerListsTheLibrarysEditsAndANewEntry)
{
    auto w = openOn (folderInHome ("Song"));
    ASSERT_NE (w->library, nullptr);

    // The library holds other kinds of items too, so only its edits are counted.
    auto editCount = [&w]
    {
        int n = 0;

        for (auto& item : w->library->getAllProjectItems())
            n += item->isEdit() ? 1 : 0;

        return n;
    };

    // Tops the library up to three edits whatever it started with. The assertion ends the test if
    // an edit cannot be made, which also keeps the loop from running on.
    while (editCount() < 3)
        ASSERT_NE (w->library->createNewEdit(), nullptr);

    w->refreshEditPicker();
    // Edits are numbered by position from 1, while the entry for a new edit has 9999, well apart
    // from the positions.
    EXPECT_EQ (pickerIds (w->editPicker), (juce::Array<int> { 1, 2, 3, 9999 }));
    EXPECT_EQ (w->editPicker.getItemText (3), juce::String::fromUTF8 ("+ New Edit\xe2\x80\xa6"));
    ASSERT_EQ (w->editPickerIds.size(), 3);

    const auto current = w->getEdit()->getProjectItemID().toString();
    // A picker id is the position in editPickerIds plus one, because 0 means no selection in a
    // JUCE combo box. An id that is not listed has index -1 and so gives 0, which the next check
    // rejects.
    const int expected = w->editPickerIds.indexOf (current) + 1;
    EXPECT_GT (expected, 0) << "the open edit is one of the listed ones";
    EXPECT_EQ (w->editPicker.getSelectedId(), expected);

    // The stored texts must turn back into item ids the library can look up.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (w->library->getProjectItemForID (te::ProjectItemID (w->editPickerIds[i]))->isEdit());
}

TEST_F (AppSessionLists, AScratchFolderHasNoPickerEntries)
{
    auto f = folderInHome ("Loose");
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("a.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    auto w = openOn (f);
    ASSERT_TRUE (w->isScratch());

    // Not even the entry for a new edit is there, so the list is empty and not just short of
    // edits.
    EXPECT_EQ (w->editPicker.getNumItems(), 0);
    EXPECT_TRUE (w->editPickerIds.isEmpty());
}

TEST_F (AppSessionLists, AProjectKeepsItsChatSessionOverReopening)
{
    auto f = folderInHome ("Song");
    // Declared outside the block so that the id outlives the first window. That window is gone
    // before the transcript is rewritten, so it cannot write over the new text.
    juce::String first;
    {
        auto w = openOn (f);
        ASSERT_EQ (w->chatSessions.size(), 1);
        first = w->chatSessionId;
        EXPECT_TRUE (chatsessions::file (f, first).existsAsFile());
        // A new session's file is there from the start and holds an empty JSON list.
        EXPECT_EQ (chatsessions::file (f, first).loadFileAsString(), "[]");
        EXPECT_EQ (w->engineerPanel->getSessions()["active"].toString(), first);
    }

    // A transcript's texts come back into the feed when the window opens again.
    ASSERT_TRUE (chatsessions::file (f, first).replaceWithText (R"([{"k": "user", "t": "make it louder"}])"));
    auto again = openOn (f);
    EXPECT_EQ (again->chatSessionId, first);
    EXPECT_TRUE (qtest::feedTexts (*again->engineerPanel).contains ("make it louder"));
}

TEST_F (AppSessionLists, TheBrowserGetsTheLibrarysItemsWithTheirCategoryWords)
{
    auto f = folderInHome ("Song");
    auto w = openOn (f);
    ASSERT_NE (w->library, nullptr);
    ASSERT_NE (w->browser, nullptr);

    // Pairs each category with the word the browser shows for it. An item without a category is
    // given the word "none", not an empty text.
    struct Case { const char* file; te::ProjectItem::Category category; const char* word; };
    const Case cases[] = { { "imported.wav", te::ProjectItem::Category::imported, "imported" },
                           { "plain.wav", te::ProjectItem::Category::none, "none" },
                           { "bounce.wav", te::ProjectItem::Category::rendered, "rendered" } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (qtest::audio::write (f.getChildFile (c.file), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
        auto item = dawsession::libraryAddItem (*w->library, f.getChildFile (c.file), c.file, "d");
        ASSERT_NE (item, nullptr);
        item->setCategory (c.category);
    }

    // Called after the categories are set, because the browser's items are checked as this refresh
    // fills them.
    w->refreshLibraryBrowser();

    for (const auto& c : cases)
    {
        // Found by name, so the test depends neither on the order of the list nor on what else the
        // library holds.
        auto found = std::find_if (w->browser->libraryItems.begin(), w->browser->libraryItems.end(),
                                   [&] (auto& item) { return item.name == c.file; });
        // Stops here when the item is missing, since the iterator is read right below.
        ASSERT_NE (found, w->browser->libraryItems.end()) << c.file;
        EXPECT_EQ (found->category, c.word);
        EXPECT_EQ (found->file, f.getChildFile (c.file));
    }

    EXPECT_FALSE (w->browser->getLibraryEdits().empty());
    EXPECT_EQ (w->browser->getCurrentEditId(), w->getEdit()->getProjectItemID().toString());
}

TEST_F (AppSessionLists, TheChatIsOfferedTheFirstTwelveOrdinaryTracks)
{
    auto w = openOn (folderInHome ("Song"));
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (17);
    auto tracks = te::getAudioTracks (edit);
    juce::StringArray ordinary;

    // n goes up only for ordinary names, so they run on without gaps past the two with a colon. Of
    // 17 tracks 15 are ordinary; T12 is at index 13, and T13 to T15 must be left out.
    for (int i = 0, n = 0; i < 17; ++i)
    {
        const auto name = i == 2 ? juce::String ("bus:1") : i == 6 ? juce::String ("return:1") : "T" + juce::String (++n);
        tracks[i]->setName (name);

        if (! name.contains (":"))
            ordinary.add (name);
    }

    // The names were changed on the edit's tracks directly, so the window's list has to be rebuilt
    // before it is read.
    w->rebuildConsoleTracks();
    ASSERT_EQ (w->knownTracks.size(), 12);
    ASSERT_EQ (w->engineerPanel->getTracks().size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        // Compared by position, so the edit's track order must be kept as well as the choice of
        // tracks.
        EXPECT_EQ (w->knownTracks[i].name, ordinary[i]);
        EXPECT_EQ (w->engineerPanel->getTracks()[i].name, ordinary[i]);
    }
}

TEST_F (AppSessionLists, TheFoldSignatureJoinsGroupsAndDevices)
{
    auto w = openOn (folderInHome ("Song"));
    ASSERT_NE (w->deviceView, nullptr);
    // Both sets are emptied first to show the bare form: the "--" line is there even with nothing
    // folded, so groups and devices cannot be mistaken for each other.
    w->foldedGroups.clear();
    w->deviceView->foldedDevices.clear();
    EXPECT_EQ (w->foldSignature(), "\n--\n");

    w->foldedGroups = { "1", "7" };
    w->deviceView->foldedDevices = { "comp#0", "plugin:Verb#1" };
    EXPECT_EQ (w->foldSignature(), "1\n7\n--\ncomp#0\nplugin:Verb#1");

    // The stored view state brings both back (the groups whose buses exist).
    w->getEdit()->ensureNumberOfAudioTracks (2);
    // The folded groups "1" and "7" belong to buses named bus:1 and bus:7. Without these tracks
    // the read below would not bring the groups back.
    te::getAudioTracks (*w->getEdit())[0]->setName ("bus:1");
    te::getAudioTracks (*w->getEdit())[1]->setName ("bus:7");
    w->writeViewToEdit();
    // Emptied between writing and reading, so what comes back can only have come from the edit.
    w->foldedGroups.clear();
    w->deviceView->foldedDevices.clear();
    w->readViewFromEdit();
    EXPECT_EQ (w->foldSignature(), "1\n7\n--\ncomp#0\nplugin:Verb#1");
}

TEST_F (AppSessionLists, ARebuildDropsTheNodesAndSelectionOfADeletedTrack)
{
    auto w = openOn (folderInHome ("Song"));
    w->addBlankTrack ("Vox", false);
    w->addBlankTrack ("Bass", false);
    ASSERT_NE (w->nodeForTrack ("Vox"), nullptr);
    // The deleted track is selected, focused and the anchor at once, so all three have to move.
    // Bass stays selected to give them somewhere to go.
    w->selectedTrackNames = { "Vox", "Bass" };
    w->focusedNode = "Vox";
    w->selectionAnchor = "Vox";

    auto* vox = w->trackById ("Vox");
    ASSERT_NE (vox, nullptr);
    w->getEdit()->deleteTrack (vox);
    // The track was deleted on the edit itself; this rebuild brings the window's nodes and
    // selection in line with it.
    w->buildTrackUI();

    EXPECT_EQ (w->nodeForTrack ("Vox"), nullptr);
    EXPECT_EQ (w->chainNodeCount, (int) w->trackedNodes.size());
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Bass"));
    // Focus and anchor move to the track that is still selected, so neither names a track that is
    // gone.
    EXPECT_EQ (w->focusedNode, "Bass");
    EXPECT_EQ (w->selectionAnchor, "Bass");
}

TEST_F (AppSessionLists, ANewEditTheLibraryCannotMakeIsSaidAndNothingIsOpenedInItsPlace)
{
    auto w = openOn (folderInHome ("Song"));
    ASSERT_NE (w->browser, nullptr);
    ASSERT_NE (w->browser->onNewEdit, nullptr);
    // Kept to compare by address at the end, which shows that the same edit object is still open.
    auto* before = w->getEdit();
    ASSERT_NE (before, nullptr);

    // With no library, "edit.new" is refused: the browser's New Edit says so and the open
    // edit stays the one shown.
    w->library = nullptr;
    w->browser->onNewEdit();

    // The status text is waited for with the message loop running; if it never comes, the failure
    // prints the text that was shown instead.
    EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->shownStatusText().contains ("no library"); }, 5000)) << w->shownStatusText();
    EXPECT_EQ (w->getEdit(), before);
}
