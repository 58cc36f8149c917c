#include "ColourStereo.h"
#include "DeviceChain.h"
#include "DeviceChainWindows.h"
#include "StereoMeters.h"

#include <cmath>
#include <type_traits>

using namespace monitorchain;

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    /** Two doubles, one per channel: the crossover runs both sides at once, each lane with the
        same arithmetic as a scalar section. */
    typedef double Pair __attribute__ ((vector_size (16)));

    /** Where every ramp of a utility rests: unity gain and width, no inversion, centred,
        no bass mono and no DC filter. */
    bool atNeutral (const UtilMem& m) noexcept
    {
        return m.gainDb == 0.0f && m.width == 1.0f && m.leftSign == 1.0f && m.rightSign == 1.0f
            && m.balance == 0.0f && m.bassMono == 0.0f && m.dc == 0.0f;
    }

    void restRamps (UtilMem& m) noexcept
    {
        m.gainDb = 0.0f;
        m.width = 1.0f;
        m.leftSign = m.rightSign = 1.0f;
        m.balance = m.bassMono = m.dc = 0.0f;
    }

    /** The falling peak meter of a block: the block's peak in dB (floored at -100; -120 for
        silence) or the old reading fallen by 60 dB per second, whichever is higher. */
    void fallMeter (std::atomic<float>& meter, float peak, int n, double rate) noexcept
    {
        const float p = peak <= 0.000001f ? -120.0f : std::max (-100.0f, 20.0f * std::log10 (peak));
        const float fallen = meter.load (relaxed) - (float) (60.0 * n / std::max (rate, 1.0));
        meter.store (std::max (p, fallen), relaxed);
    }

    /** One biquad section on both channels (transposed direct form II). */
    inline Pair section (const BiquadD& f, Pair x, Pair& z1, Pair& z2) noexcept
    {
        const Pair y = f.b0 * x + z1;
        z1 = f.b1 * x - f.a1 * y + z2;
        z2 = f.b2 * x - f.a2 * y;
        return y;
    }
}

