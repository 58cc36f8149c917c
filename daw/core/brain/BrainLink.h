#pragma once

#include "daw/agent/BrainClient.h"
#include "daw/core/BrainLinkState.h"
#include "daw/session/DawSaving.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

namespace dawcore
{
    class Session;

    /** A session's link to the brain: its own connection to the application's shared brain,
        bringing it up (start or find the brain, connect, authenticate, hello), the co-edit
        queue and its flush, and the stored snapshot's push. What it shows (the start's lines,
        a failure, the greeting's notices, moves a lost link interrupted) goes through the
        session's host; what the brain answers lands in the session's BrainLinkState.

        The bring-up and the flush wait for the brain: they run on the thread allowed to read
        the connection (the errand thread, or the message thread while no errand runs). What
        they hand to the message thread is posted with a weak reference to the link, so that
        nothing lands once the session is gone. */
    class BrainLink
    {
    public:
        explicit BrainLink (Session&);
        ~BrainLink();

        /** The session's own connection to the brain. */
        BrainClient& client() noexcept                          { return brainClient; }
        /** What the session keeps of the link (up or not, key state, stems, snapshot). */
        BrainLinkState& state() noexcept;

        /** The link is up: greeted, and the connection is neither closed nor known dead. */
        bool isUp() const;

        //==============================================================================
        // Bringing the brain up
        /** Makes the connection usable: starts or finds the shared brain for the project
            folder, connects and authenticates (a brain that refuses the connection is started
            afresh, once), greets it and asks what a lost link's run had landed. A connection
            that still works is kept. A reconnection first re-sends the co-edits. False, with
            the failure shown, when the brain could not be reached. The thread allowed to wait. */
        bool ensure();
        /** The greeting's parameters: the session's own (`ownGreeting`). */
        juce::var helloParams();
        /** The session's greeting (`greeting`) of the folder the brain works in for the edit
            open (Session::brainFolder): for the project's main edit, its stems from the folder
            while BrainLinkState::stemsFromFolder, and "unwritten" while it is a scratch folder;
            another edit of the project names neither. */
        juce::var ownGreeting();
        /** A greeting was answered: the brain has heard the stems came from the folder (a
            greeting that named them), so the next greeting names them no more. Any thread. */
        void helloHeard (const juce::var& sentParams);
        /** A greeting: role "daw" and the project the brain works in, "stems_from_folder" when
            its tracks were made from the folder's audio, "unwritten" when nothing of it is
            written yet (a scratch folder). */
        static juce::var greeting (const juce::File& project, bool stemsFromFolder, bool unwritten);
        /** Greets the brain again when a hello is owed (a scratch folder became a project);
            an unanswered greeting stays owed. The thread allowed to wait. */
        void greetIfOwed();
        /** Shows the greeting's notices (each "⚠ " and its text) through the host; any thread. */
        void sayNotices (const juce::var& notices);
        /** Shows a failed start, its first line only, through the host; any thread. */
        void postFailure (const juce::String& error);
        /** The brain's extra environment: PELVARON_CLOUD_URL from this process's environment
            (quotes taken off, empty counts as unset), else `cloudSetting`. */
        static juce::StringPairArray environment (const juce::String& cloudSetting);

        /** The brain is to hear a fresh hello before the next errand. */
        std::atomic<bool> helloOwed { false };

        //==============================================================================
        // The co-edit queue ("/api/<verb>?k=v&…"); any thread unless said otherwise
        /** Queues one co-edit; never merged or reordered. */
        void enqueue (const juce::String& url);
        /** The co-edits waiting. */
        juce::StringArray queued();
        /** Sends the queue as one "coedit" request under a new batch id; the batches sent
            earlier without an answer go again under their own ids. Unanswered, everything
            goes back in front. A host whose folder must first become a project holds them.
            The thread allowed to wait. */
        void flush (int limitMs);
        /** Returns unanswered co-edits to the front of the queue (capped at coeditCap,
            dropping the oldest). */
        void putBackInFront (juce::StringArray strings, std::vector<dawsession::CoeditSent> records);
        /** Writes the waiting co-edits into the brain folder's owed file; what could not be
            written goes back in front. */
        void parkQueued (const juce::File& brainFolder);
        /** The URL-unescaped value of a co-edit's key, or empty. */
        static juce::String coeditParam (const juce::String& url, const juce::String& key);
        /** The co-edit only reports engine facts (tempo map, loudness, a stem's facts). */
        static bool coeditIsFactReport (const juce::String& url);

        /** Guards the queue, its sent batches and the duck-hit ids (BrainLinkState::duckHitsFor). */
        juce::CriticalSection coeditLock;
        juce::StringArray coeditQueue;
        std::vector<dawsession::CoeditSent> coeditSent;
        /** A flush is waiting for the brain; a saved checkpoint asked for meanwhile is owed. */
        std::atomic<bool> flushInFlight { false }, checkpointOwed { false };

        //==============================================================================
        // The snapshot the brain holds of the edit
        /** Stores the snapshot that pushSnapshot sends; any thread. */
        void storeSnapshot (const juce::var& snapshot);
        /** Sends the stored snapshot as "edit_state": reliable waits for the socket, else it
            may be skipped (then it is owed while the link is up). Nothing when none is stored. */
        void pushSnapshot (bool reliable);

        //==============================================================================
        /** Runs the call on the message thread: at once when already there, else posted,
            doing nothing when the link (its session) is gone by then. */
        void onMessageThread (std::function<void (BrainLink&)> call);
        /** Posts the call to the message thread, even from there; nothing once the link is gone. */
        void later (std::function<void (BrainLink&)> call);
        /** The session the link belongs to. */
        Session& owner() noexcept                               { return session; }

    private:
        Session& session;
        BrainClient brainClient;
        juce::WeakReference<BrainLink> self;

        bool askedToExit();

        JUCE_DECLARE_WEAK_REFERENCEABLE (BrainLink)
        JUCE_DECLARE_NON_COPYABLE (BrainLink)
    };
}
