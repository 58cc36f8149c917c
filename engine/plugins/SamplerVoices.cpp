/*
 * Turns a block's MIDI into sound by mixing a fixed pool of voices into the output. render first
 * moves sounding voices to a new kit, then cuts the block at the messages: renderVoices mixes up
 * to one, handle applies it, and the rest of the block follows. noteOn sets a voice up through
 * freeVoice and follow; note-offs and chokes go through fadeOut, which only sets a slope that
 * renderVoice carries out until it frees the voice. Voices hold bare pointers into a kit's sounds,
 * so a kit has to outlive the voices playing from it, which getOldestKitSerial reports.
 */
#include "SamplerVoices.h"

#include <cmath>

namespace tracktion::engine
{

namespace
{
    /** Adds n samples of one voice: linear interpolation between the two frames around
        each position, both inside the excerpt. */
    template <bool stereo, bool fading>
    void addFrames (const float* srcL, const float* srcR, float* outL, float* outR, int n,
                    double& position, double increment, float gainL, float gainR,
                    float& envelope, float envelopeStep) noexcept
    {
        // Worked on in locals and written back once after the loop, so the voice's next stretch
        // goes on exactly where this one ended.
        auto pos = position;
        auto env = envelope;

        for (int k = 0; k < n; ++k)
        {
            // Position 10.25 reads frame 10 and goes a quarter of the way to frame 11. No bound is
            // checked here: the caller picks n so that idx + 1 stays inside the excerpt.
            const auto idx = (int) pos;
            const auto frac = (float) (pos - (double) idx);
            const auto a = srcL[idx];
            const auto l = a + frac * (srcL[idx + 1] - a);
            auto r = l;

            if constexpr (stereo)
            {
                const auto b = srcR[idx];
                r = b + frac * (srcR[idx + 1] - b);
            }

            if constexpr (fading)
            {
                // Rounding in the repeated steps may take env slightly below zero on a fade's last
                // frame, which would flip the signal's sign.
                const auto e = std::max (0.0f, env);
                outL[k] += l * gainL * e;
                outR[k] += r * gainR * e;
                env += envelopeStep;
            }
            else
            {
                outL[k] += l * gainL;
                outR[k] += r * gainR;
            }

            pos += increment;
        }

        position = pos;
        envelope = env;
    }
}

//==============================================================================
void SamplerVoices::Voice::fadeOut (int samples) noexcept
{
    // The slope starts from the present level: a voice at 0.5 faded over 96 samples falls by about
    // 0.0052 a sample and reaches zero after those 96.
    const auto step = -envelope / (float) std::max (1, samples);

    // A voice already fading keeps the quicker of the two fades.
    if (envelopeStep == 0.0f || step < envelopeStep)
        envelopeStep = step;
}

void SamplerVoices::prepare (double newRate) noexcept
{
    sampleRate = newRate > 0.0 ? newRate : 48000.0;
    noteOffFadeSamples = std::max (1, (int) std::lround (constants::samplerNoteOffFadeSeconds * sampleRate));
    chokeFadeSamples = std::max (1, (int) std::lround (constants::samplerChokeFadeSeconds * sampleRate));
    // At least one sample, as follow divides by this length.
    gainGlideSamples = std::max (1, (int) std::lround (constants::samplerGainGlideSeconds * sampleRate));
    // Sounding voices hold increments worked out for the former rate, so they end here.
    reset();
}

void SamplerVoices::reset() noexcept
{
    for (auto& v : voices)
        v.stop();
    lastKitSerial = -1;
}

// A voice whose sound changed its file stays on its older kit until it ends. With kit 7 current
// and voices on kits 5 and 7 the answer is 5, so kit 5 is still being read.
juce::int64 SamplerVoices::getOldestKitSerial (juce::int64 current) const noexcept
{
    auto oldest = current;
    for (auto& v : voices)
        if (v.isActive())
            oldest = std::min (oldest, v.kitSerial);
    return oldest;
}

int SamplerVoices::getNumActiveVoices() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.isActive(); });
}

//==============================================================================
void SamplerVoices::render (const SamplerKit& kit, juce::AudioBuffer<float>& dest, int startSample, int numSamples,
                            const MidiMessageArray* midi) noexcept
{
    int done = 0;

    // Done before any message, so the block's new notes and the voices carried over play from the
    // same kit.
    if (kit.serial != lastKitSerial)
        adopt (kit);

    if (midi != nullptr)
    {
        // Taken ahead of the block's own messages, so notes that start in this block are not
        // released by it.
        if (midi->isAllNotesOff)
            releaseAll();

        for (auto& m : *midi)
        {
            // Messages out of order (live input after the clips' notes) play where the block has got to.
            const auto at = juce::jlimit (done, numSamples, (int) std::lround (m.timeSeconds * sampleRate));

            // In a 480-sample block at 48 kHz, a message at 0.005 s lands on sample 240: the first
            // 240 samples are mixed without it, the other 240 with it.
            if (at > done)
            {
                renderVoices (dest, startSample + done, at - done);
                done = at;
            }

            handle (kit, m.message);
        }
    }

    if (done < numSamples)
        renderVoices (dest, startSample + done, numSamples - done);
}

