#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
/** A musical scale: which of the twelve semitones above a tonic belong to it. */
class Scale
{
public:
    /** The engine's scales; the first two are major and minor, whose numbers the stored
        key changes use. */
    enum ScaleType
    {
        major = 0,
        minor,
        ionian,
        dorian,
        phrygian,
        lydian,
        mixolydian,
        aeolian,
        locrian,
        melodicMinor,
        harmonicMinor,
        numScaleTypes
    };

    explicit Scale (ScaleType = major);

    ScaleType getType() const                   { return type; }
    juce::String getName() const                { return getNameForType (type); }

    /** Semitones above the tonic, ascending, starting at 0. */
    juce::Array<int> getSteps() const;

    /** True when a pitch class (0..11, any integer taken modulo 12) above the tonic is in the scale. */
    bool containsInterval (int semitones) const;

    /** The scale names, in ScaleType order. */
    static juce::StringArray getScaleStrings();

    static juce::String getNameForType (ScaleType);

    /** The type for a name, ignoring case; major for a name that is not listed. */
    static ScaleType getTypeFromName (const juce::String&);

private:
    ScaleType type;
};
}
