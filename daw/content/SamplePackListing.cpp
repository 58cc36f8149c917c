// The process's one listing of the sample packs under the packs' root, scanned in the
// background when a session window is built and now after every change; finding a pack by
// name, making one, and taking a sound or an instrument out of one into the Trash.
#include "SamplePacks.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"
#include "daw/platform/Trash.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

namespace samplepacks
{

// Asked anew on each call and not kept here, which lets refreshSoon notice that the root changed
// while its scan was running.
juce::File userRoot()
{
    return dawpaths::fromEnvironment ("QUORVEL_PACKS_DIR", dawpaths::musicFolder().getChildFile ("Quorvel/Sample Packs"));
}

// A void result means failure, with the reason in error; callers test isVoid.
juce::var readManifest (const juce::File& folder, juce::String& error)
{
    const auto file = folder.getChildFile ("pack.json");

    if (! file.existsAsFile())
    {
        error = "'" + folder.getFileName() + "' has no pack.json";
        return {};
    }

    auto manifest = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile));

    if (manifest.getDynamicObject() == nullptr || manifest.getProperty ("quorvel", {}).toString() != "sample-pack")
    {
        error = "'" + folder.getFileName() + "/pack.json' is not a sample pack's manifest";
        return {};
    }

    // After this both lists are certain to be arrays, in memory at least. infoOf and remove
    // dereference getArray without a check and depend on it, so a manifest from elsewhere must not
    // be handed to infoOf unless it has both.
    for (auto* list : { "sounds", "instruments" })
        if (! manifest.getProperty (list, {}).isArray())
            manifest.getDynamicObject()->setProperty (list, juce::Array<juce::var>());

    return manifest;
}

bool writeManifest (const juce::File& folder, const juce::var& manifest)
{
    return wholefile::write (folder.getChildFile ("pack.json"), tracktion::engine::json::toString (manifest, false, 15) + "\n", "\n");
}

// The wanted name is trimmed but the stored ones are not, and case is ignored: " Kick 1 " finds
// "kick 1". The first match wins when names repeat, and a missing list gives -1, the same as an
// unknown name.
int rowIndex (const juce::var& manifest, const juce::String& list, const juce::String& name)
{
    const auto* rows = manifest.getProperty (juce::Identifier (list), {}).getArray();

    if (rows == nullptr)
        return -1;

    const auto wanted = name.trim();

    for (int i = 0; i < rows->size(); ++i)
        if (rows->getReference (i).getProperty ("name", {}).toString().equalsIgnoreCase (wanted))
            return i;

    return -1;
}

Info infoOf (const juce::File& folder, const juce::var& manifest)
{
    Info info;
    info.name = folder.getFileName();
    // The listing carries at most 200 characters, although create stores up to 400; the manifest
    // keeps the longer text.
    info.description = manifest.getProperty ("description", {}).toString().trim().substring (0, 200);
    info.folder = folder;

    for (const auto& sound : *manifest.getProperty ("sounds", {}).getArray())
        ++((bool) sound.getProperty ("loop", false) ? info.loops : info.oneShots);

    info.instruments = manifest.getProperty ("instruments", {}).getArray()->size();
    // Only an object counts as the stamp, so "finished": true would not mark a pack as finished.
    info.finished = manifest.getProperty ("finished", {}).getDynamicObject() != nullptr;
    return info;
}

