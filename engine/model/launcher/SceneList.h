#pragma once

#include "RowObjectList.h"
#include "Scene.h"

namespace tracktion::engine
{
class Edit;

/** The launcher's scenes: the "SCENE" children of the edit's "SCENES" child, in row
    order. The child is made (through the edit's undo manager) with the first scene. Scenes
    and the tracks' slot lists move together: inserting or deleting a scene inserts or
    deletes that row's slot on every audio track. The list rebuilds itself when the tree
    changes. */
class SceneList : private juce::ValueTree::Listener
{
public:
    explicit SceneList (Edit&);
    ~SceneList() override;

    Edit& edit;

    static constexpr int maxNumScenes = 512;

    juce::Array<Scene*> getScenes() const           { return scenes.getArray(); }
    int getNumScenes() const noexcept               { return scenes.size(); }
    /** The scene at an index, or null outside the list. */
    Scene* getScene (int index) const noexcept      { return scenes.get (index); }
    /** A scene's index, or -1 when it is not in the list. */
    int indexOf (const Scene& s) const noexcept     { return scenes.indexOf (&s); }

    /** Appends scenes until there are at least this many (at most maxNumScenes), and gives
        every audio track a slot for each; no slot moves (a track's slots past the old last
        scene stay in their rows). */
    void ensureNumberOfScenes (int);

    /** Inserts a scene before an index (the end: index = the number of scenes); every
        audio track with slots up to that row gets an empty slot there, the later slots
        moving down a row. Null when the index lies outside 0..size or the list is full. */
    Scene* insertScene (int index);

    /** Removes a scene and that row's slot, with its clip, from every audio track. */
    void deleteScene (Scene&);

    /** The "SCENES" tree, invalid while the edit has none. */
    juce::ValueTree getState() const;

private:
    RowObjectList<Scene> scenes;

    juce::ValueTree getOrCreateState();
    void rebuildScenes();

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void sceneTreeChanged (const juce::ValueTree& parent, const juce::ValueTree& child);

    JUCE_DECLARE_NON_COPYABLE (SceneList)
};

} // namespace tracktion::engine
