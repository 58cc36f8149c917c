/*
 * Answers a SIGBUS from reading a mapped file whose contents are gone with zeros, so that the
 * process can carry on. The handler first lets an engine-guarded read jump away, then describes
 * the fault, asks for a rescue save, maps zero pages over the address and publishes a record;
 * faults it cannot answer go to the action installed before it. A background thread keeps mapping
 * names and mounted volumes current, because the handler may neither lock nor allocate. The
 * published records are later written out as log lines.
 */
#include "LostFileMapGuard.h"
#include "CrashReporter.h"
#include "CrashSignalSafe.h"
#include "RescueSave.h"

#include "daw/platform/PluginBundles.h"
#include "daw/plugins/PluginGuard.h"
#include "engine/io/OutsideText.h"

#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <sys/mman.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

namespace crashreport
{

// Record number n lives in slot n % lostMapRingSize and is complete only while its stamp reads n +
// 1. Writers and readers share the ring without a lock, so a reader checks the stamp before it
// uses the other fields.
LostMapRead g_lostMapReads[lostMapRingSize];
// Counts the numbers handed out, including those of records that found the ring full.
std::atomic<int> g_lostMapClaimed { 0 };
// Subtracted from a new record's number to tell how many earlier records still wait in the ring.
std::atomic<int> g_lostMapConsumed { 0 };
std::atomic<long long> g_lastLostMapWhen { 0 };

// The action that held SIGBUS earlier, used for faults this handler does not answer. It is stored
// before the handler goes in, because a fault may arrive straight afterwards.
struct sigaction g_busActionBefore {};
std::atomic<unsigned long long> g_lastZeroedPage { 0 };
std::atomic<int> g_zeroedSamePage { 0 };
// Regions for which a rescue was asked recently. An entry counts only while its end is not 0.
RescuedMap g_rescuedMaps[32];
std::atomic<unsigned int> g_rescuedMapNext { 0 };

bool (*g_engineGuardChains) (const struct sigaction&, struct sigaction&) = nullptr;

// Two tables, one published and one free to be filled. A scan writes into the unpublished table
// and switches the index at the end, so the handler can look names up without a lock; index -1
// means that no scan has finished yet.
MapName g_mapNames[2][mapNamesMax];
std::atomic<int> g_mapNameCount[2] { { 0 }, { 0 } };
std::atomic<int> g_mapNamesActive { -1 };

// Volumes in the order they were first seen, guarded by g_volumesLock. goneSinceMs is 0 while a
// volume is mounted, otherwise the monotonic time of the refresh that first missed it.
std::vector<Volume> g_volumes;
juce::CriticalSection g_volumesLock;
// Goes up for a volume seen for the first time and for one that returns, so the first refresh
// counts what was already mounted.
std::atomic<int> g_volumesArrived { 0 };

namespace lost_map_detail
{
    using namespace crash_detail;

    // Everything up to the scanner runs inside the SIGBUS handler: no allocation, no locks.

    constexpr unsigned long long zeroRunBytes = 1048576;
    // Faults in a region already handed to a rescue ask for no second one during this time.
    constexpr long long rescueRepeatMs = 30000;
    constexpr int maxFrames = 24;

    /** One line of /proc/self/maps, parsed. The path points into the reader's line. */
    struct MapLine
    {
        unsigned long long start = 0, end = 0, inode = 0;
        bool readable = false, writable = false, executable = false;
        const char* path = "";
    };

    /** What the handler needs to know about a region, copied out of the line. */
    struct Region
    {
        bool found = false;
        unsigned long long start = 0, end = 0, inode = 0;
        bool readable = false, writable = false, executable = false;
        char path[768] = {};
    };

