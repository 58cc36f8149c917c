#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion::engine
{

/** Reads MPEG audio (MP3, and MP2 or MP1 in a .mp3 file) with libmpg123, through a
    juce::InputStream. Read only: it makes no writers.

    A reader knows the stream's exact length before it is handed out: the whole stream is
    scanned once (frame headers only) and the encoder's delay and padding, when the stream
    names them, are taken off, so the length is the samples a decode gives. Reads may start
    anywhere (a seek through the scan's frame index). Output is 32-bit float, one or two
    channels at the stream's own rate (a stream whose later frames change rate or channels
    is converted to those of its first frame; its length then counts the later frames' own
    samples, and reads stop there). A stream with no MPEG audio frame in it, or one whose
    rate or channels are not MPEG's, opens no reader.

    A reader is used by one thread at a time, as every juce::AudioFormatReader. */
class Mpg123AudioFormat : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();
    ~Mpg123AudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override      { return true; }
    bool canDoMono() override        { return true; }
    bool isCompressed() override     { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override     { return nullptr; }

    /** The format's name, as its readers report it. */
    static constexpr const char* formatName = "MP3 file";
};

} // namespace tracktion::engine
