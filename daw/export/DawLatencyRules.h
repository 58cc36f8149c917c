#pragma once

#include <functional>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** The rules that decide what a render and the channel delays treat as a track's own sound
    and when plug-in latency is left out of an armed track. Message thread. */
namespace dawsession
{
    /** The track makes sound of its own: clips, launcher slot clips, a plug-in that sounds
        without input, or an input routed to it. Never for bus, return and null-sink lanes. */
    bool trackHasOwnSignal (tracktion::engine::AudioTrack&);

    /** Whether a track counts as armed: the predicate when given, else MIDI-armed for a
        track with an instrument, else recording-enabled on any of its inputs. */
    bool trackIsArmedForLatency (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

}
