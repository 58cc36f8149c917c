// The delay and reverb returns on rendered samples: echoes at their time and their feedback,
// ping-pong, mono buffers, sends turned down, slots that keep or lose their tails, the reverb's
// decay against its design, the insert's mix ramp, and the readers that fill the slots.
#include "tests/daw/TimeDevicesTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    // The tests write many times as plain sample counts that hold at 48000 Hz, such as 12000
    // samples for 250 ms, so a different rate here would break them.
    constexpr double kTdRate = timedev_test::kRate;

    std::unique_ptr<DeviceChain> tdEngine (int block = 256)   { return timedev_test::makeEngine ({}, block); }

    // A test gives its first chain with fresh left true, and passes false when it swaps chains
    // mid-run to see which tails carry over.
    void tdApply (DeviceChain& engine, const juce::String& json, bool fresh = true)
    {
        engine.applyDeviceChain (juce::JSON::parse (json), fresh);
    }

    /** Runs the whole input through the engine in blocks, from `start` on; answers the output. */
    juce::AudioBuffer<float> tdRun (DeviceChain& engine, const juce::AudioBuffer<float>& input, int block = 256,
                                    std::int64_t start = 0)
    {
        // The output starts as a copy of the input because the engine works in place; the caller's
        // buffer stays unchanged, so a test can use it again.
        juce::AudioBuffer<float> out (input);

        for (int at = 0; at < out.getNumSamples(); at += block)
        {
            // The last block may be short: 24000 samples in blocks of 256 end with one of 192.
            const int n = std::min (block, out.getNumSamples() - at);
            // The view refers to the memory of out and holds no samples of its own, so what
            // runBlock writes lands directly in the result.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), at, n);
            // The position counts on across calls. A test that makes a second run passes the total
            // length run so far as start, for example 4800 after a first run of 4800 samples, so
            // the engine sees no jump.
            timedev_test::runBlock (engine, view, start + at);
        }

        return out;
    }

    // With a value of 0 this is plain silence, which the tests use to listen to what is still
    // ringing in a slot.
    juce::AudioBuffer<float> tdImpulse (int channels, int length, int at = 0, float value = 1.0f)
    {
        juce::AudioBuffer<float> b (channels, length);
        b.clear();

        for (int c = 0; c < channels; ++c)
            b.setSample (c, at, value);

        return b;
    }

    /** A Hann-windowed sine burst starting at `at`. */
    juce::AudioBuffer<float> tdBurst (int length, int at, int burst, double hz)
    {
        // The caller must leave room for the whole burst: at + burst may not pass length, as the
        // writes below are not clamped.
        juce::AudioBuffer<float> b (2, length);
        b.clear();

        for (int i = 0; i < burst; ++i)
        {
            // The window rises from 0 to 1 and falls back, so the burst has no hard edges and its
            // energy stays close to hz. With the factor 0.5 below, peaks stay within 0.5.
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / burst);
            const auto v = (float) (0.5 * w * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / kTdRate));
            b.setSample (0, at + i, v);
            b.setSample (1, at + i, v);
        }

        return b;
    }

    // The sum of squares over [from, to), not divided by the length, so values compare directly
    // between windows of different sizes. The range is cut to the buffer, and an empty one gives
    // 0.
    double tdEnergy (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        double e = 0.0;

        for (int i = std::max (from, 0); i < std::min (to, b.getNumSamples()); ++i)
            e += (double) b.getSample (channel, i) * b.getSample (channel, i);

        return e;
    }

    float tdPeak (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        // Both ends are clamped first, since getMagnitude needs a range inside the buffer; a
        // window that lies wholly outside gives 0.
        from = std::max (from, 0);
        to = std::min (to, b.getNumSamples());
        return to > from ? b.getMagnitude (channel, from, to - from) : 0.0f;
    }

    int tdArgMax (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        // The first index is read before any clamping, so from must be a valid sample. The
        // comparison is strict, so the earliest of equal peaks wins. Callers pass 1 to step over
        // the dry impulse at sample 0.
        int best = from;

        for (int i = std::max (from, 0); i < std::min (to, b.getNumSamples()); ++i)
            if (std::abs (b.getSample (channel, i)) > std::abs (b.getSample (channel, best)))
                best = i;

        return best;
    }

    /** The decay time of an impulse response in an octave band: band-passed, backward
        integrated, the slope of its fall from -5 to -35 dB extended to 60 dB. */
    double tdBandT60 (const juce::AudioBuffer<float>& response, int channel, double hz)
    {
        const auto section = DeviceChain::makeBiquadD (7, kTdRate, hz, 1.414, 0.0);
        std::vector<double> band ((size_t) response.getNumSamples());
        double z1 = 0.0, z2 = 0.0;

        // The same section runs twice, the second pass over the result of the first, for steeper
        // band edges. The state is cleared between passes so that the end of the first does not
        // leak into the start of the second.
        for (int pass = 0; pass < 2; ++pass)
        {
            z1 = z2 = 0.0;

            for (int i = 0; i < response.getNumSamples(); ++i)
            {
                const double x = pass == 0 ? response.getSample (channel, i) : band[(size_t) i];
                const double y = section.b0 * x + z1;
                z1 = section.b1 * x - section.a1 * y + z2;
                z2 = section.b2 * x - section.a2 * y;
                band[(size_t) i] = y;
            }
        }

        std::vector<double> edc (band.size());
        double sum = 0.0;

        // Summing from the end gives, at each index, the energy still to come, a curve that can't
        // rise and is far smoother than the response itself. The test i-- > 0 lets the unsigned
        // index reach 0 without wrapping.
        for (size_t i = band.size(); i-- > 0;)
        {
            sum += band[i] * band[i];
            edc[i] = sum;
        }

        const double total = edc[0];
        int i5 = -1, i35 = -1;

        for (size_t i = 0; i < edc.size(); ++i)
        {
            // The small addend keeps the logarithm finite where no energy is left. For a fully
            // silent response the division gives NaN, both comparisons below fail, and the
            // function answers -1.
            const double db = 10.0 * std::log10 (edc[i] / total + 1.0e-30);

            // The fit begins 5 dB down, so the direct sound and the uneven start of the response
            // do not tilt the line.
            if (i5 < 0 && db <= -5.0)
                i5 = (int) i;

            if (i35 < 0 && db <= -35.0)
            {
                i35 = (int) i;
                break;
            }
        }

        // Without a fall through both levels there is no slope to measure. The -1 can't be
        // mistaken for a decay time, and a comparison with a positive expected time fails.
        if (i5 < 0 || i35 <= i5)
            return -1.0;

        // A least-squares line through the curve between the two points.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const int count = i35 - i5 + 1;

        for (int i = i5; i <= i35; ++i)
        {
            // The time axis is in seconds, so the slope comes out in dB per second.
            const double x = i / kTdRate, y = 10.0 * std::log10 (edc[(size_t) i] / total);
            sx += x; sy += y; sxx += x * x; sxy += x * y;
        }

        const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        // The slope is negative: a fall of 30 dB per second gives -60 / -30 = 2 s.
        return -60.0 / slope;
    }
}

