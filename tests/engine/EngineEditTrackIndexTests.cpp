// Finding a track by its item id stays right while tracks come and go: adding, deleting,
// moving into folders, undo and redo, and loading.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/Identifiers.h"
#include "tests/support/EditFixture.h"

namespace
{
    namespace te = tracktion::engine;

    class EngineEditTrackIndex : public qtest::EditTest
    {
    protected:
        /** Every track answers its own id, and a track's id that left answers null. */
        void expectEveryTrackFound (te::Edit& e)
        {
            // Only the tracks now in the edit are walked, so an id that has left is checked in the
            // tests themselves, from a copy kept beforehand.
            for (auto* t : te::getAllTracks (e))
                EXPECT_EQ (e.findTrackForID (t->itemID), t) << t->getName();
        }
    };
}

TEST_F (EngineEditTrackIndex, LookupsFollowAddRemoveMoveUndoAndRedo)
{
    auto& um = edit->getUndoManager();
    expectEveryTrackFound (*edit);
    // A default-made id belongs to no track, so the lookup answers null.
    EXPECT_EQ (edit->findTrackForID ({}), nullptr);

    // Each new transaction makes one undo step. The steps are: create folder and tracks, move,
    // delete. The undo and redo calls below count on this split.
    um.beginNewTransaction();
    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint (nullptr, nullptr), nullptr, false);
    ASSERT_NE (folder, nullptr);
    edit->ensureNumberOfAudioTracks (5);
    auto* added = te::getAudioTracks (*edit).getLast();
    const auto addedID = added->itemID;
    expectEveryTrackFound (*edit);

    um.beginNewTransaction();
    edit->moveTrack (added, te::TrackInsertPoint (folder.get(), nullptr));
    EXPECT_EQ (added->state.getParent(), folder->state);
    expectEveryTrackFound (*edit);
    EXPECT_EQ (edit->findTrackForID (addedID), added);

    um.beginNewTransaction();
    edit->deleteTrack (folder.get());
    EXPECT_EQ (edit->findTrackForID (addedID), nullptr) << "the folder's member went with it";
    // folder still holds the deleted object, which is why its id can be read here.
    EXPECT_EQ (edit->findTrackForID (folder->itemID), nullptr);
    expectEveryTrackFound (*edit);

    um.undo();
    EXPECT_EQ (edit->findTrackForID (addedID), added) << "the undo brings the same object back";
    expectEveryTrackFound (*edit);

    // The first of these undoes the move and the second the creation of the folder and the added
    // tracks, which leaves the two audio tracks the edit began with.
    um.undo();
    um.undo();
    EXPECT_EQ (edit->findTrackForID (addedID), nullptr);
    EXPECT_EQ (te::getAudioTracks (*edit).size(), 2);
    expectEveryTrackFound (*edit);

    // One redo repeats only the first step, so the tracks exist again but the move and the delete
    // are not repeated.
    um.redo();
    EXPECT_NE (edit->findTrackForID (addedID), nullptr);
    EXPECT_EQ (edit->findTrackForID (addedID)->getName(), added->getName());
    expectEveryTrackFound (*edit);
}

TEST_F (EngineEditTrackIndex, ALoadedEditFindsItsTracksAndTheFirstOfARepeatedId)
{
    edit->ensureNumberOfAudioTracks (4);
    juce::Array<te::EditItemID> ids;
    juce::StringArray names;
    for (auto* t : te::getAudioTracks (*edit))
    {
        ids.add (t->itemID);
        names.add (t->getName());
    }

    // A damaged file may repeat a track id: the first in tree order is the one found.
    auto saved = edit->state.createCopy();
    juce::Array<juce::ValueTree> trackStates;
    for (auto child : saved)
        if (child.hasType (te::IDs::TRACK))
            trackStates.add (child);
    // The first and last entries are used next, so a wrong count must end the test here.
    ASSERT_EQ (trackStates.size(), 4);
    auto firstTrack = trackStates.getFirst();
    // A ValueTree is a handle to shared data: changing lastTrack changes saved, while the open
    // edit stays as it was because saved is a deep copy.
    auto lastTrack = trackStates.getLast();
    lastTrack.setProperty (te::IDs::name, "Repeat", nullptr);
    lastTrack.setProperty (te::IDs::id, firstTrack[te::IDs::id], nullptr);

    const auto file = editFile.getSiblingFile ("loaded.tracktionedit");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (te::EditFileOperations::writeValueTreeToFile (saved, file));
    auto loaded = te::loadEditFromFile (*engine, file);
    ASSERT_NE (loaded, nullptr);

    // The fourth id is left out because its track was saved with the first one's id.
    for (int i = 0; i < 3; ++i)
    {
        auto* found = loaded->findTrackForID (ids[i]);
        ASSERT_NE (found, nullptr) << i;
        EXPECT_EQ (found->itemID, ids[i]);
        EXPECT_EQ (found->getName(), names[i]);
    }

    // Two tracks now carry ids[0], so only the name tells which was found.
    auto* repeated = loaded->findTrackForID (ids[0]);
    EXPECT_NE (repeated->getName(), "Repeat");
}
