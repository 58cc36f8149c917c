#pragma once

#include "daw/core/ClipClipboard.h"
#include "daw/session/DawAutomationRegions.h"

#include <functional>
#include <vector>

namespace tracktion::engine { class AudioTrack; class Edit; }

namespace dawcore
{
    /** The arrangement's time-range edits on the edit alone: insert silence, delete, copy,
        duplicate and paste a span of the whole arrangement, moving clips, chords, sections,
        markers, the chain nodes' lanes and the engine's curves together. None opens an undo
        step: the caller opens the one the edit is (insert silence, delete time, duplicate time,
        paste time). The lanes are the arrangement's rows in order (a copied clip of a track
        that is gone goes back to its lane); a track is found by name through `trackNamed`.
        Message thread. */
    namespace timeops
    {
        using Entries = std::vector<ClipClipboard::Entry>;
        using TrackNamed = std::function<tracktion::engine::AudioTrack* (const juce::String&)>;

        /** What a time copy holds: the clips and band items the span touches, the chain
            nodes' lanes and the engine's curves over it, and the span. */
        struct Copied
        {
            Entries entries;
            std::vector<dawsession::LaneClip> lanes;
            std::vector<dawsession::CurveClip> curves;
            double start = 0.0, length = 0.0;
        };

        /** The clips of the tracks (not the agent's or the sink) and the chord, section and
            marker band items the span a..b touches. */
        Entries collect (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes, double a, double b);
        /** Places copies of the entries taken from a.. at x, cut to `len`. */
        void place (tracktion::engine::Edit&, const Entries&, double a, double x, double len,
                    const juce::Array<tracktion::engine::AudioTrack*>& lanes, const TrackNamed& trackNamed);

        /** Inserts silence over a..b: everything from a moves later by b - a. */
        void insertSilence (tracktion::engine::Edit&, double a, double b);
        /** What a time copy of a..b holds. */
        Copied copy (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes, double a, double b);
        /** Deletes a..b and closes the gap. */
        void remove (tracktion::engine::Edit&, double a, double b);
        /** Repeats a..b right after itself, moving what follows later. */
        void duplicate (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes, double a, double b,
                        const TrackNamed& trackNamed);
        /** Pastes a time copy at x, moving what follows later by its length. */
        void paste (tracktion::engine::Edit&, const Copied&, double x, const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                    const TrackNamed& trackNamed);
    }
}