//==============================================================================
TEST (DawTimeDevicesReturns, ReadersFillTheSlotsAndTheirKinds)
{
    DeviceChain engine;
    engine.prepare (kTdRate, 2, 256, false);

    // The chain is read into a state of its own and not applied, so each case looks at what the
    // reader produced without running any audio.
    auto parse = [&engine] (const juce::String& json)
    {
        auto state = std::make_unique<DeviceChain::ChainState>();
        engine.parseChain (juce::JSON::parse (json), *state);
        return state;
    };

    // Reverb and delay in one send slot; the last item's mix wins.
    auto both = parse (R"({"entries": [{"type": "send_return", "send_db": -6,
                          "return_entries": [{"type": "return_reverb"}, {"type": "return_delay", "mix": 0.3}]}]})");
    // Two return devices inside one send share a slot, so the count is 1 and not 2.
    ASSERT_EQ (both->returnCount, 1);
    EXPECT_TRUE (both->returns[0].hasReverb && both->returns[0].hasDelay && both->returns[0].isSend);
    EXPECT_FLOAT_EQ (both->returns[0].mix, 0.3f);
    // The decibels become a linear gain: -6 dB is about 0.501.
    EXPECT_NEAR (both->returns[0].sendGain, std::pow (10.0, -6.0 / 20.0), 1e-6);
    EXPECT_EQ (both->stepCount, 0) << "a send makes no step";

    // A send that names no return device takes no slot.
    EXPECT_EQ (parse (R"({"entries": [{"type": "send_return", "return_entries": [{"type": "gain", "gain_db": -6}]}]})")->returnCount, 0);

    // A fourth in-line return is left out and has no step.
    auto four = parse (R"({"entries": [{"type": "return_delay"}, {"type": "return_reverb"}, {"type": "return_delay"}, {"type": "return_reverb"}]})");
    EXPECT_EQ (four->returnCount, 3);
    EXPECT_EQ (four->inlineReturnCount, 3);
    EXPECT_EQ (four->stepCount, 3);

    // The response characters.
    struct IrCase { juce::var ir; const char* mode; };
    // The number 0 gives room and 2 gives plate, while the text "7" comes out as hall. A name such
    // as cathedral is handed back as it stands.
    const IrCase irCases[] = { { juce::var (2), "plate" }, { juce::var (""), "hall" }, { juce::var (0), "room" },
                               { juce::var ("7"), "hall" }, { juce::var ("cathedral"), "cathedral" } };

    for (const auto& c : irCases)
        EXPECT_EQ (DeviceChain::irModeFrom (c.ir), juce::String (c.mode));
}

