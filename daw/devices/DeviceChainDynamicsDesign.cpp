/*
 * Turns the user-set parameters of dynamics and colour devices into the derived values kept beside
 * them in the same record. designDeviceRecord picks the derivation by step kind for one instance
 * of a ChainState. The OTT path fills each band's thresholds, slopes, window and poles, and the
 * overdrive path sets a gain into the stage and a matching scale out of it.
 */
#include "ColourOverdriveAmps.h"
#include "DeviceChainDesign.h"

#include <cmath>

namespace
{
    /** The one-pole coefficient of a time constant in milliseconds (1e-6 ms at the least). */
    double poleOfMs (double ms, double fs) noexcept
    {
        // At 48000 Hz, 10 ms gives exp (-1/480), about 0.9979; at the floor the exponent is so
        // negative that the pole is 0.
        return std::exp (-1000.0 / (fs * std::max (ms, 1.0e-6)));
    }

    double clampUnit (double v) noexcept
    {
        // NaN fails both comparisons and becomes 0.
        return v > 1.0 ? 1.0 : v > 0.0 ? v : 0.0;
    }
}

float odchar::outScale (float driveDb, const Amp& amp, float characterGain) noexcept
{
    const double d = driveDb, b = amp.lawB, k = amp.lawK;
    // For positive k this is a soft minimum, ln 2 / k below both where d equals b. Together with
    // characterGain, the net gain is about lawA dB well below b and rises dB for dB with drive
    // above it.
    const double smoothMin = std::min (d, b) - std::log1p (std::exp (-k * std::abs (d - b))) / k;
    return (float) (std::pow (10.0, (d + amp.lawA - smoothMin) / 20.0) / (double) characterGain);
}

namespace monitorchain
{
    void deriveOtt (OttParams& p, double fs) noexcept
    {
        using namespace ottlaw;
        // The version and the clamped depth change even when a bad rate leaves the bands as they
        // were.
        ++p.version;
        p.depth = clampUnit (p.depth);

        if (! (fs > 0.0))
            return;

        for (int b = 0; b < 3; ++b)
        {
            auto& band = p.band[b];
            // 100 % is 0 dB, 50 % about -6 dB, and the floor of 1 % is -40 dB.
            const double t = 20.0 * std::log10 (std::max (band.thresholdPct, 1.0) / 100.0);
            const bool any = p.depth > 0.0;

            band.makeupDb = p.depth * kMakeupDb[b];
            band.upThrDb = kUpThrDb[b] + kUpThrK[b] * t;
            band.downThrDb = kDownThrDb[b] + kDownThrK[b] * t;
            band.upSlope = any ? p.upwardPct / 100.0 * band.up * std::pow (p.depth, kUpExp[b]) * kUpSlope[b] : 0.0;
            // The downward amount stops at 100 %, while the upward one may exceed it: 150 % scales
            // by 1.0 here but by 1.5 above.
            band.downSlope = any ? band.down * std::min (p.downwardPct / 100.0, 1.0) * std::pow (p.depth, kDownExp[b]) * kDownSlope[b] : 0.0;
            band.upKneeDb = kUpKneeDb[b];
            band.upCapDb = kUpCapDb[b];
            band.downKneeDb = kDownKneeDb[b];
            band.downCapDb = kDownCapDb[b];

            const double window = std::trunc (fs * kWindowMs[b] / 1000.0);
            band.windowLen = (int) juce::jlimit (1.0, (double) kMaxWindow, window);

            const double releaseMs = kReleaseK[b] * p.time;
            band.attackCoef = poleOfMs (kAttackMs[b], fs);
            band.releaseCoef = poleOfMs (kFloorMs[b], fs);
            band.stage2AttackCoef = poleOfMs (0.01, fs);
            band.stage2ReleaseCoef = poleOfMs (releaseMs, fs);
            band.stage2On = releaseMs > 0.01 ? 1 : 0;
        }
    }

    void setOverdriveCharacter (OdParams& p) noexcept
    {
        const int c = p.character;

        // Characters count from 1; a number outside the table gets unity gains.
        if (c < 1 || c > odchar::kAmps)
        {
            p.charPreGain = 1.0f;
            p.charOutScale = 1.0f;
            return;
        }

        const auto& amp = odchar::kAmp[c - 1];
        p.charPreGain = (float) std::pow (10.0, (amp.preOffsetDb + (double) p.driveDb) / 20.0);
        // Needs the charPreGain just set, since the scale divides by it.
        p.charOutScale = odchar::outScale (p.driveDb, amp, p.charPreGain);
    }

    void designDeviceRecord (ChainState& s, LinStep kind, int instance, double fs) noexcept
    {
        if (instance < 0)
            return;

        switch (kind)
        {
            case LinStep::Deess:     if (instance < kMaxDeess) setDeessFilters (s.deessParams[instance], fs); break;
            case LinStep::Gate:      if (instance < kMaxInstances) setGateCharacter (s.gateParams[instance], s.gateParams[instance].character, fs); break;
            case LinStep::Ott:       if (instance < kMaxInstances) deriveOtt (s.ottParams[instance], fs); break;
            case LinStep::Overdrive: if (instance < kMaxInstances) setOverdriveCharacter (s.odParams[instance]); break;
            default: break;
        }
    }
}
