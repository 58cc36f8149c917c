/*
 * Finds new files for the edit's missing media by name and writes them into what lost them.
 * relinkMissingMedia indexes the chosen folder and the project folder, asks relinkTarget once per
 * distinct name, then updates the sampler sound, drum pad or clip behind each record. The indexes
 * are snapshots: relinkTarget looks at the disk again just for a file lying directly in the
 * project folder. The two text functions format the names and counts handed to them and touch no
 * edit.
 */
#include "daw/session/DawRelink.h"

#include "daw/export/DawMissingMedia.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawProjectSources.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/io/OutsideText.h"
#include "engine/plugins/SamplerPlugin.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

namespace te = tracktion::engine;

namespace relink_detail
{
    /** A walk below one folder with POSIX directory reads: the entry's own type where the
        file system gives it, a stat only for links, unknown types and folders (whose device
        and inode keep a folder reached again through a link from being walked twice). */
    struct Walk
    {
        dawsession::RelinkIndex& index;
        std::set<std::pair<dev_t, ino_t>> folders;
        // Regular files met so far, folders not included; one Walk serves the whole recursion, so
        // the limit covers the entire tree.
        int count = 0;

        bool enterFolder (const std::string& path)
        {
            // stat follows links, so a link and its target give the same pair and the second
            // insert fails. This also ends cycles: a link inside a folder that points back to that
            // folder is not entered.
            struct stat st {};
            return ::stat (path.c_str(), &st) == 0 && S_ISDIR (st.st_mode) && folders.insert ({ st.st_dev, st.st_ino }).second;
        }

        /** False once the limit was passed (the walk stops). */
        bool walk (const std::string& path)
        {
            auto* dir = ::opendir (path.c_str());

            // A folder that can't be opened counts as empty, so its siblings are still walked.
            if (dir == nullptr)
                return true;

            bool going = true;

            while (going)
            {
                auto* entry = ::readdir (dir);

                if (entry == nullptr)
                    break;

                const char* name = entry->d_name;

                // Skips just "." and ".."; a hidden file such as ".take.wav" is indexed.
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;

                auto full = path;
                full += '/';
                full += name;
                auto type = entry->d_type;

                if (type == DT_LNK || type == DT_UNKNOWN)
                {
                    struct stat st {};

                    if (::stat (full.c_str(), &st) != 0)
                        continue;   // a broken link names nothing

                    // Anything else, such as a socket or device, stays DT_UNKNOWN and is passed
                    // over below.
                    type = S_ISDIR (st.st_mode) ? DT_DIR : S_ISREG (st.st_mode) ? DT_REG : DT_UNKNOWN;
                }

                // A folder already seen leaves going true. A false from a nested walk ends the
                // loop at each level above, and every level still closes its own directory handle.
                if (type == DT_DIR)
                    going = ! enterFolder (full) || walk (full);
                else if (type == DT_REG)
                    going = add (name, full);
            }

            ::closedir (dir);
            return going;
        }

        bool add (const char* name, const std::string& full)
        {
            // The 20000th file is still taken and the next one ends the walk. The partial index is
            // dropped because a name listed once in it might have a second file the walk had not
            // reached.
            if (++count > dawsession::relinkEntryLimit)
            {
                index.files.clear();
                index.truncated = true;
                return false;
            }

            index.files[tracktion::engine::textFromOutsideUtf8 (name, std::strlen (name))].push_back (juce::File (tracktion::engine::textFromOutsideUtf8 (full)));
            return true;
        }
    };

    /** A plain file name: no folder part, nothing that climbs. */
    bool isPlainName (const juce::String& name)
    {
        // Keeps getChildFile in relinkTarget from resolving a stored name to somewhere outside the
        // project folder.
        return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\");
    }

    // The pointer leads into the index, so it is valid only while that index lives unchanged; null
    // means the name was not met.
    const std::vector<juce::File>* listed (const dawsession::RelinkIndex& index, const juce::String& name)
    {
        const auto found = index.files.find (name);
        return found != index.files.end() ? &found->second : nullptr;
    }
}

dawsession::RelinkIndex dawsession::indexForRelink (const juce::File& folder)
{
    RelinkIndex index;

    if (! folder.isDirectory())
        return index;

    relink_detail::Walk walk { index };
    const std::string root (folder.getFullPathName().toRawUTF8());

    // The start folder is recorded first, so a link further down that leads back to it is not
    // walked again.
    if (walk.enterFolder (root))
        walk.walk (root == "/" ? std::string() : root);

    return index;
}

