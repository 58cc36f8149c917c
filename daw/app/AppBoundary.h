#pragma once

#include <juce_core/juce_core.h>

namespace juce { class Component; }

/** Small path helpers shared by the views, the snapshot and the development switches. */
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

    /** A development switch: the named environment variable's value when the application
        path (the running executable's full path) lies in a build tree (it contains
        "_artefacts/"), else an empty text. */
    juce::String devHook (const char* name, const juce::String& applicationPath);

    /** The running executable's full path, as devHook is given it. */
    juce::String applicationPath();
}
