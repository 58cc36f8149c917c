#pragma once

#include "../model/Track.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace tracktion::engine
{
class AudioTrack;

/** Freezing a track: its sound is rendered once into its freeze file, and the graph then
    plays that file in place of the track's clips and plug-ins (its sends go on feeding
    their returns from the file). An individual freeze renders the track itself; a group
    freeze renders a bus track with everything that plays into it, and the tracks that
    feed it are then left out of the graph. */
namespace track_freeze
{
    /** "trackFreeze_" + the track's item id + ".freeze" in the edit's temporary folder. */
    juce::File getFreezeFile (const AudioTrack&);
    /** "trackFreeze_" + the track's item id + ".prefader.freeze" beside it: what the
        track's pre-fader sends picked up, rendered with the freeze when it has such sends. */
    juce::File getPreFaderFreezeFile (const AudioTrack&);
    /** The track has an aux send before its volume-and-pan plug-in. */
    bool hasPreFaderSend (const AudioTrack&);

    /** Renders the track (with what plays into it for a group freeze) into its freeze file
        at the device's rate (at least 44.1 kHz), 32-bit float, over the edit's length, then
        marks it frozen; a track with pre-fader sends also gets its pre-fader freeze file,
        which its pre-fader sends play from (without it they play from the freeze file).
        The render runs through the interface's task runner, whose progress
        hook may stop it. False, leaving the track unfrozen and no file, when it failed. */
    bool freezeTrack (AudioTrack&, FreezeType);

    /** Marks the track unfrozen and deletes its freeze files. */
    void unfreezeTrack (AudioTrack&, FreezeType);

    /** The graph plays the track's freeze file: it is frozen on its own or as a group, and
        the file exists. */
    bool playsFreezeFile (const AudioTrack&);

    /** The track plays into a group-frozen track (at most 64 hops along its outputs): the
        freeze file already holds its sound. */
    bool heardThroughGroupFreeze (const AudioTrack&);

    /** The file's audio, at the sample rate asked for (converted when it was rendered at
        another); null when it cannot be read. Message thread. */
    std::shared_ptr<const juce::AudioBuffer<float>> loadFreezeAudio (const juce::File&, double sampleRate);
}
}
