#pragma once

#include <juce_core/juce_core.h>

/** The one filter law of every equaliser-style filter: analog prototype sections per shape, and
    their "matched" digital form that keeps the analog magnitude up to Nyquist. The EQ pictures
    evaluate the very same sections, so what is drawn is what is heard. */
namespace eqlaw
{
    /** 0 peak, 1 low shelf, 2 high shelf, 3 low-pass, 4 high-pass, 5 notch, 6 band-pass, 7 tilt shelf. */
    using Shape = int;

    inline constexpr int kMaxSections = 8;

    /** H(s) = (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0), s normalised to the section frequency. */
    struct Analog { double n2 = 0, n1 = 0, n0 = 1, d2 = 0, d1 = 0, d0 = 1; };

    /** b0, b1, b2, a1, a2 with a0 = 1. */
    struct Digital { double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; };

    bool shapeFromName (const char* name, Shape& out) noexcept;

    /** The prototype sections of a filter; returns their count (0 for an unknown shape, and for
        low-pass/high-pass slopes of 7..11). */
    int analogSections (Shape shape, double gainDb, double q, int slope, Analog* out) noexcept;

    Digital matchedSection (const Analog& analog, double freqHz, double sampleRate) noexcept;

    namespace detail
    {
        /** |H(jx)|^2, x in units of the section frequency; infinite when the quotient overflows. */
        double mag2 (const Analog& a, double x) noexcept;

        /** |H(e^jw)| of a digital section. */
        double linOf (double b0, double b1, double b2, double a1, double a2, double w) noexcept;
    }
}

namespace devicegraphs
{
    /** The level in dB of an EQ band at `atHz`, by the same law the chain processes with. Message
        thread only (it keeps a small cache of designs). */
    double eqLawMagDb (const juce::String& shape, double freqHz, double gainDb, double q, int slope, double sampleRate, double atHz);
}
