#include "DAWproject.h"
#include "DAWprojectImporter.h"
#include "DAWprojectValues.h"
#include "../AudioFileChecks.h"
#include "../XmlReader.h"
#include "../../model/Engine.h"
#include "../../model/EngineBehaviour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <limits>

namespace tracktion::engine::dawproject
{

namespace dawproject_detail
{
    /** project.xml is text; anything this big is not a project description but a
        decompression bomb. */
    static constexpr juce::int64 maxProjectXmlBytes = 256 * 1024 * 1024;

    /** Far more than the largest project holds (its tracks, clips, notes and points): the
        description is refused while it is read once it passes these, so that what is built
        of it stays within a small multiple of the bytes allowed. */
    static constexpr juce::int64 maxProjectElements = 2 * 1000 * 1000;
    static constexpr juce::int64 maxProjectAttributes = 8 * 1000 * 1000;

    /** Longer than any path a project names for its media: a path past either is refused
        before it is looked at, so no check of it costs more than a few thousand steps. */
    static constexpr int maxPathBytes = 4096;
    static constexpr int maxPathParts = 128;

    /** Whether the path is short enough and has few enough parts to be looked at. */
    static bool isWithinPathLimits (const juce::String& path)
    {
        if ((int) path.getNumBytesAsUTF8() > maxPathBytes)
            return false;

        int separators = 0;
        for (auto* p = path.toRawUTF8(); *p != 0; ++p)
            if (*p == '/' || *p == '\\')
                if (++separators >= maxPathParts)
                    return false;

        return true;
    }

    /** Whether the target lies below the folder, by comparing their paths once (where
        File::isAChildOf walks up one parent at a time, making a string for each). */
    static bool isBelow (const juce::File& target, const juce::File& folder)
    {
        const auto& folderPath = folder.getFullPathName();
        const auto& targetPath = target.getFullPathName();

        if (folderPath.isEmpty())
            return false;

        const auto folderBytes = folderPath.getNumBytesAsUTF8();
        const bool endsWithSeparator = folderPath.endsWithChar (juce::File::getSeparatorChar());

        return targetPath.getNumBytesAsUTF8() > folderBytes + (endsWithSeparator ? 0 : 1)
               && std::memcmp (targetPath.toRawUTF8(), folderPath.toRawUTF8(), folderBytes) == 0
               && (endsWithSeparator || targetPath.toRawUTF8()[folderBytes] == juce::File::getSeparatorChar());
    }

