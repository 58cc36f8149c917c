// The Samples tree's background work: folder listings one job at a time with the rule that
// leaves a hung listing behind, the tree poll that notices changes on disk, the name rules
// that hide the program's own folders, and the bounded cache of audio lengths.
#include "daw/content/FileBrowserPanel.h"

#include "daw/content/FileBrowserAudioNames.h"
#include "engine/io/OutsideText.h"

#include "engine/io/GuardedAudioReader.h"
#include "engine/io/AudioFormats.h"

#include <algorithm>
#include <set>
#include <dirent.h>
#include <sys/stat.h>

// ---------------------------------------------------------------------------------------------
// Reading folders.

FileBrowserPanel::DirReader& FileBrowserPanel::directoryReader()
{
    // One reader for the whole process. It stays empty until something is assigned through the
    // returned reference, and jobReader() falls back on readDirectory while it is empty.
    static DirReader reader;
    return reader;
}

// The reader is returned by value, so a background job keeps the one it started with even if
// directoryReader() is reassigned meanwhile.
FileBrowserPanel::DirReader FileBrowserPanel::jobReader()
{
    const auto& seam = directoryReader();
    return seam != nullptr ? seam : DirReader (&readDirectory);
}

// Hands entries to visit in the order the system gives them, hidden ones included and marked as
// such, until visit returns false. A folder that cannot be opened yields no entries, so a caller
// sees the same as for an empty one.
void FileBrowserPanel::readDirectory (const juce::File& folder, const std::function<bool (const DirEntry&)>& visit)
{
    auto base = folder.getFullPathName();
    DIR* dir = ::opendir (base.toRawUTF8());

    if (dir == nullptr)
        return;

    // The root folder already ends in a slash; other paths need one before a name can be appended.
    if (! base.endsWithChar ('/'))
        base << '/';

    const std::string baseUtf8 = base.toStdString();
    std::string full;

    while (auto* e = ::readdir (dir))
    {
        const char* name = e->d_name;

        // Skips "." and ".." but lets other dot names through as hidden entries.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;

        full.assign (baseUtf8).append (name);
        DirEntry entry;
        // The entry's path goes through text conversion, while the stat below uses the raw bytes
        // in full, so the lookup does not depend on how the name converts.
        entry.file = juce::File::createFileWithoutCheckingPath (tracktion::engine::textFromOutsideUtf8 (full));
        entry.isHidden = name[0] == '.';
        entry.isFolder = e->d_type == DT_DIR;

        // Links and unknown types are followed; folders and audio files get their times.
        const bool unknown = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;

        // Hidden entries and plain files without an audio extension skip the stat, which saves a
        // disk access for each. Because stat follows links, a link to a folder becomes a folder
        // here; a broken link fails and stays a file without a time.
        if (! entry.isHidden && (unknown || entry.isFolder || filebrowser::hasAudioExtension (name)))
        {
            struct stat info;

            if (::stat (full.c_str(), &info) == 0)
            {
                entry.isFolder = S_ISDIR (info.st_mode);
                // Seconds become milliseconds, so 1700000000 turns into 1700000000000. The cast
                // comes first to keep the product in 64 bits.
                entry.modified = (juce::int64) info.st_mtime * 1000;
                entry.size = (juce::int64) info.st_size;
            }
        }

        if (! visit (entry))
            break;
    }

    ::closedir (dir);
}

// ---------------------------------------------------------------------------------------------
// Name rules.

bool FileBrowserPanel::isSamplerCropName (const juce::String& name)
{
    // Accepts "kick crop.wav" and "kick crop 12.wav" but refuses "crop.wav", because a space must
    // stand before the word. The extension may be in any case; the word itself must be lower case.
    if (! name.endsWithIgnoreCase (".wav"))
        return false;

    const auto rest = name.dropLastCharacters (4);

    if (rest.endsWith (" crop"))
        return true;

    const int at = rest.lastIndexOf (" crop ");

    if (at < 0)
        return false;

    // The marker is six characters long: in "kick crop 12" it starts at 4, so the number is read
    // from 10. The empty check is needed because containsOnly accepts empty text, which would let
    // "kick crop .wav" through.
    const auto number = rest.substring (at + 6);
    return number.isNotEmpty() && number.containsOnly ("0123456789");
}

