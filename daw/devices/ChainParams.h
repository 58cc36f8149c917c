#pragma once

#include <juce_core/juce_core.h>

/*  Reading and writing one parameter inside a chain entry, and finding a device in a chain
    description. A nested key ("low_threshold_db", "mid_ratio", "high_gain_db", "side_ratio")
    addresses the property after its first "_" inside the entry's object of the prefix. */

/** True when the key begins with "low_", "mid_", "high_" or "side_". */
bool isNestedParam (const juce::String& key);

/** The parameter's value as a double; `fallback` when the entry, its prefix object or the
    property is missing. */
double readParam (const juce::var& entry, const juce::String& key, double fallback);

/** Writes the value (as a double) and the key's companion values: "invert" of a utility also
    sets "invert_left" and "invert_right"; "style" of a limiter or compressor stores the style as
    a whole number and the preset's timings (and ratio); "target_lufs_i" of a limiter that knows
    its "pre_limiter_lufs_i" sets "makeup_db". Nothing happens when the entry is not an object. */
void writeParam (const juce::var& entry, const juce::String& key, double value);

/** The occurrence-th device of the type (from 0), walking the entries in order and the
    "return_entries" of a "send_return" at its place with the same count; void when there is
    none. The result shares the chain's object, so writing into it changes the chain. */
juce::var findChainEntry (const juce::var& chain, const juce::String& type, int occurrence);

/** The release and lookahead a limiter style writes, and the ratio, attack, release and knee a
    compressor style writes, by style index. */
struct LimiterStylePreset { const char* name; double releaseMs, lookaheadMs; };
struct CompStylePreset    { const char* name; double ratio, attackMs, releaseMs, kneeDb; };

extern const LimiterStylePreset kLimiterStylePresets[3];
extern const CompStylePreset kCompStylePresets[6];
