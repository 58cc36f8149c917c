#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class Edit;

/** An offline effect on an audio clip, rendered into the clip's playback file. Each is an
    "EFFECT" tree (its kind in "type") in the clip's "EFFECTS" list. The filter keeps a
    low-pass plug-in's "PLUGIN" tree ("frequency", "mode" lowpass/highpass) as its child. */
class ClipEffect
{
public:
    enum class EffectType
    {
        none,
        volume,
        fadeInOut,
        tapeStartStop,
        stepVolume,
        pitchShift,
        warpTime,
        normalise,
        makeMono,
        reverse,
        invert,
        filter
    };

    static constexpr double defaultFilterFrequency = 4000.0;

    /** The stored name of a type ("stepVolume", "tapeStartStop" ...); empty for none. */
    static juce::String typeToString (EffectType);
    /** The type of a stored name; none for a name that is not a type. */
    static EffectType typeFromString (const juce::String&);

    /** A new "EFFECT" tree of the type with its default settings. */
    static juce::ValueTree create (EffectType);

    /** Makes a new effect of the type with its defaults and inserts it into the effect
        list at the index (-1 appends), through the undo manager. */
    static void createEffectAndAddToValueTree (juce::ValueTree effectList, EffectType, int index, juce::UndoManager*);
    /** The same through the edit's undo manager. */
    static void createEffectAndAddToValueTree (Edit&, juce::ValueTree effectList, EffectType, int index);
};

} // namespace tracktion::engine
