#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dawcore
{
    class Session;

    /** A chat app's command that needs the user's yes (daw/core/brain/AppQuestion.cpp): the
        app is answered at once with a ticket, so that its own time limit is never met and the
        remote session goes on; the user's answer later runs the command (or not) through the
        session's command path, and the app reads the outcome under its ticket (get_project's
        "user_answers"). The session window puts the question in a dialog of its own, a session
        no window holds puts it to its host (brainentry::answer); both answer it here.
        Message thread. */
    namespace appquestion
    {
        /** How the user answered the question. */
        enum class Answer { declined = 0, yes = 1, remoteOff = 2 };

        /** One question for a chat app: its ticket and who asks ("“<app>”", or "A chat app"). */
        struct Question
        {
            juce::String ticket, asker, appId;
            /** Set when the question is not put: another app's question waits for the user. */
            juce::String refusal;
        };

        /** A command that needs the user's yes is a chat app's: a remote tool call runs and
            the command asks for more than the yes alone. */
        bool isForApp (Session&, bool confirmOnly);

        /** Opens the app's question: refused while another app's question waits (one at a
            time: no app buries the user under questions); else a ticket is opened and `reply`
            answered with it at once ({"ok", "waiting_for_user", "ticket", "note"}). */
        Question open (const juce::String& key, const std::function<void (const juce::var&)>& reply);

        /** The question as put for the app: one that begins "The agent " names the app. */
        juce::String text (const Question&, const juce::String& question);

        /** The user's answer: a yes runs the command by key as one undo step named after it (as
            a remote run_command does: remotetools::runAsOneStep) and settles the ticket with its
            outcome, "done" or "refused" (an export or a sound once it has ended); a no settles it
            "declined"; `remoteOff` declines it and turns remote MCP off. The status line says
            what became of it and whether the app will read it. */
        void answer (Session&, const Question&, const juce::String& key, const juce::var& args, Answer);

        /** The session went before the user answered: the ticket is declined. */
        void lapsed (const Question&);
    }
}
