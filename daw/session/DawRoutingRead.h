#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** The routing the edit holds, read from the edit itself: the one description of it that
    every routing request carries to the brain, and the questions the mixer, the header
    column and the commands ask of it. Nothing here keeps state. Message thread. */
namespace dawsession
{
    /** The routing the edit holds now, as the brain reads it:
        { returns: [{ id, kind, pre_fader }] (in bus order), tracks: [{ name, output, sends }]
        (every track, buses and returns included), buses: [{ id, members, output, colour }],
        undo_count, max_returns }. A track's output is "master", "bus:<id>", "track:<name>"
        or its stored target ("sends_only", "device:…"); a bus's output is the bus it plays
        into, empty for the master. */
    juce::var editRouting (tracktion::engine::Edit&, int undoCount, int maxReturns);

    /** The ids of the returns and of the buses a routing description (above) or an
        answer's routing ("send_returns", "buses") names, in its order. */
    juce::StringArray describedReturnIds (const juce::var& routing);
    juce::StringArray describedBusIds (const juce::var& routing);

    /** What an answer to a routing request leaves out of the routing the request carried:
        "return:<id>" and "bus:<id>" of each return or bus that is neither in the answer,
        removed by name ("remove_return", "remove_bus") nor the old name of its rename
        ("rename"). Empty when the answer keeps everything, or carries no routing of that kind. */
    juce::StringArray routingLeftOut (const juce::var& sent, const juce::var& answer);

    /** The bus ids of the edit's "bus:" tracks, in track order. */
    juce::StringArray editBusIds (tracktion::engine::Edit&);

    /** The id of the bus the bus plays into; empty for the master (or no such bus). */
    juce::String busOutputOf (tracktion::engine::Edit&, const juce::String& busId);

    /** The id of the bus the track plays into; empty when it plays elsewhere. */
    juce::String busOfTrack (tracktion::engine::Edit&, const juce::String& trackName);

    /** The kind a return was made as ("blank", "reverb", "delay", "convolution"). */
    juce::String returnKindOf (const tracktion::engine::AudioTrack&);

    /** Where the sends into the return sit: before every track's fader (true), after it
        (false), or void when no track sends into it. */
    juce::var sendsIntoReturnPreFader (tracktion::engine::AudioTrack& returnTrack);

    /** Whether the sends into the return sit before the faders: as the return records it,
        else as the sends into it sit (false when none does). */
    bool returnPreFaderOf (tracktion::engine::AudioTrack&);

    //==============================================================================
    /** Routing co-edits travel to the brain as objects ({"change": "set_send" | "route_stem"
        | "rename_routing" | "restore_routing" | "remove_routing", …}); the co-edit queue
        keeps each as its compact JSON text beside the stems' own URL co-edits. */
    juce::var sendCoedit (const juce::String& source, const juce::String& returnId, double gainDb);

    /** The queue's text of a routing co-edit. */
    juce::String coeditText (const juce::var& change);

    /** The routing co-edit a queued text holds; void for any other co-edit (a URL). */
    juce::var routingChangeOf (const juce::String& queued);
}
