/*
 * Renders short notes through the FourOsc synth and judges the sound by measurement: levels, the
 * strength of single harmonics, pitch over time and the number of active voices. Most checks build
 * a Rig, set its state and parameters, render a list of timed MIDI events and compare spans of the
 * result with a worked-out value or with a second render. A Rig keeps its synth between renders,
 * and the tests on phase and on all-notes-off depend on that. Where chance differences between
 * notes would blur a result, makeRepeatable is called before rendering.
 */
#include "FourOscTestSupport.h"

using namespace fourosc_test;

class EngineFourOscSound : public qtest::TempHomeTest {};

namespace fourosc_sound_test
{
    /** A rig whose notes all sound alike (no analog spread, phases from 0). */
    void makeRepeatable (Rig& rig)
    {
        // Both settings are needed: the phase and analog test below shows that two equal notes
        // still differ when only one of them is made.
        rig.setState ("ampAnalog", false);
        rig.setState ("phaseReset", true);
    }

    /** The largest and smallest pitch of a track, in semitones from a reference, over a span. */
    std::pair<double, double> pitchRange (const std::vector<std::pair<double, double>>& track, double fromSample, double toSample, double ref)
    {
        // The span is given in samples and includes both ends. If no point falls inside it these
        // start values come back, 1e9 as the lowest and -1e9 as the highest, so choose a span that
        // holds some of the track.
        double lo = 1e9, hi = -1e9;
        for (auto& [t, hz] : track)
        {
            if (t < fromSample || t > toSample)
                continue;
            lo = std::min (lo, semitonesBetween (hz, ref));
            hi = std::max (hi, semitonesBetween (hz, ref));
        }
        return { lo, hi };
    }

    // One cycle of 440 Hz lasts 2.27 ms, so each 2.5 ms window holds a full cycle and its peak is
    // the level. A shorter window would follow the wave itself.
    constexpr double envelopeWindow = 0.0025;   // longer than one cycle of 440 Hz

    /** The level over time of the left channel: its peak in each window. */
    std::vector<double> envelopeOf (const juce::AudioBuffer<float>& b)
    {
        std::vector<double> env;
        const int w = secs (envelopeWindow);
        // A remainder shorter than one window is left out.
        for (int i = 0; i + w <= b.getNumSamples(); i += w)
            env.push_back (b.getMagnitude (0, i, w));
        return env;
    }
}

using namespace fourosc_sound_test;

TEST_F (EngineFourOscSound, InitPlaysA440SawAndTheWavesAndTunesMoveIt)
{
    Rig rig;
    auto out = rig.render (1.0, { on (0.0, 69) });
    const int a = secs (0.2), b = secs (0.9);
    EXPECT_NEAR (peakFrequency (out, 0, a, b, 400, 480), 440.0, 0.3);

    // A saw's series: harmonic k at 1/k of the fundamental.
    const auto fundamental = magnitudeAt (out, 0, a, b, 440.0);
    // The harmonics below are divided by this value, so it has to be well above zero first.
    EXPECT_GT (fundamental, 0.05);
    for (int k = 2; k <= 6; ++k)
        EXPECT_NEAR (dB (magnitudeAt (out, 0, a, b, 440.0 * k) / fundamental), dB (1.0 / k), 1.0) << "harmonic " << k;

    // lo and hi bound the search for the peak in Hz; expected and tolerance judge what is found
    // there.
    struct Case { const char* what; std::function<void (Rig&)> setup; double lo, hi, expected, tolerance; };
    // Tune counts semitones and fine tune cents: 12 semitones double 440 to 880 Hz, and 50 cents
    // give 440 × 2^(0.5/12) = 452.89 Hz.
    const Case cases[] = {
        { "tune1 +12", [] (Rig& r) { r.set ("tune1", 12); }, 840, 920, 880.0, 0.4 },
        { "fineTune1 +50", [] (Rig& r) { r.set ("fineTune1", 50); }, 420, 480, 452.89, 1.0 },
    };
    for (auto& c : cases)
    {
        Rig r;
        c.setup (r);
        auto o = r.render (1.0, { on (0.0, 69) });
        EXPECT_NEAR (peakFrequency (o, 0, a, b, c.lo, c.hi), c.expected, c.tolerance) << c.what;
    }

    {
        Rig sine;
        sine.setState ("waveShape1", 1);
        auto o = sine.render (1.0, { on (0.0, 69) });
        auto f = magnitudeAt (o, 0, a, b, 440.0);
        for (int k = 2; k <= 6; ++k)
            EXPECT_LT (dB (magnitudeAt (o, 0, a, b, 440.0 * k) / f), -40.0) << "sine harmonic " << k;
    }

    {
        Rig fifth;
        fifth.setState ("waveShape2", 3);
        // Seven semitones above 440 Hz is 440 × 2^(7/12) = 659.26 Hz, which is no harmonic of 440
        // and so shows the second oscillator by itself.
        fifth.set ("tune2", 7);
        auto o = fifth.render (1.0, { on (0.0, 69) });
        EXPECT_NEAR (peakFrequency (o, 0, a, b, 600, 700), 659.26, 0.4);
        EXPECT_GT (dB (magnitudeAt (o, 0, a, b, 659.26) / magnitudeAt (o, 0, a, b, 440.0)), -3.0);
        EXPECT_LT (dB (magnitudeAt (out, 0, a, b, 659.26) / fundamental), -40.0) << "one saw alone has no fifth";
    }

    {
        Rig silent;
        silent.setState ("waveShape1", 0);
        auto o = silent.render (0.5, { on (0.0, 69) });
        // An exact zero also shows that the other three oscillators are off in the starting patch.
        EXPECT_EQ (o.getMagnitude (0, o.getNumSamples()), 0.0f);
    }
}

