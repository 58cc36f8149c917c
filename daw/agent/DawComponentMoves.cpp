// A brain move as the engineer feed shows it: the device tag, the track, a compact value
// text and the time range it covers (the texts: daw/core/brain/MoveTexts.cpp; the row:
// daw/core/brain/PlanRows.cpp).
#include "daw/core/brain/MoveTexts.h"
#include "daw/core/brain/PlanRows.h"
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
    return dawcore::planrows::moveRow (*session, move);
}
