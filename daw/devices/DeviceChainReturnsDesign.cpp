// The designs of the return devices: the reverb's loop filters, voicing and tail, its band decay
// times, the delay's lengths and feedback filters, the impulse-response mode and key of a
// convolution, and the read-outs the device faces draw. Everything here is arithmetic on the
// slot's own record: no allocation, so that a live write may design on the audio thread.
#include "EqLaw.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "DeviceChainReturns.h"

#include <cmath>
#include <algorithm>
#include <complex>

namespace
{
    constexpr double kReturnsPi = juce::MathConstants<double>::pi;

    // Halves go up: 9.1 ms at 48 kHz is 436.8 samples and gives 437. The lengths, taps and extra
    // pre-delay of the reverb go through here, so they agree on how a fraction is settled.
    int roundHalfUp (double x) noexcept   { return (int) std::floor (x + 0.5); }

    /** The interpolation of one decay-ratio table at decay d (already clamped), in ln d. */
    double decayRatioAt (const double (&ratios)[5], double d) noexcept
    {
        // Outside 0.6 to 10 s the table is flat. Between two points the ratio runs straight in ln
        // d: for d = 1.8 in the low table, t = ln(1.8/1.2) / ln(2.5/1.2) = 0.552, so 1.13 falls
        // toward 1.08 and gives 1.102.
        const auto& points = reverblaw::kTsS;

        if (d <= points[0])
            return ratios[0];

        if (d > points[4])
            return ratios[4];

        const double x = std::log (std::max (d, 1.0e-6));

        for (int i = 0; i < 4; ++i)
        {
            if (d <= points[i + 1])
            {
                const double x0 = std::log (points[i]), x1 = std::log (points[i + 1]);
                const double t = (x - x0) / (x1 - x0);
                return ratios[i] + (ratios[i + 1] - ratios[i]) * t;
            }
        }

        return ratios[4];
    }

    /** The loop section of one reverb line t seconds long: its 60 dB loss over the mid decay,
        shelved toward the low and high band decays. */
    DeviceChain::BiquadD reverbLoopSection (double t, double tLow, double tMid, double tHigh, double kLo, double kHi) noexcept
    {
        // The broadband gain of one pass, -60 * t / tMid in dB. A line of 79.9 ms with a mid decay
        // of 1.566 s loses 3.06 dB, so g is about 0.703.
        const double g = std::pow (10.0, -3.0 * t / tMid);
        // A and B are the shelf gains that turn the mid loss into the band's own: in dB, g and A
        // add up to -60 * t / tLow, and g and B to -60 * t / tHigh. A is above 1 when the lows
        // ring longer than the mids.
        const double A = std::pow (10.0, -60.0 * t * (1.0 / tLow - 1.0 / tMid) / 20.0);
        const double B = std::pow (10.0, -60.0 * t * (1.0 / tHigh - 1.0 / tMid) / 20.0);

        double b0L, b1L, a1L;

        // Both branches give gain A at 0 Hz and 1 at half the sample rate. A boost moves the zero
        // and a cut moves the pole, which makes a cut by A the exact inverse of a boost by 1/A.
        if (A >= 1.0)
        {
            b0L = (A * kLo + 1.0) / (kLo + 1.0);
            b1L = (A * kLo - 1.0) / (kLo + 1.0);
            a1L = (kLo - 1.0) / (kLo + 1.0);
        }
        else
        {
            const double D = kLo / A + 1.0;
            b0L = (kLo + 1.0) / D;
            b1L = (kLo - 1.0) / D;
            a1L = (kLo / A - 1.0) / D;
        }

        double b0H, b1H, a1H;

        // The mirror case of the low shelf: gain 1 at 0 Hz and B at half the sample rate, again
        // with the cut as the inverse of the boost.
        if (B >= 1.0)
        {
            b0H = (kHi + B) / (kHi + 1.0);
            b1H = (kHi - B) / (kHi + 1.0);
            a1H = (kHi - 1.0) / (kHi + 1.0);
        }
        else
        {
            const double D = kHi + 1.0 / B;
            b0H = (kHi + 1.0) / D;
            b1H = (kHi - 1.0) / D;
            a1H = (kHi - 1.0 / B) / D;
        }

        // Multiplies the two first-order shelves into one biquad, so a line runs a single section.
        // Only the numerator carries g; the result passes g * A at 0 Hz and g * B at half the
        // sample rate.
        return { g * b0L * b0H, g * (b0L * b1H + b1L * b0H), g * b1L * b1H, a1L + a1H, a1L * a1H };
    }

