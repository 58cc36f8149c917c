#pragma once

#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceParamClamps.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/*  The built-in devices as the interface sees them: the knobs of each type, the names of the
    values of discrete parameters, the switch buttons, and how one committed parameter edit is
    reported to the assistant. The clamp table, the labels and the entry readers and writers
    come in with this header. */

/** One knob of a device type. */
struct ParamSpec
{
    const char* label;      // caption under the knob
    const char* key;        // parameter key in the chain entry (may be nested, "mid_ratio")
    double min, max;
    int decimals;           // decimal places of the knob's value text
    bool log;               // skewed around a geometric mid-point
};

/** The type's knobs in knob order; empty for a type without knobs ("eq", "imager" ...). */
std::vector<ParamSpec> deviceParamSpecs (const juce::String& type);

/** (min, the larger of min and max) of the type's first knob of that key; without one
    (fallbackLow, the larger of the two fallbacks). */
std::pair<double, double> deviceParamRange (const juce::String& type, const juce::String& key,
                                            double fallbackLow, double fallbackHigh);

/** The names of a discrete parameter's values by index; null for a pair without names. */
const juce::StringArray* deviceValueNames (const juce::String& type, const juce::String& key);

/** One switch button of a device type: its caption and the key holding its state. */
struct ToggleSpec
{
    const char* label;
    const char* key;
};

/** The type's switches in button order; empty for other types. */
std::vector<ToggleSpec> deviceToggleSpecs (const juce::String& type);

/** Gives a compressor entry its mid and side halves for `channel` ("mid" or "side"): both
    take the entry's threshold, ratio, attack, release, makeup and mix (or their defaults),
    the other half is made silent (ratio 1, makeup 0), and "channel" is set. False, and
    nothing changed, for another channel, an entry that is not an object or one that
    already has its "mid" half. */
bool seedCompMsHalves (const juce::var& entry, const juce::String& channel);

/** How one committed parameter edit is reported: the co-edit verb (without "/api/"), its
    query (without "?" and without the stem), and whether the stem completes the query. */
struct ParamPersistDoor
{
    juce::String verb;
    juce::String query;
    bool stemScoped = true;
};

/** The report of an edit of (type, occurrence, key) to value on the chain of `stem`: the
    fader of a return, the master and a track, a track's width device as its strip width,
    and any other parameter as a device parameter. */
ParamPersistDoor paramPersistDoor (const juce::String& stem, const juce::String& type, int occurrence,
                                   const juce::String& key, double value);
