// What a pack folder holds against what its manifest says: the answer of pack.read with its
// audit of missing and unlisted audio, the one rule that turns a manifest path into a file
// of the pack, the name rule of packs, sounds and instruments, and a copy of an entry
// without some of its keys.
#include "SamplePacks.h"
#include "engine/io/OutsideText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace samplepacks
{
namespace pack_store_detail
{
    // Limits for readVar and nameProblem: mostSoundSummaries and mostStrays shorten what the reply
    // lists, not what gets checked, and longestName counts characters after trimming.
    constexpr int mostSoundSummaries = 200, mostStrays = 50, longestName = 40;

    /** The real path of something that exists (links, "." and ".." resolved); empty when
        it cannot be resolved. */
    std::string realPathOf (const std::string& path)
    {
        // realpath writes at most PATH_MAX bytes, the closing zero included, so this buffer holds
        // whatever it resolves.
        char buffer[PATH_MAX];
        return ::realpath (path.c_str(), buffer) != nullptr ? std::string (buffer) : std::string();
    }

    /** The path lies below the folder (not the folder itself); both are real paths. */
    bool liesBelow (const std::string& path, const std::string& folder)
    {
        // The root already ends in its own slash, so the general test below would look for a
        // second one and refuse "/a".
        if (folder == "/")
            return path.size() > 1 && path[0] == '/';

        // The slash after the prefix keeps siblings out: for the folder "/a/pack",
        // "/a/pack2/x.wav" starts with the same text but has "2" where the slash must be. The size
        // test runs first, so that index is in range.
        return path.size() > folder.size() + 1 && path.compare (0, folder.size(), folder) == 0 && path[folder.size()] == '/';
    }

    /** Turns manifest paths into files of one pack folder, its real path worked out once. */
    struct PackPaths
    {
        explicit PackPaths (const juce::File& packFolder)
            : folder (packFolder), folderPath (packFolder.getFullPathName().toStdString()), real (realPathOf (folderPath))
        {
        }

        // Gives the file a manifest path names, or an empty File when the path is refused. The
        // file need not exist: readVar relies on that to ask existsAsFile afterwards.
        // "loops/../kick.wav" gives kick.wav in the pack folder, while "a/../../x.wav" is refused.
        juce::File fileOf (const juce::String& path) const
        {
            // A pack folder that cannot be resolved leaves real empty, and then every path is
            // refused, since there is nothing to compare against.
            if (real.empty() || path.isEmpty() || path.startsWithChar ('/') || path.startsWithChar ('~'))
                return {};

            // "." and ".." are applied as written; a ".." above the pack folder leaves it.
            std::vector<std::string> parts;

            for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
            {
                if (part.isEmpty() || part == ".")
                    continue;

                if (part == "..")
                {
                    // Tested before pop_back, which must not be called on an empty vector.
                    if (parts.empty())
                        return {};

                    parts.pop_back();
                    continue;
                }

                parts.push_back (part.toStdString());
            }

            // A path such as "." or "a/.." comes down to the pack folder itself, which is no file
            // of it.
            if (parts.empty())
                return {};

            // The real path of the deepest part that exists, with the rest as written: a
            // link on the way that leads out of the pack shows in it.
            std::string joined = folderPath;
            // prefixes[i] is the full path up to and including parts[i], so the last one is the
            // whole path as written, which is also what gets returned.
            std::vector<std::string> prefixes;

            for (const auto& part : parts)
                prefixes.push_back (joined += "/" + part);

            size_t existing = parts.size();
            std::string resolved;

            // The loop steps existing down once more after the prefix that resolved, which the
            // ++existing below takes back. With parts "drums" and "kick.wav" where only drums
            // exists, the second prefix fails, the first resolves and existing ends at 0. It is
            // then put back to 1, so that only "kick.wav" is appended.
            for (; existing > 0 && resolved.empty(); --existing)
                resolved = realPathOf (prefixes[existing - 1]);

            if (resolved.empty())
                resolved = real;
            else
                ++existing;

            for (size_t i = existing; i < parts.size(); ++i)
                resolved += "/" + parts[i];

            if (! liesBelow (resolved, real))
                return {};

            // The path is checked in its resolved form but returned as written, so a link inside
            // the pack keeps its own name in the result.
            return juce::File (tracktion::engine::textFromOutsideUtf8 (prefixes.back()));
        }

        const juce::File folder;
        // Members are initialised in the order they are declared, and real is worked out from
        // folderPath, so folderPath must stay in front of it.
        const std::string folderPath, real;
    };

    bool isAudioName (const char* name)
    {
        const auto* dot = std::strrchr (name, '.');

        if (dot == nullptr)
            return false;

        // Built once, on the first call, and kept in lower case to match the lowered extension.
        // Only the text after the last dot counts: "kick.old.WAV" gives "wav".
        static const std::set<std::string> extensions { "wav", "aif", "aiff", "flac", "mp3", "ogg" };
        std::string ext (dot + 1);

        // The cast matters for names with bytes above 0x7f, because tolower is undefined for
        // negative values other than EOF.
        for (auto& c : ext)
            c = (char) std::tolower ((unsigned char) c);

        return extensions.count (ext) == 1;
    }

    /** The walk of a pack folder. Real sub-folders are walked by their own paths (a tree
        without links has no cycle). A link is followed only when its real target lies
        inside the pack; a folder is entered through a link only when it is not open above
        on the walk and was not entered through a link before. Every file reached goes to
        the visitor with its path inside the pack, its own name and the path to read it by
        (a followed link's real target). */
    struct PackWalk
    {
        std::string packReal;
        // Must be set before walk is called, as calling an empty std::function throws.
        std::function<void (const std::string& relative, const char* name, const std::string& path)> visit;
        // The real paths of the folders on the current recursion only; walk pushes one on entry
        // and pops it on exit.
        std::vector<std::string> openAbove;
        // Kept for the whole walk and never popped, so two links to one folder list its files once
        // through links. Each walk therefore needs a fresh PackWalk.
        std::set<std::string> enteredThroughLinks;

        bool isOpenAbove (const std::string& real) const
        {
            return std::find (openAbove.begin(), openAbove.end(), real) != openAbove.end();
        }

        void walk (const std::string& path, const std::string& real, const std::string& relative)
        {
            auto* dir = ::opendir (path.c_str());

            // A folder that cannot be opened is passed over without an error. This returns before
            // the push, so openAbove stays balanced.
            if (dir == nullptr)
                return;

            openAbove.push_back (real);

            while (auto* entry = ::readdir (dir))
            {
                const char* name = entry->d_name;

                if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
                    continue;

                const auto child = path + "/" + name;
                auto type = entry->d_type;

                // Some file systems do not report a type in readdir. lstat asks about the entry
                // itself; stat would follow a link and hide that it is one.
                if (type == DT_UNKNOWN)
                {
                    struct stat info {};

                    if (::lstat (child.c_str(), &info) != 0)
                        continue;

                    type = S_ISLNK (info.st_mode) ? DT_LNK : S_ISDIR (info.st_mode) ? DT_DIR : S_ISREG (info.st_mode) ? DT_REG : DT_UNKNOWN;
                }

                if (type == DT_DIR)
                {
                    walk (child, real + "/" + name, relative + name + "/");
                }
                else if (type == DT_REG)
                {
                    visit (relative + name, name, child);
                }
                else if (type == DT_LNK)
                {
                    const auto target = realPathOf (child);
                    struct stat info {};

                    // Broken links and targets outside the pack are skipped here. A link to the
                    // pack folder itself gets through, but is not entered below because that
                    // folder is always open above.
                    if (target.empty() || (target != packReal && ! liesBelow (target, packReal)) || ::stat (target.c_str(), &info) != 0)
                        continue;

                    // The order of the folder tests counts: insert comes last, so a target refused
                    // for being open above is not recorded as entered and can still be entered
                    // through a link later.
                    if (S_ISREG (info.st_mode))
                        visit (relative + name, name, target);
                    else if (S_ISDIR (info.st_mode) && ! isOpenAbove (target) && enteredThroughLinks.insert (target).second)
                        walk (target, target, relative + name + "/");
                }
            }

            ::closedir (dir);
            openAbove.pop_back();
        }
    };

    // Gives an empty list when the key is absent or holds no array, so callers can loop without
    // checks. The reference points into the manifest's own array, so it must not outlive the
    // manifest; the empty list is static for the same reason.
    const juce::Array<juce::var>& entriesOf (const juce::var& manifest, const char* list)
    {
        static const juce::Array<juce::var> none;
        const auto* rows = manifest.getProperty (list, {}).getArray();
        return rows != nullptr ? *rows : none;
    }

    // A key the entry lacks stays absent from the copy instead of turning up as an empty value; an
    // entry that is not an object copies nothing.
    void copyKeys (juce::DynamicObject& to, const juce::var& entry, std::initializer_list<const char*> keys)
    {
        if (auto* from = entry.getDynamicObject())
            for (auto* key : keys)
                if (from->hasProperty (key))
                    to.setProperty (key, from->getProperty (key));
    }
}

using namespace pack_store_detail;

// Resolves the pack folder anew on each call; for many paths of one pack, keep one PackPaths, as
// readVar does.
juce::File packFile (const juce::File& packFolder, const juce::String& path)
{
    return PackPaths (packFolder).fileOf (path);
}

// Starts from the real path of the pack folder, so the visitor's files have resolved paths, while
// the relative text keeps the names of links. A pack folder that does not resolve visits nothing.
void walkFiles (const juce::File& packFolder, const FileVisitor& visit)
{
    PackWalk walk;
    walk.packReal = realPathOf (packFolder.getFullPathName().toStdString());

    if (walk.packReal.empty())
        return;

    walk.visit = [&visit] (const std::string& relative, const char*, const std::string& path)
    {
        visit (tracktion::engine::textFromOutsideUtf8 (relative), juce::File (tracktion::engine::textFromOutsideUtf8 (path)));
    };

    walk.walk (walk.packReal, walk.packReal, {});
}

// Audio files in the folder that neither a sound nor an instrument's zone lists. Case is ignored
// on both sides: "Drums/Kick.WAV" on disk is matched by "drums/kick.wav" in the manifest.
juce::StringArray strays (const juce::File& packFolder, const juce::var& manifest)
{
    PackWalk walk;
    walk.packReal = realPathOf (packFolder.getFullPathName().toStdString());

    if (walk.packReal.empty())
        return {};

    // An entry without a "file" adds an empty string, which matches nothing, as a walked file's
    // relative path is never empty.
    std::unordered_set<std::string> known;

    for (const auto& sound : entriesOf (manifest, "sounds"))
        known.insert (sound.getProperty ("file", {}).toString().toLowerCase().toStdString());

    for (const auto& instrument : entriesOf (manifest, "instruments"))
        if (const auto* zones = instrument.getProperty ("zones", {}).getArray())
            for (const auto& zone : *zones)
                known.insert (zone.getProperty ("file", {}).toString().toLowerCase().toStdString());

    juce::StringArray found;

    walk.visit = [&] (const std::string& relative, const char* name, const std::string&)
    {
        // Only the file's own name is tested for a leading dot, so audio inside a folder such as
        // ".old" is still reported.
        if (name[0] == '.' || ! isAudioName (name))
            return;

        const auto path = tracktion::engine::textFromOutsideUtf8 (relative);

        if (known.count (path.toLowerCase().toStdString()) == 0)
            found.add (path);
    };

    walk.walk (walk.packReal, walk.packReal, {});
    // readdir gives no fixed order; sorting, with case ignored, keeps the list stable and decides
    // which names readVar shows when it cuts the list.
    found.sort (true);
    return found;
}

juce::var readVar (const juce::File& packFolder, const juce::var& manifest)
{
    const PackPaths paths (packFolder);
    const auto isThere = [&paths] (const juce::String& path) { return paths.fileOf (path).existsAsFile(); };

    // A plain pointer until the var made at the end takes it over, so a return added in between
    // would leak it.
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("pack", packFolder.getFileName());
    reply->setProperty ("folder", packFolder.getFullPathName());

    if (const auto description = manifest.getProperty ("description", {}).toString(); description.isNotEmpty())
        reply->setProperty ("description", description);

    juce::Array<juce::var> missing, sounds, instruments;
    const auto& soundEntries = entriesOf (manifest, "sounds");

    for (const auto& entry : soundEntries)
    {
        const auto file = entry.getProperty ("file", {}).toString();
        // An entry with an empty or refused path counts as missing too, because fileOf then gives
        // an empty File.
        const bool gone = ! isThere (file);

        if (gone)
            missing.add (file);

        // Comes after the missing check so that all entries are checked. With 350 sounds, 350
        // files are looked for, 200 are summarised and sounds_total says 350.
        if (sounds.size() >= mostSoundSummaries)
            continue;

        auto* summary = new juce::DynamicObject();
        copyKeys (*summary, entry, { "name", "kind", "file", "loop", "beats", "bpm", "key", "root_note", "root", "length_s",
                                     "channels", "peak_dbtp", "rms_dbfs", "preset", "source" });

        if (gone)
            summary->setProperty ("missing", true);

        sounds.add (juce::var (summary));
    }

    // The var takes a copy of the array, so it is set only once the loop has filled it.
    reply->setProperty ("sounds", sounds);

    if (soundEntries.size() > sounds.size())
        reply->setProperty ("sounds_total", soundEntries.size());

    for (const auto& entry : entriesOf (manifest, "instruments"))
    {
        auto* summary = new juce::DynamicObject();
        summary->setProperty ("name", entry.getProperty ("name", {}));

        juce::Array<juce::var> rootNotes;
        int zonesMissing = 0;
        const auto* zones = entry.getProperty ("zones", {}).getArray();

        if (zones != nullptr)
        {
            for (const auto& zone : *zones)
            {
                // One note per zone, empty when the zone has none, so root_notes stays in step
                // with the order and number of zones.
                rootNotes.add (zone.getProperty ("root_note", {}));
                const auto file = zone.getProperty ("file", {}).toString();

                if (! isThere (file))
                {
                    ++zonesMissing;
                    // Zones share the missing list with sounds, and nothing removes repeats: a
                    // lost file used by two zones appears twice.
                    missing.add (file);
                }
            }
        }

        summary->setProperty ("zones", zones != nullptr ? zones->size() : 0);
        summary->setProperty ("root_notes", rootNotes);
        copyKeys (*summary, entry, { "folder", "preset", "source", "channels", "gain_db" });

        if (zonesMissing > 0)
            summary->setProperty ("zones_missing", zonesMissing);

        instruments.add (juce::var (summary));
    }

    reply->setProperty ("instruments", instruments);

    if (! missing.isEmpty())
        reply->setProperty ("files_missing", missing);

    if (const auto unlisted = strays (packFolder, manifest); ! unlisted.isEmpty())
    {
        juce::Array<juce::var> first;

        for (int i = 0; i < juce::jmin (unlisted.size(), mostStrays); ++i)
            first.add (unlisted[i]);

        reply->setProperty ("files_not_in_manifest", first);
    }

    // Passed on only when it is an object. The clone gives the reply its own copy, so changing one
    // does not change the manifest.
    if (const auto& finished = manifest.getProperty ("finished", {}); finished.getDynamicObject() != nullptr)
        reply->setProperty ("finished", finished.clone());

    reply->setProperty ("kinds", kindList());
    return juce::var (reply);
}

// Returns an empty string for a good name, else a sentence starting with `what`. The trimmed name
// is what gets judged: 40 characters with spaces around them pass, 41 do not.
juce::String nameProblem (const juce::String& name, const juce::String& what)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return what + " needs a name";

    if (trimmed.length() > longestName)
        return what + "'s name is at most " + juce::String (longestName) + " characters";

    // A slash would turn the name into a path with folders, and strays skips files whose name
    // starts with a dot.
    if (trimmed.startsWithChar ('.') || trimmed.containsAnyOf ("\"#@,;:<>*^|?\\/"))
        return what + "'s name becomes a file's name: no / \\ : * ? \" < > | and no leading dot";

    return {};
}

// The source object is left as it was, but the copy is shallow: nested objects and arrays are
// shared with it. Keys match by exact case, and something that is not an object gives an empty
// object.
juce::var without (const juce::var& object, const juce::StringArray& keys)
{
    auto* copy = new juce::DynamicObject();

    if (auto* source = object.getDynamicObject())
        for (const auto& property : source->getProperties())
            if (! keys.contains (property.name.toString()))
                copy->setProperty (property.name, property.value);

    return juce::var (copy);
}

} // namespace samplepacks
