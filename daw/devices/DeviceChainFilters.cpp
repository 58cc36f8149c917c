/*
 * Computes filter coefficients from musical settings. makeBiquadD designs one section directly
 * from a shape index, and the makeBiquad overloads narrow its result to float or accept a shape
 * name. makeBandCascade builds an EQ band from several sections through eqlaw instead, and
 * autoFilterQ supplies a Q from a resonance setting. Sections are scaled so that a0 is 1.
 */
#include "DeviceChain.h"
#include "EqLaw.h"

#include <cmath>

DeviceChain::BiquadD DeviceChain::makeBiquadD (int shape, double fs, double f0, double q, double gainDb) noexcept
{
    BiquadD s;

    if (! (fs > 0.0))
        return s;

    // Staying below half the sample rate keeps the tangents below finite and positive; at 48000 Hz
    // the ceiling is 23520 Hz.
    const double f = f0 < 2.0 ? 2.0 : std::min (f0, 0.49 * fs);
    const double pi = juce::MathConstants<double>::pi;

    if (shape == 3 || shape == 4)
    {
        // First-order low-pass (3) and high-pass (4), which ignore q and gain. At a quarter of the
        // rate k is 1, so the low-pass has b0 = b1 = 0.5 and a1 = 0.
        const double k = std::tan (pi * f / fs);

        if (shape == 3) { s.b0 = s.b1 = k / (k + 1.0); }
        else            { s.b0 = 1.0 / (k + 1.0); s.b1 = -1.0 / (k + 1.0); }

        s.a1 = (k - 1.0) / (k + 1.0);
        s.b2 = s.a2 = 0.0;
        return s;
    }

    const double Q = std::max (q, 0.1);

    if (shape == 7)
    {
        const double c = 1.0 / std::tan (pi * f / fs);
        const double m = 1.0 / (1.0 + c / Q + c * c);
        s.b0 = (c / Q) * m;
        s.b1 = 0.0;
        s.b2 = -s.b0;
        s.a1 = 2.0 * (1.0 - c * c) * m;
        s.a2 = (1.0 - c / Q + c * c) * m;
        return s;
    }

    if (shape == 5 || shape == 6)
    {
        const double t = std::tan (pi * f / fs);
        const double c = shape == 5 ? 1.0 / t : t;
        // Tests the raw q because Q is already raised to 0.1: exactly 0 selects the Butterworth
        // damping of sqrt (2), while 0.05 counts as 0.1.
        const double d = q == 0.0 ? std::sqrt (2.0) : 1.0 / Q;
        const double o = 1.0 / (1.0 + d * c + c * c);
        s.b0 = s.b2 = o;
        s.b1 = shape == 5 ? 2.0 * o : -2.0 * o;
        s.a1 = shape == 5 ? 2.0 * o * (1.0 - c * c) : 2.0 * o * (c * c - 1.0);
        s.a2 = (1.0 - d * c + c * c) * o;
        return s;
    }

    // Dividing by 40 makes A the square root of the linear gain; the peak form reaches A * A at
    // its centre, about 3.98 for 12 dB.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * f / fs;
    const double cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * Q);
    double b0, b1, b2, a0, a1, a2;

    if (shape == 1 || shape == 2)
    {
        const double sa = 2.0 * std::sqrt (A) * alpha;
        // The sign mirrors one set of formulas between the low shelf (1) and the high shelf (2).
        const double sign = shape == 1 ? 1.0 : -1.0;
        b0 = A * ((A + 1) - sign * (A - 1) * cw + sa);
        b1 = sign * 2 * A * ((A - 1) - sign * (A + 1) * cw);
        b2 = A * ((A + 1) - sign * (A - 1) * cw - sa);
        a0 = (A + 1) + sign * (A - 1) * cw + sa;
        a1 = -sign * 2 * ((A - 1) + sign * (A + 1) * cw);
        a2 = (A + 1) + sign * (A - 1) * cw - sa;
    }
    else if (shape == 8)
    {
        b0 = 1.0; b1 = -2.0 * cw; b2 = 1.0;
        a0 = 1.0 + alpha; a1 = -2.0 * cw; a2 = 1.0 - alpha;
    }
    else
    {
        // Shape 0 and indices not handled above take the peak form.
        b0 = 1.0 + alpha * A; b1 = -2.0 * cw; b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A; a1 = -2.0 * cw; a2 = 1.0 - alpha / A;
    }

    s.b0 = b0 / a0; s.b1 = b1 / a0; s.b2 = b2 / a0; s.a1 = a1 / a0; s.a2 = a2 / a0;
    return s;
}

