/*
 * Synthesises drum sounds as mono float buffers at 44100 Hz, from sines, square waves, seeded
 * noise and one-pole filters shaped by exponential decays. renderPiece maps a name to a recipe and
 * returns the raw sound; finalise is a separate step that works in place, centring the wave,
 * fading its end and setting its level. No state is kept between calls, so the same name and seed
 * give the same samples.
 */
#include "daw/instruments/DrumSynth.h"

#include <cmath>

namespace drum_synth_detail
{
    using Piece = dawsession::drumsynth::Piece;

    // Piece lengths are written as sample counts for this rate, 3969 being 0.09 s, so changing it
    // would alter their durations.
    constexpr double rate = 44100.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    inline double timeOf (size_t j) { return (double) j / rate; }

    // Values run from -1 up to just under 1, and a negative length gives an empty piece.
    Piece noise (int length, int seed)
    {
        juce::Random random ((juce::int64) seed);
        Piece n ((size_t) juce::jmax (0, length));

        for (auto& x : n)
            x = random.nextFloat() * 2.0f - 1.0f;

        return n;
    }

    // A higher cutoff gives a smaller factor and so a shorter memory: 1000 Hz gives about 0.867.
    double poleFor (double cutoffHz) { return std::exp (-twoPi * cutoffHz / rate); }

    void lowPass (Piece& x, double cutoffHz)
    {
        const auto a = poleFor (cutoffHz);
        double s = 0.0;

        for (auto& v : x)
        {
            s = a * s + (1.0 - a) * (double) v;
            v = (float) s;
        }
    }

    // Runs the same smoothing as lowPass and keeps what it leaves out, the input minus its
    // smoothed copy.
    void highPass (Piece& x, double cutoffHz)
    {
        const auto a = poleFor (cutoffHz);
        double s = 0.0;

        for (auto& v : x)
        {
            s = a * s + (1.0 - a) * (double) v;
            v = (float) ((double) v - s);
        }
    }

    // Zero counts as positive, so the result is 1 or -1 and never 0.
    double square (double theta) { return std::sin (theta) >= 0.0 ? 1.0 : -1.0; }

    Piece rim (int seed)
    {
        auto n = noise (3969, seed);
        highPass (n, 2200.0);
        Piece out (n.size());

        for (size_t j = 0; j < out.size(); ++j)
        {
            // The noise click fades with a 3.5 ms constant, leaving the 1720 Hz tone to ring for
            // longer.
            const auto t = timeOf (j);
            out[j] = (float) ((double) n[j] * std::exp (-t / 0.0035)
                              + 0.5 * std::sin (twoPi * 1720.0 * t) * std::exp (-t / 0.022));
        }

        return out;
    }
}