    int hexDigit (char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Each digit shifts the total by four bits: "1f" gives 1, then 16 + 15 = 31. The returned
    // pointer stands on the first character that is not a hex digit, which the caller checks as
    // the separator.
    const char* readHex (const char* p, unsigned long long& out)
    {
        out = 0;
        for (int d; (d = hexDigit (*p)) >= 0; ++p)
            out = (out << 4) | (unsigned long long) d;
        return p;
    }

    const char* skipField (const char* p)
    {
        while (*p != '\0' && *p != ' ') ++p;
        while (*p == ' ') ++p;
        return p;
    }

    // The line "1000-3000 r--p 0 08:01 42 /a" gives start 0x1000, end 0x3000, readable only, inode
    // 42 and path "/a". The end is exclusive, and an empty or reversed range is refused.
    bool parseMapLine (const char* p, MapLine& m)
    {
        p = readHex (p, m.start);
        if (*p++ != '-') return false;
        p = readHex (p, m.end);
        if (*p++ != ' ') return false;
        if (std::strlen (p) < 4) return false;
        m.readable = p[0] == 'r';
        m.writable = p[1] == 'w';
        m.executable = p[2] == 'x';
        p = skipField (p);          // permissions
        p = skipField (p);          // offset
        p = skipField (p);          // device

        m.inode = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            m.inode = m.inode * 10 + (unsigned long long) (*p - '0');

        while (*p == ' ') ++p;
        m.path = p;
        return m.end > m.start;
    }

    /** Calls visit(const MapLine&) for each region of the process, lowest first, until it
        answers true. Raw open/read into buffers on the stack. */
    template <typename Visit>
    bool forEachMapLine (Visit&& visit)
    {
        const int fd = ::open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;

        char chunk[2048];
        char line[1280];
        // Kept across reads, because a line may begin in one chunk and end in the next.
        size_t lineLen = 0;
        bool stopped = false;

        while (! stopped)
        {
            const auto n = ::read (fd, chunk, sizeof (chunk));
            // A signal can interrupt the read before any byte arrives; giving up here would hide
            // the remaining regions.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;

            for (ssize_t i = 0; i < n && ! stopped; ++i)
            {
                if (chunk[i] != '\n')
                {
                    // Characters beyond 1279 are dropped. That cuts an overlong path but leaves
                    // the address fields at the front of the line whole.
                    if (lineLen < sizeof (line) - 1)
                        line[lineLen++] = chunk[i];
                    continue;
                }

                line[lineLen] = '\0';
                lineLen = 0;
                MapLine m;
                if (parseMapLine (line, m))
                    stopped = visit (m);
            }
        }

        ::close (fd);
        // True means that the table could be opened, not that a visit answered true.
        return true;
    }

    /** Copies a path without the " (deleted)" the kernel appends to a removed file. */
    void copyPath (char* dest, size_t size, const char* path)
    {
        copyBounded (dest, size, path);
        static constexpr char deleted[] = " (deleted)";
        const size_t len = std::strlen (dest), tail = sizeof (deleted) - 1;
        if (len >= tail && std::strcmp (dest + len - tail, deleted) == 0)
            dest[len - tail] = '\0';
    }

    // Anonymous memory has inode 0, and kernel labels such as [heap] do not start with a slash.
    bool isFileBacked (const MapLine& m)
    {
        return m.inode != 0 && m.path[0] == '/';
    }

    /** The region holding address, and the bounds of the region holding stackPointer. */
    void queryRegions (unsigned long long address, unsigned long long stackPointer,
                       Region& region, unsigned long long& stackLow, unsigned long long& stackHigh)
    {
        region.found = false;
        stackLow = stackHigh = 0;

        forEachMapLine ([&] (const MapLine& m)
        {
            if (address >= m.start && address < m.end)
            {
                region.found = true;
                region.start = m.start;
                region.end = m.end;
                region.inode = m.inode;
                region.readable = m.readable;
                region.writable = m.writable;
                region.executable = m.executable;
                region.path[0] = '\0';
                if (isFileBacked (m))
                    copyPath (region.path, sizeof (region.path), m.path);
            }

            if (stackPointer >= m.start && stackPointer < m.end)
            {
                stackLow = m.start;
                stackHigh = m.end;
            }

            // Ends the walk as soon as both answers are known. A stack pointer of 0 says that the
            // caller does not need the stack bounds.
            return region.found && (stackPointer == 0 || stackHigh != 0);
        });
    }

    unsigned long long pageSize()
    {
        // Initialising a local static can involve a lock, so installation makes the first call and
        // the handler finds the value ready.
        static const unsigned long long size = (unsigned long long) ::sysconf (_SC_PAGESIZE);
        return size;
    }

    // Calls the earlier handler in the form it was registered with. A default or ignored action
    // falls through to the reset below, since returning from an ignored fault would only repeat
    // it. onBusError itself is refused, because calling it from here would recurse without end.
    void passOn (const struct sigaction& action, int signal, siginfo_t* info, void* context)
    {
        if ((action.sa_flags & SA_SIGINFO) != 0)
        {
            if (action.sa_sigaction != nullptr && action.sa_sigaction != onBusError)
                return action.sa_sigaction (signal, info, context);
        }
        else if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && action.sa_handler != nullptr)
        {
            return action.sa_handler (signal);
        }

        // Default action back: returning repeats the fault, which then ends the process.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset (&fallback.sa_mask);
        ::sigaction (signal, &fallback, nullptr);
    }

