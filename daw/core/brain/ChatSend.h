#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the user's chat sends to the brain besides a turn: an aside while an agent turn
        runs ("chat_async", waiting in Session::chatWaits() for its answer), and the choices of
        how the next message goes (the model and its effort, fast output, the mode), stored in
        the preferences. Message thread, but for `asideAnswered`. */
    namespace chatsend
    {
        /** How an aside asks to be answered; what the composer chose. */
        struct Choice
        {
            juce::String model, effort;
            bool fast = false;
        };

        /** Sends the message to the brain as an aside ("chat_async": its chat id, the message,
            the active chat session's id, then the choice's model, effort and fast output, the
            last only for a model that has it), noted as waiting for its answer under the next
            chat id. False when the link to the brain is down (no id is used then) or the send
            failed (the id waits no more). */
        bool sendAside (Session&, const juce::String& message, const Choice* choice);

        /** The answer of the aside of that id arrived: true when it waited (it waits no
            more), false when it was dropped or never sent by this session. Any thread. */
        bool asideAnswered (Session&, const juce::String& chatId);

        /** The model and the effort of the next message: stored in the preferences and their
            file, and told to the brain ("set_llm" with "model" and "reasoning"). */
        void chooseLlm (Session&, const juce::String& model, const juce::String& effort);

        /** Fast output for the next message, stored in the preferences and their file;
            answers what the status line says of it. */
        juce::String chooseFast (bool fast);

        /** The mode of the next message (agent, else ask), stored in the preferences and their file. */
        void chooseAgentMode (bool agentMode);
    }
}
