#pragma once

#include "../../model/Edit.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace tracktion::engine
{
class AudioTrack;
}

namespace tracktion::engine::dawproject
{

/** How parseDAWproject builds its edit. */
struct ParseOptions
{
    /** Whether the importer writes the archive's referenced audio into audioFolder itself.
        Off, it writes nothing and expects the files to be there already. */
    bool unpack = false;
    /** Where the archive's audio references ("audio/kick.wav") are looked for: the
        archive path below this folder. */
    juce::File audioFolder;
    Edit::EditRole role = Edit::EditRole::forEditing;
    /** The most bytes the media it copies from beside the file may take, all together. */
    juce::int64 byteBudget = (juce::int64) 8 * 1024 * 1024 * 1024;
};

/** What a read found on the way, for the caller to say and to carry on with. */
struct ImportReport
{
    /** Why the file could not be read, as a sentence ("It is not a zip archive."); empty
        when it was read. */
    juce::String failure;
    /** Sentences on what arrived otherwise than the file has it. */
    juce::StringArray notes;
    /** What of the file is not in the edit, each as "<what> on <track>". */
    juce::StringArray leftBehind;
    /** Media the file names beside itself that were not there. */
    juce::StringArray missingMedia;
    /** Media the file names beside itself that were there and not copied, each as
        "<path> (<why>)": not audio the program reads, or past the import's byte budget. */
    juce::StringArray refusedMedia;
    /** The project description that was read (root "Project"). One that is here before
        the read is taken as the file's own, and the file's is not read again. */
    std::unique_ptr<juce::XmlElement> project;
    /** The tracks made, by the ids of the project's tracks and of their channels (only the
        ids the file gives: an element without one is found through the maps below). */
    std::map<juce::String, AudioTrack*> tracksByID;
    /** The track made for each channel of the structure (elements of `project`), whether or
        not the channel has an id. */
    std::map<const juce::XmlElement*, AudioTrack*> tracksByChannel;
    /** The track made for each Track element of the structure. */
    std::map<const juce::XmlElement*, AudioTrack*> tracksByElement;
    /** The channel that became the edit's master; null when the file has none. */
    const juce::XmlElement* masterChannel = nullptr;
    /** Each channel's volume in decibels as the file gives it, by the track made for it (the
        master's under null): the track's own stage holds it only within its range, so
        whoever moves it to a fader reads it whole here. */
    std::map<AudioTrack*, double> volumesDb;
};

/** Why a project description is refused before anything of it is made, as a sentence
    ("It holds 10000 tracks; a project holds at most 400."): counts past the edit's limits.
    Empty when it can be read. */
juce::String projectRefusal (Engine&, const juce::XmlElement& project);

/** The archive paths of the media the project names inside its archive (its File elements
    that are not external), each once, in document order. */
juce::StringArray namedArchiveMedia (const juce::XmlElement& project);

/** Reads a DAWproject file (a zip holding "project.xml" and the audio it names) into a
    new edit: tempo and time signature, one named audio track per project track (mute,
    volume and pan from its channel; the master channel goes to the edit's master), and
    the arrangement's clips at their times: audio clips playing files in the audio folder,
    with fades and loops, and note clips with their notes. Null, with nothing written, for
    a file that is not a zip or whose "project.xml" is missing or does not parse. */
std::unique_ptr<Edit> parseDAWproject (Engine&, const juce::File&, const ParseOptions&);
/** The same, saying in the report what it found on the way (and why nothing was read). */
std::unique_ptr<Edit> parseDAWproject (Engine&, const juce::File&, const ParseOptions&, ImportReport&);

/** The parsed "project.xml" of an archive (root "Project"); null when the file is not a
    zip, or the entry is missing, too large or not XML. */
std::unique_ptr<juce::XmlElement> readProjectXml (const juce::File&);

/** The same from an open archive; `failure` (when given) receives why there is none, as
    a sentence. `file` is the archive's own file, read to tell a file that is no zip at all
    from a zip that is cut short. */
std::unique_ptr<juce::XmlElement> readProjectXml (juce::ZipFile&, const juce::File& file, juce::String* failure);

/** The file a relative path of an external media file names in the folder of the project
    file: "." and ".." parts are followed, but none may climb above the folder, and none of
    the folders on the way nor the file may be a symbolic link. None for an absolute path
    or one that breaks these rules. */
juce::File besideProjectTarget (const juce::String& relativePath, const juce::File& folder);

/** Where the copy of an external media file with a relative path lands below the audio
    folder: in "external" under its path there. */
juce::File externalCopyTarget (const juce::String& relativePath, const juce::File& audioFolder);

/** What copyExternalMedia copied and did not. */
struct ExternalMediaCopy
{
    /** The paths that were not there to copy (or not allowed to be read). */
    juce::StringArray missing;
    /** "<path> (<why>)" for each file that was there and was not copied: one the formats'
        checks refuse (audiocheck::checkFile: a header that lies, no audio at all), or one
        past the byte budget. */
    juce::StringArray refused;
    /** The bytes the copies took, all together. */
    juce::int64 bytesCopied = 0;
};

/** Copies the media the project names by relative external path from the project file's
    folder into the audio folder ("external" below it), never through a symbolic link.
    Each file is checked first as every audio file from outside is (audiocheck::checkFile
    through the formats), and the copies together take at most byteBudget bytes (each
    copy's read is bounded too: a file may grow while it is copied). */
ExternalMediaCopy copyExternalMedia (const juce::XmlElement& project, const juce::File& projectFolder,
                                     const juce::File& audioFolder, juce::AudioFormatManager& formats,
                                     juce::int64 byteBudget);

/** The file an archive path ("audio/kick.wav") names below a folder. None for an empty
    path, one that is absolute or starts with "~", one holding a ".." part, or one that
    would land outside the folder; a backslash reads as "/". */
juce::File archivePathTarget (const juce::String& archivePath, const juce::File& folder);

/** True when the target itself, or a folder between it and the folder, is a symbolic link. */
bool isLinkOnTheWay (const juce::File& target, const juce::File& folder);

/** Writes an archive entry to a target inside the folder, never through a symbolic link:
    refused (false, nothing touched) for a target outside the folder or behind a linked
    folder, and for a symbolic-link entry. A link standing at the target itself is deleted,
    then the entry is written through a temporary sibling and moved over the target. An
    entry that inflates past maxBytes is not written; `written` (when given) receives the
    bytes written. The data is not forced to the disk: see syncToDisk. */
bool writeArchiveEntry (juce::ZipFile&, const juce::ZipFile::ZipEntry&, const juce::File& target,
                        const juce::File& folder, juce::int64 maxBytes, juce::int64* written = nullptr,
                        juce::String* why = nullptr);

/** The most bytes deflate can make of one byte: what an entry may hold, at most, of the
    archive's own size. */
inline constexpr juce::int64 mostInflatedPerByte = 1032;

/** Why an archive entry is not unpacked, judged on its header before anything of it is read,
    as the end of a sentence ("its header says it holds 9 GB, more than an archive of 2 KB
    can"): a size the header does not give, or one the archive's bytes cannot hold. Empty
    when it may be unpacked (and its unpacking then stops at the size its header gives). */
juce::String archiveEntryRefusal (const juce::ZipFile::ZipEntry&, juce::int64 archiveBytes);

/** Forces what was written below the folder to the disk, once for many files. */
void syncToDisk (const juce::File& folder);

/** Builds an edit from a parsed "project.xml", resolving audio references in a folder. */
std::unique_ptr<Edit> createEditFromProjectXml (Engine&, const juce::XmlElement& project,
                                                const juce::File& audioFolder, Edit::EditRole,
                                                ImportReport* report = nullptr);

} // namespace tracktion::engine::dawproject
