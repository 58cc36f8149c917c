#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What a remote caller (a chat application over MCP, or a brain tool it called) may run
        on a session, and the words of each refusal. Recording, the screen, this computer's
        audio and MIDI settings, other projects and the engineer's own model stay with the user
        in the app. Message thread. */
    namespace remoteguards
    {
        /** Whether the key is outside the denied command families and keys (compared
            case-sensitively; an empty key is denied). */
        bool commandAllowed (const juce::String& key);

        /** Why a remote caller may not run the command, in order: an unknown key, a denied
            one (also agent.run, agent.auto_mix and agent.advise), a path outside the project's
            folders, a command that needs the user's yes (not asked when `fromBrain`: the
            brain's entry puts it to the user itself); empty when it may run. */
        juce::String commandRefusal (Session&, const juce::String& key, const juce::var& args, bool fromBrain);

        /** What refuses a remote command run on the session, in order: another chat app's call
            running, the engineer at work, an unknown key, a user-only control, commandRefusal,
            the master's safety and its limiter, and a take in progress (unless the key steers
            the deck); empty when it may run. */
        juce::String refusal (Session&, const juce::String& key, const juce::var& args);

        /** The engineer is at work in the project: an errand of a turn (or "separate") runs,
            or a chat of the user's waits for its answer. */
        bool engineerAtWork (Session&);

        /** The left and right arrows move the deck's pad selection (not the playhead) while
            the deck takes the arrows (deckarrows::deckTakesArrows). */
        bool playheadKeySteersDeck (Session&, int commandId);

        /** A take is being recorded: the host's, or the transport records
            (channelops::takeInProgress). */
        bool takeInProgress (Session&);
    }
}
