#include "DawOpening.h"

#include "DawSaving.h"
#include "DawTrackNames.h"

#include "daw/app/WholeFile.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"

#include <iostream>

namespace te = tracktion::engine;

namespace dawopening_detail
{
    static void printLeftOut (const juce::String& fileName, const char* why)
    {
        // One whole line at a time, so that nothing else interleaves with it.
        std::cout << ("[PelvaronDAW] left out: '" + fileName + "' - " + why + "\n").toStdString() << std::flush;
    }

    /** The folder's .wav names, sorted ignoring case, with the four stem names moved to the front. */
    static juce::StringArray stemOrder (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (entry.getFile().getFileExtension().equalsIgnoreCase (".wav"))
                names.add (entry.getFile().getFileName());

        names.sort (true);

        juce::StringArray front;

        for (const auto* stem : { "vocals.wav", "drums.wav", "bass.wav", "other.wav" })
        {
            auto index = names.indexOf (stem, false);

            if (index < 0)
                index = names.indexOf (stem, true);

            if (index >= 0)
            {
                front.add (names[index]);
                names.remove (index);
            }
        }

        front.addArray (names);
        return front;
    }

    /** The byte at which the text starts: past a UTF-8 byte-order mark and white space. */
    static size_t firstSignificant (const juce::MemoryBlock& head)
    {
        const auto* bytes = static_cast<const juce::uint8*> (head.getData());
        size_t i = head.getSize() >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;

        while (i < head.getSize() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) bytes[i]))
            ++i;

        return i;
    }

    /** The file's last byte that is neither white space nor a zero byte (a disk that lost
        its last writes leaves zeros), or 0 when the last kilobytes hold none. */
    static juce::uint8 lastSignificant (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return 0;

        const auto size = in.getTotalLength();
        juce::int64 end = size;

        // From the end backwards, a few kilobytes at a time, at most 1 MB.
        while (end > 0 && size - end < 1024 * 1024)
        {
            const auto start = juce::jmax ((juce::int64) 0, end - 4096);
            juce::MemoryBlock block ((size_t) (end - start));

            if (! in.setPosition (start) || in.read (block.getData(), (int) block.getSize()) != (int) block.getSize())
                return 0;

            const auto* bytes = static_cast<const juce::uint8*> (block.getData());

            for (auto i = block.getSize(); i > 0; --i)
                if (bytes[i - 1] != 0 && ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) bytes[i - 1]))
                    return bytes[i - 1];

            end = start;
        }

        return 0;
    }

    static te::Plugin::Ptr newChain (te::Edit& edit)
    {
        return edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    }
}

bool dawsession::folderIsNotAProject (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    for (const auto* marker : { "session.tracktionedit", "library.tracktion", "session.json" })
        if (folder.getChildFile (marker).existsAsFile())
            return false;

    // Hidden entries are listed too: a folder of only hidden entries (or none) is a project.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
        if (! entry.getFile().getFileName().startsWith ("."))
            return true;

    return false;
}

juce::StringArray dawsession::takePendingRenames (const juce::File& brainFolder)
{
    const auto file = brainFolder.getChildFile ("pending-renames.json");
    juce::StringArray renames;

    if (! file.existsAsFile())
        return renames;

    const auto parsed = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile));

    if (auto* pairs = parsed.getArray())
        for (const auto& pair : *pairs)
            if (auto* two = pair.getArray(); two != nullptr && two->size() == 2)
                renames.add ((*two)[0].toString() + "\n" + (*two)[1].toString());

    file.deleteFile();
    return renames;
}

void dawsession::freezesTheFileNames (const juce::ValueTree& state, std::vector<FreezeSaid>& out)
{
    if (te::Track::isTrackState (state))
    {
        const auto name = state["name"].toString();

        if ((bool) state["frozenIndividually"])
            out.push_back ({ name, false });
        else if ((bool) state["frozen"] && name.startsWith ("bus:"))
            out.push_back ({ name, true });
    }

    for (const auto& child : state)
        freezesTheFileNames (child, out);
}

void dawsession::restoreFreezeFiles (te::Engine& engine, te::ProjectItemID id, const juce::File& projectFolder)
{
    const auto kept = frozenKeepDir (projectFolder, id);

    if (! id.isValid() || ! kept.isDirectory())
        return;

    const auto target = engine.getTemporaryFileManager().getTempDirectory()
                            .getChildFile ("edit_" + id.toStringSuitableForFilename());

    for (const auto& entry : juce::RangedDirectoryIterator (kept, false, "*.freeze", juce::File::findFiles))
    {
        const auto source = entry.getFile();
        const auto there = target.getChildFile (source.getFileName());

        if (there.existsAsFile() && there.getSize() == source.getSize())
            continue;

        // A failed copy only means the track renders again when it is next frozen.
        target.createDirectory();
        source.copyFileTo (there);
    }
}

