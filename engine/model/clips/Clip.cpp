/*
 * Reads and writes a clip's properties on its tree, with changes going through the edit's undo
 * manager. The setters for start, end, length and offset end in setPosition(), which clamps the
 * values before storing them. A loop is stored in seconds or in beats, as beatBasedLooping()
 * answers, and the range getters convert to the other unit at the tempo of the clip's start.
 * saveStateForTempoChange() and remapAfterTempoChange() are a pair to call around a tempo edit,
 * joined by placeBeforeTempoChange.
 */
#include "Clip.h"
#include "ClipFactory.h"
#include "ClipIdentifiers.h"
#include "../ClipTrack.h"
#include "../Edit.h"
#include "../AudioTrack.h"
#include "../launcher/ClipSlot.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

Clip::Clip (const juce::ValueTree& v, ClipTrack& owner, EditItemID id, Type t)
    : TrackItem (owner.edit, id, t), state (v), clipTrack (&owner)
{
    // isLooping() reads these cached values. The setters here write the loop lengths through the
    // tree itself with the undo manager, so no undo manager is given here.
    storedLoopLength.referTo (state, IDs::loopLength, nullptr, 0.0);
    storedLoopLengthBeats.referTo (state, IDs::loopLengthBeats, nullptr, 0.0);
}

Clip::~Clip() = default;

bool Clip::isClipState (const juce::Identifier& type)
{
    return xmlTypeToClipType (type) != Type::unknown;
}

bool Clip::canTrackHoldClip (const ClipTrack& t, Type clipType)
{
    switch (clipType)
    {
        case Type::marker:   return t.isMarkerTrack();
        case Type::chord:    return t.isChordTrack();
        case Type::arranger: return t.isArrangerTrack();
        case Type::wave:
        case Type::midi:
        case Type::step:     return t.isAudioTrack();
        case Type::unknown:  break;
    }

    // An unknown type ends up here, so moveTo() refuses it on any track.
    return false;
}

bool Clip::isClipState (const juce::ValueTree& v)
{
    return isClipState (v.getType());
}

ClipTrack* Clip::getClipTrack() const
{
    // Looked up from the tree rather than trusted from a pointer, so a clip held after
    // its track was deleted answers no track instead of a dead one.
    auto parent = state.getParent();

    if (! parent.isValid())
        return nullptr;

    // The cast also gives null when the parent's track is not one that holds clips.
    return dynamic_cast<ClipTrack*> (edit.findTrackForState (parent));
}

Track* Clip::getTrack() const
{
    // A clip in a launcher slot belongs to the slot's track, though not to its arrangement.
    if (auto* slot = getClipSlot())
        return &slot->track;

    return getClipTrack();
}

juce::UndoManager* Clip::getUndoManager() const
{
    return &edit.getUndoManager();
}

//==============================================================================
juce::String Clip::getName() const              { return state[IDs::name].toString(); }
void Clip::setName (const juce::String& n)      { state.setProperty (IDs::name, n, getUndoManager()); }

juce::Colour Clip::getColour() const
{
    auto text = state[IDs::colour].toString();
    return text.isEmpty() ? juce::Colours::transparentBlack : juce::Colour::fromString (text);
}

void Clip::setColour (juce::Colour c)
{
    // Any colour with zero alpha clears the property, whatever its red, green and blue: 0x00ff0000
    // is not stored and getColour() then answers transparentBlack.
    if (c.isTransparent())
        state.removeProperty (IDs::colour, getUndoManager());
    else
        state.setProperty (IDs::colour, c.toString(), getUndoManager());
}

Clip::SyncType Clip::getSyncType() const
{
    // A missing property, or a number that is neither sync type, reads as bars and beats, so
    // callers get one of the two enum values.
    return checked::toInt (state.getProperty (IDs::sync, (int) syncBarsBeats)) == (int) syncAbsolute ? syncAbsolute : syncBarsBeats;
}

void Clip::setSyncType (SyncType t)             { state.setProperty (IDs::sync, (int) t, getUndoManager()); }

bool Clip::isMuted() const                      { return (bool) state.getProperty (IDs::mute, false); }
void Clip::setMuted (bool m)                    { state.setProperty (IDs::mute, m, getUndoManager()); }

//==============================================================================
ClipPosition Clip::getPosition() const
{
    auto start = TimePosition::fromSeconds (state.getProperty (IDs::start, 0.0));
    auto length = TimeDuration::fromSeconds (state.getProperty (IDs::length, 0.0));
    return { TimeRange (start, length), TimeDuration::fromSeconds (state.getProperty (IDs::offset, 0.0)) };
}

