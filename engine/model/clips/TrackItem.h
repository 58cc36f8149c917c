#pragma once

#include "../EditItemID.h"
#include "../../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class Edit;

/** Something that sits on a track for a stretch of time: the base of every clip.
    Beat positions of its content go through the edit's tempo sequence. */
class TrackItem
{
public:
    enum class Type
    {
        unknown,
        wave,
        midi,
        step,
        chord,
        marker,
        arranger
    };

    TrackItem (Edit&, EditItemID, Type);
    virtual ~TrackItem() = default;

    Edit& edit;
    const EditItemID itemID;
    const Type type;

    /** The name a new item of a type gets ("New MIDI Clip", "New Step Clip" ...), translated. */
    static juce::String getSuggestedNameForNewItem (Type);
    /** The tree type that stores items of a type ("MIDICLIP" ...); invalid for unknown. */
    static juce::Identifier clipTypeToXMLType (Type);
    static Type xmlTypeToClipType (const juce::Identifier&);

    virtual ClipPosition getPosition() const = 0;

    TimePosition getStart() const       { return getPosition().getStart(); }
    TimePosition getEnd() const         { return getPosition().getEnd(); }
    TimeDuration getLength() const      { return getPosition().getLength(); }

    BeatPosition getStartBeat() const;
    BeatPosition getEndBeat() const;
    BeatDuration getLengthInBeats() const;

    /** The content offset in beats: the offset in seconds at the tempo of the item's start. */
    BeatDuration getOffsetInBeats() const;
    /** The beat at which the item's content starts: its start beat minus its offset in beats. */
    BeatPosition getContentStartBeat() const;
    /** Beats per second of the tempo at the item's start. */
    double getBeatsPerSecondAtStart() const;
};

} // namespace tracktion::engine