juce::File dawsession::relinkTarget (const juce::String& name, const RelinkIndex& chosen, const RelinkIndex& project,
                                     const juce::File& projectFolder, int* ambiguous)
{
    using namespace relink_detail;

    if (! isPlainName (name))
        return {};

    if (projectFolder.isDirectory())
    {
        if (const auto direct = projectFolder.getChildFile (name); direct.existsAsFile())
            return direct;

        // Several matches in the project are not counted as ambiguous; the search moves on. With
        // two "kick.wav" in project subfolders and one in the chosen folder, the chosen one is
        // taken.
        if (auto* files = listed (project, name); files != nullptr && files->size() == 1)
            return files->front();
    }

    auto countAmbiguous = [ambiguous]
    {
        if (ambiguous != nullptr)
            ++*ambiguous;
    };

    // A truncated index is empty, so without this test the name would pass for absent and the
    // report would not suggest a narrower folder.
    if (chosen.truncated)
    {
        countAmbiguous();
        return {};
    }

    if (auto* files = listed (chosen, name))
    {
        if (files->size() == 1)
            return files->front();

        countAmbiguous();
    }

    return {};
}

int dawsession::relinkMissingMedia (te::Edit& edit, const juce::File& chosenFolder, const juce::File& projectFolder, int* ambiguous)
{
    const auto missing = findMissingMedia (edit);

    // Leaves before an undo step is opened. One valid folder is enough, since the other then gives
    // an empty index.
    if (missing.empty() || ! (chosenFolder.isDirectory() || projectFolder.isDirectory()))
        return 0;

    auto& undo = edit.getUndoManager();
    openUserEditStep (undo, "relink missing media");

    const auto chosen = indexForRelink (chosenFolder);
    const auto project = indexForRelink (projectFolder);
    std::map<juce::String, juce::File> targets;   // each name looked up (and counted) once
    int relinked = 0;

    for (const auto& record : missing)
    {
        if (record.name.isEmpty())
            continue;

        auto known = targets.find (record.name);

        // An empty result is stored too: three clips missing the same doubly matched name add one
        // to ambiguous, not three.
        if (known == targets.end())
            known = targets.emplace (record.name, relinkTarget (record.name, chosen, project, projectFolder, ambiguous)).first;

        const auto& target = known->second;

        if (target == juce::File())
            continue;

        // The sampler is given the full path, while a clip stores the form storedSourceFor
        // returns, written through the undo manager. A record with none of the three targets is
        // not counted.
        if (auto* sampler = dynamic_cast<te::SamplerPlugin*> (record.sampler))
            sampler->setSoundMedia (record.index, target.getFullPathName());
        else if (record.simpler != nullptr)
            record.simpler->relinkSample (target);   // a sample it cannot read still counts
        else if (record.clip != nullptr)
            record.clip->state.setProperty (te::IDs::source, storedSourceFor (edit, target, projectFolder), &undo);
        else
            continue;

        ++relinked;
    }

    return relinked;
}

juce::String dawsession::relinkOfferText (const juce::StringArray& names)
{
    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (6, names.size()); ++i)
        shown.add (names[i]);

    // Six names are listed without the ellipsis, seven as six plus the ellipsis; the count in the
    // text is always the full one.
    if (names.size() > 6)
        shown.add (juce::String::fromUTF8 ("\xe2\x80\xa6"));

    const int n = names.size();
    return juce::String (n) + " file" + (n == 1 ? "" : "s") + " referenced by this project can't be found:\n\n"
         + shown.joinIntoString ("\n") + "\n\nLocate a folder to search for them (matched by name).";
}

juce::String dawsession::relinkResultText (int relinked, int stillMissing, int ambiguous)
{
    // With 1, 2 and 1 the text begins "1 file relinked, 2 still missing. 1 name matches more than
    // one file"; a zero for either of the last two drops its part.
    auto text = juce::String (relinked) + " file" + (relinked == 1 ? "" : "s") + " relinked";

    if (stillMissing > 0)
        text << ", " << stillMissing << " still missing";

    text << ".";

    if (ambiguous > 0)
        text << " " << ambiguous << (ambiguous == 1 ? " name matches" : " names match")
             << " more than one file in that folder - pick the folder that holds just this project's audio.";

    return text;
}