    // The tangent warps the corner for the bilinear transform. It runs to infinity at half the
    // sample rate and turns negative beyond, hence the cap at 0.49 of the rate.
    double shelfCornerTerm (double fs, double hz) noexcept   { return std::tan (kReturnsPi * std::min (hz, 0.49 * fs) / fs); }

    /** One section of the filter law: its analog form for the shape, matched at the frequency. */
    DeviceChain::BiquadD lawSection (int shape, double freqHz, double gainDb, double q, int slope, double fs) noexcept
    {
        eqlaw::Analog analog[eqlaw::kMaxSections];

        // A shape for which the law yields no section gives a default section. Otherwise only the
        // first analog section is matched, whatever the count.
        if (eqlaw::analogSections (shape, gainDb, q, slope, analog) < 1)
            return {};

        const auto d = eqlaw::matchedSection (analog[0], std::min (std::max (freqHz, 2.0), 0.49 * fs), fs);
        return { d.b0, d.b1, d.b2, d.a1, d.a2 };
    }

    /** The cookbook second-order high-pass (or low-pass) with Q 1/sqrt 2. */
    DeviceChain::BiquadD cookbookSection (bool highPass, double hz, double fs) noexcept
    {
        const double w = 2.0 * kReturnsPi * hz / fs;
        // alpha is sin(w) / (2Q), and 2Q is the square root of 2 here. Callers keep hz at or below
        // 0.45 of the sample rate, so w stays short of pi.
        const double cw = std::cos (w), alpha = std::sin (w) / 1.414213562373095;
        const double a0 = 1.0 + alpha;
        const double edge = highPass ? (1.0 + cw) / 2.0 : (1.0 - cw) / 2.0;
        return { edge / a0, (highPass ? -2.0 : 2.0) * edge / a0, edge / a0, -2.0 * cw / a0, (1.0 - alpha) / a0 };
    }

    // Two octaves either side of 5 kHz: tone 0 gives 1250 Hz, 0.5 gives 5000 Hz and 1 gives 20000
    // Hz.
    double delayToneHz (double tone) noexcept
    {
        return tone < 0.0 ? 1250.0 : 5000.0 * std::pow (4.0, 2.0 * std::min (tone, 1.0) - 1.0);
    }

    // w is in radians per sample. The answer is linear, so callers floor it at 1e-30 before taking
    // a logarithm.
    double sectionMagnitude (const DeviceChain::BiquadD& s, double w) noexcept
    {
        return eqlaw::detail::linOf (s.b0, s.b1, s.b2, s.a1, s.a2, w);
    }
}

//==============================================================================
reverblaw::ToneRow reverblaw::toneRowAt (double tone) noexcept
{
    const double t = std::isfinite (tone) ? juce::jlimit (0.0, 1.0, tone) : 0.5;
    // Picks the row below t, with the cap at 7 keeping i + 1 inside the nine rows. Tone 0.3 gives
    // ceil(2.4) - 1 = 2 and f = 0.4, so the shelf gain is -15.83 + 0.4 * 8.12 = -12.58 dB. A tone
    // exactly on a row above the first is reached as f = 1 of the pair below it.
    const int i = t <= 0.125 ? 0 : std::min (7, (int) std::ceil (t * 8.0) - 1);
    const auto& a = kTone[i];
    const auto& b = kTone[i + 1];
    const double f = (t - a.tone) / (b.tone - a.tone);
    auto mix = [f] (double x, double y) { return x + (y - x) * f; };
    return { t, mix (a.shelfHz, b.shelfHz), mix (a.shelfDb, b.shelfDb), mix (a.shelfQ, b.shelfQ), mix (a.lowDb, b.lowDb) };
}

void DeviceChain::reverbDecays (double decayS, double tone, double& tLow, double& tMid, double& tHigh) noexcept
{
    const double d = juce::jlimit (0.2, 12.0, std::isfinite (decayS) ? decayS : 1.8);
    const double e = tone < 0.0 ? -1.0 : 2.0 * std::min (std::isfinite (tone) ? tone : 0.5, 1.0) - 1.0;
    // Tone scales only the high decay: 0.77 at tone 0, 1 at 0.5, and 1.13 from 0.75 upward. With
    // decay 1.8 s and tone 0.5 the three results are about 1.98, 1.57 and 1.28 s.
    const double h = e >= 0.0 ? 1.0 + 0.13 * std::min (2.0 * e, 1.0) : 1.0 + 0.23 * e;

    tLow = d * decayRatioAt (reverblaw::kTsLow, d);
    tMid = d * decayRatioAt (reverblaw::kTsMid, d);
    tHigh = h * d * decayRatioAt (reverblaw::kTsHi, d);
}

