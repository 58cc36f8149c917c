// Finishing a raw render into a sample-pack file: trim or loop cut, DC, fades, mono fold,
// true-peak levelling and the 24-bit WAV with its ACID and sampler chunks.
#include "SampleFinish.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace samplefinish
{
namespace
{
    // This is -200 dB as a linear amplitude (10^(-200/20)), so the floor that decibels returns
    // joins its curve without a jump.
    constexpr double silentLinear = 1.0e-10;
    // A tap table row spans 11 samples before the current one, the sample itself and 12 after it.
    // The table in detail::taps and the offsets in peakBetweenSamples both depend on this count.
    constexpr int tapsPerPhase = 24;

    // Takes an amplitude or a ratio of amplitudes: 0.5 gives about -6.02. Zero and anything at or
    // below the floor give -200, so no report field receives minus infinity.
    double decibels (double linear)
    {
        return linear > silentLinear ? 20.0 * std::log10 (linear) : -200.0;
    }

    int roundedCount (double value)
    {
        return (int) std::round (value);
    }

    // The limit of -120 dB is a linear peak of one millionth. Both shaping paths refuse such a
    // sound before they divide by its peak.
    bool isSilent (double peak)
    {
        return peak <= silentLinear || decibels (peak) < -120.0;
    }

    /** The loudest absolute sample of the last length samples over all channels. */
    double loudestOfEnd (const juce::AudioBuffer<float>& buffer, int length)
    {
        double loudest = 0.0;
        const int n = buffer.getNumSamples();

        // A length above the buffer's own is cut to the whole buffer, and a length of 0 reads
        // nothing and returns 0.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = std::max (0, n - length); i < n; ++i)
                loudest = std::max (loudest, (double) std::abs (buffer.getSample (ch, i)));

        return loudest;
    }

    /** Fades the last length samples with a raised cosine that reaches 0 on the last one. */
    void fadeOutEnd (juce::AudioBuffer<float>& buffer, int length)
    {
        const int n = buffer.getNumSamples();

        if (length < 1 || n < 1)
            return;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            // The cosine below divides by length - 1, so a fade of one sample is handled apart and
            // just zeroes that sample.
            if (length == 1)
            {
                x[n - 1] = 0.0f;
                continue;
            }

            // j counts backwards from the last sample, where the weight is 0, to j = length - 1,
            // where it is 1. With length 5 the weights from the end are 0, 0.146, 0.5, 0.854 and
            // 1.
            for (int j = 0; j < std::min (length, n); ++j)
                x[n - 1 - j] = (float) (x[n - 1 - j]
                                        * (1.0 - std::cos (juce::MathConstants<double>::pi * j / (length - 1))) * 0.5);
        }
    }

    /** The end fade of both paths, with what it measures: the loudest sample under it,
        relative to the sound's peak. */
    void fadeEndAndMeasure (juce::AudioBuffer<float>& buffer, int length, double peak, Report& report)
    {
        report.fadeOutSamples = std::max (0, length);
        // The measurement has to precede the fade, which would hide what it looks for. With a peak
        // of 0.5 and a loudest end sample of 0.01 the ratio is 0.02, about -34 dB, which counts as
        // cut while sounding.
        report.cutDb = peak > 0.0 ? decibels (loudestOfEnd (buffer, std::max (0, length)) / peak) : -200.0;
        report.cutWhileSounding = report.cutDb > -40.0;
        fadeOutEnd (buffer, length);
    }

    // Replaces NaN and infinities by 0 in place and counts them per channel, so a bad frame in
    // stereo can count twice. It runs before any shaping because one NaN would spread through the
    // sums behind the means and envelopes.
    int dropNonFinite (juce::AudioBuffer<float>& buffer)
    {
        int dropped = 0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (x[i]))
                {
                    x[i] = 0.0f;
                    ++dropped;
                }
        }

        return dropped;
    }

    double channelMean (const juce::AudioBuffer<float>& buffer, int ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        double sum = 0.0;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += x[i];

        return buffer.getNumSamples() > 0 ? sum / buffer.getNumSamples() : 0.0;
    }

    // Works in a fixed order: fold the tail, crop to the loop, test for silence, remove DC, and
    // fade the end if nothing was folded. A failure is told through report.error, which shape
    // tests afterwards.
    void shapeLoop (juce::AudioBuffer<float>& buffer, double rate, const Options& options, Report& report)
    {
        const juce::int64 loopLength = options.loopSamples;
        const int n = buffer.getNumSamples();

        if (loopLength < 1)
        {
            report.error = "a loop needs its length";
            return;
        }

        if (n < loopLength)
        {
            report.error = "the render is shorter than the loop (" + juce::String (n) + " of "
                           + juce::String (loopLength) + " samples)";
            return;
        }

        // The narrowing cannot overflow: the test above has shown that the loop is no longer than
        // the buffer, whose size is an int.
        const int length = (int) loopLength;
        const int tail = n - length;
        const bool folded = tail > 0 && options.wrapTail;

        if (folded)
        {
            // The tail's own end is faded over 12 ms (529 samples at 44100 Hz), since after
            // folding it would otherwise stop abruptly inside the loop. Limiting the fade to the
            // tail leaves the loop's body untouched.
            const int fade = roundedCount (0.012 * rate);

            if (fade >= 1)
                fadeOutEnd (buffer, std::min (fade, tail));

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                auto* x = buffer.getWritePointer (ch);

                // The modulo lets a tail longer than the loop go round again: with length 4 and
                // tail 6, samples 4 to 9 are added onto 0, 1, 2, 3, 0, 1. Writes stay below length
                // and reads at or above it, so no sum is read back as input.
                for (int z = 0; z < tail; ++z)
                    x[z % length] += x[z + length];
            }

            report.wrappedSamples = tail;
        }

        report.tailTrimmed = tail;
        detail::crop (buffer, 0, length);

        // Taken after folding and cropping, because the added tail can raise the peak and the cut
        // part no longer counts.
        const double peak = samplePeak (buffer);

        if (isSilent (peak))
        {
            report.error = "the sound is silent";
            return;
        }

        double largestMean = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const double mean = channelMean (buffer, ch);
            largestMean = std::max (largestMean, std::abs (mean));

            // An offset above a thousandth of the peak (-60 dB) is subtracted as a constant. Every
            // sample of the channel moves by the same amount, so the step from the loop's end to
            // its start is not changed.
            if (std::abs (mean) > peak * 0.001)
            {
                auto* x = buffer.getWritePointer (ch);

                for (int i = 0; i < length; ++i)
                    x[i] = (float) (x[i] - mean);

                report.dcRemoved = true;
            }
        }

        // The largest offset found is reported even when it was too small to be removed; dcRemoved
        // tells the two cases apart.
        report.dcDb = decibels (largestMean / peak);

        // A folded loop gets no end fade, because its start already carries the continuation of
        // the sound and a fade would put a dip at the seam. A cut loop fades over 3 ms, 132
        // samples at 44100 Hz, or half the loop if that is shorter.
        if (! folded)
            fadeEndAndMeasure (buffer, std::min (roundedCount (0.003 * rate), length / 2), peak, report);
    }

    /** Removes a channel's offset in proportion to its own zero-phase envelope, so the
        correction follows the sound instead of shifting its silence. */
    void removeOffsetAlongEnvelope (float* x, int length, double rate)
    {
        // Coefficient of a one-pole smoother with a time constant of 5 ms, about 0.9955 at 44100
        // Hz.
        const double a = std::exp (-1.0 / (rate * 0.005));
        std::vector<double> env ((size_t) length);
        double state = 0.0;

        for (int i = 0; i < length; ++i)
            env[(size_t) i] = state = a * state + (1.0 - a) * std::abs ((double) x[i]);

        state = 0.0;

        // The second pass runs backwards over the first one's result, which cancels the delay of
        // the forward smoothing and centres the envelope on the sound.
        for (int i = length; --i >= 0;)
            env[(size_t) i] = state = a * state + (1.0 - a) * env[(size_t) i];

        double sumX = 0.0, sumEnv = 0.0;

        for (int i = 0; i < length; ++i)
        {
            sumX += x[i];
            sumEnv += env[(size_t) i];
        }

        if (sumEnv <= 0.0)
            return;

        // k is chosen so that the corrected samples sum to zero: sumX + k * sumEnv = 0. With sumX
        // 10 and sumEnv 200, k is -0.05. An all-zero channel has no envelope and has returned
        // above.
        const double k = -sumX / sumEnv;

        for (int i = 0; i < length; ++i)
            x[i] = (float) (x[i] + k * env[(size_t) i]);
    }

    void shapeOneShot (juce::AudioBuffer<float>& buffer, double rate, Report& report)
    {
        const double peak = samplePeak (buffer);

        if (isSilent (peak))
        {
            report.error = "the sound is silent";
            return;
        }

        const int n = buffer.getNumSamples();
        // The start is sought at -60 dB below the peak and the end at -72 dB, so a quiet decay is
        // kept longer than an equally quiet lead-in.
        const double headLevel = peak * 0.001, tailLevel = peak * 0.00025118864315095795;
        int first = n, last = -1;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);

            // Each channel searches only before the earliest onset found so far, and the loop
            // below only after the latest end. The result is the span in which at least one
            // channel sounds.
            for (int i = 0; i < first; ++i)
                if (std::abs ((double) x[i]) >= headLevel)
                {
                    first = i;
                    break;
                }

            for (int i = n; --i > last;)
                if (std::abs ((double) x[i]) >= tailLevel)
                {
                    last = i;
                    break;
                }
        }

        const int preRoll = roundedCount (0.001 * rate);
        // end is exclusive and leaves 12 ms after the last audible sample where the render has
        // that much; start leaves up to 1 ms before the first. An onset at 100 with a pre-roll of
        // 44 starts the file at 56.
        const int end = std::min (last + 1 + roundedCount (0.012 * rate), n);
        const int start = std::max (0, first - preRoll);

        if (end - start <= 1)
        {
            report.error = "the sound is too short to finish";
            return;
        }

        report.leadTrimmed = start;
        report.tailTrimmed = n - end;
        detail::crop (buffer, start, end - start);
        const int kept = end - start;

        double largestMean = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const double mean = channelMean (buffer, ch);
            largestMean = std::max (largestMean, std::abs (mean));

            // The limit here is about -30 dB, far above the loop path's, as a short sound can have
            // an uneven mean of its own. The correction follows the envelope because a plain shift
            // would lift the quiet ends away from zero.
            if (std::abs (mean) > peak * 0.03162277660168379)
            {
                removeOffsetAlongEnvelope (buffer.getWritePointer (ch), kept, rate);
                report.dcRemoved = true;
            }
        }

        report.dcDb = decibels (largestMean / peak);

        // This equals the number of samples kept before the onset, so the fade-in ends where the
        // sound begins and leaves the attack alone. An onset at sample 0 gets no fade-in.
        const int fadeIn = std::min (first, preRoll);
        report.fadeInSamples = std::max (0, fadeIn);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            for (int k = 0; k < fadeIn && k < kept; ++k)
                x[k] = (float) (x[k] * (1.0 - std::cos (juce::MathConstants<double>::pi * k / fadeIn)) * 0.5);
        }

        // The fade is as long as the room left after the last audible sample, so it normally
        // covers just that room. If the render ended sooner, the fade reaches into the sound and
        // the measured cut level shows it.
        fadeEndAndMeasure (buffer, std::min (roundedCount (0.012 * rate), kept / 2), peak, report);
    }

    // Sums the power series of the modified Bessel function of order zero. Each term comes from
    // the one before by a factor of (x / 2j)^2, and the sum stops once a term no longer matters at
    // double precision's scale of use here.
    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;

        for (int j = 1; j <= 31; ++j)
        {
            const double half = x / (2.0 * j);
            term *= half * half;
            sum += term;

            if (term < 1.0e-12 * sum)
                break;
        }

        return sum;
    }
}

