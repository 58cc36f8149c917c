/*
 * Mirrors the plug-in children of one tree as an ordered list of objects. Insertions and moves
 * edit only the tree, through the undo manager; the listener callbacks then call rebuild, which
 * fetches the objects from the plug-in cache. Undo and redo therefore update the list by the same
 * path. A shared counter, valuesMoved, is handed to the plug-ins and raised whenever the list is
 * rebuilt or released.
 */
#include "PluginList.h"
#include "Edit.h"
#include "Engine.h"
#include "PluginCache.h"
#include "PluginIdentifiers.h"
#include "Track.h"
#include "clips/Clip.h"

namespace tracktion::engine
{

PluginList::PluginList (Edit& e) : edit (e) {}

PluginList::~PluginList()
{
    state.removeListener (this);
}

void PluginList::initialise (const juce::ValueTree& parentState)
{
    // Leaves the old tree before taking the new one, so only one is followed. Switching trees
    // reports no added children, hence the explicit rebuild.
    state.removeListener (this);
    state = parentState;
    state.addListener (this);
    rebuild();
}

void PluginList::releaseObjects()
{
    state.removeListener (this);
    plugins.clear();
    valuesMoved->fetch_add (1);
}

bool PluginList::isPluginState (const juce::ValueTree& v)
{
    return v.hasType (IDs::PLUGIN);
}

void PluginList::rebuild()
{
    juce::ReferenceCountedArray<Plugin> fresh;
    for (const auto& c : state)
        if (isPluginState (c))
            if (auto p = edit.getPluginCache().getOrCreatePluginFor (c))
                fresh.add (p);
    // The old objects are held until fresh goes out of scope, so a plug-in in both lists is not
    // released in between.
    plugins.swapWith (fresh);

    for (auto* p : plugins)
        p->joinValuesMovedList (valuesMoved);

    valuesMoved->fetch_add (1);
}

juce::Array<Plugin*> PluginList::getPlugins() const
{
    juce::Array<Plugin*> result;
    for (auto* p : plugins)
        result.add (p);
    return result;
}

int PluginList::indexOf (const Plugin* p) const noexcept
{
    for (int i = 0; i < plugins.size(); ++i)
        if (plugins.getUnchecked (i) == p)
            return i;
    return -1;
}

int PluginList::getMaximumNumberOfPlugins() const
{
    auto limits = edit.engine.getEngineBehaviour().getEditLimits();
    if (Track::isTrackState (state))
        return limits.maxPluginsOnTrack;
    if (Clip::isClipState (state))
        return limits.maxPluginsOnClip;
    if (state.hasType (IDs::MASTERPLUGINS))
        return limits.maxNumMasterPlugins;
    return limits.maxPluginsOnTrack;
}

bool PluginList::canInsertPlugin (const Plugin& p) const
{
    if (! state.isValid())
        return false;
    if (Clip::isClipState (state) && ! const_cast<Plugin&> (p).canBeAddedToClip())
        return false;
    // A plug-in already in the list passes even when the list is full, because moving it does not
    // raise the count.
    return contains (&p) || size() < getMaximumNumberOfPlugins();
}

int PluginList::stateIndexForInsert (int pluginIndex) const
{
    // Before the plug-in now at that position; otherwise after the last plug-in, or, in
    // a list without plug-ins, before the children that follow plug-ins in a track.
    if (pluginIndex >= 0 && pluginIndex < plugins.size())
        return state.indexOf (plugins.getUnchecked (pluginIndex)->state);

    // List positions and tree positions can differ, since other children may share the tree. With
    // two plug-ins followed by an LFOS child, an append gives 2, just ahead of LFOS.
    int lastPlugin = -1;
    for (int i = 0; i < state.getNumChildren(); ++i)
        if (isPluginState (state.getChild (i)))
            lastPlugin = i;
    if (lastPlugin >= 0)
        return lastPlugin + 1;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        auto t = state.getChild (i).getType();
        if (t == IDs::OUTPUTDEVICES || t == IDs::LFOS)
            return i;
    }
    return -1;
}

Plugin::Ptr PluginList::insertPlugin (const Plugin::Ptr& plugin, int index, SelectionManager*)
{
    if (plugin == nullptr || ! canInsertPlugin (*plugin))
        return {};

    auto* um = &edit.getUndoManager();
    auto pluginState = plugin->state;

    if (pluginState.getParent() == state)
    {
        // A move within this list.
        auto from = state.indexOf (pluginState);
        // The index counts positions without the moved plug-in. To move A in A, B, C with index 1,
        // the others are B, C, so the target is C at 2. Taking A out from 0 shifts C down, so the
        // target becomes 1 and the result is B, A, C.
        auto others = plugins;
        others.removeObject (plugin.get());
        int to = (index >= 0 && index < others.size()) ? state.indexOf (others[index]->state)
                                                       : stateIndexForInsert (-1);
        if (to < 0) to = state.getNumChildren() - 1;
        if (to > from) --to;
        if (to != from)
            state.moveChild (from, to, um);
        return plugin;
    }

    // A tree can have only one parent, so it leaves the old one first; with both steps in the undo
    // manager, undo can put it back there.
    if (auto oldParent = pluginState.getParent(); oldParent.isValid())
        oldParent.removeChild (pluginState, um);

    // The child-added callback runs inside this call, so a list that follows its tree already
    // holds the plug-in on return. An index of -1 appends.
    state.addChild (pluginState, stateIndexForInsert (index), um);
    return plugin;
}

Plugin::Ptr PluginList::insertPlugin (const juce::ValueTree& pluginState, int index)
{
    if (auto p = edit.getPluginCache().getOrCreatePluginFor (pluginState))
        return insertPlugin (p, index);
    return {};
}

void PluginList::flushPluginStateToValueTree()
{
    // Writes each plug-in's state whether or not it was marked as needing a flush.
    for (auto* p : plugins)
        p->flushPluginStateToValueTree();
}

void PluginList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Callbacks also come from deeper levels, such as a curve added inside a plug-in; only direct
    // plug-in children alter this list.
    if (parent == state && isPluginState (child))
        rebuild();
}

void PluginList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == state && isPluginState (child))
        rebuild();
}

void PluginList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // The callback gives no child to check, so any reordering of direct children rebuilds, even
    // one among other types.
    if (parent == state)
        rebuild();
}

} // namespace tracktion::engine