// Sets what depends on the pre-delay and sample rate but not on decay or tone. It has to run
// before designReverb, which reads lineLen and preDelay from the same slot.
void DeviceChain::reverbTopology (SendReturnParams& p, double preDelayMs, double fs) noexcept
{
    const double ms = std::isfinite (preDelayMs) ? juce::jlimit (0.0, reverblaw::kMaxPreDelayMs, preDelayMs) : 20.0;
    const int ring = (int) (0.257 * fs) + 2;
    // The asked time is truncated and the fixed extra is rounded, each on its own: 20 ms at 48 kHz
    // gives 960 + 312 = 1272 samples. The limit of about 257 ms leaves room for the longest
    // request, 250 + 6.5 ms.
    p.preDelay = juce::jlimit (0, ring, (int) (fs * ms / 1000.0) + roundHalfUp (fs * reverblaw::kPreDelayExtraMs / 1000.0));

    for (int k = 0; k < monitorchain::kRevLines; ++k)
    {
        p.lineLen[k] = std::max (1, roundHalfUp (fs * reverblaw::kLineMs[k] / 1000.0));
        // The rate rises with k, from 0.62 pi to 1.94 pi, so no two lines are modulated in step.
        p.lineRate[k] = kReturnsPi * (0.62 + 0.088 * k);
    }

    for (int i = 0; i < 4; ++i)
    {
        p.diffL[i] = std::max (1, roundHalfUp (fs * reverblaw::kDiffLeftMs[i] / 1000.0));
        p.diffR[i] = std::max (1, roundHalfUp (fs * reverblaw::kDiffRightMs[i] / 1000.0));
    }

    for (int i = 0; i < 8; ++i)
    {
        p.erTap[i] = roundHalfUp (fs * reverblaw::kEarlyMs[i] / 1000.0);
        p.erGain[i] = (float) reverblaw::kEarlyGain[i];
    }

    p.lineModDepth = reverblaw::kLineModMs * fs / 1000.0;
    p.reverbOutGain = (float) reverblaw::kOutTrim;
}

// Can be repeated on a slot after a change of decay or tone, since the line lengths are only read.
// Returns the longest band decay in samples, without the pre-delay that reverbTailSamples adds: at
// 48 kHz with decay 1.8 s, tone 0.5 and 20 ms, about 95245 against 96517.
double DeviceChain::designReverb (SendReturnParams& p, double fs) noexcept
{
    if (! (fs > 0.0))
        fs = 48000.0;

    double tLow, tMid, tHigh;
    reverbDecays (p.decay, p.reverbTone, tLow, tMid, tHigh);

    const double kLo = shelfCornerTerm (fs, 400.0), kHi = shelfCornerTerm (fs, 3500.0);

    // The loss is worked out from the rounded length of each line, so short and long lines reach
    // -60 dB at the same time.
    for (int k = 0; k < monitorchain::kRevLines; ++k)
        p.lineFilter[k] = reverbLoopSection (std::max (1, p.lineLen[k]) / fs, tLow, tMid, tHigh, kLo, kHi);

    // Four voicing rows and the tone pair fill outEq[6] exactly; another row in kOutEq needs a
    // larger array.
    int count = 0;

    for (const auto& row : reverblaw::kOutEq)
        p.outEq[count++] = lawSection (row.shape, row.freqHz, row.gainDb, row.q, row.slope, fs);

    const auto tone = reverblaw::toneRowAt (p.reverbTone);
    p.outEq[count++] = lawSection (2, tone.shelfHz, tone.shelfDb, juce::jlimit (0.1, 40.0, tone.shelfQ), 12, fs);
    p.outEq[count++] = lawSection (1, std::min (400.0, 0.49 * fs), tone.lowDb, 0.7, 12, fs);
    p.outEqCount = count;

    const double longest = std::max ({ tLow, tMid, tHigh });
    p.reverbTailSamples = (int) (longest * fs) + p.preDelay;
    return longest * fs;
}