bool readWhole (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // Buffer sizes are ints, so a file with more samples than an int can hold is refused before
    // the cast below.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->sampleRate <= 0.0 || reader->numChannels < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const int channels = (int) std::min (reader->numChannels, 2u);
    const int length = (int) reader->lengthInSamples;
    buffer.setSize (channels, length);
    sampleRate = reader->sampleRate;
    return reader->read (&buffer, 0, length, 0, true, channels > 1);
}

Report shape (juce::AudioBuffer<float>& buffer, double sampleRate, const Options& options)
{
    Report report;

    if (buffer.getNumChannels() != 1 && buffer.getNumChannels() != 2)
    {
        report.error = "a sample is one or two channels";
        return report;
    }

    if (sampleRate <= 0.0 || buffer.getNumSamples() < 1)
    {
        report.error = "there is no audio to finish";
        return report;
    }

    // Cleaning comes before both paths, and the mono fold after them, so that the fold judges the
    // trimmed and DC-corrected sound.
    report.nonFiniteDropped = dropNonFinite (buffer);

    if (options.loop)
        shapeLoop (buffer, sampleRate, options, report);
    else
        shapeOneShot (buffer, sampleRate, report);

    if (report.error.isNotEmpty())
        return report;

    if (options.foldMono)
        detail::foldToMonoIfNoSide (buffer, report);

    // Filled in last because cropping and folding change both numbers. A caller that folds the
    // buffer later has to set channels again, as finishMultisample does.
    report.channels = buffer.getNumChannels();
    report.samples = buffer.getNumSamples();
    report.ok = true;
    return report;
}

