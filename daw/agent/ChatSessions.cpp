/*
 * Stores the chat sessions of a brain folder as one JSON transcript each under "chats" plus an
 * index that lists them, and searches the words of transcripts. writeLater and saveLater hand
 * their writes to a single background thread, while save and persistNew write at once. Functions
 * here that read or write these files first wait for the queued writes of their folder, so they do
 * not act on an older state. The index can be rebuilt: load and peek scan the transcripts when an
 * existing index lists nothing usable. peek also remembers lists by file stamps, to spare repeated
 * reads.
 */
#include "daw/agent/ChatSessions.h"

#include "daw/app/WholeFile.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/io/OutsideText.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string.h>
#include <sys/stat.h>
#include <thread>

namespace chatsessions
{

namespace
{
    juce::File chatsFolder (const juce::File& brain)   { return brain.getChildFile ("chats"); }
    juce::File indexFile (const juce::File& brain)     { return chatsFolder (brain).getChildFile ("index.json"); }

    /** The sessions of an index that are valid and have their transcript (steps 1 and 2 of a load). */
    List listedSessions (const juce::File& brain, const juce::var& index)
    {
        List list;

        // A missing or damaged index has no such array and gives an empty list; the callers decide
        // whether to scan the transcripts instead.
        if (auto* sessions = index["sessions"].getArray())
        {
            for (const auto& s : *sessions)
            {
                Meta meta;
                meta.id = s["id"].toString();

                // The form is checked before the file, because the id becomes part of a path and
                // an empty one would name chat-log.json.
                if (! isValidId (meta.id) || ! file (brain, meta.id).existsAsFile())
                    continue;

                meta.title = s["title"].toString();
                meta.updated = tracktion::engine::checked::toInt64 (s["updated"]);
                meta.count = tracktion::engine::checked::toInt (s["count"], 0);
                meta.spendUsd = (double) s["spend_usd"];
                list.add (meta);
            }
        }

        return list;
    }

    bool listed (const List& list, const juce::String& id)
    {
        for (const auto& meta : list)
            if (meta.id == id)
                return true;

        return false;
    }

    // Does not wait for the queue, as the queue's own thread calls it. Other callers have to
    // finish the queued writes first, as save does, or an older queued index could land on top of
    // this one.
    bool writeIndex (const juce::File& brain, const List& list, const juce::String& activeId)
    {
        const auto folder = chatsFolder (brain);

        // The index may be the first thing written for a brain folder.
        if (! folder.isDirectory() && ! folder.createDirectory())
            return false;

        return wholefile::write (indexFile (brain), tracktion::engine::json::toString (toVar (list, activeId), false, 15), "\n");
    }

    /** The writes asked for with writeLater and saveLater, made one after another on a thread
        of their own (started with the first write). Its end makes every write still queued. */
    class WriteQueue
    {
    public:
        // Holds its own copies, so a caller may change its list once the job is queued. `target`
        // is set for an index too, since it identifies the file when a newer write replaces a
        // queued one.
        struct Job
        {
            juce::File brain, target;
            wholefile::Pieces pieces;           // a transcript's
            bool index = false;                 // else the index of `list` and `activeId`
            List list;
            juce::String activeId;
            // Shared, so the flag outlives a caller that goes away before the write is made.
            std::shared_ptr<std::atomic<bool>> failed;
        };

        ~WriteQueue()
        {
            {
                // Set under the lock, so the worker cannot miss it between testing its condition
                // and going to sleep.
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
            }

            wake.notify_all();

            // There is no thread to join when nothing was ever queued.
            if (worker.joinable())
                worker.join();
        }

        void add (Job job)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);

                // A newer write of a file supersedes one of it that has not started.
                for (auto it = jobs.begin(); it != jobs.end(); ++it)
                    if (it->target == job.target)
                    {
                        // Each add removes the earlier job for its file, so at most one can be
                        // found. The new one goes to the back: adding s1 to [s1, index] gives
                        // [index, s1]. A job already running has left the queue and is not
                        // affected; the newer write follows it.
                        jobs.erase (it);
                        break;
                    }

                jobs.push_back (std::move (job));

                // Started under the lock, so two first callers cannot both start a thread.
                if (! worker.joinable())
                    worker = std::thread ([this] { run(); });
            }