TEST_F (EngineFourOscSound, EveryWaveAndUnisonSounds)
{
    for (int wave = 1; wave <= 5; ++wave)
    {
        for (int unison : { 1, 8 })
        {
            Rig rig;
            rig.setState ("waveShape1", wave);
            rig.setState ("voices1", unison);
            rig.set ("detune1", 0.2f);
            rig.set ("spread1", 80.0f);
            auto o = rig.render (0.4, { on (0.0, 57) });
            auto level = rmsOf (o, 0, secs (0.1), secs (0.4));
            EXPECT_GT (level, 0.05) << wave << " " << unison;
            // An upper bound as well, so that eight stacked voices cannot pass by being far too
            // loud.
            EXPECT_LT (o.getMagnitude (0, o.getNumSamples()), 2.0f) << wave << " " << unison;
            // The sides are compared only for eight voices, since the spread acts between unison
            // voices.
            if (unison == 8)
            {
                float sideDiff = 0;
                for (int i = secs (0.1); i < secs (0.4); ++i)
                    sideDiff = std::max (sideDiff, std::abs (o.getSample (0, i) - o.getSample (1, i)));
                EXPECT_GT (sideDiff, 0.01f) << "spread unison voices sound apart on the two sides";
            }
        }
    }
}

TEST_F (EngineFourOscSound, EnvelopesAndLevels)
{
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        rig.set ("ampAttack", 0.1f);
        rig.set ("ampDecay", 0.0f);
        rig.set ("ampSustain", 100.0f);
        auto env = envelopeOf (rig.render (0.4, { on (0.0, 69) }));
        // Window 120 starts at 120 × 2.5 ms = 0.3 s, well after the 0.1 s attack, so it gives the
        // sustain level.
        const double top = env[120];
        size_t reached = 0;
        // The size check comes first so that a level that is never reached ends the loop instead
        // of reading past the end; the result is then 0.4 s or more and fails the check below.
        while (reached < env.size() && env[reached] < 0.95 * top)
            ++reached;
        // A straight rise over 0.1 s reaches 95 percent at 0.095 s. Adding 1 takes the end of the
        // window, where a rising level peaks.
        EXPECT_NEAR ((reached + 1) * envelopeWindow, 0.095, 0.005) << "rises to its sustain in about 0.1 s";
        // Window 20 spans 50 to 52.5 ms, so its peak sits slightly above one half.
        EXPECT_NEAR (env[20] / top, 0.51, 0.04) << "half way up at 50 ms";
    }

    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        rig.set ("ampRelease", 0.5f);
        auto out = rig.render (1.5, { on (0.0, 69), off (0.5, 69) });
        const auto held = rmsOf (out, 0, secs (0.4), secs (0.5));
        // Levels are 10 ms readings relative to the last 0.1 s before the note is released at 0.5
        // s.
        auto levelAt = [&] (double t) { return dB (rmsOf (out, 0, secs (t), secs (t + 0.01)) / held); };
        EXPECT_GT (levelAt (0.5 + 0.25), -40.0) << "not gone before 0.25 s";
        EXPECT_LT (levelAt (0.5 + 0.52), -60.0) << "gone within about 0.5 s";
        EXPECT_EQ (rig.synth().getNumActiveVoices(), 0) << "the voice is free once silent";
    }

    {
        Rig rig;
        // The bottom of the range must mean off: as a plain gain, -100 dB would still leave
        // 0.00001 of the signal and the exact zero below would fail.
        rig.set ("masterLevel", -100.0f);
        auto out = rig.render (0.3, { on (0.0, 69) });
        EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    }

    auto levelFor = [] (float ampVelocity, int velocity)
    {
        Rig rig;
        makeRepeatable (rig);
        rig.set ("ampVelocity", ampVelocity);
        return rmsOf (rig.render (0.3, { on (0.0, 69, velocity) }), 0, secs (0.15), secs (0.3));
    };
    // At 0 the velocity has no effect on the level; at 100 a soft note must be at least 6 dB
    // quieter than a full one.
    EXPECT_NEAR (dB (levelFor (0, 30) / levelFor (0, 127)), 0.0, 0.01);
    EXPECT_LT (dB (levelFor (100, 30) / levelFor (100, 127)), -6.0);
}

