/*
 * Takes every attempt to read audio through one sequence: the regular-file test, the header walk,
 * the wrapped format's reader, then a test of what that reader reports. openReader does this for
 * streams and serves both open, which passes on the reason for a failure, and createReaderFor,
 * which can only answer null. The memory-mapped path runs the same steps itself. HeaderFacts
 * filled by checkHeader are what checkOpened compares with, so the walk must come first and on the
 * same stream. The remaining methods forward to the wrapped format, with canHandleFile adding the
 * regular-file test.
 */
#include "CheckedAudioFormat.h"

namespace tracktion::engine
{

// The base class is initialised first, so it reads the name and extensions while `wrapped` still
// holds the format; the move into the member comes after. `wrapped` must not be null.
CheckedAudioFormat::CheckedAudioFormat (std::unique_ptr<juce::AudioFormat> wrapped, Header h)
    : juce::AudioFormat (wrapped->getFormatName(), wrapped->getFileExtensions()),
      format (std::move (wrapped)), header (h)
{
}

CheckedAudioFormat::~CheckedAudioFormat() = default;

// For Header::none it succeeds without touching the stream and leaves `facts` at its zero
// defaults.
juce::Result CheckedAudioFormat::checkHeader (juce::InputStream& in, audiocheck::HeaderFacts& facts) const
{
    switch (header)
    {
        case Header::wav:   return audiocheck::checkWavHeader (in, &facts);
        case Header::aiff:  return audiocheck::checkAiffHeader (in, &facts);
        case Header::none:  break;
    }

    return juce::Result::ok();
}

juce::Result CheckedAudioFormat::checkOpened (juce::AudioFormatReader& reader, const audiocheck::HeaderFacts& facts,
                                              juce::int64 streamBytes)
{
    // Without a header walk the facts are all zero, and comparing them would refuse every FLAC,
    // Ogg Vorbis or MP3 file.
    if (header != Header::none)
    {
        // The reader must have read the header the walk checked.
        if ((int) reader.numChannels != facts.numChannels || (int) reader.bitsPerSample != facts.bitsPerSample)
            return juce::Result::fail (getFormatName() + "'s reader does not agree with its header");

        // If the header claims 1000 frames but the stream holds 600, the length becomes 600; a
        // negative length becomes 0. This runs before checkReader, which therefore sees the
        // shortened length.
        reader.lengthInSamples = juce::jlimit ((juce::int64) 0, facts.framesHeld, reader.lengthInSamples);
    }

    return audiocheck::checkReader (reader, streamBytes, format->isCompressed());
}

// On success the reader owns the stream. On failure the stream is deleted only if the flag asks
// for it, and each early return has to honour that itself until the wrapped format takes over the
// duty.
juce::Result CheckedAudioFormat::openReader (juce::InputStream* in, bool deleteStreamIfOpeningFails,
                                             std::unique_ptr<juce::AudioFormatReader>& result)
{
    // Cleared first, so a caller that reuses its pointer never finds an old reader there after a
    // failure.
    result.reset();

    if (in == nullptr)
        return juce::Result::fail ("the file cannot be read");

    // A stream on a folder or a device is no file: its reads never end or never move.
    if (auto* fileStream = dynamic_cast<juce::FileInputStream*> (in); fileStream != nullptr && ! audiocheck::isRegularFile (fileStream->getFile()))
    {
        if (deleteStreamIfOpeningFails)
            delete in;

        return juce::Result::fail ("not a regular file");
    }

    const auto start = in->getPosition();
    const auto total = in->getTotalLength();
    // Counted from the current position, as audio may begin inside a longer stream: a total of
    // 1000 with a start of 200 gives 800. An unknown total stays -1.
    const auto streamBytes = total >= 0 ? total - start : (juce::int64) -1;
    audiocheck::HeaderFacts facts;

    if (auto r = checkHeader (*in, facts); r.failed())
    {
        if (deleteStreamIfOpeningFails)
            delete in;

        return r;
    }

    // The wrapped reader has to begin at the same byte as the walk, or the facts would describe
    // something else.
    in->setPosition (start);
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (in, deleteStreamIfOpeningFails));

