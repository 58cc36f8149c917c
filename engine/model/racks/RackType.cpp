/*
 * Keeps a rack's plug-in objects in step with its tree and turns its stored wires into an order
 * the render graph can run. Edits write only to the tree through the undo manager; PluginWatcher
 * sees plug-in places change and calls rebuildPlugins, which refills the plugins array that the
 * lookups read. Wires are not cached: they are read from the tree's rows each time, with a null id
 * standing for the rack's own input or output. addConnection refuses bad wires, while
 * getWiredGraph filters the stored rows again, since a tree can arrive by other routes.
 */
#include "RackType.h"
#include "RackIdentifiers.h"
#include "RackInstance.h"
#include "../Edit.h"
#include "../PluginCache.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace tracktion::engine
{

namespace rack_type_detail
{
    // Wires are read from the tree only through here, so findConnection compares values converted
    // in the same way as those getConnections returns.
    static RackConnection readConnection (const juce::ValueTree& row)
    {
        return { EditItemID::fromProperty (row, IDs::src), checked::toInt (row[IDs::srcPin]),
                 EditItemID::fromProperty (row, IDs::dst), checked::toInt (row[IDs::dstPin]) };
    }

    // Works at every depth, on the tree it is given and without undo, so it is meant for a
    // detached copy. The tree is passed by value, but a ValueTree is a handle to shared data, so
    // the removals show in the caller's tree.
    static void removeCurves (juce::ValueTree v)
    {
        // Counts down because removing child i shifts the later ones, which have already been
        // visited.
        for (int i = v.getNumChildren(); --i >= 0;)
        {
            auto c = v.getChild (i);
            if (c.hasType (IDs::pluginCurve))
                v.removeChild (i, nullptr);
            else
                removeCurves (c);
        }
    }
}

//==============================================================================
RackType::RackType (Edit& e, const juce::ValueTree& v)
    : MacroParameterElement (e, v), state (v), rackID (itemID)
{
    // The listener reports only later changes, so the plug-ins already in the tree are picked up
    // here first.
    rebuildPlugins();
    watcher = std::make_unique<PluginWatcher> (*this);
}

RackType::~RackType()
{
    // The order matters: the caller's cache goes while the rack is still whole, the watcher stops
    // before anything it could refill is cleared, and the macros are released while the plug-ins
    // they drive are still held.
    callerCache.reset();
    watcher.reset();
    releaseMacroParameters();
    plugins.clear();
}

// Leaves the plugins array filled for a render graph that still holds the type. The destructor
// repeats both steps, so releaseMacroParameters has to accept a second call.
void RackType::leaveEdit()
{
    watcher.reset();
    releaseMacroParameters();
}

juce::ValueTree RackType::createEmptyState (Edit& edit)
{
    juce::ValueTree v (IDs::RACK);
    // The tree is not in the edit yet, so nothing here is undoable; appending it to the list later
    // is the single undo step.
    edit.createNewItemID().writeID (v, nullptr);
    v.setProperty (IDs::name, getDefaultName(), nullptr);
    return v;
}

juce::UndoManager* RackType::getUndoManager() const     { return &edit.getUndoManager(); }
juce::String RackType::getName() const                  { return state[IDs::name].toString(); }
void RackType::setName (const juce::String& n)          { state.setProperty (IDs::name, n, getUndoManager()); }

//==============================================================================
void RackType::rebuildPlugins()
{
    // Filled before the old array is replaced, so a plug-in found in both keeps a reference
    // throughout and is not destroyed in between. A place that yields no plug-in is skipped here
    // but stays in the tree.
    juce::ReferenceCountedArray<Plugin> fresh;
    for (const auto& place : state)
        if (place.hasType (IDs::PLUGININSTANCE))
            if (auto p = edit.getPluginCache().getOrCreatePluginFor (place.getChildWithName (IDs::PLUGIN)))
                fresh.add (p);

    plugins = fresh;
    // Has to follow the assignment above, as getMacroTargetPlugins answers from the plugins array.
    rebuildMacroAssignments();
}

juce::Array<Plugin*> RackType::getPlugins() const
{
    juce::Array<Plugin*> result;
    for (auto* p : plugins)
        result.add (p);
    return result;
}

Plugin::Ptr RackType::getPluginForID (EditItemID id) const
{
    // The null id means the rack's own input or output, so it must not match a plug-in.
    if (id.isValid())
        for (auto* p : plugins)
            if (p->itemID == id)
                return p;
    return {};
}

bool RackType::containsPlugin (const Plugin* p) const
{
    return p != nullptr && plugins.contains (p);
}

bool RackType::isPluginAllowed (const Plugin::Ptr& p)
{
    return p != nullptr && dynamic_cast<RackInstance*> (p.get()) == nullptr && p->canBeAddedToRack();
}

juce::ValueTree RackType::findInstanceFor (const Plugin& p) const
{
    // Both tests are needed: a plug-in in an ordinary list has no PLUGININSTANCE parent, and one
    // in another rack has a place whose parent is a different tree. Either gives an invalid tree.
    auto parent = p.state.getParent();
    return parent.hasType (IDs::PLUGININSTANCE) && parent.getParent() == state ? parent : juce::ValueTree();
}

bool RackType::addPlugin (const Plugin::Ptr& p, juce::Point<float> position, bool canAutoConnect)
{
    // All refusals come before the first change, so a refused plug-in stays where it was with its
    // wires intact. A plug-in of another edit is refused too, as its tree belongs to a different
    // undo history.
    if (! isPluginAllowed (p) || containsPlugin (p.get()) || &p->edit != &edit)
        return false;

    auto* um = getUndoManager();
    auto pluginState = p->state;

    // A plug-in leaves the list (or the other rack) it was in; its old wires go with it.
    if (auto oldPlace = pluginState.getParent(); oldPlace.hasType (IDs::PLUGININSTANCE))
    {
        auto oldRack = oldPlace.getParent();
        // Goes backwards so that removals leave the indices still to come unchanged. The wires go
        // before the place, so an undo, which runs in reverse, brings the plug-in back before its
        // wires.
        for (int i = oldRack.getNumChildren(); --i >= 0;)
            if (auto row = oldRack.getChild (i); row.hasType (IDs::CONNECTION))
                if (auto c = rack_type_detail::readConnection (row); c.sourceID == p->itemID || c.destID == p->itemID)
                    oldRack.removeChild (i, um);
        // A ValueTree child can have only one parent, so the state must be detached before it is
        // appended to the new place.
        oldPlace.removeChild (pluginState, um);
        oldRack.removeChild (oldPlace, um);
    }
    else if (oldPlace.isValid())
    {
        oldPlace.removeChild (pluginState, um);
    }

    // The place is completed while detached, without undo. Appending it is then one undoable step,
    // and the watcher finds the PLUGIN child already inside when it is called.
    juce::ValueTree place (IDs::PLUGININSTANCE);
    place.setProperty (IDs::x, juce::jlimit (0.0f, 1.0f, position.x), nullptr);
    place.setProperty (IDs::y, juce::jlimit (0.0f, 1.0f, position.y), nullptr);
    place.appendChild (pluginState, nullptr);
    state.appendChild (place, um);

    // The append above calls the watcher synchronously, so plugins already holds the new plug-in.
    // Without that, the pin counts below would be 0 and addConnection would refuse its id.
    if (canAutoConnect && containsPlugin (p.get()))
    {
        auto ins = getNumInputPins (p->itemID), outs = getNumOutputPins (p->itemID);
        // Pin 0 is wired only if the plug-in takes MIDI. A stereo effect without MIDI has 1 + 2 =
        // 3 input pins and gets pins 1 and 2; a mono one has 2 and gets pin 1 alone.
        for (int pin = p->takesMidiInput() ? 0 : 1; pin < juce::jmin (ins, numRackPins); ++pin)
            addConnection ({}, pin, p->itemID, pin);
        // Starts at 1, so the plug-in's MIDI output is not wired to the rack's output
        // automatically.
        for (int pin = 1; pin < juce::jmin (outs, numRackPins); ++pin)
            addConnection (p->itemID, pin, {}, pin);
    }

    return containsPlugin (p.get());
}

void RackType::removePlugin (const Plugin::Ptr& p)
{
    if (p == nullptr)
        return;

    auto place = findInstanceFor (*p);
    if (! place.isValid())
        return;

    // getConnections returns a separate vector, so rows can be removed from the tree during the
    // loop. Wires go first, so an undo restores the place before the wires that name it.
    for (auto& c : getConnections())
        if (c.sourceID == p->itemID || c.destID == p->itemID)
            removeConnection (c.sourceID, c.sourcePin, c.destID, c.destPin);
    state.removeChild (place, getUndoManager());
}

juce::Point<float> RackType::getPluginPosition (const Plugin::Ptr& p) const
{
    if (p != nullptr)
        if (auto place = findInstanceFor (*p); place.isValid())
            return { (float) place[IDs::x], (float) place[IDs::y] };
    // A plug-in that is not in this rack gives (0, 0), the same answer as one placed at the
    // origin.
    return {};
}

void RackType::setPluginPosition (const Plugin::Ptr& p, juce::Point<float> pos)
{
    if (p == nullptr)
        return;
    if (auto place = findInstanceFor (*p); place.isValid())
    {
        // Values outside the range are clamped, so 1.4 is stored as 1 and -0.2 as 0.
        place.setProperty (IDs::x, juce::jlimit (0.0f, 1.0f, pos.x), getUndoManager());
        place.setProperty (IDs::y, juce::jlimit (0.0f, 1.0f, pos.y), getUndoManager());
    }
}

//==============================================================================
int RackType::getNumPins (EditItemID end, bool inputs) const
{
    if (end.isInvalid())
        return numRackPins;
    if (auto p = getPluginForID (end))
    {
        // Pin 0 is MIDI, then one per audio channel.
        juce::StringArray names;
        p->getChannelNames (inputs ? &names : nullptr, inputs ? nullptr : &names);
        return 1 + names.size();
    }
    // With no pins for an unknown id, every pin number fails the range checks of the callers.
    return 0;
}

int RackType::getNumOutputPins (EditItemID source) const   { return getNumPins (source, false); }
int RackType::getNumInputPins (EditItemID dest) const      { return getNumPins (dest, true); }

std::vector<RackConnection> RackType::getConnections() const
{
    std::vector<RackConnection> result;
    for (const auto& row : state)
        if (row.hasType (IDs::CONNECTION))
            result.push_back (rack_type_detail::readConnection (row));
    return result;
}

// A match needs both ends and both pins to be equal, so two plug-ins may be joined by several
// wires on different pins.
juce::ValueTree RackType::findConnection (const RackConnection& c) const
{
    for (const auto& row : state)
        if (row.hasType (IDs::CONNECTION) && rack_type_detail::readConnection (row) == c)
            return row;
    return {};
}

bool RackType::isKnownEnd (EditItemID id) const
{
    return id.isInvalid() || getPluginForID (id) != nullptr;
}

// Depth-first search along the stored wires, downstream from one end. An end counts as reaching
// itself.
bool RackType::canReach (EditItemID from, EditItemID to) const
{
    // Only paths through plug-ins count: the rack's input and output close no loop.
    std::set<EditItemID> seen;
    std::vector<EditItemID> pending { from };
    auto connections = getConnections();

    while (! pending.empty())
    {
        auto id = pending.back();
        pending.pop_back();
        if (id == to)
            return true;
        // Skipping ids already seen keeps branches that meet again from being walked twice, and
        // ends the search even if the stored wires contain a loop.
        if (id.isInvalid() || ! seen.insert (id).second)
            continue;
        for (auto& c : connections)
            if (c.sourceID == id && c.destID.isValid())
                pending.push_back (c.destID);
    }
    return false;
}

bool RackType::addConnection (EditItemID source, int sourcePin, EditItemID dest, int destPin)
{
    RackConnection c { source, sourcePin, dest, destPin };
    if (! isKnownEnd (source) || ! isKnownEnd (dest)
        || sourcePin < 0 || sourcePin >= getNumOutputPins (source)
        || destPin < 0 || destPin >= getNumInputPins (dest)
        || findConnection (c).isValid())
        return false;

    // A new wire closes a loop exactly when its destination already leads back to its source. With
    // A to B and B to C stored, adding C to A asks canReach (A, C), which is true, so the wire is
    // refused. Wires touching the rack's own ends skip the test.
    if (source.isValid() && dest.isValid() && (source == dest || canReach (dest, source)))
        return false;

    juce::ValueTree row (IDs::CONNECTION);
    row.setProperty (IDs::src, source.toVar(), nullptr);
    row.setProperty (IDs::srcPin, sourcePin, nullptr);
    row.setProperty (IDs::dst, dest.toVar(), nullptr);
    row.setProperty (IDs::dstPin, destPin, nullptr);
    state.appendChild (row, getUndoManager());
    return true;
}

bool RackType::removeConnection (EditItemID source, int sourcePin, EditItemID dest, int destPin)
{
    auto row = findConnection ({ source, sourcePin, dest, destPin });
    if (! row.isValid())
        return false;
    state.removeChild (row, getUndoManager());
    return true;
}

juce::Array<EditItemID> RackType::getPluginsWhichTakeInputFrom (EditItemID source) const
{
    juce::Array<EditItemID> result;
    // A wire straight from the rack's input to its output is left out. For a plug-in source, a
    // null id in the result means that it feeds the rack's output.
    for (auto& c : getConnections())
        if (c.sourceID == source && ! (source.isInvalid() && c.destID.isInvalid()))
            result.addIfNotAlreadyThere (c.destID);
    return result;
}

//==============================================================================
RackWiredGraph RackType::getWiredGraph() const
{
    RackWiredGraph graph;
    // Stored wires are checked afresh because a loaded tree never went through addConnection, and
    // a plug-in may now report fewer channels than when it was wired.
    std::vector<RackConnection> valid;
    for (auto& c : getConnections())
        if (isKnownEnd (c.sourceID) && isKnownEnd (c.destID)
            && c.sourcePin >= 0 && c.sourcePin < getNumOutputPins (c.sourceID)
            && c.destPin >= 0 && c.destPin < getNumInputPins (c.destID)
            && ! (c.sourceID.isValid() && c.sourceID == c.destID))
            valid.push_back (c);

    // Kahn's order over plug-in to plug-in wires, ties in plug-in order. When only loops
    // are left, the first waiting plug-in goes next and the wires into it from plug-ins
    // still waiting (the ones closing the loop) are dropped.
    const int n = plugins.size();
    std::map<EditItemID, int> indexOfID;
    for (int i = 0; i < n; ++i)
        indexOfID[plugins.getUnchecked (i)->itemID] = i;

    auto nodeOf = [&indexOfID] (EditItemID id)
    {
        auto found = indexOfID.find (id);
        // The rack's own ends have no node and give -1, so a wire from the rack's input never
        // keeps a plug-in waiting.
        return found != indexOfID.end() ? found->second : -1;
    };

    std::vector<bool> dropped (valid.size(), false), placed ((size_t) n, false);
    // True for a wire into the node whose source plug-in is not placed yet. Placing a plug-in
    // therefore releases its wires without any counter to update.
    auto isWaitingWireInto = [&] (size_t e, int node)
    {
        auto from = nodeOf (valid[e].sourceID);
        return ! dropped[e] && from >= 0 && nodeOf (valid[e].destID) == node && ! placed[(size_t) from];
    };
    auto waitingInputs = [&] (int node)
    {
        int count = 0;
        for (size_t e = 0; e < valid.size(); ++e)
            if (isWaitingWireInto (e, node))
                ++count;
        return count;
    };

    // Each pass places exactly one plug-in, so unwired plug-ins and those in loops reach the graph
    // too. With plug-ins stored as A, B, C and wires C to B and B to A, only C has no waiting
    // input at first, and the order becomes C, B, A.
    for (int done = 0; done < n; ++done)
    {
        int next = -1;
        for (int i = 0; i < n && next < 0; ++i)
            if (! placed[(size_t) i] && waitingInputs (i) == 0)
                next = i;

        // With A to B and B to A stored, both wait. A is taken first and B to A is dropped; on the
        // next pass B waits for nothing, so the order is A, B and the wire A to B survives.
        if (next < 0)
        {
            for (int i = 0; i < n && next < 0; ++i)
                if (! placed[(size_t) i])
                    next = i;

            for (size_t e = 0; e < valid.size(); ++e)
                if (isWaitingWireInto (e, next))
                    dropped[e] = true;
        }

        placed[(size_t) next] = true;
        Plugin::Ptr p = plugins.getUnchecked (next);
        graph.nodes.push_back ({ p, getNumInputPins (p->itemID), getNumOutputPins (p->itemID) });
    }

    // Kept wires stay in stored order, and those touching the rack's own ends are among them, as
    // the loop above cannot drop them.
    for (size_t e = 0; e < valid.size(); ++e)
        if (! dropped[e])
            graph.connections.push_back (valid[e]);

    return graph;
}

std::vector<RackConnection> RackWiredGraph::getConnectionsInto (EditItemID id) const
{
    std::vector<RackConnection> result;
    std::copy_if (connections.begin(), connections.end(), std::back_inserter (result),
                  [id] (const RackConnection& c) { return c.destID == id; });
    return result;
}

std::vector<RackConnection> RackWiredGraph::getConnectionsFrom (EditItemID id) const
{
    std::vector<RackConnection> result;
    std::copy_if (connections.begin(), connections.end(), std::back_inserter (result),
                  [id] (const RackConnection& c) { return c.sourceID == id; });
    return result;
}

int RackWiredGraph::indexOf (EditItemID id) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].plugin != nullptr && nodes[i].plugin->itemID == id)
            return (int) i;
    return -1;
}

