/*
 * Evaluates the curve in two stages: satCurve turns a table row and a drive into gains, then
 * SatCurve bends one sample at a time. satSpectrumAt runs a sine through it, satHarmonicsAt reads
 * those magnitudes as dB, and satThd folds the six levels into one ratio. No state is kept between
 * calls.
 */
#include "SatCurve.h"

#include "daw/devices/DeviceChainFilters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

float SatCurve::shape (float x) const
{
    float u = gain * x;

    if (asymmetry > 0.0f)
        u = -std::expm1 (std::min (-2.0f * asymmetry * u, 60.0f)) / (2.0f * asymmetry);

    // Strongly negative inputs grow exponentially in the asymmetry step. Squaring a value near
    // 1e26 would overflow a float and pull the result to 0 instead of -1.
    u = juce::jlimit (-1.0e6f, 1.0e6f, u);

    // Only the positive half levels off at the ceiling; the negative half still tends to -1.
    if (ceiling != 1.0f && u >= 0.0f)
    {
        const auto r = u / ceiling;
        return ceiling * r / std::pow (1.0f + std::pow (std::abs (r), power), 1.0f / power);
    }

    return u / std::pow (1.0f + std::pow (std::abs (u), power), 1.0f / power);
}

float SatCurve::operator() (float x) const { return shape (x) * makeup / gain; }

SatCurve satCurve (int character, float driveDb)
{
    const int c = juce::jlimit (0, satchar::kCurves - 1, character);
    const auto& row = satchar::kCurve[c];
    const auto& level = satchar::kLevel[c];

    SatCurve curve;
    curve.character = c;
    curve.power = (float) row.p;
    curve.asymmetry = (float) row.asymmetry;
    curve.ceiling = (float) row.ceiling;
    curve.gain = std::pow (10.0f, (driveDb + (float) row.offsetDb) / 20.0f);

    const auto knee = (float) level.bDb, soft = (float) level.k;
    // A smooth minimum of drive and knee: well below the knee the makeup stays at aDb, well above
    // it the makeup rises 1 dB per dB of drive.
    const auto softMin = std::min (driveDb, knee) - std::log1p (std::exp (-soft * std::abs (driveDb - knee))) / soft;
    curve.makeup = std::pow (10.0f, (driveDb + (float) level.aDb - softMin) / 20.0f);
    return curve;
}

void satSpectrumAt (int character, float driveDb, double amplitude, double* magnitudes)
{
    const auto curve = satCurve (character, driveDb);
    const double back = (double) curve.makeup / (double) curve.gain;
    double c[8] = {}, s[8] = {};

    for (int i = 0; i < 256; ++i)
    {
        const double theta = juce::MathConstants<double>::twoPi * i / 256.0;
        const auto x = (float) (amplitude * std::sin (theta));
        const double w = (double) curve.shape (x) * back;

        for (int k = 1; k <= 7; ++k)
        {
            c[k] += w * std::cos (k * theta);
            s[k] += w * std::sin (k * theta);
        }
    }

    magnitudes[0] = 0.0;

    // The sums stay unscaled: an unbent sine of amplitude 1 gives 128, so callers should compare
    // ratios.
    for (int k = 1; k <= 7; ++k)
        magnitudes[k] = std::hypot (c[k], s[k]);
}

void satHarmonicsAt (int character, float driveDb, double amplitude, float* out)
{
    double m[8] {};
    satSpectrumAt (character, driveDb, amplitude, m);
    const double fundamental = std::max (m[1], 1.0e-9);

    for (int k = 2; k <= 7; ++k)
        out[k - 2] = (float) (20.0 * std::log10 (std::max (m[k] / fundamental, 1.0e-6)));
}

float satThd (const float* harmonicsDb, float mix)
{
    // Mix is held at 0.01 or more, which keeps the log finite and limits the lowering to 40 dB.
    const auto mixDb = 20.0f * std::log10 (std::max (mix, 0.01f));
    float sum = 0.0f;

    for (int k = 0; k < 6; ++k)
        sum += std::pow (10.0f, (harmonicsDb[k] + mixDb) / 10.0f);

    return std::sqrt (sum);
}

const char* satCharacterWord (int character)
{
    return satchar::kFaceWord[juce::jlimit (0, satchar::kCurves - 1, character)];
}

}