    void publish (const LostMapRead& record)
    {
        const int n = g_lostMapClaimed.fetch_add (1);
        g_lastLostMapWhen.store (record.when);

        // When the ring is full the older records stay and the new one loses its details; its time
        // and the total are still counted.
        if (n - g_lostMapConsumed.load() <= lostMapRingSize - 1)
        {
            auto& slot = g_lostMapReads[n % lostMapRingSize];
            // Zero marks the slot as unfinished while its fields change, and n + 1 goes in last.
            // Record 0 therefore ends with stamp 1 and cannot be mistaken for an empty slot.
            slot.stamp.store (0);
            slot.when = record.when;
            copyBounded (slot.file, record.file);
            copyBounded (slot.plugin, record.plugin);
            copyBounded (slot.track, record.track);
            slot.pluginId = record.pluginId;
            slot.frameCount = record.frameCount;
            for (int i = 0; i < record.frameCount; ++i)
                slot.frames[i] = record.frames[i];
            slot.stamp.store (n + 1);
        }

        dawguard::g_foreignLostMapReads.fetch_add (1);
    }
}

//==============================================================================
void describeLostMapRead (LostMapRead& record, void* address, void* context)
{
    using namespace lost_map_detail;

    record.when = (long long) ::time (nullptr);
    record.file[0] = record.plugin[0] = record.track[0] = '\0';
    record.pluginId = 0;
    record.frameCount = 0;

    const auto addr = (unsigned long long) address;
    unsigned long long stackPointer = 0, pc = 0, fp = 0;

    if (context != nullptr)
    {
        const auto& regs = static_cast<const ucontext_t*> (context)->uc_mcontext.gregs;
        stackPointer = (unsigned long long) regs[REG_RSP];
        pc = (unsigned long long) regs[REG_RIP];
        fp = (unsigned long long) regs[REG_RBP];
    }

    Region region;
    unsigned long long stackLow = 0, stackHigh = 0;
    // The stack bounds fetched here decide how far the frame walk below may read.
    queryRegions (addr, stackPointer, region, stackLow, stackHigh);

    if (region.found && region.path[0] != '\0')
        copyBounded (record.file, region.path);

    // A region that has no path, or is no longer listed, may still be named in the last published
    // scan.
    if (record.file[0] == '\0')
    {
        const int table = g_mapNamesActive.load();

        if (table >= 0)
        {
            const int count = juce::jmin (g_mapNameCount[table].load(), mapNamesMax);

            for (int i = 0; i < count; ++i)
            {
                const auto& e = g_mapNames[table][i];
                if (e.start <= addr && addr < e.end)
                {
                    copyBounded (record.file, e.name);
                    break;
                }
            }
        }
    }

    if (g_hostedPluginOnThread != nullptr)
    {
        unsigned long long identity = 0;
        const char* pluginName = nullptr;
        const char* trackName = nullptr;

        if (g_hostedPluginOnThread (identity, pluginName, trackName))
        {
            record.pluginId = identity;
            copyBounded (record.plugin, pluginName);
            copyBounded (record.track, trackName);
        }
    }

    if (context == nullptr)
        return;

    // x86-64 has no link register: the program counter, then the frame-pointer chain.
    if (pc != 0)
        record.frames[record.frameCount++] = pc;

    // With frame pointers, the word at fp is the caller's frame pointer and the word at fp + 8 is
    // the return address. The walk stops at 24 entries, the program counter included.
    while (record.frameCount < maxFrames && fp != 0)
    {
        // Code built without frame pointers can leave any value in this register, so both words
        // must lie aligned inside the stack region before they are read. If no stack region was
        // found, both bounds are 0 and the walk ends at once.
        if ((fp & 7) != 0 || fp < stackLow || fp + 16 > stackHigh)
            break;

        const auto* frame = reinterpret_cast<const unsigned long long*> (fp);
        const auto returnAddress = frame[1];

        if (returnAddress == 0)
            break;

        if (record.frameCount == 0 || record.frames[record.frameCount - 1] != returnAddress)
            record.frames[record.frameCount++] = returnAddress;

        const auto next = frame[0];
        // Callers lie at higher addresses on a stack that grows downwards. Insisting on that also
        // ends a chain that loops.
        if (next <= fp)
            break;
        fp = next;
    }
}

// Gives the rescue thread time to save before the lost contents are replaced by zeros. Nothing is
// asked for without a pipe or unsaved edits, and the rescue thread must not wait here for its own
// work.
void saveBeforeZeros (void* address, unsigned long long regionStart, unsigned long long regionEnd)
{
    using namespace lost_map_detail;

    if (g_rescuePipe[1] < 0 || g_unsavedEdits.load() == 0 || isRescueThread())
        return;

    const auto addr = (unsigned long long) address;
    const auto now = monotonicMs();

    for (auto& entry : g_rescuedMaps)
    {
        const auto end = entry.end.load();
        // A region recorded at 100000 ms is skipped at 120000 ms and asks again from 130000 ms on.
        if (end != 0 && entry.start.load() <= addr && addr < end && now - entry.whenMs.load() < rescueRepeatMs)
            return;
    }

    auto& entry = g_rescuedMaps[g_rescuedMapNext.fetch_add (1) % 32];
    // The end is cleared first and set last, so a fault on another thread does not match an entry
    // that is only half written.
    entry.end.store (0);
    entry.start.store (regionStart);
    entry.whenMs.store (now);
    entry.end.store (regionEnd);

    const int awaited = rescuesave::askForRescue();

    if (awaited <= 0)
        return;

    const bool onMain = isMainThread();

    if (onMain)
    {
        // While this flag is up the message thread stands still in the waits below. It stays up
        // through both of them, and the first ends early once the rescue reports its copy.
        g_messageThreadHeld.store (true);

        for (int i = 0; i < 5000 && g_rescueCopied.load() < awaited; ++i)
            ::poll (nullptr, 0, 1);
    }

    const auto waitFrom = monotonicMs();

    // Sleeps in steps of a millisecond with poll, since a lock or condition variable has no place
    // in a signal handler. The message thread can be held for about six seconds in all, other
    // threads for about one.
    while (g_rescueDone.load() < awaited && monotonicMs() - waitFrom < 1000)
        ::poll (nullptr, 0, 1);

    if (onMain)
        g_messageThreadHeld.store (false);
}

// Answers true when zero pages lie under the address and the faulting access can be repeated. Only
// a readable, non-executable region of a named file qualifies. The record may be filled in even
// when the answer is false, so the caller publishes it only on true.
bool readLostFileMapAsZeros (void* address, void* context, LostMapRead& record, int siCode)
{
    using namespace lost_map_detail;

    // A SIGBUS sent by a process (kill, tgkill, sigqueue) carries no faulting address.
    if (address == nullptr || siCode <= 0)
        return false;

    const auto addr = (unsigned long long) address;
    Region region;
    unsigned long long unusedLow = 0, unusedHigh = 0;
    queryRegions (addr, 0, region, unusedLow, unusedHigh);

    if (! region.found || region.inode == 0 || region.path[0] == '\0'
        || ! region.readable || region.executable)
        return false;

    if (context != nullptr)
    {
        const auto& regs = static_cast<const ucontext_t*> (context)->uc_mcontext.gregs;
        // In the x86 page-fault error code, bit 1 (0x2) stands for a write and bit 4 (0x10) for an
        // instruction fetch.
        const auto err = (unsigned long long) regs[REG_ERR];

        if ((err & 0x2) != 0 && ! region.writable)
            return false;      // a write into a read-only mapping
        if ((err & 0x10) != 0 || addr == (unsigned long long) regs[REG_RIP])
            return false;      // an instruction fetch
    }

    // Rounds down to the start of the page, as mmap with MAP_FIXED requires: with 4096-byte pages,
    // 0x12345 becomes 0x12000.
    const auto page = addr & ~(pageSize() - 1);

    // A different page resets the count. On the same page the second and third faults raise it to
    // 1 and 2 and are still answered; the fourth reaches 3 and is passed on.
    if (g_lastZeroedPage.exchange (page) != page)
        g_zeroedSamePage.store (0);
    else if (g_zeroedSamePage.fetch_add (1) + 1 >= 3)
        return false;          // a page that keeps faulting is not zeroed forever

    // Must come before the new mapping, which takes the file's name out of the process map at this
    // address.
    describeLostMapRead (record, address, context);
    saveBeforeZeros (address, region.start, region.end);

    Region again;
    // The rescue wait can last seconds, and other threads may unmap or remap the range meanwhile.
    // MAP_FIXED replaces whatever it finds, so any difference means leaving the range alone.
    queryRegions (addr, 0, again, unusedLow, unusedHigh);

    if (! again.found || again.start != region.start || again.end != region.end || again.inode != region.inode
        || again.readable != region.readable || again.writable != region.writable || again.executable != region.executable)
        return false;

    // Zeros run to the end of the region, but for at most 1 MiB. With 0x3000 bytes left, 12288
    // bytes are mapped; in a longer region, a later fault beyond the run is answered separately.
    const auto length = juce::jmin (region.end - page, zeroRunBytes);
    // Keeps the region writable if it was, so that later writes do not fault. They land in private
    // memory and not in the file.
    const int protection = PROT_READ | (region.writable ? PROT_WRITE : 0);
    void* zeros = ::mmap (reinterpret_cast<void*> (page), (size_t) length, protection,
                          MAP_FIXED | MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
    return zeros != MAP_FAILED;
}

void onBusError (int signal, siginfo_t* info, void* context)
{
    using namespace lost_map_detail;
    // The interrupted code may be about to look at errno, which the calls below can change, so
    // both returns put it back.
    const int savedErrno = errno;

    // Comes first, so that a guarded read leaves by its long jump before a rescue is asked for or
    // pages are replaced.
    if (g_jumpIfGuardedRead != nullptr)
        g_jumpIfGuardedRead();

    LostMapRead record;

    if (info != nullptr && readLostFileMapAsZeros (info->si_addr, context, record, info->si_code))
    {
        publish (record);
        errno = savedErrno;
        return;        // the read is retried and now finds zero pages
    }

    errno = savedErrno;
    passOn (g_busActionBefore, signal, info, context);
}

void installLostFileMapHandler()
{
    struct sigaction current {};

    // Without a new action, this call only reads the present one.
    if (::sigaction (SIGBUS, nullptr, &current) != 0)
        return;

    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onBusError)
        return;

    // With the engine's guard in front, chain to what the guard chains to: otherwise its
    // next re-installation would make the two handlers call each other.
    struct sigaction before = current;
    struct sigaction chained {};

    if (g_engineGuardChains != nullptr && g_engineGuardChains (current, chained))
        before = chained;

    // Stored as its own predecessor, this handler would have nowhere to pass a fault on to.
    if (! ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction == onBusError))
        g_busActionBefore = before;

