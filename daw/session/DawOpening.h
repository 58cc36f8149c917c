#pragma once

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/ProjectItemID.h"

#include <map>
#include <memory>
#include <vector>

/** Turning a folder into an open edit: telling a scratch folder from a project, taking
    the renames an earlier run still owed the assistant, loading the edit with its kept
    freeze renders, building tracks from the folder's audio and giving every track and the
    master its device chain. Message thread only. */
namespace dawsession
{
    /** One frozen track that a saved edit file names: an individually frozen track, or a
        bus ("bus:…") frozen as a group. */
    struct FreezeSaid
    {
        juce::String name;
        bool bus = false;

        bool operator== (const FreezeSaid& o) const   { return name == o.name && bus == o.bus; }
    };

    /** The window's map from a track's name ("master" for the master) to its device chain. */
    using TrackedNodes = std::map<juce::String, tracktion::engine::DeviceChainPlugin*>;

    /** True for a scratch folder: visible content but no "session.tracktionedit",
        "library.tracktion" or "session.json". Empty and hidden-only folders are projects. */
    bool folderIsNotAProject (const juce::File& folder);

    /** The renames ("old\nnew") of "pending-renames.json" in the brain folder; the file is
        deleted whenever it existed, parsed or not. */
    juce::StringArray takePendingRenames (const juce::File& brainFolder);

    /** The largest edit file that is read at all: far above any real edit (a long song of
        many tracks stays below a few megabytes). A larger file is damaged without a read. */
    constexpr juce::int64 maxEditFileBytes = (juce::int64) 256 * 1024 * 1024;

    /** Why an edit file cannot be taken as a whole edit, or the empty text when it can be
        handed to the loader: missing, empty, larger than maxEditFileBytes (told from its
        size alone), XML that ends before its root element is closed, or binary state that
        the guarded reader refuses (nested too deep, counts past its data) or that does not
        write back to exactly its own size. Reads the file's first and last bytes
        only, except for binary state, which is read once to be checked. Any thread. */
    juce::String editFileDamage (const juce::File& editFile);

    /** Whether the file's first significant byte (after a byte-order mark and white space)
        opens XML; false for binary state or a file that cannot be opened. */
    bool editFileLooksLikeXml (const juce::File& editFile);

    /** The loaded edit, or null when the file cannot be read (a damaged file, see
        editFileDamage, is not read at all). With freezesLost given, it
        receives the frozen tracks whose renders did not survive the load. */
    std::unique_ptr<tracktion::engine::Edit> loadEditForProject (tracktion::engine::Engine& engine, const juce::File& editFile,
                                                                 const juce::File& projectFolder,
                                                                 std::vector<FreezeSaid>* freezesLost);

    /** Collects the frozen tracks the state names, depth first (folder members included). */
    void freezesTheFileNames (const juce::ValueTree& editState, std::vector<FreezeSaid>& out);

    /** Copies the kept freeze renders of an edit back into the engine's folder for it. */
    void restoreFreezeFiles (tracktion::engine::Engine& engine, tracktion::engine::ProjectItemID id,
                             const juce::File& projectFolder);

    /** The named frozen tracks that exist but came back unfrozen. */
    std::vector<FreezeSaid> freezesLostAtLoad (tracktion::engine::Edit& edit, const std::vector<FreezeSaid>& said);

    /** Puts the folder's .wav files on the edit's audio tracks (stems first: vocals, drums,
        bass, other) and answers the names of the tracks made. Files named "master" and files
        whose names collide at 64 characters are left out, listed and printed. */
    juce::StringArray loadProjectStems (tracktion::engine::Edit& edit, const juce::File& folder,
                                        juce::StringArray* leftOutAsMaster, juce::StringArray* leftOutAsSameName);

    /** Gives every audio track and the master a new device chain, first in its list; maps
        the given names (in track order) and "master". */
    TrackedNodes insertTrackedNodes (tracktion::engine::Edit& edit, const juce::StringArray& trackNames);

    /** What became of an unreadable edit file that was to be kept aside. */
    struct KeptAside
    {
        juce::File file;          // the kept copy, or the empty file when none could be made
        bool moved = false;       // the edit file itself went aside (so nothing is left to overwrite)
    };

    /** Keeps an unreadable edit file as "session.corrupt-<stamp>.tracktionedit" beside it:
        moved, or copied when the move fails. Answers the empty file when neither worked. */
    KeptAside keepUnreadableEdit (const juce::File& editFile, const juce::String& stamp);
}