TEST (DawTimeDevicesReturns, GenerationsGrowOnlyWhenTheKindsChange)
{
    auto engine = tdEngine();
    tdApply (*engine, R"({"entries": [{"type": "return_reverb", "decay_s": 3}]})");
    // The generation is kept as a plain number here, to be compared after the later changes of
    // chain.
    const int reverbGeneration = engine->live().returns[0].identity;

    // A burst through the reverb, then the same chain again: nothing is cleared.
    auto out = tdRun (*engine, tdBurst (24000, 0, 480, 1000.0));
    // Without a tail at this point, the checks for a kept or cleared tail below would prove
    // nothing.
    ASSERT_GT (tdEnergy (out, 0, 12000, 24000), 0.0);
    tdApply (*engine, R"({"entries": [{"type": "return_reverb", "decay_s": 3}]})", false);
    EXPECT_EQ (engine->live().returns[0].identity, reverbGeneration);
    // Silence goes in from position 24000, right where the burst's run ended, so whatever comes
    // out was already in the slot.
    auto later = tdRun (*engine, tdImpulse (2, 4800, 0, 0.0f), 256, 24000);
    EXPECT_GT (tdEnergy (later, 0, 0, 4800), 1.0e-6) << "the tail rings on";

    // The reverb becomes a delay: kind 2 -> 1, a new generation, and the tail is gone.
    tdApply (*engine, R"({"entries": [{"type": "return_delay", "delay_ms": 40}]})", false);
    EXPECT_EQ (engine->returnKinds[0], 1);
    EXPECT_EQ (engine->live().returns[0].identity, reverbGeneration + 1);
    auto cleared = tdRun (*engine, tdImpulse (2, 4800, 0, 0.0f), 256, 28800);
    // Exact zero is expected: silence into a cleared slot leaves nothing, not even a faint
    // remainder.
    EXPECT_EQ (cleared.getMagnitude (0, 0, 4800), 0.0f);
    EXPECT_EQ (engine->wetRingsHoldingSound(), 0);
}

