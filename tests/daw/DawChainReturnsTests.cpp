#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainReturns.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace
{
    constexpr double kReturnsRate = 48000.0;
    constexpr double kReturnsPi = juce::MathConstants<double>::pi;

    /** The decay ratio of one band at decay d, interpolated in ln d between the table's points
        (written out here from the table's numbers, not from the engine). */
    double returnsRatio (const double (&r)[5], double d)
    {
        const double points[5] = { 0.6, 1.2, 2.5, 5.0, 10.0 };

        if (d <= 0.6) return r[0];
        if (d > 10.0) return r[4];

        int i = 0;
        while (d > points[i + 1]) ++i;
        return r[i] + (r[i + 1] - r[i]) * (std::log (d) - std::log (points[i])) / (std::log (points[i + 1]) - std::log (points[i]));
    }

    constexpr double kLowRatios[5] = { 1.03, 1.13, 1.08, 1.06, 1.09 };
    constexpr double kMidRatios[5] = { 0.82, 0.87, 0.87, 0.85, 0.85 };
    constexpr double kHighRatios[5] = { 0.7, 0.72, 0.7, 0.61, 0.46 };

    /** |H| of a section at w by direct evaluation of its transfer function. */
    double returnsMag (const monitorchain::BiquadD& s, double hz, double fs)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * kReturnsPi * hz / fs);
        return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1));
    }

    double returnsDb (const monitorchain::BiquadD& s, double hz, double fs)   { return 20.0 * std::log10 (returnsMag (s, hz, fs)); }

    std::unique_ptr<DeviceChain::ChainState> returnsParse (const juce::String& json)
    {
        static DeviceChain engine;
        engine.prepare (kReturnsRate, 2, 512, false);
        auto state = std::make_unique<DeviceChain::ChainState>();
        engine.parseChain (juce::JSON::parse (json), *state);
        return state;
    }

    /** The framework's text hash, written out: h = 31 h + character, 32-bit. */
    std::uint32_t returnsTextHash (const char* text)
    {
        std::uint32_t h = 0;
        for (const char* c = text; *c != 0; ++c)
            h = 31u * h + (std::uint32_t) (unsigned char) *c;
        return h;
    }
}