bool FileBrowserPanel::isAppOnlySamplesDir (const juce::File& folder, const DirReader& reader)
{
    // The name is tested first so that folders with other names are not read at all.
    if (! folder.getFileName().equalsIgnoreCase ("samples"))
        return false;

    // Starts true, so a "samples" folder with no visible entries counts as the program's own too.
    bool onlyCrops = true;
    const auto read = reader != nullptr ? reader : jobReader();
    read (folder, [&onlyCrops] (const DirEntry& e)
    {
        if (e.isHidden)
            return true;

        if (e.isFolder || ! isSamplerCropName (e.file.getFileName()))
            onlyCrops = false;

        // Returning false ends the read at the first entry that is not a crop.
        return onlyCrops;
    });
    return onlyCrops;
}

// A number for what the tree would show of a folder: names and times of visible entries, folded in
// reading order. Hidden files, housekeeping folders and crop folders leave it unchanged, and a
// folder with nothing to show gives 0.
juce::int64 FileBrowserPanel::visibleListingSig (const juce::File& folder, const DirReader& reader)
{
    const auto read = reader != nullptr ? reader : jobReader();
    juce::uint64 h = 0;

    read (folder, [&] (const DirEntry& e)
    {
        if (e.isHidden)
            return true;

        const auto name = e.file.getFileName();

        // isAppOnlySamplesDir calls the same reader from inside its visit, so a replacement reader
        // must allow nested calls.
        if (e.isFolder ? (isHousekeepingName (name) || isAppOnlySamplesDir (e.file, read))
                       : ! filebrowser::hasAudioExtension (name.toRawUTF8()))
            return true;

        // Unsigned arithmetic lets the value wrap on overflow, which signed arithmetic must not
        // do.
        h = h * 31u + (juce::uint64) name.hashCode64() + (juce::uint64) e.modified;
        return true;
    });

    return (juce::int64) h;
}

// ---------------------------------------------------------------------------------------------
// The listing job.

void FileBrowserPanel::fillDirsAsync()
{
    // One job runs at a time. The queue is left as it is, and the running job's callback starts
    // the next one.
    if (dirJobBusy)
        return;

    juce::StringArray batch;
    // Seeding the set with the hung folders drops them and duplicates in one pass: a queue of A,
    // B, A with B hung gives a batch of just A.
    std::set<juce::String> inBatch (hungDirs.begin(), hungDirs.end());

    for (auto& folder : dirQueue)
        if (inBatch.insert (folder).second)
            batch.add (folder);

    dirQueue.clear();

    if (batch.isEmpty())
        return;

    dirJobBusy = true;
    ++dirJobGeneration;
    // Shared between panel and thread, so either may let go of it first.
    dirJobProgress = std::make_shared<std::atomic<int>> (0);
    dirsInFlight = batch;
    dirJobStartMs = millisecondCounter != nullptr ? millisecondCounter() : (int) juce::Time::getMillisecondCounter();

    juce::WeakReference<FileBrowserPanel> weak (this);
    const int generation = dirJobGeneration;
    auto progress = dirJobProgress;

    // The thread works from copies and does not touch the panel, which may be gone before the
    // reading ends.
    juce::Thread::launch ([weak, batch, progress, generation, project = projectFolder, read = jobReader()]
    {
        std::vector<std::pair<juce::String, std::vector<Listed>>> result;

        for (int j = 0; j < batch.size(); ++j)
        {
            // Stored before the read, so if the read does not return, the index still points at
            // the folder that holds it up.
            progress->store (j);
            const juce::File folder (batch[j]);
            const bool isProject = folder == project;
            std::vector<Listed> records;

            read (folder, [&] (const DirEntry& e)
            {
                // Crop folders are hidden directly under the project folder but shown elsewhere,
                // so a user's own "samples" folder in a place stays visible.
                if (! e.isHidden && ! (isProject && e.isFolder && isAppOnlySamplesDir (e.file, read)))
                    records.push_back ({ e.file, e.isFolder, e.isFolder ? 0 : e.modified });
                return true;
            });

            std::sort (records.begin(), records.end(), [] (const Listed& a, const Listed& b)
            {
                return a.file.getFileName().compareIgnoreCase (b.file.getFileName()) < 0;
            });

            // Results travel together after the last folder, so one stuck folder also holds back
            // those already read.
            result.emplace_back (batch[j], std::move (records));
        }

        juce::MessageManager::callAsync ([weak, generation, result = std::move (result)]() mutable
        {
            auto* self = weak.get();

            if (self == nullptr)
                return;

            // A job that was given up has an older number and must not clear the busy flag of its
            // successor.
            if (generation == self->dirJobGeneration)
                self->dirJobBusy = false;

            // A late listing is still true: it is kept and releases its folder.
            for (auto& [folder, records] : result)
            {
                self->dirListings[folder] = std::move (records);
                self->hungDirs.removeString (folder);
            }

            if (self->treeShown())
                self->rebuildTree();

            // Folders queued during the job get their turn now; if a newer job is still running,
            // the call returns at once.
            if (! self->dirQueue.isEmpty())
                self->fillDirsAsync();
        });
    });
}