TEST_F (EngineFourOscSound, FilterModesShapeTheSpectrum)
{
    const double f0 = 110.0;   // note 45
    const int a = secs (0.2), b = secs (0.7);
    // Every filtered sound is compared with the unfiltered one at the same frequency, so the saw's
    // own falling harmonics cancel out and only the filter's effect is left.
    auto play = [&] (int type, int slope, float cutoff, float resonance = 0.0f)
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("filterType", type);
        rig.setState ("filterSlope", slope);
        rig.set ("filterFreq", cutoff);
        rig.set ("filterResonance", resonance);
        return rig.render (0.7, { on (0.0, 45) });
    };
    auto mag = [&] (const juce::AudioBuffer<float>& o, double hz) { return magnitudeAt (o, 0, a, b, hz); };

    auto open = play (0, 12, 135.0f);
    // Cut-offs are given as note numbers: 60 is 262 Hz. The tenth harmonic, 1100 Hz, lies about
    // two octaves higher, where 12 dB an octave takes off about 24 dB.
    auto lp12 = play (1, 12, 60.0f);
    auto lp24 = play (1, 24, 60.0f);
    const auto h10Open = mag (open, 10 * f0);
    EXPECT_LT (dB (mag (lp12, 10 * f0) / h10Open), -20.0);
    EXPECT_LT (dB (mag (lp24, 10 * f0) / mag (lp12, 10 * f0)), -10.0) << "24 dB is steeper than 12";
    EXPECT_NEAR (dB (mag (lp12, f0) / mag (open, f0)), 0.0, 1.0) << "the fundamental passes";

    // Note 84 is 1047 Hz. The fundamental at 110 Hz is more than three octaves below it and is
    // cut, while 2200 Hz is an octave above and passes.
    auto hp = play (2, 12, 84.0f);
    EXPECT_LT (dB (mag (hp, f0) / mag (open, f0)), -30.0);
    EXPECT_NEAR (dB (mag (hp, 20 * f0) / mag (open, 20 * f0)), 0.0, 1.5);

    auto bp = play (3, 12, 69.0f, 50.0f);   // centred on 440 Hz, the 4th harmonic
    EXPECT_NEAR (dB (mag (bp, 4 * f0) / mag (open, 4 * f0)), 0.0, 1.0);
    EXPECT_LT (dB (mag (bp, f0) / mag (open, f0)), -10.0);
    EXPECT_LT (dB (mag (bp, 20 * f0) / mag (open, 20 * f0)), -12.0);

    auto notch = play (4, 12, 69.0f);
    EXPECT_LT (dB (mag (notch, 4 * f0) / mag (open, 4 * f0)), -20.0);
    EXPECT_NEAR (dB (mag (notch, f0) / mag (open, f0)), 0.0, 1.0);
    EXPECT_NEAR (dB (mag (notch, 20 * f0) / mag (open, 20 * f0)), 0.0, 1.0);
}

