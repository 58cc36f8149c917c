#include "daw/agent/panel/EngineerPanel.h"

juce::String EngineerPanel::spendText (double usd, int decimals, bool estimate)
{
    return juce::String::fromUTF8 (estimate ? "\xe2\x89\x88 API $" : "$") + juce::String (usd, decimals);
}
