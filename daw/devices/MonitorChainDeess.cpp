#include "MonitorChainDeess.h"
#include "MonitorChain.h"
#include "MonitorChainDesign.h"
#include "MonitorChainRead.h"
#include "MonitorChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

void monitorchain::readDeessParams (const juce::var& entry, DeessParams& p, double sr)
{
    p = DeessParams();
    p.present = true;
    p.thresholdDb = (float) chainread::plain (entry, "threshold_db", -20.0);
    p.freqHz = juce::jlimit (20.0f, (float) std::max (20.0, 0.45 * sr), (float) chainread::plain (entry, "freq_hz", 6000.0));
    p.topHz = (float) chainread::plain (entry, "top_hz", 20000.0);

    const double range = chainread::plain (entry, "range_db", -6.0);
    p.range = range > 0.0 ? 0.0f : range < -24.0 ? 24.0f : (float) -range;
    p.mode = chainread::integer (entry, "mode", 0) > 0 ? 1 : 0;
    p.wide = chainread::flag (entry, "wide", false);
    p.listen = chainread::flag (entry, "listen", false);
    setDeessFilters (p, sr);
}

bool monitorchain::applyDeess (MonitorChain& chain, juce::AudioBuffer<float>& buffer, int slot, juce::AudioBuffer<float>* dry) noexcept
{
    const auto& s = chain.live();
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    if (n <= 0 || chans <= 0 || slot < 0 || slot >= kMaxDeess)
        return false;

    auto& mem = chain.deessMem[slot];

    if (mem.lines[0].empty() || mem.lineMask <= 0)
        return false;

    const auto& p = s.deessParams[slot];
    const double rate = chain.sampleRate;
    const int D = chain.deessDelay, mask = mem.lineMask;
    const double T = std::min ((double) p.thresholdDb, -0.5);
    const double range = p.range;
    const auto e = [rate] (double ms) noexcept { return poleMs (ms, rate); };
    const double xDown = e (0.611), xUp = e (2.496), stageDown = e (2.439), stageUp = e (2.753);
    const double vocalSmooth = e (2.512), refSmooth = e (1.805);
    const int bandWindow = std::max (1, (int) std::trunc (rate * 5.312 / 1000.0));
    const int vocalWindow = std::max (1, (int) std::trunc (rate * 4.142 / 1000.0));
    const bool listening = p.listen && chain.liveRun;
    const bool haveBandRing = (int) mem.bandRing.size() > mask;
    const int taps = std::min (p.splitTaps, mask / 2);
    const float c = p.splitDecay, norm = p.splitNorm > 0.0f ? p.splitNorm : 1.0f;

    double* z = mem.filterState;
    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
    float* dryOut[2] { nullptr, nullptr };

    if (dry != nullptr && dry->getNumSamples() >= n)
        for (int ch = 0; ch < std::min (chans, dry->getNumChannels()); ++ch)
            dryOut[ch] = dry->getWritePointer (ch);

    double largestL = -240.0;

    for (int k = 0; k < n; ++k)
    {
        const int i = mem.writeIndex;
        double sum = 0.0;

        for (int ch = 0; ch < chans; ++ch)
        {
            mem.lines[ch][(size_t) i] = io[ch][k];
            sum += io[ch][k];
        }

        const double in = sum / chans;

        // The sibilance band: the high-pass pair, then the top's sections.
        double b = tdf2 (p.detector[0], in, z + 0);
        b = tdf2 (p.detector[1], b, z + 2);

        for (int sec = 0; sec < std::min (p.detectorCount, 3); ++sec)
            b = tdf2 (p.detector[2 + sec], b, z + 4 + 2 * sec);

        if (haveBandRing)
            mem.bandRing[(size_t) i] = (float) b;

        const auto t = mem.sampleClock++;
        const float peak = pushWindowMax (mem.bandPeaks, (float) std::abs (b), t, t - bandWindow + 1);
        const double L = dbOf (peak, 1.0e-12);
        largestL = std::max (largestL, L);

        double r = juce::jlimit (0.0, range, range * (L - T) / -T);

        if (p.mode != 0)
        {
            const double v = tdf2 (p.vocal[0], b, z + 10);
            const float vPeak = pushWindowMax (mem.vocalPeaks, (float) std::abs (v), t, t - vocalWindow + 1);
            const double Lv = 20.0 * std::log10 (vPeak + 1.0e-9);
            mem.vocalLevel = Lv + (mem.vocalLevel - Lv) * vocalSmooth;

            const double ref = tdf2 (p.vocal[2], tdf2 (p.vocal[1], in, z + 12), z + 14);
            const double Lr = 20.0 * std::log10 (std::abs (ref) + 1.0e-9);
            mem.referenceLevel = Lr + (mem.referenceLevel - Lr) * refSmooth;

            if (! (mem.vocalLevel >= T - 1.223 && mem.vocalLevel - mem.referenceLevel >= 19.176))
                r = 0.0;
        }

        // Gain smoothing: a fast follower, then three gentler stages.
        const double g = -r;
        mem.smoothX = g + (mem.smoothX - g) * (mem.smoothX > g ? xDown : xUp);
        const auto stage = [stageDown, stageUp] (double x, double& y) noexcept { y = x + (y - x) * (x < y ? stageDown : stageUp); };
        stage (mem.smoothX, mem.smoothW);
        stage (mem.smoothW, mem.smoothZ);
        stage (mem.smoothZ, mem.smoothY);
        const float a = (float) gainOfDb (mem.smoothY);

        const int at = (i - D) & mask;

        for (int ch = 0; ch < chans; ++ch)
        {
            const auto& line = mem.lines[ch];
            const float x = line[(size_t) at];

            if (dryOut[ch] != nullptr)
                dryOut[ch][k] = x;

            float y = x;

            if (listening)
            {
                y = haveBandRing ? mem.bandRing[(size_t) at] : (float) b;
            }
            else if (p.wide)
            {
                y = a * x;
            }
            else if (a < 0.999999999f)
            {
                float lp = x;
                float weight = 1.0f;

                for (int j = 1; j <= taps; ++j)
                {
                    weight *= c;
                    lp += weight * (line[(size_t) ((at - j) & mask)] + line[(size_t) ((at + j) & mask)]);
                }

                lp /= norm;
                y = x - (1.0f - a) * (x - lp);
            }

            io[ch][k] = y;
        }

        mem.writeIndex = (i + 1) & mask;
    }

    mem.grDb = (float) mem.smoothY;
    chain.deessGrDb[(size_t) slot].store ((float) mem.smoothY, std::memory_order_relaxed);
    chain.deessInDb[(size_t) slot].store ((float) std::max (largestL, -120.0), std::memory_order_relaxed);
    return true;
}
