// The launcher's model on an edit: slots per track, scenes, clips moving in and out of
// slots, follow-action records, undo and redo of all of it, and the edit file.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LauncherIdentifiers.h"
#include "engine/model/launcher/SceneList.h"
#include "tests/engine/UndoSteps.h"
#include "tests/engine/LauncherTestEdit.h"

#include <set>

namespace te = tracktion::engine;

namespace launcher_model_tests
{
    // The second value is the end of the range, not its length.
    inline te::TimeRange seconds (double s, double e)
    {
        return { te::TimePosition::fromSeconds (s), te::TimePosition::fromSeconds (e) };
    }

    // The accessors ask the edit again on each call and keep no pointers. Undo and redo can
    // rebuild slots and clips, and one test replaces the edit itself, so a stored pointer could be
    // stale.
    class LauncherFixture : public launcher_test::EditFixture
    {
    protected:
        te::ClipSlotList& slots (int t)         { return track (t).getClipSlotList(); }
        te::ClipSlot* slot (int t, int i)       { return slots (t).getSlot (i); }
        te::SceneList& scenes()                 { return edit->getSceneList(); }

        /** A new MIDI clip tree with a name, for a slot. */
        static juce::ValueTree midiClipState (const juce::String& name)
        {
            // The tree belongs to no edit yet, so its properties are set without an undo manager.
            // It carries no id.
            juce::ValueTree v (te::IDs::MIDICLIP);
            v.setProperty (te::IDs::name, name, nullptr);
            v.setProperty (te::IDs::length, 2.0, nullptr);
            return v;
        }

        /** The clip names of a track's slots, "-" for an empty slot. */
        juce::StringArray slotNames (int t)
        {
            // One entry per row, in row order. Comparing names instead of pointers still works
            // after undo and redo have rebuilt the clips.
            juce::StringArray names;
            for (auto* s : slots (t).getClipSlots())
                names.add (s->getClip() != nullptr ? s->getClip()->getName() : juce::String ("-"));
            return names;
        }

