#include "TimeStretcher.h"

#include "../model/EngineConstants.h"

#include <soundtouch/SoundTouch.h>

namespace tracktion::engine
{

namespace stretcher_detail
{
    // Better's windows, fixed rather than chosen by the library from the tempo: a sound
    // lands within one window of its place, so short windows keep beats where they belong.
    constexpr int betterSequenceMs = 30;
    constexpr int betterSeekWindowMs = 10;
    constexpr int betterOverlapMs = 8;
    // Seconds of input the priming passes push through at each end of the speed range:
    // a few of the longest windows the library uses (125 ms).
    constexpr double primeSeconds = 0.3;
}

TimeStretcher::TimeStretcher() = default;
TimeStretcher::~TimeStretcher() = default;

//==============================================================================
juce::String TimeStretcher::getNameOfMode (Mode m)
{
    switch (m)
    {
        case soundtouchNormal:  return juce::String ("SoundTouch (") + "Normal" + ")";
        case soundtouchBetter:  return juce::String ("SoundTouch (") + "Better" + ")";
        case disabled:          break;
    }

    return {};
}

juce::StringArray TimeStretcher::getPossibleModes (Engine&, bool /*forEditing*/)
{
    return { getNameOfMode (soundtouchNormal), getNameOfMode (soundtouchBetter) };
}

TimeStretcher::Mode TimeStretcher::getModeFromName (Engine&, const juce::String& name)
{
    for (auto m : { soundtouchNormal, soundtouchBetter })
        if (name == getNameOfMode (m))
            return m;

    return disabled;
}

bool TimeStretcher::canProcessFor (Mode m)
{
    return m == soundtouchNormal || m == soundtouchBetter;
}

TimeStretcher::Mode TimeStretcher::modeForStoredNumber (int stored)
{
    if (stored == (int) disabled)
        return disabled;

    if (canProcessFor ((Mode) stored))
        return (Mode) stored;

    return (Mode) constants::stretchModeForUnofferedNumbers;
}

//==============================================================================
bool TimeStretcher::initialise (double sampleRate, int framesPerBlock, int numChannels,
                                Mode mode, Options options, bool realtime)
{
    soundTouch.reset();

    if (! canProcessFor (mode) || ! (sampleRate >= 1.0) || framesPerBlock < 1 || numChannels < 1 || numChannels > 16)
        return false;

    auto st = std::make_unique<soundtouch::SoundTouch>();
    st->setSampleRate ((unsigned int) std::lround (sampleRate));
    st->setChannels ((unsigned int) numChannels);

    st->setSetting (SETTING_USE_QUICKSEEK, options.quickSeek ? 1 : 0);

    if (mode == soundtouchBetter)
    {
        st->setSetting (SETTING_SEQUENCE_MS, stretcher_detail::betterSequenceMs);
        st->setSetting (SETTING_SEEKWINDOW_MS, stretcher_detail::betterSeekWindowMs);
        st->setSetting (SETTING_OVERLAP_MS, stretcher_detail::betterOverlapMs);
    }

    soundTouch = std::move (st);
    blockSize = framesPerBlock;
    channels = numChannels;
    rate = sampleRate;
    ratio = 1.0;
    pitchFactor = 1.0;
    interleavedFrames = std::max (framesPerBlock, 1024);
    interleaved.allocate ((size_t) (interleavedFrames * channels), true);
    flushed = false;

    this->realtime = realtime;
    if (realtime)
        prime();

    return true;
}

void TimeStretcher::prime()
{
    // The library grows its buffers the first time it needs them: push silence through at
    // both ends of the speed range so that nothing grows once audio plays.
    juce::AudioBuffer<float> silence (channels, interleavedFrames);
    silence.clear();
    juce::AudioBuffer<float> out (channels, interleavedFrames);

    for (auto tempo : { constants::minStretchRatio, constants::maxStretchRatio, 1.0 })
    {
        soundTouch->setTempo (1.0 / tempo);
        int fed = 0;
        const int total = (int) (stretcher_detail::primeSeconds * rate);

        while (fed < total)
        {
            putInput (silence.getArrayOfReadPointers(), interleavedFrames);
            fed += interleavedFrames;
            while (takeOutput (out.getArrayOfWritePointers(), interleavedFrames) > 0) {}
        }
    }

    soundTouch->setTempo (1.0 / ratio);
    soundTouch->clear();
}

void TimeStretcher::reset()
{
    if (soundTouch != nullptr)
        soundTouch->clear();

    flushed = false;
}

bool TimeStretcher::setSpeedAndPitch (float speedRatio, float semitonesUp)
{
    if (soundTouch == nullptr || ! std::isfinite (speedRatio) || ! std::isfinite (semitonesUp) || speedRatio <= 0.0f)
        return false;

    auto ratio = juce::jlimit (constants::minStretchRatio, constants::maxStretchRatio, (double) speedRatio);
    auto semis = juce::jlimit (-constants::maxStretchSemitones, constants::maxStretchSemitones, (double) semitonesUp);

    auto newPitchFactor = std::pow (2.0, semis / 12.0);
    const bool pitchChanged = newPitchFactor != pitchFactor;

    soundTouch->setTempo (1.0 / ratio);
    soundTouch->setPitchSemiTones (semis);
    this->ratio = ratio;
    pitchFactor = newPitchFactor;

    // A new pitch brings the resampler in with buffers of its own: prime those too.
    if (realtime && pitchChanged)
        prime();

    return true;
}

//==============================================================================
int TimeStretcher::getFramesNeeded() const
{
    if (soundTouch == nullptr)
        return 0;

    auto missing = blockSize - (int) soundTouch->numSamples();
    if (missing <= 0)
        return 0;

    auto outPerIn = std::max (1.0e-6, soundTouch->getInputOutputSampleRatio());
    return std::max (1, (int) std::ceil (missing / outPerIn));
}

int TimeStretcher::getMaxFramesNeeded() const
{
    if (soundTouch == nullptr)
        return 0;

    auto outPerIn = std::max (1.0e-6, soundTouch->getInputOutputSampleRatio());
    return (int) std::ceil (blockSize / outPerIn);
}

void TimeStretcher::putInput (const float* const* input, int numFrames)
{
    if (soundTouch == nullptr)
        return;

    for (int done = 0; done < numFrames;)
    {
        auto n = std::min (numFrames - done, interleavedFrames);
        auto* dest = interleaved.get();

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                *dest++ = input[ch][done + i];

        soundTouch->putSamples (interleaved.get(), (unsigned int) n);
        done += n;
    }
}

int TimeStretcher::getNumReady() const
{
    return soundTouch != nullptr ? (int) soundTouch->numSamples() : 0;
}

int TimeStretcher::takeOutput (float* const* output, int maxFrames, int destOffset)
{
    if (soundTouch == nullptr)
        return 0;

    int done = 0;

    while (done < maxFrames)
    {
        auto n = (int) soundTouch->receiveSamples (interleaved.get(), (unsigned int) std::min (maxFrames - done, interleavedFrames));
        if (n <= 0)
            break;

        const auto* src = interleaved.get();
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                output[ch][destOffset + done + i] = *src++;

        done += n;
    }

    return done;
}

int TimeStretcher::processData (const float* const* input, int numFrames, float* const* output)
{
    if (soundTouch == nullptr)
        return 0;

    putInput (input, std::max (0, numFrames));
    return takeOutput (output, blockSize);
}

int TimeStretcher::flush (float* const* output)
{
    if (soundTouch == nullptr)
        return 0;

    if (! flushed)
    {
        soundTouch->flush();
        flushed = true;
    }

    return takeOutput (output, blockSize);
}

int TimeStretcher::getLatencyFrames() const
{
    return soundTouch != nullptr ? soundTouch->getSetting (SETTING_INITIAL_LATENCY) : 0;
}

double TimeStretcher::getTransientLeadFrames() const
{
    if (soundTouch == nullptr)
        return 0.0;

    // The library changes pitch by stretching at tempo t' = tempo ÷ pitch and resampling by
    // the pitch. A sound at input x is copied by every window that holds it, landing between
    // one window early and on time (slowing down) or late (speeding up): on average half a
    // window of (1 − t') input frames early. Windows are counted where the stretch runs,
    // which is after the resampling when that lowers the pitch.
    auto stretchTempo = (1.0 / ratio) / pitchFactor;
    auto window = soundTouch->getSetting (SETTING_NOMINAL_OUTPUT_SEQUENCE)
                + soundTouch->getSetting (SETTING_OVERLAP_MS) * rate / 1000.0;
    return 0.5 * window * (1.0 - stretchTempo) * std::min (1.0, pitchFactor);
}

//==============================================================================
std::optional<juce::AudioBuffer<float>> stretchBufferOffline (const juce::AudioBuffer<float>& input, double sampleRate,
                                                              TimeStretcher::Mode mode, float speedRatio, float semitones,
                                                              const std::function<bool()>& shouldStop)
{
    constexpr int block = 1024;
    constexpr int maxFlushes = 64;

    const auto numChannels = input.getNumChannels();
    const auto n = input.getNumSamples();
    TimeStretcher stretcher;

    if (numChannels < 1 || n < 1
         || ! stretcher.initialise (sampleRate, block, numChannels, mode, {}, false)
         || ! stretcher.setSpeedAndPitch (speedRatio, semitones))
        return std::nullopt;

    auto ratio = juce::jlimit (constants::minStretchRatio, constants::maxStretchRatio, (double) speedRatio);
    juce::AudioBuffer<float> out (numChannels, (int) std::ceil (n * ratio) + 8192);
    out.clear();

    int written = 0, consumed = 0;
    juce::HeapBlock<const float*> in ((size_t) numChannels);
    juce::HeapBlock<float*> dest ((size_t) numChannels);

    auto pointAt = [&] (int inPos, int outPos)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            in[ch] = input.getReadPointer (ch) + inPos;
            dest[ch] = out.getWritePointer (ch) + outPos;
        }
    };

    auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    while (consumed < n && written + block <= out.getNumSamples())
    {
        if (stopped())
            return std::nullopt;

        auto need = stretcher.getFramesNeeded();
        auto chunk = need < 1 ? 1 : std::min ({ need, n - consumed, block });
        chunk = std::min (chunk, n - consumed);
        pointAt (consumed, written);
        written += std::max (0, stretcher.processData (in, chunk, dest));
        consumed += chunk;
    }

    for (int i = 0; i < maxFlushes && written + block <= out.getNumSamples(); ++i)
    {
        pointAt (0, written);
        auto got = stretcher.flush (dest);
        if (got <= 0)
            break;
        written += got;
    }

    if (written < 1 || stopped())
        return std::nullopt;

    out.setSize (numChannels, written, true);
    return out;
}

} // namespace tracktion::engine
