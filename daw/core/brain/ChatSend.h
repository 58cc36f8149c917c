#pragma once

#include "daw/snapshot/AgentPictures.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** What the user's chat sends to the brain: a message that starts a chat turn, a retry and
        a plan approved from the feed (the errands "chat" and "apply_plan"), an aside while an
        agent turn runs ("chat_async", waiting in Session::chatWaits() for its answer), and the
        choices of how the next message goes (the model and its effort, fast output, the mode),
        stored in the preferences. What the chat shows of it goes through the host's chat calls
        (SessionHost::chatTurnBegins, chatRefused, chatNotice, chatPicturesKept). Message
        thread, but for `asideAnswered`. */
    namespace chatsend
    {
        /** How an aside asks to be answered; what the composer chose. */
        struct Choice
        {
            juce::String model, effort;
            bool fast = false;
        };

        /** A message the user sends the engineer: its text, whether it is for the agent (else
            it only asks), the composer's choice of model (null: the session's) and the
            pictures attached to it, as the picture cache prepared them. */
        struct Message
        {
            juce::String text;
            bool agent = true;
            const Choice* choice = nullptr;
            std::vector<agentpictures::Prepared> pictures;
        };

        /** The line of a message refused while an errand holds the brain. */
        juce::String busyText();
        /** The line of an aside the brain could not be reached for. */
        juce::String unreachableText();

        /** Sends the message: an aside while an agent turn runs (`aside`); refused while
            another errand holds the brain (the busy line, the turn closed, the text given back);
            else a chat turn: the message kept for a retry in its mode, its pictures moved into
            the project (`takePictures`), the model of the choice, the host's working line, and
            the errand "chat" started (refused as above when it cannot start). */
        void send (Session&, const Message&);

        /** Sends a message again as a chat turn: `message` in its mode, or (empty) the last
            turn's message in its mode with its pictures still on disk; an aside while an agent
            turn runs. False when there is nothing to retry (said) or it was refused as busy. */
        bool retry (Session&, const juce::String& message, bool askMode, const Choice* choice);

        /** Applies a plan the feed previewed: its steps as the errand "apply_plan" ("applying…"),
            else, when it has none, `text` sent as an agent chat; with neither, the preview
            expired (said; true). False when an errand holds the brain or the turn could not
            start (the busy line). */
        bool applyPlan (Session&, const juce::var& plan, const juce::String& text, const Choice* choice);

        /** Moves the message's pictures from the picture cache into the chats folder's
            attachments (a scratch folder made a project first): the session's turn pictures
            are the moved ones, a picture that could not move said as the host's chat notice
            and left out, the kept ones handed to the host (`chatPicturesKept`), remembered
            with the message and the cache trimmed. No pictures: none go with the turn. */
        void takePictures (Session&, const juce::String& message, const std::vector<agentpictures::Prepared>& pictures);

        /** Sends the message as an aside (`sendAside`, the host's `chatAsideGoes` first); the
            brain out of reach said as the host's chat notice. */
        void aside (Session&, const juce::String& message, const Choice* choice);

        /** The brain's chat events the session keeps (any thread: the one reading the
            brain): an aside's answer ("chat_async_done"), taken when it waited, its spend
            booked and its line handed to the host (`chatAsideAnswered`); and a turn's end
            ("chat_done", "run_done", "run_failed"): its spend booked on the active chat
            session (the host's `chatSpendBooked`) and the key the brain reports noted
            (BrainLinkState's `apiKeySet` and `apiKeyRefused`, the host's `apiKeyChanged`).
            Both on the message thread, while the session lives; an event said as a line
            (`eventLine`) goes to the host's status line (`warningStatus` for a state the brain
            could not save; the brain's state also to the log); an edit the brain would not open
            while a run went on ("open_edit_refused") is kept (Session::deferredEditDir) and
            said on the host's status bar (`deferredEditText`). What the chat shows as it comes
            (a turn's progress "chat_progress", the measured change "turn_delta", a run's
            progress "run_progress", and a turn's end before its spend is booked) is handed to
            the host's `brainEventShown` on the message thread.
            False for other events and for an answer dropped or never sent by this session. */
        bool heard (Session&, const juce::var& event);

        /** How long the drain after an errand waits for the asides' answers, and in what
            slices; and how long an aside waits for its answer before it is given up. */
        inline int drainMs = 2000, drainSliceMs = 250;
        inline juce::uint32 lostMs = 120000;

        /** Gives up the asides that waited longer than `lostMs` at `now` (a millisecond
            counter's reading; the session window passes its timer's clock), or all of them
            when the link is down, saying "I lost that answer" once as the host's chat notice
            (at once on the message thread, else posted to it): true when one was given up.
            Any thread. */
        bool dropLostAsides (Session&, juce::uint32 now = juce::Time::getMillisecondCounter());

        /** How long after the start of one "drain_chat" errand a clock starts the next. */
        inline juce::uint32 drainGapMs = 500;

        /** A clock's look at the asides between errands (the session window's timer, the
            clock of a session no window holds): the lost ones given up at `now`
            (`dropLostAsides`); then, while others still wait, the link is up, no errand runs
            and `drainGapMs` have passed since `lastDrainAt`, the errand "drain_chat" started
            (the session's `startErrand`), `lastDrainAt` set to `now`; nothing else reads the
            brain's answers then. True when it was started. Message thread. */
        bool pumpAsides (Session&, juce::uint32 now, juce::uint32& lastDrainAt);

        /** Gives up the lost asides (`dropLostAsides`), then reads the brain's answers to the
            asides that still wait (`heard` takes each), while
            the link is up and the errand thread is not asked to stop, `drainMs` at most: the
            brain answers an aside sent during a turn once the turn has ended, when nothing else
            reads. The errand thread, after each errand (Errands::drainingAsides set meanwhile). */
        void drainAsides (Session&);

        /** The session hears the brain's chat events itself (`heard`): Session::open installs
            it, and the session window on its own session (it shows them through
            SessionHost::brainEventShown). */
        void listen (Session&);

        /** The status line of a brain's event that is said as one: a stage of Auto Mix or of
            a stem split ("automix_stage", "separation_stage": "Auto Mix: " or "Stem split: ",
            the stage and its detail), or the brain's own state ("brain_state": saved again, or
            what it could not save); empty for any other event. */
        juce::String eventLine (const juce::var& event);

        /** The status bar's line of an edit the brain would not open while a run went on. */
        juce::String deferredEditText();

        /** Books a turn's spend on the active chat session in the host's chat folder (else
            the project's), the host's `chatSpendBooked` told; false when nothing was booked. */
        bool bookSpend (Session&, double costUsd);

        /** Sends the message to the brain as an aside ("chat_async": its chat id, the message,
            the active chat session's id, then the model, effort and fast output of the choice,
            else of the session's choice, fast only for a model that has it), noted as waiting for its answer under the next
            chat id. False when the link to the brain is down (no id is used then) or the send
            failed (the id waits no more). */
        bool sendAside (Session&, const juce::String& message, const Choice* choice);

        /** The answer of the aside of that id arrived: true when it waited (it waits no
            more), false when it was dropped or never sent by this session. Any thread. */
        bool asideAnswered (Session&, const juce::String& chatId);

        /** The model and the effort of the next message: the session's choice
            (Session::modelChoice), stored in the preferences and their file, and told to the
            brain ("set_llm" with "model" and "reasoning"). A model outside the table is no
            choice (false, nothing changes). */
        bool chooseLlm (Session&, const juce::String& model, const juce::String& effort);

        /** Fast output for the next message: the session's choice, stored in the preferences
            and their file; answers what the status line says of it. */
        juce::String chooseFast (Session&, bool fast);

        /** The mode of the next message (agent, else ask): the session's choice, stored in the
            preferences and their file. */
        void chooseAgentMode (Session&, bool agentMode);

        /** The asides' answers still to come are dropped (a cancel, another edit opened): none
            waits any more, and when some did, the host says `note` where it shows the chat
            (SessionHost::asidesDropped; nothing for an empty note). True when some waited.
            The window's dropSideAnswers forwards here. Any thread. */
        bool dropAsides (Session&, const juce::String& note);
    }
}
