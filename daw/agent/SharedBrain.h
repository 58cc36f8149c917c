#pragma once

#include "daw/agent/BrainClient.h"
#include "daw/agent/BrainProcess.h"

#include <functional>
#include <memory>
#include <vector>

/** The application's one brain process and the supervising connection that started it
    (it authenticates and then idles). Session windows each open their own connection to
    the port ensure() hands out. Destroying it (at normal exit) stops the brain. */
class SharedBrain
{
public:
    /** A failed start is answered with the same error, without trying, for this long. */
    static inline juce::uint32 backoffMs = BrainProcess::retryBackoffMs;
    /** A brain that died is started again at most this often within restartWindowMs. */
    static inline int restartsPerWindow = 3;
    static inline juce::uint32 restartWindowMs = 60000;

    static SharedBrain& instance();

    SharedBrain() = default;
    ~SharedBrain();

    /** Finds the running brain or starts one for the project: its port, or 0 with the
        error text saying why. The cancel test is asked every 50 ms during the start. */
    int ensure (const juce::File& projectFolder, const juce::StringPairArray& env, juce::String& error,
                juce::String& tokenOut, std::function<bool()> shouldCancel);

    /** Forgets the brain (stopping it) and any recorded failure: the next ensure starts afresh. */
    void discard();

    /** The brain process runs and the supervising connection holds a port. */
    bool isRunning();
    /** How many brain processes ensure has launched (for diagnostics). */
    int getStartCount() const noexcept          { return startCount; }
    /** The running brain's process (null when none); under the caller's care while used. */
    BrainProcess* getProcess() noexcept         { return process.get(); }

private:
    juce::CriticalSection lock;
    std::unique_ptr<BrainProcess> process;
    std::unique_ptr<BrainClient> client;
    juce::String lastFailure;
    juce::uint32 failedAt = 0;
    int startCount = 0;
    std::vector<juce::uint32> deaths;   // when the running brain was found dead, within the window

    void dropClient();

    JUCE_DECLARE_NON_COPYABLE (SharedBrain)
};
