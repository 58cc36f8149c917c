#pragma once

#include "engine/model/Edit.h"

#include <vector>

namespace tracktion::engine { class AudioTrack; class Clip; class SimplerPlugin; class WaveAudioClip; }

namespace dawsession
{
    /** One missing file of an edit; exactly one of clip, sampler and simpler is set. */
    struct MissingMedia
    {
        tracktion::engine::WaveAudioClip* clip = nullptr;
        tracktion::engine::Plugin* sampler = nullptr;          // the engine's key-zone sampler
        tracktion::engine::SimplerPlugin* simpler = nullptr;   // the workstation's sampler device
        /** The sound's index (key-zone sampler), the pad's note (drum pad), else -1. */
        int index = -1;
        /** What the user knows the file by. */
        juce::String name;
        /** Where the file was expected. */
        juce::String where;
    };

    /** Every missing file of the edit: audio clip sources (arrangement, then launcher slots,
        per track), key-zone sampler sounds, drum pad samples, then track sampler samples.
        Reads only; message thread or under the message-manager lock. */
    std::vector<MissingMedia> findMissingMedia (tracktion::engine::Edit& edit);

    /** The names of the missing files that arrangement clips play (of one track, of some
        clips when given), each once. */
    juce::StringArray missingArrangementAudio (tracktion::engine::Edit& edit, tracktion::engine::AudioTrack* track,
                                               const juce::Array<tracktion::engine::Clip*>* clips);

    /** "1 audio file is missing (kick.wav) — relink or remove the clips that play it, then
        render again"; empty for no names. */
    juce::String missingAudioRefusal (const juce::StringArray& names);

    /** The distinct source files that arrangement audio clips play (of one track, of some
        clips when given). */
    juce::Array<juce::File> arrangementAudioFiles (tracktion::engine::Edit& edit, tracktion::engine::AudioTrack* track,
                                                   const juce::Array<tracktion::engine::Clip*>* clips);
}