    static void collectFileElements (const juce::XmlElement& e, juce::Array<const juce::XmlElement*>& out)
    {
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("File"))
                out.add (child);
            collectFileElements (*child, out);
        }
    }

    /** Writes the audio entries the project names into the folder; only plain archive
        paths inside it, never through a symbolic link. */
    static void unpackReferencedAudio (juce::ZipFile& zip, juce::int64 archiveBytes, const juce::XmlElement& project,
                                       const juce::File& folder)
    {
        if (folder == juce::File() || ! folder.createDirectory().wasOk())
            return;

        juce::Array<const juce::XmlElement*> files;
        collectFileElements (project, files);

        for (auto* fileElement : files)
        {
            if (fileElement->getBoolAttribute ("external"))
                continue;

            auto target = DAWprojectImporter::resolveAudioFile (*fileElement, folder);
            auto* entry = zip.getEntry (fileElement->getStringAttribute ("path"));

            if (target != juce::File() && entry != nullptr && archiveEntryRefusal (*entry, archiveBytes).isEmpty())
                writeArchiveEntry (zip, *entry, target, folder, std::numeric_limits<juce::int64>::max());
        }

        syncToDisk (folder);
    }

    /** A relative path with its "." and ".." parts followed; empty for an absolute path
        or one that climbs above its start. */
    static juce::String normalisedRelativePath (const juce::String& pathIn)
    {
        const auto path = pathIn.replaceCharacter ('\\', '/');
        if (path.isEmpty() || ! isWithinPathLimits (path) || juce::File::isAbsolutePath (path) || path.startsWithChar ('/') || path.startsWithChar ('~'))
            return {};

        juce::StringArray kept;
        for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
        {
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..")
            {
                if (kept.isEmpty())
                    return {};
                kept.remove (kept.size() - 1);
                continue;
            }
            kept.add (part);
        }

        return kept.joinIntoString ("/");
    }

    /** Whether the file starts as a zip archive does (a local entry or an empty archive). */
    static bool startsLikeAZip (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char head[4] = {};
        return in.openedOk() && in.read (head, 4) == 4 && head[0] == 'P' && head[1] == 'K'
               && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
    }

    /** The one place the project description's text becomes XML: read as it is unpacked,
        piece by piece, refused as soon as it passes a limit. */
    static std::unique_ptr<juce::XmlElement> readProjectText (juce::InputStream& in, juce::String& failure)
    {
        XmlReadLimits limits;
        limits.maxBytes = maxProjectXmlBytes;
        limits.maxElements = maxProjectElements;
        limits.maxAttributes = maxProjectAttributes;

        juce::String error;
        auto limitPassed = XmlLimitPassed::none;
        auto xml = readXml (in, &error, limits, &limitPassed);

        switch (limitPassed)
        {
            case XmlLimitPassed::bytes:
                failure = "Its project.xml is larger than 256 MB.";
                break;
            case XmlLimitPassed::elements:
                failure = "Its project.xml holds more than " + juce::String (maxProjectElements / 1000000)
                          + " million elements, far more than any project: it was not read further.";
                break;
            case XmlLimitPassed::attributes:
                failure = "Its project.xml holds more than " + juce::String (maxProjectAttributes / 1000000)
                          + " million attributes, far more than any project: it was not read further.";
                break;
            case XmlLimitPassed::attributeSteps:
                failure = "Its project.xml has elements of so many attributes each, far more than any project, that it was not read further.";
                break;
            case XmlLimitPassed::none:
            case XmlLimitPassed::depth:
            case XmlLimitPassed::entities:
            default:
                if (xml == nullptr)
                    failure = "Its project.xml does not parse as XML" + (error.isNotEmpty() ? " (" + error + ")." : juce::String ("."));
                break;
        }

        return xml;
    }
}

std::unique_ptr<juce::XmlElement> readProjectXml (juce::ZipFile& zip, const juce::File& file, juce::String* failure)
{
    using namespace dawproject_detail;
    auto fail = [failure] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
    {
        if (failure != nullptr)
            *failure = why;
        return {};
    };

    if (zip.getNumEntries() == 0 && file != juce::File())
    {
        if (! startsLikeAZip (file))
            return fail ("It is not a zip archive.");
        if (file.getSize() > 22)
            return fail ("Its zip archive is cut short or damaged: the archive's list of entries is missing.");
    }

    auto* entry = zip.getEntry ("project.xml");
    if (entry == nullptr)
        return fail ("The archive holds no project.xml.");

    if (entry->uncompressedSize > maxProjectXmlBytes)
        return fail ("Its project.xml is larger than 256 MB.");

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
    if (in == nullptr)
        return fail ("Its project.xml cannot be unpacked.");

    // The size in the header may lie, so the read itself is bounded too.
    juce::String why;
    auto xml = readProjectText (*in, why);
    if (xml == nullptr)
        return fail (why);

    if (! xml->hasTagName ("Project"))
        return fail ("Its project.xml is not a DAWproject description: its root element is <" + xml->getTagName()
                     + ">, not <Project>.");

    return xml;
}

juce::File archivePathTarget (const juce::String& archivePath, const juce::File& folder)
{
    const auto path = archivePath.replaceCharacter ('\\', '/');
    if (path.isEmpty() || folder == juce::File() || ! dawproject_detail::isWithinPathLimits (path))
        return {};

    // An archive path names a file below the folder; one that climbs out or is absolute
    // names nothing.
    const auto parts = juce::StringArray::fromTokens (path, "/", {});
    if (juce::File::isAbsolutePath (path) || path.startsWithChar ('/') || path.startsWithChar ('~') || parts.contains (".."))
        return {};

    auto target = folder.getChildFile (path);
    return dawproject_detail::isBelow (target, folder) ? target : juce::File();
}

