#include "DawprojectImport.h"
#include "daw/app/StoredIds.h"

#include "DawHealing.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "DawOpening.h"
#include "DawprojectAutomation.h"
#include "DawprojectDevices.h"
#include "DawprojectStructure.h"
#include "DawTrackNames.h"

#include "engine/io/dawproject/DAWproject.h"
#include "engine/io/OutsideText.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <map>
#include <set>

namespace te = tracktion::engine;

namespace dawproject_import_detail
{
    bool isMediaName (const juce::String& name)
    {
        if (name.startsWithIgnoreCase ("audio/"))
            return true;

        for (auto* extension : { ".wav", ".aiff", ".aif", ".flac", ".mp3", ".ogg" })
            if (name.endsWithIgnoreCase (extension))
                return true;

        return false;
    }

    /** The names of the structure's tracks in the file's order: each track, then the tracks
        it holds. */
    void collectStructureNames (const juce::XmlElement& parent, juce::StringArray& names)
    {
        for (auto* child : parent.getChildIterator())
        {
            if (child->hasTagName ("Track"))
            {
                names.add (child->getStringAttribute ("name"));
                collectStructureNames (*child, names);
            }
            else if (child->hasTagName ("Channel") && parent.hasTagName ("Structure"))
            {
                // The structure's own submix and effect channels are tracks too, named as the
                // importer names them.
                const auto role = child->getStringAttribute ("role");
                if (role == "submix" || role == "effect")
                    names.add (child->getStringAttribute ("name", role == "effect" ? "Effect" : "Submix"));
            }
        }
    }

    juce::StringArray structureNamesOf (const juce::XmlElement& project)
    {
        juce::StringArray names;

        if (auto* structure = project.getChildByName ("Structure"))
            collectStructureNames (*structure, names);

        return names;
    }

    te::DeviceChainPlugin* chainOf (te::PluginList& list)
    {
        return list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }

    juce::String decibelText (float dB)
    {
        return (dB > 0.0f ? "+" : "") + juce::String (dB, 1) + " dB";
    }

    /** The importer leaves each channel's volume on the track's own volume stage; the
        track's fader, its header and the mix read the chain's gain, so the volume moves
        there and the stage is left at 0 dB (the level heard stays the same). */
    void moveVolumesToFaders (te::Edit& edit, const te::dawproject::ImportReport& read, juce::StringArray& notes)
    {
        // The file's own volumes, whole: the stage holds them only within its range.
        std::map<te::AudioTrack*, double> whole;
        for (const auto& [track, dB] : read.volumesDb)
            if (track != nullptr)
                whole[track] = dB;

        // The fader goes as low as a level can, and as high as the chain's gain stage.
        const auto highest = deviceParamRange ("gain", "gain_db", -60.0, 6.0).second;

        for (auto* track : te::getAudioTracks (edit))
        {
            auto* stage = track->getVolumePlugin();
            auto* chain = chainOf (track->pluginList);

            if (stage == nullptr || chain == nullptr)
                continue;

            auto dB = (double) stage->getVolumeDb();
            if (const auto found = whole.find (track); found != whole.end())
                dB = found->second;

            if (std::abs (dB) < 1.0e-6)
                continue;

            if (dB > highest + 1.0e-3)
                notes.add ("the volume of " + track->getName() + " (" + decibelText ((float) dB) + ") is past the fader's "
                           + decibelText ((float) highest) + "; its fader is at " + decibelText ((float) highest));

            chain->setStemGainDb ((float) std::min (dB, highest));
            stage->setVolumeDb (0.0f);
        }
    }

    /** Media below the project folder are named relative to the edit, as a project's own
        media are, so a copy of the folder plays its own files. */
    void referToMediaRelatively (te::Edit& edit, const juce::File& projectFolder, const juce::File& editFile)
    {
        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : track->getClips())
                if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                    if (const auto file = audio->getOriginalFile(); file.isAChildOf (projectFolder))
                        audio->state.setProperty (te::IDs::source, te::SourceFileReference::pathFor (file, editFile, true), nullptr);
    }
}

