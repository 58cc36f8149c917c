#pragma once

#include "Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tracktion::engine
{
class Edit;

/** The edit's plug-in objects, one per plug-in tree. Lists ask it for the object of a
    tree, so a tree that leaves and comes back (undo, redo, a move) keeps its object. */
class PluginCache
{
public:
    explicit PluginCache (Edit&);
    ~PluginCache();

    /** A new plug-in of a type with a new id, not yet in any list. For hosted types the
        description names the plug-in. Null when the type cannot be made. */
    Plugin::Ptr createNewPlugin (juce::Identifier type, const juce::PluginDescription&);
    /** A new plug-in for a given state (given a new id when it has none). */
    Plugin::Ptr createNewPlugin (const juce::ValueTree& pluginState);

    /** The object of this tree: the existing one, or a new one made for it. */
    Plugin::Ptr getOrCreatePluginFor (const juce::ValueTree& pluginState);
    /** The object of this tree, or null. */
    Plugin::Ptr getPluginFor (const juce::ValueTree& pluginState) const;
    Plugin::Ptr getPluginFor (EditItemID) const;

    /** Every plug-in object the cache holds. */
    juce::Array<Plugin*> getPlugins() const;

    /** Drops the objects nothing else holds whose trees have left the edit. */
    void purgeUnused();

private:
    Edit& edit;
    juce::ReferenceCountedArray<Plugin> active;
    int callsSincePurge = 0;

    Plugin::Ptr create (const juce::ValueTree&, bool isNew);

    JUCE_DECLARE_NON_COPYABLE (PluginCache)
};

} // namespace tracktion::engine
