#pragma once

#include "daw/plugins/PluginGuard.h"

/** The start-up crash check: a pedal left by the last run means it ended while the plug-ins
    it names were live. The newest crash log of that end decides: files a hosted plug-in
    lost shortly before the crash are reported and nobody is blamed; else each pedal
    plug-in that the crash stack names goes into quarantine. The pedal is deleted either
    way. Runs once, on the message thread, before any session window exists. */
namespace dawguard
{
    struct StartupReport
    {
        /** The last run left a pedal naming somebody: it did not end cleanly. */
        bool pedalFound = false;
        /** The pedal's names, in its order. */
        juce::StringArray suspects;
        /** The suspects this check quarantined, in the order of suspects. */
        juce::StringArray quarantined;
        /** One sentence per file a hosted plug-in lost shortly before the crash. */
        juce::StringArray lostFiles;
        /** The file unsaved work was rescued into, "the project" when unnamed, or empty;
            only set with lostFiles. */
        juce::String savedWorkIn;
    };

    StartupReport startupCheck (const GuardPaths&);

    /** The sentences of the crash log header's "lost file map: " lines whose read happened
        at most maxSeconds before the crash, in order, each once. */
    juce::StringArray lostFilesBeforeCrash (const juce::String& logText, int maxSeconds);

    /** The file name of the header's "unsaved work: saved " line, "the project" when it
        names none, or empty when there is no such line. */
    juce::String savedBeforeCrash (const juce::String& logText);

    /** The part of a crash log a suspect's name is looked for in: the text behind the first
        "stack backtrace:" (or the whole log without it), less the frame lines whose image
        is the program's own executable (named programFileName) or a system library. */
    juce::String backtraceToSearch (const juce::String& logText, const juce::String& programFileName);

    /** True when the text holds the name (ignoring case) with no ASCII letter right before
        or right after it. */
    bool namedAsWord (const juce::String& text, const juce::String& name);

    /** The file name of the program that crashed, for leaving its own frames out; empty
        means the running executable's. Tests set it. */
    extern juce::String g_programFileName;

    /** The report of this run's check, kept for the whole run. */
    extern StartupReport g_lastStartupReport;

    /** The start-up alert's text for a report; empty when there is nothing to tell. */
    juce::String startupAlertText (const StartupReport&);
}