bool isLinkOnTheWay (const juce::File& target, const juce::File& folder)
{
    // From the target up to the folder, one part at a time: as many steps as the target
    // has parts below the folder, each a cut of the same path.
    if (! dawproject_detail::isBelow (target, folder) || ! dawproject_detail::isWithinPathLimits (target.getFullPathName()))
        return false;

    const auto folderBytes = (int) folder.getFullPathName().getNumBytesAsUTF8();
    std::string path (target.getFullPathName().toRawUTF8());

    while ((int) path.size() > folderBytes)
    {
        struct stat info;
        if (::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
            return true;

        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos || (int) slash < folderBytes)
            break;
        path.resize (slash);
    }

    return false;
}

juce::String archiveEntryRefusal (const juce::ZipFile::ZipEntry& entry, juce::int64 archiveBytes)
{
    if (entry.uncompressedSize < 0)
        return "its header gives no size";

    if (archiveBytes >= 0 && entry.uncompressedSize > archiveBytes * mostInflatedPerByte)
        return "its header says it holds " + juce::File::descriptionOfSizeInBytes (entry.uncompressedSize)
               + ", more than an archive of " + juce::File::descriptionOfSizeInBytes (archiveBytes) + " can";

    return {};
}

bool writeArchiveEntry (juce::ZipFile& zip, const juce::ZipFile::ZipEntry& entry, const juce::File& target,
                        const juce::File& folder, juce::int64 maxBytes, juce::int64* written, juce::String* why)
{
    if (written != nullptr)
        *written = 0;

    // The entry's header says how much it holds: what inflates past that is a lie, stopped
    // the moment it passes it.
    const bool headerBounds = entry.uncompressedSize >= 0 && entry.uncompressedSize < maxBytes;
    if (entry.uncompressedSize >= 0)
        maxBytes = std::min (maxBytes, entry.uncompressedSize);

    const auto parent = target.getParentDirectory();

    // The folders on the way are checked before any is made, so none is made through a
    // link, and again once they exist.
    if (entry.isSymbolicLink || ! dawproject_detail::isBelow (target, folder) || isLinkOnTheWay (parent, folder)
         || ! parent.createDirectory().wasOk() || isLinkOnTheWay (parent, folder) || target.isDirectory())
        return false;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (entry));
    if (in == nullptr)
        return false;

    // A link standing at the target goes, never what it points at.
    if (target.isSymbolicLink() && ! target.deleteFile())
        return false;

    juce::TemporaryFile temp (target);
    juce::int64 bytes = 0;
    {
        // Unbuffered, so a failed write shows in the status without a flush to the disk per
        // entry: whoever unpacks many entries syncs them once at the end.
        juce::FileOutputStream out (temp.getFile(), 0);
        if (! out.openedOk())
            return false;

        // The size in the header may lie, so the read itself is bounded.
        const auto limit = maxBytes < std::numeric_limits<juce::int64>::max() ? maxBytes + 1 : (juce::int64) -1;
        bytes = out.writeFromInputStream (*in, limit);
        if (bytes > maxBytes && headerBounds && why != nullptr)
            *why = "it holds more than the " + juce::File::descriptionOfSizeInBytes (entry.uncompressedSize) + " its header says";
        if (bytes < 0 || bytes > maxBytes || ! out.getStatus().wasOk())
            return false;
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return false;

    if (written != nullptr)
        *written = bytes;
    return true;
}

void syncToDisk (const juce::File& folder)
{
    // One sync of the folder's file system instead of one per file written.
    if (const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
    {
        ::syncfs (fd);
        ::close (fd);
    }
}

std::unique_ptr<juce::XmlElement> readProjectXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::ZipFile zip (file);
    return readProjectXml (zip, file, nullptr);
}

