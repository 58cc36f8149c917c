/*
 * Delays audio in place by a whole number of samples, using a ring whose read and write positions
 * lie that many samples apart. The setup methods build ownedRing under setupLock and publish it
 * through liveRing, which process loads without a lock. Whichever of prepare and setDelayMs first
 * finds both a prepared length and a delay above 0 makes the ring. writePos and delayNowSamples
 * are plain fields that process also writes, so prepare and release must not overlap it.
 */
#include "ChannelDelayLine.h"

namespace tracktion::engine
{

ChannelDelayLine::~ChannelDelayLine()
{
    liveRing.store (nullptr);
}

void ChannelDelayLine::makeRingFits()
{
    if (ownedRing == nullptr)
        ownedRing = std::make_unique<Ring>();

    auto& samples = ownedRing->samples;

    if (samples.getNumSamples() != preparedLength || samples.getNumChannels() != preparedChannels)
        samples.setSize (preparedChannels, preparedLength);

    if (! samples.hasBeenCleared())
        samples.clear();

    // A new ring is published last, once sized and silent, so process cannot load one that is half
    // made.
    liveRing.store (ownedRing.get());
}

void ChannelDelayLine::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    const juce::ScopedLock sl (setupLock);
    rate = sampleRate;
    // At 48000 Hz and blocks of 512 this is 38400 + 512 + 1 = 38913 samples, which stays above the
    // longest delay as process requires.
    preparedLength = (int) std::ceil (maxMs * sampleRate / 1000.0) + juce::jmax (1, maxBlockSize) + 1;
    preparedChannels = juce::jmax (1, numChannels);

    if (delayMs.load() > 0.0 || ownedRing != nullptr)
        makeRingFits();

    writePos = 0;
    delayNowSamples = 0;
}

void ChannelDelayLine::release()
{
    const juce::ScopedLock sl (setupLock);
    // The pointer is withdrawn before the ring is freed. delayMs is kept, so the next prepare
    // makes a ring for the same delay.
    liveRing.store (nullptr);
    ownedRing.reset();
    rate = 0.0;
    preparedLength = preparedChannels = 0;
    writePos = 0;
    delayNowSamples = 0;
}

void ChannelDelayLine::setDelayMs (double ms)
{
    const auto clamped = juce::jlimit (0.0, maxMs, ms);

    if (clamped > 0.0)
    {
        const juce::ScopedLock sl (setupLock);

        // The ring is in place before the audio thread can read a delay that needs it.
        if (ownedRing == nullptr && preparedLength > 0)
            makeRingFits();

        delayMs.store (clamped);
        return;
    }

    delayMs.store (clamped);
}

int ChannelDelayLine::getRingLength() const noexcept
{
    const auto* ring = liveRing.load();
    return ring != nullptr ? ring->samples.getNumSamples() : 0;
}

juce::AudioBuffer<float>& ChannelDelayLine::getRing() noexcept
{
    jassert (ownedRing != nullptr);
    return ownedRing->samples;
}

int ChannelDelayLine::delaySamplesFor (double ms) const noexcept
{
    const int length = preparedLength;

    if (length == 0 || rate <= 0.0)
        return 0;

    // The limit of the delay (maxMs), not of the ring less this block: at the prepared
    // block size the two are the same.
    const int limit = juce::jmin ((int) std::ceil (maxMs * rate / 1000.0), length - 1);
    // A short delay can round to none: 0.01 ms at 48000 Hz is 0.48 samples, so 0.
    return juce::jlimit (0, juce::jmax (0, limit), (int) std::lround (ms * 0.001 * rate));
}

bool ChannelDelayLine::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // No delay (nearly every track) is 0 samples whatever the ring: the rounding is not asked.
    const double ms = delayMs.load();
    const int delay = ms == 0.0 ? 0 : delaySamplesFor (ms);
    auto* ring = liveRing.load();

    // Compared in samples, so a new delay in ms that rounds to the same count keeps the ring's
    // content. Otherwise the old samples would be heard at the wrong distance.
    if (delay != delayNowSamples)
    {
        if (ring != nullptr && ! ring->samples.hasBeenCleared())
            ring->samples.clear();

        writePos = 0;
        delayNowSamples = delay;
    }

    if (ring == nullptr || delay < 1 || numSamples <= 0)
        return false;

    auto& store = ring->samples;
    const int length = store.getNumSamples();

    if (length <= delay)
        return false;

    const int channels = juce::jmin (2, buffer.getNumChannels(), store.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* io = buffer.getWritePointer (ch, startSample);
        auto* samples = store.getWritePointer (ch);
        // Each channel starts from the same position; the shared writePos moves only after the
        // last one.
        int w = writePos;

        for (int i = 0; i < numSamples; ++i)
        {
            // With length 10, w 2 and delay 5, r is -3 and wraps to 7.
            int r = w - delay;
            if (r < 0)
                r += length;

            const float in = io[i];
            io[i] = samples[r];
            samples[w] = in;

            if (++w == length)
                w = 0;
        }
    }

    // Lands where w ended, even for a block longer than the ring: length 10, position 8 and 25
    // samples give 3.
    writePos = (writePos + numSamples) % length;
    return true;
}

} // namespace tracktion::engine