        juce::StringArray sceneNames()
        {
            // A scene that was never named gives an empty text, so the list's length is the number
            // of scenes.
            juce::StringArray names;
            for (auto* s : scenes().getScenes())
                names.add (s->name.get());
            return names;
        }
    };

//==============================================================================
class EngineLauncherSlots : public LauncherFixture {};

// Growing the scene list grows the slots of both tracks, but growing one track's slots adds no
// scene.
TEST_F (EngineLauncherSlots, ScenesAndSlotsGrowTogetherWithIdsThroughUndo)
{
    EXPECT_EQ (scenes().getNumScenes(), 0);
    EXPECT_EQ (slots (0).getNumSlots(), 0);
    EXPECT_FALSE (scenes().getState().isValid()) << "no tree until the first scene";

    // The lines after this call count on all three steps being in place again once the undo and
    // redo are over.
    undo_steps::runUndoRedo (edit->state, edit->getUndoManager(), {
        { "three scenes", [&] { scenes().ensureNumberOfScenes (3); } },
        { "name one", [&] { scenes().getScene (1)->name = "Verse"; } },
        { "more slots on one track", [&] { slots (1).ensureNumberOfSlots (5); } },
    }, [&]
    {
        // Track 0 got its 3 slots from the scenes alone. Track 1 had 3 as well and was then raised
        // to 5, which leaves the scene count and track 0 as they were.
        EXPECT_EQ (sceneNames(), juce::StringArray ({ "", "Verse", "" }));
        EXPECT_EQ (slots (0).getNumSlots(), 3);
        EXPECT_EQ (slots (1).getNumSlots(), 5);
    });

    EXPECT_EQ (scenes().getNumScenes(), 3);
    EXPECT_EQ (sceneNames()[1], "Verse");

    // Every slot is an item of the edit: a distinct id, found again by it, at its row.
    std::set<te::EditItemID> ids;
    // The tracks have different slot counts here, 3 and 5, so a lookup that mixed up the two lists
    // would show.
    for (int t = 0; t < 2; ++t)
    {
        for (auto* s : slots (t).getClipSlots())
        {
            ASSERT_TRUE (s->itemID.isValid());
            // The id is kept both in the object and in its tree, and the two must agree for the
            // slot to be found again after a rebuild.
            EXPECT_EQ (te::EditItemID::fromID (s->state), s->itemID);
            EXPECT_EQ (slots (t).findSlotForID (s->itemID), s);
            EXPECT_EQ (te::findClipSlotForID (*edit, s->itemID), s);
            // The index is the slot's current row in its own track's list.
            EXPECT_EQ (s->getIndex(), slots (t).getClipSlots().indexOf (s));
            EXPECT_EQ (&s->track, &track (t));
            ids.insert (s->itemID);
        }
    }
    // The set drops repeated ids, so two slots sharing one, even on different tracks, would leave
    // fewer than 8.
    EXPECT_EQ ((int) ids.size(), 3 + 5);
    // The list's own search covers just its track, while findClipSlotForID covers the whole edit.
    // Both answer null for an id that is not a slot of theirs.
    EXPECT_EQ (slots (0).findSlotForID (slot (1, 4)->itemID), nullptr) << "another track's slot";
    EXPECT_EQ (te::findClipSlotForID (*edit, track (0).itemID), nullptr) << "a track is not a slot";

    // Undo all: the lists follow the tree back to nothing.
    while (edit->getUndoManager().canUndo())
        edit->undo();
    EXPECT_EQ (scenes().getNumScenes(), 0);
    EXPECT_EQ (slots (0).getNumSlots(), 0);
    // The container tree goes as well, so a track whose slots were undone does not keep an empty
    // CLIPSLOTS child.
    EXPECT_FALSE (track (0).state.getChildWithName (te::IDs::CLIPSLOTS).isValid());
}

// The ensure calls stop at the limit without an error, while the insert calls return null. A
// caller that needs the exact number has to check the count or the result.
TEST_F (EngineLauncherSlots, AtMost512ScenesAndSlots)
{
    scenes().ensureNumberOfScenes (600);
    EXPECT_EQ (scenes().getNumScenes(), te::SceneList::maxNumScenes);
    EXPECT_EQ (te::SceneList::maxNumScenes, 512);
    // The limit reaches the tracks through the scenes: 600 were asked for, and the track has 512
    // slots like the scene list.
    EXPECT_EQ (slots (0).getNumSlots(), 512);

    EXPECT_EQ (scenes().insertScene (0), nullptr) << "full";
    // Track 1 was filled along with the scenes, so index 512 is the position right after its last
    // slot and would be valid if there were room.
    EXPECT_EQ (slots (1).insertSlot (512), nullptr);
    slots (1).ensureNumberOfSlots (1000);
    EXPECT_EQ (slots (1).getNumSlots(), 512);
    EXPECT_EQ (scenes().getNumScenes(), 512);
}

TEST_F (EngineLauncherSlots, ClipsMoveBetweenArrangementAndSlotsAsTheSameObject)
{
    // The Ptr holds a reference of its own, which keeps the clip alive while it is taken from one
    // owner and given to the next.
    te::Clip::Ptr clip = track (0).insertNewClip (te::TrackItem::Type::midi, "Loop", seconds (1.0, 3.0));
    ASSERT_NE (clip, nullptr);
    scenes().ensureNumberOfScenes (2);
    // Leaves the steps below alone in the history. Otherwise the clip's creation and the scenes
    // would lie in it too and could be undone.
    edit->getUndoManager().clearUndoHistory();

    EXPECT_EQ (clip->getClipSlot(), nullptr);
    // Launch handle and follow actions exist only while a clip sits in a slot, so callers must
    // test both for null.
    EXPECT_EQ (clip->getLaunchHandle(), nullptr) << "an arrangement clip is not launched";
    EXPECT_EQ (clip->getFollowActions(), nullptr);

    undo_steps::runUndoRedo (edit->state, edit->getUndoManager(), {
        { "into a slot", [&] { EXPECT_TRUE (slot (0, 1)->setClip (clip.get())); } },
        { "to another track's slot", [&] { EXPECT_TRUE (slot (1, 0)->setClip (clip.get())); } },
    }, [&]
    {
        // Moving does not copy: pointer and id stay the same. The first slot is left empty, since
        // a clip has one owner at a time.
        EXPECT_EQ (slot (1, 0)->getClip(), clip.get()) << "the same object moved";
        EXPECT_EQ (slot (0, 1)->getClip(), nullptr);
        EXPECT_EQ (track (0).getNumClips(), 0);
        EXPECT_EQ (clip->getClipSlot(), slot (1, 0));
        // getTrack and getClipTrack differ for a slot clip. Code that asks for the arrangement's
        // track must use getClipTrack and handle null.
        EXPECT_EQ (clip->getTrack(), &track (1)) << "a slot clip belongs to its slot's track";
        EXPECT_EQ (clip->getClipTrack(), nullptr) << "but not to its arrangement";
        EXPECT_EQ (edit->findClipForID (clip->itemID), clip.get());
    });

    // After undo and redo the objects are rebuilt from the tree.
    auto* inSlot = slot (1, 0)->getClip();
    // Fetched again through the slot, because clip may now point to an object that is no longer
    // the one in the edit.
    ASSERT_NE (inSlot, nullptr);
    EXPECT_EQ (inSlot->getName(), "Loop");
    EXPECT_EQ (inSlot->getClipSlot(), slot (1, 0));

    auto handle = inSlot->getLaunchHandle();
    ASSERT_NE (handle, nullptr);
    // Asking twice must give the same handle, or a play made through one would not be seen through
    // the other.
    EXPECT_EQ (inSlot->getLaunchHandle(), handle) << "one shared handle per clip";
    EXPECT_NE (inSlot->getFollowActions(), nullptr);

    // Back to the arrangement: no launch state there.
    te::Clip::Ptr keep (inSlot);
    // keep holds a reference during the move. The raw pointer is still used afterwards, and the
    // slot gives up its hold on the clip here.
    ASSERT_TRUE (inSlot->moveTo (track (0)));
    EXPECT_TRUE (track (0).containsClip (inSlot));
    EXPECT_EQ (slot (1, 0)->getClip(), nullptr);
    EXPECT_EQ (inSlot->getClipSlot(), nullptr);
    // The local handle still exists, but the clip no longer gives one out.
    EXPECT_EQ (inSlot->getLaunchHandle(), nullptr);
}

// The slot is driven first through the ClipOwner interface and then directly, and both ways keep
// to one clip at most.
TEST_F (EngineLauncherSlots, ASlotHoldsOneClipAndRefusesOtherKinds)
{
    scenes().ensureNumberOfScenes (1);
    auto* s = slot (0, 0);

    // Filled like any clip owner (a track's arrangement takes the same calls).
    te::ClipOwner& owner = *s;
    auto* first = owner.insertClipWithState (midiClipState ("First"));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (owner.getClips().getFirst(), first);
    // The clip's tree is a child of the slot's tree; that parent link is where the ownership is
    // stored.
    EXPECT_EQ (first->state.getParent(), owner.getClipOwnerState());
    // The handle is shared, so it can be asked about its state after the clip has gone.
    auto firstHandle = first->getLaunchHandle();
    // Plays at once, so that the stopped state found later can only come from the replacement.
    firstHandle->play (std::nullopt);
    // Copied out now, because first points to a clip that the next insertion removes.
    const auto firstID = first->itemID;

    // A copy of a clip already in the edit gets a new id; it replaces the slot's clip,
    // which stops at once (and, held by nobody, is gone).
    auto copy = first->state.createCopy();
    copy.setProperty (te::IDs::name, "Second", nullptr);
    // copy still carries the first clip's id at this point. A ValueTree is a reference to shared
    // data, so the new id given on insertion can be read back through copy below.
    auto* second = s->insertClipWithState (copy);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second->itemID, firstID);
    EXPECT_EQ (te::EditItemID::fromID (copy), second->itemID);
    EXPECT_EQ (s->getClips().size(), 1);
    EXPECT_EQ (s->getClip()->getName(), "Second");
    EXPECT_EQ (firstHandle->getPlayingStatus(), te::LaunchHandle::PlayState::stopped);

