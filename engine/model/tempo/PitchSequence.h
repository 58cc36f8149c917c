#pragma once

#include "PitchSetting.h"
#include "TreeChildListener.h"

namespace tracktion::engine
{
/** The edit's key changes ("PITCHSEQUENCE" of the edit's state), in beat order. An empty
    sequence gets one key, C major, from the start. */
class PitchSequence : private TreeChildListener
{
public:
    PitchSequence (juce::ValueTree parentState, juce::UndoManager*);

    template <typename EditType>
        requires requires (EditType& e) { e.state; e.getUndoManager(); }
    explicit PitchSequence (EditType& edit)
        : PitchSequence (edit.state, &edit.getUndoManager()) {}

    ~PitchSequence() override = default;

    PitchSequence (const PitchSequence&) = delete;
    PitchSequence& operator= (const PitchSequence&) = delete;

    juce::ValueTree state;
    juce::UndoManager* getUndoManager() const        { return undoManager; }

    int getNumPitches() const                         { return pitches.size(); }
    PitchSetting* getPitch (int index) const          { return pitches[index].get(); }
    const juce::ReferenceCountedArray<PitchSetting>& getPitches() const   { return pitches; }

    /** The key in force at a beat (the first one before the start). */
    PitchSetting& getPitchAt (BeatPosition) const;

    /** Adds a key change at a beat with a tonic pitch class and the scale in force there;
        one already at that beat gets the pitch instead. Null for a negative beat. */
    PitchSetting::Ptr insertPitch (BeatPosition, int pitchClass);

    /** The same with a scale (0 major, 1 minor, … as Scale::ScaleType numbers them). */
    PitchSetting::Ptr insertPitch (BeatPosition, int pitchClass, Scale::ScaleType);

    void removePitch (int index);

private:
    juce::UndoManager* undoManager = nullptr;
    juce::ReferenceCountedArray<PitchSetting> pitches, removedPitches;

    void sync();
    void childListChanged() override        { sync(); }
    void childPropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
};
}
