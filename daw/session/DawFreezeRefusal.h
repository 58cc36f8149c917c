#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class Track; class AudioTrack; }

/** The one sentence that refuses an edit of a frozen track (a frozen track plays its
    freeze file, so editing its clips or devices changes nothing that is heard). */
namespace dawsession
{
    /** How to unfreeze the named track of the edit: the command during the assistant's turn
        of the edit's session, the header's freeze key otherwise. */
    juce::String unfreezeHint (const tracktion::engine::Edit& edit, const juce::String& trackName);

    /** The track that makes this one play a freeze file: itself when frozen in any way,
        else the first group-frozen track down its chain of outputs (at most 64 steps, so a
        damaged file whose outputs go round in a circle ends); null when none. */
    const tracktion::engine::Track* freezeOwner (const tracktion::engine::Track& track);

    /** Empty when neither the track (any freeze) nor a track its output leads into (a group
        freeze, at most 64 hops) is frozen; otherwise the refusal, with `what` the caller's
        words for the refused edit. */
    juce::String frozenRefusal (const tracktion::engine::Track& track, const juce::String& what);

    /** The first audio track, in edit order, named exactly `name`; null for "sink:null". */
    tracktion::engine::AudioTrack* freezeTargetByName (const tracktion::engine::Edit& edit, const juce::String& name);

    /** The track can be frozen: an audio track that plays into no other track and is not a
        bus inside a submix folder. */
    bool canFreezeTrack (const tracktion::engine::Track* track);
}