namespace dawsession::drumsynth
{
using namespace drum_synth_detail;

Piece kick (int seed)
{
    auto n = noise (24255, seed);
    highPass (n, 1800.0);
    Piece out (n.size());
    double phase = 0.0;
    // Dividing by tanh(1.6), about 0.92, brings a mix of 1.0 back to 1.0 after the soft clipping.
    const auto full = std::tanh (1.6);

    for (size_t j = 0; j < out.size(); ++j)
    {
        const auto t = timeOf (j);
        // The pitch falls from 165 Hz towards 48 Hz, passing about 91 Hz after 32 ms. Phase is
        // summed sample by sample because multiplying a changing frequency by t would bend the
        // pitch wrongly.
        phase += twoPi * (48.0 + 117.0 * std::exp (-t / 0.032)) / rate;
        const auto body = std::sin (phase) * std::exp (-t / 0.19);
        const auto click = 0.45 * (double) n[j] * std::exp (-t / 0.0025);
        out[j] = (float) (std::tanh (1.6 * (body + click)) / full);
    }

    return out;
}

Piece snare (int seed)
{
    auto n = noise (12348, seed);
    highPass (n, 1400.0);
    Piece out (n.size());
    const auto full = std::tanh (1.3);

    for (size_t j = 0; j < out.size(); ++j)
    {
        const auto t = timeOf (j);
        const auto tone = 0.6 * std::sin (twoPi * 188.0 * t) + 0.4 * std::sin (twoPi * 331.0 * t);
        out[j] = (float) (std::tanh (1.3 * (0.85 * (double) n[j] * std::exp (-t / 0.13)
                                            + 0.55 * tone * std::exp (-t / 0.085))) / full);
    }

    return out;
}

Piece clap (int seed)
{
    auto n = noise (14994, seed);
    highPass (n, 900.0);
    lowPass (n, 4200.0);
    std::vector<double> mix (n.size(), 0.0);

    struct Burst { size_t start; double gain, decay; };
    // Three short bursts start at 0, about 8 and about 17 ms; the fourth entry is the long tail,
    // also from 0.
    constexpr Burst bursts[] { { 0, 1.0, 0.011 }, { 352, 0.9, 0.011 }, { 749, 0.8, 0.011 }, { 0, 0.85, 0.135 } };

    for (auto& burst : bursts)
        for (size_t k = 0; burst.start + k < mix.size(); ++k)
            mix[burst.start + k] += burst.gain * (double) n[k] * std::exp (-(double) k / (rate * burst.decay));

    Piece out (n.size());

    for (size_t j = 0; j < out.size(); ++j)
        out[j] = (float) mix[j];

    return out;
}

Piece metal (int length, int seed, double highPassHz, double decaySeconds)
{
    if (length <= 0)
        return {};

    // Ratios that are not whole numbers keep the partials from blending into one clear pitch.
    constexpr double ratios[] { 1.0, 1.4471, 1.617, 1.9265, 2.5028, 2.6637 };
    Piece tone ((size_t) length);

    for (size_t j = 0; j < tone.size(); ++j)
    {
        const auto t = timeOf (j);
        double sum = 0.0;

        for (int k = 0; k < 6; ++k)
            sum += square (twoPi * 317.0 * ratios[k] * t + 0.37 * k);

        tone[j] = (float) (sum / 6.0);
    }

    // Two passes make the slope steeper than one, thinning out the low partials.
    highPass (tone, highPassHz);
    highPass (tone, highPassHz);

    auto n = noise (length, seed);
    highPass (n, highPassHz);

    for (size_t j = 0; j < tone.size(); ++j)
        tone[j] = (float) (std::exp (-timeOf (j) / decaySeconds) * ((double) tone[j] + 0.35 * (double) n[j]));

    return tone;
}

Piece tom (double baseHz, double bodyDecaySeconds, int seed)
{
    auto n = noise (19845, seed);
    highPass (n, 2500.0);
    Piece out (n.size());
    double phase = 0.0;

    for (size_t j = 0; j < out.size(); ++j)
    {
        const auto t = timeOf (j);
        // The pitch starts 35% high and settles: a base of 103 Hz begins near 139 Hz.
        phase += twoPi * baseHz * (1.0 + 0.35 * std::exp (-t / 0.05)) / rate;
        out[j] = (float) (std::sin (phase) * std::exp (-t / bodyDecaySeconds)
                          + 0.3 * (double) n[j] * std::exp (-t / 0.004));
    }

    return out;
}

Piece crash (int seed)
{
    auto m = metal (70560, seed, 3800.0, 0.75);
    // The shifted seed gives this layer different noise from the one metal mixes in.
    auto w = noise (70560, seed + 100);
    highPass (w, 4500.0);

    for (size_t j = 0; j < m.size(); ++j)
    {
        const auto t = timeOf (j);
        // The first factor rises from 0 to about 63% in 2 ms, softening the attack.
        m[j] = (float) ((1.0 - std::exp (-t / 0.002)) * ((double) m[j] + 0.5 * (double) w[j] * std::exp (-t / 0.55)));
    }

    return m;
}

Piece ride (int seed)
{
    auto m = metal (39690, seed, 5200.0, 0.42);

    for (size_t j = 0; j < m.size(); ++j)
    {
        const auto t = timeOf (j);
        m[j] = (float) ((double) m[j] + 0.18 * std::sin (twoPi * 1043.0 * t) * std::exp (-t / 0.28));
    }

    return m;
}

Piece tambourine (int seed)
{
    auto n = noise (12348, seed);
    highPass (n, 5200.0);

    for (size_t j = 0; j < n.size(); ++j)
    {
        const auto t = timeOf (j);
        // The 2300 Hz sine swings the noise gain between 0.4 and 1.6.
        n[j] = (float) ((double) n[j] * (1.0 + 0.6 * std::sin (twoPi * 2300.0 * t)) * std::exp (-t / 0.055));
    }

    return n;
}

Piece cowbell (int seed)
{
    // Built from two square waves without noise, so every seed gives the same cowbell.
    juce::ignoreUnused (seed);
    Piece tone ((size_t) (int) (0.35 * rate));

    for (size_t j = 0; j < tone.size(); ++j)
    {
        const auto t = timeOf (j);
        tone[j] = (float) (0.5 * square (twoPi * 587.0 * t) + 0.5 * square (twoPi * 845.0 * t));
    }

    lowPass (tone, 4000.0);
    highPass (tone, 500.0);

    for (size_t j = 0; j < tone.size(); ++j)
        tone[j] = (float) ((double) tone[j] * std::exp (-timeOf (j) / 0.09));

    return tone;
}

// Names must match exactly, case and spaces included; any other name gives an empty piece, which
// finalise leaves alone.
Piece renderPiece (const juce::String& name, int seed)
{
    if (name == "Kick")        return kick (seed);
    if (name == "Snare")       return snare (seed);
    if (name == "Clap")        return clap (seed);
    if (name == "Rim")         return rim (seed);
    if (name == "Closed Hat")  return metal (3969, seed, 7200.0, 0.022);
    if (name == "Pedal Hat")   return metal (3087, seed, 7600.0, 0.016);

    if (name == "Open Hat")
    {
        auto hat = metal (18522, seed, 6800.0, 0.16);

        for (size_t j = 0; j < hat.size(); ++j)
            hat[j] = (float) ((double) hat[j] * (1.0 - std::exp (-timeOf (j) / 0.0015)));

        return hat;
    }

    if (name == "Low Tom")     return tom (103.0, 0.28, seed);
    if (name == "Mid Tom")     return tom (147.0, 0.24, seed);
    if (name == "High Tom")    return tom (198.0, 0.2, seed);
    if (name == "Crash")       return crash (seed);
    if (name == "Ride")        return ride (seed);
    if (name == "Tambourine")  return tambourine (seed);
    if (name == "Cowbell")     return cowbell (seed);
    return {};
}

// The order matters: the mean goes first so that the fade ends at true zero, and the level is
// measured on the faded sound.
void finalise (Piece& x, double levelDb)
{
    if (x.empty())
        return;

    const auto count = x.size();
    double sum = 0.0;

    for (auto v : x)
        sum += (double) v;

    const auto mean = sum / (double) count;

    for (auto& v : x)
        v = (float) ((double) v - mean);

    // A single sample would make the fade divide by zero. The cosine runs from 1 down to 0 over at
    // most 529 samples, about 12 ms.
    if (count >= 2)
    {
        const auto fade = juce::jmin (count, (size_t) 529);

        for (size_t i = 0; i < fade; ++i)
        {
            auto& v = x[count - fade + i];
            v = (float) ((double) v * (1.0 + std::cos (juce::MathConstants<double>::pi * (double) i / (double) (fade - 1))) / 2.0);
        }
    }

    double squares = 0.0;

    for (auto v : x)
        squares += (double) v * (double) v;

    // Silence has no level to scale from and would divide by zero below.
    if (squares / (double) count == 0.0)
        return;

    // The RMS target lies 11 dB under levelDb: 0 dB gives about 0.28.
    const auto scale = std::pow (10.0, (levelDb - 11.0) / 20.0) / std::sqrt (squares / (double) count);
    double peak = 0.0;

    for (auto& v : x)
    {
        v = (float) ((double) v * scale);
        peak = juce::jmax (peak, (double) std::abs (v));
    }

    // The whole piece is turned down together, keeping its shape, so a peaky sound ends below its
    // RMS target.
    if (peak > peakCeiling)
        for (auto& v : x)
            v = (float) ((double) v * (peakCeiling / peak));
}
}