    // Slots refuse these arrangement-only kinds and unknown types with null. The refusal has to
    // come before the old clip is taken out: the check after the loop finds "Second" still there.
    for (auto type : { te::IDs::MARKERCLIP, te::IDs::CHORDCLIP, te::IDs::ARRANGERCLIP })
        EXPECT_EQ (s->insertClipWithState (juce::ValueTree (type)), nullptr) << type.toString();
    EXPECT_EQ (s->insertClipWithState (juce::ValueTree ("NOTACLIP")), nullptr);
    EXPECT_EQ (s->getClip()->getName(), "Second");

    // Null is a valid argument that empties the slot and counts as success.
    EXPECT_TRUE (s->setClip (nullptr));
    EXPECT_EQ (s->getClip(), nullptr);
    // The clip's tree is gone too, so nothing of it would be saved with the slot.
    EXPECT_EQ (s->state.getNumChildren(), 0);
}

// Scene rows and slot rows move together: an insert or delete in the scene list shifts the slots
// of each track that reaches that row.
TEST_F (EngineLauncherSlots, InsertingAndDeletingScenesMovesRowsOnEveryTrack)
{
    scenes().ensureNumberOfScenes (3);
    // Row i gets scene "s" plus i and clip 'A' + i, so after a shift it is visible that s1 and B
    // still share a row.
    for (int i = 0; i < 3; ++i)
    {
        scenes().getScene (i)->name = "s" + juce::String (i);
        ASSERT_NE (slot (0, i)->insertClipWithState (midiClipState (juce::String::charToString ((juce::juce_wchar) ('A' + i)))), nullptr);
    }

    // A track added later has no slots; rows that do not reach it leave it alone.
    auto late = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr);
    // This track joins after the scenes were made, so it starts with no slots, and the inserts
    // below give it none.
    ASSERT_NE (late, nullptr);
    EXPECT_EQ (late->getClipSlotList().getNumSlots(), 0);

    // Kept apart from the clip, which the last step deletes.
    auto handleA = slot (0, 0)->getClip()->getLaunchHandle();
    handleA->play (std::nullopt);
    edit->getUndoManager().clearUndoHistory();

    // With 3 scenes the valid positions are 0 to 3, where 3 appends. The same index 4 is accepted
    // further down, once there are 4 scenes.
    EXPECT_EQ (scenes().insertScene (4), nullptr) << "past the end";
    EXPECT_EQ (scenes().insertScene (-1), nullptr);

    // This time each step has its own expected result, picked by the step's index counted from 0,
    // in place of one check for the end state.
    undo_steps::runUndoRedo (edit->state, edit->getUndoManager(), {
        { "insert at row 1", [&] { EXPECT_NE (scenes().insertScene (1), nullptr); } },
        { "append", [&] { EXPECT_NE (scenes().insertScene (4), nullptr); } },
        { "delete row 0", [&] { scenes().deleteScene (*scenes().getScene (0)); } },
    }, {}, [&] (size_t step)
    {
        // Step 0 puts an empty row at 1 and moves s1/B and s2/C down by one. Step 1 adds a row at
        // the end. Step 2 removes s0 together with A, and the rest moves up.
        const std::vector<std::pair<juce::StringArray, juce::StringArray>> expected {
            { { "s0", "", "s1", "s2" }, { "A", "-", "B", "C" } },
            { { "s0", "", "s1", "s2", "" }, { "A", "-", "B", "C", "-" } },
            { { "", "s1", "s2", "" }, { "-", "B", "C", "-" } },
        };
        EXPECT_EQ (sceneNames(), expected[step].first) << step;
        EXPECT_EQ (slotNames (0), expected[step].second) << step;
        // Track 1 holds no clips but follows the rows all the same, while the late track stays at
        // 0.
        EXPECT_EQ (slots (1).getNumSlots(), sceneNames().size()) << step;
        EXPECT_EQ (late->getClipSlotList().getNumSlots(), 0) << step;
    });

    EXPECT_EQ (handleA->getPlayingStatus(), te::LaunchHandle::PlayState::stopped)
        << "a deleted row's clip stops at once";
}

