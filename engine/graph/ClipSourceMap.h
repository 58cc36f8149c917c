#pragma once

#include "../model/clips/AudioClipBase.h"

#include <limits>
#include <vector>

namespace tracktion::engine
{

/** Whether a clip's sound needs a stretcher: it follows the tempo, plays at another speed,
    changes pitch, follows the key or plays through warp markers. */
bool clipNeedsStretch (const AudioClipBase&);

/** The semitones auto pitch moves a clip by: the nearest interval from the root note of
    its loop info to the edit's key at the clip's start (0 when the root note is unknown
    or auto pitch is off). */
float autoPitchSemitones (AudioClipBase&);

/** Where an audio clip is in its source at each sample of the timeline, worked out when the
    graph is built so that the audio thread reads it without touching the edit.

    The clip's content is counted in beats when it follows the tempo (and its loop info
    counts beats: each beat is sourceLength ÷ numBeats seconds of the file), else in seconds
    (each is `speed` seconds of the file); warp markers then map those seconds of warp time
    to source time. Positions are told along the played stream: frames of the source at
    the render rate, each pass of a loop adding the loop's length, so that the stream
    moves on smoothly where the source jumps back. */
class ClipSourceMap
{
public:
    /** Measures the clip; sourceFrames is the source's length at the render rate. */
    void build (AudioClipBase&, double sampleRate, juce::int64 sourceFrames);

    /** The stream position at a sample of the timeline (on or after the clip's start). */
    double streamPositionAt (juce::int64 timelineSample) const noexcept;

    /** The frame of the source (in play order, before any reversal) a stream frame reads;
        -1 outside the source. */
    juce::int64 sourceFrameOf (juce::int64 streamFrame) const noexcept;

    /** Lets the song's beats rather than the clip's place on the timeline say where a clip
        that counts beats is (a launcher slot's clip): from the timeline sample on, it has
        played beats (from the loop's start, or from its offset when it does not loop),
        moving on by beatsPerSample each sample. A loop then reads only the pass those beats
        fall in (the stream is silent before and after it), so that nothing of the next pass
        is heard before its wrap. A clip that counts seconds ignores it. */
    void followBeats (juce::int64 timelineSample, double beats, double beatsPerSample) noexcept;

private:
    // Beats are tabulated every this many samples and interpolated in between.
    static constexpr int beatTableStep = 256;

    double rate = 48000.0;
    juce::int64 clipStart = 0, sourceLength = 0;
    bool countsBeats = false, looping = false, warped = false;
    std::vector<double> beatTable;          // beats since the clip's start, every beatTableStep samples
    double contentOffset = 0.0;             // content (beats or seconds) at the clip's start
    double sourceSecondsPerUnit = 1.0;
    double loopStart = 0.0, loopLength = 0.0;
    juce::int64 loopSourceStart = 0, loopSourceLength = 0;
    juce::Array<WarpMarker> markers;
    bool clocked = false;                   // followBeats: the song's beats place the clip
    juce::int64 clockSample = 0;
    double clockBeats = 0.0, clockBeatsPerSample = 0.0;
    juce::int64 passStreamStart = std::numeric_limits<juce::int64>::min(), passStreamEnd = std::numeric_limits<juce::int64>::max();

    double contentAt (juce::int64 timelineSample) const noexcept;
    double sourceFrameAtContent (double content) const noexcept;
};

} // namespace tracktion::engine