    // (The wrapped format has deleted the stream, or left it, as asked.)
    if (reader == nullptr)
        return juce::Result::fail ("not a readable " + getFormatName());

    if (auto r = checkOpened (*reader, facts, streamBytes); r.failed())
    {
        // A juce::AudioFormatReader deletes its input when destroyed. When the caller keeps the
        // stream, it must be detached before `reader` goes out of scope at the return; otherwise
        // the reader's destructor does the deleting that was asked for.
        if (! deleteStreamIfOpeningFails)
        {
            reader->input = nullptr;
            in->setPosition (start);
        }

        return r;
    }

    result = std::move (reader);
    return juce::Result::ok();
}

juce::Result CheckedAudioFormat::open (juce::InputStream* in, std::unique_ptr<juce::AudioFormatReader>& result)
{
    return openReader (in, true, result);
}

// The framework's interface has no place for a reason, so the Result is dropped; after a failure
// `reader` is empty and release() gives null.
juce::AudioFormatReader* CheckedAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    openReader (in, deleteStreamIfOpeningFails, reader);
    return reader.release();
}

juce::MemoryMappedAudioFormatReader* CheckedAudioFormat::createMemoryMappedReader (const juce::File& file)
{
    // Checked before it is opened: opening a FIFO waits for a writer.
    if (! audiocheck::isRegularFile (file))
        return nullptr;

    return createMemoryMappedReader (file.createInputStream().release());
}

juce::MemoryMappedAudioFormatReader* CheckedAudioFormat::createMemoryMappedReader (juce::FileInputStream* fin)
{
    // Owned from the first line, so that every refusal below deletes the stream.
    std::unique_ptr<juce::FileInputStream> stream (fin);
    audiocheck::HeaderFacts facts;

    if (stream == nullptr || ! stream->openedOk() || ! audiocheck::isRegularFile (stream->getFile()) || checkHeader (*stream, facts).failed())
        return nullptr;

    // Ownership passes to the wrapped format here; from now on only `reader` needs cleaning up on
    // failure.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (format->createMemoryMappedReader (stream.release()));

    // Mapped readers get the same length cut and limits as streamed ones, measured against the
    // size of the whole file.
    if (reader == nullptr || checkOpened (*reader, facts, reader->getFile().getSize()).failed())
        return nullptr;

    return reader.release();
}

juce::StringArray CheckedAudioFormat::getFileExtensions() const             { return format->getFileExtensions(); }
// Only a regular file: the manager opens what a format says it handles, and opening a FIFO
// waits for ever.
bool CheckedAudioFormat::canHandleFile (const juce::File& f)                { return audiocheck::isRegularFile (f) && format->canHandleFile (f); }
juce::Array<int> CheckedAudioFormat::getPossibleSampleRates()               { return format->getPossibleSampleRates(); }
juce::Array<int> CheckedAudioFormat::getPossibleBitDepths()                 { return format->getPossibleBitDepths(); }
bool CheckedAudioFormat::canDoStereo()                                      { return format->canDoStereo(); }
bool CheckedAudioFormat::canDoMono()                                        { return format->canDoMono(); }
bool CheckedAudioFormat::isCompressed()                                     { return format->isCompressed(); }
bool CheckedAudioFormat::isChannelLayoutSupported (const juce::AudioChannelSet& s) { return format->isChannelLayoutSupported (s); }
juce::StringArray CheckedAudioFormat::getQualityOptions()                   { return format->getQualityOptions(); }

// Writing needs no checks of its own: both overloads hand their arguments on unchanged, and the
// writer that comes back is the wrapped format's.
juce::AudioFormatWriter* CheckedAudioFormat::createWriterFor (juce::OutputStream* out, double rate, unsigned int channels,
                                                              int bits, const juce::StringPairArray& metadata, int quality)
{
    return format->createWriterFor (out, rate, channels, bits, metadata, quality);
}

juce::AudioFormatWriter* CheckedAudioFormat::createWriterFor (juce::OutputStream* out, double rate,
                                                              const juce::AudioChannelSet& layout, int bits,
                                                              const juce::StringPairArray& metadata, int quality)
{
    return format->createWriterFor (out, rate, layout, bits, metadata, quality);
}

} // namespace tracktion::engine