juce::StringArray dawsession::unpackDawprojectMedia (juce::ZipFile& zip, const juce::File& folder, juce::int64 byteBudget,
                                                     juce::StringArray* skipped, const juce::StringArray* only,
                                                     juce::int64* bytesWritten, juce::int64 archiveBytes)
{
    using namespace dawproject_import_detail;
    juce::StringArray written;

    if (bytesWritten != nullptr)
        *bytesWritten = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            continue;

        const auto name = entry->filename.replaceCharacter ('\\', '/');

        if (name.isEmpty() || name.endsWithChar ('/') || ! isMediaName (name))
            continue;

        if (only != nullptr && ! only->contains (name) && ! only->contains (entry->filename))
            continue;

        // Media whose path would leave the folder, or that are links, are not unpacked:
        // the reply names them.
        const auto target = name.contains ("..") || entry->isSymbolicLink ? juce::File()
                                                                          : te::dawproject::archivePathTarget (name, folder);
        if (target == juce::File())
        {
            if (skipped != nullptr)
                skipped->add (entry->filename);
            continue;
        }

        // Judged on its header first: a size the archive cannot hold is a lie.
        if (const auto refusal = te::dawproject::archiveEntryRefusal (*entry, archiveBytes); refusal.isNotEmpty())
        {
            if (skipped != nullptr)
                skipped->add (entry->filename + " (" + refusal + ")");
            continue;
        }

        juce::int64 bytes = 0;
        juce::String why;
        if (! te::dawproject::writeArchiveEntry (zip, *entry, target, folder, byteBudget, &bytes, &why))
        {
            if (why.isNotEmpty() && skipped != nullptr)
                skipped->add (entry->filename + " (" + why + ")");
        }
        else
        {
            byteBudget -= bytes;
            written.add (name);
            if (bytesWritten != nullptr)
                *bytesWritten += bytes;
        }
    }

    if (! written.isEmpty())
        te::dawproject::syncToDisk (folder);

    return written;
}

juce::String dawsession::namedMediaRefusal (juce::ZipFile& zip, const juce::StringArray& named, juce::int64 byteBudget)
{
    // What the entries say they hold; the unpacking itself is bounded again as it reads.
    juce::int64 total = 0;
    for (const auto& name : named)
        if (const auto* entry = zip.getEntry (name))
            total += std::max ((juce::int64) 0, entry->uncompressedSize);

    if (total <= byteBudget)
        return {};

    const auto inGB = [] (juce::int64 bytes) { return juce::String ((double) bytes / (1024.0 * 1024.0 * 1024.0), 1) + " GB"; };
    return "Its media come to " + inGB (total) + ", more than the " + inGB (byteBudget)
           + " a project may unpack. Nothing was imported.";
}

