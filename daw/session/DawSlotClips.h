#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioClipBase;
class AudioTrack;
class Clip;
class Edit;
}

/** Moving arrangement clips into launcher slots and the gain of a slot's audio clip. */
namespace dawsession
{
    /** Puts the track's arrangement clip at the index (its last clip for -1) into the slot of
        a scene, adding scenes and slots up to it: a copy with `copy`, else the clip itself
        (it leaves the arrangement). Answers the slot's clip, or null when there is no such
        clip or scene. */
    tracktion::engine::Clip* clipToSlot (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, int clipIndex,
                                         int scene, bool copy);

    /** Sets the gain (clamped to -60..24 dB) of the audio clip in the track's slot of a
        scene; answers that clip, or null when the slot holds no audio clip. */
    tracktion::engine::AudioClipBase* setSlotClipGain (tracktion::engine::AudioTrack&, int scene, double gainDb);
}