// Looks at every sample and, where it could matter, at three interpolated points between it and
// the next. The result is linear, so a value above 1 is possible for samples that stay within 1.
double peakBetweenSamples (const juce::AudioBuffer<float>& buffer, bool wrap)
{
    const int n = buffer.getNumSamples();

    if (n < 1)
        return 0.0;

    const double* taps = detail::taps();
    double peak = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        const auto at = [x, n, wrap] (int index) -> double
        {
            if (index >= 0 && index < n)
                return x[index];

            if (! wrap)
                return 0.0;

            // The remainder of a negative index is negative or zero in C++: with n = 10, index -3
            // gives -3 and then 7. The modulo also covers loops shorter than the filter, which
            // wrap more than once.
            const int wrapped = index % n;
            return x[wrapped < 0 ? wrapped + n : wrapped];
        };

        for (int l = 0; l < n; ++l)
        {
            const double here = std::abs ((double) x[l]);
            peak = std::max (peak, here);
            const double next = std::abs (l + 1 < n ? (double) x[l + 1] : (wrap ? (double) x[0] : 0.0));

            // A shortcut: the gap is interpolated only if 1.42 times its louder neighbour reaches
            // the peak so far. With a peak of 0.8, neighbours of 0.5 give 0.71 and are skipped,
            // while 0.6 gives 0.852 and is computed.
            if (std::max (here, next) * 1.42 < peak)
                continue;

            for (int phase = 0; phase < 3; ++phase)
            {
                const double* t = taps + phase * tapsPerPhase;
                double value = 0.0;

                // Away from the ends all 24 samples lie inside the buffer, so they are read
                // directly; near the ends the lambda supplies zeros or wrapped samples.
                if (l - 11 >= 0 && l + 12 < n)
                    for (int k = 0; k < tapsPerPhase; ++k)
                        value += t[k] * x[l + k - 11];
                else
                    for (int k = 0; k < tapsPerPhase; ++k)
                        value += t[k] * at (l + k - 11);

                peak = std::max (peak, std::abs (value));
            }
        }
    }

    return peak;
}

