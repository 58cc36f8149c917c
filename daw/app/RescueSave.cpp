/*
 * Writes copies of edits to disk from a thread of its own, so that work can be kept while the
 * message thread is busy or held. Owners register a fill function and may leave a standing copy.
 * askForRescue numbers a request and wakes the thread through a pipe; the thread gathers copies,
 * writes them beside the project or else into the rescued folder, and reports progress in shared
 * counters. Standing copies are shared under g_standingLock. The mount helpers describe a file by
 * its volume's UUID and its path there, which recordFor stores with a rescued edit.
 */
#include "RescueSave.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/app/WholeFile.h"
#include "daw/plugins/PluginGuard.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

juce::File rescuesave::rescuedFolder()
{
    return dawguard::defaultPaths().guardDir.getChildFile ("rescued");
}

// For the mount point /media/usb, /media/usb/songs/a gives songs/a and the mount point itself
// gives an empty text. A path that is not under the mount point comes back whole.
juce::String rescuesave::pathOnVolume (const juce::String& realPath, const juce::String& mountPoint)
{
    if (realPath == mountPoint)
        return {};

    // The closing slash keeps /media/usb2 from passing as a path under /media/usb. The root mount
    // already ends in one and gets no second.
    auto prefix = mountPoint.endsWithChar ('/') ? mountPoint : mountPoint + "/";

    if (! realPath.startsWith (prefix))
        return realPath;

    auto rest = realPath.substring (prefix.length());

    while (rest.startsWithChar ('/'))
        rest = rest.substring (1);

    return rest;
}

namespace rescue_save_detail
{
    /** Mount points in /proc/self/mountinfo write space, tab, newline and backslash as
        three octal digits after a backslash. */
    static juce::String unescapeMountField (const juce::String& field)
    {
        juce::String out;

        for (int i = 0; i < field.length(); ++i)
        {
            auto code = field.substring (i + 1, i + 4);

            // My\040Disk becomes "My Disk", as octal 040 is 32, the space. A backslash without
            // three octal digits after it is copied as it stands.
            if (field[i] == '\\' && code.length() == 3 && code.containsOnly ("01234567"))
            {
                out << juce::String::charToString ((juce::juce_wchar) std::strtol (code.toRawUTF8(), nullptr, 8));
                // Skips the three digits; the loop's own step then passes the backslash.
                i += 3;
            }
            else
            {
                out << juce::String::charToString (field[i]);
            }
        }

        return out;
    }

    /** The longest mount point that holds the path. */
    static juce::String mountPointOf (const juce::String& realPath)
    {
        // Files under /proc report a size of 0, so they are read line by line to the end.
        std::ifstream in ("/proc/self/mountinfo");
        std::string line;
        juce::String best;

        while (std::getline (in, line))
        {
            auto fields = juce::StringArray::fromTokens (tracktion::engine::textFromOutsideUtf8 (line), " ", "");

            // The mount point is the fifth field, so a shorter line has none to offer.
            if (fields.size() < 5)
                continue;

            auto mount = unescapeMountField (fields[4]);
            auto under = mount == "/" || realPath == mount || realPath.startsWith (mount + "/");

            // Both / and /home hold /home/a; the longer one is the mount the file really lies on.
            if (under && mount.length() > best.length())
                best = mount;
        }

        return best;
    }

    /** The file-system UUID of the block device behind a device number, from the links
        in /dev/disk/by-uuid. */
    static juce::String uuidOfDevice (dev_t device)
    {
        juce::File byUuid ("/dev/disk/by-uuid");

        if (! byUuid.isDirectory())
            return {};

        for (const auto& entry : juce::RangedDirectoryIterator (byUuid, false, "*", juce::File::findFiles))
        {
            struct stat info {};

            // stat follows the link to the device node, so st_rdev is the number of the device
            // itself. It is compared with the st_dev of a file that lies on it.
            if (::stat (entry.getFile().getFullPathName().toRawUTF8(), &info) == 0 && S_ISBLK (info.st_mode)
                && info.st_rdev == device)
                return entry.getFile().getFileName().toUpperCase();
        }

        return {};
    }
}

