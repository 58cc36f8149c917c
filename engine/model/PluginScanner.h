#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tracktion::engine
{
class PluginManager;

/** The engine's scanner for its known-plug-in list.

    When the engine's behaviour allows it, each VST3 file is scanned in a child copy of the
    program (the plug-in manager's scanner executable, started with "--PluginScan:" and a
    pipe name), so that a plug-in that crashes or hangs while it is being scanned only takes
    the child down. A file whose scan fails (the child dies, answers an error, or answers
    nothing within the time limit) or whose reply is not one the child gives (cut short,
    oversized, garbage, about another file) is reported as failed, and the list puts it on its
    blacklist; the next file starts a new child. LV2 descriptions are read from the
    plug-ins' data files without running plug-in code, so LV2 is scanned in process. */
class PluginScanner final : public juce::KnownPluginList::CustomScanner
{
public:
    explicit PluginScanner (PluginManager&);
    ~PluginScanner() override;

    bool findPluginTypesFor (juce::AudioPluginFormat&, juce::OwnedArray<juce::PluginDescription>&,
                             const juce::String& fileOrIdentifier) override;

    /** Ends the child process. */
    void scanFinished() override;

    /** Gives up the file being waited for and ends the child at once. Any thread. */
    void abort();

    /** The ids of this process's live children whose command line carries the scanner
        child's mark. */
    static juce::Array<int> findScannerChildren();
    /** A process's command line, its arguments joined by spaces (from /proc). */
    static juce::String commandLineOfProcess (int pid);

    /** Whether a format's files are scanned in the child. */
    bool scansOutOfProcess (const juce::AudioPluginFormat&) const;

private:
    class Coordinator;

    PluginManager& manager;
    std::unique_ptr<Coordinator> coordinator;
    std::atomic<bool> abortRequested { false };
    int childPid = 0;

    bool scanInChild (juce::AudioPluginFormat&, juce::OwnedArray<juce::PluginDescription>&, const juce::String&);
    bool ensureChild();
    bool childHasEnded() const;
    void endChild();

    JUCE_DECLARE_NON_COPYABLE (PluginScanner)
};

} // namespace tracktion::engine
