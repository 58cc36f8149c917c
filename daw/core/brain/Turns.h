#pragma once

#include "daw/core/brain/TurnInputs.h"

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The assistant's turns as the session's own errands (daw/core/brain/Turns.cpp): a run,
        a chat, an advice, Auto Mix and an approved plan, and the undo that takes a run back.
        The errand thread sends the turn's request built from the session's TurnInputs, says
        the turn's working line, waits for the turn's end, closes the turn in the undo gate
        once the user's hand has left the controls, and hands the end to the host
        (SessionHost::turnEvent: the Engineer feed's rows) and takes its mix result;
        a rejected, failed or stopped turn says so on the status line. */
    namespace turns
    {
        /** The errands that are the assistant's turns: "run", "chat", "advise", "automix" and
            "apply_plan". */
        bool isTurn (const juce::String& errand);

        /** The parameters of the turn's request, in the order the brain reads them. */
        juce::var requestParams (const juce::String& errand, const TurnInputs& inputs);

        /** Runs the turn errand on the errand thread, the brain up and greeted. */
        void run (Session&, const juce::String& errand);

        /** A turn errand's end that landed: handed to the host (SessionHost::turnEvent, phase
            "landed", with the message and the Auto Mix brief of `inputs`), then an applied
            plan's outcome said and the plan let go, and the end's mix result taken
            (`mixOfEnd`, mixapply::take): a chat's and a plan's on the message thread behind
            what the host posted, the others here. Part of `run`; any thread. */
        void land (Session&, const juce::String& errand, const juce::var& end, const TurnInputs& inputs);

        /** Takes a run back through the brain (the "undo" errand: the run of the session's
            TurnInputs::undoGesture, else the brain's last): the brain's answer said as one
            line, the run's newest mark let go of (a refused or failed one no longer offered to
            Edit > Undo), and the answer handed to the host. The errand thread. */
        void undo (Session&);

        /** The brain's commands (its daw_requests) run on the session
            (brainentry::request: held while the project is held, then one message-loop turn
            later): a command of a brain turn joins that turn's undo step in the session's
            gate, and its reply goes back to the brain; a request it gave up on is let go
            (brainentry::abandon). Session::open installs it; the session window installs it
            on its own session. */
        void answerBrainRequests (Session&);

        /** The one line an undo's answer reads as. */
        juce::String undoLine (const juce::var& answer);

        /** What a landed turn's end carries into the edit: whether it is a mix result to take
            (`mixapply::take`) and the summary it is taken with. */
        struct EndMix
        {
            bool applies = false;
            juce::String summary;
        };

        /** The mix result the end of the turn errand `turn` carries: a chat's when it says a
            mix ("applied"), an approved plan's always ("applied", "partly applied" when a step
            failed, noting a mix changed since the advice), an Auto Mix's that ran (its summary),
            a run's unless it only chats ("mix applied"); an advice's never. The session takes it as
            the turn lands, after the host was handed the end (SessionHost::turnEvent). */
        EndMix mixOfEnd (const juce::String& turn, const juce::var& end);

        /** Whether a failed request is worth trying again: its "retryable", else the client's
            last error's. */
        bool retryHelps (Session&, const juce::var& reply);

        /** A cancelled run that never wound down: the brain is stopped and its shared process
            discarded (the next errand starts it afresh), and the host is told; false when no
            cancel expired. The errand thread. */
        bool restartAfterExpiredCancel (Session&);
    }
}