juce::File besideProjectTarget (const juce::String& relativePath, const juce::File& folder)
{
    const auto path = dawproject_detail::normalisedRelativePath (relativePath);
    if (path.isEmpty() || folder == juce::File())
        return {};

    auto target = folder.getChildFile (path);
    return dawproject_detail::isBelow (target, folder) && ! isLinkOnTheWay (target, folder) ? target : juce::File();
}

juce::File externalCopyTarget (const juce::String& relativePath, const juce::File& audioFolder)
{
    const auto path = dawproject_detail::normalisedRelativePath (relativePath);
    return path.isEmpty() ? juce::File() : archivePathTarget (path, audioFolder.getChildFile ("external"));
}

ExternalMediaCopy copyExternalMedia (const juce::XmlElement& project, const juce::File& projectFolder,
                                     const juce::File& audioFolder, juce::AudioFormatManager& formats,
                                     juce::int64 byteBudget)
{
    ExternalMediaCopy outcome;
    auto& missing = outcome.missing;
    juce::StringArray seen;
    juce::Array<const juce::XmlElement*> files;
    dawproject_detail::collectFileElements (project, files);

    for (auto* fileElement : files)
    {
        const auto path = fileElement->getStringAttribute ("path").replaceCharacter ('\\', '/');
        if (! fileElement->getBoolAttribute ("external") || path.isEmpty() || juce::File::isAbsolutePath (path))
            continue;

        const auto from = besideProjectTarget (path, projectFolder);
        const auto to = externalCopyTarget (path, audioFolder);

        if (from == juce::File() || to == juce::File() || ! from.existsAsFile())
        {
            missing.addIfNotAlreadyThere (path);
            continue;
        }

        // Each file once, however many clips name it.
        if (seen.contains (to.getFullPathName()))
            continue;
        seen.add (to.getFullPathName());

        // Judged as every audio file from outside is, before anything of it is copied.
        if (const auto check = audiocheck::checkFile (formats, from); check.failed())
        {
            outcome.refused.add (path + " (" + check.getErrorMessage() + ")");
            continue;
        }

        const auto left = byteBudget - outcome.bytesCopied;
        if (from.getSize() > left)
        {
            outcome.refused.add (path + " (" + juce::File::descriptionOfSizeInBytes (from.getSize())
                                 + ", past what the import may copy)");
            continue;
        }

        const auto parent = to.getParentDirectory();
        if (isLinkOnTheWay (parent, audioFolder) || ! parent.createDirectory().wasOk() || isLinkOnTheWay (parent, audioFolder))
            continue;

        // A link standing at the copy's place goes, never what it points at.
        if (to.isSymbolicLink())
            to.deleteFile();

        // The read is bounded by what is left of the budget: the file may grow meanwhile.
        juce::TemporaryFile temp (to);
        juce::int64 bytes = -1;
        {
            juce::FileInputStream in (from);
            juce::FileOutputStream out (temp.getFile(), 0);
            const auto limit = left < std::numeric_limits<juce::int64>::max() ? left + 1 : (juce::int64) -1;
            if (in.openedOk() && out.openedOk())
                bytes = out.writeFromInputStream (in, limit);
            if (! out.getStatus().wasOk())
                bytes = -1;
        }

        if (bytes > left)
        {
            outcome.refused.add (path + " (it grew past what the import may copy)");
            continue;
        }

        if (bytes >= 0 && temp.overwriteTargetFileWithTemporary())
            outcome.bytesCopied += bytes;
    }

    syncToDisk (audioFolder);
    return outcome;
}

juce::StringArray namedArchiveMedia (const juce::XmlElement& project)
{
    juce::Array<const juce::XmlElement*> files;
    dawproject_detail::collectFileElements (project, files);
    juce::StringArray names;

    for (auto* fileElement : files)
        if (! fileElement->getBoolAttribute ("external"))
            if (const auto path = fileElement->getStringAttribute ("path").replaceCharacter ('\\', '/'); path.isNotEmpty())
                names.addIfNotAlreadyThere (path);

    return names;
}

namespace dawproject_detail
{
    /** The tracks the structure makes: its tracks at any depth, and its own channels. */
    static int structureTrackCount (const juce::XmlElement& e)
    {
        int count = 0;
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("Track"))
                count += 1 + structureTrackCount (*child);
            else if (child->hasTagName ("Channel") && e.hasTagName ("Structure"))
                ++count;
        }
        return count;
    }
}

