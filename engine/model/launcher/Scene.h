#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class SceneList;

/** One scene of the launcher ("SCENE" in the edit's "SCENES"): a row of slots, slot i of
    every track for scene i. Its name is written through the cached value, with the
    edit's undo manager; a new scene has an empty name. */
class Scene
{
public:
    Scene (const juce::ValueTree&, SceneList&);

    juce::ValueTree state;
    SceneList& sceneList;
    juce::CachedValue<juce::String> name;

    /** The scene's row, or -1 once it has left the list. */
    int getIndex() const;
    juce::UndoManager* getUndoManager() const;

    JUCE_DECLARE_NON_COPYABLE (Scene)
};

} // namespace tracktion::engine
