#pragma once

#include <juce_core/juce_core.h>

namespace juce { class Component; }

/** Small path helpers shared by the views and the snapshot. */
namespace appboundary
{
    /** True when the file lies inside a folder named exactly "recordings" at most four
        folder levels up (directly in it, or up to three folders below it). */
    bool isTakeFile (const juce::File& file);

    /** The path with the user's home folder written as "~". */
    juce::String homeAsTilde (const juce::String& path);

    /** The same with the home folder given; a home of one character or less changes nothing. */
    juce::String homeAsTilde (const juce::String& path, const juce::String& home);

    /** Gives every text button under root (children first in order, then theirs) whose text
        starts with a lower-case letter a capital first letter, and widens it to fit. */
    void capitaliseButtons (juce::Component& root);
}
