#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundFactoryRecords.h"

#include <cmath>

namespace samplepacks
{
juce::String tempoText (double bpm)
{
    const double whole = std::round (bpm);
    if (std::abs (bpm - whole) < 1e-6)
        return juce::String ((juce::int64) whole);

    auto text = juce::String (bpm, 2);
    while (text.containsChar ('.') && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

juce::String sourceText (const soundfactory::Plan& plan)
{
    const auto overPatch = plan.patch.isObject() ? juce::String (" + patch") : juce::String();
    if (plan.fromTrack)
        return "track:" + plan.track + overPatch;
    if (plan.preset.isEmpty())
        return "patch";
    return "preset:" + plan.preset + overPatch;
}
}

namespace samplepacks
{
// The planning of pack.add and pack.multisample lands with its own change.
juce::String planAdd (const juce::var&, soundfactory::PlanContext&, std::vector<soundfactory::Plan>&, AddJob&)
{
    return "pack.add is not planned yet";
}
}
