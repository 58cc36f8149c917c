#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace dawcore
{
    class Session;

    /** The session's housekeeping errands (daw/core/brain/Errands.h runs them on the errand
        thread, the brain up and caught up): the API key set or forgotten at the brain and the
        remote tool an outside chat application called. What they show goes through the
        session's host. */
    namespace housekeeping
    {
        /** The status line of a key saved. */
        juce::String apiKeySavedText();
        /** The words of a key kept in the file only the user can read. */
        juce::String apiKeyStoredText();
        /** What the preferences say of the session's key (BrainLinkState): not set (or the
            note in its place), refused by the service, else where the key in use comes from
            (this shell's environment or the file), with the note after it. Message thread. */
        juce::String apiKeyWords (Session&);

        /** The note the preferences show under the key (empty: none), set on the message
            thread; the host hears apiKeyChanged. Any thread. */
        void noteApiKey (Session&, const juce::String& note);

        /** "set_api_key" (`set`) or "clear_api_key": the typed key taken from the queue (it
            is kept nowhere once sent) and handed to the brain, or the brain asked to forget
            it; the brain's answer goes into the key state, its refusal or silence into the
            key's note and a warning. The errand thread, the brain up. */
        void runApiKey (Session&, bool set);
        /** The key errand could not reach the brain: the typed key is dropped and the note
            and a warning say so. */
        void apiKeyWithoutBrain (Session&);

        /** A key typed in the preferences handed to the errand "set_api_key" (`submitKey`:
            the note says it is being checked), or the key forgotten ("clear_api_key",
            `clearKey`). False while another errand runs: the typed key is dropped and the
            status line (offering a retry) says to try again after the run, as the note does
            for a key. Message thread. */
        bool submitKey (Session&, const juce::String& key);
        bool clearKey (Session&);

        /** "restore_stem": the stems a paste queued (ErrandQueues::restoreStems) restored at
            the brain as they were, the last answer handed to the host as a mix result
            ("pasted <track>", "pasted <n> tracks"); "idle" when none came back. The errand
            thread, the brain up. */
        void runRestoreStem (Session&);

        /** "console_park", a test errand: holds the errand thread until the session's park
            event is signalled, a stop is asked for, or `consoleParkMs` passed. */
        void runConsolePark (Session&);
        /** "console_park_deaf", a test errand standing for a stuck errand: holds the thread
            ErrandQueues::parkMs without looking at a stop, then notes the edit's audio track
            count in `deafParkSaw` (-1 without an edit). */
        void runConsoleParkDeaf (Session&);
        inline int consoleParkMs = 30000;
        inline std::atomic<int> deafParkSaw { 0 };

        /** How long the brain's tool list is awaited, and how long a tool's run may go
            without an answer. */
        inline int remoteToolListMs = 20000, remoteToolIdleMs = 900000;

        /** "mcp_tool": the waiting remote call (none: nothing) taken from the queue and run at
            the brain: "__list__" asks for its tools; any other runs as a turn of its own, its
            mix result applied through the host and its answer handed back as the tool's
            result. Every way out sets the call's result and signals it. The errand thread. */
        void runRemoteTool (Session&);
    }
}