void Clip::setPosition (ClipPosition p)
{
    auto* um = getUndoManager();
    // Start and length are clamped separately. A range from -2 s to 3 s is stored as start 0 and
    // length 5, so its end becomes 5 s.
    auto start = std::max (0.0, p.getStart().inSeconds());
    auto length = std::max (0.0, p.getLength().inSeconds());

    state.setProperty (IDs::start, start, um);
    state.setProperty (IDs::length, length, um);
    state.setProperty (IDs::offset, std::max (0.0, p.getOffset().inSeconds()), um);
}

void Clip::setStart (TimePosition newStart, bool preserveSync, bool keepLength)
{
    auto pos = getPosition();

    if (keepLength)
    {
        setPosition ({ pos.time.movedToStartAt (newStart), pos.offset });
        return;
    }

    // With preserveSync, a clip at 4 to 8 s with offset 1 s whose start moves to 6 s gets offset 1
    // + 2 = 3 s. Its content still begins at 3 s on the timeline, as 4 - 1 and 6 - 3 agree.
    auto offset = preserveSync ? pos.offset + (newStart - pos.getStart()) : pos.offset;
    // A start moved beyond the old end pulls the end along, giving a clip of zero length instead
    // of a reversed range.
    setPosition ({ TimeRange (newStart, std::max (newStart, pos.getEnd())), offset });
}

// The sync argument has no effect, because start and offset stay as they are either way. An end
// before the start gives a clip of zero length.
void Clip::setEnd (TimePosition newEnd, bool)
{
    auto pos = getPosition();
    setPosition ({ TimeRange (pos.getStart(), std::max (pos.getStart(), newEnd)), pos.offset });
}

void Clip::setLength (TimeDuration newLength, bool preserveSync)
{
    setEnd (getStart() + newLength, preserveSync);
}

void Clip::setOffset (TimeDuration newOffset)
{
    auto pos = getPosition();
    setPosition ({ pos.time, newOffset });
}

TimeDuration Clip::getMaximumLength() const
{
    // Clips that are not tied to a source may be as long as an edit can be.
    return TimeDuration::fromSeconds (48.0 * 60.0 * 60.0);
}

bool Clip::moveTo (ClipTrack& newOwner)
{
    if (&newOwner == getClipTrack())
        return true;

    // The refusals come before the first change to the tree, so an answer of false leaves the clip
    // where it was.
    if (! canTrackHoldClip (newOwner, type))
        return false;

    // Taking the tree out of the old track may release that track's reference to this object. This
    // one keeps it alive until the new track has taken it in.
    Ptr keepAlive (this);
    auto* um = getUndoManager();
    auto oldParent = state.getParent();
    auto newParent = newOwner.state;

    if (! oldParent.isValid() || ! newParent.isValid())
        return false;

    // While the tree changes parent, the new track is handed this object rather than a
    // new one, so callers holding the clip keep a live view.
    ClipFactory::ScopedMove move (*this);
    clipTrack = &newOwner;
    // A tree can have one parent at a time, so it must leave the old track before it is added to
    // the new one. Both steps need the undo manager, or undo would restore half a move.
    oldParent.removeChild (state, um);
    newParent.addChild (state, newOwner.getIndexForNewClipState(), um);
    return true;
}

void Clip::removeFromParent()
{
    auto parent = state.getParent();

    if (parent.isValid())
        parent.removeChild (state, getUndoManager());
}

void Clip::saveStateForTempoChange (const TempoSequence& ts)
{
    // Clears any earlier place first, so that a clip in absolute time leaves nothing saved and
    // remapAfterTempoChange() does not touch it.
    placeBeforeTempoChange.reset();

    if (getSyncType() != syncBarsBeats)
        return;

    auto pos = getPosition();
    // The offset is turned into beats at the tempo of the clip's start, even if the tempo changes
    // further along the clip.
    auto bps = ts.getBeatsPerSecondAt (pos.getStart());
    placeBeforeTempoChange = BeatPlace { ts.toBeats (pos.getStart()), ts.toBeats (pos.getEnd()),
                                         BeatDuration::fromBeats (pos.getOffset().inSeconds() * bps), {} };

    // Audio that plays its file at its own speed starts at the same point of the file.
    if (type == Type::wave && ! beatBasedLooping())
        placeBeforeTempoChange->fileOffset = pos.getOffset();
}

