#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its own files. */
namespace dawpaths
{
    /** "Quorvel" in the user's application-data folder (~/.config/Quorvel). */
    juce::File settingsFolder();

    /** "Quorvel" in the user's data folder (~/.local/share/Quorvel), where the program keeps
        what it makes for itself (the silent click, the stock drum kit); not created here. */
    juce::File applicationSupportFolder();

    /** "Quorvel" in the user's cache folder (~/.cache/Quorvel), for files that can be made
        again; not created here. */
    juce::File cachesFolder();

    /** The path held by an environment variable when its trimmed value is an absolute
        path; otherwise the fallback. */
    juce::File fromEnvironment (const char* variable, const juce::File& fallback);

    /** The user's Music folder (the XDG music folder, else ~/Music). */
    juce::File musicFolder();

    /** Writes a settings file as one line of JSON (at most 15 decimal places) through a
        whole-file write, creating its folder first; answers whether it was written. */
    bool saveJsonLine (const juce::File& file, const juce::var& json);
}