// The file must exist, since realpath and stat both need it. Links are resolved first because the
// mount table lists real paths. Any step that fails gives an empty pair.
std::pair<juce::String, juce::String> rescuesave::whereOnItsVolume (const juce::File& file)
{
    using namespace rescue_save_detail;
    char resolved[PATH_MAX] = {};

    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    const auto realPath = tracktion::engine::textFromOutsideUtf8 (resolved, std::strlen (resolved));
    struct stat info {};

    if (::stat (resolved, &info) != 0)
        return {};

    auto mount = mountPointOf (realPath);
    auto uuid = uuidOfDevice (info.st_dev);

    // One half is no use without the other, so they are returned together or not at all.
    if (mount.isEmpty() || uuid.isEmpty())
        return {};

    return { uuid, pathOnVolume (realPath, mount) };
}

//==============================================================================
// Rescue copies and the rescue-save thread

std::vector<rescuesave::Target> rescuesave::g_targets;
std::vector<rescuesave::Standing> rescuesave::g_standing;
// Held while g_standing is read or changed, because the rescue thread reads the list while owners
// replace their entries.
std::mutex rescuesave::g_standingLock;

namespace rescue_save_detail
{
    /** One request as the rescue thread sees it; shared with the message-thread call,
        which may run after the thread has given up on it. */
    struct Asked
    {
        // Filled on the message thread before ready is signalled; the rescue thread reads it only
        // after seeing that signal.
        std::vector<rescuesave::Copy> copies;
        // Manual reset: it stays signalled once set, so testing it in gather does not use it up.
        juce::WaitableEvent ready { true };
        // Tells a posted call that has not started yet to take no copies.
        std::atomic<bool> abandoned { false };
        long long askedAtMs = 0;
    };

