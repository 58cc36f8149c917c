#pragma once

#include "engine/model/Edit.h"
#include "engine/model/projects/Project.h"

#include <string>
#include <unordered_set>

/** The project's library: the "library.tracktion" catalogue beside the edit, listing the
    project's edits and the media they use under stable item ids. Message thread only. */
namespace dawsession
{
    /** The folder's library project: the registered one, an existing file registered (a
        copied library re-keyed first), or a new library. Empty when none could be made. */
    tracktion::engine::Project::Ptr ensureLibraryProject (tracktion::engine::Engine& engine, const juce::File& folder);

    /** Gives a library copied with its folder a new project id when another registered
        library (whose file still exists) has the same one, and points the folder's edits
        and brain folders at the new id. True when it did so. */
    bool rekeyCopiedLibrary (tracktion::engine::Engine& engine, const juce::File& folder);

    /** The word for a library item's category: "edit", "recorded", "export", "imported",
        "rendered", "frozen", "video" or "none". */
    juce::String libraryCategoryWord (tracktion::engine::ProjectItem::Category category);

    /** Adds a file ("midi" for .mid and .midi, else "wave"); the existing item when the
        file is already listed with that type; empty when the file does not exist. The
        library is not saved here. */
    tracktion::engine::ProjectItem::Ptr libraryAddItem (tracktion::engine::Project& library, const juce::File& file,
                                                        const juce::String& name, const juce::String& description);

    /** The items the keyword search accepts, in the order the search yields them. */
    juce::ReferenceCountedArray<tracktion::engine::ProjectItem> librarySearch (tracktion::engine::Project& library,
                                                                               const juce::String& query);

    /** Removes an item (never its file) and saves the library; empty when removed, else
        the refusal. */
    juce::String libraryRemoveItem (tracktion::engine::Project& library, const juce::String& idText,
                                    tracktion::engine::Edit* openEdit);

    /** Where the item is still played (clips of the open edit, saved edits of the
        library); empty when nowhere. */
    juce::String libraryItemUse (tracktion::engine::Project& library, tracktion::engine::ProjectItem& item,
                                 tracktion::engine::Edit* openEdit);

    /** Every quoted text of 1 to 48 bytes holding a "/" in a saved edit file, cached per
        file until its modification time or size changes. */
    const std::unordered_set<std::string>& sourcesNamedInSavedEdit (const juce::File& editFile);

    /** How many times the saved-edit index has (re)read a file in this process. */
    juce::int64& savedEditIndexReads();
}