            wake.notify_all();
        }

        /** Waits for every write into the brain folder, or for all of them with no folder. */
        void finish (const juce::File& brain)
        {
            std::unique_lock<std::mutex> lock (mutex);

            // The worker would wait here for its own job, which counts as running until it
            // returns.
            if (std::this_thread::get_id() == worker.get_id())
                return;

            // The wait releases the lock, so jobs can still be added; those for the same folder
            // are waited for as well.
            done.wait (lock, [this, &brain] { return ! pendingIn (brain); });
        }

    private:
        // Needs the mutex held. The running job is asked about separately because it is no longer
        // in the queue.
        bool pendingIn (const juce::File& brain) const
        {
            const auto concerns = [&brain] (const juce::File& f) { return brain == juce::File() || f == brain; };

            if (running && concerns (runningBrain))
                return true;

            for (const auto& job : jobs)
                if (concerns (job.brain))
                    return true;

            return false;
        }

        void run()
        {
            std::unique_lock<std::mutex> lock (mutex);

            for (;;)
            {
                wake.wait (lock, [this] { return stopping || ! jobs.empty(); });

                // An empty queue gets past the wait only when stopping, so the thread ends after
                // the last queued write and not before.
                if (jobs.empty())
                    return;

                auto job = std::move (jobs.front());
                jobs.pop_front();
                // Set in the same locked stretch that takes the job off the queue, so pendingIn
                // finds it in one place or the other at any moment.
                running = true;
                runningBrain = job.brain;
                // The write is made without the lock, so add never has to wait for the disk.
                lock.unlock();

                const bool ok = job.index ? writeIndex (job.brain, job.list, job.activeId)
                                          : wholefile::writeData (job.target, job.pieces);

                // The flag is only ever raised here; a later write that succeeds does not clear
                // it.
                if (! ok && job.failed != nullptr)
                    job.failed->store (true);

                // Frees the job's text and list before the lock is taken again.
                job = {};
                lock.lock();
                running = false;
                runningBrain = juce::File();
                done.notify_all();
            }
        }

        std::mutex mutex;
        std::condition_variable wake, done;
        std::deque<Job> jobs;
        bool running = false, stopping = false;
        juce::File runningBrain;
        std::thread worker;
    };

    WriteQueue& writeQueue()
    {
        // Made on first use and destroyed at program exit, where the destructor makes the writes
        // still queued.
        static WriteQueue queue;
        return queue;
    }

    /** A brain folder's chat files as they were: the chats folder's modification time (any
        transcript made, removed or replaced changes it) and the index's time, inode (every
        whole-file write makes a new one) and size. */
    struct Stamp
    {
        struct timespec folder {}, index {};
        ino_t inode = 0;
        off_t size = 0;

        bool operator== (const Stamp& o) const noexcept
        {
            return folder.tv_sec == o.folder.tv_sec && folder.tv_nsec == o.folder.tv_nsec
                && index.tv_sec == o.index.tv_sec && index.tv_nsec == o.index.tv_nsec
                && inode == o.inode && size == o.size;
        }
    };

    bool stampOf (const juce::File& brain, Stamp& stamp)
    {
        struct stat folder, index;

        // Without both the folder and the index there is no stamp, and peek then neither uses nor
        // fills its cache.
        if (::stat (chatsFolder (brain).getFullPathName().toRawUTF8(), &folder) != 0
            || ::stat (indexFile (brain).getFullPathName().toRawUTF8(), &index) != 0)
            return false;

        stamp.folder = folder.st_mtim;
        stamp.index = index.st_mtim;
        stamp.inode = index.st_ino;
        stamp.size = index.st_size;
        return true;
    }

    /** The lists peek read from other edits' indexes, each with the stamp of its files then,
        so that the rail of a project with many edits does not read every index again. */
    struct PeekCache
    {
        // Guards `lists` and is held just for looking up and storing, not while files are read.
        std::mutex mutex;
        std::map<juce::String, std::pair<Stamp, List>> lists;
    };

    PeekCache& peekCache()
    {
        static PeekCache cache;
        return cache;
    }
}

void writeLater (const juce::File& transcript, wholefile::Pieces pieces, std::shared_ptr<std::atomic<bool>> failed)
{
    WriteQueue::Job job;
    // finish compares brain folders, so it is derived from the path: brain/chats/s42.json gives
    // brain.
    job.brain = transcript.getParentDirectory().getParentDirectory();
    job.target = transcript;
    job.pieces = std::move (pieces);
    job.failed = std::move (failed);
    writeQueue().add (std::move (job));
}

void saveLater (const juce::File& brain, const List& list, const juce::String& activeId)
{
    WriteQueue::Job job;
    job.brain = brain;
    // Used only to replace an index write still queued; writeIndex works out the path from the
    // brain folder itself.
    job.target = indexFile (brain);
    job.index = true;
    job.list = list;
    job.activeId = activeId;
    writeQueue().add (std::move (job));
}