double samplePeak (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1 || buffer.hasBeenCleared())
        return 0.0;

    double peak = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), buffer.getNumSamples());
        // The minimum is negated so that a negative swing counts by its size.
        peak = std::max ({ peak, (double) -range.getStart(), (double) range.getEnd() });
    }

    return peak;
}

void level (juce::AudioBuffer<float>& buffer, Report& report, const Options& options, double measuredPeak)
{
    const double target = std::pow (10.0, options.targetDbtp / 20.0);

    if (measuredPeak > 0.0 && (options.raiseToTarget || measuredPeak > target))
    {
        // The peak comes from the caller, so several buffers can share one gain. For the default
        // ceiling of -1 dB the target is 0.891; a measured peak of 0.4456 gives a gain of 2, about
        // 6 dB.
        const double gain = target / measuredPeak;

        if (gain != 1.0)
            buffer.applyGain ((float) gain);

        report.gainDb = 20.0 * std::log10 (gain);
    }
    else
    {
        report.gainDb = 0.0;
    }

    // Levels are measured again on the scaled buffer. When measuredPeak belongs to a louder buffer
    // of a group, this one's true peak is reported below the ceiling.
    report.truePeakDb = decibels (peakBetweenSamples (buffer, options.loop));
    report.samplePeakDb = decibels (samplePeak (buffer));

    double squares = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            squares += (double) x[i] * x[i];
    }

    const double count = (double) buffer.getNumSamples() * buffer.getNumChannels();
    report.rmsDb = count > 0.0 ? decibels (std::sqrt (squares / count)) : -200.0;
}

