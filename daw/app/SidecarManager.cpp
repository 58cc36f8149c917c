#include "SidecarManager.h"

#include "daw/app/LostFileMapGuard.h"
#include "daw/app/SettingsPaths.h"
#include "engine/io/OutsideText.h"

#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

//==============================================================================
/** The sidecar's shell, started as the leader of a process group of its own so that
    ending it ends whatever the command started too. The leader is reaped only when it is
    dropped: until then its id (and so its group's) cannot be given to another process. */
class SidecarManager::Process
{
public:
    /** Starts the arguments (the first is the program's path) with the process's
        environment; false when it could not be started. */
    bool start (const juce::StringArray& arguments)
    {
        std::vector<std::string> texts;
        for (const auto& a : arguments)
            texts.push_back (a.toStdString());

        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back (t.data());
        argv.push_back (nullptr);

        posix_spawnattr_t attributes;
        if (::posix_spawnattr_init (&attributes) != 0)
            return false;

        ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup (&attributes, 0);

        // The program's own files (the project lock, devices, pipes) stay with it.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_addclosefrom_np (&actions, 3);

        pid_t child = 0;
        const auto failed = ::posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);
        ::posix_spawn_file_actions_destroy (&actions);
        ::posix_spawnattr_destroy (&attributes);

        if (failed != 0)
            return false;

        pid = child;
        return true;
    }

    /** Ends the whole group and waits up to 2000 ms for the leader. */
    ~Process()
    {
        if (pid <= 0)
            return;

        ::kill (-pid, SIGKILL);

        for (int waited = 0; waited < 2000; waited += 5)
        {
            const auto reaped = ::waitpid (pid, nullptr, WNOHANG);
            if (reaped == pid || reaped < 0)
                return;

            ::usleep (5000);
        }
    }

    /** True until the leader has ended (it stays unreaped). */
    bool isRunning() const
    {
        siginfo_t info {};
        if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return false;

        return info.si_pid == 0;
    }

    int group() const noexcept  { return pid; }

private:
    pid_t pid = -1;
};

//==============================================================================
/** One of the supervisor's threads: runs its step every period until asked to stop or
    until the step answers false. The full name stays on the thread object; the system
    gets what fits of it. */
class SidecarManager::Worker : public juce::Thread
{
public:
    Worker (const juce::String& name, int periodMs, bool waitFirst, std::function<bool()> step)
        : juce::Thread (name), period (periodMs), waitsFirst (waitFirst), body (std::move (step))
    {
    }

    ~Worker() override  { finish (2000); }

    /** Asks the thread to stop and waits for it up to the time given. */
    void finish (int timeoutMs)
    {
        signalThreadShouldExit();
        notify();
        stopThread (timeoutMs);
    }

private:
    const int period;
    const bool waitsFirst;
    std::function<bool()> body;

    void run() override
    {
        crashreport::setThreadName (getThreadName());

        if (waitsFirst)
            wait (period);

        while (! threadShouldExit())
        {
            if (! body())
                return;

            wait (period);
        }
    }
};

//==============================================================================
namespace sidecar_detail
{
    juce::String nowMs()
    {
        return juce::String (juce::Time::currentTimeMillis());
    }

    /** The port the log announces: the first finished announcement line whose value is a
        number above 0; 0 while there is none. A line still being written does not count,
        and a bad value does not hide a good one written after it. */
    int announcedPort (const juce::String& log)
    {
        static const juce::String marker ("PELVARON_LISTENING port=");

        for (int at = log.indexOf (marker); at >= 0; at = log.indexOf (at + 1, marker))
        {
            const auto start = at + marker.length();
            const auto end = log.indexOfChar (start, '\n');
            if (end < 0)
                break;

            const auto value = log.substring (start, end).trim();
            if (value.isNotEmpty() && value.containsOnly ("0123456789") && value.length() <= 9 && value.getIntValue() > 0)
                return value.getIntValue();
        }

        return 0;
    }
}

//==============================================================================
SidecarManager& SidecarManager::getInstance()
{
    static SidecarManager instance (defaultPlaces(), Periods {});
    return instance;
}

SidecarManager::Places SidecarManager::defaultPlaces()
{
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto pelvaron = dawpaths::applicationSupportFolder().getSiblingFile ("Pelvaron");

    Places p;
    p.program = executable.getParentDirectory().getSiblingFile ("Resources").getChildFile ("pelvaron-sidecar");
    p.workingFolder = pelvaron.getChildFile ("plugin-project");
    p.overrideFile = pelvaron.getChildFile ("sidecar-dev.cmd");
    p.tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    return p;
}

const char* SidecarManager::programScript()
{
    return "PELVARON_HEARTBEAT=\"$1\"; export PELVARON_HEARTBEAT; log=\"$2\"; shift 2; exec \"$@\" > \"$log\" 2>&1";
}

const char* SidecarManager::overrideScript()
{
    return "PELVARON_HEARTBEAT=\"$1\"; export PELVARON_HEARTBEAT; log=\"$2\"; shift 2; exec > \"$log\" 2>&1; eval \"$1\"";
}

SidecarManager::SidecarManager (Places where, Periods timing)
    : places (std::move (where)), periods (timing)
{
}