namespace dawproject_detail
{
    /** The notes and clips below an element, however deep. */
    static void countContent (const juce::XmlElement& e, juce::int64& notes, juce::int64& clips)
    {
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("Note"))
                ++notes;
            else if (child->hasTagName ("Clip"))
                ++clips;
            countContent (*child, notes, clips);
        }
    }
}

juce::String projectRefusal (Engine& engine, const juce::XmlElement& project)
{
    const auto limits = engine.getEngineBehaviour().getEditLimits();

    if (auto* structure = project.getChildByName ("Structure"))
    {
        // The master's channel is no track of its own: one more than the limit is allowed for it.
        const auto count = dawproject_detail::structureTrackCount (*structure);
        if (count > limits.maxNumTracks + 1)
            return "It holds " + juce::String (count) + " tracks; a project holds at most " + juce::String (limits.maxNumTracks)
                   + ". Nothing was imported.";
    }

    // What the edit made of it must be one the program opens again: its notes and clips
    // are bounded so that the edit stays well within the size an edit file may have.
    juce::int64 notes = 0, clips = 0;
    if (auto* arrangement = project.getChildByName ("Arrangement"))
        dawproject_detail::countContent (*arrangement, notes, clips);

    if (notes > mostImportedNotes)
        return "It holds " + juce::String (notes) + " notes; a project holds at most " + juce::String (mostImportedNotes)
               + ". Nothing was imported.";
    if (clips > mostImportedClips)
        return "It holds " + juce::String (clips) + " clips; a project holds at most " + juce::String (mostImportedClips)
               + ". Nothing was imported.";

    return {};
}

std::unique_ptr<Edit> createEditFromProjectXml (Engine& engine, const juce::XmlElement& project,
                                                const juce::File& audioFolder, Edit::EditRole role, ImportReport* report)
{
    Edit::Options options { engine, {}, ProjectItemID::createNewID (0) };
    options.role = role;
    options.numAudioTracks = 0;
    auto edit = Edit::createEdit (std::move (options));

    DAWprojectImporter importer (*edit, audioFolder);
    importer.import (project);
    if (report != nullptr)
        importer.reportInto (*report);

    // The import is where the edit starts: nothing of it can be undone.
    edit->getUndoManager().clearUndoHistory();
    return edit;
}

std::unique_ptr<Edit> parseDAWproject (Engine& engine, const juce::File& file, const ParseOptions& options)
{
    ImportReport report;
    return parseDAWproject (engine, file, options, report);
}

std::unique_ptr<Edit> parseDAWproject (Engine& engine, const juce::File& file, const ParseOptions& options,
                                       ImportReport& report)
{
    if (! file.existsAsFile())
    {
        report.failure = "The file does not exist.";
        return {};
    }

    auto project = std::move (report.project);

    if (project == nullptr || options.unpack)
    {
        juce::ZipFile zip (file);
        if (project == nullptr)
            project = readProjectXml (zip, file, &report.failure);
        if (project == nullptr)
            return {};

        // A file refused is refused before anything of it is written.
        if (report.failure = projectRefusal (engine, *project); report.failure.isNotEmpty())
            return {};

        if (options.unpack)
        {
            dawproject_detail::unpackReferencedAudio (zip, file.getSize(), *project, options.audioFolder);
            auto copied = copyExternalMedia (*project, file.getParentDirectory(), options.audioFolder,
                                             engine.getAudioFormatManager(), options.byteBudget);
            report.missingMedia = std::move (copied.missing);
            report.refusedMedia = std::move (copied.refused);
        }
    }
    else if (report.failure = projectRefusal (engine, *project); report.failure.isNotEmpty())
    {
        return {};
    }

    auto edit = createEditFromProjectXml (engine, *project, options.audioFolder, options.role, &report);
    report.project = std::move (project);
    return edit;
}

} // namespace tracktion::engine::dawproject