juce::StringPairArray metadataFor (const FileTags& tags)
{
    const bool hasRoot = tags.rootNote >= 0 && tags.rootNote <= 127;
    juce::StringPairArray pairs (true);
    pairs.set ("acid one shot", tags.loop ? "0" : "1");
    pairs.set ("acid root set", hasRoot ? "1" : "0");
    pairs.set ("acid stretch", tags.loop ? "1" : "0");
    pairs.set ("acid disk based", "1");
    pairs.set ("acidizer flag", "1");

    if (hasRoot)
        pairs.set ("acid root note", juce::String (tags.rootNote));

    // Tempo facts are written only for a loop whose beats and tempo are both known, and the metre
    // is then given as 4/4.
    if (tags.loop && tags.beats > 0 && tags.bpm > 0.0)
    {
        pairs.set ("acid beats", juce::String (tags.beats));
        pairs.set ("acid denominator", "4");
        pairs.set ("acid numerator", "4");
        pairs.set ("acid tempo", juce::String (tags.bpm, 6));
    }

    // Without a root the sampler note falls back to 60, while "acid root set" stays 0 to show that
    // no root was given.
    pairs.set ("MidiUnityNote", juce::String (hasRoot ? tags.rootNote : 60));
    return pairs;
}

bool writeWav24 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, const FileTags& tags)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 16384);

    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, metadataFor (tags), 0));

    if (writer == nullptr)
        return false;

    // A writer takes over the stream only when it was created. Releasing it before the null test
    // would leak the stream on failure, and never releasing it would delete it twice.
    stream.release();   // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) || ! writer->flush())
        return false;

    // Destroying the writer closes the file, which has to happen before the temporary file
    // replaces the target. On the earlier returns the TemporaryFile removes what was written.
    writer.reset();
    return temporary.overwriteTargetFileWithTemporary();
}

namespace detail
{
    void crop (juce::AudioBuffer<float>& buffer, int start, int length)
    {
        const int n = buffer.getNumSamples();

        if (start == 0 && length == n)
            return;

        // A span that runs past the end is shortened: 20 samples from 90 of 100 keep 10. start
        // must not be negative. The buffer is replaced, so channel pointers taken before a crop
        // are invalid after it.
        const int kept = juce::jlimit (0, std::max (0, n - start), length);
        juce::AudioBuffer<float> out (buffer.getNumChannels(), kept);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (kept > 0)
                out.copyFrom (ch, 0, buffer, ch, start, kept);

        buffer = std::move (out);
    }

    std::pair<double, double> midAndSideEnergy (const juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() != 2)
            return { 0.0, 0.0 };

