#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace tracktion::engine
{

/** One chord of a chord progression: its name and how many beats it lasts.
    A view of a "PROGRESSIONITEM" tree. */
class ProgressionItem
{
public:
    static constexpr double defaultLengthInBeats = 4.0;

    ProgressionItem (const juce::ValueTree& itemState, juce::UndoManager*);

    juce::String getChordName() const;

    double getLengthInBeats() const;
    void setLengthInBeats (double beats);
    /** False while the item uses the default length (nothing stored). */
    bool isLengthInBeatsStored() const;

    juce::ValueTree state;

private:
    juce::UndoManager* undoManager;
};

/** The chord progression of a chord clip, kept in the clip's "PATTERNGENERATOR" child.
    Chords are named by scale degree (I, ii, V7, bVII ...) or by symbol (C, Am7, F#dim,
    Bbmaj7 ...). */
class PatternGenerator
{
public:
    PatternGenerator (juce::ValueTree clipState, juce::UndoManager*);

    /** Replaces the progression by the names the generator understands, in order;
        names it does not understand are left out. */
    void setChordProgressionFromChordNames (const juce::StringArray& names);

    std::vector<ProgressionItem> getChordProgression() const;
    int getNumItems() const;

    /** Sum of the items' lengths in beats. */
    double getProgressionLengthInBeats() const;

    /** True for a chord name the generator understands. */
    static bool isValidChordName (const juce::String&);

    juce::ValueTree getState() const;

private:
    juce::ValueTree clipState;
    juce::UndoManager* undoManager;

    juce::ValueTree getOrCreateProgression();
    static bool isChordQuality (const juce::String&);
};

} // namespace tracktion::engine
