#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The reference card's "Match": the brief the card made of the loaded reference becomes
        an agent run (agent.run), shown as the chat's turn. Message thread. */
    namespace referencematch
    {
        /** The line of a match refused while the engineer still works. */
        juce::String busyText();

        /** Starts the run: refused while an errand runs (the busy line as the host's chat
            refusal, the running turn left as it is); else the brief becomes the turn's message,
            the host shows the turn asked ("match reference", working), and agent.run starts
            it; a run that does not start ends the turn with its error (or "could not start
            the match"). True when the run started. */
        bool match (Session&, const juce::String& brief);
    }
}