// A clip's link to its slot must survive row changes and must be cleared when the track goes.
TEST_F (EngineLauncherSlots, AClipKnowsItsSlotAsRowsComeAndGoAndNotOnceItsTrackLeft)
{
    scenes().ensureNumberOfScenes (3);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE (slot (0, i)->insertClipWithState (midiClipState (juce::String::charToString ((juce::juce_wchar) ('A' + i)))), nullptr);

    // Every clip answers the slot that holds it, whatever row it has moved to.
    auto each = [this] (const char* when)
    {
        // Looks the slots up afresh on each pass, so it also works after undo and redo have
        // rebuilt them. Empty slots are skipped.
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < slots (t).getNumSlots(); ++i)
                if (auto* c = slot (t, i)->getClip())
                {
                    EXPECT_EQ (c->getClipSlot(), slot (t, i)) << when << " track " << t << " row " << i;
                    EXPECT_EQ (c->getTrack(), &track (t)) << when;
                }
    };

    // Track 0 starts as A, B, C. The insert gives -, A, B, C; deleting row 1 removes A and leaves
    // -, B, C. B is then in row 1, which is why the last step takes it from slot (0, 1).
    undo_steps::runUndoRedo (edit->state, edit->getUndoManager(), {
        { "insert at row 0", [&] { EXPECT_NE (scenes().insertScene (0), nullptr); } },
        { "delete row 1", [&] { scenes().deleteScene (*scenes().getScene (1)); } },
        { "move B to the other track", [&] { EXPECT_TRUE (slot (1, 0)->setClip (slot (0, 1)->getClip())); } },
    }, {}, [&] (size_t step) { each (std::to_string (step).c_str()); });
    each ("after undo and redo");

    // A clip held after its track was deleted is in no slot and on no track.
    auto* onOther = slot (1, 0)->getClip();
    ASSERT_NE (onOther, nullptr);
    // Without this reference nothing here would keep the clip alive through the deletion, and the
    // checks after it would read a dead object.
    te::Clip::Ptr held (onOther);
    edit->deleteTrack (&track (1));
    // Both links answer null instead of pointing to the deleted slot and track.
    EXPECT_EQ (held->getClipSlot(), nullptr);
    EXPECT_EQ (held->getTrack(), nullptr);
}

