#include "DawprojectImport.h"

#include "DawHealing.h"
#include "DawOpening.h"
#include "DawTrackNames.h"

#include "engine/io/dawproject/DAWproject.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/io/SafeParse.h"

#include <set>

namespace te = tracktion::engine;

namespace dawproject_import_detail
{
    /** "project.xml" is text: anything larger is not a project description. */
    constexpr juce::int64 maxStructureXmlBytes = 256 * 1024 * 1024;

    bool isMediaName (const juce::String& name)
    {
        if (name.startsWithIgnoreCase ("audio/"))
            return true;

        for (auto* extension : { ".wav", ".aiff", ".aif", ".flac", ".mp3", ".ogg" })
            if (name.endsWithIgnoreCase (extension))
                return true;

        return false;
    }
}

juce::StringArray dawsession::unpackDawprojectMedia (juce::ZipFile& zip, const juce::File& folder, juce::int64 byteBudget)
{
    using namespace dawproject_import_detail;
    juce::StringArray written;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            continue;

        const auto name = entry->filename.replaceCharacter ('\\', '/');

        if (name.isEmpty() || name.endsWithChar ('/') || name.contains ("..") || entry->isSymbolicLink || ! isMediaName (name))
            continue;

        const auto target = te::dawproject::archivePathTarget (name, folder);
        if (target == juce::File())
            continue;

        juce::int64 bytes = 0;
        if (te::dawproject::writeArchiveEntry (zip, *entry, target, folder, byteBudget, &bytes))
        {
            byteBudget -= bytes;
            written.add (name);
        }
    }

    return written;
}

juce::StringArray dawsession::dawprojectStructureNames (juce::ZipFile& zip)
{
    using namespace dawproject_import_detail;
    juce::StringArray names;

    const auto* entry = zip.getEntry ("project.xml");
    if (entry == nullptr || entry->uncompressedSize > maxStructureXmlBytes)
        return names;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
    if (in == nullptr)
        return names;

    juce::MemoryOutputStream text;
    if (text.writeFromInputStream (*in, maxStructureXmlBytes + 1) > maxStructureXmlBytes)
        return names;

    const auto xml = tracktion::engine::safeParseXml (text.toString());
    if (xml == nullptr)
        return names;

    if (auto* structure = xml->getChildByName ("Structure"))
        for (auto* track : structure->getChildWithTagNameIterator ("Track"))
            names.add (track->getStringAttribute ("name"));

    return names;
}

void dawsession::orderTracksLikeStructure (te::Edit& edit, const juce::StringArray& structureNames)
{
    if (structureNames.size() < 2)
        return;

    auto pool = te::getAudioTracks (edit);
    te::Track* placedBefore = nullptr;

    for (const auto& name : structureNames)
    {
        te::AudioTrack* match = nullptr;

        for (auto* track : pool)
            if (track->getName() == name)
            {
                match = track;
                break;
            }

        if (match == nullptr)
            continue;

        pool.removeFirstMatchingValue (match);
        edit.moveTrack (match, te::TrackInsertPoint (nullptr, placedBefore));
        placedBefore = match;
    }
}

juce::StringArray dawsession::settleImportedTrackNames (te::Edit& edit)
{
    juce::StringArray listed;

    for (auto* track : te::getAudioTracks (edit))
    {
        // A routing lane's prefix or the master's name would make the track something else.
        auto candidate = track->getName().trim().replaceCharacter (':', '-');

        if (candidate.isEmpty())
            candidate = "Track " + juce::String (listed.size() + 1);

        auto settled = candidate;

        if (listed.contains (settled) || settled.equalsIgnoreCase ("master"))
            for (int n = 2;; ++n)
                if (settled = fitTrackName (candidate, " " + juce::String (n)); ! listed.contains (settled))
                    break;

        // The track carries the name it is listed under, so the chains and the reply match it.
        if (track->getName() != settled)
            track->setName (settled);

        listed.add (settled);
    }

    return listed;
}

juce::File dawsession::freeFolderBeside (const juce::File& file)
{
    const auto base = file.getFileNameWithoutExtension();
    auto folder = file.getSiblingFile (base);

    for (int n = 2; folder.exists(); ++n)
        folder = file.getSiblingFile (base + " " + juce::String (n));

    return folder;
}

juce::Result dawsession::importDawproject (te::Engine& engine, const juce::File& source, const juce::File& destination,
                                           juce::StringArray* names)
{
    using namespace dawproject_import_detail;

    // 1: the checks, in order.
    if (! source.existsAsFile())
        return juce::Result::fail ("no such file: " + source.getFullPathName());

    if (destination.existsAsFile())
        return juce::Result::fail (destination.getFileName() + " is a file, not a folder");

    if (destination.getChildFile ("session.tracktionedit").exists())
        return juce::Result::fail (destination.getFileName()
                                   + juce::String::fromUTF8 (" is already a Quorvel project \xe2\x80\x94 import into a new folder"));

    const bool existedBefore = destination.isDirectory();

    if (! destination.createDirectory().wasOk())
        return juce::Result::fail ("couldn't create " + destination.getFullPathName());

    // 2: the media folder; a link standing in its place goes, so nothing lands elsewhere.
    const auto imported = destination.getChildFile ("Imported");
    if (imported.isSymbolicLink())
        imported.deleteFile();
    imported.createDirectory();

    // 3-4: the media and the structure's names.
    juce::StringArray structureNames;
    {
        juce::ZipFile zip (source);
        if (imported.isDirectory() && ! imported.isSymbolicLink())
            unpackDawprojectMedia (zip, imported, dawprojectUnpackLimit);
        structureNames = dawprojectStructureNames (zip);
    }

    // 5: the engine's importer, which unpacks nothing itself.
    std::unique_ptr<te::Edit> edit;
    try
    {
        te::dawproject::ParseOptions options;
        options.unpack = false;
        options.audioFolder = imported;
        options.role = te::Edit::EditRole::forEditing;
        edit = te::dawproject::parseDAWproject (engine, source, options);
    }
    catch (...)
    {
        edit.reset();
    }

    if (edit == nullptr)
    {
        // A link inside goes as a link, never what it points at.
        (existedBefore ? imported : destination).deleteRecursively (false);
        return juce::Result::fail ("couldn't read " + source.getFileName()
                                   + juce::String::fromUTF8 (" \xe2\x80\x94 is it a .dawproject?"));
    }

    // 6-9: order, kinds, names and chains.
    orderTracksLikeStructure (*edit, structureNames);
    stampTrackKinds (*edit);
    const auto listed = settleImportedTrackNames (*edit);
    insertTrackedNodes (*edit, listed);

    // 10: the new project's edit.
    const auto editFile = destination.getChildFile ("session.tracktionedit");

    if (! te::EditFileOperations (*edit).saveAs (editFile, true))
        return juce::Result::fail ("couldn't write " + editFile.getFullPathName());

    if (names != nullptr)
        *names = listed;

    return juce::Result::ok();
}