TEST (DawTimeDevicesReturns, AnImpulseComesBackOnceAtTheDelayTime)
{
    auto engine = tdEngine();
    tdApply (*engine, R"({"entries": [{"type": "return_delay", "delay_ms": 250, "feedback": 0}]})");
    const auto out = tdRun (*engine, tdImpulse (2, 48000, 0));
    const int delay = 12000;
    // The delay time is modulated by up to 1.4 ms, which is 67.2 samples, so the echo may peak
    // anywhere from about 11933 to 12067.
    const double depth = 1.4 * kTdRate / 1000.0;

    const int at = tdArgMax (out, 0, 1, 48000);
    EXPECT_GE (at, delay - depth);
    EXPECT_LE (at, delay + depth);

    // One echo: all of the energy is there, and it is the filtered impulse at the wet gain.
    const double echo = tdEnergy (out, 0, delay - 200, delay + 4000);
    EXPECT_GT (echo, 0.0);
    EXPECT_LT (tdEnergy (out, 0, delay + 4000, 48000), echo * 1.0e-6);

    // The expected energy is worked out apart from the engine: the delay's own filter design is
    // run here on a unit impulse, through its three sections in series.
    DeviceChain::SendReturnParams reference;
    DeviceChain::designDelay (reference, 250.0, kTdRate);
    double filteredEnergy = 0.0, z[3][2] {};

    for (int i = 0; i < 8000; ++i)
    {
        double y = i == 0 ? 1.0 : 0.0;

        for (int k = 0; k < 3; ++k)
        {
            const auto& s = reference.delayFilter[k];
            const double o = s.b0 * y + z[k][0];
            z[k][0] = s.b1 * y - s.a1 * o + z[k][1];
            z[k][1] = s.b2 * y - s.a2 * o;
            y = o;
        }

        filteredEnergy += y * y;
    }

    // Energy goes with the square of the gain, so the wet gain enters twice: the echo should hold
    // about 0.49 of the filtered energy.
    EXPECT_NEAR (echo / (filteredEnergy * 0.69984 * 0.69984), 1.0, 0.05);
}

TEST (DawTimeDevicesReturns, EachRepeatIsTheFeedbackTimesTheOneBefore)
{
    struct Case { double feedback, tone; };

    for (const auto& c : { Case { 0.5, 0.5 }, Case { 0.8, 0.2 }, Case { 0.3, 1.0 } })
    {
        auto engine = tdEngine();
        tdApply (*engine, juce::String (R"({"entries": [{"type": "return_delay", "delay_ms": 300, "feedback": )") + juce::String (c.feedback)
                              + R"(, "tone": )" + juce::String (c.tone) + "}]}");
        // The burst lasts 20 ms, or 20 cycles of 1 kHz, narrow enough in frequency for the
        // filter's gain at 1 kHz to stand for the whole burst.
        const int delay = 14400, burst = 960;
        const auto out = tdRun (*engine, tdBurst (4 * delay + 4000, 0, burst, 1000.0));
        // Each trip round the loop multiplies by the feedback and by the tone filter's gain. If
        // the filter took 1 dB at 1 kHz, a feedback of 0.5 would give about 0.446 per repeat.
        const double perPass = c.feedback * std::pow (10.0, DeviceChain::delayPassDb (1000.0, c.tone, kTdRate) / 20.0);

        float peaks[3];

        // The dry burst at k = 0 is left out because it has not been through the wet path.
        // Comparing echoes with each other also cancels the wet gain, which all three share.
        for (int k = 1; k <= 3; ++k)
            peaks[k - 1] = tdPeak (out, 0, k * delay - 200, k * delay + burst + 200);

        EXPECT_NEAR (peaks[1] / peaks[0], perPass, perPass * 0.03) << c.feedback;
        EXPECT_NEAR (peaks[2] / peaks[1], perPass, perPass * 0.03) << c.feedback;
    }
}

TEST (DawTimeDevicesReturns, PingPongEntersLeftAndAlternates)
{
    auto engine = tdEngine();
    tdApply (*engine, R"({"entries": [{"type": "return_delay", "delay_ms": 100, "feedback": 0.6, "ping_pong": 1}]})");
    const int delay = 4800;
    const auto out = tdRun (*engine, tdImpulse (2, 5 * delay, 0));

    // The impulse is on both inputs, yet odd repeats must be on the left and even ones on the
    // right: 4800 left, 9600 right. The length of five delays keeps the fourth window inside the
    // buffer.
    for (int k = 1; k <= 4; ++k)
    {
        const double left = tdEnergy (out, 0, k * delay - 200, k * delay + 2000);
        const double right = tdEnergy (out, 1, k * delay - 200, k * delay + 2000);
        const bool onLeft = k % 2 == 1;
        EXPECT_GT (onLeft ? left : right, 1.0e-6) << "repeat " << k;
        EXPECT_LT (onLeft ? right : left, 1.0e-12) << "repeat " << k;
    }
}

