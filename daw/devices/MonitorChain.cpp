/*
 * Checks the spelling of a live parameter target without looking up whether the device or key
 * exists.
 */
#include "MonitorChain.h"

bool MonitorChain::isWord (const juce::String& text)
{
    if (text.isEmpty() || ! juce::CharacterFunctions::isLetter (text[0]))
        return false;

    return text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

bool MonitorChain::isLiveParamTarget (const juce::String& target)
{
    if (target == "gain.gain_db")
        return true;

    const auto dot = target.indexOfChar ('.');

    // Rejects a missing dot (-1), a leading dot (0) and a second dot.
    if (dot <= 0 || target.indexOfChar (dot + 1, '.') >= 0)
        return false;

    auto device = target.substring (0, dot);
    const auto key = target.substring (dot + 1);

    // "type#n": the n-th device of that type in the chain, counted from 1.
    if (const auto hash = device.indexOfChar ('#'); hash >= 0)
    {
        const auto occurrence = device.substring (hash + 1);

        // Digits are checked before the value is read, so "eq#2x.gain" and "eq#0.gain" both fail
        // while "eq#2.gain" goes on as "eq".
        if (occurrence.isEmpty() || ! occurrence.containsOnly ("0123456789") || occurrence.getIntValue() < 1)
            return false;

        device = device.substring (0, hash);
    }

    return isWord (device) && isWord (key);
}
