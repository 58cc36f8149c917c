#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawcore
{
    class Session;

    /** The "register" errand: every file a track plays as a stem registered with the brain
        ("import"), a duplicated or pasted stem given its source's device state
        ("copy_stem_state"). It takes every line queued (ErrandQueues::registerQueue) and ends
        with one summary; the brain's answers are taken by daw/core/brain/StemRegistry.h. */
    namespace stems
    {
        /** One queued registration as a line of eight fields: the file, the stem, its bus, the
            stem whose device state it copies, whether that copy may be skipped, how often it
            was put back, whether it replaces the stem, and where its clip starts. */
        juce::String registerLine (const juce::String& path, const juce::String& stemId, const juce::String& bus,
                                   const juce::String& copySource, bool optional, int retries, bool replace, double startS);

        /** Queues the registration of the file as the stem (registerLine, no retries yet): on
            the message thread the stem counts as registered so from now on
            (BrainLinkState::registeredStems), and while no errand runs the "register" errand
            starts (Session::startErrand; else the session timer starts it later; in a session
            no window holds, only on a brain that is up). Any thread. */
        void enqueueRegister (Session&, const juce::String& path, const juce::String& stemId, const juce::String& bus,
                              const juce::String& copySource, bool optional, bool replace, double startS);

        /** The file a track plays now (a render, a recorded take, a relinked file, a pad's
            file) registered with the brain as the stem `stemId` from `startS` on, routed to
            `bus`: queued (enqueueRegister) whatever shows the session. With `sourceOf`, the
            file becomes that lane's own source for the brain first (written on the lane) and
            the registration replaces the stem's earlier one. Every path that gives a track
            audio of the session's own making registers it here. Message thread. */
        void registerPlayedFile (Session&, const juce::File& file, const juce::String& stemId, const juce::String& bus,
                                 double startS, tracktion::engine::AudioTrack* sourceOf = nullptr);

        /** Starts the errand a stem waits for, while no errand runs: "register" while a
            registration or a track rename waits for the brain, else "restore_stem" while a
            pasted stem waits to be restored. False when none waits or it did not start.
            Message thread. */
        bool startWaiting (Session&);

        /** Runs the queued registrations one by one. A large file is waited on in slices
            while the brain stays connected; a line the brain went away from without an answer
            goes back first (at most three times) and ends the errand; a refused one is noted
            in the feed. The last device-state copy's answer is taken as the mix result, else
            the summary goes to the status line. The errand thread, the brain up. */
        void runRegister (Session&);

        /** One wait for an "import" answer (the errand waits again in slices of it), and the
            longest wait for one import. */
        inline int importReplyWaitMs = 120000;
        inline int longestImportWaitMs = 1800000;
    }
}