//==============================================================================
TEST (DawChainReturnsDesign, BandDecaysFollowTheRatioTables)
{
    struct Case { double decay, tone, expectLow, expectMid, expectHigh; };
    const double d18 = 1.8;
    const Case cases[] = {
        // 5 s is the upper end of its segment: the table's own ratios.
        { 5.0, 0.5, 5.0 * 1.06, 5.0 * 0.85, 5.0 * 0.61 },
        // Below the range and above it: designed at 0.2 s and at 12 s.
        { 0.1, 0.5, 0.2 * 1.03, 0.2 * 0.82, 0.2 * 0.7 },
        { 20.0, 0.5, 12.0 * 1.09, 12.0 * 0.85, 12.0 * 0.46 },
        // Inside a segment: linear in ln d.
        { d18, 0.5, d18 * returnsRatio (kLowRatios, d18), d18 * returnsRatio (kMidRatios, d18), d18 * returnsRatio (kHighRatios, d18) },
        // Tone moves only the high band: 0 gives 0.77, 0.75 and above 1.13, below 0 as 0.
        { 5.0, 0.0, 5.0 * 1.06, 5.0 * 0.85, 0.77 * 5.0 * 0.61 },
        { 5.0, 0.75, 5.0 * 1.06, 5.0 * 0.85, 1.13 * 5.0 * 0.61 },
        { 5.0, 3.0, 5.0 * 1.06, 5.0 * 0.85, 1.13 * 5.0 * 0.61 },
        { 5.0, 0.625, 5.0 * 1.06, 5.0 * 0.85, (1.0 + 0.13 * 0.5) * 5.0 * 0.61 },
        { 5.0, -1.0, 5.0 * 1.06, 5.0 * 0.85, 0.77 * 5.0 * 0.61 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("decay " + juce::String (c.decay) + " tone " + juce::String (c.tone));
        double lo, mid, hi;
        DeviceChain::reverbDecays (c.decay, c.tone, lo, mid, hi);
        EXPECT_NEAR (lo, c.expectLow, 1.0e-12);
        EXPECT_NEAR (mid, c.expectMid, 1.0e-12);
        EXPECT_NEAR (hi, c.expectHigh, 1.0e-12);
    }
}

TEST (DawChainReturnsDesign, EachLoopLineDecaysAtTheLowBandDecayAtDcAndTheHighOneAtNyquist)
{
    for (const double decay : { 0.3, 1.8, 7.0 })
    {
        for (const double tone : { 0.0, 0.5, 1.0 })
        {
            SCOPED_TRACE ("decay " + juce::String (decay) + " tone " + juce::String (tone));
            monitorchain::SendReturnParams p;
            p.decay = decay;
            p.reverbTone = tone;
            DeviceChain::reverbTopology (p, 20.0, kReturnsRate);
            DeviceChain::designReverb (p, kReturnsRate);

            double lo, mid, hi;
            DeviceChain::reverbDecays (decay, tone, lo, mid, hi);

            for (int k = 0; k < monitorchain::kRevLines; ++k)
            {
                const auto& s = p.lineFilter[k];
                const double t = p.lineLen[k] / kReturnsRate;
                const double dc = (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2);
                const double nyquist = (s.b0 - s.b1 + s.b2) / (1.0 - s.a1 + s.a2);

                // 60 dB over the band's decay: t / decay x -60 dB per pass.
                EXPECT_NEAR (-60.0 * t / (20.0 * std::log10 (std::abs (dc))), lo, lo * 1.0e-9) << "line " << k;
                EXPECT_NEAR (-60.0 * t / (20.0 * std::log10 (std::abs (nyquist))), hi, hi * 1.0e-9) << "line " << k;
            }
        }
    }
}

TEST (DawChainReturnsDesign, TheTopologyRoundsEveryLengthAtTheRate)
{
    monitorchain::SendReturnParams p;
    DeviceChain::reverbTopology (p, 20.0, kReturnsRate);

    EXPECT_EQ (p.lineLen[0], 437);     // 436.8
    EXPECT_EQ (p.lineLen[15], 3835);   // 3835.2
    EXPECT_EQ (p.diffL[0], 73);        // 73.44
    EXPECT_EQ (p.diffR[3], 283);       // 282.72
    EXPECT_EQ (p.erTap[0], 19);        // 19.2
    EXPECT_EQ (p.erTap[7], 1406);      // 1406.4
    EXPECT_NEAR (p.erGain[3], 0.08 * std::exp (-9.9 / 25.0), 1.0e-7);
    EXPECT_DOUBLE_EQ (p.lineModDepth, 0.18 * 48.0);
    EXPECT_NEAR (p.reverbOutGain, std::pow (10.0, -1.26 / 20.0), 1.0e-6);

    for (int k = 0; k < monitorchain::kRevLines; ++k)
        EXPECT_NEAR (p.lineRate[k], 2.0 * kReturnsPi * (0.31 + 0.044 * k), 1.0e-12) << k;

    // Pre-delay: the asked time plus 6.5 ms (312 samples), within the 0.257 s ring.
    struct Case { double ms; int samples; };
    for (const auto& c : { Case { 0.0, 312 }, Case { 20.0, 1272 }, Case { 250.0, 12312 }, Case { 900.0, 12312 }, Case { -5.0, 312 } })
    {
        DeviceChain::reverbTopology (p, c.ms, kReturnsRate);
        EXPECT_EQ (p.preDelay, c.samples) << c.ms;
    }
}

TEST (DawChainReturnsDesign, TheVoicingIsTheFixedCurveAndTheTonePair)
{
    // The tone rows: an exact row at 0.125, interpolation between rows elsewhere.
    const auto second = reverblaw::toneRowAt (0.125);
    EXPECT_EQ (second.shelfHz, 2874.5);
    EXPECT_EQ (second.shelfDb, -24.0);
    EXPECT_EQ (second.shelfQ, 0.43);
    EXPECT_EQ (second.lowDb, 1.65);
    const auto between = reverblaw::toneRowAt (0.3125);
    EXPECT_NEAR (between.shelfHz, (3582.3 + 4435.8) / 2.0, 1.0e-9);
    EXPECT_NEAR (between.shelfDb, (-15.83 - 7.71) / 2.0, 1.0e-9);
    EXPECT_EQ (reverblaw::toneRowAt (1.7).shelfHz, 9936.0);
    EXPECT_EQ (reverblaw::toneRowAt (-1.0).shelfDb, -32.39);

    monitorchain::SendReturnParams p;
    p.reverbTone = 0.125;
    DeviceChain::reverbTopology (p, 20.0, kReturnsRate);
    DeviceChain::designReverb (p, kReturnsRate);
    ASSERT_EQ (p.outEqCount, 6);

    // Each section against the analog shape it stands for: the law's prototype with the table's
    // frequency, gain and Q, evaluated in the analog domain.
    struct Row { int shape; double hz, db, q; };
    const Row rows[6] = { { 1, 202.1, 4.36, 0.908 }, { 2, 1171.7, 1.78, 2.184 }, { 3, 6541.5, 0.0, 0.937 },
                          { 4, 20.0, 0.0, 0.7 }, { 2, 2874.5, -24.0, 0.43 }, { 1, 400.0, 1.65, 0.7 } };

    for (int k = 0; k < 6; ++k)
    {
        eqlaw::Analog analog[eqlaw::kMaxSections];
        ASSERT_EQ (eqlaw::analogSections (rows[k].shape, rows[k].db, rows[k].q, 12, analog), 1);

        for (const double hz : { 30.0, 100.0, 300.0, 1000.0, 3000.0, 6000.0, 10000.0 })
        {
            const double analogDb = 10.0 * std::log10 (eqlaw::detail::mag2 (analog[0], hz / rows[k].hz));
            EXPECT_NEAR (returnsDb (p.outEq[k], hz, kReturnsRate), analogDb, 0.3) << "section " << k << " at " << hz << " Hz";
        }
    }

    // Where the analog values are plain: the shelves' plateaus and the prototypes' corner gains.
    EXPECT_NEAR (returnsDb (p.outEq[0], 10.0, kReturnsRate), 4.36, 0.1);
    EXPECT_NEAR (returnsDb (p.outEq[2], 6541.5, kReturnsRate), 20.0 * std::log10 (0.937 * 0.7071067811865476), 0.3);
    EXPECT_NEAR (returnsDb (p.outEq[3], 20.0, kReturnsRate), 20.0 * std::log10 (0.7 * 0.7071067811865476), 0.1);
    EXPECT_NEAR (returnsDb (p.outEq[5], 20.0, kReturnsRate), 1.65, 0.1);

    // Tone 0.5 is neutral: its shelf sections are flat.
    p.reverbTone = 0.5;
    DeviceChain::designReverb (p, kReturnsRate);
    for (const double hz : { 30.0, 1000.0, 15000.0 })
    {
        EXPECT_NEAR (returnsDb (p.outEq[4], hz, kReturnsRate), 0.0, 1.0e-6);
        EXPECT_NEAR (returnsDb (p.outEq[5], hz, kReturnsRate), 0.0, 1.0e-6);
    }
}

TEST (DawChainReturnsDesign, TheTailIsTheLongestBandDecayPlusThePreDelay)
{
    // decay 1.8 s, tone 0.5 at 48 kHz: the low band decays longest.
    const auto state = returnsParse (R"({"entries": [{"type": "return_reverb", "decay_s": 1.8, "tone": 0.5}]})");
    ASSERT_EQ (state->returnCount, 1);
    const auto& r = state->returns[0];
    EXPECT_TRUE (r.present);
    EXPECT_TRUE (r.hasReverb);
    EXPECT_EQ (r.preDelay, 960 + 312);   // 20 ms asked, 6.5 ms more
    EXPECT_NEAR (r.reverbTailSamples, 1.8 * returnsRatio (kLowRatios, 1.8) * 48000.0 + 1272, 1.0);

    monitorchain::SendReturnParams p;
    p.decay = 1.8;
    DeviceChain::reverbTopology (p, 20.0, kReturnsRate);
    EXPECT_NEAR (DeviceChain::designReverb (p, kReturnsRate), 1.8 * returnsRatio (kLowRatios, 1.8) * 48000.0, 1.0e-6);

    // Out-of-range decays are read at the range's ends.
    EXPECT_EQ (returnsParse (R"({"entries": [{"type": "return_reverb", "decay_s": 0.1}]})")->returns[0].decay, 0.2);
    EXPECT_EQ (returnsParse (R"({"entries": [{"type": "return_reverb", "decay_s": 20}]})")->returns[0].decay, 12.0);
}

TEST (DawChainReturnsDesign, TheDecayPictureFollowsTheLoopWhereItIsPlain)
{
    double lo, mid, hi;
    DeviceChain::reverbDecays (1.8, 0.5, lo, mid, hi);

    // At the bottom the loop decays at the low band's time (the interpolator loses nothing there).
    EXPECT_NEAR (DeviceChain::reverbT60At (1.8, 0.5, 5.0, kReturnsRate), lo, lo * 0.002);
    // Falling with frequency; at the top the interpolator's loss makes it shorter than the high band.
    const double t100 = DeviceChain::reverbT60At (1.8, 0.5, 100.0, kReturnsRate);
    const double t1k = DeviceChain::reverbT60At (1.8, 0.5, 1000.0, kReturnsRate);
    const double t10k = DeviceChain::reverbT60At (1.8, 0.5, 10000.0, kReturnsRate);
    const double t20k = DeviceChain::reverbT60At (1.8, 0.5, 20000.0, kReturnsRate);
    EXPECT_GT (t100, t1k);
    EXPECT_GT (t1k, t10k);
    EXPECT_LT (t20k, hi);
    EXPECT_GT (t20k, 0.0);
    // Below 1 Hz is 1 Hz; no rate means 48 kHz.
    EXPECT_EQ (DeviceChain::reverbT60At (1.8, 0.5, 0.0, kReturnsRate), DeviceChain::reverbT60At (1.8, 0.5, 1.0, kReturnsRate));
    EXPECT_EQ (DeviceChain::reverbT60At (1.8, 0.5, 1000.0, 0.0), t1k);
}

TEST (DawChainReturnsDesign, TheDelayDesignsItsLengthAndFeedbackFilters)
{
    struct Case { double ms, tone; double samples, lowPassHz; };
    const Case cases[] = {
        { 10.0, 0.5, 960.0, 5000.0 },       // below 20 ms: 20 ms
        { 5000.0, 0.5, 96000.0, 5000.0 },   // above 2000 ms: 2000 ms
        { 250.0, 0.0, 12000.0, 1250.0 },
        { 250.0, 1.0, 12000.0, 20000.0 },
        { 250.0, 0.25, 12000.0, 2500.0 },
        { 250.0, -0.5, 12000.0, 1250.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ms) + " ms, tone " + juce::String (c.tone));
        monitorchain::SendReturnParams p;
        p.tone = c.tone;
        DeviceChain::designDelay (p, c.ms, kReturnsRate);
        EXPECT_DOUBLE_EQ (p.delay, c.samples);
        EXPECT_DOUBLE_EQ (p.modDepth, 1.4 * 48.0);
        EXPECT_EQ (p.delayRingNeed, (int) std::ceil (1.01 * c.samples + 67.2) + 3);
        EXPECT_NEAR (p.delayOutGain, std::pow (10.0, -3.1 / 20.0), 1.0e-6);

        // Second-order Butterworth sections: -3 dB at their corners, unity in the pass band.
        EXPECT_NEAR (returnsMag (p.delayFilter[0], 200.0, kReturnsRate), std::sqrt (0.5), 1.0e-9);
        EXPECT_NEAR (returnsMag (p.delayFilter[0], 24000.0, kReturnsRate), 1.0, 1.0e-9);
        EXPECT_NEAR (returnsMag (p.delayFilter[1], c.lowPassHz, kReturnsRate), std::sqrt (0.5), 1.0e-9);
        EXPECT_NEAR (returnsMag (p.delayFilter[1], 0.0, kReturnsRate), 1.0, 1.0e-12);
        EXPECT_EQ (std::memcmp (&p.delayFilter[1], &p.delayFilter[2], sizeof (p.delayFilter[1])), 0);
    }

    // A repeat's level: the high-pass once and the low-pass twice, so the top falls twice as steeply.
    EXPECT_NEAR (DeviceChain::delayPassDb (5000.0, 0.5, kReturnsRate), 2.0 * 20.0 * std::log10 (std::sqrt (0.5)), 0.01);
    const double top = DeviceChain::delayPassDb (10000.0, 0.5, kReturnsRate) - DeviceChain::delayPassDb (20000.0, 0.5, kReturnsRate);
    const double bottom = DeviceChain::delayPassDb (100.0, 0.5, kReturnsRate) - DeviceChain::delayPassDb (50.0, 0.5, kReturnsRate);
    EXPECT_GT (top, 18.0);
    EXPECT_GT (bottom, 10.0);
    EXPECT_LT (bottom, top);
    EXPECT_NEAR (DeviceChain::delayPassDb (1000.0, 0.5, kReturnsRate), 0.0, 0.3);
    EXPECT_EQ (DeviceChain::delayPassDb (1000.0, 0.5, 0.0), DeviceChain::delayPassDb (1000.0, 0.5, 48000.0));
}

