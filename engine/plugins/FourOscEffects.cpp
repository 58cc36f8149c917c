/*
 * Runs a stereo block in place through drive, chorus, delay and reverb, in that fixed order, each
 * stage hearing the output of the one before it. prepare sizes the lines for the sample rate and
 * must come before process. The delay line is made only when wanted: ensureDelayLine builds it and
 * publishes a pointer that reset and the block code load atomically. Write positions, chorus phase
 * and reverb tail carry over from block to block, so block boundaries leave no seam.
 */
#include "FourOscEffects.h"
#include "FourOscDsp.h"

namespace tracktion::engine::fourosc
{
    static constexpr double chorusLineSeconds = 0.06;   // the centre plus twice the deepest depth, with room

    static int delayLineSamples (double rate)
    {
        // Rounding up and the spare samples keep the longest delay below the size - 1 limit that
        // delay() applies.
        return (int) std::ceil (constants::fourOscMaxDelaySeconds * rate) + 4;
    }

    void Effects::prepare (double rate, bool delayOn)
    {
        sampleRate = rate;
        // The rate and this flag must be set before ensureDelayLine, which returns without a line
        // when not prepared.
        prepared = true;
        chorusLine.setSize (2, (int) std::ceil (chorusLineSeconds * rate) + 4);

        if (delayStore != nullptr)
            delayStore->setSize (2, delayLineSamples (rate));
        else if (delayOn)
            ensureDelayLine();

        reverb.setSampleRate (rate);
        // Resizing leaves the contents unspecified and may shrink the lines, so they are cleared
        // and the write positions go back to 0.
        reset();
    }

    void Effects::ensureDelayLine()
    {
        if (delayStore != nullptr || ! prepared)
            return;

        auto line = std::make_unique<juce::AudioBuffer<float>> (2, delayLineSamples (sampleRate));
        line->clear();
        delayStore = std::move (line);
        // The release store comes after the clear and pairs with the acquire loads: a thread that
        // sees the pointer also sees a silent, fully sized buffer.
        delayLine.store (delayStore.get(), std::memory_order_release);
    }

    void Effects::reset() noexcept
    {
        chorusLine.clear();
        if (auto* line = delayLine.load (std::memory_order_acquire))
            line->clear();
        chorusWrite = delayWrite = 0;
        chorusPhase = 0.0;
        reverb.reset();
    }

    void Effects::process (float* l, float* r, int n, const Settings& s) noexcept
    {
        if (s.driveOn)
            drive (l, r, n, s.distortion);

        // An effect switched on starts from silence, not from what it held when it was switched off.
        if (s.chorusOn && ! chorusWasOn)    { chorusLine.clear(); }
        if (s.delayOn && ! delayWasOn)      { if (auto* line = delayLine.load (std::memory_order_acquire)) line->clear(); }
        if (s.reverbOn && ! reverbWasOn)    { reverb.reset(); }
        // Remembered on every block, also while an effect is off, so that the next switch-on is
        // noticed.
        chorusWasOn = s.chorusOn;
        delayWasOn = s.delayOn;
        reverbWasOn = s.reverbOn;

        if (s.chorusOn)
            chorus (l, r, n, s);
        if (s.delayOn)
            delay (l, r, n, s);
        if (s.reverbOn)
            reverberate (l, r, n, s);
    }

    void Effects::drive (float* l, float* r, int n, float amount) noexcept
    {
        // The gain never drops below 1, which keeps norm finite. Amount 0 still bends the curve:
        // 0.5 becomes 0.462 / 0.762, about 0.607.
        const float g = 1.0f + std::clamp (amount, 0.0f, 1.0f) * (constants::fourOscMaxDrive - 1.0f);
        const float norm = 1.0f / std::tanh (g);   // full scale stays full scale
        for (int i = 0; i < n; ++i)
        {
            l[i] = std::tanh (g * l[i]) * norm;
            r[i] = std::tanh (g * r[i]) * norm;
        }
    }

