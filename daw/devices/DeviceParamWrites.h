#pragma once

#include "daw/devices/DeviceParamSpecs.h"

#include <juce_core/juce_core.h>

#include <vector>

/** One parameter write of a device command: the target as given, trimmed
    ("comp#1.threshold_db"), its device type, occurrence (0 when not given), field (all after
    the first "."), and the value as a number or, for a word field, the word in lower case. */
struct DeviceParamWrite
{
    juce::String target, type;
    int occurrence = 0;
    juce::String field;
    double value = 0.0;
    juce::String word;

    /** A word write (left alone by the clamps). */
    bool isWord() const noexcept   { return word.isNotEmpty(); }
};

/** The words a device field takes instead of a number, in their order (the EQ shapes, the EQ
    channels, the compressor channels, the bands of a band-width device); empty for a
    numeric field. */
juce::StringArray deviceWordValues (const juce::String& type, const juce::String& field);

/** A number, a boolean (true is 1) or a text that, trimmed, holds a digit and nothing but
    "0123456789+-.eE", as a number; false (and `out` untouched) for anything else. */
bool deviceParamValue (const juce::var& value, double& out);

/** A value of a numeric field as a number: deviceParamValue, else the index of a value
    name of the field (deviceValueNames), else "true"/"on" (1) and "false"/"off" (0); false
    with the refusal in `error`. */
bool deviceParamNumber (const juce::String& type, const juce::String& field, const juce::var& value,
                        double& out, juce::String& error);

/** Parses one write; on success appends it, on failure writes the refusal and appends
    nothing. */
bool parseDeviceParamWrite (const juce::String& rawTarget, const juce::var& value,
                            std::vector<DeviceParamWrite>& into, juce::String& error);

/** The parameter writes of a command's arguments: every entry of the object "params"
    (name → value) in order, then the pair "target" and "value" when "target" is not
    empty. The first entry that cannot be read gives an empty list and its refusal in
    `error`. */
std::vector<DeviceParamWrite> deviceParamWrites (const juce::var& args, juce::String& error);

/** The chain entry of every write, in order (each the chain's own object, so writing into it
    changes the chain); false, `entries` empty and "no <type> #<occurrence>" in `error` at the
    first write whose device the chain lacks. */
bool resolveDeviceWrites (const juce::var& chain, const std::vector<DeviceParamWrite>& writes,
                          std::vector<juce::var>& entries, juce::String& error);

/** Clamps every number write in place by its row of the clamp table (word writes are left
    alone); false with "<type> has no param "<field>"" at the first write without a row, the
    writes before it clamped already. */
bool clampDeviceWrites (std::vector<DeviceParamWrite>& writes, juce::String& error);

/** Stores a word on an entry and answers the co-edit that reports it: a compressor's first
    "mid" or "side" channel seeds its halves (the report then says "&seed=1"). */
ParamPersistDoor writeWordParam (const juce::var& entry, const juce::String& type, int occurrence,
                                 const juce::String& field, const juce::String& word);

/** Before a number write to one band of a single-band saturation ("low_drive_db"): makes the
    three bands at the entry's own drive and the two crossovers it lacks. Nothing for any other
    write or an entry that has that band. */
void seedNestedWrite (const juce::var& entry, const juce::String& type, const juce::String& field);