TEST (DawTimeDevicesReturns, MonoBuffersRunOneChannelWithTheRightInputCopied)
{
    // With the same signal on both sides, the mono delay is the stereo delay's left line, and
    // the mono reverb (its right input a copy of the left) is the stereo reverb's left output.
    for (const char* chain : { R"({"entries": [{"type": "return_delay", "delay_ms": 60, "feedback": 0.4}]})",
                               R"({"entries": [{"type": "return_reverb", "decay_s": 1.2}]})" })
    {
        auto stereoEngine = tdEngine(), monoEngine = tdEngine();
        tdApply (*stereoEngine, chain);
        tdApply (*monoEngine, chain);

        auto burst = tdBurst (24000, 100, 480, 700.0);
        juce::AudioBuffer<float> mono (1, burst.getNumSamples());
        mono.copyFrom (0, 0, burst, 0, 0, burst.getNumSamples());

        const auto stereoOut = tdRun (*stereoEngine, burst);
        const auto monoOut = tdRun (*monoEngine, mono);

        ASSERT_EQ (monoOut.getNumChannels(), 1);
        // The burst ends at sample 580, so sound from 3000 on is wet. This makes sure that the
        // comparison below covers more than the dry signal.
        ASSERT_GT (tdEnergy (monoOut, 0, 3000, 24000), 1.0e-6) << chain;

        // The samples must match exactly. Differences are counted so that a mismatch gives one
        // failure and not thousands.
        int differing = 0;

        for (int i = 0; i < monoOut.getNumSamples(); ++i)
            differing += monoOut.getSample (0, i) != stereoOut.getSample (0, i) ? 1 : 0;

        EXPECT_EQ (differing, 0) << chain;
    }
}

TEST (DawTimeDevicesReturns, ASendTurnedDownKeepsItsTailAndTakesNothingNew)
{
    auto engine = tdEngine();
    const char* loud = R"({"entries": [{"type": "send_return", "send_db": 0, "return_entries": [{"type": "return_delay", "delay_ms": 300, "feedback": 0}]}]})";
    const char* silent = R"({"entries": [{"type": "send_return", "send_db": -400, "return_entries": [{"type": "return_delay", "delay_ms": 300, "feedback": 0}]}]})";
    tdApply (*engine, loud);

    // A burst, then the send goes silent before its echo; a second burst later.
    const int delay = 14400;
    // This run stops after 4800 samples, well before the echo at 14400, so the burst is still
    // inside the delay when the send is turned down.
    auto first = tdRun (*engine, tdBurst (4800, 0, 960, 1000.0));
    tdApply (*engine, silent, false);
    // The second burst sits at sample 4800 of this run, which is position 9600 overall, after the
    // send went silent.
    auto rest = tdRun (*engine, tdBurst (48000, 4800, 960, 1000.0), 256, 4800);

    // The output is dry plus wet: take the dry away.
    auto dry = tdBurst (48000, 4800, 960, 1000.0);
    for (int c = 0; c < 2; ++c)
        rest.addFrom (c, 0, dry, c, 0, 48000, -1.0f);

    // Positions here count from the start of the second run: the first echo is due at 14400 - 4800
    // = 9600, the second burst's would be at 4800 + 14400 = 19200.
    EXPECT_GT (tdPeak (rest, 0, delay - 4800 - 200, delay - 4800 + 1200), 0.05f) << "the first burst's echo";
    EXPECT_LT (tdPeak (rest, 0, 4800 + delay - 200, 4800 + delay + 1200), 1.0e-6f) << "no echo of the second";
    juce::ignoreUnused (first);
}