// The former kit must still exist here, since v.sound->audio is read from it. A voice keeps its
// position, so a moved excerpt start counts only for later notes, while a new end applies at once.
void SamplerVoices::adopt (const SamplerKit& kit) noexcept
{
    lastKitSerial = kit.serial;

    // A voice goes on with its sound's new settings while the sound still plays the same
    // audio; a voice whose sound changed its file (or went) ends on the kit it started from.
    for (auto& v : voices)
        if (v.isActive() && v.soundIndex < (int) kit.sounds.size())
            if (const auto& s = kit.sounds[(size_t) v.soundIndex]; s.isPlayable() && s.audio == v.sound->audio)
                follow (v, kit, v.soundIndex, true);
}

void SamplerVoices::follow (Voice& v, const SamplerKit& kit, int soundIndex, bool glide) const noexcept
{
    const auto& s = kit.sounds[(size_t) soundIndex];
    v.sound = &s;
    v.kitSerial = kit.serial;
    v.soundIndex = soundIndex;
    v.chokeGroup = s.chokeGroup;
    v.openEnded = s.openEnded;
    // Source frames per output sample. Note 72 on key note 60 with no fine tune doubles the speed;
    // a 44100 Hz file at 48000 Hz output then gives 2 * 0.91875 = 1.8375.
    v.increment = std::exp2 (((double) (v.note - s.keyNote) + (double) s.fineTuneSemitones) / 12.0) * s.fileRate / sampleRate;
    v.targetGainLeft = s.gainLeft * v.velocityGain;
    v.targetGainRight = s.gainRight * v.velocityGain;

    // A sounding voice slides to its new gains, as a jump would click; a new note starts right at
    // them.
    if (glide && (v.targetGainLeft != v.gainLeft || v.targetGainRight != v.gainRight))
    {
        v.glideSamples = gainGlideSamples;
        v.gainStepLeft = (v.targetGainLeft - v.gainLeft) / (float) gainGlideSamples;
        v.gainStepRight = (v.targetGainRight - v.gainRight) / (float) gainGlideSamples;
    }
    else if (! glide)
    {
        v.glideSamples = 0;
        v.gainLeft = v.targetGainLeft;
        v.gainRight = v.targetGainRight;
    }
}

void SamplerVoices::handle (const SamplerKit& kit, const juce::MidiMessage& m) noexcept
{
    // JUCE counts a note-on of velocity 0 as a note-off, so it takes the second branch. The two
    // all-off messages act on the voices of every channel.
    if (m.isNoteOn())
        noteOn (kit, m.getChannel(), m.getNoteNumber(), m.getVelocity());
    else if (m.isNoteOff())
        noteOff (m.getChannel(), m.getNoteNumber());
    else if (m.isAllSoundOff())
        silenceAll();
    else if (m.isAllNotesOff())
        releaseAll();
}

void SamplerVoices::noteOn (const SamplerKit& kit, int channel, int note, int velocity) noexcept
{
    const auto velocityGain = constants::samplerVelocityGain (velocity);

    for (int i = 0; i < (int) kit.sounds.size(); ++i)
    {
        const auto& s = kit.sounds[(size_t) i];

        if (! s.covers (note))
            continue;

        // The note ends the other sounds of its choke group, even when its own file is missing.
        if (s.chokeGroup > 0)
            for (auto& v : voices)
                if (v.isActive() && v.chokeGroup == s.chokeGroup && v.soundIndex != i)
                    v.fadeOut (chokeFadeSamples);

        if (! s.isPlayable())
            continue;

        // follow comes last because it works out pitch and gains from the note and velocityGain
        // set here. The envelope is set anew, as a reused voice may have been fading.
        auto& v = freeVoice();
        v.startOrder = nextStartOrder++;
        v.note = note;
        v.channel = channel;
        v.velocityGain = velocityGain;
        v.position = (double) s.startFrame;
        v.envelope = 1.0f;
        v.envelopeStep = 0.0f;
        follow (v, kit, i, false);
    }
}

void SamplerVoices::noteOff (int channel, int note) noexcept
{
    for (auto& v : voices)
        if (v.isActive() && ! v.openEnded && v.note == note && v.channel == channel)
            v.fadeOut (noteOffFadeSamples);
}

void SamplerVoices::releaseAll() noexcept
{
    // As a note-off of every note: open-ended sounds play on.
    for (auto& v : voices)
        if (v.isActive() && ! v.openEnded)
            v.fadeOut (noteOffFadeSamples);
}

void SamplerVoices::silenceAll() noexcept
{
    // Open-ended sounds end here too, which releaseAll leaves playing.
    for (auto& v : voices)
        if (v.isActive())
            v.fadeOut (chokeFadeSamples);
}

