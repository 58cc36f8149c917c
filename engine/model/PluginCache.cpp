/*
 * Makes plug-in objects and keeps a counted reference to each, so that asking again for the same
 * tree gives the same object. Lookups go by tree node or by id, and misses in getOrCreatePluginFor
 * lead to create. After enough misses, objects that only the cache holds and whose trees have no
 * parent are dropped.
 */
#include "PluginCache.h"
#include "Edit.h"
#include "Engine.h"
#include "PluginIdentifiers.h"
#include "PluginManager.h"

namespace tracktion::engine
{

PluginCache::PluginCache (Edit& e) : edit (e) {}

PluginCache::~PluginCache()
{
    active.clear();
}

Plugin::Ptr PluginCache::create (const juce::ValueTree& v, bool isNew)
{
    // A failed creation is not remembered, so the next request for the same tree tries again.
    auto p = edit.engine.getPluginManager().createPlugin (edit, v, isNew);
    if (p != nullptr)
        active.add (p);
    return p;
}

Plugin::Ptr PluginCache::createNewPlugin (juce::Identifier type, const juce::PluginDescription& desc)
{
    juce::ValueTree v (IDs::PLUGIN);
    v.setProperty (IDs::type, type.toString(), nullptr);
    edit.createNewItemID().writeID (v, nullptr);

    if (desc.name.isNotEmpty())
    {
        // A hosted plug-in's tree names what to load.
        v.setProperty (IDs::name, desc.name, nullptr);
        v.setProperty (IDs::manufacturer, desc.manufacturerName, nullptr);
        // Stored as hexadecimal text: an id of 255 becomes "ff".
        v.setProperty (IDs::uniqueId, juce::String::toHexString (desc.uniqueId), nullptr);
        v.setProperty (IDs::filename, desc.fileOrIdentifier, nullptr);
        v.setProperty (IDs::pluginFormat, desc.pluginFormatName, nullptr);
        v.setProperty (IDs::isInstrument, desc.isInstrument, nullptr);
    }

    return create (v, true);
}

Plugin::Ptr PluginCache::createNewPlugin (const juce::ValueTree& pluginState)
{
    // Copying a ValueTree shares its node, so a new id is also written into the caller's tree.
    auto v = pluginState;
    if (EditItemID::fromID (v).isInvalid())
        edit.createNewItemID().writeID (v, nullptr);
    return create (v, true);
}

Plugin::Ptr PluginCache::getPluginFor (const juce::ValueTree& v) const
{
    for (auto* p : active)
        if (p->state == v)
            return p;
    return {};
}

Plugin::Ptr PluginCache::getPluginFor (EditItemID id) const
{
    // An object whose tree has no parent is not found by id, though the lookup by tree still finds
    // it.
    for (auto* p : active)
        if (p->itemID == id && p->state.getParent().isValid())
            return p;
    return {};
}

Plugin::Ptr PluginCache::getOrCreatePluginFor (const juce::ValueTree& v)
{
    if (! v.isValid())
        return {};

    if (auto existing = getPluginFor (v))
        return existing;

    // Counts misses only: the 257th since the last purge triggers the next one, before the new
    // object is added.
    if (++callsSincePurge > 256)
        purgeUnused();

    return create (v, false);
}

juce::Array<Plugin*> PluginCache::getPlugins() const
{
    juce::Array<Plugin*> result;
    for (auto* p : active)
        result.add (p);
    return result;
}

void PluginCache::purgeUnused()
{
    callsSincePurge = 0;
    // Runs backwards, so a removal does not shift the entries still to be visited.
    for (int i = active.size(); --i >= 0;)
    {
        auto p = active.getUnchecked (i);
        // Trees held by the undo history keep no object alive: a redo makes a new one.
        // (Two references: the cache's and the local one.)
        if (p->getReferenceCount() == 2 && ! p->state.getParent().isValid())
            active.remove (i);
    }
}

} // namespace tracktion::engine
