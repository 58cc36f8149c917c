#pragma once

#include "engine/model/EditItemID.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tracktion::engine { class Edit; }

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
        /** Follows the selected clip to the pad of the channel that holds it now (none: no pad
            is selected); true when the slot changed. */
        bool reseat (tracktion::engine::Edit&);
        /** {"track", "scene"} of the selection ("scene" only with a pad); void with no channel. */
        juce::var toVar() const;

        /** Runs a command by key: the session's, or the window's own dispatch. */
        using Runner = std::function<juce::var (const juce::String& key, const juce::var& args)>;
        /** Launches the selected pad (its channel's deck alternative set to it), or stops the
            channel's pads when one of them sounds (`wasSounding` says which): the reply of
            slot.launch or track.stop_clips; void when no pad is selected. */
        juce::var launch (tracktion::engine::Edit&, const Runner& run, bool* wasSounding);
    };
}
