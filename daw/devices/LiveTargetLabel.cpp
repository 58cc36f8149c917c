/*
 * Turns a parameter target such as "low.freq_hz" into text for display. liveTargetLabel splits it
 * at the first dot, words the device from the part before and hands the part after to
 * parameterWords. Text without a dot, with an empty key or with an unknown device type gives an
 * empty string.
 */
#include "daw/devices/LiveTargetLabel.h"

#include "daw/devices/DeviceLabels.h"

namespace live_target_label_detail
{
    /** A parameter key as words: units dropped, "freq" and the abbreviations spelled out. */
    juce::String parameterWords (const juce::String& key)
    {
        // The general path would lose meaning here: "send_db" would become just "Send", and
        // "pre_delay_ms" would lack its hyphen.
        if (key == "send_db")    return "Level";
        if (key == "return_db")  return "Return level";
        if (key == "pre_delay_ms") return "Pre-delay";

        auto words = juce::StringArray::fromTokens (key, "_", {});

        static const juce::StringArray units { "hz", "db", "dbtp", "ms", "s", "pct", "deg", "oct" };

        // Stops at one word, so a key that is itself a unit, such as "db", still yields text.
        while (words.size() > 1 && units.contains (words[words.size() - 1]))
            words.remove (words.size() - 1);

        struct Word { const char* code; const char* text; };
        static const Word spelled[] { { "freq", "frequency" }, { "q", "Q" }, { "sc", "sidechain" }, { "hpf", "HPF" },
                                      { "lpf", "LPF" }, { "lfo", "LFO" }, { "env", "envelope" }, { "in", "input" },
                                      { "out", "output" } };

        for (auto& word : words)
            for (auto& s : spelled)
                if (word == s.code)
                    word = s.text;

        auto text = words.joinIntoString (" ");
        // Raises the first letter and leaves the rest alone, which keeps "HPF" intact:
        // "hpf_freq_hz" becomes "HPF frequency".
        return text.substring (0, 1).toUpperCase() + text.substring (1);
    }
}

juce::String liveTargetLabel (const juce::String& target)
{
    using namespace live_target_label_detail;

    if (! target.containsChar ('.'))
        return {};

    const auto head = target.upToFirstOccurrenceOf (".", false, false);
    const auto key = target.fromFirstOccurrenceOf (".", false, false);
    const auto type = head.upToFirstOccurrenceOf ("#", false, false);
    const int n = head.containsChar ('#') ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;

    if (key.isEmpty() || n < 0)
        return {};

    juce::String device;

    // In the last test, deviceLabel handing the type back unchanged means it has no label for it.
    if (type == "eq")
        device = "EQ band " + juce::String (n + 1);
    else if (type == "dynamic_eq")
        device = "Dynamic EQ band " + juce::String (n + 1);
    else if (type == "send")
        device = "Send " + juce::String (n + 1);
    else if (const auto label = deviceLabel (type); label != type)
        device = label + (n > 0 ? " " + juce::String (n + 1) : juce::String());
    else
        return {};

    return device + juce::String::fromUTF8 (" \xc2\xb7 ") + parameterWords (key);
}
