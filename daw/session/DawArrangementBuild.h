#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace tracktion::engine { class Edit; }

namespace dawsession
{
    /** What a song build did, or why it did nothing. */
    struct ArrangementBuildResult
    {
        bool ok = false;
        juce::String error;
        int sections = 0, clips = 0, midiClips = 0;
        /** Where the last section ends, in seconds. */
        double end = 0.0;
        /** Per MIDI track, the notes a replacing build cleared that no section plays. */
        std::vector<std::pair<juce::String, int>> leftOut;
    };

    /** Writes a whole song onto the timeline from a plan of sections, each naming the tracks
        that play in it (a stretch of what each track plays now, copied, looped, faded or
        levelled), with one arranger clip per section. Every check runs before the edit is
        touched; one undo step "build song arrangement" (or the agent's turn) holds the
        whole build, and a failure while writing puts the edit back as it was. */
    ArrangementBuildResult buildArrangement (tracktion::engine::Edit&, const juce::var& plan);
}
