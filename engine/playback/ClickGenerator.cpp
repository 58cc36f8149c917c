/*
 * Prepares click sounds and frames on the message thread and mixes the clicks into blocks on the
 * audio thread. A frame crosses over through post and is picked up by getFrameForBlock, which has
 * to run before a block's renderChunk or renderTails, because the voices they play point into a
 * frame's sounds. collectGarbage later deletes frames the audio thread has moved past. The click
 * settings travel separately, as atomics and shared records, so changing them needs no new frame.
 */
#include "ClickGenerator.h"

#include "../model/Engine.h"

namespace tracktion::engine
{

namespace click_generator_detail
{
    /** The built-in sounds: a short decaying sine, higher and louder for the bar's first beat. */
    struct BuiltIn
    {
        double frequency, level;
    };

    constexpr BuiltIn accentSound { 1760.0, 0.9 }, normalSound { 1320.0, 0.6 };
    // At 40 ms the sound has decayed for five time constants, to about 0.7% of its level, so its
    // end is cut without an audible step.
    constexpr double builtInSeconds = 0.04, builtInDecaySeconds = 0.008;

    static SettingID settingFor (bool accented)
    {
        return accented ? SettingID::clickTrackSampleBig : SettingID::clickTrackSampleSmall;
    }
}

ClickGenerator::ClickGenerator() = default;
ClickGenerator::~ClickGenerator() = default;

//==============================================================================
void ClickGenerator::setClickWaveFile (Engine& engine, bool accented, const juce::String& path)
{
    // Only the setting changes here. Playback follows once Sounds::get runs again and a frame
    // holding its result is posted.
    engine.getPropertyStorage().setProperty (click_generator_detail::settingFor (accented), path);
}

juce::String ClickGenerator::getClickWaveFile (Engine& engine, bool accented)
{
    return engine.getPropertyStorage().getProperty (click_generator_detail::settingFor (accented)).toString();
}

juce::AudioBuffer<float> ClickGenerator::makeBuiltInClick (bool accented, double rate)
{
    using namespace click_generator_detail;
    auto& sound = accented ? accentSound : normalSound;
    // At least one sample, however low the rate, so that a voice has something to play.
    auto n = std::max (1, (int) std::lround (builtInSeconds * rate));
    juce::AudioBuffer<float> b (1, n);

    for (int i = 0; i < n; ++i)
    {
        auto t = i / rate;
        b.setSample (0, i, (float) (sound.level * std::exp (-t / builtInDecaySeconds)
                                    * std::sin (juce::MathConstants<double>::twoPi * sound.frequency * t)));
    }

    return b;
}

juce::AudioBuffer<float> ClickGenerator::loadClick (Engine& engine, bool accented, double rate)
{
    auto path = getClickWaveFile (engine, accented);
    // Checked before a juce::File is made, since that class expects an absolute path.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return makeBuiltInClick (accented, rate);

    std::unique_ptr<juce::AudioFormatReader> reader (engine.getAudioFormatManager().createReaderFor (juce::File (path)));
    // 1048576 samples, about 24 seconds at 44.1 kHz. The limit bounds the memory used and keeps
    // the length within an int for the cast below.
    constexpr juce::int64 longestClick = 1 << 20;
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > longestClick || reader->sampleRate <= 0)
        return makeBuiltInClick (accented, rate);

    // Mixed to one channel, then brought to the device's rate.
    auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> file ((int) std::max (1u, reader->numChannels), length);
    reader->read (&file, 0, length, 0, true, true);
    for (int ch = 1; ch < file.getNumChannels(); ++ch)
        file.addFrom (0, 0, file, ch, 0, length);
    // The sum is divided by the channel count, so a file with the same signal in both channels
    // keeps its level.
    file.applyGain (0, 0, length, 1.0f / (float) file.getNumChannels());

    // Linear steps between the file's samples: the click starts on its sample with no delay.
    auto ratio = reader->sampleRate / rate;
    // The ratio is file samples per output sample: 1000 samples at 96 kHz become 500 at 48 kHz. A
    // 44.1 kHz file played at 88.2 kHz has ratio 0.5, so output sample 3 reads position 1.5,
    // halfway between file samples 1 and 2.
    auto outLength = std::max (1, (int) std::ceil (length / ratio));
    juce::AudioBuffer<float> out (1, outLength);
    auto* src = file.getReadPointer (0);