TEST_F (EngineFourOscSound, VoiceModesAndPolyphony)
{
    const int a = secs (0.3), b = secs (0.6);
    const double c4 = 261.63, e4 = 329.63, g4 = 392.0;
    // The window from 0.3 to 0.6 s begins after the voices have been handed over, so a replaced
    // note has had time to fade.
    auto present = [&] (const juce::AudioBuffer<float>& o, double hz) { return magnitudeAt (o, 0, a, b, hz) > 0.02; };

    {
        Rig poly;
        poly.setState ("waveShape1", 1);
        auto o = poly.render (0.6, { on (0.0, 60), on (0.0, 67) });
        EXPECT_TRUE (present (o, c4) && present (o, g4));
        EXPECT_EQ (poly.synth().getNumActiveVoices(), 2);
    }
    {
        Rig two;
        two.setState ("waveShape1", 1);
        two.setState ("voices", 2);
        // The starts are 10 ms apart so that there is a definite oldest note, 60, to lose its
        // voice to the third.
        auto o = two.render (0.6, { on (0.0, 60), on (0.01, 64), on (0.02, 67) });
        EXPECT_EQ (two.synth().getNumActiveVoices(), 2);
        EXPECT_FALSE (present (o, c4)) << "the oldest note gave its voice away";
        EXPECT_TRUE (present (o, e4) && present (o, g4));
    }
    {
        Rig mono;
        mono.setState ("waveShape1", 1);
        mono.setState ("voiceMode", 0);
        // Both notes start at the same time, and the one later in the list, 67, is the one that
        // keeps the single voice.
        auto o = mono.render (0.6, { on (0.0, 60), on (0.0, 67) });
        EXPECT_EQ (mono.synth().getNumActiveVoices(), 1);
        EXPECT_FALSE (present (o, c4));
        EXPECT_TRUE (present (o, g4));
    }
    {
        Rig legato;
        makeRepeatable (legato);
        legato.setState ("waveShape1", 1);
        legato.setState ("voiceMode", 1);
        // The glide takes 100 ms: from 0.4 s it climbs 12 semitones and arrives at 0.5 s.
        legato.set ("legato", 100.0f);
        auto o = legato.render (0.8, { on (0.0, 60), on (0.4, 72) });
        auto track = pitchTrack (o, 0, 0, o.getNumSamples());
        auto before = pitchRange (track, secs (0.3), secs (0.4), c4);
        // The glide moves 1.2 semitones within these 10 ms, so the lowest pitch is about 5.4 and
        // not 6; the tolerance of 1 allows for that.
        auto middle = pitchRange (track, secs (0.445), secs (0.455), c4);
        // Starting at 0.52 s leaves the glide out, so lowest and highest must both sit on the
        // octave.
        auto after = pitchRange (track, secs (0.52), secs (0.8), c4);
        EXPECT_NEAR (before.first, 0.0, 0.05);
        EXPECT_NEAR (middle.first, 6.0, 1.0) << "half way at 50 ms";
        EXPECT_NEAR (after.first, 12.0, 0.05);
        EXPECT_NEAR (after.second, 12.0, 0.05);
        EXPECT_EQ (legato.synth().getNumActiveVoices(), 1);
    }
}

