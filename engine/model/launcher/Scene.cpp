/*
 * Binds a scene's cached name to its tree and asks the owning list for its row and the edit's undo
 * manager.
 */
#include "Scene.h"
#include "SceneList.h"
#include "../Edit.h"

namespace tracktion::engine
{

Scene::Scene (const juce::ValueTree& v, SceneList& list)
    : state (v), sceneList (list)
{
    name.referTo (state, IDs::name, getUndoManager(), {});
}

int Scene::getIndex() const
{
    return sceneList.indexOf (*this);
}

juce::UndoManager* Scene::getUndoManager() const
{
    return &sceneList.edit.getUndoManager();
}

} // namespace tracktion::engine