// Slots and scenes may differ in number. Growing the scenes tops each track up to the new count
// and does not insert rows into tracks that are already long enough.
TEST_F (EngineLauncherSlots, AppendingScenesLeavesSlotsPastTheLastSceneInTheirRows)
{
    // Slots reach further than the scenes: growing the scene list gives those rows their
    // scenes and moves no clip.
    slots (0).ensureNumberOfSlots (3);
    ASSERT_NE (slot (0, 0)->insertClipWithState (midiClipState ("A")), nullptr);
    // Row 2 lies past the 2 scenes made next. If appending a scene inserted a slot, C would move
    // down.
    ASSERT_NE (slot (0, 2)->insertClipWithState (midiClipState ("C")), nullptr);
    ASSERT_EQ (scenes().getNumScenes(), 0);

    scenes().ensureNumberOfScenes (2);
    EXPECT_EQ (scenes().getNumScenes(), 2);
    EXPECT_EQ (slotNames (0), juce::StringArray ({ "A", "-", "C" }));
    // Track 1 had no slots and gets 2, while track 0 keeps its 3.
    EXPECT_EQ (slots (1).getNumSlots(), 2);

    // Separates the second growth from the first, so that one undo takes back only the step from 2
    // to 4 scenes.
    edit->getUndoManager().beginNewTransaction();
    scenes().ensureNumberOfScenes (4);
    // Track 0 went from 3 slots to 4, so only one slot was added for the two new scenes.
    EXPECT_EQ (slotNames (0), juce::StringArray ({ "A", "-", "C", "-" }));
    edit->getUndoManager().undo();
    // The undo removes that one slot and not two: track 0 is back at 3 slots, still one more than
    // there are scenes.
    EXPECT_EQ (scenes().getNumScenes(), 2);
    EXPECT_EQ (slotNames (0), juce::StringArray ({ "A", "-", "C" }));
}

// The switch belongs to the track: setting it on track 0 leaves track 1 at its default, off.
TEST_F (EngineLauncherSlots, PlaySlotClipsSwitchIsStoredThroughUndo)
{
    EXPECT_FALSE (track (0).playSlotClips.get());

    undo_steps::runUndoRedo (edit->state, edit->getUndoManager(), {
        { "slot mode", [&] { track (0).playSlotClips = true; } },
    });

    // Read from the tree as well as from the cached value, since the tree is what gets saved.
    EXPECT_TRUE ((bool) track (0).state[te::IDs::playSlotClips]);
    EXPECT_TRUE (track (0).playSlotClips.get());
    EXPECT_FALSE (track (1).playSlotClips.get());
}