TEST_F (EngineFourOscSound, ModulationRoutesMoveThePitch)
{
    // No controller moved: no vibrato. The mod wheel brings in LFO 1 at 5.5 Hz.
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        auto still = rig.render (1.0, { on (0.0, 69) });
        auto r = pitchRange (pitchTrack (still, 0, 0, still.getNumSamples()), secs (0.1), secs (1.0), 440.0);
        EXPECT_LT (r.second - r.first, 0.01);
    }
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        // The wheel is moved before the note at the same time, so the vibrato is there from its
        // start.
        auto o = rig.render (2.0, { cc (0.0, 1, 127), on (0.0, 69) });
        auto track = pitchTrack (o, 0, 0, o.getNumSamples());
        auto r = pitchRange (track, secs (0.5), secs (2.0), 440.0);
        // The route's depth is a share of the target's full range: 0.15 × 200 cents is 30 cents,
        // or 0.3 semitones each way.
        EXPECT_NEAR (r.second, 0.3, 0.05) << "0.15 of the fine tune's 200 cents";
        EXPECT_NEAR (r.first, -0.3, 0.05);

        int crossings = 0;
        double last = 0;
        for (auto& [t, hz] : track)
        {
            if (t < secs (0.5))
                continue;
            auto d = semitonesBetween (hz, 440.0);
            // Counting only upward crossings gives one per cycle. As last starts at 0, the first
            // point can never count as a crossing.
            if (last < 0 && d >= 0)
                ++crossings;
            last = d;
        }
        // The span from 0.5 to 2 s lasts 1.5 s, so 5.5 Hz gives about 8.25 crossings; the
        // tolerance accepts 8 or 9.
        EXPECT_NEAR (crossings / 1.5, 5.5, 0.7) << "vibrato cycles per second";
    }

    // KICK DEEP's envelope on tune 1: the pitch starts high and falls to the note within 0.1 s.
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        rig.setState ("pitchModSmooth", true);
        rig.set ("modAttack1", 0.0f);
        rig.set ("modDecay1", 0.07f);
        rig.set ("modSustain1", 0.0f);
        rig.set ("modRelease1", 0.07f);
        // Source 2 is the first modulation envelope. Tune spans 72 semitones, so a depth of 0.26
        // lifts the pitch by up to 18.7.
        rig.synth().setModulationDepth (2, rig.synth().oscParams[0]->tune.get(), 0.26f);
        auto o = rig.render (0.4, { on (0.0, 45) });
        auto track = pitchTrack (o, 0, 0, o.getNumSamples());
        auto start = pitchRange (track, 0, secs (0.02), 110.0);
        auto settled = pitchRange (track, secs (0.1), secs (0.4), 110.0);
        // Only 8 of the 18.7 semitones are asked for, because the pitch is already falling during
        // the first 20 ms.
        EXPECT_GT (start.second, 8.0);
        EXPECT_NEAR (settled.first, 0.0, 0.3);
        EXPECT_NEAR (settled.second, 0.0, 0.3);
    }

    // An LFO on tune 1: stepped moves in whole semitones, smooth glides between them.
    for (bool smooth : { false, true })
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        rig.setState ("pitchModSmooth", smooth);
        rig.set ("lfoRate2", 1.0f);
        rig.set ("lfoDepth2", 1.0f);
        // Source 1 is the second LFO, and 3/72 of the tune's range makes it swing 3 semitones up
        // and down. At 1 Hz the 2 second render holds two full cycles.
        rig.synth().setModulationDepth (1, rig.synth().oscParams[0]->tune.get(), 3.0f / 72.0f);
        auto o = rig.render (2.0, { on (0.0, 57) });
        auto track = pitchTrack (o, 0, secs (0.05), o.getNumSamples());
        int nearWhole = 0, total = 0;
        for (auto& [t, hz] : track)
        {
            auto d = semitonesBetween (hz, 220.0);
            ++total;
            // Counts the points within 5 cents of a whole semitone, which is where a stepped pitch
            // stays and a gliding one only passes.
            nearWhole += std::abs (d - std::round (d)) < 0.05 ? 1 : 0;
        }
        auto r = pitchRange (track, 0, o.getNumSamples(), 220.0);
        EXPECT_NEAR (r.second, 3.0, 0.1) << smooth;
        EXPECT_NEAR (r.first, -3.0, 0.1) << smooth;
        // A smooth sweep also lands near whole semitones now and then, mostly around its turning
        // points at 3 and -3, so the limits are shares of the points and not none or all.
        if (smooth)
            EXPECT_LT (nearWhole, total / 2);
        else
            EXPECT_GT (nearWhole, total * 85 / 100);
    }

    // Pitch wheel at the top with a 12-semitone range: an octave up.
    {
        Rig rig;
        auto o = rig.render (1.0, { bend (0.0, 16383), on (0.0, 69) });
        EXPECT_NEAR (peakFrequency (o, 0, secs (0.2), secs (0.9), 840, 920), 880.0, 0.5);
    }
}