    // glibc loads its unwinder on the first backtrace; never let that happen in a handler.
    void* warm[4];
    ::backtrace (warm, 4);
    lost_map_detail::pageSize();

    startMapNameScanner();

    struct sigaction guard {};
    guard.sa_sigaction = onBusError;
    // SA_SIGINFO delivers the faulting address and registers. SA_NODEFER leaves SIGBUS unblocked
    // while the handler runs, so a long jump out of it does not leave the signal blocked by this
    // delivery.
    guard.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset (&guard.sa_mask);
    ::sigaction (SIGBUS, &guard, nullptr);
}

//==============================================================================
const char* bundleOfImage (const char* image, char (&out)[1024]) noexcept
{
    out[0] = '\0';

    if (image == nullptr)
        return out;

    static constexpr const char* markers[] = { ".component/", ".vst3/", ".vst/", ".clap/", ".appex/", ".aaxplugin/", ".lv2/" };

    // Markers are tried in list order, so the first one in the list that occurs decides, wherever
    // it stands in the path.
    for (auto* marker : markers)
    {
        if (const char* hit = std::strstr (image, marker))
        {
            // Drops the marker's final slash: in "/x/A.vst3/Contents/a.so" the hit is at 4 and the
            // marker has 6 characters, so the 9 characters "/x/A.vst3" are kept. A result over
            // 1023 characters stays empty instead of being cut.
            const size_t len = (size_t) (hit - image) + std::strlen (marker) - 1;

            if (len >= 1 && len <= 1023)
            {
                std::memcpy (out, image, len);
                out[len] = '\0';
            }
            return out;
        }
    }

    return out;
}

