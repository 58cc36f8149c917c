#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

/** The plug-in crash guard's files. The pedal ("plugin-guard.json") names the hosted
    plug-ins live in any session window, so that a run that ends while they are live can be
    pinned on them at the next start; the quarantine list ("plugin-quarantine.json") names
    the plug-ins the engine must not load. Both are single-line JSON in the guard folder and
    fail silently: an unreadable file reads as empty, a failed write is not reported.
    Everything here runs on the message thread. */
namespace dawguard
{
    /** The guard folder (the settings folder) and the crash reporter's log folder. */
    struct GuardPaths
    {
        juce::File guardDir;
        juce::File logDir;
    };

    /** The folders as the program uses them, or a copy of *g_pathsForConsole when that is
        set. Creates nothing; not cached. */
    GuardPaths defaultPaths();

    /** When not null, defaultPaths answers a copy of what it points to. */
    extern const GuardPaths* g_pathsForConsole;

    /** When set, stamping the pedal before a load tells it the names it stamped. */
    extern std::function<void (const juce::StringArray&)> g_preloadStampObserver;

    juce::File pedalFile (const GuardPaths&);
    juce::File quarantineFile (const GuardPaths&);

    //==============================================================================
    /** The pedal's names: each "plugins" element as text, trimmed, blanks skipped, the
        first of each exact text kept. Nothing for a missing or malformed pedal or one that
        names nobody. */
    std::optional<juce::StringArray> readPedal (const GuardPaths&);

    /** Writes the pedal ({"dirty": true, "plugins": [...]}, one line), creating the guard
        folder when missing. A failed write is ignored. */
    void writePedal (const GuardPaths&, const juce::StringArray& names);

    //==============================================================================
    /** The quarantine list as stored: each array element as text, untrimmed, duplicates
        kept; empty for a missing file or anything but an array. */
    juce::StringArray loadQuarantine (const GuardPaths&);

    /** Writes the list as given, creating the guard folder when missing. */
    void saveQuarantine (const GuardPaths&, const juce::StringArray& names);

    /** Appends the name unless the list holds it ignoring case; writes the list either way. */
    void quarantineAdd (const GuardPaths&, const juce::String& name);

    /** Removes every entry equal to the name ignoring case; writes the list either way. */
    void quarantineRemove (const GuardPaths&, const juce::String& name);

    bool isQuarantined (const GuardPaths&, const juce::String& name);

    //==============================================================================
    /** "plugin-editors-open.json": the plug-ins whose own editor windows are open in this
        run, written as they open and close and deleted when none is. A run that ends with
        the file still there ended while those editors were open. */
    juce::File openEditorsFile (const GuardPaths&);

    /** "plugin-editor-crashes.json": the plug-ins whose editor was open when a run ended
        without closing it. Before such an editor opens again the user is asked. */
    juce::File editorCrashesFile (const GuardPaths&);

    /** While it lives, the plug-in's own editor counts as open in the open-editors file
        (several marks of one name count once). Message thread. */
    class OpenEditorMark
    {
    public:
        OpenEditorMark (const GuardPaths&, const juce::String& name);
        ~OpenEditorMark();

    private:
        GuardPaths paths;
        juce::String name;

        JUCE_DECLARE_NON_COPYABLE (OpenEditorMark)
    };

    /** At a clean end that skips the windows' teardown (SIGTERM): the open-editors file goes,
        so that the editors open then are not taken for ones that crashed the program. */
    void forgetOpenEditorMarks (const GuardPaths&);

    /** At start, before any window: the names a left-over open-editors file holds go onto
        the editor-crash list, and the file goes. Answers those names. */
    juce::StringArray takeEditorsLeftOpen (const GuardPaths&);

    /** Whether the plug-in's editor was open when an earlier run ended (ignoring case). */
    bool editorCrashedBefore (const GuardPaths&, const juce::String& name);

    /** Takes the plug-in off the editor-crash list (the user chose to open it again). */
    void forgiveEditor (const GuardPaths&, const juce::String& name);

    //==============================================================================
    /** Which hosted plug-ins each session window has live, keyed by the window's pedal key.
        Message thread only; no lock. */
    class LivePluginRegistry
    {
    public:
        /** Replaces the key's names; empty names remove the entry. Does not flush. */
        void set (const juce::String& key, const juce::StringArray& names);

        /** Removes the key's entry, if any. Does not flush. */
        void remove (const juce::String& key);

        /** Brings the pedal in line with the union of all entries (ascending key order,
            each name once): writes it, or deletes it for an empty union. After the first
            flush of the run an unchanged union leaves the file alone. Answers the union. */
        juce::StringArray flush (const GuardPaths&) const;

        /** The entry of a key; empty when it has none. */
        juce::StringArray namesOf (const juce::String& key) const;

    private:
        std::map<juce::String, juce::StringArray> live;
        mutable juce::StringArray lastWritten;
        mutable bool written = false;
    };

    extern LivePluginRegistry g_livePluginRegistry;

    /** Writes the crash log's active plug-ins: the names joined by ", ", or "(none)". The
        crash handler may read the buffer at any moment: the text is always terminated and
        the buffer's last byte stays zero. */
    void setActivePlugins (const juce::StringArray& names);

    /** Reads of a lost file map that the crash reporter's guard answered with zeros; never
        reset while the program runs. */
    extern std::atomic<unsigned int> g_foreignLostMapReads;
}