void DeviceChain::applyUtility (juce::AudioBuffer<float>& buffer, int slot, UtilMem& mem) noexcept
{
    const auto& p = live().utilParams[slot];
    const auto at = (size_t) slot;
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    const bool on = p.active;

    // A utility that is off runs only while its ramps travel back to neutral.
    if (n <= 0 || channels <= 0 || ! (on || (mem.primed && ! atNeutral (mem))))
    {
        mem.active = on;
        return;
    }

    if (! mem.primed)
    {
        std::fill (&mem.crossover[0][0][0][0], &mem.crossover[0][0][0][0] + 32, 0.0);
        std::fill (&mem.dcState[0][0], &mem.dcState[0][0] + 4, 0.0f);
        mem.meanLR = mem.meanLL = mem.meanRR = 0.0;
        restRamps (mem);
        mem.primed = true;
    }

    utilRan[at].store (true, relaxed);

    // Switched on from rest, a filter starts from silence.
    if (on && p.bassMono && mem.bassMono == 0.0f)
        std::fill (&mem.crossover[0][0][0][0], &mem.crossover[0][0][0][0] + 32, 0.0);

    if (on && p.dcFilter && mem.dc == 0.0f)
        std::fill (&mem.dcState[0][0], &mem.dcState[0][0] + 4, 0.0f);

    const bool stereo = channels >= 2;
    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : left;

    // A mono buffer shows its one channel on both meters.
    const float inLeft = buffer.getMagnitude (0, 0, n);
    fallMeter (utilInDb[at][0], inLeft, n, sampleRate);
    fallMeter (utilInDb[at][1], stereo ? buffer.getMagnitude (1, 0, n) : inLeft, n, sampleRate);

    // Targets, and the per-sample steps of 30 ms ramps.
    const float gainTarget = on ? p.gainDb : 0.0f;
    const float widthTarget = on ? (p.mono ? 0.0f : p.width) : 1.0f;
    const float leftTarget = on && p.invertLeft ? -1.0f : 1.0f;
    const float rightTarget = on && p.invertRight ? -1.0f : 1.0f;
    const float balanceTarget = on ? p.balance : 0.0f;
    const float bassTarget = on && p.bassMono ? 1.0f : 0.0f;
    const float dcTarget = on && p.dcFilter ? 1.0f : 0.0f;
    const float gainStep = stereometer::rampStep (48.0f, sampleRate);
    const float wideStep = stereometer::rampStep (2.0f, sampleRate);
    const float unitStep = stereometer::rampStep (1.0f, sampleRate);

    // The linear gain: exact on the received value, 0 at or below -200 dB.
    const auto linear = [&p, on] (float db)
    {
        if (on && db == p.gainDb)
            return p.gain;

        return db <= -200.0f ? 0.0f : (db == 0.0f ? 1.0f : std::pow (10.0f, db / 20.0f));
    };

    const bool dcRuns = dcTarget > 0.0f || mem.dc > 0.0f;
    const bool bassRuns = stereo && (bassTarget > 0.0f || mem.bassMono > 0.0f);

    float gainDb = mem.gainDb, width = mem.width, signL = mem.leftSign, signR = mem.rightSign;
    float balance = mem.balance, bass = mem.bassMono, dc = mem.dc;
    float gain = linear (gainDb);
    const bool gainSettled = gainDb == gainTarget;

    Pair z[2][4][2];   // path (low, high), section, state: both channels in each pair

    if (bassRuns)
        for (int path = 0; path < 2; ++path)
            for (int s = 0; s < 4; ++s)
                for (int k = 0; k < 2; ++k)
                    z[path][s][k] = Pair { mem.crossover[0][path][s][k], mem.crossover[1][path][s][k] };

    // The low path is the fourth-order low-pass twice, the high path the high-pass twice.
    const BiquadD lowPath[4] = { p.crossover[0], p.crossover[1], p.crossover[0], p.crossover[1] };
    const BiquadD highPath[4] = { p.crossover[2], p.crossover[3], p.crossover[2], p.crossover[3] };
    const Biquad dcLp = p.dcLp;
    float* dcLeft = mem.dcState[0];
    float* dcRight = mem.dcState[1];
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

    // One path for both cases; while nothing ramps, the ramps and the switches they imply stay
    // out of the loops. A block runs in runs of samples, each through the stages in turn (the
    // crossover's two halves apart, so that each keeps its states in registers).
    const bool ramping = ! gainSettled || width != widthTarget || signL != leftTarget || signR != rightTarget
                      || balance != balanceTarget || bass != bassTarget || dc != dcTarget;

    constexpr int kRun = 256;
    float bassAt[kRun], balanceAt[kRun];
    double lowMono[kRun];

    const auto run = [&] (auto ramps)
    {
        constexpr bool moving = decltype (ramps)::value;

        for (int start = 0; start < n; start += kRun)
        {
            const int len = std::min (kRun, n - start);
            float* l = left + start;
            float* r = right + start;

            // Gain, DC filter, polarity and width.
            for (int i = 0; i < len; ++i)
            {
                if constexpr (moving)
                {
                    if (! gainSettled)
                    {
                        gainDb = stereometer::rampToward (gainDb, gainTarget, gainStep);
                        gain = linear (gainDb);
                    }

                    width = stereometer::rampToward (width, widthTarget, wideStep);
                    signL = stereometer::rampToward (signL, leftTarget, wideStep);
                    signR = stereometer::rampToward (signR, rightTarget, wideStep);
                    balance = stereometer::rampToward (balance, balanceTarget, wideStep);
                    bass = stereometer::rampToward (bass, bassTarget, unitStep);
                    dc = stereometer::rampToward (dc, dcTarget, unitStep);
                    bassAt[i] = bass;
                    balanceAt[i] = balance;
                }

                float x = l[i], y = r[i];

                if (dcRuns)
                {
                    x = gain * (x - dc * tdf2 (dcLp, x, dcLeft));

                    if (stereo)
                        y = gain * (y - dc * tdf2 (dcLp, y, dcRight));
                }
                else
                {
                    x *= gain;
                    y *= gain;
                }

                if (stereo)
                {
                    x *= signL;
                    y *= signR;

                    if (width != 1.0f)
                    {
                        const float m = 0.5f * (x + y), s = width * 0.5f * (x - y);
                        x = m + s;
                        y = m - s;
                    }

                    r[i] = y;
                }
                else if (signL < 1.0f && signR < 1.0f)
                {
                    // One channel: both polarities only count when both sides are inverted.
                    x *= 0.5f * (signL + signR);
                }

                l[i] = x;
            }

            if (stereo)
            {
                // Bass mono: the lows of both sides summed to mono, the highs kept per side.
                if (bassRuns)
                {
                    for (int i = 0; i < len; ++i)
                    {
                        Pair low { (double) l[i], (double) r[i] };

                        for (int k = 0; k < 4; ++k)
                            low = section (lowPath[k], low, z[0][k][0], z[0][k][1]);

                        lowMono[i] = 0.5 * (low[0] + low[1]);
                    }

                    for (int i = 0; i < len; ++i)
                    {
                        Pair high { (double) l[i], (double) r[i] };

                        for (int k = 0; k < 4; ++k)
                            high = section (highPath[k], high, z[1][k][0], z[1][k][1]);

                        const double b = moving ? bassAt[i] : bass;
                        l[i] = (float) ((1.0 - b) * l[i] + b * (lowMono[i] + high[0]));
                        r[i] = (float) ((1.0 - b) * r[i] + b * (lowMono[i] + high[1]));
                    }
                }

                // Balance.
                if (moving || balance != 0.0f)
                    for (int i = 0; i < len; ++i)
                    {
                        const float b = moving ? balanceAt[i] : balance;

                        if (b != 0.0f)
                        {
                            r[i] *= std::min (b + 1.0f, 1.0f);
                            l[i] *= std::min (1.0f - b, 1.0f);
                        }
                    }
            }

            for (int i = 0; i < len; ++i)
            {
                sumLR += (double) l[i] * r[i];
                sumLL += (double) l[i] * l[i];
                sumRR += (double) r[i] * r[i];
            }
        }
    };

    if (ramping)
        run (std::true_type());
    else
        run (std::false_type());

    // The scope: every 8th output pair of the block.
    if (utilScopeSource.load (relaxed) == slot)
    {
        int scopeAt = utilScopeIndex.load (relaxed);

        for (int i = 0; i < n; i += 8)
        {
            utilScope[(size_t) (2 * scopeAt)].store (left[i], relaxed);
            utilScope[(size_t) (2 * scopeAt + 1)].store (right[i], relaxed);
            scopeAt = (scopeAt + 1) & 255;
        }

        utilScopeIndex.store (scopeAt, relaxed);
    }

    if (bassRuns)
        for (int path = 0; path < 2; ++path)
            for (int s = 0; s < 4; ++s)
                for (int k = 0; k < 2; ++k)
                {
                    mem.crossover[0][path][s][k] = z[path][s][k][0];
                    mem.crossover[1][path][s][k] = z[path][s][k][1];
                }

    mem.gainDb = gainDb;
    mem.width = width;
    mem.leftSign = signL;
    mem.rightSign = signR;
    mem.balance = balance;
    mem.bassMono = bass;
    mem.dc = dc;
    mem.gain = gain;

    // Still running while switched on or while a ramp is on its way back.
    mem.active = on || ! atNeutral (mem);

    utilCorr[at].store (stereometer::correlation (mem.meanLR, mem.meanLL, mem.meanRR, sumLR, sumLL, sumRR, n, sampleRate), relaxed);
    const float outLeft = buffer.getMagnitude (0, 0, n);
    fallMeter (utilOutDb[at][0], outLeft, n, sampleRate);
    fallMeter (utilOutDb[at][1], stereo ? buffer.getMagnitude (1, 0, n) : outLeft, n, sampleRate);
}
