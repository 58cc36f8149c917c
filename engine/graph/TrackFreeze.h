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

    /** The tracks a freeze of the track renders: the track, and for a group freeze every
        audio track that plays into it. */
    juce::Array<AudioTrack*> freezeSources (const AudioTrack&, FreezeType);

    /** From the first to the last sound of what the freeze renders (the clips of its
        sources), without any tail; empty when they hold no clip. */
    TimeRange freezeContentRange (const AudioTrack&, FreezeType);

    /** The longest a freeze's tail runs past the last sound: the sum of each source's
        enabled plug-ins' tails (an endless one counts as the cap), at most the cap. */
    inline constexpr double freezeTailCapSeconds = 30.0;

    /** The rate a freeze renders at: the device's, at least 44.1 kHz, and never below the
        rate of the audio it plays. */
    double freezeSampleRate (const AudioTrack&, FreezeType);

    /** About how many bytes the freeze files take on disk for the range. */
    juce::int64 freezeBytesNeeded (const AudioTrack&, FreezeType, TimeRange);

    /** How one freeze renders, and what it answers. */
    struct FreezeRender
    {
        /** What to render; empty: the content range with the plug-ins' own tails (a track
            with no clip renders a tenth of a second). */
        TimeRange range;
        /** Why the freeze failed, when it did. */
        juce::String error;
    };

    /** Renders the track (with what plays into it for a group freeze) into its freeze file
        at freezeSampleRate, 32-bit float, over its range (the file keeps where it starts
        as its broadcast-wave time reference), then marks it frozen; a track with pre-fader
        sends also gets its pre-fader freeze file, which its pre-fader sends play from
        (without it they play from the freeze file). The render runs through the
        interface's task runner, whose progress hook may stop it. False, leaving the track
        unfrozen and no file, when it failed (with the reason in the render's error). */
    bool freezeTrack (AudioTrack&, FreezeType, FreezeRender* render = nullptr);

    /** Marks the track unfrozen and deletes its freeze files. */
    void unfreezeTrack (AudioTrack&, FreezeType);

    /** The graph plays the track's freeze file: it is frozen on its own or as a group, and
        the file exists. */
    bool playsFreezeFile (const AudioTrack&);

    /** The track plays into a group-frozen track (at most 64 hops along its outputs): the
        freeze file already holds its sound. */
    bool heardThroughGroupFreeze (const AudioTrack&);

    /** The file's audio, at the sample rate asked for (converted when it was rendered at
        another), with the timeline sample it starts at; null when it cannot be read or
        would not fit one buffer. Message thread. */
    std::shared_ptr<const juce::AudioBuffer<float>> loadFreezeAudio (const juce::File&, double sampleRate,
                                                                      juce::int64* startSample = nullptr);
}
}