juce::StringArray dawsession::dawprojectStructureNames (juce::ZipFile& zip)
{
    const auto xml = te::dawproject::readProjectXml (zip, {}, nullptr);
    return xml != nullptr ? dawproject_import_detail::structureNamesOf (*xml) : juce::StringArray();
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

juce::StringArray dawsession::importReportLines (const DawprojectImportReport& report)
{
    juce::StringArray lines;
    for (const auto& left : report.leftBehind)
        lines.add ("left behind: " + left);
    lines.addArray (report.notes);
    for (const auto& missing : report.missingMedia)
        lines.add ("missing: " + missing);
    for (const auto& skipped : report.skippedEntries)
        lines.add ("not unpacked: " + skipped);
    for (const auto& refused : report.refusedMedia)
        lines.add ("not copied: " + refused);
    return lines;
}

juce::File dawsession::importReportFile (const juce::File& projectFolder)
{
    return projectFolder.getChildFile (".quorvel-import-report");
}

void dawsession::keepImportReport (const juce::File& projectFolder, const juce::String& sourceName, const juce::StringArray& lines)
{
    // One thing a line: the file's own line breaks inside a name become spaces.
    juce::StringArray kept { sourceName.replaceCharacters ("\r\n", "  ") };
    for (const auto& line : lines)
        kept.add (line.replaceCharacters ("\r\n", "  "));
    importReportFile (projectFolder).replaceWithText (kept.joinIntoString ("\n") + "\n", false, false, "\n");
}

bool dawsession::readImportReport (const juce::File& projectFolder, juce::String& sourceName, juce::StringArray& lines)
{
    // Written by the import itself, never large: anything past this is not its file.
    constexpr juce::int64 mostBytes = 16 * 1024 * 1024;
    const auto file = importReportFile (projectFolder);
    if (! file.existsAsFile() || file.isSymbolicLink() || file.getSize() > mostBytes)
        return false;

    juce::String text;
    if (! te::readOutsideFile (file, text, mostBytes))
        return false;

    auto all = juce::StringArray::fromLines (text);
    all.removeEmptyStrings (false);
    if (all.size() < 2)
        return false;

    sourceName = all[0];
    all.remove (0);
    lines = all;
    return true;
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
                                           juce::StringArray* names, DawprojectImportReport* report)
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

    // 3-4: the description first: a file refused is refused before anything of it is
    // written. Then only the media it names, within the budget, and the media it names
    // beside itself.
    DawprojectImportReport said;
    te::dawproject::ImportReport read;
    juce::StringArray structureNames;
    {
        juce::ZipFile zip (source);
        read.project = te::dawproject::readProjectXml (zip, source, &read.failure);

        if (read.project != nullptr)
        {
            auto refusal = te::dawproject::projectRefusal (engine, *read.project);
            const auto named = te::dawproject::namedArchiveMedia (*read.project);

            if (refusal.isEmpty())
                refusal = namedMediaRefusal (zip, named, dawprojectUnpackLimit);

            if (refusal.isNotEmpty())
            {
                (existedBefore ? imported : destination).deleteRecursively (false);
                return juce::Result::fail ("couldn't import " + source.getFileName() + juce::String::fromUTF8 (" \xe2\x80\x94 ") + refusal);
            }

            structureNames = structureNamesOf (*read.project);
            if (imported.isDirectory() && ! imported.isSymbolicLink())
            {
                // The media beside the file share the budget of the archive's own, and are
                // judged by the same checks before they are copied.
                juce::int64 unpacked = 0;
                unpackDawprojectMedia (zip, imported, dawprojectUnpackLimit, &said.skippedEntries, &named, &unpacked,
                                       source.getSize());
                auto copied = te::dawproject::copyExternalMedia (*read.project, source.getParentDirectory(), imported,
                                                                 engine.getAudioFormatManager(),
                                                                 std::max ((juce::int64) 0, dawprojectUnpackLimit - unpacked));
                said.missingMedia = std::move (copied.missing);
                said.refusedMedia = std::move (copied.refused);
            }
        }
    }

    // 5: the engine's importer, which unpacks nothing itself.
    std::unique_ptr<te::Edit> edit;
    try
    {
        te::dawproject::ParseOptions options;
        options.unpack = false;
        options.audioFolder = imported;
        options.role = te::Edit::EditRole::forEditing;
        options.byteBudget = dawprojectUnpackLimit;
        edit = te::dawproject::parseDAWproject (engine, source, options, read);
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
                                   + juce::String::fromUTF8 (" \xe2\x80\x94 is it a .dawproject?")
                                   + (read.failure.isNotEmpty() ? " " + read.failure : juce::String()));
    }

    said.notes.addArray (read.notes);
    said.leftBehind.addArray (read.leftBehind);

    // 6-9: order, kinds, names and chains.
    orderTracksLikeStructure (*edit, structureNames);
    stampTrackKinds (*edit);
    auto listed = settleImportedTrackNames (*edit);

    // The master's own stage goes back to 0 dB when it is further off than 0.01 dB; its
    // volume then lives on the master's fader, as every track's does.
    const auto* masterStage = edit->getMasterVolumePlugin();
    const auto masterWhole = read.volumesDb.find (nullptr);
    const float masterDb = masterWhole != read.volumesDb.end() ? (float) std::min (masterWhole->second, deviceParamRange ("gain", "gain_db", -60.0, 6.0).second)
                         : masterStage != nullptr ? masterStage->getVolumeDb() : 0.0f;
    insertTrackedNodes (*edit, listed);
    moveVolumesToFaders (*edit, read, said.notes);

    if (read.project != nullptr)
    {
        bringDawprojectDevices (*edit, *read.project, read, source, said);
        bringDawprojectAutomation (*edit, *read.project, read, said);
        bringDawprojectStructure (*edit, *read.project, read, said);

        // Returns and buses carry the workstation's prefixes now: the names are the tracks'.
        listed.clear();
        for (auto* track : te::getAudioTracks (*edit))
            listed.add (track->getName());
    }

    if (std::abs (masterDb) > 0.01f)
        if (auto* masterChain = chainOf (edit->getMasterPluginList()))
        {
            masterChain->setStemGainDb (masterDb);
            said.notes.add ("the master's volume (" + decibelText (masterDb) + ") is on the master fader; "
                            "the master's own stage was set to 0 dB");
        }

    // A tempo the file states and the edit took is the song's as its maker set it: the
    // program's own tempo reading of the audio never moves the grid of such a project.
    if (read.project != nullptr && edit->tempoSequence.getTempo (0) != nullptr)
    {
        const auto* transport = read.project->getChildByName ("Transport");
        const auto* tempo = transport != nullptr ? transport->getChildByName ("Tempo") : nullptr;
        const auto* arrangement = read.project->getChildByName ("Arrangement");
        const auto* automation = arrangement != nullptr ? arrangement->getChildByName ("TempoAutomation") : nullptr;
        const bool stated = (tempo != nullptr && std::abs (tempo->getDoubleAttribute ("value", -1.0) - edit->tempoSequence.getTempo (0)->getBpm()) < 1.0e-3)
                         || (automation != nullptr && automation->getNumChildElements() > 0);

        if (stated)
            edit->state.setProperty (storedids::userTempo, true, nullptr);
    }

    // 10: the new project's edit.
    const auto editFile = destination.getChildFile ("session.tracktionedit");
    referToMediaRelatively (*edit, destination, editFile);

    if (! te::EditFileOperations (*edit).saveAs (editFile, true))
        return juce::Result::fail ("couldn't write " + editFile.getFullPathName());

    // Only an edit the program opens is left behind: one past what an edit file may hold
    // is taken back with the folder, and the refusal names the limit.
    if (editFile.getSize() > maxEditFileBytes)
    {
        const auto megabytes = [] (juce::int64 bytes) { return juce::String (bytes / (1024 * 1024)); };
        const auto made = editFile.getSize();
        (existedBefore ? imported : destination).deleteRecursively (false);
        editFile.deleteFile();
        return juce::Result::fail ("couldn't import " + source.getFileName() + juce::String::fromUTF8 (" \xe2\x80\x94 ")
                                   + "the project it makes would be " + megabytes (made) + " MB, more than the "
                                   + megabytes (maxEditFileBytes) + " MB an edit may be. Nothing was imported.");
    }

    // What did not come over stays in front of the user in the new project's window.
    if (const auto lines = importReportLines (said); ! lines.isEmpty())
        keepImportReport (destination, source.getFileName(), lines);

    if (names != nullptr)
        *names = listed;

    if (report != nullptr)
        *report = said;

    return juce::Result::ok();
}