void Clip::remapAfterTempoChange (const TempoSequence& ts)
{
    if (! placeBeforeTempoChange)
        return;

    auto place = *placeBeforeTempoChange;
    // The saved place is good for one remap; a second call without a new save does nothing.
    placeBeforeTempoChange.reset();

    // At a steady 120 bpm, a clip at 4 to 8 s with offset 1 s was saved as beats 8 to 16 with
    // offset 2. At 60 bpm it comes back as 8 to 16 s with offset 2 s, or still 1 s where
    // fileOffset was saved.
    auto start = ts.toTime (place.start);
    // The lower limit keeps the division below from dividing by zero.
    auto bps = std::max (1.0e-6, ts.getBeatsPerSecondAt (start));
    ClipPosition next { { start, ts.toTime (place.end) },
                        place.fileOffset ? *place.fileOffset : TimeDuration::fromSeconds (place.offset.inBeats() / bps) };

    // A clip the change did not move keeps its exact values: a round trip through beats
    // may differ in the last bits, which would be a change to save and undo.
    auto old = getPosition();
    auto moved = [] (double a, double b) { return std::abs (a - b) > 1.0e-9; };

    if (moved (next.getStart().inSeconds(), old.getStart().inSeconds())
         || moved (next.getEnd().inSeconds(), old.getEnd().inSeconds())
         || moved (next.getOffset().inSeconds(), old.getOffset().inSeconds()))
        setPosition (next);
}

//==============================================================================
bool Clip::isLooping() const
{
    // Only the stored length decides (what getLoopLength and getLoopLengthBeats give is above
    // 0 exactly when it is).
    return (beatBasedLooping() ? storedLoopLengthBeats.get() : storedLoopLength.get()) > 0.0;
}

void Clip::setLoopRange (TimeRange r)
{
    auto* um = getUndoManager();

    // Tested before canLoop(), so looping can be switched off even on a clip that cannot loop at
    // the moment.
    if (r.isEmpty())
    {
        disableLooping();
        return;
    }

    if (! canLoop())
        return;

    if (beatBasedLooping())
    {
        // At 2 beats per second, a loop from 1 s to 3 s is stored as start 2 and length 4 beats.
        auto bps = getBeatsPerSecondAtStart();
        setLoopRangeBeats ({ BeatPosition::fromBeats (r.getStart().inSeconds() * bps),
                             BeatDuration::fromBeats (r.getLength().inSeconds() * bps) });
        return;
    }

    state.setProperty (IDs::loopStart, std::max (0.0, r.getStart().inSeconds()), um);
    state.setProperty (IDs::loopLength, r.getLength().inSeconds(), um);
}

void Clip::setLoopRangeBeats (BeatRange r)
{
    auto* um = getUndoManager();

    if (r.isEmpty())
    {
        state.setProperty (IDs::loopStartBeats, 0.0, um);
        state.setProperty (IDs::loopLengthBeats, 0.0, um);
        return;
    }

    if (! canLoop())
        return;

    state.setProperty (IDs::loopStartBeats, std::max (0.0, r.getStart().inBeats()), um);
    state.setProperty (IDs::loopLengthBeats, r.getLength().inBeats(), um);
}

void Clip::disableLooping()
{
    auto* um = getUndoManager();

    // Clears both the seconds and the beats values, so no loop reappears if beatBasedLooping()
    // later gives another answer. Properties the tree lacks are not added, so a clip that had no
    // loop gets no needless change to undo.
    for (auto* id : { &IDs::loopStart, &IDs::loopLength, &IDs::loopStartBeats, &IDs::loopLengthBeats })
        if (state.hasProperty (*id))
            state.setProperty (*id, 0.0, um);
}

TimeRange Clip::getLoopRange() const
{
    // This method and getLoopRangeBeats() call each other, but each does so just in the case where
    // the other reads the tree directly. Keep the two conditions opposite, or the calls would not
    // end.
    if (beatBasedLooping())
    {
        auto beats = getLoopRangeBeats();
        auto bps = std::max (1.0e-6, getBeatsPerSecondAtStart());
        return { TimePosition::fromSeconds (beats.getStart().inBeats() / bps),
                 TimeDuration::fromSeconds (beats.getLength().inBeats() / bps) };
    }

    return { TimePosition::fromSeconds (state.getProperty (IDs::loopStart, 0.0)),
             TimeDuration::fromSeconds (std::max (0.0, (double) state.getProperty (IDs::loopLength, 0.0))) };
}

BeatRange Clip::getLoopRangeBeats() const
{
    if (! beatBasedLooping())
    {
        auto range = getLoopRange();
        auto bps = getBeatsPerSecondAtStart();
        return { BeatPosition::fromBeats (range.getStart().inSeconds() * bps),
                 BeatDuration::fromBeats (range.getLength().inSeconds() * bps) };
    }

    // A negative stored length reads as 0, which means no loop.
    return { BeatPosition::fromBeats (state.getProperty (IDs::loopStartBeats, 0.0)),
             BeatDuration::fromBeats (std::max (0.0, (double) state.getProperty (IDs::loopLengthBeats, 0.0))) };
}

//==============================================================================
bool Clip::isShowingTakes() const           { return (bool) state.getProperty (IDs::showingTakes, false); }
void Clip::setShowingTakes (bool b)         { state.setProperty (IDs::showingTakes, b, getUndoManager()); }

} // namespace tracktion::engine