TEST (DawTimeDevicesReturns, TheLongestModulatedDelayStaysInsideItsRing)
{
    auto engine = tdEngine (512);
    tdApply (*engine, R"({"entries": [{"type": "return_delay", "delay_ms": 2000, "feedback": 0}]})");
    const auto& slot = engine->live().returns[0];
    // What the slot says it needs is checked against the ring as it was allocated, before any
    // audio runs at the longest delay.
    ASSERT_LE (slot.delayRingNeed, engine->wetRings[0].delay.getNumSamples());

    const auto out = tdRun (*engine, tdImpulse (2, 100000, 0), 512);
    const int left = tdArgMax (out, 0, 1, 100000), right = tdArgMax (out, 1, 1, 100000);

    // Read 2 s (and 1 % more on the right) plus the modulation of that moment, 1.4 ms at most;
    // the three filter sections add a few samples.
    const double depth = 1.4 * kTdRate / 1000.0;
    // The sine turns at 0.8796459 radians per second, and t is in samples. At 96000 samples, or 2
    // s, it gives about 66, so the left echo is expected near 96066 and the right one near 97026.
    auto modulationAt = [depth] (double t) { return depth * std::sin (0.8796459 * t / kTdRate); };
    EXPECT_NEAR (left, 96000.0 + modulationAt (96000.0), 8.0);
    EXPECT_NEAR (right, 96960.0 + modulationAt (96960.0), 8.0);
    EXPECT_LT (std::abs (left - 96000), depth + 8.0);
    // A largest sample can be found even in near silence, so this checks that the right side holds
    // a real echo.
    EXPECT_GT (std::abs (out.getSample (1, right)), 0.01f);
}

TEST (DawTimeDevicesReturns, ADelayReplacedByADelayKeepsItsTailByAReverbLosesIt)
{
    struct Case { const char* next; bool keeps; };
    const Case cases[] = {
        { R"({"entries": [{"type": "return_delay", "delay_ms": 200, "feedback": 0.5, "tone": 0.3}]})", true },
        { R"({"entries": [{"type": "return_reverb"}]})", false },
    };

    for (const auto& c : cases)
    {
        auto engine = tdEngine();
        tdApply (*engine, R"({"entries": [{"type": "return_delay", "delay_ms": 200, "feedback": 0.5}]})");
        // Just 2400 samples run here, so the echo due at 9600 is still in the ring when the chain
        // changes; the output itself is not needed.
        tdRun (*engine, tdImpulse (2, 2400, 0));
        tdApply (*engine, c.next, false);
        const auto out = tdRun (*engine, tdImpulse (2, 12000, 0, 0.0f), 256, 2400);

        // The first echo is due 200 ms after the impulse.
        const float echo = tdPeak (out, 0, 9600 - 2400 - 200, 9600 - 2400 + 2000);
        // One comparison serves both cases: an echo must be present when the tail is kept and
        // absent when it is lost. The first case changes the tone but stays a delay, the second
        // changes the kind.
        EXPECT_EQ (echo > 0.01f, c.keeps) << c.next;
    }
}

TEST (DawTimeDevicesReturns, InsertLevelsAndTheirRange)
{
    auto engine = tdEngine();
    tdApply (*engine, R"({"entries": [{"type": "return_delay", "delay_ms": 20}]})");
    juce::AudioBuffer<float> sine (2, 4800);

    for (int i = 0; i < 4800; ++i)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / kTdRate)));

    // The sine lasts 100 ms against a delay of 20 ms, so echoes have come back and the wet level
    // has something to show.
    tdRun (*engine, sine);

    EXPECT_GT (engine->getWetInsertInDb (0), -20.0f);
    EXPECT_GT (engine->getWetInsertWetDb (0), -40.0f);

    // Slot 0 holds the one device. Indexes 1 and 2 are free in-line slots, 3 is past the in-line
    // limit and -1 is below the range; all of them answer the floor of -120 dB.
    for (int i : { 1, 2, 3, -1 })
    {
        EXPECT_EQ (engine->getWetInsertInDb (i), -120.0f) << i;
        EXPECT_EQ (engine->getWetInsertWetDb (i), -120.0f) << i;
    }
}

