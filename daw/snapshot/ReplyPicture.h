#pragma once

#include <juce_core/juce_core.h>

namespace editsnapshot
{
    /** The small picture of what a successful command changed, read from an edit snapshot
        taken after it: the clips of the tracks it named, the timeline's clip layout, the
        markers, tempo, key changes, sections, scenes, one track's chain, or the track list.
        Answers an object, or void when the command has no picture. Never reads the edit.
        Message thread. */
    juce::var replyPicture (const juce::String& commandKey, const juce::var& args, const juce::var& snapshot);
}
