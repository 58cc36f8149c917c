/*
 * Formats a dollar cost as text, so an estimated 0.5 at two decimals reads "~$0.50".
 */
#include "daw/agent/EngineerPanel.h"

juce::String EngineerPanel::spendText (double costUsd, int decimals, bool estimate)
{
    return juce::String (estimate ? "~$" : "$") + juce::String (costUsd, decimals);
}