TEST (DawTimeDevicesReturns, AnInsertBelowFullMixRampsItsMixFromZeroOver30ms)
{
    // A reverb that joins a running chain: its slot is new, so its mix starts from nothing.
    auto engine = tdEngine();
    // A chain has to be in place first, so that the reverb is a change to it and not part of a
    // fresh start.
    tdApply (*engine, R"({"entries": [{"type": "gain"}]})");
    tdApply (*engine, R"({"entries": [{"type": "return_reverb", "mix": 0.5, "pre_delay_ms": 20}]})", false);
    // 1200 samples are 25 ms, which ends before the reverb's first output at 26.5 ms, or sample
    // 1272.
    juce::AudioBuffer<float> level (2, 1200);

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (level.getWritePointer (c), 0.5f, 1200);

    // Before the reverb answers (20 + 6.5 ms of pre-delay), the output is the dry share alone.
    const auto out = tdRun (*engine, level);
    // The ramp's speed is set for a full sweep from 0 to 1 in 30 ms, or 1440 samples, so a mix of
    // 0.5 is reached after 15 ms.
    const double step = 1.0 / (0.03 * kTdRate);

    // The dry share is 1 minus the mix so far. Sample 0 gives 0.5 * (1 - 1/1440), about 0.49965;
    // sample 719 gives 0.5 * (1 - 720/1440) = 0.25, and the later samples stay there.
    for (int i : { 0, 100, 500, 719, 1000, 1199 })
        EXPECT_NEAR (out.getSample (0, i), 0.5 * (1.0 - std::min (0.5, (i + 1) * step)), 1.0e-5) << i;
}

TEST (DawTimeDevicesReturns, TheReverbDecaysAsDesignedInEachBand)
{
    struct Case { double decay, tone; };

    for (const auto& c : { Case { 2.0, 0.5 }, Case { 1.0, 0.8 } })
    {
        auto engine = tdEngine (512);
        tdApply (*engine, juce::String (R"({"entries": [{"type": "return_reverb", "pre_delay_ms": 0, "decay_s": )") + juce::String (c.decay)
                              + R"(, "tone": )" + juce::String (c.tone) + "}]}");
        // Three decay times leave plenty of response beyond the -35 dB point. A short one would
        // bend the backward sum downwards inside the fitted range and make the decay look too
        // fast.
        const int length = (int) (kTdRate * c.decay * 3.0);
        const auto out = tdRun (*engine, tdImpulse (2, length, 0), 512);

        for (double hz : { 250.0, 1000.0, 8000.0 })
        {
            // The design time depends on the band as well as the decay setting, so each frequency
            // has its own target. A target of 2 s accepts 1.7 to 2.3 s.
            const double expected = DeviceChain::reverbT60At (c.decay, c.tone, hz, kTdRate);
            const double measured = tdBandT60 (out, 0, hz);
            EXPECT_NEAR (measured, expected, expected * 0.15) << "decay " << c.decay << " at " << hz << " Hz";
        }
    }
}

TEST (DawTimeDevicesReturns, ReturnsAllocateNothingWhileTheyRun)
{
    auto engine = tdEngine();
    tdApply (*engine, R"({"entries": [{"type": "return_delay", "ping_pong": 1, "feedback": 0.5},
                                       {"type": "send_return", "return_entries": [{"type": "return_reverb"}, {"type": "return_delay"}]}]})");
    auto noise = tdBurst (2560, 0, 2560, 300.0);
    // One run with the first chain comes before the count, so the engine is already running when
    // its chain is changed.
    tdRun (*engine, noise);

    // A change of kinds clears the slot on the audio side, inside the counted blocks.
    tdApply (*engine, R"({"entries": [{"type": "return_reverb"},
                                       {"type": "send_return", "return_entries": [{"type": "return_reverb"}, {"type": "return_delay"}]}]})", false);
    // The buffer is made ahead of the counted scope, as its own allocation would otherwise be
    // added to the engine's.
    juce::AudioBuffer<float> counted (2, 256);
    long allocations = 0;
    {
        const qtest::ScopedAllocationCount count;

        // Twenty blocks reuse the ten blocks of noise twice over, while the position goes on from
        // 2560 without a jump.
        for (int k = 0; k < 20; ++k)
        {
            for (int c = 0; c < 2; ++c)
                counted.copyFrom (c, 0, noise, c, (k % 10) * 256, 256);

            timedev_test::runBlock (*engine, counted, 2560 + 256 * k);
        }

        // The count is taken out before the scope closes and checked outside it, so nothing the
        // test framework allocates is included.
        allocations = count.get();
    }

    EXPECT_EQ (allocations, 0);
}