    for (int i = 0; i < outLength; ++i)
    {
        auto x = i * ratio;
        auto k = (int) x;
        // Positions past the end read as zero, so the last step runs down to silence and never
        // reads outside the buffer.
        auto a = k < length ? src[k] : 0.0f, b = k + 1 < length ? src[k + 1] : 0.0f;
        out.setSample (0, i, a + (float) (x - k) * (b - a));
    }

    return out;
}

std::shared_ptr<const juce::AudioBuffer<float>> ClickGenerator::Sounds::get (Engine& engine, bool accented, double rate)
{
    auto path = getClickWaveFile (engine, accented);
    juce::File file;
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        file = juce::File (path);

    // With no usable path the size and time are fixed values, so the built-in sound is not remade
    // at each call.
    const auto size = file == juce::File() ? -1 : file.getSize();
    const auto modified = file == juce::File() ? juce::Time() : file.getLastModificationTime();
    auto& k = kept[accented ? 0 : 1];

    if (k.sound == nullptr || k.sampleRate != rate || k.path != path || k.size != size || k.modified != modified)
    {
        // A new buffer replaces the kept one and the old one is left untouched: frames already
        // posted share ownership of it and may still be playing.
        k = { rate, path, size, modified, std::make_shared<const juce::AudioBuffer<float>> (loadClick (engine, accented, rate)) };
        ++numMade;
    }

    return k.sound;
}

//==============================================================================
void ClickGenerator::post (std::unique_ptr<Frame> f)
{
    auto* raw = f.get();
    frames.push_back ({ ++generation, std::move (f) });
    // The frame is stored before its generation number. In the opposite order a block could
    // announce the new generation yet read the older frame, which collectGarbage would then be
    // free to delete.
    latest.store (raw);
    latestGeneration.store (generation);
}

void ClickGenerator::collectGarbage()
{
    auto inUse = generationInUse.load();
    auto newest = generation;
    // With generations 1, 2 and 3 held and 2 announced, 1 is deleted while 2 and 3 stay. Until a
    // block announces one, the value is 0 and nothing is deleted.
    frames.erase (std::remove_if (frames.begin(), frames.end(),
                                  [&] (const Held& h) { return h.generation < inUse && h.generation != newest; }),
                  frames.end());
}

const ClickGenerator::Frame* ClickGenerator::getFrameForBlock() noexcept
{
    // Announce the generation first: the frame read after it is that one or a newer one,
    // and none of them is deleted while this is the announced generation.
    generationInUse.store (latestGeneration.load());
    auto* f = latest.load();

    // Voices point into the old frame's sounds, which may go once this block has begun.
    if (f != lastFrame)
    {
        // This cuts a click that is still ringing, even if the new frame shares the same sound
        // buffer.
        for (auto& v : voices)
            v = {};
        lastFrame = f;
    }

    return f;
}

//==============================================================================
void ClickGenerator::setAlwaysRange (juce::int64 start, juce::int64 end) noexcept
{
    alwaysRange.write ({ start, end });
}

void ClickGenerator::setCountIn (juce::int64 start, int numBeats, double beatLength, int beatsPerBar) noexcept
{
    // A bar has at least one beat because renderChunk takes the beat number modulo this value. A
    // negative beat count becomes 0, which means no count-in.
    countIn.write ({ start, std::max (0, numBeats), std::max (1, beatsPerBar), beatLength });
}

std::optional<juce::int64> ClickGenerator::getCountInEnd() const noexcept
{
    auto c = countIn.read();
    if (c.numBeats <= 0)
        return std::nullopt;
    return c.end();
}

bool ClickGenerator::isClickAllowedAt (juce::int64 sample) const noexcept
{
    if (enabled.load() && (! recordingOnly.load() || recording.load()))
        return true;

    // The range opens the click even when it is switched off. It includes its start but not its
    // end, and one whose end is not after its start allows nothing.
    auto r = alwaysRange.read();
    return r.end > r.start && sample >= r.start && sample < r.end;
}

