// The browser's preview renderer: time-stretch and pitch-shift of a whole short file.
#include "daw/content/PreviewRender.h"

#include "engine/io/TimeStretcher.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace dawsession
{
    std::unique_ptr<juce::AudioBuffer<float>> renderBrowserPreview (const juce::File& file, double b, double s, double semitones,
                                                                    double& rateOut, const std::function<bool()>& stale)
    {
        namespace te = tracktion::engine;
        constexpr int block = 1024;

        // 1-2. Something to change, and a stretcher that can.
        const bool stretch = b > 1.0 && s > 1.0 && std::abs (s - b) >= 0.05;

        if ((semitones == 0.0 && ! stretch) || ! te::TimeStretcher::canProcessFor (te::TimeStretcher::soundtouchBetter))
            return {};

        // 3. The file.
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->sampleRate <= 0.0)
            return {};

        // 4. At most 60 seconds.
        const double rate = reader->sampleRate;
        const auto n64 = std::min ((juce::int64) (rate * 60.0), reader->lengthInSamples);

        if (n64 < 1 || (double) reader->lengthInSamples > rate * 60.0)
            return {};

        const int n = (int) n64;

        // 5. Two channels; a mono file's one goes into both.
        juce::AudioBuffer<float> input (2, n);
        input.clear();
        reader->read (&input, 0, n, 0, true, reader->numChannels > 1);

        if (reader->numChannels == 1)
            input.copyFrom (1, 0, input, 0, 0, n);

        // 6. Above 1 the audio gets longer and slower.
        const float ratio = stretch ? juce::jlimit (0.25f, 4.0f, (float) (b / s)) : 1.0f;

        // 7. The stretcher.
        te::TimeStretcher stretcher;

        if (! stretcher.initialise (rate, block, 2, te::TimeStretcher::soundtouchBetter, {}, false))
            return {};

        if (! stretcher.setSpeedAndPitch (ratio, (float) juce::jlimit (-48.0, 48.0, semitones)))
            return {};

        // 8. Room for the result and the stretcher's tail.
        const int outSize = (int) std::ceil ((double) n * (double) ratio) + 8192;
        auto out = std::make_unique<juce::AudioBuffer<float>> (2, outSize);
        out->clear();

        // 9. Feed, a block at a time; a stale render stops here.
        int written = 0, consumed = 0;

        while (written + block <= outSize)
        {
            if (stale != nullptr && stale())
                return {};

            const int need = stretcher.getFramesNeeded();
            const int chunk = need < 1 ? 1 : std::min ({ need, n - consumed, block });
            const float* in[2] = { input.getReadPointer (0, std::min (consumed, n - 1)),
                                   input.getReadPointer (1, std::min (consumed, n - 1)) };
            float* o[2] = { out->getWritePointer (0, written), out->getWritePointer (1, written) };
            written += std::max (0, stretcher.processData (in, chunk, o));
            consumed += chunk;

            if (consumed >= n)
                break;
        }

        // 10. Drain the tail.
        for (int i = 0; i < 64 && written + block <= outSize; ++i)
        {
            float* o[2] = { out->getWritePointer (0, written), out->getWritePointer (1, written) };
            const int got = stretcher.flush (o);

            if (got <= 0)
                break;

            written += got;
        }

        // 11. What came out.
        if (written < 1)
            return {};

        // Shorter in place: no second buffer of the size.
        out->setSize (2, written, true, false, true);
        rateOut = rate;
        return out;
    }
}
