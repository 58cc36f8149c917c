/*
 * Edits the scene rows by changing the edit's value tree, then lets the tree's listener callbacks
 * bring the Scene objects in line. Those callbacks run inside the add or remove call, so code
 * after such a call already sees the new rows. Inserting and deleting also walk the audio tracks
 * so that their slots move with the scenes.
 */
#include "SceneList.h"
#include "ClipSlotList.h"
#include "LauncherIdentifiers.h"
#include "../AudioTrack.h"
#include "../Edit.h"

namespace tracktion::engine
{

SceneList::SceneList (Edit& e) : edit (e)
{
    // The listener reports later changes only, so scenes already in the tree are read here first.
    rebuildScenes();
    edit.state.addListener (this);
}

SceneList::~SceneList()
{
    edit.state.removeListener (this);
}

juce::ValueTree SceneList::getState() const
{
    return edit.state.getChildWithName (IDs::SCENES);
}

juce::ValueTree SceneList::getOrCreateState()
{
    return edit.state.getOrCreateChildWithName (IDs::SCENES, &edit.getUndoManager());
}

void SceneList::ensureNumberOfScenes (int minimumNumber)
{
    // A request for 600 scenes is cut to 512, for the tracks' slots as well.
    const int target = std::min (minimumNumber, maxNumScenes);

    // Rows are added below the last scene without moving a slot: a track whose slots
    // already reach a new row keeps its clips in them.
    for (int count = getNumScenes(); count < target; ++count)
    {
        auto parent = getOrCreateState();
        parent.addChild (juce::ValueTree (IDs::SCENE), scenes.childIndexForRow (parent, count), &edit.getUndoManager());

        // The added child should have become a row by now; if the count did not grow, further
        // children would not help either.
        if (getNumScenes() <= count)
            break;
    }

    for (auto* t : getAudioTracks (edit))
        t->getClipSlotList().ensureNumberOfSlots (target);
}

Scene* SceneList::insertScene (int index)
{
    const int numScenes = getNumScenes();

    if (index < 0 || index > numScenes || numScenes >= maxNumScenes)
        return nullptr;

    auto parent = getOrCreateState();
    // With the children SCENE, a foreign child, SCENE, row 1 goes in at child index 2 and row 2 at
    // index 3.
    const int childIndex = scenes.childIndexForRow (parent, index);

    juce::ValueTree sceneState (IDs::SCENE);
    parent.addChild (sceneState, childIndex, &edit.getUndoManager());

    // A track whose slots reach this row gets an empty slot there; one with fewer slots
    // has nothing below to move down.
    for (auto* t : getAudioTracks (edit))
    {
        auto& slots = t->getClipSlotList();

        // For index 3, a track with 3 slots gets one appended, while a track with 2 is left alone.
        if (slots.getNumSlots() >= index)
            slots.insertSlot (index);
    }

    return scenes.findForState (sceneState);
}

void SceneList::deleteScene (Scene& scene)
{
    // Read before anything is removed, because the slots are found by this row.
    const int index = scene.getIndex();

    if (index < 0)
        return;

    for (auto* t : getAudioTracks (edit))
    {
        auto& slots = t->getClipSlotList();

        if (auto* slot = slots.getSlot (index))
            slots.deleteSlot (*slot);
    }

    // Removing the child rebuilds the list, which destroys `scene` and its state member; this
    // second handle keeps the tree alive during the call. The caller's reference is dangling
    // afterwards.
    auto sceneState = scene.state;
    sceneState.getParent().removeChild (sceneState, &edit.getUndoManager());
}

//==============================================================================
void SceneList::rebuildScenes()
{
    scenes.rebuild (getState(), IDs::SCENE,
                    [this] (const juce::ValueTree& v) { return std::make_unique<Scene> (v, *this); });
}

void SceneList::sceneTreeChanged (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    // The whole "SCENES" child can come or go, for instance when undo takes back the first scene,
    // or a single child inside it can.
    const bool scenesChild = parent == edit.state && child.hasType (IDs::SCENES);
    const bool sceneChild = parent.hasType (IDs::SCENES) && parent.getParent() == edit.state;

    if (scenesChild || sceneChild)
        rebuildScenes();
}

void SceneList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    sceneTreeChanged (parent, child);
}

void SceneList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    sceneTreeChanged (parent, child);
}

void SceneList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent.hasType (IDs::SCENES) && parent.getParent() == edit.state)
        rebuildScenes();
}

//==============================================================================
SceneList& Edit::getSceneList()
{
    // Made on first use; it holds nothing the edit's tree does not.
    if (sceneList == nullptr)
        sceneList = std::make_shared<SceneList> (*this);

    return *sceneList;
}

} // namespace tracktion::engine