//==============================================================================
void ClickGenerator::startVoice (const juce::AudioBuffer<float>& sound) noexcept
{
    // A free slot is taken if there is one. With all four busy at positions 900, 300, 1200 and 10,
    // the third is replaced, being the furthest into its sound.
    auto* slot = &voices[0];
    for (auto& v : voices)
    {
        if (v.data == nullptr)
        {
            slot = &v;
            break;
        }
        if (v.pos > slot->pos)   // all busy: the one furthest through gives way
            slot = &v;
    }

    *slot = { sound.getReadPointer (0), sound.getNumSamples(), 0 };
}

void ClickGenerator::playVoices (juce::AudioBuffer<float>& dest, int offset, int numSamples, float g) noexcept
{
    for (auto& v : voices)
    {
        if (v.data == nullptr)
            continue;

        // A voice plays no further than its own end, then is cleared below, which frees its slot
        // for startVoice. Samples are added, since dest may already hold other audio.
        auto n = std::min (numSamples, v.length - v.pos);
        for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
            dest.addFrom (ch, offset, v.data + v.pos, n, g);

        v.pos += n;
        if (v.pos >= v.length)
            v = {};
    }
}

void ClickGenerator::renderTails (juce::AudioBuffer<float>& dest, int offset, int numSamples) noexcept
{
    playVoices (dest, offset, numSamples, gain.load());
}

// Collects the clicks that start within the stretch, from the count-in and from the tempo map,
// then plays the voices in pieces split at each click's sample.
void ClickGenerator::renderChunk (const Frame& frame, juce::int64 t0, int numSamples,
                                  juce::AudioBuffer<float>& dest, int offset) noexcept
{
    struct Click
    {
        juce::int64 sample;
        bool accent;
    };

    // A fixed array on the stack avoids allocating on the audio thread. Both sources share its
    // limit, and clicks beyond it are dropped.
    Click clicks[maxClicksPerChunk];
    int numClicks = 0;
    auto t1 = t0 + numSamples;
    auto count = countIn.read();
    auto countInEnd = count.end();

    // The count-in ignores the enabled and range settings. With 8 beats and 4 to a bar, beats 0
    // and 4 are accented.
    for (int k = 0; k < count.numBeats && numClicks < maxClicksPerChunk; ++k)
        if (auto s = count.beatSample (k); s >= t0 && s < t1)
            clicks[numClicks++] = { s, k % count.beatsPerBar == 0 };

    if (frame.tempo != nullptr && t1 > 0)
    {
        auto& tempo = *frame.tempo;
        auto rate = frame.sampleRate;
        auto first = tempo.toBeats (TimePosition::fromSeconds ((double) std::max<juce::int64> (t0, 0) / rate)).inBeats();

        // Rounding can turn a beat at the first sample into 4.0000001, and a plain ceil would skip
        // to 5. The small subtraction keeps 4, and a beat that proves too early is dropped by the
        // s >= t0 test.
        for (auto b = std::ceil (first - 1.0e-6); numClicks < maxClicksPerChunk; b += 1.0)
        {
            auto s = (juce::int64) std::llround (tempo.toTime (BeatPosition::fromBeats (b)).inSeconds() * rate);
            if (s >= t1)
                break;

            // The count-in clicks its own beats up to where recording starts.
            bool inCountIn = count.numBeats > 0 && s >= count.start && s < countInEnd;

            // A beat exactly at the count-in's end is no longer part of it, so it clicks only if
            // the settings allow it.
            if (s >= t0 && s >= 0 && ! inCountIn && isClickAllowedAt (s))
                clicks[numClicks++] = { s, tempo.toBarsAndBeats (BeatPosition::fromBeats (b)).getWholeBeats() == 0 };
        }
    }

    // The two sources are gathered one after the other, and the loop below needs ascending
    // samples, or a piece would get a negative length.
    std::sort (clicks, clicks + numClicks, [] (const Click& a, const Click& b) { return a.sample < b.sample; });

    auto g = gain.load();
    auto done = t0;

    for (int i = 0; i < numClicks; ++i)
    {
        // Voices already sounding are played up to the click before the new one starts. For a
        // stretch of 512 samples from 1000 with a click at 1200, this plays 200 samples, and the
        // final call plays the other 312 with the new voice included.
        playVoices (dest, offset + (int) (done - t0), (int) (clicks[i].sample - done), g);
        done = clicks[i].sample;
        startVoice (*(clicks[i].accent ? frame.accent : frame.normal));
    }

    playVoices (dest, offset + (int) (done - t0), (int) (t1 - done), g);
}

} // namespace tracktion::engine