// Gives up waiting for a job without stopping its thread. With A, B, C in flight and progress at
// 1, B is marked hung, A and C are queued again and a new job starts.
void FileBrowserPanel::abandonHungDirJob()
{
    if (! dirJobBusy || dirJobProgress == nullptr)
        return;

    const int now = millisecondCounter != nullptr ? millisecondCounter() : (int) juce::Time::getMillisecondCounter();

    // The time runs from the start of the batch, not of the current folder.
    if (now - dirJobStartMs < dirJobHangMs)
        return;

    const int p = juce::jlimit (0, juce::jmax (0, dirsInFlight.size() - 1), dirJobProgress->load());
    const auto hung = dirsInFlight[p];

    hungDirs.addIfNotAlreadyThere (hung);
    // Folders before the stuck one are queued again as well, since their records are still held by
    // the old thread.
    for (int i = 0; i < dirsInFlight.size(); ++i)
        if (i != p)
            dirQueue.addIfNotAlreadyThere (dirsInFlight[i]);

    ++dirJobGeneration;
    // Must be cleared before fillDirsAsync, which returns at once while it is set.
    dirJobBusy = false;
    dirJobProgress.reset();
    fillDirsAsync();
}

// ---------------------------------------------------------------------------------------------
// The tree poll.

void FileBrowserPanel::pollTreeAsync()
{
    if (treePollBusy)
        return;

    treePollBusy = true;
    juce::StringArray paths { projectFolder.getFullPathName() };

    for (const auto& place : places)
        paths.add (place.getFullPathName());
    // Keys that start with "::" name sections such as "::recent", not paths on disk.
    for (auto& key : openFolders)
        if (! key.startsWith ("::"))
            paths.add (key);

    // Different weights make a change of list length move the sum even if no folder changed: 2
    // recents, 1 favorite and 3 places give 26 + 7 + 87 = 120.
    const juce::int64 seed = 13 * (juce::int64) recents.size() + 7 * (juce::int64) favorites.size() + 29 * (juce::int64) places.size();
    juce::WeakReference<FileBrowserPanel> weak (this);

    juce::Thread::launch ([weak, paths, seed, project = projectFolder, read = jobReader()]
    {
        const auto sum = treePollSum (paths, seed, project, read);

        juce::MessageManager::callAsync ([weak, sum]
        {
            if (auto* self = weak.get())
                self->treePollAnswered (sum);
        });
    });
}

namespace
{
    /** A folder's modification time to the nanosecond where the file system keeps it: the
        framework's time has whole seconds, so a file added in the second of the last poll
        would go unseen until the folder changed again. 0 when it cannot be read. */
    juce::uint64 folderStamp (const juce::File& folder)
    {
        struct stat info {};

        // A folder that disappears drops from its stamp to 0, which changes the sum and so gets
        // noticed.
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return 0;

        return (juce::uint64) info.st_mtim.tv_sec * 1000000000ull + (juce::uint64) info.st_mtim.tv_nsec;
    }
}

juce::int64 FileBrowserPanel::treePollSum (const juce::StringArray& paths, juce::int64 seed, const juce::File& project,
                                           const DirReader& reader)
{
    auto sum = (juce::uint64) seed;

    for (auto& path : paths)
    {
        const juce::File f (path);
        // The project folder is summed by its visible contents, because its own modification time
        // would also move when the program writes files the tree does not show.
        sum += f == project ? (juce::uint64) visibleListingSig (f, reader)
                            : folderStamp (f);
    }

    return (juce::int64) sum;
}

