#pragma once

#include <juce_core/juce_core.h>

#include <utility>

/** Rescue saves: unsaved edits written in a hurry when the program may be about to die,
    in place of the edit's temporary version or, when its folder cannot be written, into
    the "rescued" folder with a record that finds the project again at the next start. */
namespace rescuesave
{
    /** The "rescued" folder in the settings folder (not created). */
    juce::File rescuedFolder();

    /** The volume a file lies on: its UUID in upper case and the file's path relative to
        the volume's mount point. Both empty when either cannot be found. */
    std::pair<juce::String, juce::String> whereOnItsVolume (const juce::File& file);

    /** A real path's place below a mount point: empty for the mount point itself, the
        rest without leading "/" below it, the whole path otherwise. */
    juce::String pathOnVolume (const juce::String& realPath, const juce::String& mountPoint);
}
