#pragma once

#include "engine/model/Edit.h"

#include <juce_core/juce_core.h>

/** Turning a DAWproject file written by another workstation into a new project folder:
    its media unpacked into "Imported" without ever writing outside it, its tracks in the
    file's order with usable unique names and their device chains, the result saved as
    "session.tracktionedit". Message thread only. */
namespace dawsession
{
    /** What an import could not bring over as the file has it, in words for the reply. */
    struct DawprojectImportReport
    {
        /** Devices that are not in the new project, each as "<device> on <track>". */
        juce::StringArray leftBehind;
        /** Sentences on what arrived otherwise than the file has it. */
        juce::StringArray notes;
        /** Media the file names beside itself that were not there. */
        juce::StringArray missingMedia;
        /** Archive entries not unpacked because of their path. */
        juce::StringArray skippedEntries;
        /** Media the file names beside itself that were not copied, each as "<path> (<why>)":
            not audio the program reads, or past the import's byte budget. */
        juce::StringArray refusedMedia;
    };

    /** Imports the file into the folder (made when missing; it must not hold an edit yet).
        On success the names (when given) become the audio tracks' final names in edit
        order, and the report (when given) says what did not arrive as the file has it; on
        failure they are untouched and the result carries the refusal. */
    juce::Result importDawproject (tracktion::engine::Engine& engine, const juce::File& source,
                                   const juce::File& destination, juce::StringArray* names,
                                   DawprojectImportReport* report = nullptr);

    /** The most an archive may unpack into a project, in bytes, all entries together. */
    inline juce::int64 dawprojectUnpackLimit = (juce::int64) 8 * 1024 * 1024 * 1024;

    /** Writes the archive's media entries (anything under "audio/", or a file with an
        audio extension) below the folder under their archive paths. Names that are empty,
        folders, hold "..", are absolute or start with "~", symbolic-link entries, and
        anything that would land outside the folder or behind a linked folder are skipped,
        as are entries past the byte budget. Answers the archive paths written; the media
        entries skipped for their path or for being links are added to `skipped` (when given).
        With `only`, an entry not among those archive paths is not unpacked either. The bytes
        written, all entries together, go to `bytesWritten` (when given). Each entry is judged
        on its header first (against the archive's size, `archiveBytes`, when known) and stops
        at the size its header gives: entries refused so are added to `skipped` with why. */
    juce::StringArray unpackDawprojectMedia (juce::ZipFile& zip, const juce::File& folder, juce::int64 byteBudget,
                                             juce::StringArray* skipped = nullptr, const juce::StringArray* only = nullptr,
                                             juce::int64* bytesWritten = nullptr, juce::int64 archiveBytes = -1);

    /** Why the media a project names (archive paths) cannot be unpacked within the byte
        budget, as the end of a sentence; empty when they fit. */
    juce::String namedMediaRefusal (juce::ZipFile& zip, const juce::StringArray& named, juce::int64 byteBudget);

    /** The "name" of each "Track" of "Structure" in the archive's "project.xml" (a group's
        members after it) and of the structure's own submix and effect channels, in document
        order; empty when there is none to read. */
    juce::StringArray dawprojectStructureNames (juce::ZipFile& zip);

    /** Puts the audio tracks the structure names match first, in the names' order (each
        name takes the first unplaced track of that exact name); the rest keep their order
        after them. Nothing moves with fewer than two names. */
    void orderTracksLikeStructure (tracktion::engine::Edit& edit, const juce::StringArray& structureNames);

    /** Gives every audio track a usable name, in edit order: trimmed, ":" made "-", an
        empty one "Track <n>", and a name already taken (or "master" in any case) numbered
        " 2", " 3" … within the 64 characters of a track's name. Answers the final names. */
    juce::StringArray settleImportedTrackNames (tracktion::engine::Edit& edit);

    /** What the report says, whole, one thing a line: "left behind: …", each note,
        "missing: …", "not unpacked: …", "not copied: …". */
    juce::StringArray importReportLines (const DawprojectImportReport&);

    /** The file in a new project's folder that keeps what its import left out until the
        user has closed the card the project's window shows it on. */
    juce::File importReportFile (const juce::File& projectFolder);

    /** Writes the import's lines (and the imported file's name) for the new project's window. */
    void keepImportReport (const juce::File& projectFolder, const juce::String& sourceName, const juce::StringArray& lines);

    /** Reads what keepImportReport kept; false when there is nothing (or nothing readable). */
    bool readImportReport (const juce::File& projectFolder, juce::String& sourceName, juce::StringArray& lines);

    /** The folder beside the file named like it without its extension, or that name with
        " 2", " 3" … when taken. */
    juce::File freeFolderBeside (const juce::File& file);
}
