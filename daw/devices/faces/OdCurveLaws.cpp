/*
 * Evaluates the overdrive's curves point by point and keeps no state. odTiltDb multiplies a tone
 * blend by the voicing: two fixed filters for character 0, odAmpPathH for the others. Both get
 * each filter's response from odSectionH, which takes its coefficients from eqCoeffs. odShapeLinC
 * stands apart and needs no sample rate.
 */
#include "OdCurveLaws.h"

#include "FacePainters.h"

#include "daw/devices/ColourOverdriveRates.h"
#include "daw/devices/DeviceChain.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    // Rates of 8000 Hz and below, zero included, become 48 kHz, so the divisions by the rate stay
    // finite.
    double odRate (double sampleRate) { return sampleRate > 8000.0 ? sampleRate : 48000.0; }

    const char* odSectionShape (int kind)
    {
        switch (kind)
        {
            case odchar::kHighPass:  return "hpf2";
            case odchar::kLowPass:   return "lpf2";
            case odchar::kHighShelf: return "high_shelf";
            default:                 return "peak";
        }
    }
}

std::complex<double> odSectionH (const char* shape, double sampleRate, double freq, double q, double gainDb, double omega)
{
    double b0, b1, b2, a1, a2;
    eqCoeffs (shape, sampleRate, freq, q, gainDb, b0, b1, b2, a1, a2);
    const auto z1 = std::polar (1.0, -omega), z2 = std::polar (1.0, -2.0 * omega);
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

float odShapeLinC (float x, float driveDb, int character)
{
    if (character <= 0)
    {
        const auto c = std::max (std::pow (10.0f, driveDb / 20.0f), 1.0e-6f);
        const auto d = c * x + 0.2f;
        const auto y = (d < 0.0f ? -1.0f : (d > 0.0f ? 1.0f : 0.0f)) * (1.0f - std::exp (-std::abs (d)));
        return (y - DeviceChain::kOdF0) * DeviceChain::kOdEb / c;
    }

    const auto& amp = odchar::kAmp[std::min (character, 3) - 1];
    const auto c = std::pow (10.0f, (driveDb + (float) amp.preOffsetDb) / 20.0f);
    const auto scale = odchar::outScale (driveDb, amp, c);   // g / c
    auto u = c * x;

    // Bends positive u towards a limit of 1 / (2 * asymmetry) while negative u grows; the cap of
    // 60 keeps the exponential within float range.
    if (amp.asymmetry > 0.0f)
        u = (1.0f - std::exp (std::min (-2.0f * amp.asymmetry * u, 60.0f))) / (2.0f * amp.asymmetry);

    u = std::clamp (u, -1.0e6f, 1.0e6f);
    const auto p = amp.exponent, m = amp.ceiling;

    // The positive half levels off at the ceiling m, the negative half below at -1, both before
    // scale is applied.
    if (u >= 0.0f)
        return scale * m * (u / m) / std::pow (std::pow (std::abs (u / m), p) + 1.0f, 1.0f / p);

    return scale * u / std::pow (std::pow (std::abs (u), p) + 1.0f, 1.0f / p);
}

std::complex<double> odAmpPathH (double hz, int character, double sampleRate)
{
    const double sr = odRate (sampleRate);
    const int record = std::min (std::max (character, 1), 3) - 1;
    const auto& amp = odchar::kAmp[record];
    const auto& row = odchar::kAmpRate[record][odchar::nearestRateIndex (sr)];
    const double omega = juce::MathConstants<double>::twoPi * std::min (hz, sr / 2.0) / sr;

    std::complex<double> h (std::pow (10.0, amp.postGainDb / 20.0), 0.0);

    for (int s = odchar::kInputSections; s < odchar::kSections; ++s)
    {
        const auto& sec = row.sections[s];
        h *= odSectionH (odSectionShape (sec.type), sr, std::min (sec.freq, 0.49 * sr), sec.width, sec.gainDb, omega);
    }

    // The direct sound plus its delayed copies: a 1 ms tap turns half a circle at 500 Hz and, with
    // a positive gain, subtracts there.
    std::complex<double> echo (1.0, 0.0);

    for (int k = 0; k < amp.tapCount; ++k)
        echo += amp.tapGain[k] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * amp.tapMs[k] / 1000.0);

    return h * echo;
}

float odTiltDb (double hz, float tone, double sampleRate, int character)
{
    const double sr = odRate (sampleRate);
    const double omega = juce::MathConstants<double>::twoPi * std::min (hz, sr / 2.0) / sr;
    const auto lp = odSectionH ("lpf", sr, 3000.0, 0.707, 0.0, omega);
    // At tone 0.5 the low-pass cancels out and the blend is exactly 1; 0 leaves the low-pass
    // alone, and 1 lifts the highs towards a factor of 2, about 6 dB.
    const auto toneH = lp + 2.0 * (double) tone * (1.0 - lp);
    const auto voice = character <= 0 ? odSectionH ("lpf2", sr, 6500.0, 0.707, 0.0, omega) * odSectionH ("hpf", sr, 10.0, 0.707, 0.0, omega)
                                      : odAmpPathH (hz, character, sr);
    return (float) (20.0 * std::log10 (std::max (std::abs (toneH * voice), 1.0e-6)));
}

}