    void Effects::chorus (float* l, float* r, int n, const Settings& s) noexcept
    {
        auto* bufL = chorusLine.getWritePointer (0);
        auto* bufR = chorusLine.getWritePointer (1);
        const int size = chorusLine.getNumSamples();
        const double depth = std::clamp ((double) s.chorusDepthMs, 0.0, 20.0) * 0.001 * sampleRate;
        // Adding the depth makes the sweep run from the constant up to the constant plus twice the
        // depth, so the delay never goes negative.
        const double centre = constants::fourOscChorusCentreMs * 0.001 * sampleRate + depth;
        const double inc = s.chorusSpeedHz / sampleRate;
        const double offset = 0.5 * std::clamp (s.chorusWidth, 0.0f, 1.0f);   // right runs up to half a cycle apart
        const float mix = std::clamp (s.chorusMix, 0.0f, 1.0f);

        auto readAt = [size] (const float* buf, int write, double delaySamples)
        {
            auto pos = (double) write - delaySamples;
            while (pos < 0.0)
                pos += size;
            // With size 100, write 2 and a delay of 5.25, pos wraps from -3.25 to 96.75: a quarter
            // of sample 96 plus three quarters of sample 97.
            auto i0 = (int) pos;
            auto frac = (float) (pos - i0);
            auto i1 = i0 + 1 == size ? 0 : i0 + 1;
            return buf[i0] + (buf[i1] - buf[i0]) * frac;
        };

        for (int i = 0; i < n; ++i)
        {
            bufL[chorusWrite] = l[i];
            bufR[chorusWrite] = r[i];
            auto dl = centre + depth * std::sin (twoPi * chorusPhase);
            auto dr = centre + depth * std::sin (twoPi * (chorusPhase + offset));
            auto wl = readAt (bufL, chorusWrite, dl);
            auto wr = readAt (bufR, chorusWrite, dr);
            l[i] += (wl - l[i]) * mix;
            r[i] += (wr - r[i]) * mix;

            chorusPhase += inc;
            if (chorusPhase >= 1.0)
                chorusPhase -= 1.0;
            if (++chorusWrite == size)
                chorusWrite = 0;
        }
    }

    void Effects::delay (float* l, float* r, int n, const Settings& s) noexcept
    {
        auto* line = delayLine.load (std::memory_order_acquire);
        // Until a line is published the block passes through dry.
        if (line == nullptr)
            return;

        auto* bufL = line->getWritePointer (0);
        auto* bufR = line->getWritePointer (1);
        const int size = line->getNumSamples();
        const int d = juce::jlimit (1, size - 1, (int) std::llround (s.delaySeconds * sampleRate));
        float fb = dbToGain (s.delayFeedbackDb), cross = dbToGain (s.delayCrossfeedDb);

        // Feedback and crossfeed together stay below unity, so the echoes always die away.
        if (fb + cross > 0.98f)
        {
            // Equal left and right echoes return at fb + cross, so the sum is what counts. Gains
            // of 1.0 and 0.5 become about 0.653 and 0.327, keeping their ratio.
            auto scale = 0.98f / (fb + cross);
            fb *= scale;
            cross *= scale;
        }

        const float mix = std::clamp (s.delayMix, 0.0f, 1.0f);
        int read = delayWrite - d;
        if (read < 0)
            read += size;

        for (int i = 0; i < n; ++i)
        {
            const float wl = bufL[read], wr = bufR[read];
            // Both lines are fed before the echo is added to l and r, so the mix level never
            // enters the feedback.
            bufL[delayWrite] = l[i] + fb * wl + cross * wr;
            bufR[delayWrite] = r[i] + fb * wr + cross * wl;
            l[i] += wl * mix;
            r[i] += wr * mix;

            if (++delayWrite == size)
                delayWrite = 0;
            if (++read == size)
                read = 0;
        }
    }

    void Effects::reverberate (float* l, float* r, int n, const Settings& s) noexcept
    {
        juce::Reverb::Parameters p;
        p.roomSize = std::clamp (s.reverbSize, 0.0f, 1.0f);
        p.damping = std::clamp (s.reverbDamping, 0.0f, 1.0f);
        p.width = std::clamp (s.reverbWidth, 0.0f, 1.0f);
        p.wetLevel = std::clamp (s.reverbMix, 0.0f, 1.0f);
        p.dryLevel = 0.5f;   // the reverb's dry gain is twice this: the dry sound passes at unity
        reverb.setParameters (p);
        reverb.processStereo (l, r, n);
    }
} // namespace tracktion::engine::fourosc