void FileBrowserPanel::treePollAnswered (juce::int64 signature)
{
    treePollBusy = false;

    // The first answer is just the baseline, as there is nothing to compare it with.
    if (! treeSignatureKnown)
    {
        treeSignature = signature;
        treeSignatureKnown = true;
        return;
    }

    if (signature == treeSignature)
        return;

    treeSignature = signature;
    // One sum cannot tell which folder changed, so every listed folder is queued again, except
    // those already waiting.
    std::set<juce::String> queued (dirQueue.begin(), dirQueue.end());

    for (const auto& [folder, entries] : dirListings)
        if (queued.insert (folder).second)
            dirQueue.add (folder);

    // With the tree out of view the queue is kept for a later fillDirsAsync.
    if (treeShown())
        fillDirsAsync();
}

// ---------------------------------------------------------------------------------------------
// Lengths.

int FileBrowserPanel::durationCacheMax()
{
    static const int most = 16384;
    return most;
}

namespace
{
    // Returns 0.0 for a file that cannot be opened as audio or has no usable sample rate. Callers
    // cache that like a length, so the file is not tried again under the same key.
    double readSecondsWith (juce::AudioFormatManager& formats, const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->sampleRate <= 0.0)
            return 0.0;

        // A WAV or AIFF header may claim more than the file holds: what lies in it counts.
        auto frames = reader->lengthInSamples;

        // A negative answer leaves the header's count in place. If the header claims 441000 frames
        // at 44100 Hz but 88200 are held, the length is 2 seconds, not 10.
        if (const auto held = tracktion::engine::GuardedAudioReader::framesInFile (file); held >= 0)
            frames = std::min (frames, held);

        return (double) frames / reader->sampleRate;
    }

    void storeLength (std::map<juce::String, double>& cache, std::deque<juce::String>& order, const juce::String& key, double seconds)
    {
        const auto [at, added] = cache.insert_or_assign (key, seconds);
        juce::ignoreUnused (at);

        // A key stored again gets its new value but keeps its old place, so the order holds it
        // once and stays in step with the map.
        if (added)
            order.push_back (key);
    }
}

void FileBrowserPanel::fillDurationsAsync()
{
    if (lengthAsks.empty() || durationJobBusy)
        return;

    durationJobBusy = true;
    auto asks = std::move (lengthAsks);
    // A moved-from container has no guaranteed contents, so it is emptied explicitly.
    lengthAsks.clear();
    juce::WeakReference<FileBrowserPanel> weak (this);

    juce::Thread::launch ([weak, asks = std::move (asks)]
    {
        // The thread has its own manager and so does not share formatManager with audioSeconds.
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::vector<std::pair<juce::String, double>> lengths;
        lengths.reserve (asks.size());

        for (const auto& ask : asks)
            lengths.emplace_back (lengthKey (ask.file, ask.modified), readSecondsWith (formats, ask.file));

        juce::MessageManager::callAsync ([weak, lengths = std::move (lengths)]
        {
            auto* self = weak.get();

            if (self == nullptr)
                return;

            // Must come before trimDurationCache below, which does nothing while the flag is set.
            self->durationJobBusy = false;

            for (const auto& [key, seconds] : lengths)
                storeLength (self->durationCache, self->durationOrder, key, seconds);

            if (self->tab == 0)
            {
                if (self->isSearching())
                    self->applySearch (self->searchBox.getText().trim());
                else
                    self->rebuildTree();
            }

            // Trimmed last, so the rows are rebuilt before older lengths are dropped.
            self->trimDurationCache();
        });
    });
}

// Reads the file on the calling thread when the length is not cached. The modification time goes
// into the key, along with the file.
double FileBrowserPanel::audioSeconds (const juce::File& file)
{
    const auto key = lengthKey (file, file.getLastModificationTime().toMilliseconds());
    const auto found = durationCache.find (key);

    if (found != durationCache.end())
        return found->second;

    const double seconds = readSecondsWith (formatManager, file);
    storeLength (durationCache, durationOrder, key, seconds);
    trimDurationCache();
    return seconds;
}

void FileBrowserPanel::trimDurationCache()
{
    // Trimming waits until no lengths are being read or asked for.
    if (durationJobBusy || ! lengthAsks.empty())
        return;

    // Drops by age of first storing, not by last use: at 16385 entries the one stored first goes.
    while ((int) durationOrder.size() > durationCacheMax())
    {
        durationCache.erase (durationOrder.front());
        durationOrder.pop_front();
    }
}
