#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawsession
{
    /** Places an audio file on a track at a time as a new clip of the file's length, in the
        track's time order (no warp, no renaming of the track); `result` becomes
        {"track": name}. False when the file is not readable audio. */
    bool dropAudioClip (const juce::File& file, tracktion::engine::AudioTrack& track, double startSeconds,
                        bool warp, bool renameEmptyTrack, juce::var& result);
}
