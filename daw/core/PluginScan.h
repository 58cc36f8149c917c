#pragma once

// The plug-in scan of a session: the jobs from the sources the preferences switch on, the
// worker thread that runs them through the framework's directory scanner, the 10 Hz poll that
// notices its end, cancelling, and the result line. The scan window's panel only shows it.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dawcore
{
    class Session;

    /** One scan of the known plug-in list at a time, on a thread of its own ("plugin scan"),
        polled at 10 Hz on the message thread until it ends. Everything but the worker runs on
        the message thread. */
    class PluginScan : private juce::Timer
    {
    public:
        PluginScan (juce::AudioPluginFormatManager&, juce::KnownPluginList&, const juce::File& pedalFile);
        /** A scan under way is stopped (`stop`). */
        ~PluginScan() override;

        /** A format and the folders its job scans. */
        struct Job
        {
            juce::AudioPluginFormat* format = nullptr;
            juce::FileSearchPath paths;
        };

        /** The scan's worker: the jobs (LV2 first, VST3 second) run one after the other through
            the framework's directory scanner, which keeps the pedal file around each file's scan. */
        class Worker : public juce::Thread
        {
        public:
            Worker (PluginScan& owner, bool rescanAll);
            ~Worker() override;
            void run() override;

            PluginScan* owner;
            std::vector<Job> jobs;
            bool rescanAll = false;
            juce::StringArray failedFiles;
        };

        /** Builds the jobs from the sources and starts the worker; nothing while one runs or
            when no source gives a job. With rescanAll the blacklist is cleared first. Whether a
            scan runs afterwards. */
        bool start (bool rescanAll);
        /** The thread stops after the file in hand, which is forgiven; `onCancel` runs (the
            engine's abort hook ends a file's wait). */
        void cancel();
        /** Ends a scan whose thread stopped: the blacklist's newcomers named as failed, the
            result line worded, `onFinished` told. */
        void finish();
        /** Stops a scan under way as a closed scan window does: cancelled, waited for up to
            10 s, the cancelled file forgiven when the thread ended; no result line. */
        void stop();
        bool isScanning() const noexcept            { return worker != nullptr; }

        /** Why a scan does not start: one runs already, or no source gives a job. */
        static juce::String alreadyRunningText();
        static juce::String nothingToScanText();
        /** The pedal file of the session's scans, in the user's own cache folder (the shared
            temporary folder would let another user hold or plant the fixed name first). */
        static juce::File sessionPedalFile();

        /** The snapshot's "plugin_scan" object: "scanning", and "summary" once a scan ended. */
        juce::var snapshotVar() const;

        /** The status line after a scan: its end, the counts, and the built-ins it left out. */
        static juce::String statusTextFor (bool cancelled, int plugins, int newCount, int failed, int skippedBuiltins);
        /** What follows the status line when files failed: " (failed: " and the first five file
            names, then how many more, and ")"; empty when none failed. */
        static juce::String failedNamesText (const juce::StringArray& failedFiles);
        /** The format name, ":" and the plug-in name. */
        static juce::String rowKey (const juce::PluginDescription&);
        /** The lines of the preferences' extra VST3 folders that are not blank. */
        static juce::StringArray extraFolders();

        /** Removes the system's own Audio Units from the known list; their count. */
        int pruneSystemUnits();
        /** Takes the cancelled file off the blacklist and out of `failed`. */
        void forgiveCancelledFile (juce::StringArray& failed);
        juce::AudioPluginFormat* findFormat (const juce::String& name) const;

        /** Runs when a scan is cancelled (the engine's abort hook), and when one ended. */
        std::function<void()> onCancel, onFinished;

        juce::AudioPluginFormatManager& formatManager;
        juce::KnownPluginList& knownList;
        const juce::File pedalFile;

        std::unique_ptr<Worker> worker;
        std::atomic<float> progress { 0.0f };
        /** Guards currentFile and cancelledFile, which the worker writes. */
        juce::CriticalSection scanLock;
        juce::String currentFile;
        juce::StringArray failedFiles;
        juce::String statusText;
        juce::StringArray keysBeforeScan;
        /** The blacklist as the scan found it: what it adds failed in this scan. */
        juce::StringArray blacklistBeforeScan;
        int skippedBuiltins = 0;
        juce::String cancelledFile;

    private:
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE (PluginScan)
    };

    /** The sessions' plug-in scans (daw/core/SessionPluginScan.cpp). Message thread. */
    namespace pluginscan
    {
        /** The session's scan over its engine's known list, made on first use, with its pedal in
            the user's cache folder and the engine's abort hook for a cancel. */
        PluginScan& of (Session&);
        /** Starts the session's scan (a deep one re-tests every file): empty once it runs, else
            why not (one already running, nothing to scan). */
        juce::String start (Session&, bool deep);
        /** Stops the session's scan and lets it go, as the session ends. */
        void release (Session&);
    }
}
