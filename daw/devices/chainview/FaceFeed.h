#pragma once

#include <juce_core/juce_core.h>

/*  Reading one key of a chain entry for the live feed of the device faces. A missing key, an
    entry that is not an object, and a number that is not finite (a NaN or an infinity from an
    edit file, a preset or the agent) all read as the key's default. */
namespace facefeed
{
/** The key as a number. */
double number (const juce::var& entry, const juce::Identifier& key, double fallback);
/** The key as a float. */
inline float real (const juce::var& entry, const juce::Identifier& key, float fallback)
{
    return (float) number (entry, key, (double) fallback);
}
/** The key as a whole number, truncated towards zero (a text reads as its number). */
int whole (const juce::var& entry, const juce::Identifier& key, int fallback);
/** The key as true or false. */
bool flag (const juce::var& entry, const juce::Identifier& key, bool fallback);
/** The key as a text. */
juce::String word (const juce::var& entry, const juce::Identifier& key, const juce::String& fallback = {});
/** A parameter read as `readParam` reads it (nested "low_…", "side_…" keys read their band's
    or half's value), with the same rule for values that are not finite, without copying the key. */
double param (const juce::var& entry, const juce::String& key, double fallback);
/** The nested object of that name (void when missing). */
juce::var child (const juce::var& entry, const juce::Identifier& key);
}