//==============================================================================
void RackType::flushStateToValueTree()
{
    for (auto* p : plugins)
        p->flushPluginStateToValueTree();
}

// Copies what the tree holds now, so a caller that needs the plug-ins' live state calls
// flushStateToValueTree first. The copy keeps its ids; RackTypeList::addRackTypeFrom replaces the
// rack's own id if it is taken.
juce::ValueTree RackType::createStateCopy (bool includeAutomation)
{
    auto copy = state.createCopy();
    if (! includeAutomation)
        rack_type_detail::removeCurves (copy);
    return copy;
}

//==============================================================================
RackType::PluginWatcher::PluginWatcher (RackType& r) : rack (r)    { rack.state.addListener (this); }
RackType::PluginWatcher::~PluginWatcher()                           { rack.state.removeListener (this); }

// The listener hears changes anywhere below the rack's tree, so both parent and child are checked.
// A rebuild follows when a whole place comes or goes, or a PLUGIN inside one of this rack's
// places; wires, macros and plug-in internals cause none.
bool RackType::PluginWatcher::isPluginPlace (const juce::ValueTree& parent, const juce::ValueTree& child) const
{
    return (parent == rack.state && child.hasType (IDs::PLUGININSTANCE))
        || (parent.hasType (IDs::PLUGININSTANCE) && parent.getParent() == rack.state && child.hasType (IDs::PLUGIN));
}

void RackType::PluginWatcher::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isPluginPlace (parent, child))
        rack.rebuildPlugins();
}

void RackType::PluginWatcher::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isPluginPlace (parent, child))
        rack.rebuildPlugins();
}

void RackType::PluginWatcher::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // This callback brings only indices, so moving any direct child, even a wire, causes a
    // rebuild.
    if (parent == rack.state)
        rack.rebuildPlugins();
}

} // namespace tracktion::engine
