#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** "&stereoize=" 1 or 0 and "&stereoize_ms=" the rounded milliseconds (6 by default) of a
    width entry. */
juce::String stereoizeQuery (const juce::var& entry);

/** The co-edits that tell the brain a device's settings and rebuild a track's device chain. */
namespace didudad
{
    /** Calls `emit` once for each co-edit string (each beginning with `base`) that re-creates
        a setting of the entry that a bare "/api/add_device" does not carry: the saturation's
        bands, every numeric or boolean parameter the clamp table knows for the type, a false
        "enabled", an EQ's shape, a text channel, a band width's band, the duck's or auto
        filter's key, the IR mode and the time range, in that order per property. */
    void entryPersistUrls (const juce::String& base, const juce::String& type, int occurrence, const juce::var& entry,
                           const std::function<void (const juce::String&)>& emit);

    /** The co-edit strings that replay the whole chain for the stem: each device added with
        its settings, a track's width device as the stem's width, then the order; empty
        without entries or a stem. */
    juce::StringArray chainReplayUrls (const juce::var& chain, const juce::String& stem);
}
