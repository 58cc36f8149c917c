#pragma once

#include "TrackItem.h"
#include "../Selectable.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace tracktion::engine
{
class ClipTrack;
class Track;
class ClipSlot;
class LaunchHandle;
class FollowActions;
class TempoSequence;

/** A clip: a thin view over its tree in the owning track's state. Position ("start",
    "length", "offset" in seconds), name, colour, sync type and looping are the tree's
    properties; every change goes through the edit's undo manager. */
class Clip : public juce::ReferenceCountedObject,
             public TrackItem,
             public Selectable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Clip>;

    /** How the clip keeps its place when the tempo changes. */
    enum SyncType
    {
        syncBarsBeats = 0,
        syncAbsolute = 1
    };

    Clip (const juce::ValueTree&, ClipTrack&, EditItemID, Type);
    ~Clip() override;

    /** True for the tree types that hold clips. */
    static bool isClipState (const juce::ValueTree&);
    static bool isClipState (const juce::Identifier&);
    /** Marker, chord and arranger clips live on their own kinds of track; audio, MIDI
        and step clips on audio tracks. */
    static bool canTrackHoldClip (const ClipTrack&, Type);

    juce::ValueTree state;

    //==============================================================================
    /** The track whose tree holds the clip's tree; null once the clip (or its track) has
        left the edit, and for a clip in a launcher slot. */
    ClipTrack* getClipTrack() const;
    /** The clip's track: its arrangement's, or its launcher slot's. */
    Track* getTrack() const;
    /** The launcher slot that holds the clip; null for a clip on a track's arrangement. */
    ClipSlot* getClipSlot() const;
    juce::UndoManager* getUndoManager() const;

    /** Used by the owner when the clip's tree moves to another track. */
    void setClipTrack (ClipTrack& newOwner)     { clipTrack = &newOwner; }

    //==============================================================================
    juce::String getName() const;
    juce::String getSelectableDescription() override    { return getName(); }
    void setName (const juce::String&);

    /** The clip's colour; transparent when it has none of its own. */
    juce::Colour getColour() const;
    void setColour (juce::Colour);

    SyncType getSyncType() const;
    void setSyncType (SyncType);

    virtual bool isMuted() const;
    virtual void setMuted (bool);

    //==============================================================================
    ClipPosition getPosition() const override;
    TimeRange getEditTimeRange() const          { return getPosition().time; }
    TimeDuration getOffset() const              { return getPosition().getOffset(); }

    /** Sets start, length and offset; starts below 0 move to 0, lengths and offsets below
        0 become 0. */
    virtual void setPosition (ClipPosition);

    /** Moves the start. keepLength moves the whole clip. Otherwise the end stays; with
        preserveSync the offset changes by as much as the start, so the content stays
        where it is in time, and without it the content moves with the start. */
    void setStart (TimePosition newStart, bool preserveSync, bool keepLength);
    /** Moves the end; the content stays where it is. */
    void setEnd (TimePosition newEnd, bool preserveSync);
    void setLength (TimeDuration newLength, bool preserveSync);
    void setOffset (TimeDuration newOffset);

    /** The longest the clip can be (its source's length for audio that does not loop). */
    virtual TimeDuration getMaximumLength() const;

    /** Moves the clip's tree into another track, keeping its times; false when the
        track cannot hold it. */
    bool moveTo (ClipTrack& newOwner);

    /** Removes the clip's tree from its owner (through the undo manager). */
    void removeFromParent();

    /** Around a tempo change: a clip synced to bars and beats keeps its place and offset
        in beats (its times change), one in absolute time keeps its seconds. Call the first
        before the tempo map changes and the second after. */
    void saveStateForTempoChange (const TempoSequence&);
    void remapAfterTempoChange (const TempoSequence&);

    //==============================================================================
    /** Whether this kind of clip can loop now. */
    virtual bool canLoop() const                { return false; }
    /** Whether the loop is counted in beats ("loopStartBeats", "loopLengthBeats") or in
        seconds of the source ("loopStart", "loopLength"). */
    virtual bool beatBasedLooping() const       { return false; }
    /** Reads the stored loop length through values that follow the tree: views ask this of
        every slot on every tick, and a property lookup per clip touches far more memory. */
    bool isLooping() const;

    /** Sets the loop range in seconds of content; a beat-based clip stores it in beats at
        the tempo of its start. An empty range switches looping off. */
    virtual void setLoopRange (TimeRange);
    /** Sets the loop range in beats of content; a range that is not empty switches
        looping on. */
    virtual void setLoopRangeBeats (BeatRange);
    virtual void disableLooping();

    TimeRange getLoopRange() const;
    TimePosition getLoopStart() const           { return getLoopRange().getStart(); }
    TimeDuration getLoopLength() const          { return getLoopRange().getLength(); }
    BeatRange getLoopRangeBeats() const;
    BeatPosition getLoopStartBeats() const      { return getLoopRangeBeats().getStart(); }
    BeatDuration getLoopLengthBeats() const     { return getLoopRangeBeats().getLength(); }

    //==============================================================================
    /** Launcher state of a clip in a slot (made on first use); clips in the arrangement
        have none. */
    virtual std::shared_ptr<LaunchHandle> getLaunchHandle();
    virtual FollowActions* getFollowActions();
    /** Whether the launch handle made so far plays or has something queued: a quick look
        for walks over many slots, which then ask getLaunchHandle() of the few that do. */
    bool hasActiveLaunchHandle() const noexcept;
    /** Whether a launch handle was made for the clip at all: one never made has nothing to
        stop or forget. */
    bool hasLaunchHandle() const noexcept         { return launchHandle != nullptr; }

    //==============================================================================
    // Takes: clips that record several passes (wave clips) override these.
    virtual bool hasAnyTakes() const                     { return false; }
    virtual int getNumTakes (bool /*includeComps*/) const { return 0; }
    virtual int getCurrentTake() const                   { return 0; }
    virtual void setCurrentTake (int)                    {}
    virtual juce::StringArray getTakeDescriptions() const { return {}; }
    bool isShowingTakes() const;
    void setShowingTakes (bool);

private:
    // The track that made the clip or last took it in. Only a hint: getClipTrack() asks
    // the edit, so a clip that outlives its track never answers a dead one.
    ClipTrack* clipTrack;

    // The offset of audio that is not stretched to the tempo stays in seconds of its file.
    struct BeatPlace { BeatPosition start, end; BeatDuration offset; std::optional<TimeDuration> fileOffset; };
    std::optional<BeatPlace> placeBeforeTempoChange;

    // Launcher state while the clip sits in a slot (see ClipLaunchHooks.cpp).
    std::shared_ptr<LaunchHandle> launchHandle;
    std::shared_ptr<FollowActions> followActions;

    // The slot whose clip this object is, kept by the slot itself as it takes the clip in and
    // lets it go, so that asking a slot clip for its slot costs nothing however full the deck.
    friend class ClipSlot;
    ClipSlot* holdingSlot = nullptr;

    // The two stored loop lengths, kept in step with the tree by its listener.
    juce::CachedValue<double> storedLoopLength, storedLoopLengthBeats;
};

} // namespace tracktion::engine
