/*
 * Presents a track as a view over its ValueTree: name, colour, flags and modes are read from the
 * tree and written to it through the edit's undo manager. Parents and children are found by
 * walking the tree and looking up each state in the edit's track list. A mute or solo change
 * arrives in valueTreePropertyChanged, which has the edit refresh the tracks. That refresh relies
 * on setIndirectState coming before updateAudibility, whose result isAudible then gives to the
 * audio thread. The indirect flags and the audible flag live in memory only and are not part of
 * the tree.
 */
#include "Track.h"
#include "AudioTrack.h"
#include "Edit.h"
#include "EditTracks.h"
#include "FolderTrack.h"
#include "Identifiers.h"
#include "automation/AutomationCurve.h"
#include "engine/io/CheckedNumbers.h"

#include <atomic>

namespace tracktion::engine
{

juce::String toString (AutomationMode m)
{
    switch (m)
    {
        case AutomationMode::read:  return "read";
        case AutomationMode::touch: return "touch";
        case AutomationMode::latch: return "latch";
        case AutomationMode::write: return "write";
    }
    return "read";
}

namespace track_detail
{
    // The by-value parameter is a second handle to the same shared tree, not a copy of its data,
    // so an id written through it lands in the track's own state.
    static EditItemID readOrWriteID (Edit& edit, juce::ValueTree v)
    {
        return EditItemID::readOrCreateNewID (edit, v);
    }
}

Track::Track (Edit& e, const juce::ValueTree& v)
    : edit (e), state (v), itemID (track_detail::readOrWriteID (e, v)), pluginList (e)
{
    // Listening starts once itemID is settled, so storing a new id calls nothing back on this
    // half-built object.
    state.addListener (this);
}

Track::~Track()
{
    // Detached first, so that tree changes made while the plug-ins are released do not call into a
    // track being torn down.
    state.removeListener (this);
    pluginList.releaseObjects();
}

// A virtual call from the base constructor would not reach a derived class's override, so this
// step runs separately, after construction.
void Track::initialise()
{
    pluginList.initialise (state);
}

bool Track::isTrackState (const juce::ValueTree& v)
{
    // hasType compares names in place; getType would copy one (a shared count up and down).
    return v.hasType (IDs::TRACK) || v.hasType (IDs::FOLDERTRACK) || v.hasType (IDs::MARKERTRACK)
        || v.hasType (IDs::CHORDTRACK) || v.hasType (IDs::ARRANGERTRACK) || v.hasType (IDs::AUTOMATIONTRACK);
}

juce::String Track::getName() const                 { return state[IDs::name].toString(); }
void Track::setName (const juce::String& n)         { state.setProperty (IDs::name, n, &edit.getUndoManager()); }

juce::Colour Track::getColour() const
{
    auto text = state[IDs::colour].toString();
    return text.isEmpty() ? juce::Colour() : juce::Colour::fromString (text);
}

void Track::setColour (juce::Colour c)
{
    // A fully transparent colour counts as no colour and is stored as a missing property, for
    // which getColour returns Colour(); its red, green and blue are not kept.
    if (c.isTransparent())
        state.removeProperty (IDs::colour, &edit.getUndoManager());
    else
        state.setProperty (IDs::colour, c.toString(), &edit.getUndoManager());
}

//==============================================================================
bool Track::isMuted (bool includeMutingByDestination) const
{
    // A flag missing from the tree is a void var, which converts to false, so new tracks start
    // unmuted.
    return (bool) state[IDs::mute] || (includeMutingByDestination && mutedIndirectly);
}

namespace
{
    /** Stores a track's mute, solo or solo-isolate flag. A track with none stored has the flag
        off already: storing false would change nothing audible yet make an undo step. */
    void setTrackFlag (juce::ValueTree& state, const juce::Identifier& flag, bool on, juce::UndoManager& um)
    {
        if (! on && ! state.hasProperty (flag))
            return;

        state.setProperty (flag, on, &um);
    }
}

void Track::setMute (bool m)            { setTrackFlag (state, IDs::mute, m, edit.getUndoManager()); }

bool Track::isSolo (bool includeIndirectSolo) const
{
    return (bool) state[IDs::solo] || (includeIndirectSolo && soloedIndirectly);
}

void Track::setSolo (bool s)            { setTrackFlag (state, IDs::solo, s, edit.getUndoManager()); }

bool Track::isSoloIsolate (bool includeIndirect) const
{
    return (bool) state[IDs::soloIsolate] || (includeIndirect && isolatedIndirectly);
}

void Track::setSoloIsolate (bool s)     { setTrackFlag (state, IDs::soloIsolate, s, edit.getUndoManager()); }
// The device chain reads whether its track is heard on the audio thread, block by block, while
// a mute or solo change (the message thread, or an export under the message-manager lock)
// writes it: the flag is read and written as an atomic.
bool Track::isAudible() const
{
    // The cast is there because atomic_ref needs a non-const object; nothing is written. Relaxed
    // order covers this flag alone, so it must not be used to signal that other data is ready.
    return std::atomic_ref<bool> (const_cast<bool&> (audible)).load (std::memory_order_relaxed);
}

bool Track::processAudioNodesWhileMuted() const { return edit.engine.getEngineBehaviour().shouldProcessMutedTracks(); }

// Only stores the flags: what is heard does not change until updateAudibility runs.
void Track::setIndirectState (bool mutedByParent, bool soloed, bool isolated)
{
    mutedIndirectly = mutedByParent;
    soloedIndirectly = soloed;
    isolatedIndirectly = isolated;
}

void Track::updateAudibility (bool anySoloed)
{
    // Mute wins over solo: a track both muted and soloed is silent. With anySoloed true, an
    // unmuted track is heard only if it is soloed or isolated, directly or indirectly; with
    // anySoloed false, being unmuted is enough.
    std::atomic_ref<bool> (audible).store (! isMuted (true) && (! anySoloed || isSolo (true) || isSoloIsolate (true)),
                                          std::memory_order_relaxed);
}

bool Track::isProcessing (bool includeParents) const
{
    if (! (bool) state.getProperty (IDs::process, true))
        return false;
    // The question climbs to the top level, so one folder that is not processing switches off
    // everything below it.
    if (includeParents)
        if (auto* p = getParentTrack())
            return p->isProcessing (true);
    return true;
}

void Track::setProcessing (bool p)
{
    // A missing property reads as true in isProcessing, so the tree carries it only while
    // processing is off.
    if (p)
        state.removeProperty (IDs::process, &edit.getUndoManager());
    else
        state.setProperty (IDs::process, false, &edit.getUndoManager());
}

bool Track::isFrozen (FreezeType t) const
{
    bool group = state[IDs::frozen], individual = state[IDs::frozenIndividually];
    switch (t)
    {
        case FreezeType::groupFreeze:       return group;
        case FreezeType::individualFreeze:  return individual;
        case FreezeType::anyFreeze:         return group || individual;
    }
    return false;
}

// With anyFreeze both flags are written. Clearing just one kind can leave the track frozen by the
// other, so isFrozen (anyFreeze) may still return true afterwards.
void Track::setFrozen (bool f, FreezeType t)
{
    auto* um = &edit.getUndoManager();
    if (t == FreezeType::groupFreeze || t == FreezeType::anyFreeze)
        state.setProperty (IDs::frozen, f, um);
    if (t == FreezeType::individualFreeze || t == FreezeType::anyFreeze)
        state.setProperty (IDs::frozenIndividually, f, um);
}

AutomationMode Track::getAutomationMode() const
{
    // Clamping before the cast keeps the result a valid mode: 7 reads as write and -1 as read. The
    // upper limit has to grow with the enum.
    return (AutomationMode) juce::jlimit (0, 3, checked::toInt (state[IDs::automationMode]));
}

void Track::setAutomationMode (AutomationMode m)
{
    state.setProperty (IDs::automationMode, (int) m, &edit.getUndoManager());
}

//==============================================================================
Track* Track::getParentTrack() const
{
    auto parent = state.getParent();
    // A top-level track's parent tree is not a track's, and a detached tree has an invalid parent;
    // both give null.
    return isTrackState (parent) ? edit.getTrackList().findTrackForState (parent) : nullptr;
}

FolderTrack* Track::getParentFolderTrack() const
{
    return dynamic_cast<FolderTrack*> (getParentTrack());
}

juce::Array<Track*> Track::getAllSubTracks (bool recursive) const
{
    juce::Array<Track*> result;
    for (const auto& c : state)
    {
        if (! isTrackState (c))
            continue;
        // Each child is followed directly by its own descendants: with A and a folder G holding B,
        // the recursive result is A, G, B. A child tree without a track object is skipped along
        // with all beneath it.
        if (auto* t = edit.getTrackList().findTrackForState (c))
        {
            result.add (t);
            if (recursive)
                result.addArray (t->getAllSubTracks (true));
        }
    }
    return result;
}

bool Track::isAChildOf (const Track& possibleParent) const
{
    // Starts at the parent, so a track is not a child of itself. The comparison is by identity of
    // the tree node, not by equal contents.
    for (auto p = state.getParent(); p.isValid(); p = p.getParent())
        if (p == possibleParent.state)
            return true;
    return false;
}

int Track::getIndexInEditTrackList() const
{
    // Fetches the list of all tracks and searches it on each call, so a loop over many tracks
    // should fetch the list once instead.
    return getAllTracks (edit).indexOf (const_cast<Track*> (this));
}

// An override that shifts other content has to move these curves as well, for instance by calling
// this version, or the automation stays behind.
void Track::insertSpaceIntoTrack (TimePosition time, TimeDuration amount)
{
    // The curves of the track's own plug-ins move with the track's content.
    for (auto* p : pluginList)
        for (auto* param : p->getParametersWithAutomationPoints())
            param->getCurve().insertSpace (time, amount, &edit.getUndoManager());
}

Plugin::Array Track::getAllPlugins() const
{
    Plugin::Array result;
    for (auto* p : pluginList)
        result.add (p);
    return result;
}

juce::Array<AutomatableParameter*> Track::getAllAutomatableParams() const
{
    juce::Array<AutomatableParameter*> result;
    // Uses the virtual getAllPlugins rather than pluginList, so plug-ins that a derived class adds
    // there are included.
    for (auto* p : getAllPlugins())
        result.addArray (p->getAutomatableParameters());
    return result;
}

void Track::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& prop)
{
    // A ValueTree listener also hears changes in nested trees, so comparing with state ignores the
    // flags of child tracks, which report their own. Undo and redo arrive here too and so refresh
    // the audibility.
    if (v == state && (prop == IDs::mute || prop == IDs::solo || prop == IDs::soloIsolate))
        edit.updateMuteSoloStatuses();
}

