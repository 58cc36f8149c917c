/*
 * Reads and writes one key change directly on its tree node and caches no values, so an undone
 * edit shows at the next read.
 */
#include "PitchSetting.h"

#include "PitchSequence.h"
#include "TempoIdentifiers.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{
PitchSetting::PitchSetting (PitchSequence& s, const juce::ValueTree& v)
    : state (v), sequence (s)
{
}

BeatPosition PitchSetting::getStartBeat() const
{
    return BeatPosition::fromBeats (state.getProperty (modelids::startBeat));
}

int PitchSetting::getPitch() const
{
    // A stored 14 reads as 2 and a stored -1 as 11.
    return ((checked::toInt (state.getProperty (modelids::pitch)) % 12) + 12) % 12;
}

Scale::ScaleType PitchSetting::getScale() const
{
    // A missing or out-of-range scale reads as major.
    const int t = state.getProperty (modelids::scale, (int) Scale::major);
    return t >= 0 && t < Scale::numScaleTypes ? (Scale::ScaleType) t : Scale::major;
}

void PitchSetting::setStartBeat (BeatPosition b)
{
    state.setProperty (modelids::startBeat, std::max (0.0, b.inBeats()), sequence.getUndoManager());
}

void PitchSetting::setPitch (int pitchClass)
{
    state.setProperty (modelids::pitch, ((pitchClass % 12) + 12) % 12, sequence.getUndoManager());
}

void PitchSetting::setScaleID (Scale::ScaleType t)
{
    // An out-of-range type is ignored and the stored scale stays, unlike the getter, which falls
    // back to major.
    if (t >= 0 && t < Scale::numScaleTypes)
        state.setProperty (modelids::scale, (int) t, sequence.getUndoManager());
}
}
