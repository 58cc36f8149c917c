#pragma once

// Audio of a constant level and clips that hold takes, for the take and comp tests of the
// window and of the headless session.
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qtest::takes
{
    /** One channel holding `value` for `seconds`. */
    inline juce::AudioBuffer<float> constantLevel (float value, double seconds, double rate)
    {
        juce::AudioBuffer<float> b (1, (int) (seconds * rate));

        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, value);

        return b;
    }

    /** A clip on the track from 0 s for `seconds` playing the first of the files, holding each
        file as a take, the first one current. */
    inline tracktion::engine::WaveAudioClip& clipWithTakes (tracktion::engine::AudioTrack& track, const juce::Array<juce::File>& takes,
                                                            double seconds)
    {
        namespace te = tracktion::engine;
        const te::ClipPosition where { { {}, te::TimePosition::fromSeconds (seconds) }, {} };
        auto clip = track.insertWaveClip ("Take", takes[0], where, te::DeleteExistingClips::no);

        for (auto& f : takes)
            clip->addTake (f.getFullPathName());

        clip->setCurrentTake (0);
        return *clip;
    }
}
