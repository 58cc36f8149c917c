#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tracktion::engine { class AudioTrack; class Edit; }
namespace dawcore { struct SessionHost; }

namespace dawcore
{
    class Session;

    /** The session's reading of its track list as the brain's stems and the history see it:
        the names a new lane may not take, the chain nodes of the tracks, and the signatures an
        undo compares before and after its step (daw/core/TrackStructure.cpp). Message thread. */
    namespace trackstructure
    {
        /** The name is reserved, a track, bus or return has it, or the brain still holds a stem
            of it (taken out of its mix, or reported excluded). */
        bool stemNameTaken (Session&, const juce::String& name);

        /** A lane name no track has and the brain holds no stem of (stemNameTaken): the name
            itself, else with " 2", " 3" …, as the session makes track names unique. */
        juce::String uniqueStemName (Session&, const juce::String& name);

        /** Enters the track's first device chain among the session's chain nodes under the
            track's name (and counts the nodes); false when the track is null or has none. */
        bool registerChainNode (Session&, tracktion::engine::AudioTrack*);

        /** A track a command or an errand just made (its device chain in place): its chain
            among the session's chain nodes (registerChainNode), then the host takes it in
            (SessionHost::trackMade), before the views rebuild. */
        void takeInMadeTrack (Session&, SessionHost&, tracktion::engine::AudioTrack&);

        /** A render put the track right after its source (a bounce): its chain among the
            session's chain nodes, then the host takes it in and shows it
            (SessionHost::trackRendered). */
        void takeInRenderedTrack (Session&, SessionHost&, tracktion::engine::AudioTrack&);

        /** Every track's id and name in edit order: it changes exactly when a track is added,
            removed, renamed or moved. */
        juce::String structureSig (const tracktion::engine::Edit&);

        /** The tracks that are the brain's stems (no agent or sink lane), their names by id. */
        std::map<juce::String, juce::String> stemTrackNames (const tracktion::engine::Edit&);
    }

    /** Moving a lane in the track order, as a lane dragged onto another does it
        (daw/core/TrackOrder.cpp). */
    namespace trackorder
    {
        /** Moves the plain track `name` to the place of the lane `target` within its own level
            (a group is passed over, never entered): onto a group's first lane it goes above the
            group, onto a later one below it, onto "bus:…" above the first lane playing into
            that bus, and with no target after the last lane of its level. One step "reorder
            track" (inside a running turn, the turn's), the host's tracksChanged. False, with
            nothing recorded, when the place does not change or a name names no lane. */
        bool reorder (Session&, const juce::String& name, const juce::String& target);
    }
}
