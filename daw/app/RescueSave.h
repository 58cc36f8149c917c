#pragma once

#include <juce_core/juce_core.h>

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/** Rescue saves: unsaved edits written in a hurry when the program may be about to die,
    in place of the edit's temporary version or, when its folder cannot be written, into
    the "rescued" folder with a record that finds the project again at the next start. */
namespace rescuesave
{
    /** One rescue copy of an edit. Copying it shares the tree's data (the deep copy was
        made when it was filled) and the version-on-disk cell. */
    struct Copy
    {
        juce::ValueTree tree;
        juce::File inPlace;          // the edit's temporary version beside the edit file
        juce::File project;
        juce::String editName;       // the edit file's name with extension
        juce::int64 version = 0;
        bool standing = false;
        std::shared_ptr<std::atomic<juce::int64>> writtenVersion;
        juce::String volumeUuid, pathOnVolume;
    };

    /** A window that can fill copies; slot is 0..31, or -1 when all 32 are taken. */
    struct Target
    {
        const void* owner = nullptr;
        int slot = -1;
        std::function<bool (bool onMessageThread, Copy&)> fill;
    };

    struct Standing
    {
        const void* owner = nullptr;
        Copy copy;
    };

    /** Registered targets in registration order; changed on the message thread only. */
    extern std::vector<Target> g_targets;
    /** Standing copies, at most one per owner, guarded by g_standingLock. */
    extern std::vector<Standing> g_standing;
    extern std::mutex g_standingLock;

    /** Starts the rescue thread and registers a target with the lowest free slot. */
    void add (const void* owner, std::function<bool (bool, Copy&)> fill);

    /** Drops the owner's standing copy, its bits in the unsaved-edits mask and its targets. */
    void remove (const void* owner);

    /** The owner's slot, or -1 when it has none (or no target). */
    int slotOf (const void* owner);

    /** Marks the copy standing and makes it the owner's standing copy. */
    void setStanding (const void* owner, Copy copy);
    void clearStanding (const void* owner);

    /** Creates the wake-up pipe and the rescue thread, once per process. */
    void start();

    /** The rescue thread: answers each byte on the pipe by writing copies. */
    void threadBody();

    /** Asks every target for a fresh copy and appends those it filled. */
    void takeCopies (bool onMessageThread, std::vector<Copy>& out);

    /** Writes one copy in place, else into the "rescued" folder with its record. */
    bool writeCopy (const Copy& copy, juce::File& writtenTo);

    /** Writes the tree in the binary format through a temporary sibling and one rename. */
    bool writeWhole (const juce::ValueTree& tree, const juce::File& target);

    /** The copy's edit file in the "rescued" folder. */
    juce::File keptFileFor (const Copy& copy);

    /** The one-line JSON record kept beside a rescued edit (without line ending). */
    juce::String recordFor (const Copy& copy);

    /** Asks the rescue thread for a rescue, or joins the one under way; answers the
        rescue number to wait for, 0 when there is no rescue thread. Safe in a signal
        handler: atomics and one write to the non-blocking pipe. */
    int askForRescue() noexcept;

    /** The "rescued" folder in the settings folder (not created). */
    juce::File rescuedFolder();

    /** The volume a file lies on: its UUID in upper case and the file's path relative to
        the volume's mount point. Both empty when either cannot be found. */
    std::pair<juce::String, juce::String> whereOnItsVolume (const juce::File& file);

    /** A real path's place below a mount point: empty for the mount point itself, the
        rest without leading "/" below it, the whole path otherwise. */
    juce::String pathOnVolume (const juce::String& realPath, const juce::String& mountPoint);
}
