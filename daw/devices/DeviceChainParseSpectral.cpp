/*
 * Reads dynamic EQ and band-width entries into their slots of a ChainState, designs their filters
 * and gives each slot a key. The band-width reader first has bandwidthspec::edges settle the two
 * edge frequencies, then uses those same edges for both the filter design and the key. Unlike the
 * EQ bank's signatures, these keys are made from the frequencies themselves, so moving a device's
 * frequency generally gives it a new key.
 */
#include "DeviceChainParseSpectral.h"
#include "DeviceChainDesign.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "StereoSplit.h"

#include <cmath>
#include <cstring>

namespace
{
    std::uint32_t bitsOfFloat (float v) noexcept
    {
        std::uint32_t bits;
        // Copying the bytes is the defined way to view a float as an integer; a pointer cast would
        // break the aliasing rules.
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    }

    std::uint32_t pairIdentity (float a, float b) noexcept
    {
        // The two values are mixed differently, so swapping them generally changes the result.
        return ((bitsOfFloat (a) * 0x9E3779B1u) ^ (bitsOfFloat (b) + 0x9E3779B9u)) | 1u;
    }

    double readPlainOr (const juce::var& entry, const char* key, double def)
    {
        const double v = chainread::plain (entry, key, def);
        return std::isfinite (v) ? v : def;
    }
}

int bandwidthspec::labelIndex (const juce::String& label) noexcept
{
    // The order must match kEdgesHz: label i spans edges i and i + 1, so eight labels need nine
    // edges.
    static const char* const labels[] = { "sub", "bass", "low_mid", "mid", "high_mid", "presence", "brilliance", "air" };

    for (int i = 0; i < 8; ++i)
        if (label == labels[i])
            return i;

    return -1;
}

// The first usable description wins: explicit edges, then a band label, then a centre with Q, then
// 2000 to 4000 Hz. The result is then fitted to the sample rate.
void bandwidthspec::edges (const juce::var& entry, double sr, double& lo, double& hi)
{
    const double loHz = chainread::plain (entry, "lo_hz", 0.0);
    const double hiHz = chainread::plain (entry, "hi_hz", 0.0);
    const int label = labelIndex (chainread::text (entry, "band", {}));
    const double f = chainread::plain (entry, "freq_hz", 0.0);
    const double q = chainread::plain (entry, "q", 0.0);

    if (std::isfinite (loHz) && std::isfinite (hiHz) && loHz > 0.0 && hiHz > loHz)
    {
        lo = loHz;
        hi = hiHz;
    }
    else if (label >= 0)
    {
        lo = kEdgesHz[label];
        hi = kEdgesHz[label + 1];
    }
    else if (std::isfinite (f) && std::isfinite (q) && f > 0.0 && q > 0.0)
    {
        // A band freq/q wide whose geometric centre is freq.
        lo = f * (std::sqrt (1.0 + 1.0 / (4.0 * q * q)) - 1.0 / (2.0 * q));
        // For 1000 Hz and Q 1 this gives about 618 and 1618 Hz, whose product is 1000 squared.
        hi = lo + f / q;
    }
    else
    {
        lo = 2000.0;
        hi = 4000.0;
    }

    const double top = sr > 0.0 ? std::min (0.45 * sr, 20000.0) : 20000.0;
    // Capping lo at top / 1.05 leaves room for hi to stay 5 percent above it. At 44.1 kHz top is
    // 19845 Hz, so edges of 25000 and 30000 Hz become 18900 and 19845 Hz.
    lo = std::max (std::min (lo, top / 1.05), 20.0);
    // The band is also held to a ratio of 100, so 50 to 20000 Hz becomes 50 to 5000 Hz.
    hi = std::max (lo * 1.05, std::min ({ hi, lo * 100.0, top }));
}

namespace monitorchain::spectralread
{
    std::uint32_t dynEqIdentity (float freqHz, float q) noexcept
    {
        return pairIdentity (freqHz, q);
    }

    std::uint32_t bandWidthIdentity (double loHz, double hiHz) noexcept
    {
        return pairIdentity ((float) loHz, (float) hiHz);
    }

    void readDynamicEq (ChainState& s, const juce::var& entry, int i, double sr)
    {
        if (i < 0 || i >= kMaxDynEq)
            return;

        auto& d = s.dynEq[i];
        // Starts from a fresh record so that nothing of the slot's previous device remains.
        d = DynEqBand();
        d.freqHz = (float) readPlainOr (entry, "freq_hz", 1000.0);
        d.q = (float) readPlainOr (entry, "q", 1.0);
        d.thresholdDb = (float) readPlainOr (entry, "threshold_db", 0.0);
        d.attackMs = (float) readPlainOr (entry, "attack_ms", 10.0);
        d.releaseMs = (float) readPlainOr (entry, "release_ms", 120.0);
        d.gainDb = (float) readPlainOr (entry, "gain_db", 0.0);
        d.present = true;
        d.rate = sr;
        d.detector = DeviceChain::makeBiquad (7, sr, d.freqHz, d.q * 1.1, 0.0);
        d.band = DeviceChain::makeBiquadD (7, sr, d.freqHz, d.q * 1.1, 0.0);
        // The key uses the entry's own Q, not the 1.1 times larger one given to the filters;
        // threshold, times and gain leave it unchanged.
        s.dynEqKeys[i] = dynEqIdentity (d.freqHz, d.q);

        // A slot may have no cache yet. If it has one, its entries are marked unbuilt, since the
        // settings have just been read anew.
        if (auto& cache = s.dynEqCache[i])
            std::fill (std::begin (cache->built), std::end (cache->built), false);
    }

    void readBandWidth (ChainState& s, const juce::var& entry, int i, double sr)
    {
        if (i < 0 || i >= kMaxBandWidth)
            return;

        auto& b = s.bwParams[i];
        b = BandWidthParams();
        b.width = (float) chainread::finite (entry, "width", 1.0, 0.0, 2.0);
        bandwidthspec::edges (entry, sr, b.lo, b.hi);

        // A 4th-order Butterworth split at each edge: low-pass pair, then high-pass pair.
        stereosplit::design (b.sections, sr, b.lo, b.hi);

        b.present = true;
        // Keyed by the fitted edges, so entries that clamp to the same band share a key, and a
        // change of width keeps it.
        s.bwKeys[i] = bandWidthIdentity (b.lo, b.hi);
    }
}
