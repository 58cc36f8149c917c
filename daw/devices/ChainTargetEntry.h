#pragma once

#include <juce_core/juce_core.h>

/** Where the stored chain description keeps the value a live target moves: the entry object
    and its key. Returns and sends are numbered as the chain engine numbers its return slots:
    "send#r.send_db" is the "send_db" of the "send_return" entry that took slot r, and a
    return target ("return_reverb#n.decay_s") is the n-th slot of that kind, in which the
    first item of the target's type (top-level, or inside "return_entries") holds the value.
    Every other target is the n-th top-level entry of its type. */
namespace chaintarget
{
    struct StoredField
    {
        juce::var entry;      // the entry object (shared with the chain); void when none
        juce::String key;
    };

    StoredField resolve (const juce::var& chain, const juce::String& target);
}