const char* bundleOfAddress (unsigned long long address, char (&out)[1024]) noexcept
{
    return bundleOfImage (dawplatform::imageOfAddress (address), out);
}

// Frames run from the innermost call outwards, so the first hit is the bundle nearest to the
// fault.
const char* bundleOfFrames (const unsigned long long* frames, int count, char (&out)[1024]) noexcept
{
    for (int i = 0; i < count; ++i)
        if (bundleOfAddress (frames[i], out)[0] != '\0')
            return out;

    out[0] = '\0';
    return out;
}

void putLostMapReads (int fd, long long now)
{
    using namespace lost_map_detail;

    const int claimed = g_lostMapClaimed.load();
    if (claimed < 1)
        return;

    char num[32];
    putBoth (fd, "lost file maps: ");
    putBoth (fd, decimal ((long long) dawguard::g_foreignLostMapReads.load(), num));
    putBoth (fd, " read(s) of a hosted plug-in's own file map answered with zeros\n");

    int picks[6];
    int picked = 0;

    // Goes back from the newest number over at most one ring length and keeps up to six finished
    // records. The loop further down prints them in reverse, oldest first.
    for (int n = claimed - 1; n >= juce::jmax (0, claimed - lostMapRingSize) && picked < 6; --n)
        if (g_lostMapReads[n % lostMapRingSize].stamp.load() == n + 1)
            picks[picked++] = n;

    long long newestPrinted = 0;
    bool printedAny = false;
    char bundle[1024];

    for (int i = picked - 1; i >= 0; --i)
    {
        const int n = picks[i];
        const auto& r = g_lostMapReads[n % lostMapRingSize];

        // Looked at again, because a newer record may have taken the slot since it was picked.
        if (r.stamp.load() != n + 1)
            continue;

        putBoth (fd, "lost file map: ");
        putBoth (fd, r.file[0] != '\0' ? r.file : "-");
        putBoth (fd, " | plug-in: ");
        putBoth (fd, r.plugin[0] != '\0' ? r.plugin : "-");
        putBoth (fd, " | track: ");
        putBoth (fd, r.track[0] != '\0' ? r.track : "-");
        putBoth (fd, " | code: ");
        bundleOfFrames (r.frames, juce::jlimit (0, maxFrames, r.frameCount), bundle);
        putBoth (fd, bundle[0] != '\0' ? bundle : "-");
        putBoth (fd, " | ");
        putBoth (fd, decimal (now - r.when, num));
        putBoth (fd, " s before\n");

        newestPrinted = r.when;
        printedAny = true;
    }

    const auto lastWhen = g_lastLostMapWhen.load();

    // The time of a read is stored even if its record was dropped or is not finished. When it is
    // later than the last line printed, a line of dashes still shows how long ago that read was.
    if (printedAny ? lastWhen > newestPrinted : lastWhen > 0)
    {
        putBoth (fd, "lost file map: - | plug-in: - | track: - | code: - | ");
        putBoth (fd, decimal (now - lastWhen, num));
        putBoth (fd, " s before\n");
    }
}

