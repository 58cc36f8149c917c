/*
 * Formats a spend amount by passing its arguments unchanged to dawcore::mixresults::spendText.
 */
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/core/brain/MixResults.h"

juce::String EngineerPanel::spendText (double usd, int decimals, bool estimate)
{
    return dawcore::mixresults::spendText (usd, decimals, estimate);
}
