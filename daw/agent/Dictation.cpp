/*
 * Holds two function-local statics, the replaceable engine factory and the built-in phrase list,
 * each built on first use and handed out by reference.
 */
#include "daw/agent/Dictation.h"

namespace dictation
{
std::function<std::unique_ptr<Engine>()>& factoryForConsole()
{
    // Empty until a caller assigns through the returned reference; the assignment then lasts for
    // later calls.
    static std::function<std::unique_ptr<Engine>()> factory;
    return factory;
}

const juce::StringArray& builtInPhrases()
{
    static const juce::StringArray phrases {
        "de-esser", "sidechain", "LUFS", "true peak", "dBTP", "VESSOM", "Rizu Vuva", "Quorvel", "compressor", "multiband",
        "OTT", "transient shaper", "limiter", "reverb", "pre-delay", "high-pass", "low-pass", "Auto Filter", "Dynamic EQ",
        "send", "return", "bus", "stem", "BPM", "arpeggiator", "Simpler", "Drum Rack", "automation", "mastering",
        "saturation", "Overdrive", "Clipper", "Utility", "stereo width", "mono", "kick", "snare", "hi-hat", "808", "sub"
    };
    return phrases;
}
}
