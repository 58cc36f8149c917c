#include "DAWproject.h"
#include "DAWprojectImporter.h"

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

    static bool isLinkOnTheWay (const juce::File& target, const juce::File& folder)
    {
        for (auto f = target; f != folder && f.isAChildOf (folder); f = f.getParentDirectory())
            if (f.isSymbolicLink())
                return true;
        return false;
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

            if (target == juce::File() || entry == nullptr || entry->isSymbolicLink)
                continue;

            if (target.isSymbolicLink())
                target.deleteFile();

            if (! target.getParentDirectory().createDirectory().wasOk() || isLinkOnTheWay (target, folder))
                continue;

            if (std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry)); in != nullptr)
            {
                juce::TemporaryFile temp (target);
                juce::FileOutputStream out (temp.getFile());
                if (out.openedOk() && out.writeFromInputStream (*in, -1) >= 0 && (out.flush(), out.getStatus().wasOk()))
                    temp.overwriteTargetFileWithTemporary();
            }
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

        auto xml = juce::parseXML (text.toString());
        return xml != nullptr && xml->hasTagName ("Project") ? std::move (xml) : nullptr;
    }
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
