#pragma once

#include <juce_core/juce_core.h>

/** Opening or revealing a file or folder for the user. Runs xdg-open with an argument
    vector (never through a shell), and only for the kind of path the feature opens:
    a folder, or a regular file with one of the allowed extensions that is not executable. */
namespace systemopen
{
    enum class Kind { folder, document };

    /** True when the path may be opened as the given kind. */
    bool isOpenable (const juce::File& file, Kind kind, const juce::StringArray& allowedExtensions = {});

    /** Opens the path with the user's default application; false when refused or not started. */
    bool open (const juce::File& file, Kind kind, const juce::StringArray& allowedExtensions = {});

    /** Shows a folder (or the folder holding a file) in the file manager. */
    bool reveal (const juce::File& fileOrFolder);
}
