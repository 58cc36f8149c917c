/*
 * Turns an EQ band's settings into second-order filter coefficients and reads their level back at
 * a given frequency. A name becomes a shape index, analogSections turns shape, gain, q and slope
 * into analog prototypes, and matchedSection digitises each prototype separately for a sample
 * rate. eqLawMagDb runs that chain in order, sums the sections' levels and keeps finished designs
 * in a static cache, while the design functions themselves hold no state between calls.
 */
#include "EqLaw.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace eqlaw
{
    namespace
    {
        constexpr double kPi = juce::MathConstants<double>::pi;
        using Complex = std::complex<double>;

        // Roots of a2 x^2 + a1 x + a0; a2 must not be 0. The square root is complex, so a negative
        // discriminant gives a conjugate pair instead of NaN.
        void rootsOf (double a2, double a1, double a0, Complex& r1, Complex& r2) noexcept
        {
            const Complex disc = std::sqrt (Complex (a1 * a1 - 4.0 * a2 * a0, 0.0));
            r1 = (-a1 + disc) / (2.0 * a2);
            r2 = (-a1 - disc) / (2.0 * a2);
        }

        /** The grid's unit delays e^-jw and e^-2jw, worked out once per design: every candidate is
            measured on the same grid. */
        struct GridDelays
        {
            Complex z1[25], z2[25];

            explicit GridDelays (const double (&w)[25]) noexcept
            {
                for (int k = 0; k < 25; ++k)
                {
                    z1[k] = std::polar (1.0, -w[k]);
                    z2[k] = std::polar (1.0, -2.0 * w[k]);
                }
            }

            /** detail::linOf at grid point k (magnitudes by square root, not hypot: the error
                only ranks candidates). */
            double lin (const Digital& d, int k) const noexcept
            {
                const Complex num = d.b0 + d.b1 * z1[k] + d.b2 * z2[k];
                const Complex den = 1.0 + d.a1 * z1[k] + d.a2 * z2[k];
                return std::sqrt (std::norm (num)) / std::max (std::sqrt (std::norm (den)), 1.0e-300);
            }
        };

        // Worst absolute deviation in dB over the grid. Both sides are floored at -60 dB, so a
        // target of -90 met by -70 counts as no error and deep stop bands don't decide the
        // ranking.
        double errorOf (const Digital& d, const GridDelays& w, const double (&targetDb)[25]) noexcept
        {
            double worst = 0.0;

            for (int k = 0; k < 25; ++k)
            {
                const double got = std::max (20.0 * std::log10 (w.lin (d, k) + 1.0e-15), -60.0);
                worst = std::max (worst, std::abs (got - std::max (targetDb[k], -60.0)));
            }

            return worst;
        }
    }

    bool shapeFromName (const char* name, Shape& out) noexcept
    {
        // The index in this table is the Shape itself, so the order must stay in step with the
        // cases in analogSections.
        static const char* const names[] = { "peak", "low_shelf", "high_shelf", "lpf", "hpf", "notch", "bandpass", "tilt_shelf" };

        if (name == nullptr)
            return false;

        for (int i = 0; i < 8; ++i)
        {
            if (std::strcmp (name, names[i]) == 0)
            {
                out = i;
                return true;
            }
        }

        return false;
    }

    // Writes up to kMaxSections entries, so `out` must have room for them. A q that isn't finite
    // becomes 1 before the clamp.
    int analogSections (Shape shape, double g, double q, int slope, Analog* out) noexcept
    {
        const double Q = juce::jlimit (0.1, 40.0, std::isfinite (q) ? q : 1.0);

        switch (shape)
        {
            case 0:
            case 5:
            case 6:
            {
                const double k = 0.7071067811865476 * Q;

                if (shape == 0)
                {
                    // At the centre (s = j) the s^2 and constant terms cancel and leave A / k over
                    // 1 / (A k), which is A^2 = 10^(g/20). For g = 6, A is 1.41 and the peak 2.0,
                    // whatever q is.
                    const double A = std::pow (10.0, g / 40.0);
                    out[0] = { 1.0, A / k, 1.0, 1.0, 1.0 / (A * k), 1.0 };
                }
                else if (shape == 5)
                {
                    out[0] = { 1.0, 0.0, 1.0, 1.0, 1.0 / k, 1.0 };
                }
                else
                {
                    out[0] = { 0.0, 1.0 / k, 0.0, 1.0, 1.0 / k, 1.0 };
                }

                return 1;
            }

            case 1:
            case 2:
            case 7:
            {
                const double A = std::pow (10.0, g / 40.0);
                const double k = 0.7064 * std::pow (Q, 0.47);
                const double rA = std::sqrt (A);

                if (shape == 1)
                    out[0] = { A, A * rA / k, A * A, A, rA / k, 1.0 };
                else if (shape == 2)
                    out[0] = { A * A, A * rA / k, A, 1.0, rA / k, A };
                else
                {
                    // B is the full gain factor, not its root: the level is 1/B at the bottom, 1
                    // at the centre and B at the top. A g of 6 therefore runs from -6 to +6 dB.
                    const double B = std::pow (10.0, g / 20.0), rB = std::sqrt (B);
                    out[0] = { B, rB / k, 1.0, 1.0, rB / k, B };
                }

                return 1;
            }

            case 3:
            case 4:
            {
                // One pole has no resonance, so q has no effect at these slopes.
                if (slope <= 6)
                {
                    out[0] = shape == 3 ? Analog { 0.0, 0.0, 1.0, 0.0, 1.0, 1.0 } : Analog { 0.0, 1.0, 0.0, 0.0, 1.0, 1.0 };
                    return 1;
                }

                const int count = std::min (slope / 12, kMaxSections);
                // Twice the filter's order, as the Butterworth angles need it. Slope 24 gives 8
                // and two sections with q 0.541 and 1.307.
                const int order = 2 * (slope / 6);

                for (int i = 0; i < count; ++i)
                {
                    double qi = 1.0 / (2.0 * std::cos ((2.0 * i + 1.0) * kPi / order));

                    // The user's q scales just the last section, the most resonant one, so q = 1
                    // leaves a plain Butterworth response. With slope 24 and q = 2 it goes from
                    // 1.307 to 2.613.
                    if (i == count - 1)
                        qi = std::min (Q * qi, 60.0);

                    out[i] = shape == 3 ? Analog { 0.0, 0.0, 1.0, 1.0, 1.0 / qi, 1.0 } : Analog { 1.0, 0.0, 0.0, 1.0, 1.0 / qi, 1.0 };
                }

                return count;
            }

            default:
                return 0;
        }
    }

    namespace detail
    {
        double mag2 (const Analog& a, double x) noexcept
        {
            const Complex s (0.0, x);
            const Complex num = a.n2 * s * s + a.n1 * s + a.n0;
            const Complex den = a.d2 * s * s + a.d1 * s + a.d0;
            const double dn = std::norm (den);

            if (dn == 0.0)
                return std::numeric_limits<double>::infinity();

            const double r = std::norm (num) / dn;
            return std::isfinite (r) ? r : std::numeric_limits<double>::infinity();
        }

        double linOf (double b0, double b1, double b2, double a1, double a2, double w) noexcept
        {
            const Complex z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
            const Complex num = b0 + b1 * z1 + b2 * z2;
            const Complex den = 1.0 + a1 * z1 + a2 * z2;
            return std::abs (num) / std::max (std::abs (den), 1.0e-300);
        }
    }

    // Maps the analog poles to z, then picks the numerator whose magnitude lies closest to the
    // analog curve over a grid. The frequency and the sample rate must be above 0, since both end
    // up as divisors.
    Digital matchedSection (const Analog& a, double f, double fs) noexcept
    {
        using detail::mag2;
        Digital d;
        const double w0 = 2.0 * kPi * f, T = 1.0 / fs, F = w0 / fs;
        // Nyquist in units of the section frequency: 24 for 1 kHz at 48 kHz.
        const double xNyquist = kPi * fs / w0;

        if (a.d2 == 0.0)
        {
            // One pole leaves two numerator unknowns, solved directly from the levels at DC (taken
            // at x = 1e-9) and Nyquist: b0 + b1 = h0 (1 - p) and b0 - b1 = hN (1 + p).
            const double p = std::exp (-(a.d0 / a.d1) * w0 * T);
            const double h0 = std::sqrt (mag2 (a, 1.0e-9)), hN = std::sqrt (mag2 (a, xNyquist));
            d.a1 = -p;
            d.a2 = 0.0;
            d.b0 = (h0 * (1.0 - p) + hN * (1.0 + p)) / 2.0;
            d.b1 = (h0 * (1.0 - p) - hN * (1.0 + p)) / 2.0;
            d.b2 = 0.0;
            return d;
        }

        Complex p1, p2;
        rootsOf (a.d2, a.d1, a.d0, p1, p2);
        // z = e^(sT) puts poles with a negative real part inside the unit circle, which keeps the
        // section stable. The poles are real or conjugate, so their sum and product are real.
        const Complex z1 = std::exp (p1 * w0 * T), z2 = std::exp (p2 * w0 * T);
        const double a1 = -(z1 + z2).real(), a2 = (z1 * z2).real();

        const double h0sq = mag2 (a, 1.0e-9);
        // B0 and B1 are the squared numerator at DC and Nyquist. Their roots fix b0 + b2 = W and
        // b1, leaving one unknown for the candidates below to settle.
        const double B0 = h0sq * (1.0 + a1 + a2) * (1.0 + a1 + a2);
        const double B1 = mag2 (a, xNyquist) * (1.0 - a1 + a2) * (1.0 - a1 + a2);
        const double W = (std::sqrt (B0) + std::sqrt (B1)) / 2.0;
        const double b1 = (std::sqrt (B0) - std::sqrt (B1)) / 2.0;

        double grid[25], target[25];
        const double w20 = 2.0 * kPi * 20.0 / fs;

        // 24 points spaced logarithmically from 20 Hz to 0.98 pi; the last slot adds the section's
        // own frequency, where a narrow peak could fall between the others.
        for (int k = 0; k < 24; ++k)
            grid[k] = w20 * std::pow (0.98 * kPi / w20, k / 23.0);

        grid[24] = std::min (F, 0.98 * kPi);

        for (int k = 0; k < 25; ++k)
            target[k] = 10.0 * std::log10 (mag2 (a, grid[k] * fs / w0) + 1.0e-30);

        const GridDelays delays (grid);

        Digital best { 1.0, 0.0, 0.0, a1, a2 };
        double bestError = 0.0;
        bool have = false;

        const double candidates[] = { F, kPi / 2.0, F / 2.0, std::min (1.5 * F, 0.95 * kPi), kPi / 4.0, 3.0 * kPi / 4.0, std::min (F, 0.9 * kPi) };

        for (const double wm : candidates)
        {
            // phi2 equals sin^2(wm) and is a divisor below, so frequencies close to DC or Nyquist
            // are left out.
            if (! (wm > 1.0e-6 && wm < 0.97 * kPi))
                continue;

            const double phi1 = std::pow (std::sin (wm / 2.0), 2.0), phi0 = 1.0 - phi1, phi2 = 4.0 * phi0 * phi1;
            // R is the squared numerator needed at wm to hit the analog level there. Bm then
            // stands for -4 b0 b2, and together with b0 + b2 = W it gives a quadratic for b0. A
            // negative root term is held at 0, giving b0 = b2 = W / 2; errorOf then judges the
            // miss.
            const double R = mag2 (a, wm * fs / w0) * ((1.0 + a1 + a2) * (1.0 + a1 + a2) * phi0 + (1.0 - a1 + a2) * (1.0 - a1 + a2) * phi1 - 4.0 * a2 * phi2);
            const double Bm = (R - B0 * phi0 - B1 * phi1) / phi2;
            const double b0 = (W + std::sqrt (std::max (W * W + Bm, 0.0))) / 2.0;
            const Digital c { b0, b1, W - b0, a1, a2 };
            const double e = errorOf (c, delays, target);

            if (! have || e < bestError - 1.0e-9)
            {
                best = c;
                bestError = e;
                have = true;
            }
        }

        // A second family of candidates: the zeros are mapped like the poles and the gain is set
        // to match at one frequency. These win only by beating the best error so far.
        if (a.n2 != 0.0)
        {
            Complex r1, r2;
            rootsOf (a.n2, a.n1, a.n0, r1, r2);
            const Complex z3 = std::exp (r1 * w0 * T), z4 = std::exp (r2 * w0 * T);
            const double c1 = -(z3 + z4).real(), c2 = (z3 * z4).real();

            for (const double wp : { w20, 0.98 * kPi, std::min (F, 0.98 * kPi) })
            {
                const double analogDb = 10.0 * std::log10 (mag2 (a, wp * fs / w0) + 1.0e-300);
                const double shapeLin = detail::linOf (1.0, c1, c2, a1, a2, wp);
                const double shapeDb = 20.0 * std::log10 (shapeLin + 1.0e-300);

                // Near a zero the gain would be a quotient of two vanishing levels.
                if (analogDb < -200.0 || shapeDb < -200.0)
                    continue;

                const double G = std::sqrt (mag2 (a, wp * fs / w0)) / shapeLin;
                const Digital c { G, G * c1, G * c2, a1, a2 };
                const double e = errorOf (c, delays, target);

                if (! have || e < bestError - 1.0e-9)
                {
                    best = c;
                    bestError = e;
                    have = true;
                }
            }
        }

        // The notch prototype: whatever the search found, the zeros go exactly on the unit circle
        // at F, and b0 is scaled to keep the DC level.
        if (a.n2 == 1.0 && a.n1 == 0.0 && a.n0 == 1.0)
        {
            const double h0 = std::sqrt (h0sq);
            best.b0 = best.b2 = (1.0 + a1 + a2) * h0 / (2.0 - 2.0 * std::cos (F));
            best.b1 = -2.0 * std::cos (F) * best.b0;
        }
        else if (a.n2 == 0.0 && a.n0 == 0.0)
        {
            // The band-pass prototype: zeros at DC and Nyquist, scaled to a level of 1 at F.
            best.b0 = 1.0 / std::max (detail::linOf (1.0, 0.0, -1.0, a1, a2, F), 1.0e-30);
            best.b1 = 0.0;
            best.b2 = -best.b0;
        }

        best.a1 = a1;
        best.a2 = a2;
        return best;
    }
}

