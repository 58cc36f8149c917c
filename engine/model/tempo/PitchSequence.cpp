/*
 * Keeps a list of key changes in step with the children of a state tree. Edits are written to the
 * tree, and the listener callbacks then run sync, so undo and redo reach the list by the same
 * path.
 */
#include "PitchSequence.h"

#include "SettingList.h"
#include "engine/model/EngineConstants.h"

namespace tracktion::engine
{
PitchSequence::PitchSequence (juce::ValueTree parentState, juce::UndoManager* um)
    : undoManager (um)
{
    jassert (parentState.isValid());
    state = parentState.getOrCreateChildWithName (modelids::PITCHSEQUENCE, nullptr);

    // The default key is written without the undo manager, so undoing cannot take it away.
    if (! state.getChildWithName (modelids::PITCH).isValid())
    {
        juce::ValueTree p (modelids::PITCH);
        p.setProperty (modelids::startBeat, 0.0, nullptr);
        p.setProperty (modelids::pitch, 0, nullptr);
        p.setProperty (modelids::scale, (int) Scale::major, nullptr);
        state.addChild (p, -1, nullptr);
    }

    sync();
    watchChildrenOf (state);
}

void PitchSequence::sync()
{
    setting_list::sync (*this, state, modelids::PITCH, pitches, removedPitches);
}

PitchSetting& PitchSequence::getPitchAt (BeatPosition b) const
{
    jassert (! pitches.isEmpty());
    PitchSetting* found = pitches.getFirst().get();

    // There is no early exit: the list is in beat order, so the last match is the key in force.
    // With changes at beats 0 and 8, beat 7 gives the first and beat 8 the second.
    for (auto* p : pitches)
        if (p->getStartBeat().inBeats() <= b.inBeats() + constants::beatEpsilon)
            found = p;

    return *found;
}

PitchSetting::Ptr PitchSequence::insertPitch (BeatPosition beat, int pitchClass)
{
    const double b = beat.inBeats();
    if (! std::isfinite (b) || b < 0.0)
        return {};

    if (auto* existing = setting_list::findAtBeat (pitches, b))
    {
        // The existing change keeps its scale.
        existing->setPitch (pitchClass);
        return existing;
    }

    auto scale = pitches.isEmpty() ? Scale::major : getPitchAt (beat).getScale();
    juce::ValueTree v (modelids::PITCH);
    v.setProperty (modelids::startBeat, b, nullptr);
    // Wraps negatives too: -1 becomes 11 and 14 becomes 2.
    v.setProperty (modelids::pitch, ((pitchClass % 12) + 12) % 12, nullptr);
    v.setProperty (modelids::scale, (int) scale, nullptr);
    return setting_list::addInBeatOrder (state, v, undoManager, pitches);
}

PitchSetting::Ptr PitchSequence::insertPitch (BeatPosition beat, int pitchClass, Scale::ScaleType scale)
{
    auto p = insertPitch (beat, pitchClass);

    if (p != nullptr)
        p->setScaleID (scale);

    return p;
}

void PitchSequence::removePitch (int index)
{
    // Index 0 is refused, so this call cannot empty the list that getPitchAt needs.
    if (index > 0 && index < pitches.size())
        state.removeChild (pitches[index]->state, undoManager);
}

void PitchSequence::childPropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    // Only the start beat affects the order; pitch and scale are read from the tree on demand.
    if (id == modelids::startBeat)
        sync();
}
}
