// The browser's list files (places, favourites, recent files, folds, plug-in pins and the
// sample folders already offered), the merge that lets several windows share them, and the
// thread that asks the disk what the listed paths are.
#include "daw/content/FileBrowserPanel.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"
#include "daw/content/FileBrowserAudioNames.h"
#include "engine/io/OutsideText.h"

#include <set>

namespace
{
    bool listHolds (const std::set<juce::String>& set, const juce::String& s)  { return set.count (s) != 0; }

    std::set<juce::String> listSet (const juce::StringArray& list)  { return { list.begin(), list.end() }; }

    // Puts the extra paths after the files. The save methods use this to append the offline
    // entries to the shown ones; left out, they would count as removed and vanish from the file
    // while their drive is unplugged.
    juce::StringArray pathsOf (const juce::Array<juce::File>& files, const juce::StringArray& more)
    {
        juce::StringArray out;
        for (const auto& f : files)
            out.add (f.getFullPathName());
        out.addArray (more);
        return out;
    }
}

// ---------------------------------------------------------------------------------------------
// The file format and the merge.

juce::StringArray FileBrowserPanel::ListFile::readLines (const juce::File& file)
{
    juce::StringArray out;

    // A list that was never saved reads as empty, the same as an empty file.
    if (! file.existsAsFile())
        return out;

    juce::StringArray lines;
    // Both characters separate, so a CRLF ending yields an extra empty token, which the test below
    // drops.
    lines.addTokens (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile), "\r\n", {});
    std::set<juce::String> seen;

    for (auto& line : lines)
    {
        auto t = line.trim();
        // insert() reports true only the first time, so the first of several equal lines keeps its
        // place: a, b, a becomes a, b.
        if (t.isNotEmpty() && seen.insert (t).second)
            out.add (t);
    }

    return out;
}

// Remembers what the file held as the baseline save() compares with. Load before the first save:
// with an empty baseline, every line on disk looks like another window's addition, and a removal
// made here would not stick.
juce::StringArray FileBrowserPanel::ListFile::load (const juce::File& file)
{
    baseline = readLines (file);
    return baseline;
}