namespace devicegraphs
{
    double eqLawMagDb (const juce::String& shapeName, double freqHz, double gainDb, double q, int slope, double fs, double atHz)
    {
        struct Entry
        {
            // -1 matches no real shape, so an unused entry is never taken for a hit.
            eqlaw::Shape shape = -1;
            int slope = 0, count = 0;
            double rate = 0, freq = 0, q = 0, gain = 0;
            eqlaw::Digital sections[eqlaw::kMaxSections];
        };

        static Entry cache[32];
        static int next = 0;

        eqlaw::Shape shape = 0;

        // An unknown name is drawn as a peak.
        if (! eqlaw::shapeFromName (shapeName.toRawUTF8(), shape))
            shape = 0;

        Entry* found = nullptr;

        for (auto& e : cache)
            if (e.shape == shape && e.slope == slope && e.rate == fs && e.freq == freqHz && e.q == q && e.gain == gainDb)
                found = &e;

        if (found == nullptr)
        {
            // Entries are replaced in turn, oldest design first, even if it was read recently.
            found = &cache[next];
            next = (next + 1) % 32;
            *found = Entry();
            found->shape = shape;
            found->slope = slope;
            found->rate = fs;
            found->freq = freqHz;
            found->q = q;
            found->gain = gainDb;

            eqlaw::Analog analog[eqlaw::kMaxSections];
            found->count = eqlaw::analogSections (shape, gainDb, q, slope < 1 ? 6 : slope, analog);
            // The key keeps the frequency as asked, while the design uses the clamped one: 30 kHz
            // at 48 kHz is designed at 23.52 kHz.
            const double f = juce::jlimit (2.0, std::max (2.0, 0.49 * fs), freqHz);

            for (int i = 0; i < found->count; ++i)
                found->sections[i] = eqlaw::matchedSection (analog[i], f, fs);
        }

        if (found->count < 1)
            return 0.0;

        const double w = std::min (fs / 2.0, atHz) * 2.0 * juce::MathConstants<double>::pi / fs;
        double db = 0.0;

        for (int i = 0; i < found->count; ++i)
        {
            const auto& s = found->sections[i];
            // Sections run in series, so their dB add up. The floor limits each to -120 dB and
            // keeps the logarithm finite at a notch's centre.
            db += 20.0 * std::log10 (std::max (eqlaw::detail::linOf (s.b0, s.b1, s.b2, s.a1, s.a2, w), 1.0e-6));
        }

        return db;
    }
}
