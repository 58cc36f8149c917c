#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the brain's command entry shows of a command of the assistant's so that the user
        can follow it: the value it sets, read before and after it runs, and how its tool line
        folds into the like line before it (daw/core/brain/ReadBack.cpp). */
    namespace readback
    {
        /** How a tool line folds into the like line before it: lines with one non-empty key
            fold; the head labels the folded line, the unit is what it counts, the item is
            this call's short text. */
        struct ToolFold
        {
            juce::String key, head, unit, item;
        };

        /** The value the command sets as the feed shows a move: a track's gain ("+0.0 dB"), a
            device.set's values (up to three, then "  +<more>"), a track's pan ("PAN 0.25"),
            the song's first tempo ("97.3 BPM"); empty for any other command and for a track
            or device the session does not have. */
        juce::String commandValue (Session&, const juce::String& key, const juce::var& args);

        /** The fold of the command's tool line, by the track it names ("track", else "stem"
            or "source"): a parameter, a modulation route, a send or a device target of that
            track counts under its own head; any other command of the track folds under
            `target`. No key when the command names no track. */
        ToolFold toolFoldFor (const juce::String& key, const juce::var& args, const juce::String& target);
    }
}