// Predicts the decay at one frequency from the settings alone, without a slot. It must follow
// designReverb and the interpolation of the lines to stay true to the sound.
double DeviceChain::reverbT60At (double decayS, double tone, double freqHz, double fs) noexcept
{
    if (! (fs > 0.0))
        fs = 48000.0;

    const double f = freqHz < 1.0 || ! std::isfinite (freqHz) ? 1.0 : std::min (freqHz, 0.49 * fs);
    const double w = 2.0 * kReturnsPi * f / fs;

    double tLow, tMid, tHigh;
    reverbDecays (decayS, tone, tLow, tMid, tHigh);

    // The lines are read between samples with 4-point Catmull-Rom interpolation, which loses a
    // little at the top on every pass: its mean over the fractions joins the loop gain.
    using Complex = std::complex<double>;
    const Complex zPlus = std::polar (1.0, w), zMinus = std::polar (1.0, -w), zMinus2 = std::polar (1.0, -2.0 * w);
    double loss = 0.0;

    for (int i = 0; i < 64; ++i)
    {
        const double x = (i + 0.5) / 64.0, x2 = x * x, x3 = x2 * x;
        // The weights of the samples one ahead, at, one behind and two behind the read point. They
        // add up to 1 for any fraction x, so there is no loss at 0 Hz. The mean is taken in dB
        // over 64 evenly spaced fractions.
        const Complex h = (-0.5 * x3 + x2 - 0.5 * x) * zPlus + (1.5 * x3 - 2.5 * x2 + 1.0)
                          + (-1.5 * x3 + 2.0 * x2 + 0.5 * x) * zMinus + (0.5 * x3 - 0.5 * x2) * zMinus2;
        loss += 10.0 * std::log10 (std::max (std::norm (h), 1.0e-30));
    }

    loss /= 64.0;

    const double kLo = shelfCornerTerm (fs, 400.0), kHi = shelfCornerTerm (fs, 3500.0);
    double sum = 0.0;

    for (const double ms : reverblaw::kLineMs)
    {
        const int n = std::max (1, (int) std::lround (fs * ms / 1000.0));
        const double t = n / fs;
        const auto section = reverbLoopSection (t, tLow, tMid, tHigh, kLo, kHi);
        const double P = 20.0 * std::log10 (std::max (sectionMagnitude (section, w), 1.0e-30)) + loss;
        // A pass of t seconds that changes the level by P dB takes -60 * t / P seconds to fall 60
        // dB: 0.05 s at -3 dB gives 1 s. A pass with practically no loss counts as 1000 s, which
        // avoids dividing by zero.
        sum += P < -1.0e-9 ? -60.0 * t / P : 1000.0;
    }

    return sum / monitorchain::kRevLines;
}

// Reads p.tone, so the tone must be in the slot before the call. A NaN time becomes 250 ms; others
// are clamped.
void DeviceChain::designDelay (SendReturnParams& p, double delayMs, double fs) noexcept
{
    if (! (fs > 0.0))
        fs = 48000.0;

    const double ms = std::isnan (delayMs) ? 250.0 : juce::jlimit (delaylaw::kMinMs, delaylaw::kMaxMs, delayMs);
    p.delay = ms * fs / 1000.0;
    p.modDepth = delaylaw::kModDepthMs * fs / 1000.0;
    // The ring allows for one percent more delay plus the full modulation, with three samples to
    // spare: 250 ms at 48 kHz gives ceil(12120 + 67.2) + 3 = 12191.
    p.delayRingNeed = (int) std::ceil (1.01 * p.delay + p.modDepth) + 3;

    p.delayFilter[0] = cookbookSection (true, std::min (delaylaw::kHighPassHz, 0.45 * fs), fs);
    // The same low-pass runs twice for a steeper slope, and delayPassDb counts it twice for that
    // reason.
    p.delayFilter[1] = p.delayFilter[2] = cookbookSection (false, std::min (delayToneHz (p.tone), 0.45 * fs), fs);
    p.delayOutGain = (float) delaylaw::kWetGain;
}

double DeviceChain::delayPassDb (double freqHz, double tone, double fs) noexcept
{
    if (! (fs > 0.0))
        fs = 48000.0;

    const double w = 2.0 * kReturnsPi * freqHz / fs;
    const auto hp = cookbookSection (true, std::min (delaylaw::kHighPassHz, 0.45 * fs), fs);
    const auto lp = cookbookSection (false, std::min (delayToneHz (tone), 0.45 * fs), fs);

    return 20.0 * std::log10 (std::max (sectionMagnitude (hp, w), 1.0e-30))
         + 2.0 * 20.0 * std::log10 (std::max (sectionMagnitude (lp, w), 1.0e-30));
}

