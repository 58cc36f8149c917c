#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioFile;

/** What an audio source holds as music: its number of beats, whether it is a one-shot,
    its time signature and root note. Lives in a "LOOPINFO" tree; writes go through the
    undo manager it was given. A copy is a detached deep copy without undo, to be edited
    freely and written back with AudioClipBase::setLoopInfo. */
class LoopInfo
{
public:
    /** A detached, empty loop info (no beats, not a one-shot, no time signature). */
    LoopInfo();
    /** A view of an existing "LOOPINFO" tree. */
    LoopInfo (const juce::ValueTree& loopInfoState, juce::UndoManager*);

    LoopInfo (const LoopInfo&);
    LoopInfo& operator= (const LoopInfo&);

    double getNumBeats() const;
    void setNumBeats (double);

    bool isOneShot() const;
    void setOneShot (bool);

    /** Time signature; 0 means none given. */
    int getNumerator() const;
    void setNumerator (int);
    int getDenominator() const;
    void setDenominator (int);

    /** Root note 0..11, or -1 when unknown. */
    int getRootNote() const;
    void setRootNote (int);

    /** The tempo the beats give a source of this length: beats × 60 ÷ seconds; 0 when
        either is not above 0. */
    double getBpm (double sourceLengthSeconds) const;
    double getBpm (const AudioFile&) const;

    /** True when the source counts beats (more than 0). */
    bool hasBeats() const   { return getNumBeats() > 0.0; }

    /** Makes this loop info's properties equal to another's, through this one's undo manager. */
    void copyFrom (const LoopInfo&);

    juce::ValueTree state;

private:
    juce::UndoManager* undoManager = nullptr;
};

} // namespace tracktion::engine
