#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dawcore
{
    class Session;

    /** The brain's command requests on a session (daw/core/brain/BrainEntry.cpp): the two
        service requests, the guards in their order, the agent turn's undo grouping, the
        user's yes, the run by key and the answer with what the command changed. The session
        window's entry (daw/window/commands/) shows a tool line and a glow around each and
        asks in its own dialog; what it answers is made here. Message thread unless said. */
    namespace brainentry
    {
        using Reply = std::function<void (const juce::var&)>;

        /** Why the brain may not run the command, in order: an unknown key, a user-only
            control, the master's safety and the user's limiter tail, a take in progress
            (unless the key steers the deck the host shows), a chat app's call running (the
            remote rules, the user's yes left to the entry), and an export's file outside the
            project's folders and the user's export folder. Empty when it may run. */
        juce::String refusal (Session&, int commandId, const juce::String& key, const juce::var& args);

        /** What a command request meets before it runs: `refusal` (the guards, or
            "confirm_only" on a command that needs no yes) answers it; else the command joins
            the turn's undo step (the session's turn flag raised while it runs) and, when it
            needs the user's yes (`ask`, the flag lowered again while the user is asked),
            `confirmOnly` says the yes alone is asked for. */
        struct Admission
        {
            juce::String refusal;
            bool ask = false, confirmOnly = false;
        };

        /** The guards, the turn's undo step and the user's yes, in that order. */
        Admission admit (Session&, int commandId, const juce::String& key, const juce::var& args, int turn);

        /** The master chain as the guards read it (the user's limiter and what follows it);
            void without one. */
        juce::var masterChain (Session&);

        /** The command waits for the user's yes before it runs: it needs one, unless it is an
            export the user's settings let run unasked. */
        bool needsYes (Session&, const juce::String& key, const juce::var& args);

        /** The track renames not yet told to the brain, taken: [{"old", "new"}…], void for none.
            Any thread. */
        juce::var takePendingRenames (Session&);

        /** The renames ("renames") and the queued co-edits ("coedits", with what was sent of
            each) taken into the reply; answers the co-edits taken, in queue order. Any thread. */
        juce::StringArray takeRenamesAndCoeditsInto (Session&, juce::var& reply);

        /** How many co-edits wait in the queue. Any thread. */
        int queuedCoeditCount (Session&);

        /** A fresh snapshot built, stamped with the next "seq", stored for the brain and pushed
            reliably when the link is up, so that a reply naming its seq cannot overtake it:
            the host's own build when it has one (SessionHost::pushFreshSnapshot), else the
            session's (Session::snapshot). Nothing without an edit. */
        void pushFreshSnapshot (Session&);

        /** The "seq" of the snapshot stored for the brain (0 when none). */
        int storedSnapshotSeq (Session&);

        /** The answer of a command the brain ran: every track's clips (and the arranger's) in
            time order, the engine facts reported, a fresh snapshot pushed and its "snapshot_seq"
            named, a bare success's picture of what it changed ("now"), the renames and
            co-edits taken, and the command's own co-edits ("coedits_own": those it added to the
            queue, from `coeditsBefore` to `coeditsAfter`, less fact reports; a routing change
            as its object). */
        juce::var completeReply (Session&, const juce::String& key, const juce::var& args, const juce::var& commandReply,
                                 int coeditsBefore, int coeditsAfter);

        /** What a command the brain asked for answered, and the co-edit queue's lengths before
            and after it ran (`completeReply` names the command's own co-edits from them). */
        struct TurnRun
        {
            juce::var reply;
            int coeditsBefore = 0, coeditsAfter = 0;
        };

        /** Runs a command the brain asked for (`run`) as part of its turn `turn` (0: none): a
            chat turn's (and an approved plan's) live moves become steps of the turn's undo
            transaction (an Auto Mix or mix run keeps its levels out of the history and is taken
            back as a run), the transaction is noted as the turn's, and the session's turn flag
            is lowered. The session window runs its commands (Session::run) through it too. */
        TurnRun runInTurn (Session&, int turn, const std::function<juce::var()>& run);

        /** Runs a command the brain asked for, by key (Session::run), inside its turn's undo
            step (`runInTurn`), shown by the host as it starts and ends
            (SessionHost::brainCommandStarts), and answers `reply` with `completeReply`: at once,
            or once what it waits for has ended (`answerWhenDone`, noted under `requestNumber`).
            Nothing is answered once the session has gone. */
        void perform (Session&, const juce::String& key, const juce::var& args, int turn, int requestNumber, Reply reply);

        /** Hands the command's reply to `finish`: at once, or, when the command deferred it,
            once what it waits for has ended: a sound's render or a pack's archive ("deferred":
            "sound") under its ticket (SoundTickets::waiters, the request `requestNumber`, when
            not below 0, noted as waiting for it), an export or a measure ("deferred": true)
            once its files are written (ExportRun::answerWaiting, `requestNumber` noted as
            ExportRun::answerWaitingRequest). Answers whether the reply waits. */
        bool answerWhenDone (Session&, const juce::var& commandReply, int requestNumber, Reply finish);

        /** The brain stopped waiting for its request's deferred reply: an export's answer is
            dropped and the export cancelled (the status line says so), or a render it waited
            for is forgotten (SoundTickets::forgetRequest). False when the request waited for
            neither. */
        bool forgetDeferred (Session&, int requestNumber);

        /** The brain gave up on its request: its deferred reply is forgotten (`forgetDeferred`),
            else a question still put to the user for it is withdrawn from the host (SessionHost::questionWithdrawn) with the status line that
            nothing was run, and its answer, when it comes, runs nothing and replies nothing. */
        void abandon (Session&, int requestNumber);

        /** A reply's "ok" read as a boolean: true when absent (a void reply is a success). */
        bool replyOk (const juce::var& reply);

        /** The brain's routing.apply: its payload taken (mixapply::take) with the user's
            limiter tail on the master kept, then, on the message thread, a fresh snapshot
            pushed and `reply` answered {"ok": true} with the sends not placed; a payload that
            is no object is refused. The host shows it as it starts and before it is answered
            (SessionHost::brainRoutingStarts). */
        void applyRouting (Session&, const juce::var& args, int turn, Reply reply);

        /** The brain's coedits.take: `reply` answered at once {"ok": true} with the renames and
            the co-edits waiting (`takeRenamesAndCoeditsInto`). */
        void takeCoedits (Session&, const Reply& reply);

        /** One request of the brain on a session: routing.apply (`applyRouting`) and
            coedits.take (`takeCoedits`) answered at once; any other key guarded (`refusal`),
            then joining the turn's undo step, then, when it needs the user's yes, put to the
            host (`SessionHost::asksTheUser`, then `SessionHost::askForBrain`; else refused as
            having no window to ask in; "confirm_only" answers the yes alone; a chat app's
            command is answered at once with a ticket and the yes runs it later, as
            daw/core/brain/AppQuestion.h says), run by key (`perform`: a chat turn's live moves
            joining its step) and answered with `completeReply`, a deferred reply once what it
            waits for has ended (`answerWhenDone`). A refusal is shown by the host first
            (SessionHost::brainCommandRefused). `requestNumber` is the daw_request's id, which a
            question acknowledges first. The session window answers its requests through it
            too, showing them by those virtuals. Message thread. */
        void answer (Session&, const juce::String& key, const juce::var& args, int turn, int requestNumber, Reply reply);

        /** One request of the brain as its reader hears it, on the reader's thread (or the
            message thread): held while the project is held (the session's UserHand: the user's
            hand on a control, a while, and the recovery question until it is answered), refused
            (`UserHand::reopenedRefusal`) when the project was opened again with its
            recovered work meanwhile, else answered (`answer`) one message-loop turn later on the
            message thread; refused as the session closing when it has gone by then. */
        void request (Session&, const juce::String& key, const juce::var& args, int turn, int requestNumber, Reply reply);
    }
}