std::vector<dawsession::FreezeSaid> dawsession::freezesLostAtLoad (te::Edit& edit, const std::vector<FreezeSaid>& said)
{
    std::vector<FreezeSaid> lost;
    const auto tracks = te::getAudioTracks (edit);

    for (const auto& entry : said)
    {
        for (auto* track : tracks)
        {
            if (track->getName() != entry.name)
                continue;

            const auto kind = entry.bus ? te::FreezeType::groupFreeze : te::FreezeType::individualFreeze;

            if (! track->isFrozen (kind))
                lost.push_back (entry);

            break;
        }
    }

    return lost;
}

bool dawsession::editFileLooksLikeXml (const juce::File& editFile)
{
    using namespace dawopening_detail;
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (editFile);

        if (! in.openedOk())
            return false;

        in.readIntoMemoryBlock (head, 64);
    }

    const auto start = firstSignificant (head);
    return start < head.getSize() && static_cast<const char*> (head.getData())[start] == '<';
}

juce::String dawsession::editFileDamage (const juce::File& editFile)
{
    using namespace dawopening_detail;

    if (! editFile.existsAsFile())
        return "it is missing";

    const auto size = editFile.getSize();

    if (size <= 0)
        return "it is empty";

    if (size > maxEditFileBytes)
        return "it is " + juce::File::descriptionOfSizeInBytes (size) + ", far larger than any edit, and was not read";

    if (! juce::FileInputStream (editFile).openedOk())
        return "it cannot be opened";

    if (editFileLooksLikeXml (editFile))
    {
        // The parser takes a document that ends inside its root element's opening tag (right
        // after an attribute) for a whole element without children: only a file whose text
        // ends with a closing '>' can hold a closed root element.
        if (lastSignificant (editFile) != '>')
            return "it ends before the edit does (the file was cut short)";

        return {};
    }

    // Binary state: the framework's reader takes a file cut at a child's edge for a tree
    // with fewer children, and stops reading where the tree ends whatever follows it. The
    // walk says whether every child the file counts is there to its end, and where the
    // tree ends: only a whole tree that ends with the file is a whole edit.
    juce::MemoryBlock bytes;

    if (! editFile.loadFileAsData (bytes))
        return "it cannot be read";

    // The guard walks the data first: a tree nested past any edit's depth would overflow
    // the framework reader's stack.
    tracktion::engine::TreeDataExtent extent;
    if (const auto guard = tracktion::engine::checkTreeData (bytes.getData(), bytes.getSize(), &extent); guard.failed())
        return extent.endsInside ? juce::String ("it ends before the edit does (the file was cut short)")
                                 : "it is not an edit the program can read (" + guard.getErrorMessage() + ")";

    auto tree = tracktion::engine::safeReadTreeData (bytes.getData(), bytes.getSize());

    if (! tree.hasType ("EDIT"))
        return "it holds no edit";

    if (! extent.whole)
        return "it ends before the edit does (the file was cut short)";

    if (! extent.isAllOf (bytes.getSize()))
        return "it is not a whole edit (" + juce::String ((juce::int64) (bytes.getSize() - extent.bytesRead))
                 + " bytes follow the end of its edit)";

    return {};
}

std::unique_ptr<te::Edit> dawsession::loadEditForProject (te::Engine& engine, const juce::File& editFile,
                                                          const juce::File& projectFolder,
                                                          std::vector<FreezeSaid>* freezesLost)
{
    if (freezesLost != nullptr)
        freezesLost->clear();

    if (editFileDamage (editFile).isNotEmpty())
        return {};

    // The id sits on the root element, so reading that alone is enough to find it; the
    // file's tracks are read once, by the engine's loader, wherever that can be done.
    juce::ValueTree root;

    if (auto outer = tracktion::engine::safeParseXml (editFile, nullptr, true))
        root = juce::ValueTree::fromXml (*outer);

    std::vector<FreezeSaid> named;
    const auto id = te::ProjectItemID::fromProperty (root, "projectID");
    std::unique_ptr<te::Edit> edit;

    if (id.isValid())
    {
        restoreFreezeFiles (engine, id, projectFolder);
        auto state = te::loadEditFromFile (engine, editFile, id);

        if (! state.isValid())
            return {};

        // Named from the file's state, before the edit made of it can change it.
        if (freezesLost != nullptr)
            freezesTheFileNames (state, named);

        te::Edit::Options options { engine, state, id };
        options.role = te::Edit::EditRole::forEditing;
        options.loadContext = nullptr;
        options.numUndoLevelsToStore = 30;
        options.editFileRetriever = [editFile] { return editFile; };
        edit = te::Edit::createEdit (std::move (options));
    }
    else
    {
        if (freezesLost != nullptr)
            if (auto xml = tracktion::engine::safeParseXml (editFile))
                freezesTheFileNames (juce::ValueTree::fromXml (*xml), named);

        edit = te::loadEditFromFile (engine, editFile, te::Edit::EditRole::forEditing);
    }

    if (freezesLost != nullptr && edit != nullptr && ! named.empty())
        *freezesLost = freezesLostAtLoad (*edit, named);

    return edit;
}