TEST_F (EngineFourOscSound, PhaseResetAndAnalogDecideWhetherTwoNotesAreAlike)
{
    auto twoRenders = [] (bool analog, bool reset)
    {
        Rig rig;
        rig.setState ("ampAnalog", analog);
        rig.setState ("phaseReset", reset);
        // Both renders use the same rig. Without a phase reset the second note starts wherever the
        // oscillator stands, which is the difference looked for.
        auto first = rig.render (0.5, { on (0.0, 60), off (0.2, 60) });
        auto second = rig.render (0.5, { on (0.0, 60), off (0.2, 60) });
        float diff = 0;
        for (int i = 0; i < first.getNumSamples(); ++i)
            diff = std::max (diff, std::abs (first.getSample (0, i) - second.getSample (0, i)));
        return diff;
    };
    // With both sources of variation off the two notes must match sample for sample, so no
    // tolerance is given.
    EXPECT_EQ (twoRenders (false, true), 0.0f);
    EXPECT_GT (twoRenders (false, false), 0.01f);
    EXPECT_GT (twoRenders (true, true), 0.0f);
}

TEST_F (EngineFourOscSound, ControllersAtRestAndMoved)
{
    const int a = secs (0.2), b = secs (0.5);
    auto clearRoutes = [] (Rig& r)
    {
        // Clears every source on every target, so plain has no controller route left and can serve
        // as the reference.
        auto& s = r.synth();
        for (auto* target : s.getModulationTargets())
            for (int src = 0; src < te::FourOscPlugin::numModulationSources; ++src)
                s.clearModulation (src, target);
    };

    // Parked: before any controller message INIT sounds as without routes.
    Rig routed, plain;
    makeRepeatable (routed);
    makeRepeatable (plain);
    clearRoutes (plain);
    auto withRoutes = routed.render (0.5, { on (0.0, 57) });
    auto without = plain.render (0.5, { on (0.0, 57) });
    EXPECT_NEAR (dB (rmsOf (withRoutes, 0, a, b) / rmsOf (without, 0, a, b)), 0.0, 0.01) << "full level";
    // 2200 Hz is the tenth harmonic of note 57, so it shows a filter that is partly closed before
    // the overall level would.
    EXPECT_NEAR (dB (magnitudeAt (withRoutes, 0, a, b, 2200.0) / magnitudeAt (without, 0, a, b, 2200.0)), 0.0, 0.1) << "open filter";

    // Expression at 0 silences the oscillators; controller 74 at 0 closes the filter.
    {
        Rig rig;
        makeRepeatable (rig);
        // Controller 11 comes before the note, so the note is silent from its start.
        auto o = rig.render (0.5, { cc (0.0, 11, 0), on (0.0, 57) });
        EXPECT_LT (o.getMagnitude (0, a, b - a), 1.0e-6f);
    }
    {
        Rig rig;
        makeRepeatable (rig);
        auto o = rig.render (0.5, { cc (0.0, 74, 0), on (0.0, 57) });
        EXPECT_LT (dB (magnitudeAt (o, 0, a, b, 2200.0) / magnitudeAt (without, 0, a, b, 2200.0)), -40.0);
    }

    // Without "ccRest" every controller rests at 0: expression sent at 0 changes nothing.
    {
        auto v = creationState();
        v.removeProperty (te::FourOscPlugin::parkedControllerStamp, nullptr);
        // ValueTree handles share their data, so each rig gets its own copy; otherwise settings
        // made on one could show up in the other.
        Rig untouched (v.createCopy()), sent (v.createCopy());
        makeRepeatable (untouched);
        makeRepeatable (sent);
        auto o1 = untouched.render (0.5, { on (0.0, 57) });
        auto o2 = sent.render (0.5, { cc (0.0, 11, 0), on (0.0, 57) });
        EXPECT_NEAR (dB (rmsOf (o2, 0, a, b) / rmsOf (o1, 0, a, b)), 0.0, 0.01);
        // Rules out that the two levels agree only because both rigs are silent.
        EXPECT_GT (rmsOf (o1, 0, a, b), 0.05);
    }
}

