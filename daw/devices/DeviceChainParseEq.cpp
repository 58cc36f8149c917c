/*
 * Turns EQ-family chain entries into biquad sections and keys for the EQ bands of a ChainState.
 * fillEntryBands reads an entry's numbers, designs its sections and leaves a signature in each
 * band's key; assignBandKeys must then run once over the whole bank to turn the signatures into
 * final keys. A signature covers a band's structure or position, not its frequency, gain or Q, and
 * 0 stands for a band without sections. Numbers that are not finite give way to defaults before
 * they reach a design.
 */
#include "DeviceChainParseEq.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"

#include <cmath>

namespace monitorchain::eqread
{
    namespace
    {
        constexpr std::uint32_t kFnvPrime = 16777619u;

        double finiteOr (double v, double def) noexcept { return std::isfinite (v) ? v : def; }

        /** The output level of an entry: on its timed band, or folded into the step gain. */
        void applyOutputLevel (ChainState& s, int band, int step, const juce::var& entry)
        {
            // Decibels become a linear factor: 6 dB gives about 2.0, and a missing "output_db"
            // gives 1, which changes nothing.
            const double g = std::pow (10.0, finiteOr (chainread::plain (entry, "output_db", 0.0), 0.0) / 20.0);

            // A start time of 0 or later marks a timed band, which carries its own gain. Otherwise
            // the gain multiplies into the step, so entries sharing a step add up in decibels: two
            // of -6 dB leave about 0.25.
            if (s.eqBands[band].startS >= 0.0f)
                s.eqBands[band].outputGain = (float) g;
            else if (step >= 0 && step < kMaxSteps)
                s.stepGain[step] *= (float) g;
        }

        // A is the square root of the shelf's full linear gain; c and sn are the cosine and sine
        // of the pivot's angular frequency. Every coefficient is divided by a0, so the leading
        // denominator term is an implied 1.
        BiquadD shelfForTilt (double A, double c, double sn, bool high) noexcept
        {
            // This is 2 * sqrt(A) * alpha with alpha = sn / (2 * Q), which is just sn at Q = 0.5.
            // The tilt record stores the same 0.5, so the two must change together.
            const double rA2 = 2.0 * std::sqrt (A) * sn;
            BiquadD d;

            if (! high)
            {
                const double a0 = (A + 1) + (A - 1) * c + rA2;
                d.b0 = A * ((A + 1) - (A - 1) * c + rA2) / a0;
                d.b1 = 2 * A * ((A - 1) - (A + 1) * c) / a0;
                d.b2 = A * ((A + 1) - (A - 1) * c - rA2) / a0;
                d.a1 = -2 * ((A - 1) + (A + 1) * c) / a0;
                d.a2 = ((A + 1) + (A - 1) * c - rA2) / a0;
            }
            else
            {
                const double a0 = (A + 1) - (A - 1) * c + rA2;
                d.b0 = A * ((A + 1) + (A - 1) * c + rA2) / a0;
                d.b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
                d.b2 = A * ((A + 1) + (A - 1) * c - rA2) / a0;
                d.a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
                d.a2 = ((A + 1) - (A - 1) * c - rA2) / a0;
            }

            return d;
        }
    }

    int channelModeOf (const juce::String& text) noexcept
    {
        // "stereo" and any unknown text, including other letter case, fall through to 0.
        return text == "mid" ? 1 : text == "side" ? 2 : text == "left" ? 3 : text == "right" ? 4 : 0;
    }

    std::uint32_t eqBandSignature (const BandSpec& spec, int sectionCount, int channel) noexcept
    {
        std::uint32_t h = ((std::uint32_t) (spec.shape + 1) ^ 0x070C6045u) * kFnvPrime;
        h = (h ^ (std::uint32_t) (spec.slopeDbOct + 1)) * kFnvPrime;
        h = (h ^ (std::uint32_t) (sectionCount + 1)) * kFnvPrime;
        h = (h ^ (std::uint32_t) (channel + 1)) * kFnvPrime;
        h = (h ^ 1u) * kFnvPrime;
        // The low bit is forced on because assignBandKeys takes a signature of 0 for an unused
        // band.
        return h | 1u;
    }

    void readEqSpec (const juce::var& entry, BandSpec& spec, int& channel)
    {
        spec.shape = DeviceChain::shapeFromString (chainread::text (entry, "shape", "peak"));
        spec.freqHz = (float) finiteOr (chainread::plain (entry, "freq_hz", 1000.0), 1000.0);
        spec.q = (float) finiteOr (chainread::plain (entry, "q", 1.0), 1.0);
        spec.gainDb = (float) finiteOr (chainread::plain (entry, "gain_db", 0.0), 0.0);
        const double slope = chainread::plain (entry, "slope_db_oct", 6.0);
        // The clamp comes before the cast because converting a double outside the range of int is
        // undefined. The cast drops the fraction, so 12.7 becomes 12.
        spec.slopeDbOct = std::isfinite (slope) ? (int) juce::jlimit (-1.0e6, 1.0e6, slope) : 6;
        channel = channelModeOf (chainread::text (entry, "channel", "stereo"));
    }

    void designEqBand (EqBand& band, double sr) noexcept
    {
        DeviceChain::makeBandCascade (band.spec, sr, band.sections, band.sectionCount);
        // A cascade that yields no sections gets key 0, which keeps the band out of the keying.
        band.key = band.sectionCount >= 1 ? eqBandSignature (band.spec, band.sectionCount, band.channelMode) : 0u;
    }

