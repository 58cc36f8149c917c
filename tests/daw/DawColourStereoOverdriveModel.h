#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** The overdrive worked out by hand for the tests, in double precision and direct form I: the
    filter shapes from their textbook formulas, the classic curve and the amp shaper from their
    definitions, the taps read between samples. Nothing here calls the code under test. */
namespace odmodel
{
    constexpr double kPi = 3.14159265358979323846;

    struct Section { double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; };

    inline double limitFreq (double f, double fs)   { return f < 2.0 ? 2.0 : std::min (f, 0.49 * fs); }

    /** The cookbook peak, high shelf and low shelf (shelves in their Q form). */
    inline Section cookbook (int kind, double fs, double f, double q, double gainDb)
    {
        const double A = std::pow (10.0, gainDb / 40.0), w = 2.0 * kPi * limitFreq (f, fs) / fs;
        const double cw = std::cos (w), alpha = std::sin (w) / (2.0 * std::max (q, 0.1)), rootA = 2.0 * std::sqrt (A) * alpha;
        double b0, b1, b2, a0, a1, a2;

        if (kind == 0)   // peak
        {
            b0 = 1 + alpha * A; b1 = -2 * cw; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * cw; a2 = 1 - alpha / A;
        }
        else if (kind == 1)   // low shelf
        {
            b0 = A * ((A + 1) - (A - 1) * cw + rootA); b1 = 2 * A * ((A - 1) - (A + 1) * cw); b2 = A * ((A + 1) - (A - 1) * cw - rootA);
            a0 = (A + 1) + (A - 1) * cw + rootA; a1 = -2 * ((A - 1) + (A + 1) * cw); a2 = (A + 1) + (A - 1) * cw - rootA;
        }
        else   // high shelf
        {
            b0 = A * ((A + 1) + (A - 1) * cw + rootA); b1 = -2 * A * ((A - 1) + (A + 1) * cw); b2 = A * ((A + 1) + (A - 1) * cw - rootA);
            a0 = (A + 1) - (A - 1) * cw + rootA; a1 = 2 * ((A - 1) - (A + 1) * cw); a2 = (A + 1) - (A - 1) * cw - rootA;
        }

        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    /** Second-order high-pass or low-pass by the bilinear transform with the corner pre-warped:
        damping 1/Q (sqrt 2 for a Q of exactly 0). */
    inline Section secondOrder (bool highPass, double fs, double f, double q)
    {
        const double k = std::tan (kPi * limitFreq (f, fs) / fs), d = q == 0.0 ? std::sqrt (2.0) : 1.0 / std::max (q, 0.1);
        const double a0 = k * k + d * k + 1.0;
        const double num = highPass ? 1.0 : k * k;
        return { num / a0, (highPass ? -2.0 : 2.0) * num / a0, num / a0, 2.0 * (k * k - 1.0) / a0, (k * k - d * k + 1.0) / a0 };
    }

    /** Band-pass with a 0 dB peak. */
    inline Section bandPass (double fs, double f, double q)
    {
        const double k = std::tan (kPi * limitFreq (f, fs) / fs), Q = std::max (q, 0.1), a0 = k * k + k / Q + 1.0;
        return { (k / Q) / a0, 0.0, -(k / Q) / a0, 2.0 * (k * k - 1.0) / a0, (k * k - k / Q + 1.0) / a0 };
    }

    /** First-order low-pass or high-pass by the bilinear transform. */
    inline Section firstOrder (bool highPass, double fs, double f)
    {
        const double k = std::tan (kPi * limitFreq (f, fs) / fs);
        return highPass ? Section { 1.0 / (k + 1.0), -1.0 / (k + 1.0), 0.0, (k - 1.0) / (k + 1.0), 0.0 }
                        : Section { k / (k + 1.0), k / (k + 1.0), 0.0, (k - 1.0) / (k + 1.0), 0.0 };
    }

    /** A section of an amp's rate row: (type 0 high-pass, 1 low-pass, 2 peak, 3 high shelf) as
        the position in the row allows it. */
    inline Section ampSection (int position, int type, double fs, double f, double q, double gainDb)
    {
        if (type == 0)
            return secondOrder (true, fs, f, q);

        if (position >= 11 || (position == 0 && type == 1))
            return secondOrder (false, fs, f, q);

        return cookbook (type == 3 ? 2 : 0, fs, f, q, gainDb);
    }

    inline std::complex<double> response (const Section& s, double fs, double hz)
    {
        const auto z = std::polar (1.0, -2.0 * kPi * hz / fs);
        return (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
    }

    /** A section running in direct form I. */
    struct Filter
    {
        Section s;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        double operator() (double x)
        {
            const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    /** The classic curve with its make-up: silence stays silence. */
    inline double classic (double v, double driveDb)
    {
        const double g = std::pow (10.0, driveDb / 20.0), u = g * v + 0.2;
        const double curve = (u < 0 ? -1.0 : 1.0) * (1.0 - std::exp (-std::abs (u)));
        return (1.0 / g) * std::exp (0.2) * (curve - (1.0 - std::exp (-0.2)));
    }

    /** An amp character's fixed values as the device description gives them. */
    struct Amp
    {
        double exponent, asymmetry, ceiling, offsetDb, postDb, lawA, lawB, lawK;
        int taps; double tapMs[6], tapGain[6];
    };

    inline const Amp kAmps[3] = {
        { 1.984, 0.0, 4.849, -8.916, -15.281, 3.3, 30.3, 0.109, 4, { 1.063, 2.199, 6.045, 7.942 }, { -0.1653, -0.0875, -0.1554, -0.0893 } },
        { 1.468, 0.007757, 1.515, 9.181, -10.892, 6.5, 17.2, 0.157, 4, { 1.062, 2.159, 5.929, 7.934 }, { -0.1759, -0.1231, -0.1681, -0.0586 } },
        { 1.875, 0.01447, 0.6251, -1.451, -22.472, 4.03, 22.9, 0.192, 6, { 1.271, 2.414, 3.202, 4.246, 7.948, 10.05 },
          { 0.1263, -0.1094, -0.0935, -0.1279, 0.0847, -0.1969 } },
    };

    /** The shaper input gain and output scale of an amp at a drive. */
    inline void ampGains (const Amp& a, double driveDb, double& preGain, double& outScale)
    {
        preGain = std::pow (10.0, (a.offsetDb + driveDb) / 20.0);
        const double softMin = std::min (driveDb, a.lawB) - std::log (1.0 + std::exp (-a.lawK * std::abs (driveDb - a.lawB))) / a.lawK;
        outScale = std::pow (10.0, (driveDb + a.lawA - softMin) / 20.0) / preGain;
    }

    /** The amp's power-law shaper with its asymmetry. */
    inline double ampShape (const Amp& a, double v, double preGain, double outScale)
    {
        double s = preGain * v;

        if (a.asymmetry > 0.0)
            s = -std::expm1 (std::min (-2.0 * a.asymmetry * s, 60.0)) / (2.0 * a.asymmetry);

        s = std::max (-1.0e6, std::min (1.0e6, s));

        if (s >= 0.0)
            return outScale * a.ceiling * (s / a.ceiling) / std::pow (std::pow (s / a.ceiling, a.exponent) + 1.0, 1.0 / a.exponent);

        return outScale * s / std::pow (std::pow (-s, a.exponent) + 1.0, 1.0 / a.exponent);
    }

    /** Delay taps read between two samples of the signal's past. */
    struct Taps
    {
        const Amp& amp;
        double rate;
        std::vector<double> past;

        double operator() (double w)
        {
            past.push_back (w);
            const auto i = (long) past.size() - 1;
            double out = w;

            for (int t = 0; t < amp.taps; ++t)
            {
                const double d = amp.tapMs[t] * 0.001 * rate, whole = std::floor (d), f = d - whole;
                const long a = i - (long) whole, b = a - 1;
                out += amp.tapGain[t] * ((1.0 - f) * (a >= 0 ? past[(size_t) a] : 0.0) + f * (b >= 0 ? past[(size_t) b] : 0.0));
            }

            return out * std::pow (10.0, amp.postDb / 20.0);
        }
    };
}
