#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>

/** The plug-in crash guard: a pedal file names the hosted plug-ins that are live, so that
    a session that ends while they run can be pinned on them at the next start. */
namespace dawguard
{
    struct GuardPaths
    {
        juce::File guardFolder;   // the settings folder
        juce::File logFolder;
    };

    GuardPaths defaultPaths();

    /** The pedal file ("plugin-guard.json") and the quarantine list ("plugin-quarantine.json"). */
    juce::File pedalFile (const GuardPaths&);
    juce::File quarantineFile (const GuardPaths&);

    struct StartupReport
    {
        bool crashed = false;
        juce::StringArray active, quarantined, lostFiles;
        juce::String rescuedProject;
    };

    /** The start-up check: a pedal left behind means the last session ended while the
        plug-ins it names were live. */
    StartupReport startupCheck (const GuardPaths&);

    /** The quarantined plug-in names; empty when the file is missing or unreadable. */
    juce::StringArray loadQuarantine (const GuardPaths&);

    extern StartupReport g_lastStartupReport;

    /** The start-up alert's text for a report; empty when there is nothing to report. */
    juce::String startupAlertText (const StartupReport&);

    /** Which hosted plug-ins each session window has live, keyed by the window's id. */
    class LivePluginRegistry
    {
    public:
        void set (const juce::String& windowId, const juce::StringArray& names);
        void remove (const juce::String& windowId);

        /** The union of all live names; writes the pedal when it changed since the last
            flush, or deletes it when nothing is live. */
        juce::StringArray flush (const GuardPaths&) const;

    private:
        mutable std::mutex lock;
        std::map<juce::String, juce::StringArray> live;
        mutable juce::StringArray lastFlushed;
        mutable bool flushedOnce = false;
    };

    extern LivePluginRegistry g_livePluginRegistry;

    /** Reads of a lost file map that the crash reporter's guard answered with zeros; never
        reset while the program runs. */
    extern std::atomic<unsigned int> g_foreignLostMapReads;
}
