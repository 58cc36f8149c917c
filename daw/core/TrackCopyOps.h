#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; class DeviceChainPlugin; }

namespace dawcore
{
    class Session;

    /** A copy of a plain track as the session made it: in the edit right below its source,
        named and coloured. */
    struct TrackCopy
    {
        /** The copy, and its device chain (null when it has none). */
        tracktion::engine::AudioTrack* track = nullptr;
        tracktion::engine::DeviceChainPlugin* chain = nullptr;
        /** The copy's name and the id of the track it copies. */
        juce::String name, source;
        /** The first audio file the copy's clips play that exists; empty when none. */
        juce::String file;
        /** Where the clip that plays that file starts in the song, in seconds. */
        double startS = 0.0;
        /** The group bus the source plays into; empty outside a group. */
        juce::String bus;
        /** The source's plug-in ids to the copy's ("old": "new"); void when none changed. */
        juce::var afterMap;
    };

    /** Copying tracks on a session alone (the work of track.duplicate and of the views' own
        duplicate gesture). Message thread. */
    namespace trackcopies
    {
        /** Copies the plain track `id` right below it under a fresh name (its own step
            "duplicate track" when `openStep`, else inside the caller's), with the colour the
            host shows for the source; unless `batch`, the copy's plug-in id map waits for its
            registration (ErrandQueues::pendingAfterMaps); the host hears trackCopied (the brain
            registers the copy unless `batch`) and the status line "duplicated <id> -> <copy>". In batch mode
            the copy's entry ({"track", "source", "path", "bus", "strip", "after_map"}) is
            appended to `batchOut` when given. Answers the copy's name, empty when nothing
            was copied. */
        juce::String duplicateTrack (Session&, const juce::String& id, bool openStep, bool batch, juce::Array<juce::var>* batchOut);

        /** The strip a track plays with, as the brain keeps it: {"gain_db" (its chain's stem
            gain, when `chain` is given), "pan", "muted"}. */
        juce::var stripOf (tracktion::engine::AudioTrack* track, tracktion::engine::DeviceChainPlugin* chain);
    }
}
