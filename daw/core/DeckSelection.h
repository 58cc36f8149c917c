#pragma once

#include "engine/model/EditItemID.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tracktion::engine { class AudioTrack; class Edit; }

namespace dawcore
{
    /** The launcher deck's pad selection, held by the session (`Session::deckSelection`)
        beside the arrangement's: a channel and one of its pads (slot -1: the channel alone),
        with the clip the pad held, so that the selection follows the clip to another pad.
        slot.select and slot.launch_selected act on it; the launcher panel reads and writes
        the same state for its keys and shows a change when the host hears
        `deckSelectionChanged`. Message thread. */
    struct DeckSelection
    {
        juce::String channel;
        int slot = -1;
        tracktion::engine::EditItemID clip;

        /** A pad is selected. */
        bool hasPad() const noexcept   { return slot >= 0 && channel.isNotEmpty(); }
        /** Nothing is selected. */
        void clear();
        /** Selects the channel's pad (-1: the channel alone), keeping the clip it holds. */
        void select (tracktion::engine::Edit&, const juce::String& channel, int slot);
        /** The focus moved to `focus`: a pad of another channel is no longer selected (the
            selection cleared); true when it was. */
        bool leaveFor (const juce::String& focus);
        /** Follows the selected clip to the pad of the channel that holds it now (none: no pad
            is selected); true when the slot changed. */
        bool reseat (tracktion::engine::Edit&);
        /** {"track", "scene"} of the selection ("scene" only with a pad); void with no channel. */
        juce::var toVar() const;

        /** Walks the selection by the arrow keys over `channels` (the deck's rows, top to
            bottom): `channelStep` rows up or down, kept within the first and last row (a
            channel that is gone starts again at the first), and `slotStep` filled pads
            sideways, kept within the channel's first and last filled pad. A channel's pad
            stays where the new channel has it filled, else its active pad is the reference;
            a channel without a clip is selected alone. False, and nothing moved, with no
            channel selected or no channels. */
        bool step (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& channels,
                   int channelStep, int slotStep);

        /** The deck's channels, as its rows show them: the arrangement's tracks in order,
            without group headers, returns or the null sink. */
        static juce::Array<tracktion::engine::AudioTrack*> channelsOf (tracktion::engine::Edit&);
        /** The pads of a channel that hold a clip, in order. */
        static juce::Array<int> filledPads (tracktion::engine::AudioTrack&);

        /** Runs a command by key: the session's, or the window's own dispatch. */
        using Runner = std::function<juce::var (const juce::String& key, const juce::var& args)>;
        /** Launches the selected pad (its channel's deck alternative set to it), or stops the
            channel's pads when one of them sounds (`wasSounding` says which): the reply of
            slot.launch or track.stop_clips; void when no pad is selected. */
        juce::var launch (tracktion::engine::Edit&, const Runner& run, bool* wasSounding);
    };
}
