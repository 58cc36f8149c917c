#pragma once

#include "Plugin.h"

namespace tracktion::engine
{
class Edit;
class SelectionManager;

/** The plug-ins of a track, a clip or the master: the "PLUGIN" children of a tree, in
    the order of the tree. It follows its tree: undo, redo and loads rebuild it. */
class PluginList : private juce::ValueTree::Listener
{
public:
    explicit PluginList (Edit&);
    ~PluginList() override;

    /** Starts following the "PLUGIN" children of a tree. */
    void initialise (const juce::ValueTree& parentState);
    void releaseObjects();

    const juce::ValueTree& getState() const noexcept    { return state; }

    int size() const noexcept                           { return plugins.size(); }
    Plugin* operator[] (int index) const noexcept       { return plugins[index].get(); }
    Plugin* const* begin() const noexcept               { return plugins.begin(); }
    Plugin* const* end() const noexcept                 { return plugins.end(); }
    juce::Array<Plugin*> getPlugins() const;
    int indexOf (const Plugin*) const noexcept;
    bool contains (const Plugin* p) const noexcept      { return indexOf (p) >= 0; }

    template <typename PluginType>
    PluginType* findFirstPluginOfType() const
    {
        for (auto* p : plugins)
            if (auto* t = dynamic_cast<PluginType*> (p))
                return t;
        return nullptr;
    }

    /** Inserts a plug-in at a position among the plug-ins (-1 or past the end: last),
        through the edit's undo manager. A plug-in already in another list is moved.
        Answers the plug-in, or null when the list is full or cannot take it. */
    Plugin::Ptr insertPlugin (const Plugin::Ptr&, int index, SelectionManager* = nullptr);
    /** Creates the plug-in for a stored state and inserts it. */
    Plugin::Ptr insertPlugin (const juce::ValueTree& pluginState, int index);

    /** Whether one more plug-in fits (the edit's limits for tracks, clips, the master). */
    bool canInsertPlugin (const Plugin&) const;
    int getMaximumNumberOfPlugins() const;

    /** Sends every plug-in's live state into its tree. */
    void flushPluginStateToValueTree();

    /** A count that moves whenever the list's plug-ins change or one of them moves its
        count of moved values (AutomatableEditItem::getValuesMovedStamp): while it stands,
        what was read of the plug-ins' counts stands. Compared, never read as a number. */
    juce::uint32 getValuesMovedStamp() const noexcept    { return valuesMoved->load(); }

    Edit& edit;

private:
    juce::ValueTree state;
    juce::ReferenceCountedArray<Plugin> plugins;
    const std::shared_ptr<std::atomic<juce::uint32>> valuesMoved = std::make_shared<std::atomic<juce::uint32>> (0);

    void rebuild();
    int stateIndexForInsert (int pluginIndex) const;
    static bool isPluginState (const juce::ValueTree&);

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { rebuild(); }

    JUCE_DECLARE_NON_COPYABLE (PluginList)
};

} // namespace tracktion::engine
