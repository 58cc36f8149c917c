#pragma once

#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawcore
{
    class Session;

    /** The engine facts the brain plans with (the tempo map, a stem's track delay, its VCA
        gain, output, clip windows and what freezes it), read from the edit and compared with
        what the brain holds (daw/core/brain/EngineFacts.cpp). Message thread. */
    namespace enginefacts
    {
        /** The facts of a track as the brain stores them: a return's or a bus's delay alone. */
        dawagent::EngineFacts factsOf (tracktion::engine::AudioTrack& track);
        /** A track's output target as the brain stores it: "sends_only" and "track:…" as they
            are, hardware and device targets as "ext", the master (and nothing) as empty. */
        juce::String outputAsBrainStores (const juce::String& target);
        /** Reports every engine fact of the edit that differs from the brain's copy (the
            session's mix-result state: the tempo map once the brain's is known, the facts of
            each stem it follows, never a bus's) as a co-edit carried to the brain
            (`coedits::carried`), and keeps it as the brain's copy; answers how many it
            reported. */
        int report (Session&);
        /** Starts following a stem's facts while the brain holds stems (an empty entry, never
            replacing one). */
        void follow (Session&, const juce::String& stem);
        /** Takes the facts a brain's strip says it holds (each stem's "role" and, with its
            "delay_ms", its facts; the tempo map its mix result brought, when one is pending)
            as the brain's copy in the session's mix-result state, then reports what
            differs. */
        void takeStripFacts (Session&, const juce::var& strip);
    }
}