DeviceChain::Biquad DeviceChain::makeBiquad (int shape, double fs, double f, double q, double gainDb) noexcept
{
    const auto d = makeBiquadD (shape, fs, f, q, gainDb);
    return { (float) d.b0, (float) d.b1, (float) d.b2, (float) d.a1, (float) d.a2 };
}

DeviceChain::Biquad DeviceChain::makeBiquad (const juce::String& shape, double fs, double f, double q, double gainDb) noexcept
{
    return makeBiquad (shapeFromString (shape), fs, f, q, gainDb);
}

int DeviceChain::shapeFromString (const juce::String& text) noexcept
{
    // A name's position is the shape index used throughout, including by lawShapes, so the order
    // must not change. Unknown text gives 0, the peak.
    static const char* const names[] = { "peak", "low_shelf", "high_shelf", "lpf", "hpf", "lpf2", "hpf2", "bandpass", "notch", "tilt_shelf" };

    for (int i = 0; i < 10; ++i)
        if (text == names[i])
            return i;

    return 0;
}

void DeviceChain::makeBandCascade (const monitorchain::BandSpec& spec, double fs, BiquadD (&out)[monitorchain::kEqSections], int& count) noexcept
{
    for (auto& section : out)
        section = BiquadD();

    // Indexed by the same shape numbers. Both low-pass names share one law, as do both high-pass
    // names, because here slopeDbOct sets the steepness.
    static constexpr eqlaw::Shape lawShapes[10] = { 0, 1, 2, 3, 4, 3, 4, 6, 5, 7 };
    const eqlaw::Shape law = spec.shape >= 0 && spec.shape < 10 ? lawShapes[spec.shape] : 0;

    eqlaw::Analog analog[eqlaw::kMaxSections];
    const int g = eqlaw::analogSections (law, spec.gainDb, spec.q, spec.slopeDbOct < 1 ? 6 : spec.slopeDbOct, analog);

    if (g < 1)
    {
        count = g;
        return;
    }

    const double fc = std::min (std::max ((double) spec.freqHz, 2.0), 0.49 * fs);
    // Sections beyond the capacity of out are dropped; unused slots keep the default set above.
    count = std::min (g, monitorchain::kEqSections);

    for (int i = 0; i < count; ++i)
    {
        const auto d = eqlaw::matchedSection (analog[i], fc, fs);
        out[i] = { d.b0, d.b1, d.b2, d.a1, d.a2 };
    }
}

double DeviceChain::autoFilterQ (int filterType, int slope, double resonance, int stage) noexcept
{
    using namespace autofilterlaw;
    // A non-finite resonance counts as 0, which also keeps NaN out of the table search.
    const double r = juce::jlimit (0.0, 1.0, std::isfinite (resonance) ? resonance : 0.0);

    if (filterType == 2)
        return 1.0 / (1.0 - r / 2.0);

    // The first of the two 24 dB stages runs from 0.70711 at no resonance to about 1 at full; the
    // other stage uses the table.
    if (filterType != 3 && slope == 24 && stage == 0)
        return 0.70711 * std::pow (2.0, r / 2.0);

    const double* table = filterType == 3 ? kQNotch : kQLp;

    // A value on a breakpoint uses the segment below it.
    int seg = 0;
    // Stopping at kPoints - 2 keeps seg + 1 inside the table.
    while (seg < kPoints - 2 && r > kResGrid[seg + 1])
        ++seg;

    const double x0 = kResGrid[seg], x1 = kResGrid[seg + 1];
    const double t = (r - x0) / (x1 - x0);
    // Interpolates the logarithm, so halfway between 1 and 4 is 2, not 2.5. Table values must be
    // positive.
    return std::exp (std::log (table[seg]) + t * (std::log (table[seg + 1]) - std::log (table[seg])));
}
