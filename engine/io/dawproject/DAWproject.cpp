#include "DAWproject.h"
#include "DAWprojectImporter.h"
#include "../SafeParse.h"

#include <limits>

namespace tracktion::engine::dawproject
{

namespace dawproject_detail
{
    /** project.xml is text; anything this big is not a project description but a
        decompression bomb. */
    static constexpr juce::int64 maxProjectXmlBytes = 256 * 1024 * 1024;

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
    static void unpackReferencedAudio (juce::ZipFile& zip, const juce::XmlElement& project, const juce::File& folder)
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

            if (target != juce::File() && entry != nullptr)
                writeArchiveEntry (zip, *entry, target, folder, std::numeric_limits<juce::int64>::max());
        }
    }

    static std::unique_ptr<juce::XmlElement> readProjectXml (juce::ZipFile& zip)
    {
        auto* entry = zip.getEntry ("project.xml");
        if (entry == nullptr || entry->uncompressedSize > maxProjectXmlBytes)
            return {};

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
        if (in == nullptr)
            return {};

        // The size in the header may lie, so the read itself is bounded too.
        juce::MemoryOutputStream text;
        if (text.writeFromInputStream (*in, maxProjectXmlBytes + 1) > maxProjectXmlBytes)
            return {};

        auto xml = tracktion::engine::safeParseXml (text.toString());
        return xml != nullptr && xml->hasTagName ("Project") ? std::move (xml) : nullptr;
    }
}

juce::File archivePathTarget (const juce::String& archivePath, const juce::File& folder)
{
    const auto path = archivePath.replaceCharacter ('\\', '/');
    if (path.isEmpty() || folder == juce::File())
        return {};

    // An archive path names a file below the folder; one that climbs out or is absolute
    // names nothing.
    const auto parts = juce::StringArray::fromTokens (path, "/", {});
    if (juce::File::isAbsolutePath (path) || path.startsWithChar ('/') || path.startsWithChar ('~') || parts.contains (".."))
        return {};

    auto target = folder.getChildFile (path);
    return target.isAChildOf (folder) ? target : juce::File();
}

bool isLinkOnTheWay (const juce::File& target, const juce::File& folder)
{
    for (auto f = target; f != folder && f.isAChildOf (folder); f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return true;
    return false;
}

bool writeArchiveEntry (juce::ZipFile& zip, const juce::ZipFile::ZipEntry& entry, const juce::File& target,
                        const juce::File& folder, juce::int64 maxBytes, juce::int64* written)
{
    if (written != nullptr)
        *written = 0;

    const auto parent = target.getParentDirectory();

    // The folders on the way are checked before any is made, so none is made through a
    // link, and again once they exist.
    if (entry.isSymbolicLink || ! target.isAChildOf (folder) || isLinkOnTheWay (parent, folder)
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
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;

        // The size in the header may lie, so the read itself is bounded.
        const auto limit = maxBytes < std::numeric_limits<juce::int64>::max() ? maxBytes + 1 : (juce::int64) -1;
        bytes = out.writeFromInputStream (*in, limit);
        out.flush();
        if (bytes < 0 || bytes > maxBytes || ! out.getStatus().wasOk())
            return false;
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return false;

    if (written != nullptr)
        *written = bytes;
    return true;
}

std::unique_ptr<juce::XmlElement> readProjectXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::ZipFile zip (file);
    return dawproject_detail::readProjectXml (zip);
}

std::unique_ptr<Edit> createEditFromProjectXml (Engine& engine, const juce::XmlElement& project,
                                                const juce::File& audioFolder, Edit::EditRole role)
{
    Edit::Options options { engine, {}, ProjectItemID::createNewID (0) };
    options.role = role;
    options.numAudioTracks = 0;
    auto edit = Edit::createEdit (std::move (options));

    DAWprojectImporter (*edit, audioFolder).import (project);

    // The import is where the edit starts: nothing of it can be undone.
    edit->getUndoManager().clearUndoHistory();
    return edit;
}

std::unique_ptr<Edit> parseDAWproject (Engine& engine, const juce::File& file, const ParseOptions& options)
{
    if (! file.existsAsFile())
        return {};

    juce::ZipFile zip (file);
    auto project = dawproject_detail::readProjectXml (zip);
    if (project == nullptr)
        return {};

    if (options.unpack)
        dawproject_detail::unpackReferencedAudio (zip, *project, options.audioFolder);

    return createEditFromProjectXml (engine, *project, options.audioFolder, options.role);
}

} // namespace tracktion::engine::dawproject
