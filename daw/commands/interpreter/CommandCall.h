#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine { class SimplerPlugin; class Clip; class Plugin; }

/** What a command case of the session window gets: the call (the window's session, the host
    that shows what the command does, the arguments and their readers) with the window beside
    it, the after-turn queue, the co-edits waiting for the brain, the routing errands and the
    reply builders that read the window. Cases never write into the arguments. */
class DawComponent::CommandCall : public dawcmd::Call
{
public:
    CommandCall (DawComponent& window, dawcore::SessionHost& host, int commandId, const juce::var& args,
                 const dawcmd::Spec* row, bool agentTurn);
    /** The window is the host. */
    CommandCall (DawComponent& window, int commandId, const juce::var& args, const dawcmd::Spec* row, bool agentTurn);

    DawComponent& window;

    //==============================================================================
    /** Puts the running command on the after-turn queue (unless the same id with the same
        arguments waits there already), says so in the status line, and answers the
        after-turn reply; with `withArgs`, those arguments instead of the command's. */
    juce::var queueAfterTurn (const juce::var* withArgs = nullptr) const;
    /** The note of the after-turn reply. */
    static const char* const afterTurnNote;
    /** Copies of the co-edits waiting for the brain (as session rows) and of the track
        renames not yet told to it (dawcore::editcopies::copyWaitingCoedits). */
    void copyWaitingCoedits (juce::Array<juce::var>& rows, juce::StringArray& renames) const;

    //==============================================================================
    // Routing through the brain (daw/commands/interpreter/RoutingQueue.cpp)
    /** Puts the errand with the command's whole arguments on the routing-job queue, says so
        in the status line and answers the queued reply. */
    juce::var queueRoutingJob (const juce::String& errand) const;
    /** The refusal of one more device on a full track. */
    static juce::String deviceRoomRefusal (tracktion::engine::AudioTrack& track);
    /** The note of the queued routing reply. */
    static const char* const routingQueuedNote;

    //==============================================================================
    // Replies and refusals of single commands (daw/commands/interpreter/ReplyBuilders.cpp)
    /** {"ok": true, "cut" (for clip.cut) or "copied" (or the verb given, as a paste's
        "pasted"): kind, "count", "tracks" (only when there are any)}. */
    juce::var clipboardReply (const juce::String& kind, int count, const juce::StringArray& tracks,
                              const juce::String& verb = {}) const;
    /** {"ok", "listening", "changed"}; while listening also "gain_db" (to 0.1 dB) and
        "from_s", and the note when the reference's match measured no loudness. */
    juce::var referenceListenReply (bool changed) const;
    /** {"ok", "channel", "on", "changed", "note" (when not empty), "silent" (when the track
        plays no MIDI)}. */
    static juce::var stepCellReply (tracktion::engine::AudioTrack& track, int channel, bool on, bool changed,
                                    const juce::String& note);
    /** The chain's built-in devices in order: a type's first device by its type, later ones
        by type, "#" and their occurrence from 1. */
    static juce::StringArray chainDeviceRefs (const tracktion::engine::DeviceChainPlugin& chain);

    //==============================================================================
    // What commands hand to the work that calls them back (daw/commands/interpreter/CommandCallbacks.cpp)
    /** One built-in device rack.group picks from a chain: its type and the occurrence its
        reference names ("comp#1" is 1), -1 without one. */
    struct NativePick
    {
        juce::String type;
        int occurrence = -1;
    };
    /** The track, bus or return an id or name names (trackById), for work that resolves
        tracks later. */
    std::function<tracktion::engine::AudioTrack* (const juce::String&)> trackResolver() const;
    /** How many entries of the chain description are of the type; 0 without entries. */
    static int deviceTypeCount (const juce::var& chain, const juce::String& type);
    /** The sound kind a text names, as its canonical word; empty when it names none. */
    static std::function<juce::String (const juce::String&)> soundKindNamer();
    /** What the sound factory calls when a render ends: the window's soundRenderFinished
        with the ticket and the play flag, or nothing once the window has gone. */
    std::function<void (const juce::var&)> soundRenderDone (int ticket, bool play) const;
    /** Orders plug-ins as they stand on the track's plug-in list. */
    static std::function<bool (tracktion::engine::Plugin*, tracktion::engine::Plugin*)> trackPluginOrder (
        tracktion::engine::AudioTrack& track);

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
