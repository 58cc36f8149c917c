#pragma once

#include "EditItemID.h"
#include "PluginList.h"
#include "Selectable.h"

#include <juce_graphics/juce_graphics.h>

namespace tracktion::engine
{
class Edit;
class FolderTrack;
class AudioTrack;

/** How a track's automation behaves while playing: read only, or writing while a control
    is touched (touch), from a touch to the stop (latch) or all the time (write). */
enum class AutomationMode
{
    read = 0,
    touch = 1,
    latch = 2,
    write = 3
};

juce::String toString (AutomationMode);

/** The kinds of freeze a track can be in: its own (individual) or as a member of a
    frozen folder or bus (group). */
enum class FreezeType
{
    anyFreeze,
    groupFreeze,
    individualFreeze
};

/** The base of every track: a view over its tree (name, colour, mute, solo, freeze,
    plug-ins). Folder tracks hold other tracks as children of their tree. */
class Track : public juce::ReferenceCountedObject,
              public Selectable,
              protected juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Track>;
    using Array = juce::ReferenceCountedArray<Track>;

    Track (Edit&, const juce::ValueTree&);
    ~Track() override;

    /** Builds what follows the tree (plug-ins, clips); called once after construction. */
    virtual void initialise();

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;
    PluginList pluginList;

    /** True for the tree of any kind of track. */
    static bool isTrackState (const juce::ValueTree&);

    //==============================================================================
    virtual juce::String getName() const;
    juce::String getSelectableDescription() override    { return getName(); }
    virtual void setName (const juce::String&);
    juce::Colour getColour() const;
    void setColour (juce::Colour);

    virtual bool isAudioTrack() const       { return false; }
    virtual bool isFolderTrack() const      { return false; }
    virtual bool isMarkerTrack() const      { return false; }
    virtual bool isChordTrack() const       { return false; }
    virtual bool isArrangerTrack() const    { return false; }
    virtual bool isAutomationTrack() const  { return false; }
    virtual bool isClipTrack() const        { return false; }

    //==============================================================================
    /** Mute: the track's own flag; with includeMutingByDestination also when the track
        it feeds (or a parent folder) is muted. */
    virtual bool isMuted (bool includeMutingByDestination) const;
    virtual void setMute (bool);
    /** Solo: the track's own flag; with includeIndirectSolo also when a folder above it,
        or a track it feeds into, is soloed. */
    virtual bool isSolo (bool includeIndirectSolo) const;
    virtual void setSolo (bool);
    /** A solo-isolated track keeps playing while others are soloed. */
    bool isSoloIsolate (bool includeIndirectSoloIsolate) const;
    void setSoloIsolate (bool);
    /** Whether the track is heard, given every track's mute and solo state. */
    bool isAudible() const;
    /** Whether the track keeps its audio running while muted (its output silenced rather
        than the track left out of the graph); the engine's behaviour decides. */
    virtual bool processAudioNodesWhileMuted() const;

    /** "process": a track that is not processing is left out of the graph entirely. */
    bool isProcessing (bool includeParents) const;
    void setProcessing (bool);

    /** "frozenIndividually" / "frozen" (group freeze, as a member of a frozen folder). */
    bool isFrozen (FreezeType) const;
    void setFrozen (bool, FreezeType);

    AutomationMode getAutomationMode() const;
    void setAutomationMode (AutomationMode);

    //==============================================================================
    Track* getParentTrack() const;
    FolderTrack* getParentFolderTrack() const;
    /** The tracks inside this one: direct children, or with recursive every level. */
    juce::Array<Track*> getAllSubTracks (bool recursive) const;
    bool isAChildOf (const Track&) const;
    /** The track's position in the edit's list of all tracks, or -1. */
    int getIndexInEditTrackList() const;

    /** Moves everything at or after a time later by a length (clips, automation). */
    virtual void insertSpaceIntoTrack (TimePosition, TimeDuration);

    /** The plug-ins of the track and its clips. */
    virtual Plugin::Array getAllPlugins() const;
    juce::Array<AutomatableParameter*> getAllAutomatableParams() const;

    /** Called by the edit after every mute or solo change of any track. */
    void updateAudibility (bool anySoloed);
    /** The mute/solo state another track pushed down (folder or destination). */
    void setIndirectState (bool mutedByParent, bool soloedIndirectly, bool isolatedIndirectly);

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    bool mutedIndirectly = false, soloedIndirectly = false, isolatedIndirectly = false;
    bool audible = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Track)
};

/** Where to insert or move a track: under a parent (null: the top level), after a
    preceding sibling (null: first). */
struct TrackInsertPoint
{
    TrackInsertPoint (Track* parent, Track* preceding);
    /** Beside a track: before it, or after it, under its parent. */
    TrackInsertPoint (Track& currentPos, bool insertBefore);
    TrackInsertPoint (EditItemID parentID, EditItemID precedingID) : parentTrackID (parentID), precedingTrackID (precedingID) {}

    /** After the last top-level track. */
    static TrackInsertPoint getEndOfTracks (Edit&);

    EditItemID parentTrackID, precedingTrackID;
};

/** Every track of the edit, depth first in tree order (folder before its members). */
juce::Array<Track*> getAllTracks (const Edit&);
/** The edit's audio tracks in tree order, those inside folders included. */
juce::Array<AudioTrack*> getAudioTracks (const Edit&);
/** The edit's tracks at the top level. */
juce::Array<Track*> getTopLevelTracks (const Edit&);

} // namespace tracktion::engine