void finishWrites()
{
    // An empty File stands for every brain folder.
    writeQueue().finish ({});
}

juce::File file (const juce::File& brain, const juce::String& id)
{
    // The empty id names a single transcript beside the chats folder, which load turns into the
    // first session.
    return id.isEmpty() ? brain.getChildFile ("chat-log.json")
                        : chatsFolder (brain).getChildFile (id + ".json");
}

// An "s" followed by 1 to 23 digits: "s42" passes, "s" and "s4a" do not.
bool isValidId (const juce::String& id)
{
    return id.length() >= 2 && id.length() <= 24 && id[0] == 's'
        && id.substring (1).containsOnly ("0123456789");
}

juce::String newId (const juce::File& brain, const List& list)
{
    // A transcript still queued would not exist on disk yet, and its id would look free. The id
    // returned is not reserved: until it is in the list or has a file, another call may give it
    // again.
    writeQueue().finish (brain);

    // Two sessions made within one millisecond get neighbouring ids, never the same one.
    for (auto ms = juce::Time::currentTimeMillis();; ++ms)
        if (const auto id = "s" + juce::String (ms); ! listed (list, id) && ! file (brain, id).exists())
            return id;
}

juce::var readTranscript (const juce::File& transcript)
{
    writeQueue().finish (transcript.getParentDirectory().getParentDirectory());

    if (! transcript.existsAsFile())
        return {};

    // A transcript past the bound is not read, and kept aside as a damaged one is.
    juce::String text;
    // False here leads to the same end as text that does not parse: a copy is put aside and
    // nothing is returned.
    const bool read = tracktion::engine::readOutsideFile (transcript, text, tracktion::engine::OutsideTextLimits::logFile);

    // A blank file is a chat without entries and not damage, so no copy is made.
    if (read && text.trim().isEmpty())
        return {};

    const auto parsed = read ? tracktion::engine::safeParseJson (text) : juce::var();

    // Only an array is a transcript; other valid JSON is treated as damaged.
    if (parsed.isArray())
        return parsed;

    // Kept aside before the next save replaces it.
    transcript.copyFileTo (transcript.getSiblingFile (transcript.getFileNameWithoutExtension() + ".corrupt.json"));
    return {};
}

List load (const juce::File& brain, juce::String& activeId, bool mayWrite)
{
    writeQueue().finish (brain);
    const auto index = indexFile (brain);
    const auto parsed = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (index, tracktion::engine::OutsideTextLimits::settingsFile));
    auto list = listedSessions (brain, parsed);
    activeId = parsed["active"].toString();

    // One usable entry is enough to keep the index as it stands. Only when none is left are the
    // transcripts scanned.
    if (list.isEmpty() && index.existsAsFile())
    {
        // Copied to index.json.bak before the save at the end replaces it.
        if (mayWrite)
            index.copyFileTo (index.withFileExtension ("json.bak"));

        list = scanTranscripts (brain);
    }

    if (list.isEmpty())
    {
        Meta first;
        first.updated = juce::Time::currentTimeMillis();
        // newId also looks at the disk, so a transcript that no index lists is not taken over by
        // the new session.
        first.id = newId (brain, list);

        if (mayWrite)
        {
            chatsFolder (brain).createDirectory();

            if (const auto legacy = file (brain, {}); legacy.existsAsFile())
            {
                // Count and title are read from the moved file, so they are filled in only when
                // the move worked.
                if (legacy.moveFileTo (file (brain, first.id)))
                {
                    juce::String brief;
                    statsFrom (tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file (brain, first.id), tracktion::engine::OutsideTextLimits::logFile)), first.count, brief);
                    first.title = titleFromBrief (brief);
                }
            }
            else
            {
                // listedSessions drops a session without a transcript, so the new one gets an
                // empty array at once.
                wholefile::write (file (brain, first.id), "[]", "\n");
            }
        }

        // From here the list has at least one session, which the choice of the active one below
        // relies on. Without mayWrite this session exists in memory only.
        list.add (first);
    }

    // The stored active id may belong to a session that was dropped. After a scan the first one is
    // the most recently changed.
    if (! listed (list, activeId))
        activeId = list.getReference (0).id;

    if (mayWrite)
        save (brain, list, activeId);

    return list;
}

