#pragma once

#include "daw/core/ExportOps.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/MixHearing.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine { class Plugin; }

namespace dawcore
{
    class Session;

    /** The session's export run: the export or the measure of the mix that renders in the
        background, on the run's own thread "daw-export" (a command's run) or on a worker the
        caller brings (`run`, the export window's errand). It borrows the edit's mutes, solos,
        launcher tracks and outputs for its renders and gives them back, cuts the master chain
        at its last limiter for a measure, writes the files, and answers through the session's
        host: the status lines (`status`, `warningStatus`, `phaseStatus`), the export window's
        outcome (`exportOutcome`) and the deferred reply (`exportAnswered`), on the message
        thread. A save asked for while the borrow is held is owed and written by the put-back.

        The request and the state are read and written by the message thread before a run and
        by the run's thread while it runs; the edit is touched only under the message-manager
        lock. */
    class ExportRun
    {
    public:
        explicit ExportRun (Session& session);
        /** A run still going is cancelled and waited for. */
        ~ExportRun();

        //==============================================================================
        /** What the next run renders: filled by the commands and the export window. A run
            moves the measure's parts out and clears the measure flag. */
        exportops::ExportRequest request;

        /** Set while a run renders; the run sets and clears it. */
        std::atomic<bool> running { false };
        /** Asks the run to stop at its next step. */
        std::atomic<bool> cancel { false };
        /** 0..1 while a run renders. */
        std::atomic<float> progress { 0.0f };

        /** What the run borrowed from the edit for its renders. */
        dawsession::ExportBorrow borrow;
        /** The master chain plug-in a measure cut, until it is uncut. */
        juce::ReferenceCountedObjectPtr<tracktion::engine::Plugin> measureCut;
        /** The edit had no unsaved change when the borrow was taken, and the count of user
            edits then (what a host's settling after the put-back compares with). */
        bool cleanAtStart = false;
        int userEditsAtStart = 0;

        /** The brain's request that waits for this run's answer (daw/core/brain/BrainEntry.h,
            `answerWhenDone`): called once with the run's reply, after the host's
            exportAnswered, unless the host took it there. Message thread. */
        std::function<void (const juce::var&)> answerWaiting;
        /** The number of the brain's request whose answer waits (-1: none, or a caller that has
            none), so that the brain giving up on it cancels the run (brainentry::abandon). */
        int answerWaitingRequest = -1;
        /** The request waiting for this run's answer, if one does, gets the reply; then none
            waits (what the host's exportAnswered and the run's own end both do). */
        void answer (const juce::var& reply);

        /** Test hook: called on the run's thread right after a measure cut the master chain. */
        std::function<void()> afterMeasureCutForTest;
        /** Test hook: called on the run's thread after the master render ("master", 0) and
            before each measured part ("part", its index). */
        std::function<void (const juce::String&, int)> stageForTest;
        /** Test hook: called on the run's thread right after it posted its answer, while its
            thread still runs. */
        std::function<void()> afterAnswerForTest;

        //==============================================================================
        /** The run's own thread, "daw-export": started anew for each run, it runs once. */
        juce::Thread& thread() noexcept;

        /** Starts the filled request on the run's thread, cancel and progress cleared; false
            when the thread still runs a run (one that has answered is waited for to end).
            Message thread. */
        bool start();
        /** Fills the request and starts it (start). */
        bool start (const exportops::ExportRequest& asked);

        /** A run renders or its thread still runs. Any thread. */
        bool inProgress() const;

        /** The whole run, on the calling worker thread: the range checked, the borrow taken,
            the master and its stems written (or the measure made), the borrow given back, the
            read-back, the status line, the export window's outcome and the reply. Returns at
            once when the session has no edit. */
        void run();

        //==============================================================================
        // The borrow (message thread, or under the message-manager lock)
        /** Takes the borrow: launcher tracks back to the arrangement, the clean state noted. */
        void takeBorrow();
        /** Records every audio track's mute and solo and clears the solos. */
        void recordTrackStates();
        /** Sounds the part's tracks alone; answers the part's tracks the user muted. */
        juce::StringArray isolatePart (const juce::StringArray& trackNames);
        /** Gives everything borrowed back (uncutting a cut master chain first), tells the host
            when the edit was clean at the start, and writes a save that was owed meanwhile,
            also when the run borrowed nothing. */
        void putBack();
        /** The master chain cut at its last limiter for a measure, and uncut. */
        void cutMasterChain();
        void uncutMasterChain();
        /** A copy of the master's chain description; void when it has none. */
        juce::var masterChainDescription() const;

        //==============================================================================
        // The settling after a put-back (daw/core/export/ExportSettle.cpp); message thread
        /** How long after a put-back a clean edit is kept clean, in milliseconds. */
        static constexpr juce::uint32 settleMs = 2500;
        /** The edit was clean when the borrow was taken and is handed back: for `settleMs` on
            the host's clock what the hand-back changes is counted before the edit's version now. */
        void noteHandedBack();
        /** One tick of the settling: any change since the hand-back (a user step, a co-edit, or
            one that counts neither, such as a property written without undo) ends it and stays;
            else the hand-back's own late updates are dispatched and the edit counts as clean
            again. It ends once its time is up. Nothing while none settles. */
        void tickSettle();
        /** When the settling ends on the host's clock (0: none settles), and the edit's version
            it compares with. */
        juce::uint32 settleUntilMs = 0;
        juce::int64 versionAtSettle = 0;

    private:
        class Worker;

        /** Run's thread: puts the borrow back under the lock, or posts it to the message thread
            when the lock cannot be had (the session is closing). */
        void putBackFromWorker();
        /** Posts the reply, and an export's outcome, to the host on the message thread. */
        void postAnswer (const juce::var& reply);
        void postOutcome (bool ok, const juce::String& message, const juce::File& file);

        /** The measure forms of a run (daw/core/export/ExportMeasure.cpp), run's thread. The
            pre-limiter measure answers its measure object, void when it did not run. */
        juce::var measureBeforeLimiter (const dawsession::RenderOptions& base, const juce::File& file, bool forExport);
        void hearStages (juce::DynamicObject& object, const dawsession::RenderOptions& base,
                         const dawsession::MixHearing& intoLimiter, bool limiterCut);
        void measureWholeMix (const dawsession::RenderOptions& base, const juce::File& file);
        void measureParts (const dawsession::RenderOptions& base, std::vector<dawsession::MeasurePart> parts);

        Session& session;
        std::unique_ptr<Worker> worker;
        /** Cleared when the run goes: what was posted to the message thread finds it gone. */
        std::shared_ptr<ExportRun*> alive;

        JUCE_DECLARE_NON_COPYABLE (ExportRun)
    };
}
