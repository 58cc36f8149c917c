#pragma once

#include "LoopInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tracktion::engine
{

/** An audio file on disk and what its header says: rate, length, channels, and the
    loop information some formats carry (beats, root note, one-shot). The header is read
    once, when the object is made; make a new one after the file changed. */
class AudioFile
{
public:
    AudioFile() = default;
    explicit AudioFile (const juce::File&);

    const juce::File& getFile() const noexcept  { return file; }
    bool isNull() const noexcept                { return file == juce::File(); }

    /** True when the file exists, opens with one of the known audio formats and holds
        at least one sample at a positive rate. */
    bool isValid() const;

    /** Length in seconds (0 when not valid). */
    double getLength() const;
    double getSampleRate() const;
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
        juce::String formatName;
        juce::StringPairArray metadata;
    };

    juce::File file;
    std::shared_ptr<const Info> info;
};

} // namespace tracktion::engine