//==============================================================================
namespace lost_map_detail
{
    std::atomic<bool> scanBusy { false };

    // Compares beginnings only, so "/lib" covers "/lib64/" as well.
    bool skippedName (const char* name)
    {
        static constexpr const char* prefixes[] = { "/usr/", "/lib", "/proc", "/sys", "/dev" };

        for (auto* prefix : prefixes)
            if (std::strncmp (name, prefix, std::strlen (prefix)) == 0)
                return true;

        return false;
    }

    /** First field of /proc/self/statm: the pages the process has mapped, which a new or
        removed mapping changes. Reading it costs next to nothing, where /proc/self/maps makes
        the kernel print every mapping: the scanner reads that only to scan. */
    long long mappedPages()
    {
        // Stays -1 when the file cannot be read; the scanner then keeps the last size it knew.
        long long size = -1;

        if (std::ifstream statm ("/proc/self/statm"); statm)
            statm >> size;

        return size;
    }
}

// Returns the number of names stored, or -1 when another scan is already under way, since two
// scans would fill the same table.
int scanMapNames()
{
    using namespace lost_map_detail;

    if (scanBusy.exchange (true))
        return -1;

    const int published = g_mapNamesActive.load();
    // Picks the unpublished table: 0 for the first scan, then 1, then 0 again.
    const int table = published == 0 ? 1 : 0;
    auto* entries = g_mapNames[table];
    int count = 0;

    forEachMapLine ([&] (const MapLine& m)
    {
        if (m.inode == 0 || ! m.readable || m.executable)
            return false;

        char name[768] = {};

        if (m.path[0] == '/')
        {
            copyPath (name, sizeof (name), m.path);
        }
        else if (published >= 0)
        {
            // A region that has an inode but no path takes over the name of a published entry that
            // covers its whole range, so a name once known survives further scans.
            const int had = juce::jmin (g_mapNameCount[published].load(), mapNamesMax);

            for (int i = 0; i < had; ++i)
            {
                const auto& e = g_mapNames[published][i];
                if (e.start <= m.start && m.end <= e.end && e.name[0] != '\0')
                {
                    copyBounded (name, e.name);
                    break;
                }
            }
        }

        if (name[0] == '\0' || skippedName (name))
            return false;

        auto& e = entries[count++];
        e.start = m.start;
        e.end = m.end;
        copyBounded (e.name, name);
        // A full table ends the walk; regions at higher addresses then go unnamed.
        return count >= mapNamesMax;
    });

    // The count is stored before the index, so whoever sees the new table also sees its length.
    g_mapNameCount[table].store (count);
    g_mapNamesActive.store (table);
    scanBusy.store (false);
    return count;
}

