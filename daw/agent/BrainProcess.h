#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace dawsession
{
    /** What starts the brain: an interpreter and script, or a packaged executable
        (binary is an empty file when there is none; a packaged brain always wins). */
    struct BrainCommand
    {
        juce::File python, server, binary;
    };

    /** Finds the brain for a project. Only the environment, the app root and a checkout
        above the executable are searched: never the working directory or anything near
        the project folder, whose contents the user may have downloaded. */
    BrainCommand resolveBrainCommand (const juce::File& projectFolder);

    /** A development checkout holding "orchestrator/daw_server.py", found upward from
        the given folder (default: the running executable's folder); empty when none. */
    juce::File findDevRepo (const juce::File& startFolder = {});

    /** The packaged brain next to the executable, or the override (file or folder);
        an override that holds no brain is returned as is so the start reports it. */
    juce::File bundledBrainBinary (const juce::File& executableFolder, const juce::String& overridePath);

    /** A /proc file whole (they report a size of 0, so they are read as a stream to the end);
        empty when it cannot be read, as when its process ends while it is read. */
    std::string readProcFile (const juce::File& file);
}

/** Owns one brain process: spawns it through /bin/sh with its output in brain.log,
    keeps the heartbeat file fresh and reads the listening line. */
class BrainProcess
{
public:
    /** A failed start is not retried for this long. */
    static constexpr juce::uint32 retryBackoffMs = 30000;
    static constexpr int handshakeLimitMs = 90000;
    static constexpr int heartbeatIntervalMs = 1000;
    /** After SIGTERM, the brain is killed when it has not ended within this long. */
    static constexpr int terminateGraceMs = 3000;

    BrainProcess();
    ~BrainProcess();

    /** Extra environment for the child (names must be shell identifiers, values non-empty). */
    juce::StringPairArray env { true };

    /** Asked every 50 ms while waiting for the handshake; true abandons the start. */
    std::function<bool()> shouldCancelStart;

    /** Starts the brain for the project unless a failure happened less than
        retryBackoffMs ago (then answers that failure again without trying). */
    bool ensureStarted (const juce::File& projectFolder, juce::String& error);

    bool start (const juce::File& python, const juce::File& server, const juce::File& projectFolder, juce::String& error);
    bool startBundled (const juce::File& binary, const juce::File& projectFolder, juce::String& error);
    bool launch (const juce::StringArray& command, const juce::File& projectFolder, juce::String& error);

    /** Port (> 0), -1 without a handshake, -2 when the start was cancelled. */
    int readHandshake (int timeoutMs, juce::String& tokenOut);

    void stop();

    bool isRunning();
    int getPort() const noexcept                    { return port; }
    const juce::String& getToken() const noexcept   { return token; }
    const juce::File& getLogFile() const noexcept   { return logFile; }
    const juce::File& getHeartbeatFile() const noexcept { return heartbeatFile; }
    int getLaunchCount() const noexcept             { return launchCount; }
    /** The brain's process id once it has handshaken (0 before, or when it was not found). */
    int getPid() const noexcept                     { return pid; }

    static juce::File logsDirectory();
    static juce::File failureLogFile();
    static juce::StringArray spawnArgv (const juce::StringArray& command, const juce::File& projectFolder,
                                        const juce::File& logFile, const juce::StringPairArray& env);
    static juce::String describeSpawn (const juce::StringArray& command, const juce::File& projectFolder,
                                       const juce::File& logFile, const juce::StringPairArray& env);

    static const char* const spawnScript;

private:
    class Heartbeat;

    void rotateLog();
    juce::String handshakeFailure (const juce::String& description);

    juce::ChildProcess process;
    juce::File logFile, heartbeatFile;
    std::unique_ptr<Heartbeat> heartbeat;
    juce::String token, lastFailure;
    int port = 0, launchCount = 0, exitCode = -1, pid = 0;
    bool exited = true;
    juce::uint32 failedAt = 0;

    JUCE_DECLARE_NON_COPYABLE (BrainProcess)
};