TEST_F (EngineLauncherSlots, SlotsScenesAndFollowActionsSurviveSaveAndLoad)
{
    scenes().ensureNumberOfScenes (2);
    scenes().getScene (0)->name = "Intro";
    auto* clip = slot (0, 1)->insertClipWithState (midiClipState ("Groove"));
    ASSERT_NE (clip, nullptr);
    // The values set here differ from the defaults of a new record, which are beats and 1 loop. A
    // load that lost them could not pass by accident.
    auto* fa = clip->getFollowActions();
    fa->addAction (te::FollowAction::trackNext, 2.0);
    fa->addAction (te::FollowAction::globalStop, 1.0);
    fa->setDurationType (te::FollowActionDurationType::loops);
    fa->setNumLoops (3.0);
    track (1).playSlotClips = true;

    // Foreign data in the launcher's trees is kept.
    slot (1, 0)->state.setProperty ("qorPadColour", "ff00ff00", nullptr);
    // Both additions go straight into the trees without undo, as data the launcher has no meaning
    // for. The extra child must not be counted as a scene after loading.
    scenes().getState().appendChild (juce::ValueTree ("QORSCENEMETA"), nullptr);

    // Ids are copied as values, because the slots and the clip are destroyed with the edit below.
    const auto slotIDs = std::pair { slot (0, 1)->itemID, slot (1, 0)->itemID };
    const auto clipID = clip->itemID;

    auto file = home().getChildFile ("songs/saved-deck.tracktionedit");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (file, false));
    // A deep copy, needed because the edit is about to go. It is taken after saving, so it
    // includes whatever saving may have changed in the tree.
    auto saved = edit->state.createCopy();
    auto id = edit->getProjectItemID();
    edit.reset();

    // Puts the loaded edit in the fixture's own member, so slot(), scenes() and the name helpers
    // read the loaded one from here on.
    edit = te::Edit::createEdit ({ *engine, te::loadEditFromFile (*engine, file, id), id });
    // Compares types, properties and children. The == of ValueTree would ask whether both refer to
    // the same data, which cannot hold for a copy.
    EXPECT_TRUE (edit->state.isEquivalentTo (saved));

    EXPECT_EQ (sceneNames(), juce::StringArray ({ "Intro", "" }));
    EXPECT_EQ (slotNames (0), juce::StringArray ({ "-", "Groove" }));
    EXPECT_EQ (slot (0, 1)->itemID, slotIDs.first);
    EXPECT_EQ (slot (1, 0)->itemID, slotIDs.second);
    EXPECT_EQ (slot (1, 0)->state["qorPadColour"].toString(), "ff00ff00");
    EXPECT_TRUE (scenes().getState().getChildWithName ("QORSCENEMETA").isValid());
    EXPECT_TRUE (track (1).playSlotClips.get());

    auto* loadedClip = slot (0, 1)->getClip();
    ASSERT_NE (loadedClip, nullptr);
    EXPECT_EQ (loadedClip->itemID, clipID);
    // The tree's type decides the class built on loading: a MIDICLIP must come back as a MidiClip
    // and not as some other clip.
    EXPECT_NE (dynamic_cast<te::MidiClip*> (loadedClip), nullptr);
    EXPECT_EQ (edit->findClipForID (clipID), loadedClip);

    auto actions = loadedClip->getFollowActions()->getActions();
    // ASSERT, because the two entries are indexed right after. Their order matters too and must be
    // the order in which they were added.
    ASSERT_EQ (actions.size(), 2u);
    EXPECT_EQ (actions[0].type, te::FollowAction::trackNext);
    EXPECT_DOUBLE_EQ (actions[0].weight, 2.0);
    EXPECT_EQ (actions[1].type, te::FollowAction::globalStop);
    EXPECT_EQ (loadedClip->getFollowActions()->getDurationType(), te::FollowActionDurationType::loops);
    EXPECT_DOUBLE_EQ (loadedClip->getFollowActions()->getNumLoops(), 3.0);
}

//==============================================================================
class EngineFollowActions : public LauncherFixture {};