TEST_F (EngineFourOscSound, FilterEnvelopeKeyTrackingAndSyncedLfo)
{
    // A positive envelope amount opens a closed low-pass at the note's start, then it closes.
    {
        Rig rig;
        makeRepeatable (rig);
        // Note 50 is 147 Hz, far below the 2200 Hz measured here, so that harmonic is heard only
        // while the envelope holds the filter open.
        rig.set ("filterFreq", 50.0f);
        rig.set ("filterAmount", 0.4f);
        rig.set ("filterAttack", 0.0f);
        rig.set ("filterDecay", 0.1f);
        rig.set ("filterSustain", 0.0f);
        auto o = rig.render (0.6, { on (0.0, 45) });
        // The first 40 ms fall within the 0.1 s decay. By 0.3 s the envelope is at its sustain of
        // 0 and the filter is closed again.
        auto early = magnitudeAt (o, 0, secs (0.0), secs (0.04), 2200.0);
        auto late = magnitudeAt (o, 0, secs (0.3), secs (0.6), 2200.0);
        EXPECT_GT (dB (early / late), 20.0);
    }

    // Full key tracking: an octave up moves the cut-off an octave up, so the same harmonic
    // number keeps its level.
    {
        auto harmonic10 = [] (int note)
        {
            Rig rig;
            makeRepeatable (rig);
            rig.set ("filterFreq", 60.0f);
            rig.set ("filterKey", 100.0f);
            auto o = rig.render (0.6, { on (0.0, note) });
            const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            // Dividing by the note's own fundamental removes any difference in loudness between
            // the two notes.
            return magnitudeAt (o, 0, secs (0.2), secs (0.6), 10 * f0) / magnitudeAt (o, 0, secs (0.2), secs (0.6), f0);
        };
        // The notes are 110 and 220 Hz. If the cut-off stayed put, the tenth harmonic of the
        // higher one, at 2200 instead of 1100 Hz, would be cut much more.
        EXPECT_NEAR (dB (harmonic10 (57) / harmonic10 (45)), 0.0, 1.0);
    }

    // A synced LFO takes its rate from the tempo: one cycle a beat at 120 bpm is 2 Hz.
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 1);
        rig.setState ("lfoSync2", true);
        rig.setState ("lfoBeat2", 1.0);
        // At 13 Hz there would be about 25 crossings in the span, so a rate that was not ignored
        // would be plain to see.
        rig.set ("lfoRate2", 13.0f);   // ignored while synced
        rig.set ("lfoDepth2", 1.0f);
        // A quarter of the fine tune's 200 cents swings the pitch half a semitone each way, enough
        // for clear crossings.
        rig.synth().setModulationDepth (1, rig.synth().oscParams[0]->fineTune.get(), 0.25f);
        auto o = rig.render (2.0, { on (0.0, 69) });
        int crossings = 0;
        double last = 0;
        for (auto& [t, hz] : pitchTrack (o, 0, secs (0.05), o.getNumSamples()))
        {
            auto d = semitonesBetween (hz, 440.0);
            crossings += (last < 0 && d >= 0) ? 1 : 0;
            last = d;
        }
        // The track starts at 0.05 s, which leaves 1.95 s. Two cycles a second give about 3.9
        // crossings, and the tolerance accepts 3 to 5.
        EXPECT_NEAR (crossings / 1.95, 2.0, 0.6);
    }
}

