/*
 * Ties a plug-in object to its stored tree and counts its users, so that the real preparation runs
 * once for all of them. The enabled and process flags, the sidechain source and the wires are read
 * from the tree at each call. A change to the tree comes back through the listener callbacks,
 * which meet in treeChanged; that refreshes the cached tail length and then tells listeners. Calls
 * to baseClassInitialise and baseClassDeinitialise must pair up, since initialise runs for the
 * first user and deinitialise for the last.
 */
#include "Plugin.h"
#include "Edit.h"
#include "Engine.h"
#include "PluginIdentifiers.h"
#include "PluginList.h"
#include "Track.h"
#include "clips/Clip.h"

namespace tracktion::engine
{

Plugin::Plugin (PluginCreationInfo info)
    : AutomatableEditItem (info.edit, info.state),
      engine (info.edit.engine),
      state (info.state)
{
    state.addListener (this);
}

Plugin::~Plugin()
{
    // Stops listening first, so a tree change made while the parameters are deleted cannot call
    // back into a half-destroyed plug-in.
    state.removeListener (this);
    deleteAutomatableParameters();
}

void Plugin::getChannelNames (juce::StringArray* ins, juce::StringArray* outs)
{
    if (ins != nullptr)  ins->addArray ({ "Left", "Right" });
    if (outs != nullptr) outs->addArray ({ "Left", "Right" });
}

void Plugin::baseClassInitialise (const PluginInitialisationInfo& info)
{
    // Already prepared as asked: only counted. A playing graph may be running the plug-in
    // and reading its rate and block size, so they are written only when they change.
    if (initialiseCount++ > 0 && sampleRate == info.sampleRate && blockSizeSamples == info.blockSizeSamples)
    {
        refreshKnownTailLength();
        return;
    }

    // Stored before initialise runs, so an override can already read them through getSampleRate
    // and getBlockSize.
    sampleRate = info.sampleRate;
    blockSizeSamples = info.blockSizeSamples;
    // Only the first user prepares. If a second one asks for 256 samples after a first at 512, the
    // count is 2: the new size is stored, but initialise does not run again and preparedSampleRate
    // keeps its value.
    if (initialiseCount == 1)
    {
        tempoPosition = std::make_unique<TempoSequencePosition> (edit.tempoSequence);
        preparedSampleRate = info.sampleRate;
        ++numPrepares;
        initialise (info);
    }

    refreshKnownTailLength();
}

void Plugin::refreshKnownTailLength()
{
    // A negative tail counts as none. Relaxed order is enough because the number stands alone: no
    // other data is published with it.
    knownTailLength.store (std::max (0.0, getTailLength()), std::memory_order_relaxed);
}

void Plugin::prepareAgain (const PluginInitialisationInfo& info)
{
    if (initialiseCount == 0)
        return;

    sampleRate = info.sampleRate;
    blockSizeSamples = info.blockSizeSamples;
    // The user count and the tempo cursor are left as they are, so the users' later
    // baseClassDeinitialise calls still balance.
    deinitialise();
    preparedSampleRate = info.sampleRate;
    ++numPrepares;
    initialise (info);
    reset();
    refreshKnownTailLength();
}

TempoSequencePosition* Plugin::getTempoPosition (const PluginRenderContext& rc)
{
    // One cursor is shared and moved in place, so the pointer returned for an earlier block reads
    // the new position after this call.
    if (tempoPosition != nullptr)
        tempoPosition->set (rc.editTime.getStart());

    return tempoPosition.get();
}

void Plugin::baseClassDeinitialise()
{
    // A call without a matching baseClassInitialise does nothing, so the count cannot drop below
    // 0.
    if (initialiseCount > 0 && --initialiseCount == 0)
        deinitialise();
}

//==============================================================================
void Plugin::setEnabled (bool on)
{
    // Switching on is accepted for any plug-in; only switching off can be refused.
    if (on || canBeDisabled())
        state.setProperty (IDs::enabled, on, getUndoManager());
}

// A tree without the property counts as on, here and in isProcessingEnabled.
bool Plugin::isEnabled() const                  { return state.getProperty (IDs::enabled, true); }
void Plugin::setProcessingEnabled (bool on)     { state.setProperty (IDs::process, on, getUndoManager()); }
bool Plugin::isProcessingEnabled() const        { return state.getProperty (IDs::process, true); }

void Plugin::valueTreeChanged()
{
    changed();
}

void Plugin::flushPluginStateToValueTree()      {}

bool Plugin::flushPluginStateIfNeeded()
{
    if (! flushNeeded)
        return false;
    // Cleared before the flush, so a request made while flushing stays set for the next call.
    flushNeeded = false;
    flushPluginStateToValueTree();
    return true;
}

//==============================================================================
AutomatableParameter::Ptr Plugin::addParam (const juce::String& paramID, const juce::String& name,
                                            juce::NormalisableRange<float> valueRange)
{
    AutomatableParameter::Ptr p (new AutomatableParameter (paramID, name, *this, valueRange));
    addAutomatableParameter (p);
    return p;
}

AutomatableParameter::Ptr Plugin::addParam (const juce::String& paramID, const juce::String& name,
                                            juce::NormalisableRange<float> valueRange,
                                            std::function<juce::String (float)> valueToString,
                                            std::function<float (const juce::String&)> stringToValue)
{
    auto p = addParam (paramID, name, valueRange);
    p->valueToStringFunction = std::move (valueToString);
    p->stringToValueFunction = std::move (stringToValue);
    return p;
}

juce::UndoManager* Plugin::getUndoManager() const
{
    return &edit.getUndoManager();
}

void Plugin::changed()
{
    // The message is delivered asynchronously, and several changes in a row may reach listeners as
    // one callback.
    sendChangeMessage();
}

void Plugin::removeFromParent()
{
    auto parent = state.getParent();
    if (parent.isValid())
        parent.removeChild (state, getUndoManager());
}

Track* Plugin::getOwnerTrack() const
{
    // Climbs to the nearest track above, so a plug-in inside a clip finds the track that holds the
    // clip.
    for (auto p = state.getParent(); p.isValid(); p = p.getParent())
        if (Track::isTrackState (p))
            return edit.findTrackForID (EditItemID::fromID (p));
    return nullptr;
}

Clip* Plugin::getOwnerClip() const
{
    for (auto p = state.getParent(); p.isValid(); p = p.getParent())
    {
        if (Clip::isClipState (p))
            return edit.findClipForID (EditItemID::fromID (p));
        // A clip lies below its track, so once a track is reached no owning clip can follow.
        if (Track::isTrackState (p))
            break;
    }
    return nullptr;
}

PluginList* Plugin::getOwnerList() const
{
    auto parent = state.getParent();
    if (! parent.isValid())
        return nullptr;
    if (Track::isTrackState (parent))
        if (auto* t = edit.findTrackForID (EditItemID::fromID (parent)))
            return &t->pluginList;
    if (parent == edit.getMasterPluginList().getState())
        return &edit.getMasterPluginList();
    return nullptr;
}

bool Plugin::isInRack() const
{
    // A rack keeps each plug-in inside a "PLUGININSTANCE" that holds its place.
    auto parent = state.getParent();
    return parent.hasType ("RACK") || (parent.hasType ("PLUGININSTANCE") && parent.getParent().hasType ("RACK"));
}

//==============================================================================
EditItemID Plugin::getSidechainSourceID() const
{
    return EditItemID::fromProperty (state, IDs::sidechainSourceID);
}

void Plugin::setSidechainSourceID (EditItemID newID)
{
    // An invalid id clears the source by removing the property instead of storing an empty id.
    if (newID.isValid())
        newID.setProperty (state, IDs::sidechainSourceID, getUndoManager());
    else
        state.removeProperty (IDs::sidechainSourceID, getUndoManager());
}

juce::String Plugin::getSidechainSourceName()
{
    if (auto* t = edit.findTrackForID (getSidechainSourceID()))
        return t->getName();
    return {};
}

int Plugin::getNumWires() const
{
    return state.getChildWithName (IDs::SIDECHAINCONNECTIONS).getNumChildren();
}

void Plugin::makeConnection (int srcChannel, int dstChannel, juce::UndoManager* um)
{
    auto wires = state.getOrCreateChildWithName (IDs::SIDECHAINCONNECTIONS, um);
    juce::ValueTree w (IDs::SIDECHAINCONNECTION);
    // The row is filled without undo while it is still detached, so undoing the append below takes
    // away the whole wire. Equal wires are not merged: the same pair added twice makes two rows.
    w.setProperty ("srcChannel", srcChannel, nullptr);
    w.setProperty ("dstChannel", dstChannel, nullptr);
    wires.appendChild (w, um);
}

void Plugin::guessSidechainRouting()
{
    // Wires already present are kept, so a routing set by hand is not overwritten.
    if (getSidechainSourceID().isInvalid() || getNumWires() > 0)
        return;

    juce::StringArray ins;
    getChannelNames (&ins, nullptr);
    auto* um = getUndoManager();

    // The track's own stereo pair feeds the first two pins, the sidechain the next two.
    makeConnection (0, 0, um);
    makeConnection (1, 1, um);
    // The two default channel names give two wires; a plug-in naming four inputs gets four. With
    // three, the sidechain gets none.
    if (ins.size() >= 4)
    {
        makeConnection (2, 2, um);
        makeConnection (3, 3, um);
    }
}

Plugin* Plugin::findPluginForState (Edit& e, const juce::ValueTree& v)
{
    // Tree equality means the same underlying node, so a copy with identical contents does not
    // match.
    for (auto* p : e.getAllPlugins())
        if (p->state == v)
            return p;
    return nullptr;
}

//==============================================================================
void Plugin::treeChanged()
{
    noteValuesMoved();
    // Only a prepared plug-in is asked: one still being made may not be able to answer.
    if (isInitialised())
        refreshKnownTailLength();
    // Comes last, so overrides and listeners already see the refreshed tail length.
    valueTreeChanged();
}

// These callbacks also fire for changes deeper in the tree, such as a wire added below the
// plug-in's own node.
void Plugin::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)  { treeChanged(); }
void Plugin::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)              { treeChanged(); }
void Plugin::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)       { treeChanged(); }
void Plugin::valueTreeChildOrderChanged (juce::ValueTree&, int, int)               { treeChanged(); }

} // namespace tracktion::engine
