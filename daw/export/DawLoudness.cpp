/*
 * Measures the integrated loudness and sample peak of an audio file, and keeps the folder of
 * measuring files small. The file is read in chunks, K-weighted per channel and summed into 100 ms
 * steps; overlapping blocks of four steps then pass an absolute and a relative gate, and the mean
 * energy of those left gives the loudness. The two prune functions share one helper that spares
 * the two newest entries.
 */
#include "DawLoudness.h"

#include "daw/app/SettingsPaths.h"
#include "daw/mixer/KWeighting.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace loudness_detail
{
    constexpr int chunkFrames = 65536;
    constexpr double floorDb = -100.0;
    constexpr double absoluteGate = -70.0;
    constexpr double relativeGate = -10.0;
    constexpr double blockOffset = -0.691;

    /** One biquad section in transposed direct form II with double state. */
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;

        // The order matters: z1 takes the old z2 before z2 is overwritten.
        double process (double x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    /** The two K-weighting sections for a sample rate: a high shelf, then a high pass. */
    static std::pair<Biquad, Biquad> kWeighting (double fs)
    {
        const auto stages = kweighting::design (fs);
        Biquad shelf, pass;
        shelf.b0 = stages[0].b0; shelf.b1 = stages[0].b1; shelf.b2 = stages[0].b2; shelf.a1 = stages[0].a1; shelf.a2 = stages[0].a2;
        pass.b0 = stages[1].b0;  pass.b1 = stages[1].b1;  pass.b2 = stages[1].b2;  pass.a1 = stages[1].a1;  pass.a2 = stages[1].a2;
        return { shelf, pass };
    }

    // The energy must be above 0, so callers test that first. A mean energy of 0.01 gives -0.691 -
    // 20 = -20.691.
    static double loudnessOf (double meanEnergy)    { return blockOffset + 10.0 * std::log10 (meanEnergy); }

    /** Every child of the folder matching the pattern, newest first by the given time,
        past the first two. */
    static juce::Array<juce::File> allButNewestTwo (int whatToLookFor, const juce::String& pattern,
                                                    juce::Time (juce::File::*timeOf)() const)
    {
        auto found = dawsession::mixMeasureDir().findChildFiles (whatToLookFor, false, pattern);
        std::sort (found.begin(), found.end(), [timeOf] (const juce::File& a, const juce::File& b)
                   { return (a.*timeOf)() > (b.*timeOf)(); });
        // With two entries or fewer the list ends up empty and nothing is deleted.
        found.removeRange (0, 2);
        return found;
    }
}

juce::File dawsession::mixMeasureDir()
{
    // Created on each call, so callers may write into or search the folder straight away.
    auto folder = dawpaths::cachesFolder().getChildFile ("Mix Measure");
    folder.createDirectory();
    return folder;
}

void dawsession::pruneMixMeasures()
{
    for (auto& file : loudness_detail::allButNewestTwo (juce::File::findFiles, "*.wav", &juce::File::getLastModificationTime))
        file.deleteFile();
}

void dawsession::pruneMixMeasureParts()
{
    for (auto& folder : loudness_detail::allButNewestTwo (juce::File::findDirectories, "parts *", &juce::File::getCreationTime))
        folder.deleteRecursively();
}

dawsession::FileLoudness dawsession::measureLoudnessOfFile (const juce::File& file)
{
    using namespace loudness_detail;
    FileLoudness result;

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };

    // An unreadable or empty file returns the untouched defaults; past this point the divisions by
    // the rate and the length are sound.
    if (reader == nullptr || reader->sampleRate <= 0 || reader->lengthInSamples <= 0)
        return result;

    const auto fs = reader->sampleRate;
    result.seconds = (double) reader->lengthInSamples / fs;

    // Files with more than two channels are measured on their first two.
    const auto channels = reader->numChannels == 1 ? 1 : 2;
    // A mono file counts as the same signal on both sides.
    const auto channelWeight = channels == 1 ? 2.0 : 1.0;
    // 100 ms in frames, 4410 at 44.1 kHz. The minimum of 1 keeps a tiny rate from rounding to 0, a
    // count that inStep would never meet.
    const auto stepFrames = std::max<juce::int64> (1, (juce::int64) std::llround (fs * 0.1));

    // One pair per channel, kept outside the chunk loop so that the filter state runs on across
    // chunk borders.
    std::pair<loudness_detail::Biquad, loudness_detail::Biquad> filters[2] = { kWeighting (fs), kWeighting (fs) };
    juce::AudioBuffer<float> chunk (channels, chunkFrames);
    std::vector<double> steps;
    steps.reserve ((size_t) (reader->lengthInSamples / stepFrames + 1));

    double stepEnergy = 0.0;
    juce::int64 inStep = 0;
    float peak = 0.0f;

    for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += chunkFrames)
    {
        const auto n = (int) std::min<juce::int64> (chunkFrames, reader->lengthInSamples - pos);

        // A chunk that fails to read counts as silence, which keeps the later steps at their place
        // in time.
        if (! reader->read (chunk.getArrayOfWritePointers(), channels, pos, n))
            chunk.clear (0, n);

        // The peak is taken from the samples before weighting.
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, chunk.getMagnitude (ch, 0, n));

        const float* data[2] = { chunk.getReadPointer (0), chunk.getReadPointer (channels - 1) };

        for (int i = 0; i < n; ++i)
        {
            double energy = 0.0;

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& [shelf, pass] = filters[ch];
                const auto y = pass.process (shelf.process ((double) data[ch][i]));
                energy += y * y;
            }

            stepEnergy += energy * channelWeight;

            // Steps run across chunk borders; an incomplete step at the end of the file is
            // dropped.
            if (++inStep == stepFrames)
            {
                steps.push_back (stepEnergy);
                stepEnergy = 0.0;
                inStep = 0;
            }
        }
    }

    result.ok = true;
    result.peakDbfs = peak > 0.0f ? std::max (20.0 * std::log10 ((double) peak), floorDb) : floorDb;

    // Under 0.4 s there is no full block: the peak and length are valid, but integratedLufs keeps
    // its default.
    if (steps.size() < 4)
        return result;

    std::vector<double> blocks;
    blocks.reserve (steps.size() - 3);

    // Each block starts one step after the last, so neighbours share three steps: 10 steps give 7
    // blocks. Adding 4 to j avoids the unsigned wrap that size() - 4 could cause.
    for (size_t j = 0; j + 4 <= steps.size(); ++j)
        blocks.push_back ((steps[j] + steps[j + 1] + steps[j + 2] + steps[j + 3]) / (4.0 * (double) stepFrames));

    double sum = 0.0;
    int count = 0;

    // Testing z > 0 first keeps digital silence away from the logarithm.
    for (auto z : blocks)
        if (z > 0.0 && loudnessOf (z) > absoluteGate)
        {
            sum += z;
            ++count;
        }

    if (count == 0)
        return result;

    // The mean is taken over energies, not decibels. If the blocks past the first gate average
    // -20, those at -30 or below drop out of the second pass.
    const auto gate = loudnessOf (sum / count) + relativeGate;
    sum = 0.0;
    count = 0;

    for (auto z : blocks)
        if (z > 0.0 && loudnessOf (z) > absoluteGate && loudnessOf (z) > gate)
        {
            sum += z;
            ++count;
        }

    if (count > 0)
        result.integratedLufs = loudnessOf (sum / count);

    return result;
}
