#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
}

namespace editsnapshot
{
    /** The last keys of a track record, in their order: what the track holds in the clip
        launcher ("clip_slots", "playing_slots"), whether the audio the brain measured for
        it is still what it plays ("brain_audio_stale" with the two file names, or
        "brain_take_gone" / "brain_take_playing"), and the names of its arrangement clips'
        lost source files ("audio_lost", from the engine's list read once per snapshot). */
    void launcherAndAudioKeysInto (juce::DynamicObject& record, tracktion::engine::AudioTrack& track,
                                   const juce::StringArray& lostFiles);

    /** The "clip_slots" array: one object per launcher slot in scene order; void when the
        track has no slots. */
    juce::var clipSlotRecords (tracktion::engine::AudioTrack& track);
}