// A three-way merge of baseline, disk and wanted. With baseline A B, disk A B C and wanted A D, B
// was removed here, C was added elsewhere and D is new here. The result is A C D, or A D C with
// wantedFirst. An entry that left the disk since the baseline was removed elsewhere and stays out.
// Callers must keep the returned list, which can differ from what they passed.
juce::StringArray FileBrowserPanel::ListFile::save (const juce::File& file, const juce::StringArray& wanted, bool wantedFirst, int cap)
{
    const auto disk = readLines (file);
    const auto base = listSet (baseline), onDisk = listSet (disk), want = listSet (wanted);
    juce::StringArray result;
    std::set<juce::String> inResult;
    // Both windows may have added the same entry, so it can be met in either loop; only the first
    // one counts.
    auto add = [&] (const juce::String& s)
    {
        if (inResult.insert (s).second)
            result.add (s);
    };

    if (wantedFirst)
    {
        // New in this panel, or still on disk; then what other windows added.
        for (auto& w : wanted)
            if (! listHolds (base, w) || listHolds (onDisk, w))
                add (w);
        for (auto& d : disk)
            if (! listHolds (base, d))
                add (d);
    }
    else
    {
        // The file's order: what is still wanted or was added elsewhere; then what is new here.
        for (auto& d : disk)
            if (listHolds (want, d) || ! listHolds (base, d))
                add (d);
        for (auto& w : wanted)
            if (! listHolds (base, w))
                add (w);
    }

    // A cap of 0 means no limit. The cut is at the end, so with wantedFirst the other windows'
    // additions go before this panel's own entries.
    if (cap > 0 && result.size() > cap)
        result.removeRange (cap, result.size() - cap);

    file.getParentDirectory().createDirectory();
    wholefile::write (file, result.joinIntoString ("\n"), "\r\n");
    // The merged list is now the common ground; the next save measures changes on either side from
    // here.
    baseline = result;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Loading, saving and applying the lists.

void FileBrowserPanel::loadFavorites()
{
    favoritePaths = favoritesFile.load (listFilePath ("browser_favorites.txt"));
    // Shown at once from the facts known so far, without waiting for the disk; the answers to
    // askPaths() correct the list later.
    applyFavorites();
    askPaths (favoritePaths);
}

void FileBrowserPanel::loadRecents()
{
    recentPaths = recentFile.load (listFilePath ("browser_recent.txt"));
    applyRecents();
    askPaths (recentPaths);
}

void FileBrowserPanel::loadFolds()
{
    // Folds are keys rather than paths to check, so the disk is not asked about them.
    setFoldsFrom (foldsFile.load (listFilePath ("browser_folds.txt")));
}

void FileBrowserPanel::loadPluginPins()
{
    pluginPins = pinsFile.load (listFilePath ("browser_plugin_pins.txt"));
}

void FileBrowserPanel::loadPlaces()
{
    places.clear();
    const auto file = listFilePath ("browser_places.txt");

    if (file.existsAsFile())
    {
        placePaths = placesFile.load (file);
        applyPlaces();
        askPaths (placePaths);
    }
    else
    {
        // No file means first use, so the list is seeded with the folders that exist. Saving
        // creates the file, and from then on these are ordinary places that do not come back once
        // removed.
        for (const auto& folder : { dawpaths::musicFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads") })
            if (folder.isDirectory() && ! places.contains (folder))
                places.add (folder);

        savePlaces();
    }

    // Runs last because it leaves out candidates already in placePaths, which both branches above
    // have filled.
    offerSampleSources();
}

void FileBrowserPanel::saveRecents()
{
    // Newest first, so wantedFirst is true. The offline entries stand at the end and would be the
    // first cut, so the cap grows by their number: with maxRecents at 20 and 3 offline, 23 lines
    // are kept.
    recentPaths = recentFile.save (listFilePath ("browser_recent.txt"), pathsOf (recents, offlineRecents), true,
                                   maxRecents + offlineRecents.size());
    applyRecents();
    askPaths (recentPaths);
}

void FileBrowserPanel::savePlaces()
{
    placePaths = placesFile.save (listFilePath ("browser_places.txt"), pathsOf (places, pathsOf (offlinePlaces, {})), false, 0);
    applyPlaces();
    askPaths (placePaths);
}

void FileBrowserPanel::saveFavorites()
{
    favoritePaths = favoritesFile.save (listFilePath ("browser_favorites.txt"), pathsOf (favorites, offlineFavorites), false, 0);
    applyFavorites();
    askPaths (favoritePaths);
}

void FileBrowserPanel::saveFolds()
{
    // Works on sorted copies, and both lists share one file: closed b, a and open /x are written
    // as a, b, open:/x. Sorting is case-sensitive.
    auto closed = closedSections, open = openFolders;
    closed.sort (false);
    open.sort (false);
    juce::StringArray lines (closed);

    for (auto& key : open)
        lines.add ("open:" + key);

    // The merged lines are read back so that folds changed in another window take effect here too.
    setFoldsFrom (foldsFile.save (listFilePath ("browser_folds.txt"), lines, false, 0));
}

void FileBrowserPanel::setFoldsFrom (const juce::StringArray& lines)
{
    closedSections.clear();
    openFolders.clear();

    for (auto& line : lines)
    {
        const auto t = line.trim();

        if (t.isEmpty())
            continue;

        // The prefix is five characters long, so open:/x becomes /x. A section key must not start
        // with it, or it would be taken for a folder.
        if (t.startsWith ("open:"))
            openFolders.addIfNotAlreadyThere (t.substring (5));
        else
            closedSections.addIfNotAlreadyThere (t);
    }

    closedSections.sort (false);
    openFolders.sort (false);
}

namespace
{
    /** Sorts saved paths by their facts: `shownKinds` are shown, offline ones go to the
        offline list, the rest is dropped. */
    template <typename Offline>
    void applySaved (const juce::StringArray& saved, const std::map<juce::String, FileBrowserPanel::PathFact>& facts,
                     std::initializer_list<FileBrowserPanel::PathKind> shownKinds, int most,
                     juce::Array<juce::File>& shown, Offline& offline)
    {
        // Both outputs are emptied before saved is read, so neither may be the source of that
        // list.
        shown.clear();
        offline.clear();

        for (auto& path : saved)
        {
            const auto found = facts.find (path);
            // A path the disk has not been asked about counts as unasked, a kind all three callers
            // show, so lists appear before the answers arrive. A missing path drops out here, and
            // out of the file at the next save, because it is then in the baseline but no longer
            // wanted.
            const auto kind = found != facts.end() ? found->second.kind : FileBrowserPanel::PathKind::unasked;

            // Offline entries do not count towards most, so an unplugged drive takes no room from
            // files that can be used.
            if (kind == FileBrowserPanel::PathKind::offline)
                offline.add (juce::File (path));
            else if (std::find (shownKinds.begin(), shownKinds.end(), kind) != shownKinds.end() && shown.size() < most)
                shown.add (juce::File (path));
        }
    }
}

void FileBrowserPanel::applyPlaces()
{
    using K = PathKind;
    applySaved (placePaths, pathFacts, { K::unasked, K::folder }, std::numeric_limits<int>::max(), places, offlinePlaces);
}

void FileBrowserPanel::applyFavorites()
{
    using K = PathKind;
    // Offline favourites are kept as strings, so they are gathered as files first and converted
    // after the sort.
    juce::Array<juce::File> offline;
    applySaved (favoritePaths, pathFacts, { K::unasked, K::folder, K::file }, std::numeric_limits<int>::max(), favorites, offline);
    offlineFavorites = pathsOf (offline, {});
}

void FileBrowserPanel::applyRecents()
{
    using K = PathKind;
    juce::Array<juce::File> offline;
    // A recent path that turns out to be a folder is dropped; most limits the shown ones to
    // maxRecents.
    applySaved (recentPaths, pathFacts, { K::unasked, K::file }, maxRecents, recents, offline);
    offlineRecents = pathsOf (offline, {});
}

// ---------------------------------------------------------------------------------------------
// What the user changes.

void FileBrowserPanel::noteRecent (const juce::File& file)
{
    if (! file.existsAsFile() || ! filebrowser::hasAudioExtension (file.getFullPathName().toRawUTF8()))
        return;

    const auto path = file.getFullPathName();
    // The file was just seen on disk, so its fact is set directly. Without this, applyRecents()
    // inside the save could drop it again on an older answer of missing or offline.
    pathFacts[path].kind = PathKind::file;
    fileStats[path] = { file.getLastModificationTime().toMilliseconds(), file.getSize() };

    // Removing it first makes a file used again move to the top instead of appearing twice.
    recents.removeAllInstancesOf (file);
    // Measured after the removal and before the insert. With a limit of 3, adding d to a, b, c
    // gives d, a, b, c, and the cut from index 3 leaves d, a, b.
    const bool wasFull = recents.size() >= maxRecents;
    recents.insert (0, file);

    if (wasFull)
        recents.removeRange (maxRecents, recents.size());

    saveRecents();

    // The tree is rebuilt only when it is what the tab shows; during a search it is left alone.
    if (tab == 0 && searchBox.getText().isEmpty())
        rebuildTree();
}

void FileBrowserPanel::addPlace (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    // Set before saving, because savePlaces() filters by these facts and would drop a folder still
    // marked missing.
    pathFacts[folder.getFullPathName()].kind = PathKind::folder;

    if (! places.contains (folder))
    {
        places.add (folder);
        savePlaces();
    }

    // Outside the test above, so adding a folder that is already a place still unfolds it.
    openFolders.addIfNotAlreadyThere (folder.getFullPathName());
    saveFolds();
    refresh();
}

void FileBrowserPanel::removePlace (const juce::File& folder)
{
    // The place may be in either list. Once in neither, the merge sees it in the baseline but not
    // wanted and drops it from the file.
    places.removeFirstMatchingValue (folder);
    offlinePlaces.removeFirstMatchingValue (folder);
    savePlaces();
    refresh();
}

void FileBrowserPanel::addFolderPlace()
{
    // The answer arrives after this method has returned, when the panel may already be gone; the
    // pointer then reads as null. A cancelled dialog gives an empty File.
    juce::Component::SafePointer<FileBrowserPanel> self (this);
    askForFolder ("Add a sample folder", dawpaths::musicFolder(), [self] (const juce::File& chosen)
    {
        if (self != nullptr && chosen != juce::File())
            self->addPlace (chosen);
    }, folderChooser);
}

void FileBrowserPanel::askForFolder (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> answer,
                                     std::unique_ptr<juce::FileChooser>& keeper)
{
    lastFolderTitle = title;

    // When chooseFolder is set it takes the place of the dialog and receives the same callback, so
    // keeper stays untouched.
    if (chooseFolder != nullptr)
    {
        chooseFolder (answer);
        return;
    }

    // launchAsync() returns at once, and the chooser has to outlive the call for its dialog to
    // stay open, so the caller's keeper owns it. A new request replaces the previous chooser.
    keeper = std::make_unique<juce::FileChooser> (title, start, juce::String(), true);
    keeper->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                         [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
}

void FileBrowserPanel::toggleFavorite (const juce::File& target)
{
    if (! target.exists())
        return;

    const auto path = target.getFullPathName();

    // The fact is recorded before saveFavorites(), whose applyFavorites() sorts by it; files also
    // get fresh time and size.
    if (target.isDirectory())
    {
        pathFacts[path].kind = PathKind::folder;
    }
    else
    {
        pathFacts[path].kind = PathKind::file;
        fileStats[path] = { target.getLastModificationTime().toMilliseconds(), target.getSize() };
    }

    if (favorites.contains (target))
        favorites.removeAllInstancesOf (target);
    else
        favorites.add (target);

    saveFavorites();
    refresh();
}

void FileBrowserPanel::togglePluginPin (const juce::String& key)
{
    // Changes a copy and then takes over what save() returns, so pins set in other windows come
    // along.
    auto wanted = pluginPins;

    if (wanted.contains (key))
        wanted.removeString (key);
    else
        wanted.add (key);

    pluginPins = pinsFile.save (listFilePath ("browser_plugin_pins.txt"), wanted, false, 0);
    refresh();
}

// ---------------------------------------------------------------------------------------------
// The sample-folder offer.

juce::StringArray FileBrowserPanel::sampleSourceCandidates()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::StringArray out;

    // Only builds paths and touches no disk; whether they exist is asked later on the background
    // thread. Duplicates are skipped in case two of the locations are the same.
    for (const auto& f : { home.getChildFile ("Splice"), home.getChildFile ("Documents").getChildFile ("Splice"),
                           dawpaths::musicFolder().getChildFile ("Splice") })
        out.addIfNotAlreadyThere (f.getFullPathName());

    return out;
}

void FileBrowserPanel::offerSampleSources()
{
    offeredSources = offeredFile.load (listFilePath ("browser_sources_offered.txt"));
    pendingSources.clear();

    // A candidate is left out once it was offered or is already a place, so a folder the user
    // removed after adoption is not added again.
    for (auto& candidate : sampleSourceCandidates())
        if (! offeredSources.contains (candidate) && ! placePaths.contains (candidate))
            pendingSources.add (candidate);

    askPaths (pendingSources);
}

// Called with every batch of answers. Candidates not found stay pending and are not recorded as
// offered, so they are looked for again at the next load.
void FileBrowserPanel::adoptFoundSources()
{
    juce::StringArray found;

    for (auto& pending : pendingSources)
    {
        const auto fact = pathFacts.find (pending);
        if (fact != pathFacts.end() && fact->second.kind == PathKind::folder)
            found.add (pending);
    }

    if (found.isEmpty())
        return;

    auto offered = offeredSources;
    auto placesWanted = placePaths;

    for (auto& folder : found)
    {
        // Taken off the pending list before askPaths() below, so the next batch of answers does
        // not adopt the folder a second time.
        pendingSources.removeString (folder);
        offered.addIfNotAlreadyThere (folder);
        placesWanted.addIfNotAlreadyThere (folder);
    }

    offeredSources = offeredFile.save (listFilePath ("browser_sources_offered.txt"), offered, false, 0);
    placePaths = placesFile.save (listFilePath ("browser_places.txt"), placesWanted, false, 0);
    applyPlaces();
    askPaths (placePaths);

    // Reported last, when the places are already saved and applied, so a listener sees the new
    // state.
    if (onSourceAdopted != nullptr)
        for (auto& folder : found)
            onSourceAdopted (juce::File (folder));
}

// ---------------------------------------------------------------------------------------------
// Asking the disk.

std::vector<FileBrowserPanel::VolumeRoot>& FileBrowserPanel::volumeRoots()
{
    // With perUser set, a user's folder stands between the root and the volume, as in
    // /media/user/Disk.
    static std::vector<VolumeRoot> roots { { "/Volumes/", false }, { "/mnt/", false }, { "/media/", true }, { "/run/media/", true } };
    return roots;
}

// Tells an unplugged drive from a deleted file by looking for the volume's own folder. For
// /mnt/usb/a.wav it checks /mnt/usb, for /media/user/Disk/a.wav it checks /media/user/Disk. The
// first root that matches decides.
bool FileBrowserPanel::onAbsentVolume (const juce::String& path)
{
    for (const auto& root : volumeRoots())
    {
        if (! path.startsWith (root.prefix))
            continue;

        auto base = root.prefix;
        auto rest = path.substring (root.prefix.length());

        if (root.perUser)
        {
            const auto user = rest.upToFirstOccurrenceOf ("/", false, false);
            // A path that ends at the user's folder names no volume, so it cannot be offline.
            if (user.isEmpty() || ! rest.contains ("/"))
                return false;
            base += user + "/";
            rest = rest.fromFirstOccurrenceOf ("/", false, false);
        }

        const auto volume = rest.upToFirstOccurrenceOf ("/", false, false);

        if (volume.isEmpty())
            return false;

        return ! juce::File (base + volume).isDirectory();
    }

    return false;
}

// Runs on the background thread and works from its argument without touching the panel. Time and
// size are -1 for anything but a file.
FileBrowserPanel::PathAnswer FileBrowserPanel::askDisk (const juce::String& path)
{
    const juce::File f (path);

    if (f.isDirectory())
        return { PathKind::folder, -1, -1 };
    if (f.existsAsFile())
        return { PathKind::file, f.getLastModificationTime().toMilliseconds(), f.getSize() };

    return { onAbsentVolume (path) ? PathKind::offline : PathKind::missing, -1, -1 };
}

// Queues paths and runs one batch at a time on a background thread. Call it on the message thread,
// as the queue and the busy flag have no lock.
void FileBrowserPanel::askPaths (const juce::StringArray& paths)
{
    for (auto& p : paths)
        askQueue.addIfNotAlreadyThere (p);

    // While a batch is running the paths just wait; its callback starts the next one.
    if (askBusy || askQueue.isEmpty())
        return;

    askBusy = true;
    auto batch = askQueue;
    askQueue.clear();
    // The thread only carries this reference along; it is resolved in the callback, on the message
    // thread, where the panel cannot be destroyed midway.
    juce::WeakReference<FileBrowserPanel> weak (this);

    juce::Thread::launch ([weak, batch]
    {
        std::vector<std::pair<juce::String, PathAnswer>> answers;
        answers.reserve ((size_t) batch.size());

        for (auto& path : batch)
            answers.emplace_back (path, askDisk (path));

        juce::MessageManager::callAsync ([weak, answers = std::move (answers)]
        {
            auto* self = weak.get();

            if (self == nullptr)
                return;

            // Cleared before adoptFoundSources(), which may call askPaths() and has to be able to
            // start a batch.
            self->askBusy = false;
            bool changed = false;

            for (const auto& [path, answer] : answers)
            {
                auto& fact = self->pathFacts[path];
                changed = changed || fact.kind != answer.kind;
                fact.kind = answer.kind;

                if (answer.kind != PathKind::file)
                {
                    // Only files have stats; an old entry must not outlive a file that is gone or
                    // offline.
                    self->fileStats.erase (path);
                    continue;
                }

                auto& stat = self->fileStats[path];
                // A new time counts as a change, a new size alone does not; the size is stored
                // either way.
                changed = changed || stat.modified != answer.modified;
                stat = { answer.modified, answer.size };
            }

            // Comes first because it can add to placePaths, which the calls below sort into the
            // shown lists.
            self->adoptFoundSources();
            self->applyPlaces();
            self->applyFavorites();
            self->applyRecents();

            // Refreshing only on a real change spares the rows a rebuild after every routine
            // check.
            if (changed && self->ready)
                self->refresh();

            // An empty list just starts what was queued meanwhile. If a batch is already running
            // again, the busy flag turns this into a no-op.
            if (! self->askQueue.isEmpty())
                self->askPaths ({});
        });
    });
}
