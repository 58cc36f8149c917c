#pragma once

#include "MacroParameterElement.h"
#include "RackConnection.h"

#include <juce_graphics/juce_graphics.h>

namespace tracktion::engine
{

/** A rack type: plug-ins placed at (x, y) in 0..1, the wires between their pins, and its
    macros. A view over its "RACK" tree in the edit's "RACKS":
        RACK (id, name, …)
          PLUGININSTANCE (x, y) → PLUGIN
          CONNECTION (src, srcPin, dst, dstPin)
          MACROPARAMETERS → MACROPARAMETER (id, name, value)
    Every change goes through the edit's undo manager; the objects follow the tree (undo,
    redo, load), and children it does not know are kept. Rack instances on tracks refer to
    it by its id. */
class RackType : public juce::ReferenceCountedObject,
                 public MacroParameterElement
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RackType>;

    RackType (Edit&, const juce::ValueTree&);
    ~RackType() override;

    juce::ValueTree state;
    const EditItemID rackID;

    /** The name a new rack type gets. */
    static juce::String getDefaultName()                { return "Rack"; }
    juce::String getName() const override;
    void setName (const juce::String&);

    //==============================================================================
    /** The rack's plug-ins in stored order. */
    juce::Array<Plugin*> getPlugins() const;
    Plugin::Ptr getPluginForID (EditItemID) const;
    bool containsPlugin (const Plugin*) const;

    /** Whether a plug-in may go into a rack: not null, not a rack instance (racks do not
        nest), and one that allows it (Plugin::canBeAddedToRack). */
    static bool isPluginAllowed (const Plugin::Ptr&);

    /** Adds a plug-in at a position (0..1 each way); it leaves any list it was in. With
        canAutoConnect it is wired from the rack's input to its output on every pin they
        share. Refused (false) for a plug-in not allowed or already in this rack. */
    bool addPlugin (const Plugin::Ptr&, juce::Point<float> position, bool canAutoConnect);
    /** Takes a plug-in and every wire touching it out of the rack. */
    void removePlugin (const Plugin::Ptr&);

    juce::Point<float> getPluginPosition (const Plugin::Ptr&) const;
    void setPluginPosition (const Plugin::Ptr&, juce::Point<float>);

    //==============================================================================
    /** The rack's input and output pins: MIDI, left, right. */
    static constexpr int numRackPins = 3;
    /** Pins of an end as a source or destination (the null id: the rack's own). */
    int getNumOutputPins (EditItemID source) const;
    int getNumInputPins (EditItemID dest) const;

    /** The wires in stored order. */
    std::vector<RackConnection> getConnections() const;
    /** Adds a wire. Refused (false) for an unknown end, a pin the end lacks, a wire that
        exists, a plug-in wired to itself or a wire that would close a loop. */
    bool addConnection (EditItemID source, int sourcePin, EditItemID dest, int destPin);
    /** Removes a wire; answers whether it existed. */
    bool removeConnection (EditItemID source, int sourcePin, EditItemID dest, int destPin);
    /** The distinct ends fed from an end, in stored order (the null id: the output). */
    juce::Array<EditItemID> getPluginsWhichTakeInputFrom (EditItemID source) const;

    /** The wiring as the render graph runs it: plug-ins in processing order and the
        wires between them (see RackWiredGraph). */
    RackWiredGraph getWiredGraph() const;

    //==============================================================================
    /** Writes every plug-in's live state into the tree. */
    void flushStateToValueTree();
    /** A copy of the rack's tree; without automation the plug-ins' and macros' curves are
        left out. */
    juce::ValueTree createStateCopy (bool includeAutomation);

    juce::Array<Plugin*> getMacroTargetPlugins() const override { return getPlugins(); }

    /** Called as the type's tree leaves the edit (an undo, a delete): the macros stop
        driving the plug-ins' parameters and the type stops following its tree. A render
        graph that still runs the type keeps it whole until it goes; a tree that comes
        back gets a new object. */
    void leaveEdit();

    /** A new "RACK" tree with an id of the edit and the default name. */
    static juce::ValueTree createEmptyState (Edit&);

    //==============================================================================
    /** Something a caller derives from the rack and keeps with it (the workstation's
        cache of its chains): the rack owns it, so it goes with the rack; the caller keeps
        it in step with the tree. Message thread. */
    struct CallerCache
    {
        virtual ~CallerCache() = default;
    };

    CallerCache* getCallerCache() const noexcept                   { return callerCache.get(); }
    void setCallerCache (std::unique_ptr<CallerCache> cache) const  { callerCache = std::move (cache); }

private:
    juce::ReferenceCountedArray<Plugin> plugins;
    mutable std::unique_ptr<CallerCache> callerCache;

    void rebuildPlugins();
    juce::ValueTree findConnection (const RackConnection&) const;
    juce::ValueTree findInstanceFor (const Plugin&) const;
    bool isKnownEnd (EditItemID) const;
    int getNumPins (EditItemID, bool inputs) const;
    bool canReach (EditItemID from, EditItemID to) const;
    juce::UndoManager* getUndoManager() const;

    /** Rebuilds the plug-ins when a plug-in place comes, goes or moves. */
    struct PluginWatcher : private juce::ValueTree::Listener
    {
        explicit PluginWatcher (RackType&);
        ~PluginWatcher() override;
        RackType& rack;

    private:
        bool isPluginPlace (const juce::ValueTree& parent, const juce::ValueTree& child) const;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    };
    std::unique_ptr<PluginWatcher> watcher;

    JUCE_DECLARE_NON_COPYABLE (RackType)
};

} // namespace tracktion::engine