namespace lost_map_detail
{
    std::atomic<bool> scannerStarted { false }, scannerStop { false }, scannerRunning { false };
}

void startMapNameScanner()
{
    using namespace lost_map_detail;

    if (scannerStarted.exchange (true))
        return;

    // Set before the thread exists, so that a stop requested early still waits for it to finish.
    scannerRunning = true;

    // However the process ends normally, the scanner stops before the tables it reads go away.
    std::atexit ([] { stopMapNameScanner(); });

    std::thread ([]
    {
        using namespace lost_map_detail;
        setThreadName ("Quorvel map names");

        long long lastScanMs = 0, lastSize = -1;
        bool first = true;

        for (; ! scannerStop.load(); first = false)
        {
            if (! first)
                std::this_thread::sleep_for (std::chrono::milliseconds (200));

            const auto size = mappedPages();
            const auto now = monotonicMs();
            const bool changed = size != lastSize;

            // The first pass scans at once. Later a changed size leads to a scan at the next 200
            // ms step, and an unchanged one after 5 seconds, which also catches remaps of equal
            // size and newly mounted volumes.
            if (first || now - lastScanMs >= 5000 || (changed && now - lastScanMs >= 200))
            {
                scanMapNames();
                refreshVolumes();
                lastScanMs = now;

                if (size >= 0)
                    lastSize = size;
            }
        }

        scannerRunning = false;
    }).detach();
}

