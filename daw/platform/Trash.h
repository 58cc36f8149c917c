#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Moving a file to the desktop's Trash the freedesktop way, so the file manager can put it
    back: the file goes to "files" under $XDG_DATA_HOME/Trash (else ~/.local/share/Trash)
    with a ".trashinfo" of its original path and deletion date in "info". */
namespace trashcan
{
    /** The Trash folder in use (not created here). */
    juce::File trashFolder();

    /** Moves the file or folder to the Trash under a free name, with one ".trashinfo";
        true when it is there and gone from its place. A file on another file system than
        the Trash is copied and then deleted; it never ends up in both places. A folder
        there is copied whole (links as links) before the original is deleted; a copy that
        fails is removed again and the folder stays where it was. When `recordedAs` is
        given, the Trash keeps the file under that name and restores it to that place (for a
        file that was set aside under a hidden name beside where it lived). */
    bool moveToTrash (const juce::File& file, const juce::File& recordedAs = {});

    /** For tests: replaces the rename step (true = renamed); empty restores the real one. */
    void setRenameForTesting (std::function<bool (const juce::File& from, const juce::File& to)> rename);
}