TEST (DawChainReturnsDesign, ImpulseResponseModesAndKeys)
{
    struct Case { juce::var ir; const char* mode; };
    const Case cases[] = {
        { juce::var (1), "hall" }, { juce::var ("1"), "hall" }, { juce::var ("0"), "room" }, { juce::var ("2"), "plate" },
        { juce::var (2), "plate" }, { juce::var ("plate"), "plate" }, { juce::var ("12a"), "12a" }, { juce::var (""), "hall" },
        { juce::var(), "hall" }, { juce::var ("  room "), "room" }, { juce::var (0.0), "room" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceChain::irModeFrom (c.ir), juce::String (c.mode)) << c.ir.toString();

    // The key: the mode's hash, then the rounded settings, 32-bit; never 0.
    std::uint32_t h = returnsTextHash ("hall");
    h = 31u * h + 2000u;
    h = 31u * h + 500u;
    h = 31u * h + 100u;
    EXPECT_EQ (DeviceChain::irHash ("hall", 2.0, 0.5, 10.0), (int) h);
    EXPECT_EQ (DeviceChain::irHash ("hall", 2.0, 0.5, 10.0), DeviceChain::irHash ("hall", 2.0001, 0.5002, 10.04));
    EXPECT_NE (DeviceChain::irHash ("hall", 2.0, 0.5, 10.0), DeviceChain::irHash ("hallx", 2.0, 0.5, 10.0));

    // A key of 0 or 1 becomes 1: an empty mode with zero settings hashes to 0, one tenth of a
    // millisecond of pre-delay to 1.
    EXPECT_EQ (DeviceChain::irHash ({}, 0.0, 0.0, 0.0), 1);
    EXPECT_EQ (DeviceChain::irHash ({}, 0.0, 0.0, 0.1), 1);
    EXPECT_EQ (DeviceChain::irHash ({}, 0.0, 0.0, 0.2), 2);
}

TEST (DawChainReturnsDesign, TheParserReadsEveryReturnItemIntoItsSlot)
{
    const auto s = returnsParse (R"({"entries": [
        {"type": "return_delay", "delay_ms": 10, "feedback": 2, "tone": 0, "ping_pong": 1},
        {"type": "send_return", "send_db": -6, "return_entries": [{"type": "return_reverb", "decay_s": 3}, {"type": "return_delay", "mix": 0.3},
                                                                    {"type": "gain", "gain_db": -6, "mix": 0.3}]},
        {"type": "send_return", "return_entries": [{"type": "gain", "gain_db": -6}]},
        {"type": "return_convolution", "ir": 2},
        {"type": "return_reverb", "enabled": false},
        {"type": "send_return", "return_entries": [{"type": "return_reverb"}]}]})");

    ASSERT_EQ (s->returnCount, 5);

    const auto& inlineDelay = s->returns[0];
    EXPECT_TRUE (inlineDelay.hasDelay);
    EXPECT_DOUBLE_EQ (inlineDelay.delay, 960.0);
    EXPECT_EQ (inlineDelay.feedback, 0.85f);
    EXPECT_TRUE (inlineDelay.pingPong);
    EXPECT_NEAR (returnsMag (inlineDelay.delayFilter[1], 1250.0, kReturnsRate), std::sqrt (0.5), 1.0e-9);

    const auto& send = s->returns[1];
    EXPECT_TRUE (send.isSend);
    EXPECT_TRUE (send.hasReverb && send.hasDelay);
    EXPECT_EQ (send.mix, 0.3f);
    EXPECT_NEAR (send.sendGain, std::pow (10.0, -6.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (send.returnGain, std::pow (10.0, -6.0 / 20.0), 1.0e-6);
    EXPECT_DOUBLE_EQ (send.delay, 12000.0);
    EXPECT_NEAR (send.reverbTailSamples, 3.0 * returnsRatio (kLowRatios, 3.0) * 48000.0 + 1272, 1.0);

    // The gain-only send took no slot; the convolution names the plate response.
    const auto& conv = s->returns[2];
    EXPECT_TRUE (conv.hasConvolution);
    EXPECT_EQ (conv.irKey, DeviceChain::irHash ("plate", 2.0, 0.5, 10.0));

    // A disabled reverb keeps its slot and its kind (so that later reverbs keep their numbers).
    EXPECT_FALSE (s->returns[3].present);
    EXPECT_TRUE (s->returns[3].hasReverb);
    const auto targets = DeviceChain::liveTargetsOf (*s);
    EXPECT_TRUE (targets.contains ("return_reverb.decay_s"));
    EXPECT_FALSE (targets.contains ("return_reverb#1.decay_s"));
    EXPECT_TRUE (targets.contains ("return_reverb#2.decay_s"));
}

TEST (DawChainReturnsDesign, LiveWritesRedesignWithoutAllocating)
{
    DeviceChain engine;
    engine.prepare (kReturnsRate, 2, 512, false);
    engine.applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "return_reverb"}, {"type": "return_delay"}]})"), true);
    engine.setProcessed (true);

    const juce::String decay ("return_reverb.decay_s"), preDelay ("return_reverb.pre_delay_ms"), tone ("return_reverb.tone"),
                       delayMs ("return_delay.delay_ms"), delayTone ("return_delay.tone");
    bool ok = true;
    {
        qtest::ScopedAllocationCount count;
        ok = engine.setLiveParam (decay, 5.0f) && engine.setLiveParam (preDelay, 0.0f) && engine.setLiveParam (tone, 0.0f)
             && engine.setLiveParam (delayMs, 500.0f) && engine.setLiveParam (delayTone, 0.0f);
        EXPECT_EQ (count.get(), 0);
    }
    EXPECT_TRUE (ok);

    const auto& reverb = engine.live().returns[0];
    EXPECT_NEAR (reverb.reverbTailSamples, 5.0 * 1.06 * 48000.0 + 312, 1.0);
    EXPECT_LT (returnsDb (reverb.outEq[4], 12000.0, kReturnsRate), -15.0);   // tone 0: the darkest shelf
    EXPECT_NEAR (returnsDb (reverb.outEq[5], 20.0, kReturnsRate), 2.14, 0.1);
    const double t = reverb.lineLen[0] / kReturnsRate;
    const auto& s0 = reverb.lineFilter[0];
    EXPECT_NEAR (-60.0 * t / (20.0 * std::log10 ((s0.b0 + s0.b1 + s0.b2) / (1.0 + s0.a1 + s0.a2))), 5.0 * 1.06, 1.0e-9);

    const auto& delay = engine.live().returns[1];
    EXPECT_DOUBLE_EQ (delay.delay, 24000.0);   // the tone write kept the length
    EXPECT_NEAR (returnsMag (delay.delayFilter[2], 1250.0, kReturnsRate), std::sqrt (0.5), 1.0e-9);
}