TEST_F (EngineFourOscSound, PedalPressureAndAllNotesOff)
{
    // The sustain pedal holds a released note until it comes up.
    {
        Rig rig;
        makeRepeatable (rig);
        // The key is released at 0.2 s but the pedal only at 0.6 s, so sound between 0.4 and 0.6 s
        // can only come from the held pedal.
        auto o = rig.render (1.0, { cc (0.0, 64, 127), on (0.0, 57), off (0.2, 57), cc (0.6, 64, 0) });
        EXPECT_GT (rmsOf (o, 0, secs (0.4), secs (0.6)), 0.05);
        EXPECT_LT (rmsOf (o, 0, secs (0.9), secs (1.0)), 1.0e-4);
    }

    // Channel pressure as a source: routed to the level it brings a silenced oscillator in.
    {
        Rig rig;
        makeRepeatable (rig);
        rig.set ("level1", -100.0f);
        // Source 4 is channel pressure. At full depth it can lift the level from the bottom of its
        // range, where the oscillator is silent.
        rig.synth().setModulationDepth (4, rig.synth().oscParams[0]->level.get(), 1.0f);
        auto o = rig.render (0.6, { on (0.0, 57), { 0.3, juce::MidiMessage::channelPressureChange (1, 127) } });
        // Pressure arrives at 0.3 s, so this span ends just before it and the next begins 50 ms
        // after.
        EXPECT_LT (rmsOf (o, 0, secs (0.1), secs (0.3)), 1.0e-6);
        EXPECT_GT (rmsOf (o, 0, secs (0.35), secs (0.6)), 0.05);
    }

    // The graph's all-notes-off mark releases every sounding note.
    {
        Rig rig;
        // No note-off is sent, so both voices are still held when the next block arrives.
        rig.render (0.2, { on (0.0, 57), on (0.0, 60) });
        EXPECT_EQ (rig.synth().getNumActiveVoices(), 2);
        te::MidiMessageArray midi;
        // The array holds no messages, so the flag alone must release the notes.
        midi.isAllNotesOff = true;
        juce::AudioBuffer<float> b (2, 256);
        b.clear();
        te::PluginRenderContext rc;
        // The context points at local objects, so the buffer and the MIDI array have to outlive
        // the call to applyToBuffer.
        rc.destBuffer = &b;
        rc.bufferNumSamples = 256;
        rc.bufferForMidiMessages = &midi;
        rig.synth().applyToBuffer (rc);
        // Renders half a second without events on the same rig, which gives the released voices
        // time to fade and become free.
        auto after = rig.render (0.5);
        EXPECT_EQ (rig.synth().getNumActiveVoices(), 0);
        EXPECT_LT (rmsOf (after, 0, secs (0.3), secs (0.5)), 1.0e-6);
    }
}

TEST_F (EngineFourOscSound, PulseWidthAndPan)
{
    const int a = secs (0.2), b = secs (0.6);
    auto square = [&] (float width, float pan)
    {
        Rig rig;
        makeRepeatable (rig);
        rig.setState ("waveShape1", 2);
        rig.set ("pulseWidth1", width);
        rig.set ("pan1", pan);
        return rig.render (0.6, { on (0.0, 45) });
    };

    // A square has no even harmonics; a quarter-width pulse has a strong second.
    auto half = square (0.5f, 0.0f);
    // Harmonic k of a pulse of width w has a strength of sin(πkw)/k. At a quarter the second is
    // 0.5 against 0.71 for the first, about -3 dB; at a half it is zero.
    auto quarter = square (0.25f, 0.0f);
    auto second = [&] (const juce::AudioBuffer<float>& o) { return dB (magnitudeAt (o, 0, a, b, 220.0) / magnitudeAt (o, 0, a, b, 110.0)); };
    EXPECT_LT (second (half), -40.0);
    EXPECT_GT (second (quarter), -6.0);
    // The third harmonic of a square is a third of the fundamental, about -9.5 dB, which confirms
    // the shape beyond its missing even harmonics.
    EXPECT_NEAR (dB (magnitudeAt (half, 0, a, b, 330.0) / magnitudeAt (half, 0, a, b, 110.0)), dB (1.0 / 3.0), 1.0);

    // Hard left leaves the right side silent; the centre sounds on both alike.
    auto left = square (0.5f, -1.0f);
    // The left side is checked first, so that the silent right side cannot be the result of a
    // silent note.
    EXPECT_GT (rmsOf (left, 0, a, b), 0.1);
    EXPECT_LT (rmsOf (left, 1, a, b), 1.0e-6);
    EXPECT_NEAR (rmsOf (half, 0, a, b), rmsOf (half, 1, a, b), 1.0e-6);
}