// Takes one record from its defaults through edits and undo to the choice of an action and the
// length of the wait.
TEST_F (EngineFollowActions, RecordOnASlotClipThroughUndoAndWeightedChoice)
{
    scenes().ensureNumberOfScenes (1);
    auto* clip = slot (0, 0)->insertClipWithState (midiClipState ("Pad"));
    ASSERT_NE (clip, nullptr);
    // Keeps the clip's insertion out of the history. Were it undone and redone, the clip would be
    // rebuilt, and the raw pointers clip and fa used below would be stale.
    edit->getUndoManager().clearUndoHistory();

    auto* fa = clip->getFollowActions();
    ASSERT_NE (fa, nullptr);
    EXPECT_EQ (clip->getFollowActions(), fa);
    EXPECT_EQ (fa->getNumActions(), 0);
    EXPECT_EQ (fa->getDurationType(), te::FollowActionDurationType::beats);
    EXPECT_DOUBLE_EQ (fa->getBeats().inBeats(), 0.0);
    EXPECT_DOUBLE_EQ (fa->getNumLoops(), 1.0);
    // With no actions there is nothing to pick, so the result is an empty optional and not
    // FollowAction::none.
    EXPECT_FALSE (fa->chooseAction (0.5).has_value()) << "no actions";

    // The first action is added without a weight and gets 1. The retype step changes only the type
    // at index 2, whose weight stays 0. The last step sets beats but leaves the duration type at
    // loops.
    undo_steps::runUndoRedo (edit->state, edit->getUndoManager(), {
        { "first action", [&] { fa->addAction (te::FollowAction::trackNext); } },
        { "more actions", [&] { fa->addAction (te::FollowAction::globalStop, 3.0);
                                fa->addAction (te::FollowAction::trackAny, 0.0); } },
        { "retype", [&] { fa->setAction (2, te::FollowAction::otherGroupAny); } },
        { "loops", [&] { fa->setDurationType (te::FollowActionDurationType::loops); fa->setNumLoops (2.0); } },
        { "beats", [&] { fa->setBeats (te::BeatDuration::fromBeats (6.0)); } },
    });

    ASSERT_EQ (fa->getNumActions(), 3);
    EXPECT_EQ (fa->getActions()[2].type, te::FollowAction::otherGroupAny);
    // The type is stored by name, the same text that followActionFromString reads.
    EXPECT_EQ (clip->state.getChildWithName (te::IDs::FOLLOWACTIONS).getChild (0)[te::IDs::followActionType].toString(),
               "trackNext");

    // Weights 1, 3 and 0 share 0..1 as [0, 0.25) and [0.25, 1]; weight 0 is never chosen.
    const std::vector<std::pair<double, te::FollowAction>> choices {
        { 0.0, te::FollowAction::trackNext },   { 0.2499, te::FollowAction::trackNext },
        { 0.25, te::FollowAction::globalStop }, { 0.9, te::FollowAction::globalStop },
        { 1.0, te::FollowAction::globalStop },  { 7.0, te::FollowAction::globalStop },
        { -1.0, te::FollowAction::trackNext } };
    // The weights add up to 4 and the first action owns the first 1 of it: 0.2499 × 4 is just
    // below 1, and 0.25 × 4 reaches it, so the limit belongs to the second. Values outside 0..1
    // act like the nearer end, so 7.0 gives globalStop and not the action with weight 0 behind it.
    for (auto& [r, expected] : choices)
        EXPECT_EQ (fa->chooseAction (r), expected) << r;

    // Loops: the loop count times the clip's loop; beats: the beats themselves.
    EXPECT_DOUBLE_EQ (fa->getDuration (te::BeatDuration::fromBeats (8.0)).inBeats(), 16.0);
    // Both settings are kept side by side and the type selects one. As loops the wait was 2 × 8 =
    // 16 beats; as beats it is the stored 6, and the loop length passed in plays no part.
    fa->setDurationType (te::FollowActionDurationType::beats);
    EXPECT_DOUBLE_EQ (fa->getDuration (te::BeatDuration::fromBeats (8.0)).inBeats(), 6.0);

    // With weights of 0 throughout there is no total to share out, so the record behaves as if it
    // were empty although it still has three actions.
    fa->setWeight (0, 0.0);
    fa->setWeight (1, 0.0);
    EXPECT_FALSE (fa->chooseAction (0.5).has_value()) << "all weights 0";

    // Removing an action moves the later ones down, so an index held by a caller is no longer
    // valid afterwards: globalStop goes from 1 to 0.
    fa->removeAction (0);
    EXPECT_EQ (fa->getActions()[0].type, te::FollowAction::globalStop);
    fa->removeAllActions();
    EXPECT_EQ (fa->getNumActions(), 0);
}

} // namespace launcher_model_tests
