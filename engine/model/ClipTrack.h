#pragma once

#include "Track.h"
#include "clips/Clip.h"
#include "clips/ClipOwner.h"

namespace tracktion::engine
{
class WaveAudioClip;
class MidiClip;
class SelectionManager;

/** Whether inserting a clip first clears the range it covers. */
enum class DeleteExistingClips
{
    no,
    yes
};

/** A track that holds clips. The clip list follows the order of the clip trees among
    the track's children (not time order), and rebuilds itself when they change. */
class ClipTrack : public Track,
                  public ClipOwner
{
public:
    ClipTrack (Edit&, const juce::ValueTree&);
    ~ClipTrack() override;

    void initialise() override;
    bool isClipTrack() const override           { return true; }

    const juce::Array<Clip*>& getClips() const noexcept override    { return clipPointers; }
    /** The item ids of the clips, in the same order (read without touching the clips). */
    const juce::Array<juce::uint64>& getClipItemIDs() const noexcept { return clipItemIDs; }
    /** Counts the rebuilds of the clip list: while it stays the same, so do the clip
        objects and their order. */
    juce::uint64 getClipListVersion() const noexcept    { return clipListVersion; }
    juce::ValueTree& getClipOwnerState() override                   { return state; }
    int getNumClips() const noexcept                        { return clipPointers.size(); }
    Clip* findClipForID (EditItemID) const;
    bool containsClip (const Clip* c) const                 { return clipPointers.contains (const_cast<Clip*> (c)); }
    /** From the start of the first clip to the end of the last. */
    TimeRange getTotalRange() const;

    /** Inserts a clip tree (given a new id when it has none) after the track's other
        clips, through the undo manager; answers its clip, or null when refused. */
    Clip* insertClipWithState (juce::ValueTree clipState) override;
    /** The same, naming, typing and placing the tree first. */
    Clip* insertClipWithState (const juce::ValueTree& clipState, const juce::String& name, TrackItem::Type,
                               ClipPosition, DeleteExistingClips);

    /** A new empty clip of a type over a range. */
    Clip* insertNewClip (TrackItem::Type, const juce::String& name, TimeRange, SelectionManager* = nullptr);
    Clip* insertNewClip (TrackItem::Type, const juce::String& name, ClipPosition, SelectionManager* = nullptr);

    /** A new audio clip playing a file over a position. */
    juce::ReferenceCountedObjectPtr<WaveAudioClip> insertWaveClip (const juce::String& name, const juce::File& sourceFile,
                                                                   ClipPosition, DeleteExistingClips);
    /** A new empty MIDI clip over a range. */
    juce::ReferenceCountedObjectPtr<MidiClip> insertMIDIClip (const juce::String& name, TimeRange, SelectionManager* = nullptr);

    /** Cuts a clip in two at a time strictly inside it: the clip keeps the left part and
        the new right part is answered (null when the time is not inside). */
    Clip* splitClip (Clip&, TimePosition);
    /** Removes the part of every clip inside a range (clips split where needed); the gap
        stays. */
    void deleteRegion (TimeRange, SelectionManager* = nullptr);
    /** Removes the part of one clip inside a range: trims, splits or removes it. */
    void deleteRegionOfClip (Clip::Ptr, TimeRange, SelectionManager* = nullptr);

    void insertSpaceIntoTrack (TimePosition, TimeDuration) override;
    Plugin::Array getAllPlugins() const override;

    /** Where a new clip tree goes among the track's children. */
    int getIndexForNewClipState() const;

protected:
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

private:
    juce::ReferenceCountedArray<Clip> clips;
    juce::Array<Clip*> clipPointers;
    juce::Array<juce::uint64> clipItemIDs;
    juce::uint64 clipListVersion = 0;

    void rebuildClips();
    Clip::Ptr makeClipObject (const juce::ValueTree&);

    JUCE_DECLARE_NON_COPYABLE (ClipTrack)
};

} // namespace tracktion::engine
