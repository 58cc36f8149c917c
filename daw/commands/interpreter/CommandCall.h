#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"

/** What a command case gets: the window, the command's id, key and arguments as given,
    the agent-turn flag as it was when the command started, and the small reply builders
    and argument readers every case shares. Cases never write into the arguments. */
class DawComponent::CommandCall
{
public:
    CommandCall (DawComponent& window, int commandId, const juce::var& args, const dawcmd::Spec* row, bool agentTurn);

    DawComponent& window;
    const int id;
    const juce::var& args;
    /** The catalogue row; null for an id without one. */
    const dawcmd::Spec* const row;
    /** The row's key; empty without a row. */
    const juce::String key;
    /** An agent turn was active when the command started. */
    const bool agentTurn;

    /** Refusal texts many cases share. */
    const juce::String levelRangeError;
    static const char* const brainBusyText;
    static const char* const routingBusyText;

    //==============================================================================
    /** {"ok": true}. */
    static juce::var ok();
    /** {"ok": false, "error": text}. */
    static juce::var fail (const juce::String& text);
    /** {"ok": true, "queued": true, "note": note}. */
    static juce::var queuedReply (const juce::String& note);
    /** Puts the running command on the after-turn queue (unless the same id with the same
        arguments waits there already), says so in the status line, and answers the
        after-turn reply; with `withArgs`, those arguments instead of the command's. */
    juce::var queueAfterTurn (const juce::var* withArgs = nullptr) const;
    /** The note of the after-turn reply. */
    static const char* const afterTurnNote;
    /** Copies of the co-edits waiting for the brain (as session rows) and of the track
        renames not yet told to it, each read under its lock. */
    void copyWaitingCoedits (juce::Array<juce::var>& rows, juce::StringArray& renames) const;
    /** The failure "<key> needs <what>". */
    juce::var needs (const juce::String& what) const;

    /** The arguments are an object with this property, and it is not void (null). */
    bool hasArg (const char* name) const;
    /** The argument as text; empty when absent. Numbers give their text, booleans "1"/"0". */
    juce::String strArg (const char* name) const;
    /** Reads a whole number within low..high (the default when absent); answers the
        refusal text, empty when fine. */
    juce::String intArg (const char* name, int fallback, int low, int high, int& out) const;
    /** Reads a number within lower..upper; false with the refusal in `error`. */
    bool numArg (const char* name, double lower, double upper, double& out, juce::String& error) const;
    /** The argument as a truth value; the fallback when absent. */
    bool boolArg (const char* name, bool fallback) const;
    /** The launcher scene a slot form names ("scene", 0..511); false with the refusal
        "<key> needs a scene index in 0..511". */
    bool sceneArg (int& scene, juce::var& refusal) const;

    /** The refusal of a port argument that names no connected MIDI device: "<key>: <arg>
        \"<text>\" is not a connected MIDI input|output - " and the connected names, or
        "none is connected". */
    static juce::String notConnectedRefusal (const juce::String& key, const char* argName, const juce::String& text,
                                             bool input, const juce::StringArray& connected);

    /** A return id with or without its "return:" prefix, without it. */
    static juce::String returnIdOf (const juce::String& text);

    //==============================================================================
    /** The window's open edit, or null. */
    tracktion::engine::Edit* edit() const noexcept   { return window.getEdit(); }
    /** Opens a named undo step: one more user edit, and a new transaction unless the
        assistant's turn holds one open. */
    void beginStep (const juce::String& name) const;
    /** The frozen refusal of a track for an edit of its clips or devices; empty for null. */
    juce::String frozenRefusalOf (const tracktion::engine::Track* track) const;
    /** The first audio track holding a rack whose id text (its name) is `rackId`; null when none. */
    tracktion::engine::AudioTrack* trackOfRack (const juce::String& rackId) const;

    //==============================================================================
    // Routing through the brain (daw/commands/interpreter/RoutingQueue.cpp)
    /** Puts the errand with the command's whole arguments on the routing-job queue, says so
        in the status line and answers the queued reply. */
    juce::var queueRoutingJob (const juce::String& errand) const;
    /** While the errand thread runs: queued during an agent turn, else the busy refusal.
        Void when the errand thread is idle (the command may start its errand). */
    juce::var routeOrRefuseBusy (const juce::String& errand) const;
    /** "<key>: no return '<id>' (send_returns lists the return ids)". */
    juce::var noReturnRefusal (const juce::String& id) const;
    /** The first hostable plug-in type the engine knows of exactly that name (letter case
        counts); none when there is none (daw/commands/interpreter/PluginCommands.cpp). */
    static std::optional<juce::PluginDescription> hostableNamed (tracktion::engine::Engine&, const juce::String& name);
    /** The refusal of one more device on a full track. */
    static juce::String deviceRoomRefusal (tracktion::engine::AudioTrack& track);
    /** The note of the queued routing reply. */
    static const char* const routingQueuedNote;

    //==============================================================================
    // Replies of the recording and click commands (daw/commands/interpreter/CommandReplies.cpp)
    /** {ok, track, armed}. */
    static juce::var recordArmReply (const juce::String& trackName, bool armed);
    /** {ok, recording, armed_tracks} and, recording with no track armed, the note. */
    juce::var transportRecordReply() const;
    /** {ok, on, record_only} of the edit's click and, when both are on, the note. */
    juce::var metronomeReply() const;
    /** The tracks armed now: for MIDI, or through their first input instance. */
    int armedTrackCount() const;

private:
    JUCE_DECLARE_NON_COPYABLE (CommandCall)
};

/** The command cases: one handler per command id, registered by the interpreter's source
    unit for each area of commands. */
namespace dawcmd
{
    using CommandCase = juce::var (*) (DawComponent::CommandCall&);

    /** The case registered for the id, or null when the command has none yet. */
    CommandCase caseFor (int commandId);

    /** Command id to case. Each area's source unit has a function that fills in its
        cases (`void registerXxxCases (CaseTable&)`), listed once in CommandCases.cpp. */
    using CaseTable = std::map<int, CommandCase>;

    /** The ids of catalogue rows that have no case yet, in catalogue order. */
    std::vector<int> idsWithoutCase();
}