void stopMapNameScanner()
{
    using namespace lost_map_detail;
    scannerStop = true;

    // Waits in steps of 5 ms for at most about 2 seconds, so a scan that hangs cannot hold up the
    // exit for longer.
    for (int waited = 0; scannerRunning.load() && waited < 2000; waited += 5)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

//==============================================================================
namespace lost_map_detail
{
    bool isPseudoFileSystem (const juce::String& type)
    {
        // Plain text, so the list outlives any thread still scanning while the process ends.
        static constexpr const char* pseudo[] { "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2",
                                                "securityfs", "pstore", "debugfs", "tracefs", "configfs", "fusectl",
                                                "mqueue", "hugetlbfs", "bpf", "autofs", "binfmt_misc", "efivarfs",
                                                "rpc_pipefs", "nsfs", "overlay", "ramfs", "squashfs" };

        for (const auto* name : pseudo)
            if (type == name)
                return true;

        return false;
    }

    /** A mount path from the table: octal escapes (\040 for a space) decoded. */
    juce::String unescapeMountPath (const juce::String& field)
    {
        juce::MemoryOutputStream out;
        auto utf8 = field.toStdString();

        for (size_t i = 0; i < utf8.size(); ++i)
        {
            if (utf8[i] == '\\' && i + 3 < utf8.size()
                && std::isdigit ((unsigned char) utf8[i + 1]) && std::isdigit ((unsigned char) utf8[i + 2])
                && std::isdigit ((unsigned char) utf8[i + 3]))
            {
                // The three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a
                // space. Bytes are collected first and turned into text at the end, because one
                // character may span several escapes.
                out.writeByte ((char) ((utf8[i + 1] - '0') * 64 + (utf8[i + 2] - '0') * 8 + (utf8[i + 3] - '0')));
                i += 3;
            }
            else
            {
                out.writeByte (utf8[i]);
            }
        }

        return tracktion::engine::textFromOutsideUtf8 (out.getData(), out.getDataSize());
    }

    // In "/dev/sdb1 /mnt/disk ext4 rw", field 1 is the mount path and field 2 the file system
    // type. The root and kernel file systems are left out, and at most 64 paths are returned.
    juce::StringArray mountedPaths (const juce::String& table)
    {
        juce::StringArray paths;

        for (auto& line : juce::StringArray::fromLines (table))
        {
            auto fields = juce::StringArray::fromTokens (line, " ", {});
            if (fields.size() < 3)
                continue;

            const auto path = unescapeMountPath (fields[1]);

            if (path == "/" || isPseudoFileSystem (fields[2])
                || path.startsWith ("/proc") || path.startsWith ("/sys") || path.startsWith ("/dev"))
                continue;

            paths.addIfNotAlreadyThere (path);
            if (paths.size() >= 64)
                break;
        }

        return paths;
    }

    juce::String readWholeMountTable()
    {
        std::ifstream in ("/proc/self/mounts");
        std::stringstream text;
        text << in.rdbuf();
        return tracktion::engine::textFromOutsideUtf8 (text.str());
    }
}

// Replaceable source of the mount table; a null function counts as an empty table, which marks all
// known volumes as gone.
std::function<juce::String()> g_readMountTable = lost_map_detail::readWholeMountTable;

void refreshVolumes()
{
    using namespace lost_map_detail;
    const juce::ScopedLock lock (g_volumesLock);
    const auto mounted = mountedPaths (g_readMountTable != nullptr ? g_readMountTable() : juce::String());
    const auto now = monotonicMs();

    for (auto& v : g_volumes)
    {
        if (mounted.contains (v.mountPath))
        {
            if (v.goneSinceMs != 0)
                g_volumesArrived.fetch_add (1);
            v.goneSinceMs = 0;
        }
        else if (v.goneSinceMs == 0)
        {
            // Only the first refresh that misses the volume sets the time, so later ones do not
            // make the loss look newer. The minimum of 1 keeps it apart from 0, which means
            // mounted.
            v.goneSinceMs = juce::jmax (1ll, now);
        }
    }

    for (auto& path : mounted)
    {
        const bool known = std::any_of (g_volumes.begin(), g_volumes.end(),
                                        [&] (const Volume& v) { return v.mountPath == path; });
        if (! known)
        {
            g_volumes.push_back ({ path, 0 });
            g_volumesArrived.fetch_add (1);
        }
    }

    // Bounds the list by dropping the 32 entries added first: 97 volumes become 65.
    if (g_volumes.size() > 96)
        g_volumes.erase (g_volumes.begin(), g_volumes.begin() + 32);
}

// Returns the volume's mount path and whether it is gone; an empty path with false means that no
// volume was recognised.
std::pair<juce::String, bool> volumeOfPath (const juce::String& path)
{
    refreshVolumes();

    {
        const juce::ScopedLock lock (g_volumesLock);
        const Volume* best = nullptr;

        for (auto& v : g_volumes)
            if (path.startsWith (v.mountPath + "/") && (best == nullptr || v.mountPath.length() > best->mountPath.length()))
                best = &v;

        if (best != nullptr)
            return { best->mountPath, best->goneSinceMs != 0 };
    }

    // A removable drive never seen mounted: its place under the usual mount folders.
    for (auto* root : { "/media/", "/run/media/", "/mnt/" })
    {
        if (! path.startsWith (root))
            continue;

        // "/mnt/disk/a.wav" names its volume with one folder, "/media/user/disk/a.wav" with two,
        // giving "/mnt/disk" and "/media/user/disk". Both are reported as gone, since no known
        // volume matched.
        const int depth = juce::String (root) == "/mnt/" ? 1 : 2;
        auto rest = juce::StringArray::fromTokens (path.substring ((int) std::strlen (root)), "/", {});
        rest.removeEmptyStrings();

        if (rest.size() >= depth)
            return { root + rest.joinIntoString ("/", 0, depth), true };
    }

    return { {}, false };
}

// Refreshes first, so a volume that has just vanished is included. The limit is inclusive: 5
// seconds accepts a loss up to 5000 ms old.
juce::StringArray volumesGoneWithin (int seconds)
{
    refreshVolumes();
    const auto now = lost_map_detail::monotonicMs();
    const juce::ScopedLock lock (g_volumesLock);
    juce::StringArray gone;

    for (auto& v : g_volumes)
        if (v.goneSinceMs != 0 && now - v.goneSinceMs <= (long long) seconds * 1000)
            gone.add (v.mountPath);

    return gone;
}

void setThreadName (const juce::String& name)
{
    // The system refuses names over 15 bytes; keep what fits, never half a character.
    char shortName[16];
    // Sixteen bytes leave room for 15 and the terminator, so the scanner's 17-character name loses
    // its last two letters.
    copyBounded (shortName, name.toRawUTF8());
    ::pthread_setname_np (::pthread_self(), shortName);
}

} // namespace crashreport