//==============================================================================
TrackInsertPoint::TrackInsertPoint (Track* parent, Track* preceding)
    : parentTrackID (parent != nullptr ? parent->itemID : EditItemID()),
      precedingTrackID (preceding != nullptr ? preceding->itemID : EditItemID())
{}

TrackInsertPoint::TrackInsertPoint (Track& currentPos, bool insertBefore)
{
    auto* parent = currentPos.getParentTrack();
    parentTrackID = parent != nullptr ? parent->itemID : EditItemID();

    if (! insertBefore)
    {
        precedingTrackID = currentPos.itemID;
        return;
    }

    // The sibling before currentPos, if any.
    auto siblings = parent != nullptr ? parent->getAllSubTracks (false) : getTopLevelTracks (currentPos.edit);
    // With siblings A, B, C, inserting before B gives A as the preceding track, and inserting
    // before A gives an empty id, meaning first place.
    auto i = siblings.indexOf (&currentPos);
    precedingTrackID = i > 0 ? siblings[i - 1]->itemID : EditItemID();
}

TrackInsertPoint TrackInsertPoint::getEndOfTracks (Edit& e)
{
    auto top = getTopLevelTracks (e);
    // An edit without tracks gives a null preceding track, so the insert point is then the first
    // place at the top level.
    return TrackInsertPoint (nullptr, top.isEmpty() ? nullptr : top.getLast());
}

juce::Array<Track*> getAllTracks (const Edit& e)        { return e.getTrackList().getAllTracks(); }
juce::Array<Track*> getTopLevelTracks (const Edit& e)   { return e.getTrackList().getTopLevelTracks(); }

juce::Array<AudioTrack*> getAudioTracks (const Edit& e)
{
    juce::Array<AudioTrack*> result;
    for (auto* t : getAllTracks (e))
        if (auto* a = dynamic_cast<AudioTrack*> (t))
            result.add (a);
    return result;
}

} // namespace tracktion::engine
