/*
 * Gathers the texts of a crash report while the program runs normally and writes them out from the
 * signal handler when it crashes. install fills fixed buffers, creates the report folder and
 * registers the handlers, so that the crash path finds its texts ready. handler then waits briefly
 * for a rescue save, opens the report file and sends the buffers and the backtrace to it and to
 * stderr. Later, unacknowledgedReport offers the newest report until markAcknowledged has stored
 * its name.
 */
#include "CrashReporter.h"
#include "CrashSignalSafe.h"
#include "LostFileMapGuard.h"
#include "SettingsPaths.h"
#include "WholeFile.h"
#include "engine/io/OutsideText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crashreport
{

// Plain arrays of fixed size, because a signal handler can read them without allocating or
// locking. copyBounded is what keeps the texts within them.
char g_version[32] = "0.19.7";
char g_header[2048] = {};
char g_reportDir[1024] = {};
char g_projectDir[1024] = "(unset)";
char g_breadcrumb[512] = "(none)";
char g_activePlugins[1024] = "(none)";

int g_rescuePipe[2] = { -1, -1 };
pthread_t g_rescueThread {};
std::atomic<bool> g_rescueThreadKnown { false };
// Counts of rescue saves: one is pending as long as done is behind asked, and its copy is
// outstanding as long as copied is behind asked.
std::atomic<int> g_rescueAsked { 0 }, g_rescueCopied { 0 }, g_rescueDone { 0 };
std::atomic<bool> g_messageThreadHeld { false };
std::atomic<unsigned int> g_unsavedEdits { 0 };
// Unix seconds, as putRescueSave compares it with time(); 0 means no save yet.
std::atomic<long long> g_rescueSavedAt { 0 };
char g_rescueSavedProject[512] = {};

void (*g_jumpIfGuardedRead)() = nullptr;
bool (*g_hostedPluginOnThread) (unsigned long long&, const char*&, const char*&) = nullptr;

void copyBounded (char* dest, size_t destSize, const char* utf8)
{
    if (dest == nullptr || destSize == 0)
        return;

    size_t len = utf8 != nullptr ? std::strlen (utf8) : 0;

    if (len >= destSize)
    {
        len = destSize - 1;

        // Step back over continuation bytes so that no character is cut in two.
        while (len > 0 && (static_cast<unsigned char> (utf8[len]) & 0xC0) == 0x80)
            --len;
    }

    if (len > 0)
        std::memcpy (dest, utf8, len);
    dest[len] = '\0';
}

namespace crash_detail
{
    // Everything below runs inside signal handlers: only write(2), no allocation, no locks.

    void put (int fd, const char* text)
    {
        // If the report file couldn't be opened, fd is -1 and putBoth still reaches stderr.
        if (fd < 0 || text == nullptr)
            return;

        size_t left = std::strlen (text);
        while (left > 0)
        {
            auto n = ::write (fd, text, left);
            if (n <= 0)
                return;      // a failed or short write is not retried beyond this piece
            text += n;
            left -= (size_t) n;
        }
    }

    void putBoth (int fd, const char* text)
    {
        put (fd, text);
        put (STDERR_FILENO, text);
    }

    /** Decimal text of a number, formatted from the last digit backwards. */
    const char* decimal (long long value, char (&buffer)[32])
    {
        // The result points into the caller's buffer, so it must be used before the same buffer
        // takes the next number.
        char* p = buffer + sizeof (buffer) - 1;
        *p = '\0';
        const bool negative = value < 0;
        // Negated as unsigned, since the lowest long long has no positive counterpart.
        unsigned long long v = negative ? 0ull - (unsigned long long) value : (unsigned long long) value;
        int digits = 0;

        do
        {
            *--p = (char) ('0' + (v % 10));
            v /= 10;
        } while (v != 0 && ++digits < 30);

        if (negative)
            *--p = '-';
        return p;
    }

    void append (char (&out)[1400], size_t& len, const char* piece)
    {
        for (; *piece != '\0' && len < sizeof (out) - 1; ++piece)
            out[len++] = *piece;
        out[len] = '\0';
    }

    long long monotonicMs()
    {
        // The monotonic clock doesn't jump when the system time is set, so a wait measured with it
        // keeps its length.
        timespec ts {};
        ::clock_gettime (CLOCK_MONOTONIC, &ts);
        return (long long) ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    }

    bool isMainThread()
    {
        // On Linux the main thread's id equals the process id.
        return ::getpid() == (pid_t) ::syscall (SYS_gettid);
    }

    bool isRescueThread()
    {
        // The flag is read first, because g_rescueThread holds no real thread until it is set.
        return g_rescueThreadKnown.load() && ::pthread_equal (::pthread_self(), g_rescueThread);
    }
}

void buildReportPath (char (&out)[1400], long long unixSeconds, long long pid)
{
    using namespace crash_detail;
    std::memset (out, 0, sizeof (out));
    size_t len = 0;
    char num[32];

    // Time 50 and process 7 give "crash-50-7.log" in the report folder. The name must keep
    // matching the "crash-*.log" pattern that install and latestReport search for.
    append (out, len, g_reportDir);
    append (out, len, "/crash-");
    append (out, len, decimal (unixSeconds < 0 ? -unixSeconds : unixSeconds, num));
    append (out, len, "-");
    append (out, len, decimal (pid < 0 ? -pid : pid, num));
    append (out, len, ".log");
}

void writeReport (int fd, const char* path, int signal, long long now)
{
    using namespace crash_detail;
    char num[32];

    put (fd, "\n*** Quorvel crashed. Report: ");
    put (fd, path);
    put (fd, "\n");
    put (STDERR_FILENO, "\n*** Quorvel crashed. Report: ");
    put (STDERR_FILENO, path);
    put (STDERR_FILENO, "\n");

    putBoth (fd, "Quorvel \xe2\x80\x94 crash report\n");
    putBoth (fd, "time (unix): ");
    putBoth (fd, decimal (now, num));
    putBoth (fd, "\n");
    // The header ends with its own line break, so none is added.
    putBoth (fd, g_header);
    putBoth (fd, "signal/code: ");
    putBoth (fd, decimal (signal, num));
    putBoth (fd, "\n");
    putBoth (fd, "project:     ");
    putBoth (fd, g_projectDir);
    putBoth (fd, "\nlast action: ");
    putBoth (fd, g_breadcrumb);
    putBoth (fd, "\nactive plugins: ");
    putBoth (fd, g_activePlugins);
    putBoth (fd, "\n");
    putLostMapReads (fd, now);
    putRescueSave (fd, now);
}

void handler (void* signalPtr)
{
    using namespace crash_detail;
    const int signal = (int) (juce::pointer_sized_int) signalPtr;

    // A bus error inside the engine's guarded read of a mapped audio file is no crash: the
    // read is abandoned and answers silence. The hook does not return in that case.
    if (signal == SIGBUS && g_jumpIfGuardedRead != nullptr)
        g_jumpIfGuardedRead();

    // Comes before the report is written, so that a save finishing in these two seconds is still
    // mentioned by putRescueSave.
    letRescueFinish (2000);
    const long long now = (long long) ::time (nullptr);

    char path[1400];
    buildReportPath (path, now, (long long) ::getpid());
    // Mode 0600 lets just the user's own account read the report.
    const int fd = ::open (path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    writeReport (fd, path, signal, now);
    putBoth (fd, "\n");
    putBoth (fd, "stack backtrace:\n");

    void* frames[96];
    const int count = ::backtrace (frames, 96);
    if (fd >= 0)
        ::backtrace_symbols_fd (frames, count, fd);
    ::backtrace_symbols_fd (frames, count, STDERR_FILENO);

    if (fd >= 0)
        ::close (fd);
}

void onTrap (int signal)
{
    ::signal (signal, SIG_DFL);
    // The crash handler type takes a pointer, so the signal number travels inside it and handler
    // casts it back. The kill below is needed because handler returns, and the program would
    // otherwise run on after the trap.
    handler ((void*) (juce::pointer_sized_int) signal);
    ::kill (::getpid(), SIGKILL);
}

// Waits until the saves asked for are done or the time is up. It returns at once when there is no
// pipe, and on the rescue thread itself, which would be waiting for its own work.
int letRescueFinish (int milliseconds)
{
    using namespace crash_detail;

    if (g_rescuePipe[1] < 0 || isRescueThread())
        return 0;

    const auto until = monotonicMs() + milliseconds;
    const bool onMain = isMainThread();

    while (monotonicMs() < until && g_rescueDone.load() < g_rescueAsked.load())
    {
        // Raised when the main thread is the one waiting here, so it can't do anything else, and a
        // copy is still outstanding.
        if (onMain && g_rescueCopied.load() < g_rescueAsked.load())
            g_messageThreadHeld.store (true);

        ::poll (nullptr, 0, 1);
    }

    return 0;
}

void putRescueSave (int fd, long long now)
{
    using namespace crash_detail;
    const auto savedAt = g_rescueSavedAt.load();

    // A save at 1000 is reported at 1090 as "90 s before"; at 1121 it is 121 seconds old and left
    // out.
    if (savedAt < 1 || now - savedAt > 120)
        return;

    char num[32];
    putBoth (fd, "unsaved work: saved ");
    putBoth (fd, decimal (now - savedAt, num));
    putBoth (fd, " s before | ");
    putBoth (fd, g_rescueSavedProject);
    putBoth (fd, "\n");
}

juce::File reportDir()
{
    auto value = tracktion::engine::environmentText ("QUORVEL_LOG_DIR", {});

    if (value.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state/Quorvel/logs");
}

void install (const juce::String& version, const juce::File& projectDir)
{
    copyBounded (g_version, version.toRawUTF8());

    if (projectDir != juce::File())
        copyBounded (g_projectDir, projectDir.getFullPathName().toRawUTF8());

    // Thirteen characters is the width of "signal/code: ", so the header lines up with the lines
    // writeReport adds.
    auto pad = [] (const char* label) { return juce::String (label).paddedRight (' ', 13); };
    juce::String header;
    header << pad ("version:") << version << "\n"
           << pad ("os:") << juce::SystemStats::getOperatingSystemName() << "\n"
           << pad ("device:") << juce::SystemStats::getDeviceDescription() << "\n"
           << pad ("cpu:") << juce::SystemStats::getCpuModel() << "\n"
           << pad ("juce:") << juce::SystemStats::getJUCEVersion() << "\n";
    copyBounded (g_header, header.toRawUTF8());

    auto dir = reportDir();
    // Made now, because the handler only opens the file and doesn't create folders.
    dir.createDirectory();
    copyBounded (g_reportDir, dir.getFullPathName().toRawUTF8());

    // Gives reports already in the folder the same owner-only mode that handler uses for new ones.
    for (auto& log : dir.findChildFiles (juce::File::findFiles, false, "crash-*.log"))
        ::chmod (log.getFullPathName().toRawUTF8(), 0600);

    juce::SystemStats::setApplicationCrashHandler (handler);

    // After the framework's handler, so that other bus errors still reach it.
    installLostFileMapHandler();

    struct sigaction current {};
    // Takes the trap signal only if nobody else has, so a handler set earlier stays in place.
    if (::sigaction (SIGTRAP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    {
        struct sigaction trap {};
        trap.sa_handler = onTrap;
        sigemptyset (&trap.sa_mask);
        trap.sa_flags = 0;
        ::sigaction (SIGTRAP, &trap, nullptr);
    }

    ::signal (SIGPIPE, SIG_IGN);
}

juce::File latestReport()
{
    juce::File newest;
    juce::Time newestTime;

    for (auto& f : reportDir().findChildFiles (juce::File::findFiles, false, "crash-*.log"))
    {
        auto t = f.getLastModificationTime();
        // The first file found is taken whatever its time; of two with equal times the earlier
        // found stays.
        if (newest == juce::File() || t > newestTime)
        {
            newest = f;
            newestTime = t;
        }
    }

    return newest;
}

juce::File ackFile()
{
    return dawpaths::settingsFolder().getChildFile ("crash-ack.txt");
}

juce::File unacknowledgedReport()
{
    auto report = latestReport();

    if (report == juce::File())
        return {};

    // Only the newest report is compared, by name, so acknowledging it also quiets the older ones.
    auto acked = ackFile().existsAsFile() ? tracktion::engine::outsideFileText (ackFile(), tracktion::engine::OutsideTextLimits::markerFile).trim() : juce::String();
    return acked == report.getFileName() ? juce::File() : report;
}

void markAcknowledged (const juce::File& report)
{
    // The settings folder may not exist yet when the first report is acknowledged.
    ackFile().getParentDirectory().createDirectory();
    wholefile::write (ackFile(), report.getFileName(), "\r\n");
}

} // namespace crashreport
