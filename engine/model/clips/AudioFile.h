#pragma once

#include "LoopInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tracktion::engine
{

/** An audio file on disk and what it holds: rate, length, channels, and the loop
    information some formats carry (beats, root note, one-shot). The header is read once,
    when the object is made; make a new one after the file changed.

    A header is not taken at its word: the length of a WAV or AIFF file is the frames that
    lie in the file (a header claiming more data than the file has is cut to what is
    there), and a file whose rate the engine does not play (below 8 kHz or above 768 kHz)
    or that has no channels is not valid; getProblem says why in words for the user. */
class AudioFile
{
public:
    AudioFile() = default;
    explicit AudioFile (const juce::File&);

    const juce::File& getFile() const noexcept  { return file; }
    bool isNull() const noexcept                { return file == juce::File(); }

    /** The lowest and highest sample rates the engine plays. */
    static constexpr double lowestSampleRate = 8000.0, highestSampleRate = 768000.0;

    /** True when the file exists, opens with one of the known audio formats, has channels,
        a rate the engine plays and holds at least one frame. */
    bool isValid() const;

    /** Why the file is not valid, as the closing words of a sentence that names it
        ("not a readable audio file", "it holds no audio channels", "its sample rate,
        1 Hz, is outside what Quorvel plays: 8 kHz to 768 kHz", ...); empty when valid. */
    juce::String getProblem() const;

    /** getProblem's words for a file no reader opens, and for one that holds no frame. */
    static constexpr const char* notReadableProblem = "not a readable audio file";
    static constexpr const char* noFramesProblem = "it holds no audio";

    /** Length in seconds of the frames the file holds (0 when not valid). */
    double getLength() const;
    /** The rate the header gives (also when it is one the engine does not play). */
    double getSampleRate() const;
    /** The frames the file holds: never more than its header claims, nor than lie in it. */
    juce::int64 getLengthInSamples() const;
    int getNumChannels() const;
    int getBitsPerSample() const;
    juce::String getFormatName() const;
    const juce::StringPairArray& getMetadata() const;

    /** The loop information in the file's metadata (e.g. a WAV file's "acid" chunk);
        no beats when it holds none. */
    LoopInfo getLoopInfo() const;

    /** Makes a reader for the file with the known formats, or null. */
    static std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File&);

    bool operator== (const AudioFile& o) const  { return file == o.file; }
    bool operator!= (const AudioFile& o) const  { return file != o.file; }

private:
    struct Info
    {
        double sampleRate = 0.0;
        juce::int64 lengthInSamples = 0;
        int numChannels = 0, bitsPerSample = 0;
        juce::String formatName, problem;
        juce::StringPairArray metadata;
    };

    juce::File file;
    std::shared_ptr<const Info> info;
};

} // namespace tracktion::engine