SidecarManager::~SidecarManager()
{
    const juce::ScopedLock sl (lock);
    shutdown();
}

void SidecarManager::acquire()
{
    const juce::ScopedLock sl (lock);

    if (references++ == 0)
        launch();
}

void SidecarManager::release()
{
    const juce::ScopedLock sl (lock);

    if (references <= 0)
        return;

    if (--references == 0)
        shutdown();
}

SidecarManager::Status SidecarManager::status() const
{
    const juce::ScopedLock sl (lock);
    Status s;
    s.references = references;
    s.restarts = restarts;
    s.backOff = backOff;
    s.coolDown = coolDown;
    s.supervised = supervised;
    s.running = process != nullptr && process->isRunning();
    s.processGroup = process != nullptr ? process->group() : 0;
    s.logFile = logFile;
    s.heartbeatFile = heartbeatFile;
    return s;
}

void SidecarManager::launch()
{
    startProcess();

    if (supervisor == nullptr)
    {
        supervisor = std::make_unique<Worker> ("pelvaron-supervisor", periods.supervisorMs, true,
                                               [this] { healthCheck(); return true; });
        supervisor->startThread();
    }
}

void SidecarManager::startProcess()
{
    // The command: the program in the app root, else the developer's override.
    juce::StringArray arguments { "/bin/sh", "-c" };
    const bool useProgram = places.program.existsAsFile();
    const auto overrideCommand = useProgram ? juce::String() : tracktion::engine::outsideFileText (places.overrideFile, tracktion::engine::OutsideTextLimits::markerFile).trim();

    if (! useProgram && overrideCommand.isEmpty())
    {
        supervised = false;
        port = portWithoutCommand;
        return;
    }

    supervised = true;
    // Only the first start in a process run asks for a fresh start.
    const bool fresh = ! launchedBefore;
    launchedBefore = true;

    logFile = places.tempFolder.getChildFile ("pelvaron-sidecar-" + sidecar_detail::nowMs() + ".log");
    logFile.deleteFile();
    heartbeatFile = logFile.withFileExtension ("hb");
    heartbeatFile.replaceWithText (sidecar_detail::nowMs());

    // Every value is an argument of the fixed script, never part of a shell text.
    if (useProgram)
    {
        places.workingFolder.createDirectory();
        arguments.addArray ({ programScript(), "quorvel-sidecar", heartbeatFile.getFullPathName(), logFile.getFullPathName(),
                              places.program.getFullPathName(), places.workingFolder.getFullPathName() });
        if (fresh)
            arguments.add ("--fresh");
    }
    else
    {
        arguments.addArray ({ overrideScript(), "quorvel-sidecar", heartbeatFile.getFullPathName(), logFile.getFullPathName(),
                              fresh ? overrideCommand : overrideCommand.replace (" --fresh", "") });
    }

    auto started = std::make_unique<Process>();

    if (! started->start (arguments))
    {
        port = 0;
        return;
    }

    process = std::move (started);

    reader = std::make_unique<Worker> ("pelvaron-sidecar", periods.readerMs, false, [this, log = logFile]
    {
        if (port.load() != 0)
            return false;

        const auto found = sidecar_detail::announcedPort (tracktion::engine::outsideFileText (log, tracktion::engine::OutsideTextLimits::logFile));
        if (found > 0)
        {
            port = found;
            return false;
        }

        return true;
    });
    reader->startThread();

    heartbeat = std::make_unique<Worker> ("pelvaron-heartbeat", periods.heartbeatMs, false, [beat = heartbeatFile]
    {
        beat.replaceWithText (sidecar_detail::nowMs());
        return true;
    });
    heartbeat->startThread();
}

void SidecarManager::healthCheck()
{
    const juce::ScopedTryLock tl (lock);
    if (! tl.isLocked())
        return;

    const bool running = process != nullptr && process->isRunning();

    if (running && references >= 1)
    {
        if (port.load() > 0)
            backOff = coolDown = 0;

        return;
    }

    if (references < 1 || ! supervised || running)
        return;

    if (coolDown > 0)
    {
        --coolDown;
        return;
    }

    ++restarts;
    ++backOff;
    port = 0;
    stopHeartbeat();
    stopReader();
    process.reset();
    deleteLog();
    startProcess();
    coolDown = juce::jmin (backOff, longestCoolDown);
}

void SidecarManager::stopHeartbeat()
{
    if (heartbeat != nullptr)
        heartbeat->finish (2000);

    heartbeat.reset();

    if (heartbeatFile != juce::File())
        heartbeatFile.deleteFile();

    heartbeatFile = juce::File();
}

void SidecarManager::stopReader()
{
    if (reader != nullptr)
        reader->finish (2000);

    reader.reset();
}

void SidecarManager::shutdown()
{
    if (supervisor != nullptr)
        supervisor->finish (3000);

    supervisor.reset();
    stopHeartbeat();
    supervised = false;
    process.reset();        // ends the whole group, waiting up to 2000 ms
    stopReader();
    deleteLog();
    port = 0;
}

void SidecarManager::deleteLog()
{
    if (logFile != juce::File())
        logFile.deleteFile();

    logFile = juce::File();
}
