// A brain move as the engineer feed shows it: the device tag, the track, a compact value
// text and the time range it covers (the texts: daw/core/brain/MoveTexts.cpp).
#include "daw/core/brain/MoveTexts.h"
#include "daw/window/DawComponent.h"

juce::String DawComponent::moveDb (double value, int decimals)        { return dawcore::movetexts::db (value, decimals); }
juce::String DawComponent::moveHz (double hz)                           { return dawcore::movetexts::hz (hz); }
juce::String DawComponent::moveDevLabel (const juce::String& type)      { return dawcore::movetexts::deviceLabel (type); }
juce::String DawComponent::moveRangeText (const juce::var& params)      { return dawcore::movetexts::rangeText (params); }

juce::String DawComponent::moveValueTextUnranged (const juce::String& type, const juce::var& params)
{
    return dawcore::movetexts::valueTextUnranged (type, params);
}

juce::String DawComponent::moveValueText (const juce::String& type, const juce::var& params)
{
    return dawcore::movetexts::valueText (type, params);
}

EngineerPanel::Move DawComponent::moveFromVar (const juce::var& move) const
{
    EngineerPanel::Move m;
    m.type = move.getProperty ("type", {}).toString();
    m.dev = moveDevLabel (m.type);
    m.stem = move.getProperty ("stem", "master").toString();

    if (m.stem.isEmpty())
        m.stem = "master";

    m.track = m.stem;
    m.colour = effectiveTrackColour (m.stem).getARGB();
    m.value = moveValueText (m.type, move.getProperty ("params", {}));
    m.why = move.getProperty ("rationale", {}).toString().trim();
    return m;
}
