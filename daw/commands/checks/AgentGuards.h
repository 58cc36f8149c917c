#pragma once

#include <juce_core/juce_core.h>

/** The checks that stand between a command that did not come from the user's own hand
    (the assistant, MCP, OSC) and the interpreter: the limiter on the master and what sits
    after it stay the user's, the playhead stays still while a take records, remote paths
    stay inside the project folder, and some commands wait for the user's yes. A check
    answers an empty text when the call may go on, else its refusal; none changes
    anything, and all may run on any thread. */
namespace dawcmd
{
    struct Spec;

    /** The limiter of the master: switching it off, removing it or moving it away is the
        user's alone. */
    juce::String agentMasterSafetyRefusal (const juce::String& key, const juce::var& args);

    /** A command that would change a master device sitting after the master's last
        limiter (the addressed device of device, automation and modifier commands, a move
        from the master, and the master's fader when it is a "gain" entry there).
        @param masterChain  the master's chain description; void or without "entries" passes */
    juce::String agentPostLimiterRefusal (const juce::String& key, const juce::var& args, const juce::var& masterChain);

    /** The playhead commands while a take records. */
    juce::String agentTakeRefusal (int commandId, bool recording);

    /** True for the playhead commands (transport, arrangement and reference moves). */
    bool movesPlayhead (int commandId);

    /** The index of the last "limiter" in a chain description's "entries"; -1 when none. */
    int lastLimiterIndex (const juce::var& chain);

    /** A copy of a routing payload whose master chain keeps the user's last limiter and
        everything after it, as the user had them: the payload's own entries from its last
        limiter on are dropped, and entries with the uid of a kept one are not doubled.
        A payload without a master chain, or a user chain without a limiter, comes back
        unchanged. */
    juce::var keepMasterLimiterTail (const juce::var& payload, const juce::var& userMasterChain);

    /** The remote path rule: every path-bearing argument (lists element by element) lies
        inside one of the two folders once resolved against the project folder, "~"
        expanded and links resolved. Answers the refusal naming the argument, or empty. */
    juce::String remotePathRefusal (const juce::String& key, const juce::var& args,
                                    const juce::File& projectFolder, const juce::File& openedFolder);

    /** The argument carries a file path for remote calls of this command. "source" does
        only where it names an audio file. */
    bool isRemotePathArg (const juce::String& key, const juce::String& name);

    /** A path text resolved against a base folder, with "~" expanded, "." and ".." taken
        and every link that exists resolved. */
    juce::File canonicalPath (const juce::String& text, const juce::File& base);

    /** The master sent straight to a hardware output waits for the user's yes. */
    bool agentConfirmFor (const juce::String& key, const juce::var& args);

    /** Whether an export may run without asking, given the stems preference.
        True = no question. */
    bool exportRunsUnasked (const juce::String& key, const juce::var& args, const juce::File& projectFolder,
                            const juce::File& secondFolder, bool stemsPreference);

    /** The question of the confirmation window. The subject (empty = none) and the
        replace-note names are found by the caller. */
    juce::String confirmQuestion (const juce::String& title, const juce::String& key, const juce::var& args,
                                  const juce::String& subject, const juce::StringArray& replacedNames);

    /** The one line of an argument value in the question: yes/no, one-line JSON, or text,
        shortened in the middle past 120 characters. */
    juce::String confirmValueText (const juce::var& value);
}