juce::StringArray dawsession::loadProjectStems (te::Edit& edit, const juce::File& folder,
                                                juce::StringArray* leftOutAsMaster, juce::StringArray* leftOutAsSameName)
{
    auto ordered = dawopening_detail::stemOrder (folder);

    // Step through the ordered names backwards so that each list, filled at its front,
    // ends up in the order above; the lines are printed in that order too.
    juce::StringArray namedMaster, sameName;

    for (int i = ordered.size(); --i >= 0;)
    {
        if (folder.getChildFile (ordered[i]).getFileNameWithoutExtension().equalsIgnoreCase ("master"))
        {
            namedMaster.insert (0, ordered[i]);
            ordered.remove (i);
        }
    }

    for (const auto& name : namedMaster)
        dawopening_detail::printLeftOut (name, "a stem cannot be named 'master', which is the master bus "
                                               "(rename the file to bring it in as a track)");

    juce::StringArray trackNames;

    for (const auto& name : ordered)
        trackNames.add (fitTrackName (folder.getChildFile (name).getFileNameWithoutExtension(), {}));

    for (int i = ordered.size(); --i >= 0;)
    {
        bool smallerHolder = false;

        for (int j = 0; j < ordered.size() && ! smallerHolder; ++j)
            smallerHolder = j != i && trackNames[j] == trackNames[i] && ordered[j].compare (ordered[i]) < 0;

        if (! smallerHolder)
            continue;

        sameName.insert (0, ordered[i]);
        ordered.remove (i);
        trackNames.remove (i);
    }

    for (const auto& name : sameName)
        dawopening_detail::printLeftOut (name, "its name fits to the same 64 characters as another file's, "
                                               "and a track's name holds 64");

    if (leftOutAsMaster != nullptr)
    {
        namedMaster.addArray (*leftOutAsMaster);
        leftOutAsMaster->swapWith (namedMaster);
    }

    if (leftOutAsSameName != nullptr)
    {
        sameName.addArray (*leftOutAsSameName);
        leftOutAsSameName->swapWith (sameName);
    }

    juce::StringArray made;

    for (int i = 0; i < ordered.size(); ++i)
    {
        const auto file = folder.getChildFile (ordered[i]);

        if (! file.existsAsFile())
            continue;

        const int n = made.size();
        edit.ensureNumberOfAudioTracks (n + 1);
        auto* track = te::getAudioTracks (edit)[n];

        te::AudioFile audio (file);

        if (track == nullptr || ! audio.isValid())
            continue;

        const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (audio.getLength()) }, {} };

        if (track->insertWaveClip (trackNames[i], file, where, te::DeleteExistingClips::no) != nullptr)
        {
            track->setName (trackNames[i]);
            made.add (trackNames[i]);
        }
    }

    return made;
}

dawsession::TrackedNodes dawsession::insertTrackedNodes (te::Edit& edit, const juce::StringArray& trackNames)
{
    if (auto* master = edit.getMasterVolumePlugin())
        if (std::abs (master->getVolumeDb()) > 0.01f)
            master->setVolumeDb (0.0f);

    TrackedNodes nodes;
    const auto tracks = te::getAudioTracks (edit);

    for (int j = 0; j < tracks.size(); ++j)
    {
        auto plugin = dawopening_detail::newChain (edit);

        if (plugin == nullptr)
            continue;

        tracks[j]->pluginList.insertPlugin (plugin, 0);

        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin.get()); chain != nullptr && j < trackNames.size())
            nodes[trackNames[j]] = chain;
    }

    if (auto plugin = dawopening_detail::newChain (edit))
    {
        edit.getMasterPluginList().insertPlugin (plugin, 0);

        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin.get()))
            nodes["master"] = chain;
    }

    return nodes;
}

dawsession::KeptAside dawsession::keepUnreadableEdit (const juce::File& editFile, const juce::String& stamp)
{
    const auto aside = editFile.getSiblingFile ("session.corrupt-" + stamp + ".tracktionedit");

    switch (wholefile::keepAside (editFile, aside))
    {
        case wholefile::Kept::moved:   return { aside, true };
        case wholefile::Kept::copied:  return { aside, false };
        case wholefile::Kept::no:      break;
    }

    return {};
}
