#pragma once

#include "AudioFileChecks.h"

namespace tracktion::engine
{

/** One of the framework's audio formats (or the project's own), with the checks of
    audiocheck made around its readers: the header walk first (WAV and AIFF), then the checks
    on what the reader reports. A WAV or AIFF reader's length is cut to the frames the file
    really holds. Writers, names and extensions are the wrapped format's own. */
class CheckedAudioFormat : public juce::AudioFormat
{
public:
    /** Which header walk runs before the wrapped format's reader sees a stream. */
    enum class Header { none, wav, aiff };

    CheckedAudioFormat (std::unique_ptr<juce::AudioFormat> wrapped, Header);
    ~CheckedAudioFormat() override;

    juce::AudioFormat& getWrappedFormat() const noexcept     { return *format; }

    /** Opens a reader on the stream (always taken; deleted when nothing opens), or answers
        why not. */
    juce::Result open (juce::InputStream*, std::unique_ptr<juce::AudioFormatReader>& result);

    juce::StringArray getFileExtensions() const override;
    bool canHandleFile (const juce::File&) override;
    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;
    bool isChannelLayoutSupported (const juce::AudioChannelSet&) override;
    juce::StringArray getQualityOptions() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File&) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream*) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double sampleRateToUse, unsigned int numberOfChannels,
                                              int bitsPerSample, const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double sampleRateToUse,
                                              const juce::AudioChannelSet& channelLayout, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues, int qualityOptionIndex) override;

private:
    juce::Result openReader (juce::InputStream*, bool deleteStreamIfOpeningFails, std::unique_ptr<juce::AudioFormatReader>&);
    juce::Result checkHeader (juce::InputStream&, audiocheck::HeaderFacts&) const;
    juce::Result checkOpened (juce::AudioFormatReader&, const audiocheck::HeaderFacts&, juce::int64 streamBytes);

    std::unique_ptr<juce::AudioFormat> format;
    Header header;

    JUCE_DECLARE_NON_COPYABLE (CheckedAudioFormat)
};

} // namespace tracktion::engine
