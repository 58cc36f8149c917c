#pragma once

#include "../playback/PlayHead.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tracktion::engine
{
class WaveInputDevice;

/** What the enabled audio inputs heard lately, whether or not anything records: one ring per
    input of its last getRetrospectiveLength() seconds, with the edit sample at which each
    block was heard (or, while playback stood, the position it stood at).

    Made on the message thread (whenever the inputs, their lengths or the rate change, a new
    one replaces the old); the audio thread writes it without locking or allocating; the
    message thread reads the newest run back. */
class RetrospectiveBuffer
{
public:
    /** One input to keep: its device and the seconds to keep (inputs with 0 are left out). */
    struct Input
    {
        WaveInputDevice* device = nullptr;
        std::vector<int> channels;
        double seconds = 0;

        bool operator== (const Input&) const = default;
    };

    RetrospectiveBuffer (std::vector<Input>, double sampleRate);
    ~RetrospectiveBuffer();

    /** Whether this buffer keeps exactly these inputs at this rate. */
    bool keeps (const std::vector<Input>&, double sampleRate) const;
    double getSampleRate() const noexcept                   { return sampleRate; }

    /** Audio thread: a piece of the device's block (from pieceOffset), the stretches of the
        timeline it played, and where playback stood when it played none. */
    void process (const float* const* inputs, int numInputs, int pieceOffset, int numSamples,
                  const tracktion::graph::PlayHead::Chunk* chunks, int numChunks,
                  juce::int64 standingPosition) noexcept;

    /** The newest continuous run an input heard: its samples, and the edit sample just after
        its last one. A loop wrap or a locate ends the run looking back; so does the ring's
        length. False when the input is not kept or nothing was heard. Message thread. */
    bool readLatest (const WaveInputDevice&, juce::AudioBuffer<float>& audio, juce::int64& editEnd) const;

private:
    struct Mark
    {
        juce::int64 ringStart = 0, editStart = 0;
        int numSamples = 0;
        bool playing = false;
    };

    struct Ring
    {
        Input input;
        int capacity = 0;
        juce::AudioBuffer<float> samples;
        std::vector<Mark> marks;
        std::atomic<juce::int64> written { 0 }, marksWritten { 0 };
    };

    const double sampleRate;
    std::vector<std::unique_ptr<Ring>> rings;

    static void write (Ring&, const float* const* inputs, int numInputs, int offset, int numSamples,
                       juce::int64 editStart, bool playing) noexcept;

    JUCE_DECLARE_NON_COPYABLE (RetrospectiveBuffer)
};

} // namespace tracktion::engine
