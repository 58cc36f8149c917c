/*
 * Wraps one tempo point's tree: getters read it afresh on each call, and setters write through the
 * sequence's undo manager.
 */
#include "TempoSetting.h"

#include "TempoIdentifiers.h"
#include "TempoSequence.h"
#include "engine/model/EngineConstants.h"

namespace tracktion::engine
{
TempoSetting::TempoSetting (TempoSequence& s, const juce::ValueTree& v)
    : state (v), sequence (s)
{
}

BeatPosition TempoSetting::getStartBeat() const
{
    return BeatPosition::fromBeats (state.getProperty (modelids::startBeat));
}

TimePosition TempoSetting::getStartTime() const
{
    // Depends on the whole map, since earlier points decide when this beat falls.
    return sequence.toTime (getStartBeat());
}

double TempoSetting::getBpm() const
{
    const double bpm = state.getProperty (modelids::bpm, constants::defaultBpm);
    // Limits apply on reading too, because the tree can be changed without the setters.
    return std::isfinite (bpm) ? std::clamp (bpm, constants::minBpm, constants::maxBpm) : constants::defaultBpm;
}

float TempoSetting::getCurve() const
{
    const float c = state.getProperty (modelids::curve, constants::defaultTempoCurve);
    return std::isfinite (c) ? std::clamp (c, -1.0f, 1.0f) : constants::defaultTempoCurve;
}

void TempoSetting::setStartBeat (BeatPosition b)
{
    // Negative beats become 0, and so does a value that is not a number.
    state.setProperty (modelids::startBeat, std::max (0.0, b.inBeats()), sequence.getUndoManager());
}

void TempoSetting::setBpm (double bpm)
{
    // A non-finite tempo is ignored and the stored one stays.
    if (std::isfinite (bpm))
        state.setProperty (modelids::bpm, std::clamp (bpm, constants::minBpm, constants::maxBpm), sequence.getUndoManager());
}

void TempoSetting::setCurve (float c)
{
    if (std::isfinite (c))
        state.setProperty (modelids::curve, std::clamp (c, -1.0f, 1.0f), sequence.getUndoManager());
}
}
