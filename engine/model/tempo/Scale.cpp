/*
 * Maps each scale type to a table of semitone steps and to a display name. Step queries go through
 * one lookup, while names and types convert through a list whose positions are the enum's values.
 */
#include "Scale.h"

namespace tracktion::engine
{
namespace scale_detail
{
    // The modes of the major scale, then the two altered minors. Major and ionian, minor and
    // aeolian share their steps but keep their own names, so a stored name reads back as written.
    static const int* stepsFor (Scale::ScaleType t, int& count)
    {
        static const int majorSteps[]    = { 0, 2, 4, 5, 7, 9, 11 };
        static const int minorSteps[]    = { 0, 2, 3, 5, 7, 8, 10 };
        static const int dorianSteps[]   = { 0, 2, 3, 5, 7, 9, 10 };
        static const int phrygianSteps[] = { 0, 1, 3, 5, 7, 8, 10 };
        static const int lydianSteps[]   = { 0, 2, 4, 6, 7, 9, 11 };
        static const int mixoSteps[]     = { 0, 2, 4, 5, 7, 9, 10 };
        static const int locrianSteps[]  = { 0, 1, 3, 5, 6, 8, 10 };
        static const int melodicSteps[]  = { 0, 2, 3, 5, 7, 9, 11 };
        static const int harmonicSteps[] = { 0, 2, 3, 5, 7, 8, 11 };

        // One count serves all the tables because each has seven steps; a scale of another length
        // must set its own.
        count = 7;
        switch (t)
        {
            case Scale::minor:
            case Scale::aeolian:        return minorSteps;
            case Scale::dorian:         return dorianSteps;
            case Scale::phrygian:       return phrygianSteps;
            case Scale::lydian:         return lydianSteps;
            case Scale::mixolydian:     return mixoSteps;
            case Scale::locrian:        return locrianSteps;
            case Scale::melodicMinor:   return melodicSteps;
            case Scale::harmonicMinor:  return harmonicSteps;
            case Scale::major:
            case Scale::ionian:
            case Scale::numScaleTypes:
            default:                    return majorSteps;
        }
    }
}

// Out-of-range types become major here, so the stored type is valid for later lookups.
Scale::Scale (ScaleType t) : type (t >= 0 && t < numScaleTypes ? t : major) {}

juce::Array<int> Scale::getSteps() const
{
    int count = 0;
    auto* steps = scale_detail::stepsFor (type, count);
    return juce::Array<int> (steps, count);
}

bool Scale::containsInterval (int semitones) const
{
    // The wrap makes intervals below the tonic work: -1 becomes 11, which is in major but not in
    // minor.
    return getSteps().contains (((semitones % 12) + 12) % 12);
}

juce::StringArray Scale::getScaleStrings()
{
    // The order must follow ScaleType, since both name conversions use the position as the type:
    // "Dorian" is at index 3, the value of dorian.
    return { "Major", "Minor", "Ionian", "Dorian", "Phrygian", "Lydian", "Mixolydian",
             "Aeolian", "Locrian", "Melodic Minor", "Harmonic Minor" };
}

juce::String Scale::getNameForType (ScaleType t)
{
    auto names = getScaleStrings();
    return names[t >= 0 && t < numScaleTypes ? (int) t : 0];
}

Scale::ScaleType Scale::getTypeFromName (const juce::String& name)
{
    auto names = getScaleStrings();

    // Spaces around the given name are dropped before comparing, so " dorian " also matches.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (name.trim()))
            return (ScaleType) i;

    return major;
}
}