juce::String DeviceChain::irModeFrom (const juce::var& ir)
{
    // The words are made once, so that the faces' feed reads a mode without allocating.
    static const juce::String hall ("hall"), room ("room"), plate ("plate");
    const auto s = ir.toString().trim();

    if (s.isEmpty())
        return hall;

    const bool number = ir.isInt() || ir.isInt64() || ir.isDouble();

    // Text made only of digits is treated as a number, so "2" and 2 both mean plate; 0 is room and
    // other numbers are hall. Any other word is returned trimmed, known or not.
    if (! number && ! s.containsOnly ("0123456789"))
        return s;

    const auto value = number ? (juce::int64) ir : s.getLargeIntValue();
    return value == 0 ? room : value == 2 ? plate : hall;
}

int DeviceChain::irHash (const juce::String& mode, double decay, double tone, double preDelayMs) noexcept
{
    // Fixes the resolution of the key: 1 ms of decay, 0.001 of tone and 0.1 ms of pre-delay.
    // Smaller changes keep the same key.
    auto rounded = [] (double v) { return (std::uint32_t) (std::int32_t) std::lround (std::isfinite (v) ? v : 0.0); };

    auto h = (std::uint32_t) mode.hashCode();
    h = 31u * h + rounded (decay * 1000.0);
    h = 31u * h + rounded (tone * 1000.0);
    h = 31u * h + rounded (preDelayMs * 10.0);
    // Never answers 0, which is the value irKey holds in a slot without a convolution.
    return h < 2u ? 1 : (int) h;
}

//==============================================================================
int returnsread::kindBitsOf (const juce::String& type) noexcept
{
    return type == "return_delay" ? 1 : type == "return_reverb" ? 2 : type == "return_convolution" ? 4 : 0;
}

int returnsread::readItem (const juce::var& item, monitorchain::SendReturnParams& p, double sr)
{
    const auto type = chainread::text (item, "type", {});
    // Read before the type is looked at, so the last item read into a slot decides its mix.
    p.mix = (float) chainread::plain (item, "mix", 1.0, 0.0, 1.0);

    if (type == "gain")
    {
        // Multiplies instead of assigning, so gain items in one slot add up in dB: two of -6 dB
        // leave about 0.251 of the starting gain.
        p.returnGain *= (float) std::pow (10.0, chainread::plain (item, "gain_db", 0.0) / 20.0);
        return 0;
    }

    const int bits = kindBitsOf (type);

    if (bits == 1)
    {
        p.hasDelay = true;
        p.feedback = (float) chainread::plain (item, "feedback", 0.25, 0.0, 0.85);
        // Stored ahead of designDelay, which takes the tone from the slot.
        p.tone = chainread::plain (item, "tone", 0.5, 0.0, 1.0);
        DeviceChain::designDelay (p, chainread::plain (item, "delay_ms", 250.0), sr);
        p.pingPong = chainread::plain (item, "ping_pong", 0.0) >= 0.5;
    }
    else if (bits == 2)
    {
        p.hasReverb = true;
        p.decay = chainread::plain (item, "decay_s", 1.8, 0.2, 12.0);
        p.reverbTone = chainread::plain (item, "tone", 0.5, 0.0, 1.0);
        // Lengths first, then filters, because the loop gains depend on the line lengths.
        DeviceChain::reverbTopology (p, chainread::plain (item, "pre_delay_ms", 20.0), sr);
        DeviceChain::designReverb (p, sr);
    }
    else if (bits == 4)
    {
        p.hasConvolution = true;
        const auto mode = DeviceChain::irModeFrom (item["ir"]);
        const double decay = chainread::plain (item, "decay_s", 2.0, 0.2, 8.0);
        const double tone = chainread::plain (item, "tone", 0.5, 0.0, 1.0);
        const double preDelay = chainread::plain (item, "pre_delay_ms", 10.0, 0.0, 250.0);
        // The key takes in the mode's text while irMode keeps only three cases, so an unknown word
        // plays as hall under a key of its own. Only the settings are recorded here; no response
        // is built.
        p.irKey = DeviceChain::irHash (mode, decay, tone, preDelay);
        p.irMode = mode == "room" ? 0 : mode == "plate" ? 1 : 2;
        p.irDecay = decay;
        p.irTone = tone;
        p.irPreDelayMs = preDelay;
    }

    return bits;
}