    // The steady clock does not jump when the system time is set, so waiting times stay right.
    static long long monotonicMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }

    // Copies the list under the lock, so that the slow writing afterwards does not hold up owners
    // that replace their copies.
    static std::vector<rescuesave::Copy> standingCopies()
    {
        std::vector<rescuesave::Copy> out;
        const std::lock_guard<std::mutex> lock (rescuesave::g_standingLock);

        for (auto& s : rescuesave::g_standing)
            if (s.copy.tree.isValid())
                out.push_back (s.copy);

        return out;
    }

    static void noteSaved (const rescuesave::Copy& copy)
    {
        // Lets writeAll skip this version when the same standing copy comes round again.
        if (copy.writtenVersion != nullptr)
            copy.writtenVersion->store (copy.version);

        crashreport::copyBounded (crashreport::g_rescueSavedProject,
                                  copy.project.getFullPathName().toRawUTF8());
        crashreport::g_rescueSavedAt.store ((long long) juce::Time::currentTimeMillis() / 1000);
    }

    /** A standing copy that is already on disk at its version is not written again. */
    static void writeAll (const std::vector<rescuesave::Copy>& copies)
    {
        for (auto& copy : copies)
        {
            if (copy.standing && copy.writtenVersion != nullptr && copy.version <= copy.writtenVersion->load())
                continue;

            juce::File writtenTo;

            // A failed write leaves writtenVersion as it was, so a standing copy is tried again at
            // the next request.
            if (rescuesave::writeCopy (copy, writtenTo))
                noteSaved (copy);
        }
    }

    /** The copies for a request when the message thread cannot hand them over. */
    static void takeWithoutMessageThread (Asked& asked)
    {
        // With the message thread held, the fill functions are called from this thread and told so
        // by false. Otherwise that thread may be at work on its edits, and the standing copies are
        // taken instead.
        if (crashreport::g_messageThreadHeld.load())
        {
            asked.abandoned.store (true);
            rescuesave::takeCopies (false, asked.copies);
        }
        else
        {
            asked.copies = standingCopies();
        }
    }

    /** Gathers the request's copies into `copies`; answers true when the request stays
        pending, so that fresh copies arriving late are written too. */
    static bool gather (const std::shared_ptr<Asked>& asked, std::vector<rescuesave::Copy>& copies)
    {
        // The lambda holds a shared reference, so the request outlives its removal from the
        // pending list if the message thread gets to it late.
        const bool posted = juce::MessageManager::getInstanceWithoutCreating() != nullptr
            && juce::MessageManager::callAsync ([asked]
               {
                   if (! asked->abandoned.load())
                       rescuesave::takeCopies (true, asked->copies);

                   asked->ready.signal();
               });

        if (posted)
        {
            // Waits up to about 250 ms, 125 turns of 2 ms, and stops early once the message thread
            // is held, as no answer can be expected then.
            for (int i = 0; i < 125 && ! crashreport::g_messageThreadHeld.load(); ++i)
                if (asked->ready.wait (2))
                    break;

            // Asked once more because the signal may have come just after the last turn.
            if (asked->ready.wait (0))
            {
                copies = asked->copies;
                return false;
            }

            // The message thread is merely slow: the standing copies are written now, and serve
            // writes the fresh ones if they still arrive.
            if (! crashreport::g_messageThreadHeld.load())
            {
                copies = standingCopies();
                return true;
            }

            // The message thread was held during the wait. Its posted call may still run later and
            // must then take nothing.
            asked->abandoned.store (true);
        }

        // The request's own list stays the message thread's: a late call may still fill it.
        Asked own;
        takeWithoutMessageThread (own);
        copies = std::move (own.copies);
        return false;
    }

    // Writes the fresh copies of requests whose message-thread call has come through, and drops
    // those that waited too long. One asked at 10000 ms is given up from 13001 ms on.
    static void serve (std::vector<std::shared_ptr<Asked>>& pending)
    {
        for (auto it = pending.begin(); it != pending.end();)
        {
            auto& asked = **it;

            if (asked.ready.wait (0))
            {
                writeAll (asked.copies);
                it = pending.erase (it);
            }
            else if (monotonicMs() - asked.askedAtMs >= 3001)
            {
                asked.abandoned.store (true);
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    /** Waits for the pipe; false when the thread should end. */
    static bool waitForByte (int fd, bool anyPending, bool& gotByte)
    {
        gotByte = false;
        pollfd p { fd, POLLIN, 0 };
        int r;

        // With requests pending the wait ends after 10 ms, so serve looks at them again; without
        // any it lasts until a byte comes. A signal that interrupts the call just restarts it.
        do { r = ::poll (&p, 1, anyPending ? 10 : -1); } while (r < 0 && errno == EINTR);

        if (r < 0)
            return false;

        // Time ran out: the thread goes on, with gotByte still false.
        if (r == 0)
            return true;

        char byte = 0;
        ssize_t n;

        do { n = ::read (fd, &byte, 1); } while (n < 0 && errno == EINTR);

        gotByte = n == 1;
        // Zero bytes means the write end is closed. That, like a read error, ends the thread.
        return n == 1;
    }
}

// Gives -1 both for an unknown owner and for one that was added when no slot was free.
int rescuesave::slotOf (const void* owner)
{
    for (auto& t : g_targets)
        if (t.owner == owner)
            return t.slot;

    return -1;
}

void rescuesave::add (const void* owner, std::function<bool (bool, Copy&)> fill)
{
    start();

    int slot = -1;

    // Takes the lowest free number: with 0, 1 and 3 in use the new owner gets 2. The limit is 32
    // because remove treats the slot as a bit of g_unsavedEdits. Beyond it the slot stays -1, yet
    // the owner's fill function is still called.
    for (int candidate = 0; candidate < 32 && slot < 0; ++candidate)
    {
        const bool taken = std::any_of (g_targets.begin(), g_targets.end(),
                                        [candidate] (const Target& t) { return t.slot == candidate; });
        if (! taken)
            slot = candidate;
    }

    g_targets.push_back ({ owner, slot, std::move (fill) });
}

void rescuesave::remove (const void* owner)
{
    clearStanding (owner);

    // The owner's bit is cleared while its target still exists, since the slot number is stored
    // there. For slot 3 the mask clears the bit worth 8. The slot can then go to another owner
    // without a leftover mark.
    for (auto& t : g_targets)
        if (t.owner == owner && t.slot >= 0)
            crashreport::g_unsavedEdits.fetch_and (~(1u << t.slot));

    g_targets.erase (std::remove_if (g_targets.begin(), g_targets.end(),
                                     [owner] (const Target& t) { return t.owner == owner; }),
                     g_targets.end());
}

// Keeps one standing copy for an owner: a new one replaces the old.
void rescuesave::setStanding (const void* owner, Copy copy)
{
    copy.standing = true;
    const std::lock_guard<std::mutex> lock (g_standingLock);

    for (auto& s : g_standing)
    {
        if (s.owner == owner)
        {
            std::swap (s.copy, copy);   // the old copy dies after the lock is released
            return;
        }
    }

    g_standing.push_back ({ owner, std::move (copy) });
}

void rescuesave::clearStanding (const void* owner)
{
    // Declared outside the locked block, so the removed trees are destroyed after the lock is
    // released and the rescue thread does not wait for that.
    std::vector<Standing> gone;

    {
        const std::lock_guard<std::mutex> lock (g_standingLock);
        // Moves this owner's entries to the end while the others keep their order.
        auto it = std::stable_partition (g_standing.begin(), g_standing.end(),
                                         [owner] (const Standing& s) { return s.owner != owner; });
        std::move (it, g_standing.end(), std::back_inserter (gone));
        g_standing.erase (it, g_standing.end());
    }
}

// Does its work once per process. After a failed pipe call, later calls return at once and no
// rescue thread runs.
void rescuesave::start()
{
    static std::atomic<bool> started { false };

    if (started.exchange (true))
        return;

    int fds[2] = { -1, -1 };

    if (::pipe (fds) != 0)
        return;

    ::fcntl (fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl (fds[1], F_SETFD, FD_CLOEXEC);
    ::fcntl (fds[1], F_SETFL, ::fcntl (fds[1], F_GETFL) | O_NONBLOCK);

    // The read end is stored before the thread starts, because threadBody polls it straight away.
    crashreport::g_rescuePipe[0] = fds[0];
    std::thread (threadBody).detach();

    // Signal handlers test the write end, so it is stored only once the thread exists.
    crashreport::g_rescuePipe[1] = fds[1];
}

void rescuesave::threadBody()
{
    using namespace rescue_save_detail;

    crashreport::setThreadName ("Quorvel rescue save");
    crashreport::g_rescueThread = ::pthread_self();
    // Set after the handle, so whoever sees this flag finds g_rescueThread filled in.
    crashreport::g_rescueThreadKnown.store (true);

    // Belongs to this thread alone and needs no lock.
    std::vector<std::shared_ptr<Asked>> pending;

    for (;;)
    {
        serve (pending);

        bool gotByte = false;

        if (! waitForByte (crashreport::g_rescuePipe[0], ! pending.empty(), gotByte))
            return;

        if (! gotByte)
            continue;

        const int a = crashreport::g_rescueAsked.load();

        // A byte may be left from a request that was already served; there is nothing more to do
        // for it.
        if (crashreport::g_rescueDone.load() >= a)
            continue;

        auto asked = std::make_shared<Asked>();
        asked->askedAtMs = monotonicMs();
        std::vector<Copy> copies;

        // Posting to a held message thread would only waste the wait, so the copies are taken
        // directly.
        if (crashreport::g_messageThreadHeld.load())
        {
            Asked own;
            takeWithoutMessageThread (own);
            copies = std::move (own.copies);
        }
        else if (gather (asked, copies))
        {
            pending.push_back (asked);
        }

        // Says the copies are in hand; g_rescueDone follows once they have been written. Done
        // means that the writing was tried, not that it succeeded.
        crashreport::g_rescueCopied.store (a);
        writeAll (copies);
        crashreport::g_rescueDone.store (a);
    }
}

// Appends to out and leaves out targets whose fill function answers false. g_targets has no lock,
// so owners must not come or go during the walk.
void rescuesave::takeCopies (bool onMessageThread, std::vector<Copy>& out)
{
    for (auto& t : g_targets)
    {
        Copy copy;

        if (t.fill != nullptr && t.fill (onMessageThread, copy))
            out.push_back (std::move (copy));
    }
}

// Writes to a temporary file and renames it over the target, so a reader finds the old contents or
// the new ones, not a half-written file.
bool rescuesave::writeWhole (const juce::ValueTree& tree, const juce::File& target)
{
    juce::MemoryOutputStream data;
    tree.writeToStream (data);

    // It lies in the target's own folder, because rename cannot cross file systems. The process
    // number keeps two running instances off each other's file.
    const auto temp = target.getSiblingFile (".quorvel-rescue-writing-" + juce::String ((int) ::getpid()));
    const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    ::fchmod (fd, 0644);   // the umask must not narrow it

    auto* bytes = static_cast<const char*> (data.getData());
    size_t left = data.getDataSize();
    bool allWritten = true;

    while (left > 0)
    {
        const auto n = ::write (fd, bytes, left);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0) { allWritten = false; break; }

        // A write may take less than it was given: 4096 of 10000 bytes leaves 5904 for the next
        // turn.
        bytes += n;
        left -= (size_t) n;
    }

    // Closed even after a failed write. The result counts, since some file systems report a write
    // error only here.
    const bool closed = ::close (fd) == 0;

    if (allWritten && closed
        && ::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink (temp.getFullPathName().toRawUTF8());
    return false;
}

juce::File rescuesave::keptFileFor (const Copy& copy)
{
    // The same project and edit give the same name, so a later rescue replaces the earlier one.
    // The line break keeps "ab" with "c" apart from "a" with "bc".
    const auto key = copy.project.getFullPathName() + "\n" + copy.editName;
    const auto h = juce::String::toHexString ((juce::int64) key.hashCode64());
    return rescuedFolder().getChildFile (h + ".tracktionedit");
}

juce::String rescuesave::recordFor (const Copy& copy)
{
    auto* obj = new juce::DynamicObject();
    juce::var record (obj);
    obj->setProperty ("project", copy.project.getFullPathName());
    obj->setProperty ("edit", copy.editName);
    obj->setProperty ("volume_uuid", copy.volumeUuid);
    obj->setProperty ("path_on_volume", copy.pathOnVolume);
    return tracktion::engine::json::toString (record, true);
}

// Tries the place beside the project first and the rescued folder second. On success writtenTo
// names the file; on failure it is left untouched.
bool rescuesave::writeCopy (const Copy& copy, juce::File& writtenTo)
{
    if (writeWhole (copy.tree, copy.inPlace))
    {
        writtenTo = copy.inPlace;
        return true;
    }

    if (! rescuedFolder().createDirectory())
        return false;

    const auto kept = keptFileFor (copy);

    if (! writeWhole (copy.tree, kept))
        return false;

    // A record that could not be written leaves the edit on disk all the same.
    wholefile::write (kept.withFileExtension ("json"), recordFor (copy) + "\n", "\r\n");
    writtenTo = kept;
    return true;
}

// Returns the number to wait for in g_rescueDone, or 0 when there is no pipe to ask through. It
// takes no lock and allocates nothing, which signal handlers depend on.
int rescuesave::askForRescue() noexcept
{
    using namespace crashreport;

    const int fd = g_rescuePipe[1];

    if (fd < 0)
        return 0;

    int a = g_rescueAsked.load();

    // With 4 asked and 3 done the answer is 4 and nothing new starts; with 4 done as well, request
    // 5 is made.
    if (g_rescueDone.load() < a)
        return a;   // one is under way: wait for it

    if (! g_rescueAsked.compare_exchange_strong (a, a + 1))
        return a;   // someone else asked first; a now holds their number

    const char byte = 1;
    // The write end does not block, so a full pipe cannot stall the caller. The result can be
    // ignored then, as the bytes already waiting will wake the thread.
    [[maybe_unused]] const auto n = ::write (fd, &byte, 1);
    return a + 1;
}
