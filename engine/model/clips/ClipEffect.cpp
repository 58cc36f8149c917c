/*
 * Translates effect types to and from their stored names and builds the trees that describe
 * effects. One table serves both directions, so a name from typeToString() reads back as the same
 * type. create() makes a tree that belongs to no list, and createEffectAndAddToValueTree() inserts
 * it, which is the step that undo sees.
 */
#include "ClipEffect.h"
#include "ClipIdentifiers.h"
#include "../Edit.h"

namespace tracktion::engine
{

namespace clip_effect_detail
{
    struct TypeName { ClipEffect::EffectType type; const char* name; };

    // These texts are written into effect trees, so changing one makes trees that hold the old
    // text read as none. The type none has no entry, which is why it gives an empty name.
    static constexpr TypeName typeNames[] =
    {
        { ClipEffect::EffectType::volume,        "volume" },
        { ClipEffect::EffectType::fadeInOut,     "fadeInOut" },
        { ClipEffect::EffectType::tapeStartStop, "tapeStartStop" },
        { ClipEffect::EffectType::stepVolume,    "stepVolume" },
        { ClipEffect::EffectType::pitchShift,    "pitchShift" },
        { ClipEffect::EffectType::warpTime,      "warpTime" },
        { ClipEffect::EffectType::normalise,     "normalise" },
        { ClipEffect::EffectType::makeMono,      "makeMono" },
        { ClipEffect::EffectType::reverse,       "reverse" },
        { ClipEffect::EffectType::invert,        "invert" },
        { ClipEffect::EffectType::filter,        "filter" },
    };
}

juce::String ClipEffect::typeToString (EffectType t)
{
    for (auto& tn : clip_effect_detail::typeNames)
        if (tn.type == t)
            return tn.name;

    return {};
}

ClipEffect::EffectType ClipEffect::typeFromString (const juce::String& s)
{
    for (auto& tn : clip_effect_detail::typeNames)
        if (s == tn.name)
            return tn.type;

    return EffectType::none;
}

juce::ValueTree ClipEffect::create (EffectType t)
{
    // No undo manager is passed while building, as nothing else refers to the new tree yet.
    juce::ValueTree effect (IDs::EFFECT);
    effect.setProperty (IDs::effectType, typeToString (t), nullptr);

    // The filter keeps its settings in a child tree, which must exist from the start; the other
    // types begin with just their type name.
    if (t == EffectType::filter)
    {
        juce::ValueTree plugin (IDs::effectPlugin);
        plugin.setProperty (IDs::effectPluginType, "lowpass", nullptr);
        plugin.setProperty (IDs::effectFrequency, (float) defaultFilterFrequency, nullptr);
        plugin.setProperty (IDs::effectMode, "lowpass", nullptr);
        effect.appendChild (plugin, nullptr);
    }

    return effect;
}

void ClipEffect::createEffectAndAddToValueTree (juce::ValueTree list, EffectType t, int index, juce::UndoManager* um)
{
    // Without this test, none would put an effect with an empty type name into the list.
    if (t == EffectType::none || ! list.isValid())
        return;

    list.addChild (create (t), index, um);
}

void ClipEffect::createEffectAndAddToValueTree (Edit& edit, juce::ValueTree list, EffectType t, int index)
{
    createEffectAndAddToValueTree (std::move (list), t, index, &edit.getUndoManager());
}

} // namespace tracktion::engine