// Touches nothing but its own Listing, so refreshSoon can run it on a background thread. A root
// that does not exist gives an empty listing, not an error.
Listing scan (const juce::File& root)
{
    Listing listing;

    if (! root.isDirectory())
        return listing;

    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        if (folder.getFileName().startsWith ("."))
            continue;

        Info info;
        info.name = folder.getFileName();
        info.folder = folder;

        const auto file = folder.getChildFile ("pack.json");
        juce::MemoryBlock bytes;

        // skimManifest is tried first, on the raw bytes. When it declines, the manifest is parsed
        // in full, and infoOf replaces the whole Info, so nothing a failed skim left behind
        // survives. Only a folder that fails both ways is listed under notPacks.
        if (! (file.existsAsFile() && file.loadFileAsData (bytes) && skimManifest (bytes, info)))
        {
            juce::String error;
            const auto manifest = readManifest (folder, error);

            if (manifest.isVoid())
            {
                listing.notPacks.add (folder.getFileName());
                continue;
            }

            info = infoOf (folder, manifest);
        }

        listing.packs.push_back (std::move (info));
    }

    // The sort ignores case, and being stable it keeps names that differ only in case in the order
    // the directory gave them.
    std::stable_sort (listing.packs.begin(), listing.packs.end(),
                      [] (const Info& a, const Info& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return listing;
}

// Shared state without a lock: it is written by publish, on the message thread. Background scans
// fill a Listing of their own and never touch this one.
Listing& cached()
{
    static Listing listing;
    return listing;
}

namespace pack_listing_detail
{
    // How many names the snapshot, the "no pack" message and the "no sound" message list at most,
    // then the number of characters of a description that create stores.
    constexpr int snapshotNames = 32, lookupNames = 24, removalNames = 40, longestDescription = 400;

    /** Every scan draws a ticket when it starts; a finished scan replaces the listing only
        when its ticket is newer than the one of the listing's last replacement, so a scan
        that started before a change cannot undo what a later refresh found. Message thread. */
    juce::uint64 drawTicket()
    {
        static juce::uint64 counter = 0;
        return ++counter;
    }

    // Starts at 0 while the first ticket drawn is 1, so the first scan to finish is always
    // published.
    juce::uint64& publishedTicket()
    {
        static juce::uint64 ticket = 0;
        return ticket;
    }

    // Example: a background scan draws 5, then a change calls refresh, which draws 6 and publishes
    // at once. When scan 5 arrives, 5 <= 6 and its older picture is dropped.
    void publish (const Listing& found, juce::uint64 ticket)
    {
        if (ticket <= publishedTicket())
            return;

        publishedTicket() = ticket;
        cached().packs = found.packs;
        cached().notPacks = found.notPacks;
    }

    juce::uint64& arrivedScans()
    {
        static juce::uint64 count = 0;
        return count;
    }

    std::function<void()>& scanHook()
    {
        static std::function<void()> hook;
        return hook;
    }

    juce::String timeStamp()
    {
        return juce::Time::getCurrentTime().toISO8601 (true);
    }
}

using namespace pack_listing_detail;

// Scans on the calling thread and returns with the listing up to date. The ticket must be drawn
// before the scan, since it stands for the moment the disk began to be read.
void refresh()
{
    const auto ticket = drawTicket();
    publish (scan (userRoot()), ticket);
}

// Root, ticket and hook are all taken here, before the thread starts, so the thread works on
// copies and never reads the statics. The result goes back through callAsync, because the listing
// and its tickets belong to the message thread.
void refreshSoon (std::function<void()> done)
{
    const auto root = userRoot();
    const auto ticket = drawTicket();
    auto hook = scanHook();

    juce::Thread::launch ([root, ticket, hook, done = std::move (done)]
    {
        // Held by a shared pointer so that the whole listing need not be copied on its way into
        // the message callback.
        auto found = std::make_shared<Listing> (scan (root));

        if (hook != nullptr)
            hook();

        juce::MessageManager::callAsync ([root, ticket, found, done]
        {
            // Counted before the checks below, so scans whose result is thrown away are included.
            ++arrivedScans();

            // A scan of a root that is no longer the current one is dropped, and done is then not
            // called.
            if (userRoot() != root)
                return;

            publish (*found, ticket);

            // done runs even when publish ignored this scan, because the listing then already
            // holds a newer one.
            if (done != nullptr)
                done();
        });
    });
}

juce::uint64 scansArrived()
{
    return arrivedScans();
}

void setScanHookForTesting (std::function<void()> hook)
{
    scanHook() = std::move (hook);
}

// "description" and "finished" are written only when there is something to say, so a reader must
// take a missing key as empty or false.
juce::var infoVar (const Info& info)
{
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("pack", info.name);

    if (info.description.isNotEmpty())
        summary->setProperty ("description", info.description);

    summary->setProperty ("one_shots", info.oneShots);
    summary->setProperty ("loops", info.loops);
    summary->setProperty ("instruments", info.instruments);

    if (info.finished)
        summary->setProperty ("finished", true);

    return juce::var (summary);
}

juce::var snapshotVar()
{
    const auto& packs = cached().packs;
    juce::Array<juce::var> names;

    for (size_t i = 0; i < packs.size() && names.size() < snapshotNames; ++i)
        names.add (packs[i].name);

    auto* packsVar = new juce::DynamicObject();
    packsVar->setProperty ("list", names);

    // "total" appears only when the list was cut short: 40 packs give 32 names and a total of 40,
    // while 32 packs give 32 names and no total.
    if ((int) packs.size() > snapshotNames)
        packsVar->setProperty ("total", (int) packs.size());

    return juce::var (packsVar);
}

// Looks on the disk rather than in the cached listing, so a pack copied in since the last scan is
// found. It asks only that pack.json exists; whether it is a valid manifest shows when
// readManifest opens it.
juce::File find (const juce::String& name, juce::String& error)
{
    const auto wanted = name.trim();

    if (wanted.isEmpty())
    {
        error = "pack: the pack's name";
        return {};
    }

    if (const auto root = userRoot(); root.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
            if (entry.getFile().getFileName().equalsIgnoreCase (wanted) && entry.getFile().getChildFile ("pack.json").existsAsFile())
                return entry.getFile();

    // Reached only when nothing matched. The rescan makes the names in the message match what is
    // in the folder now.
    refresh();
    juce::StringArray names;

    for (const auto& pack : cached().packs)
        if (names.size() < lookupNames)
            names.add (pack.name);

    error = "no pack '" + wanted + "'"
          + (names.isEmpty() ? juce::String (" - there are no packs yet (pack.create makes one)")
                             : " (packs: " + names.joinIntoString (", ") + ")");
    return {};
}

juce::String create (const juce::String& name, const juce::String& description, juce::File* folder)
{
    if (auto problem = nameProblem (name, "a pack"); problem.isNotEmpty())
        return problem;

    const auto trimmed = name.trim();
    const auto root = userRoot();

    // Files are compared as well as folders, and without regard to case, because find ignores case
    // too and could not tell two such packs apart.
    if (root.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile().getFileName().equalsIgnoreCase (trimmed))
                return "'" + entry.getFile().getFileName()
                     + "' is already in the Sample Packs folder - pick another name (pack.list says what is there)";

    // The folder is made exclusively: one that appeared meanwhile is not this call's, and
    // a failed manifest below must never delete what another hand made.
    const auto packFolder = root.getChildFile (trimmed);

    // mkdir fails on a folder that already exists, whereas createDirectory would report success
    // for it. That difference is what makes the deletion further down touch only a folder made by
    // this call.
    if (! root.createDirectory() || ::mkdir (packFolder.getFullPathName().toRawUTF8(), 0777) != 0)
        return "could not make the folder " + packFolder.getFullPathName();

    auto* manifest = new juce::DynamicObject();
    manifest->setProperty ("quorvel", "sample-pack");
    manifest->setProperty ("format", 1);
    manifest->setProperty ("name", packFolder.getFileName());
    manifest->setProperty ("description", description.trim().substring (0, longestDescription));
    manifest->setProperty ("created", timeStamp());
    manifest->setProperty ("sounds", juce::Array<juce::var>());
    manifest->setProperty ("instruments", juce::Array<juce::var>());

    // The temporary var takes the only reference to the object, so it is freed when this condition
    // has been evaluated; manifest must not be used after it.
    if (! writeManifest (packFolder, juce::var (manifest)))
    {
        packFolder.deleteRecursively();
        return "could not write " + packFolder.getChildFile ("pack.json").getFullPathName();
    }

    refresh();

    if (folder != nullptr)
        *folder = packFolder;

    return {};
}

// The files go first and the manifest entry last. When a move fails, the entry stays, and the call
// can be repeated because files already gone count as done. reply is set only on success.
juce::String remove (const juce::File& packFolder, const juce::String& sound, const juce::String& instrument, juce::var& reply)
{
    juce::String error;
    auto manifest = readManifest (packFolder, error);

    if (manifest.isVoid())
        return error;

    // A sound name that is not blank wins when both are given; the instrument is then ignored.
    const bool isSound = sound.trim().isNotEmpty();
    const juce::String list = isSound ? "sounds" : "instruments";
    const auto wanted = (isSound ? sound : instrument).trim();
    const auto index = rowIndex (manifest, list, wanted);
    // A reference into the manifest's own array, not a copy, so removing the entry below changes
    // what writeManifest saves.
    auto& entries = *manifest.getProperty (juce::Identifier (list), {}).getArray();

    if (index < 0)
    {
        juce::StringArray names;

        for (int i = 0; i < juce::jmin (entries.size(), removalNames); ++i)
            names.add (entries.getReference (i).getProperty ("name", {}).toString());

        return "no " + juce::String (isSound ? "sound" : "instrument") + " '" + wanted + "' in the pack " + packFolder.getFileName()
             + (names.isEmpty() ? juce::String() : " (it has: " + names.joinIntoString (", ") + ")");
    }

    // This copy keeps the entry's object alive after its row is removed, since the reply still
    // needs the name.
    const auto entry = entries[index];
    juce::Array<juce::var> moved;

    // One pack-relative path to the Trash: what is not there, and a path that leads out of
    // the pack, count as done.
    const auto trashOne = [&packFolder, &moved] (const juce::String& path)
    {
        const auto file = packFile (packFolder, path);

        if (file == juce::File() || ! file.exists())
            return true;

        if (! trashcan::moveToTrash (file))
            return false;

        moved.add (path);
        return true;
    };

    if (isSound)
    {
        // The preset is tried only after the audio file was dealt with. If the preset fails, the
        // audio file may already be in the Trash while the entry remains.
        if (! trashOne (entry.getProperty ("file", {}).toString()) || ! trashOne (entry.getProperty ("preset", {}).toString()))
            return "could not move the sound's files to the Trash";
    }
    else if (! trashOne (entry.getProperty ("folder", {}).toString()))
    {
        return "could not move the instrument's folder to the Trash";
    }

    entries.remove (index);
    // The stamp vouches for the pack's former contents, so any removal takes it away until the
    // pack is finished again.
    manifest.getDynamicObject()->removeProperty ("finished");

    // At this point the files have already been moved. A failed write leaves the old entry on the
    // disk, and neither the listing nor the reply is updated.
    if (! writeManifest (packFolder, manifest))
        return "could not write " + packFolder.getChildFile ("pack.json").getFullPathName();

    refresh();

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("ok", true);
    answer->setProperty ("pack", packFolder.getFileName());
    answer->setProperty ("removed", entry.getProperty ("name", {}));
    answer->setProperty ("files", moved);
    answer->setProperty ("note", "the files are in the Trash");
    reply = juce::var (answer);
    return {};
}

} // namespace samplepacks
