#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The supervisor of the sidecar: an outside program that serves the device-chain engine
    over HTTP on 127.0.0.1 at a port it announces in its output. Clients acquire the
    supervisor while they want the sidecar and release it when done: the first acquisition
    starts it through "/bin/sh", the last release ends it (its whole process group). While
    it runs, the supervisor reads the port from the sidecar's log, keeps a heartbeat file
    fresh for it and restarts it, with a growing pause, when it dies.

    Clients only read `port` (0: no sidecar to reach). Nothing in the program acquires the
    supervisor, so by default no sidecar is ever started. */
class SidecarManager
{
public:
    /** Where the supervisor finds and puts things. */
    struct Places
    {
        /** The sidecar program ("pelvaron-sidecar" in the app root's "Resources"). */
        juce::File program;
        /** The sidecar's working folder (created before each launch of the program). */
        juce::File workingFolder;
        /** A developer's override: its trimmed content is a complete shell command. */
        juce::File overrideFile;
        /** The folder of the log and heartbeat files. */
        juce::File tempFolder;
    };

    /** How often the supervisor checks health, the reader looks for the port and the
        heartbeat file is rewritten (ms). */
    struct Periods
    {
        int supervisorMs = 3000;
        int readerMs = 100;
        int heartbeatMs = 1500;
    };

    /** The port that reads when no sidecar command was found. */
    static constexpr int portWithoutCommand = 8765;
    /** The most health checks skipped between two restarts. */
    static constexpr int longestCoolDown = 8;

    /** The process-wide supervisor on the real places, made on first use and shut down at
        process exit. */
    static SidecarManager& getInstance();

    /** The real places: the program beside the running executable's folder, the working
        folder and the override under ~/.local/share/Pelvaron, the system's temporary folder. */
    static Places defaultPlaces();

    SidecarManager (Places, Periods);
    /** Shuts the sidecar down (under the lock) when it still runs. */
    ~SidecarManager();

    /** Raises the count of acquisitions; the first one starts the sidecar. */
    void acquire();
    /** Lowers the count; the last release shuts the sidecar down. A release without an
        acquisition does nothing. */
    void release();

    /** The sidecar's loopback port; 0 while none is known. Read without the lock. */
    std::atomic<int> port { 0 };

    /** One health check, as the supervisor thread runs it every period: when the lock is
        free, a dead sidecar that should run is restarted once its cool-down has passed. */
    void healthCheck();

    /** What the supervisor holds now (under the lock). */
    struct Status
    {
        int references = 0, restarts = 0, backOff = 0, coolDown = 0;
        bool supervised = false, running = false;
        int processGroup = 0;       // the sidecar's process group; 0 without a process
        juce::File logFile, heartbeatFile;
    };
    Status status() const;

    /** Holds the lock for the caller's scope (what a long launch or shutdown does). */
    juce::ScopedLock holdLock() const   { return juce::ScopedLock (lock); }

    /** The shell text that runs the sidecar program: every value arrives as a positional
        argument ("$1" heartbeat, "$2" log, then the program and its arguments). */
    static const char* programScript();
    /** The shell text that runs the override's command ("$1" heartbeat, "$2" log, "$3"
        the command, run by eval). */
    static const char* overrideScript();

    class Process;
    class Worker;

private:
    const Places places;
    const Periods periods;

    juce::CriticalSection lock;
    int references = 0, restarts = 0, backOff = 0, coolDown = 0;
    bool launchedBefore = false, supervised = false;
    std::unique_ptr<Process> process;
    std::unique_ptr<Worker> reader, heartbeat, supervisor;
    juce::File logFile, heartbeatFile;

    /** Under the lock. */
    void launch();
    void startProcess();
    void shutdown();
    void stopHeartbeat();
    void stopReader();
    void deleteLog();

    JUCE_DECLARE_NON_COPYABLE (SidecarManager)
};
