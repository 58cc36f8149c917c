#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <map>

namespace tracktion::engine { class AudioTrack; class Clip; class Edit; class Track; }
namespace dawcore { class Session; }

namespace dawcmd
{
    /** A command's arguments as given and the readers every command shares (the session's
        cases and the window's view operations alike). Nothing writes into the arguments. */
    class CallArgs
    {
    public:
        explicit CallArgs (const juce::var& args);

        const juce::var& args;
        /** The arguments' object; null when they are not one. */
        juce::DynamicObject* const argsObject;

        /** The argument of that name (void included); null when the arguments hold none. */
        const juce::var* arg (const char* name) const;
        /** The arguments are an object with this property, and it is not void (null). */
        bool hasArg (const char* name) const;
        /** The argument as text; empty when absent. Numbers give their text, booleans "1"/"0". */
        juce::String strArg (const char* name) const;
        /** Reads a whole number within low..high (the default when absent); answers the
            refusal text ("<name> must be <low>..<high>", "<name> must be a whole number"),
            empty when fine. */
        juce::String wholeNumberArg (const char* name, int fallback, int low, int high, int& out) const;
        /** The same reading as wholeNumberArg, under the name most cases use. */
        juce::String intArg (const char* name, int fallback, int low, int high, int& out) const
        {
            return wholeNumberArg (name, fallback, low, high, out);
        }
        /** Reads a number within lower..upper; false with the refusal in `error`. */
        bool numArg (const char* name, double lower, double upper, double& out, juce::String& error) const;
        /** The argument as a truth value; the fallback when absent. */
        bool boolArg (const char* name, bool fallback) const;
    };

    /** What a command case gets: the session it acts on, the host that shows what the
        command does, the command's id, key and arguments as given, the agent-turn flag as it
        was when the command started, and the small reply builders and argument readers every
        case shares. Cases never write into the arguments. Every case runs on a session with or
        without a window (daw/commands/core/); the window's frame builds the same call, with
        itself as the host. */
    class Call : public CallArgs
    {
    public:
        Call (dawcore::Session& session, dawcore::SessionHost& host, int commandId, const juce::var& args,
              const Spec* row, bool agentTurn);
        virtual ~Call() = default;

        /** The session the command acts on. */
        dawcore::Session& session;
        /** Where status lines, feed events, "the tracks changed" and questions go. */
        dawcore::SessionHost& host;
        const int id;
        /** The catalogue row; null for an id without one. */
        const Spec* const row;
        /** The row's key; empty without a row. */
        const juce::String key;
        /** An agent turn was active when the command started. */
        const bool agentTurn;

        /** Refusal texts many cases share. */
        const juce::String levelRangeError;
        static const char* const brainBusyText;
        static const char* const routingBusyText;
        /** The note of the reply of a command put off until the running turn ends. */
        static const char* const afterTurnNote;
        /** The note of the reply of a routing errand queued behind the running agent action. */
        static const char* const routingQueuedNote;

        //==============================================================================
        /** {"ok": true}. */
        static juce::var ok();
        /** {"ok": false, "error": text}. */
        static juce::var fail (const juce::String& text);
        /** {"ok": true, "queued": true, "note": note}. */
        static juce::var queuedReply (const juce::String& note);
        /** The answer of an undo or redo: {"ok": true}, with what the step took back
            ("undone") or brought again ("redone") when there was one, and after an undo the
            step the next one would take ("next_undo") when one is left. */
        static juce::var historyStepReply (bool redo, const juce::String& stepName, const juce::UndoManager* undo);
        /** The failure "<key> needs <what>". */
        juce::var needs (const juce::String& what) const;

        /** The launcher scene a slot form names ("scene", 0..511); false with the refusal
            "<key> needs a scene index in 0..511". */
        bool sceneArg (int& scene, juce::var& refusal) const;

        /** The arguments a loop-length shortcut gives launcher.set_loop_length: {"bars": 8, 4,
            2, 1 or 0 (free)} by the command's id; void for any other command. */
        juce::var loopLengthArgs() const;

        /** The lane of the track's built-in chain an automation command touches, as a live
            parameter target ("volume" or no lane: the chain's fader "gain.gain_db" when the
            track has a chain); empty when it touches none (an engine parameter). */
        juce::String automationChainLane() const;

        /** The slots that can no longer be launched ({"track", "scene"} each) as "<track> scene
            <n>", joined by ", "; a missing scene reads -1. */
        static juce::String goneSlotsText (const juce::var& slots);

        /** The refusal of a port argument that names no connected MIDI device: "<key>: <arg>
            \"<text>\" is not a connected MIDI input|output - " and the connected names, or
            "none is connected". */
        static juce::String notConnectedRefusal (const juce::String& key, const char* argName, const juce::String& text,
                                                 bool input, const juce::StringArray& connected);

        /** A return id with or without its "return:" prefix, without it. */
        static juce::String returnIdOf (const juce::String& text);
        /** "<key>: no return '<id>' (send_returns lists the return ids)". */
        juce::var noReturnRefusal (const juce::String& returnId) const;

        //==============================================================================
        /** The session's open edit, or null. */
        tracktion::engine::Edit* edit() const noexcept;
        /** Opens a named undo step: one more user edit, and a new transaction unless the
            assistant's turn holds one open. */
        void beginStep (const juce::String& name) const;
        /** The playhead as the arrangement shows it (the host's, a capture preview's or a held
            one first), else the transport's; 0 without an edit. */
        double arrangementPlayhead() const;
        /** The hosted plug-ins changed: the session's entry in the crash guard's list names
            what is live now, and the host follows (SessionHost::pluginsChanged). */
        void pluginsChanged() const;
        /** The frozen refusal of a track for an edit of its clips or devices; empty for null. */
        juce::String frozenRefusalOf (const tracktion::engine::Track* track) const;
        /** The first audio track holding a rack whose id text (its name) is `rackId`; null when none. */
        tracktion::engine::AudioTrack* trackOfRack (const juce::String& rackId) const;

        /** {"ok", "track", "clip", "start_s", "length_s"}, then "existing" or the lengthened
            note, then "silent" when the track plays no MIDI. */
        static juce::var midiClipReply (tracktion::engine::AudioTrack& track, tracktion::engine::Clip& clip, bool existed,
                                        bool lengthened);

    private:
        JUCE_DECLARE_NON_COPYABLE (Call)
    };

    /** A case that runs on a session alone. */
    using SessionCase = juce::var (*) (Call&);
    /** Command id to session case. Each unit of daw/commands/core/ has a function that fills
        in its cases (`void registerXxxSessionCases (SessionCaseTable&)`), listed once in
        SessionCases.cpp. */
    using SessionCaseTable = std::map<int, SessionCase>;

    /** The session case registered for the id, or null when the command has none. */
    SessionCase sessionCaseFor (int commandId);
}
