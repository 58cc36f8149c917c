#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The stock drum kit's sounds, synthesised from sines, square waves, seeded noise,
    one-pole filters and exponential envelopes: one seed always gives the same samples.
    Mono, 44100 Hz, rendered into memory in one pass; pure, any thread. */
namespace dawsession::drumsynth
{
    using Piece = std::vector<float>;

    /** The named piece ("Kick", "Snare", "Clap", "Rim", "Closed Hat", "Pedal Hat",
        "Open Hat", "Low Tom", "Mid Tom", "High Tom", "Crash", "Ride", "Tambourine",
        "Cowbell") rendered with the seed; empty for any other name. */
    Piece renderPiece (const juce::String& name, int seed);

    /** Removes the mean, fades the last min(count, 529) samples out with a raised cosine,
        scales to an RMS of level − 11 dBFS, then pulls a peak above −1 dBFS down to it. */
    void finalise (Piece&, double levelDb);

    Piece kick (int seed);
    Piece snare (int seed);
    Piece clap (int seed);
    Piece tambourine (int seed);
    Piece cowbell (int seed);
    Piece crash (int seed);
    Piece ride (int seed);
    Piece tom (double baseHz, double bodyDecaySeconds, int seed);
    Piece metal (int length, int seed, double highPassHz, double decaySeconds);

    /** The peak a finished piece never exceeds (−1 dBFS). */
    constexpr double peakCeiling = 0.8912509381337456;
}

namespace dawsession
{
    /** Writes the buffer as a 16-bit PCM WAV file (the buffer's channel count, the rate
        given, no metadata). The file is written beside the target first and renamed over
        it once complete, so a failed write leaves the previous file as it was. True when
        the whole buffer was written and is in place. */
    bool writeWav (const juce::File& target, const juce::AudioBuffer<float>&, double sampleRate);

    /** Opens the stream writeWav writes a file through; tests replace it to make writes
        fail. An empty function restores the plain file stream. */
    using WavStreamFactory = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;
    void setWavStreamFactory (WavStreamFactory);
}