// Unlike load, it writes nothing and invents no session, so the list may be empty.
List peek (const juce::File& brain)
{
    writeQueue().finish (brain);

    auto& cache = peekCache();
    const auto key = brain.getFullPathName();
    Stamp stamp;
    // Taken before the index is read. If the files change in between, the list is kept under the
    // older stamp and the next peek reads again; a stamp taken afterwards could mark an old list
    // as current.
    const bool stamped = stampOf (brain, stamp);

    if (stamped)
    {
        const std::lock_guard<std::mutex> lock (cache.mutex);

        if (const auto known = cache.lists.find (key); known != cache.lists.end() && known->second.first == stamp)
            return known->second.second;
    }

    const auto index = indexFile (brain);
    auto list = listedSessions (brain, tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (index, tracktion::engine::OutsideTextLimits::settingsFile)));
    bool rebuilt = false;

    if (list.isEmpty() && index.existsAsFile())
    {
        list = scanTranscripts (brain);
        rebuilt = true;
    }

    // A list rebuilt from the transcripts depends on their text as well: it is read each time.
    const std::lock_guard<std::mutex> lock (cache.mutex);

    if (stamped && ! rebuilt)
        cache.lists[key] = { stamp, list };
    else
        cache.lists.erase (key);

    return list;
}

List scanTranscripts (const juce::File& brain)
{
    writeQueue().finish (brain);
    List list;

    for (const auto& entry : juce::RangedDirectoryIterator (chatsFolder (brain), false, "s*.json", juce::File::findFiles))
    {
        const auto f = entry.getFile();
        Meta meta;
        meta.id = f.getFileNameWithoutExtension();

        // The pattern also matches "s42.corrupt.json", the copy readTranscript puts aside. Its
        // name without the extension is "s42.corrupt", which is no valid id.
        if (! isValidId (meta.id))
            continue;

        juce::String brief;
        statsFrom (tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (f, tracktion::engine::OutsideTextLimits::logFile)), meta.count, brief);
        meta.title = titleFromBrief (brief);
        // The transcript does not give its own time here, so the file's modification time is used.
        // What a session has spent is not recovered by a scan.
        meta.updated = f.getLastModificationTime().toMilliseconds();
        list.add (meta);
    }

    std::sort (list.begin(), list.end(), [] (const Meta& a, const Meta& b) { return a.updated > b.updated; });
    return list;
}

bool save (const juce::File& brain, const List& list, const juce::String& activeId)
{
    // An index queued earlier is written first, so it cannot replace this newer one afterwards.
    writeQueue().finish (brain);
    return writeIndex (brain, list, activeId);
}

bool persistNew (const juce::File& brain, const List& list, const juce::String& activeId)
{
    writeQueue().finish (brain);
    chatsFolder (brain).createDirectory();

    // Transcripts are made before the index that lists them, since a listed session without a file
    // is dropped on the next load. One that exists is left as it is.
    for (const auto& meta : list)
        if (const auto transcript = file (brain, meta.id); ! transcript.exists())
            wholefile::write (transcript, "[]", "\n");

    return save (brain, list, activeId);
}

juce::var toVar (const List& list, const juce::String& activeId)
{
    // Built once, so the names are not looked up again for every session.
    static const juce::Identifier idKey ("id"), titleKey ("title"), updatedKey ("updated"), countKey ("count"),
                                  spendKey ("spend_usd"), editIdKey ("edit_id"), editNameKey ("edit_name");
    juce::Array<juce::var> sessions;
    sessions.ensureStorageAllocated (list.size());

    for (const auto& meta : list)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty (idKey, meta.id);
        s->setProperty (titleKey, meta.title);
        s->setProperty (updatedKey, meta.updated);
        s->setProperty (countKey, meta.count);

        // Left out when zero; listedSessions reads a missing value as 0.
        if (meta.spendUsd > 0.0)
            s->setProperty (spendKey, meta.spendUsd);

        // The edit's name is written only together with its id. listedSessions does not read
        // either back.
        if (meta.editId.isNotEmpty())
        {
            s->setProperty (editIdKey, meta.editId);
            s->setProperty (editNameKey, meta.editName);
        }

        // The var takes shared ownership of the object made above, so nothing here deletes it.
        sessions.add (juce::var (s));
    }

    auto* index = new juce::DynamicObject();
    index->setProperty ("active", activeId);
    index->setProperty ("sessions", sessions);
    return juce::var (index);
}

// Anything but an array gives 0 and an empty brief.
void statsFrom (const juce::var& transcript, int& count, juce::String& brief)
{
    count = 0;
    brief.clear();

    if (auto* entries = transcript.getArray())
    {
        for (const auto& entry : *entries)
        {
            if (entry["k"].toString() != "user")
                continue;

            ++count;

            // The brief is the first user text that is not empty; user entries without text are
            // still counted.
            if (brief.isEmpty())
                brief = entry["t"].toString();
        }
    }
}