        const auto* l = buffer.getReadPointer (0);
        const auto* r = buffer.getReadPointer (1);
        double mid = 0.0, side = 0.0;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double m = ((double) l[i] + r[i]) / 2.0, s = ((double) l[i] - r[i]) / 2.0;
            mid += m * m;
            side += s * s;
        }

        return { mid, side };
    }

    void foldToMono (juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() != 2)
            return;

        juce::AudioBuffer<float> mono (1, buffer.getNumSamples());
        const auto* l = buffer.getReadPointer (0);
        const auto* r = buffer.getReadPointer (1);
        auto* out = mono.getWritePointer (0);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            out[i] = (float) (((double) l[i] + r[i]) * 0.5);

        buffer = std::move (mono);
    }

    void foldToMonoIfNoSide (juce::AudioBuffer<float>& buffer, Report& report)
    {
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() < 1)
            return;

        const auto [mid, side] = midAndSideEnergy (buffer);

        // Energies are squares, so a factor of one millionth is 60 dB. A sound with no mid, where
        // the right channel is the left one inverted, stays stereo because averaging would cancel
        // it.
        if (! (mid > 0.0 && side <= mid * 1.0e-6))
            return;

        foldToMono (buffer);
        report.foldedToMono = true;
    }

    const double* taps()
    {
        // The table is built once, on the first call, and initialising a local static is
        // thread-safe in C++, so callers on several threads can share it.
        static const std::array<double, 3 * tapsPerPhase> table = []
        {
            std::array<double, 3 * tapsPerPhase> t {};
            const double i0Beta = besselI0 (8.0);

            for (int phase = 0; phase < 3; ++phase)
            {
                // The phases lie a quarter, a half and three quarters of the way to the next
                // sample. Tap k belongs to the sample k - 11 away, and the sinc is shaped by a
                // Kaiser window that reaches 12 samples to each side.
                const double d = (phase + 1) / 4.0;
                double sum = 0.0;

                for (int k = 0; k < tapsPerPhase; ++k)
                {
                    const double e = (k - 11) - d;
                    const double sinc = std::abs (e) < 1.0e-12 ? 1.0
                                                               : std::sin (juce::MathConstants<double>::pi * e)
                                                                     / (juce::MathConstants<double>::pi * e);
                    const double ratio = e / 12.0;
                    const double window = std::abs (ratio) >= 1.0 ? 0.0 : besselI0 (8.0 * std::sqrt (1.0 - ratio * ratio)) / i0Beta;
                    sum += t[(size_t) (phase * tapsPerPhase + k)] = sinc * window;
                }

                // Dividing by the sum gives each phase a gain of exactly one for a constant
                // signal, apart from rounding, so the interpolation does not bias the peak.
                for (int k = 0; k < tapsPerPhase; ++k)
                    t[(size_t) (phase * tapsPerPhase + k)] /= sum;
            }

            return t;
        }();

        return table.data();
    }
}
}

namespace samplepacks
{
juce::var finishVar (const samplefinish::Report& report, bool isLoop, bool wrapTail)
{
    // Converts at 44100 Hz to a tenth of a millisecond: 529 samples / 4.41 rounds to 120, which
    // gives 12.0 ms.
    const auto ms = [] (juce::int64 samples) { return std::round ((double) samples / 4.41) / 10.0; };
    const auto tenth = [] (double db) { return std::round (db * 10.0) / 10.0; };
    auto* object = new juce::DynamicObject();

    if (isLoop)
    {
        object->setProperty ("tail", wrapTail ? "wrap" : "cut");

        if (report.wrappedSamples > 0)
            object->setProperty ("wrapped_ms", ms (report.wrappedSamples));
    }
    else
    {
        object->setProperty ("lead_trimmed_ms", ms (report.leadTrimmed));
        object->setProperty ("tail_trimmed_ms", ms (report.tailTrimmed));
    }

    object->setProperty ("gain_db", tenth (report.gainDb));

    // This and the properties below appear only when the step did something, so a reader takes a
    // missing one as nothing to report.
    if (report.dcRemoved)
        object->setProperty ("dc_removed_db", tenth (report.dcDb));

    if (report.foldedToMono)
        object->setProperty ("folded_to_mono", true);

    if (report.cutWhileSounding)
        object->setProperty ("cut_while_sounding_db", tenth (report.cutDb));

    if (report.nonFiniteDropped > 0)
        object->setProperty ("non_finite_dropped", report.nonFiniteDropped);

    return juce::var (object);
}
}
