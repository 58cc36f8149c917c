#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <pthread.h>

/** The crash reporter: a plain-text crash log written when the process dies of a fatal
    signal. Everything the log needs is prepared in fixed buffers while the program runs;
    the handler only reads them, formats numbers by hand and writes with write(2), so it
    is safe inside a signal handler. The same text goes to the log file and to stderr. */
namespace crashreport
{
    // Text buffers, NUL-terminated UTF-8, written with copyBounded and read at crash time.
    extern char g_version[32];
    extern char g_header[2048];
    extern char g_reportDir[1024];
    extern char g_projectDir[1024];       // "(unset)" until a project folder is stored
    extern char g_breadcrumb[512];        // the last action, "(none)" at first
    extern char g_activePlugins[1024];    // live hosted plug-ins, "(none)" at first

    // Rescue hand-off state, shared with the rescue-save thread.
    extern int g_rescuePipe[2];
    extern pthread_t g_rescueThread;
    extern std::atomic<bool> g_rescueThreadKnown;
    extern std::atomic<int> g_rescueAsked, g_rescueCopied, g_rescueDone;
    extern std::atomic<bool> g_messageThreadHeld;
    extern std::atomic<unsigned int> g_unsavedEdits;
    extern std::atomic<long long> g_rescueSavedAt;
    extern char g_rescueSavedProject[512];

    // Hooks into the engine, null until the session wires them at start-up.
    /** Leaves the handler by a long jump when the faulting thread is inside an engine-guarded
        read of a mapped file; returns when it is not. */
    extern void (*g_jumpIfGuardedRead)();
    /** Names the hosted plug-in running on the calling thread: its identity and its two
        NUL-terminated name buffers (plug-in, track); false when none runs there. */
    extern bool (*g_hostedPluginOnThread) (unsigned long long& identity, const char*& pluginName, const char*& trackName);

    /** Copies a UTF-8 text into a fixed buffer, cut to fit without splitting a character,
        always terminated. */
    void copyBounded (char* dest, size_t destSize, const char* utf8);

    template <size_t N>
    void copyBounded (char (&dest)[N], const char* utf8) { copyBounded (dest, N, utf8); }

    /** Installs the handlers; called once at start-up. An empty folder keeps "(unset)". */
    void install (const juce::String& version, const juce::File& projectDir);

    /** QUORVEL_LOG_DIR when set and not empty, else ~/.local/state/Quorvel/logs. Not created. */
    juce::File reportDir();

    /** The crash handler; the argument carries the signal number. */
    void handler (void* signal);

    /** SIGTRAP: default action back, the report, then SIGKILL. */
    void onTrap (int signal);

    /** Waits up to the given time for a rescue that is under way; answers 0. */
    int letRescueFinish (int milliseconds);

    /** Writes the rescue line to fd (when not negative) and to stderr. */
    void putRescueSave (int fd, long long now);

    /** The newest "crash-*.log" in the log folder, or the empty file. */
    juce::File latestReport();

    /** The newest crash log unless the acknowledgement file names it; else the empty file. */
    juce::File unacknowledgedReport();

    /** "crash-ack.txt" in the settings folder. */
    juce::File ackFile();

    /** Records that the user has seen this report. */
    void markAcknowledged (const juce::File& report);

    /** The path of the crash log for a time and process id, built in a fixed buffer of
        1400 bytes; each piece stops when the path would pass 1399 characters. */
    void buildReportPath (char (&out)[1400], long long unixSeconds, long long pid);

    /** Writes the report for a signal to fd (when not negative) and stderr: every line
        but the backtrace. */
    void writeReport (int fd, const char* path, int signal, long long now);
}