    void designTilt (EqBand& low, EqBand& high, double tiltDb, double pivotHz, double sr) noexcept
    {
        // The pivot stays between 2 Hz and just under half the sample rate, 23520 Hz at 48 kHz.
        const double f = pivotHz < 2.0 ? 2.0 : std::min (0.49 * sr, pivotHz);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / sr;
        const double c = std::cos (w), sn = std::sin (w);

        // The shelves take opposite gains: a tilt of 6 dB lowers the bottom by 6 dB and raises the
        // top by 6 dB, and at the pivot their halves of -3 and +3 dB cancel.
        low.sections[0] = shelfForTilt (std::pow (10.0, -tiltDb / 40.0), c, sn, false);
        high.sections[0] = shelfForTilt (std::pow (10.0, tiltDb / 40.0), c, sn, true);
        low.sectionCount = high.sectionCount = 1;
        // Fixed signatures, one per shelf, so that no edit of tilt or pivot changes them.
        low.key = 0x151867B5u;
        high.key = 0x18186C6Du;
    }

    // The bands from first to first + count - 1 must lie inside eqBands, and their start times
    // must already be set, since applyOutputLevel chooses by them. A tilt that was given fewer
    // than two bands is left undesigned.
    void fillEntryBands (ChainState& s, int type, const juce::var& entry, int first, int count, int step, double sr)
    {
        if (count <= 0)
            return;

        if (type == 0)   // eq
        {
            auto& band = s.eqBands[first];
            readEqSpec (entry, band.spec, band.channelMode);
            designEqBand (band, sr);
            applyOutputLevel (s, first, step, entry);
        }
        else if (type == 1 && count >= 2)   // tilt
        {
            const double tilt = finiteOr (chainread::plain (entry, "tilt_db", 0.0), 0.0);
            const double pivot = finiteOr (chainread::plain (entry, "pivot_hz", 1000.0), 1000.0);
            designTilt (s.eqBands[first], s.eqBands[first + 1], tilt, pivot, sr);
            const double g = std::pow (10.0, finiteOr (chainread::plain (entry, "output_db", 0.0), 0.0) / 20.0);
            // The level goes to the high shelf alone; giving it to both bands would apply it
            // twice.
            applyOutputLevel (s, first + 1, step, entry);

            for (int t = 0; t < s.tiltCount; ++t)
            {
                if (s.tilts[t].firstBand == first)
                {
                    s.tilts[t].tiltDb = tilt;
                    s.tilts[t].pivotHz = pivot;
                    s.tilts[t].q = 0.5;
                    s.tilts[t].outputGain = (float) g;
                }
            }
        }
        else if (type == 2)   // match_eq
        {
            auto* elements = entry["bands"].getArray();

            // Stops at the shorter of the bands taken and the elements present, so a missing
            // "bands" array designs nothing.
            for (int k = 0; k < count && elements != nullptr && k < elements->size(); ++k)
            {
                const auto& e = elements->getReference (k);
                const double fq = std::min (std::max (finiteOr (chainread::plain (e, "freq_hz", 1000.0), 1000.0), 2.0), 0.49 * sr);
                const double q = finiteOr (chainread::plain (e, "q", 0.7), 0.7);
                const double A = std::pow (10.0, finiteOr (chainread::plain (e, "gain_db", 0.0), 0.0) / 40.0);
                const double w = 2.0 * juce::MathConstants<double>::pi * fq / sr;
                // The floor of 0.1 keeps a zero or negative Q from dividing by zero or flipping
                // the sign of alpha.
                const double alpha = std::sin (w) / (2.0 * std::max (q, 0.1));
                const double d = 1.0 + alpha / A;
                auto& band = s.eqBands[first + k];
                // A peak filter normalised by d. At 0 dB A is 1, numerator and denominator match,
                // and the section passes its input unchanged.
                band.sections[0] = { (1.0 + alpha * A) / d, -2.0 * std::cos (w) / d, (1.0 - alpha * A) / d, -2.0 * std::cos (w) / d, (1.0 - alpha / A) / d };
                band.sectionCount = 1;
                // The signature depends only on the element's place in the list, so inserting an
                // element shifts the signatures of those after it.
                band.key = (((std::uint32_t) (k + 1) ^ 0x3133187Cu) * kFnvPrime) | 1u;
            }
        }
    }

    // Reads key as a signature and overwrites it with the final key, so the bands need fresh
    // signatures before another run.
    void assignBandKeys (ChainState& s) noexcept
    {
        // Signatures are copied out first because the loop below overwrites the keys that later
        // bands are compared with.
        std::uint32_t signature[kMaxEqBands] {};

        for (int b = 0; b < kMaxEqBands; ++b)
            signature[b] = b < s.eqBandCount && s.eqBands[b].sectionCount >= 1 ? s.eqBands[b].key : 0u;

        for (int b = 0; b < kMaxEqBands; ++b)
        {
            if (signature[b] == 0)
            {
                s.eqBands[b].key = 0;
                continue;
            }

            // Counts this band among its equals: the first of a kind gets 1, the second 2.
            std::uint32_t m = 1;

            for (int a = 0; a < b; ++a)
                m += signature[a] == signature[b] ? 1u : 0u;

            s.eqBands[b].key = (m ^ (signature[b] * 0x9E3779B1u)) | 1u;
        }
    }
}