juce::String titleFromBrief (const juce::String& brief)
{
    auto text = brief.trim();

    // A leading context block is no part of the title: "[Context: bar 4] make it louder" gives
    // "make it louder". Without a closing "] " nothing is left and the title is empty.
    if (text.startsWith ("[Context:"))
    {
        const int close = text.indexOf ("] ");
        text = close >= 0 ? text.substring (close + 2).trim() : juce::String();
    }

    juce::StringArray words;
    words.addTokens (text, " \n\t", {});
    words.removeEmptyStrings();
    // Keeps the first six words; a shorter text is unchanged. Splitting and joining also turns
    // line breaks and runs of blanks into single blanks.
    words.removeRange (6, words.size());
    auto title = words.joinIntoString (" ");

    // The ellipsis comes on top of the 42 characters, so a title has at most 43.
    if (title.length() > 42)
        title = title.substring (0, 42).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");

    return title;
}

juce::String transcriptWords (const juce::File& transcript)
{
    static const char* const keys[] = { "t", "type", "dev", "stem", "track", "val", "why", "verb", "target",
                                        "was", "now", "key", "detail", "steps", "cur", "opts", "js", "jt" };
    writeQueue().finish (transcript.getParentDirectory().getParentDirectory());
    const auto parsed = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (transcript, tracktion::engine::OutsideTextLimits::logFile));
    juce::StringArray collected;

    if (auto* entries = parsed.getArray())
    {
        for (const auto& entry : *entries)
        {
            if (auto* object = entry.getDynamicObject())
            {
                for (const auto* key : keys)
                {
                    // The pointer tells a missing key apart from an empty value, and no property
                    // is added by asking.
                    const auto* value = object->getProperties().getVarPointer (juce::Identifier (key));

                    if (value == nullptr)
                        continue;

                    if (const auto text = value->toString(); text.isNotEmpty())
                        collected.add (text);
                }
            }
        }
    }

    // Joined with single blanks, so a query of several words can also match across two
    // neighbouring values.
    return collected.joinIntoString (" ");
}

// Lower-cases all the words on each call. A caller that searches the same words repeatedly can
// keep the lowered text and use searchTranscriptLowered.
bool searchTranscript (const juce::String& words, const juce::String& query, const juce::String& id, SearchHit& hit)
{
    return searchTranscriptLowered (words, words.toLowerCase(), query, id, hit);
}

// loweredWords has to be the lower-cased form of exactly these words, because a position found in
// one is used to cut the other.
bool searchTranscriptLowered (const juce::String& words, const juce::String& loweredWords, const juce::String& query,
                              const juce::String& id, SearchHit& hit)
{
    const auto q = query.trim();

    // A query of a single character finds nothing.
    if (q.length() < 2)
        return false;

    // Lower-casing maps each character to one character, so a byte match in the lowered
    // words stands at the same character position in the words.
    const auto lowered = q.toLowerCase();
    const auto* haystack = loweredWords.toRawUTF8();
    // The search is over UTF-8 bytes with explicit lengths.
    const auto* found = static_cast<const char*> (::memmem (haystack, loweredWords.getNumBytesAsUTF8(),
                                                            lowered.toRawUTF8(), lowered.getNumBytesAsUTF8()));

    if (found == nullptr)
        return false;

    // Turns the byte address into a character index, as substring counts characters. With one
    // two-byte letter before the match, byte 3 is character 2.
    const int p = (int) loweredWords.getCharPointer().lengthUpTo (juce::CharPointer_UTF8 (found));
    // Up to 18 characters before the match and 34 after it. A 5-letter query at 30 cuts from 12 to
    // 69, or to the end of shorter words.
    auto cut = words.substring (juce::jmax (0, p - 18), juce::jmin (p + q.length() + 34, words.length()));

    if (p > 18)
    {
        // A cut that starts inside the text may begin in the middle of a word, so it goes on after
        // its first blank: "ums louder now" becomes "louder now".
        const int blank = cut.indexOfChar (' ');

        if (blank >= 0 && blank + 1 < cut.length())
            cut = cut.substring (blank + 1);

        cut = juce::String::fromUTF8 ("\xe2\x80\xa6") + cut;
    }

    // Filled in only on a match; on false the caller's hit is unchanged.
    hit.id = id;
    hit.snippet = cut.trim();
    return true;
}

}