SamplerVoices::Voice& SamplerVoices::freeVoice() noexcept
{
    Voice* oldest = nullptr;

    // A free voice, else the oldest one already fading, else the oldest of all.
    for (auto& v : voices)
    {
        if (! v.isActive())
            return v;

        // Comparing distances from nextStartOrder keeps the order right when the counter wraps.
        // With the next order at 2, a voice of 4294967295 gives 4294967293 and a voice of 1 gives
        // 4294967295, so the first is the older.
        auto older = [this] (const Voice& a, const Voice& b)
        {
            return (juce::uint32) (a.startOrder - nextStartOrder) < (juce::uint32) (b.startOrder - nextStartOrder);
        };

        if (oldest == nullptr
             || (v.envelopeStep < 0.0f && oldest->envelopeStep == 0.0f)
             || ((v.envelopeStep < 0.0f) == (oldest->envelopeStep < 0.0f) && older (v, *oldest)))
            oldest = &v;
    }

    return *oldest;
}

//==============================================================================
void SamplerVoices::renderVoices (juce::AudioBuffer<float>& dest, int start, int num) noexcept
{
    if (num <= 0 || dest.getNumChannels() == 0)
        return;

    auto* left = dest.getWritePointer (0, start);
    // With one output channel both sides add into it.
    auto* right = dest.getNumChannels() > 1 ? dest.getWritePointer (1, start) : left;

    for (auto& v : voices)
        if (v.isActive())
            renderVoice (v, left, right, num);
}

void SamplerVoices::renderVoice (Voice& v, float* outL, float* outR, int num) noexcept
{
    const auto& s = *v.sound;
    const auto end = s.endFrame;
    // A sound whose two pointers are equal has one channel, so it is read once and used for both
    // sides.
    const bool stereo = s.right != s.left;
    int i = 0;

    while (i < num)
    {
        // Tested before each read, so an excerpt with no frames ends unread. A voice that finishes
        // exactly with the block is freed only at the next one and counts as active until then.
        if (v.position >= (double) end || v.envelope <= 0.0f)
        {
            v.stop();
            return;
        }

        // The stretch whose frames and next frames all lie inside the excerpt, with one frame
        // to spare against rounding; it stops where a fade ends.
        const auto lastSafe = (double) (end - 2);
        // With end 100, position 90 and increment 1.5, lastSafe is 98 and n is 6: the last read is
        // at 97.5, from frames 97 and 98. Position 99 is left to the single-frame path.
        auto n = v.position < lastSafe ? (int) std::min ((double) (num - i), std::ceil ((lastSafe - v.position) / v.increment)) : 0;
        const bool fading = v.envelopeStep < 0.0f;

        // Envelope 1 with a step of -1/96 allows 96 frames, after which the test above frees the
        // voice. At least one frame keeps the loop moving.
        if (fading)
            n = std::min (n, std::max (1, (int) std::ceil (v.envelope / -v.envelopeStep)));

        if (n > 0 && v.glideSamples == 0)
        {
            auto* l = outL + i;
            auto* r = outR + i;

            if (stereo && fading)   addFrames<true,  true>  (s.left, s.right, l, r, n, v.position, v.increment, v.gainLeft, v.gainRight, v.envelope, v.envelopeStep);
            else if (stereo)        addFrames<true,  false> (s.left, s.right, l, r, n, v.position, v.increment, v.gainLeft, v.gainRight, v.envelope, v.envelopeStep);
            else if (fading)        addFrames<false, true>  (s.left, s.right, l, r, n, v.position, v.increment, v.gainLeft, v.gainRight, v.envelope, v.envelopeStep);
            else                    addFrames<false, false> (s.left, s.right, l, r, n, v.position, v.increment, v.gainLeft, v.gainRight, v.envelope, v.envelopeStep);

            i += n;
            continue;
        }

        // One frame at a time: the excerpt's last frames (each read with the frame after it
        // when there is one) and the frames over which the gains glide.
        const auto idx = (int) v.position;
        const auto frac = (float) (v.position - (double) idx);
        // The last frame has none after it inside the excerpt, so it is blended with itself.
        const auto next = std::min (idx + 1, end - 1);
        const auto e = std::max (0.0f, v.envelope);
        outL[i] += (s.left[idx] + frac * (s.left[next] - s.left[idx])) * v.gainLeft * e;
        outR[i] += (s.right[idx] + frac * (s.right[next] - s.right[idx])) * v.gainRight * e;
        v.position += v.increment;
        v.envelope += v.envelopeStep;
        ++i;

        // The glide's last step sets the targets themselves, so rounding from the added steps does
        // not stay in the gains.
        if (v.glideSamples > 0 && --v.glideSamples == 0)
        {
            v.gainLeft = v.targetGainLeft;
            v.gainRight = v.targetGainRight;
        }
        else if (v.glideSamples > 0)
        {
            v.gainLeft += v.gainStepLeft;
            v.gainRight += v.gainStepRight;
        }
    }
}

} // namespace tracktion::engine
