/*
 * Maps item types to default names and tree types, and derives an item's beat positions from its
 * position in time. Start and end are converted separately through the edit's tempo sequence, so a
 * length in beats takes account of tempo changes between them. No beat value is kept: each call
 * works from the current position and tempo.
 */
#include "TrackItem.h"
#include "ClipIdentifiers.h"
#include "../Edit.h"

namespace tracktion::engine
{

TrackItem::TrackItem (Edit& e, EditItemID id, Type t)
    : edit (e), itemID (id), type (t)
{
}

juce::String TrackItem::getSuggestedNameForNewItem (Type t)
{
    switch (t)
    {
        case Type::wave:     return TRANS ("New Audio Clip");
        case Type::midi:     return TRANS ("New MIDI Clip");
        case Type::step:     return TRANS ("New Step Clip");
        case Type::chord:    return TRANS ("New Chord Clip");
        case Type::marker:   return TRANS ("New Marker");
        case Type::arranger: return TRANS ("New Section");
        case Type::unknown:  break;
    }

    return TRANS ("New Clip");
}

juce::Identifier TrackItem::clipTypeToXMLType (Type t)
{
    switch (t)
    {
        case Type::wave:     return IDs::AUDIOCLIP;
        case Type::midi:     return IDs::MIDICLIP;
        case Type::step:     return IDs::STEPCLIP;
        case Type::chord:    return IDs::CHORDCLIP;
        case Type::marker:   return IDs::MARKERCLIP;
        case Type::arranger: return IDs::ARRANGERCLIP;
        case Type::unknown:  break;
    }

    return {};
}

// Searches the forward mapping, so the two directions cannot disagree; a type missing from this
// list reads back as unknown.
TrackItem::Type TrackItem::xmlTypeToClipType (const juce::Identifier& id)
{
    for (auto t : { Type::wave, Type::midi, Type::step, Type::chord, Type::marker, Type::arranger })
        if (clipTypeToXMLType (t) == id)
            return t;

    return Type::unknown;
}

BeatPosition TrackItem::getStartBeat() const        { return edit.tempoSequence.toBeats (getStart()); }
BeatPosition TrackItem::getEndBeat() const          { return edit.tempoSequence.toBeats (getEnd()); }
BeatDuration TrackItem::getLengthInBeats() const    { return getEndBeat() - getStartBeat(); }

double TrackItem::getBeatsPerSecondAtStart() const
{
    return edit.tempoSequence.getBeatsPerSecondAt (getStart());
}

BeatDuration TrackItem::getOffsetInBeats() const
{
    // At 2 beats per second an offset of 1.5 seconds is 3 beats, so an item starting at beat 8 has
    // its content start at beat 5. Tempo changes after the start play no part.
    return BeatDuration::fromBeats (getPosition().getOffset().inSeconds() * getBeatsPerSecondAtStart());
}

BeatPosition TrackItem::getContentStartBeat() const
{
    return getStartBeat() - getOffsetInBeats();
}

} // namespace tracktion::engine
