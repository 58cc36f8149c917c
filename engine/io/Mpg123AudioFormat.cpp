#include "Mpg123AudioFormat.h"

#include <mpg123.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace tracktion::engine
{
namespace mpg123_format_detail
{
    // Frames decoded per call into the reader's own buffer (two MPEG-1 layer 3 frames).
    constexpr int framesPerDecode = 2304;

    // Decode calls in a row that may give no samples (a format notice, a skipped broken
    // frame) before the rest of a read is given as silence.
    constexpr int mostEmptyDecodes = 64;

    void initialiseLibraryOnce()
    {
        static std::once_flag once;
        std::call_once (once, [] { mpg123_init(); });
    }

    // libmpg123 reads through these: the handle is the reader's juce::InputStream.
    mpg123_ssize_t readFromInput (void* handle, void* buffer, size_t bytes)
    {
        auto* in = static_cast<juce::InputStream*> (handle);
        auto got = in->read (buffer, (size_t) juce::jmin (bytes, (size_t) INT_MAX));
        return got < 0 ? -1 : (mpg123_ssize_t) got;
    }

    off_t seekInStream (void* handle, off_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (handle);
        juce::int64 target = offset;

        if (whence == SEEK_CUR)
        {
            target += in->getPosition();
        }
        else if (whence == SEEK_END)
        {
            auto total = in->getTotalLength();

            if (total < 0)
                return -1;

            target += total;
        }
        else if (whence != SEEK_SET)
        {
            return -1;
        }

        if (target < 0 || ! in->setPosition (target))
            return -1;

        return (off_t) in->getPosition();
    }

    struct HandleDeleter
    {
        void operator() (mpg123_handle* h) const noexcept    { mpg123_delete (h); }
    };

    using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

    /** A handle that gives 32-bit float at any of MPEG's rates, one or two channels, with
        gapless decoding, tags skipped and nothing printed. The library's other defaults stay:
        among them its resampling, which keeps a stream whose later frames change their rate
        at the rate of its first (the output format is fixed once the stream is open). */
    Handle makeHandle()
    {
        initialiseLibraryOnce();

        int error = MPG123_OK;
        Handle h (mpg123_new (nullptr, &error));

        if (h == nullptr || error != MPG123_OK)
            return {};

        if (mpg123_param (h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0.0) != MPG123_OK
            || mpg123_format_none (h.get()) != MPG123_OK)
            return {};

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        if (mpg123_replace_reader_handle (h.get(), readFromInput, seekInStream, nullptr) != MPG123_OK)
            return {};

        return h;
    }

    bool isMpegRate (long rate)
    {
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            if (rates[i] == rate)
                return true;

        return false;
    }

    class Reader : public juce::AudioFormatReader
    {
    public:
        explicit Reader (juce::InputStream* in) : juce::AudioFormatReader (in, Mpg123AudioFormat::formatName) {}

        /** Opens the stream, scans it and fixes the output format. False: not MPEG audio. */
        bool open()
        {
            handle = makeHandle();

            if (handle == nullptr || mpg123_open_handle (handle.get(), input) != MPG123_OK)
                return false;

            long rate = 0;
            int channels = 0, encoding = 0;

            if (mpg123_getformat (handle.get(), &rate, &channels, &encoding) != MPG123_OK
                || encoding != MPG123_ENC_FLOAT_32 || (channels != 1 && channels != 2) || ! isMpegRate (rate))
                return false;

            // From here the output keeps this format, whatever later frames say.
            mpg123_format_none (handle.get());

            if (mpg123_format (handle.get(), rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK)
                return false;

            // Every frame counted, so that the length is exact and seeks land on the sample.
            if (mpg123_scan (handle.get()) != MPG123_OK)
                return false;

            auto length = (juce::int64) mpg123_length (handle.get());

            if (length <= 0)
                return false;

            sampleRate = (double) rate;
            numChannels = (unsigned int) channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = length;
            decoded.allocate ((size_t) (framesPerDecode * channels), true);

            // The scan leaves the stream where it found it; decoding starts at the first sample.
            if (mpg123_seek (handle.get(), 0, SEEK_SET) < 0)
                return false;

            position = 0;
            return true;
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples, lengthInSamples);

            if (numSamples <= 0)
                return true;

            auto* const* dest = reinterpret_cast<float* const*> (destSamples);
            const int channels = (int) numChannels;

            if (startSampleInFile != position)
            {
                if (mpg123_seek (handle.get(), (off_t) startSampleInFile, SEEK_SET) < 0)
                {
                    clear (dest, numDestChannels, startOffsetInDestBuffer, numSamples);
                    position = -1;
                    return false;
                }

                position = startSampleInFile;
            }

            int emptyDecodes = 0;

            while (numSamples > 0)
            {
                const int wanted = juce::jmin (numSamples, framesPerDecode);
                size_t bytes = 0;
                const int result = mpg123_read (handle.get(), decoded.get(),
                                                (size_t) wanted * (size_t) channels * sizeof (float), &bytes);
                const int frames = juce::jmin (wanted, (int) (bytes / (sizeof (float) * (size_t) channels)));

                for (int c = 0; c < numDestChannels; ++c)
                    if (auto* out = dest[c])
                        for (int i = 0, from = juce::jmin (c, channels - 1); i < frames; ++i)
                            out[startOffsetInDestBuffer + i] = decoded[(size_t) i * (size_t) channels + (size_t) from];

                position += frames;
                startOffsetInDestBuffer += frames;
                numSamples -= frames;

                if (frames > 0)
                {
                    emptyDecodes = 0;
                    continue;
                }

                // The stream ended before its length (cut short), or will not decode: silence.
                if (result == MPG123_DONE || result == MPG123_ERR || ++emptyDecodes > mostEmptyDecodes)
                {
                    clear (dest, numDestChannels, startOffsetInDestBuffer, numSamples);
                    return result != MPG123_ERR;
                }
            }

            return true;
        }

    private:
        static void clear (float* const* dest, int numDestChannels, int offset, int num) noexcept
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (dest[c] != nullptr)
                    std::memset (dest[c] + offset, 0, sizeof (float) * (size_t) num);
        }

        Handle handle;
        juce::HeapBlock<float> decoded;
        juce::int64 position = 0;   // the next sample a decode gives; -1 after a failed seek
    };
}

Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat (formatName, ".mp3") {}
Mpg123AudioFormat::~Mpg123AudioFormat() = default;

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    return {};
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    if (in == nullptr)
        return nullptr;

    auto start = in->getPosition();
    auto reader = std::make_unique<mpg123_format_detail::Reader> (in);

    if (reader->open())
        return reader.release();

    // Left to the caller: the reader must not delete the stream (its handle goes first).
    if (! deleteStreamIfOpeningFails)
    {
        reader->input = nullptr;
        in->setPosition (start);
    }

    return nullptr;
}

} // namespace tracktion::engine
