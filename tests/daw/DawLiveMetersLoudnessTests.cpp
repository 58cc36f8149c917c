// The live meter's loudness, peaks and statistics: against libebur128 on the same frames,
// its edge cases, and the long-session drift of its running sums.
#include "daw/mixer/LiveMeters.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/LiveMeterFeed.h"
#include "tests/support/SoundFileTools.h"

#include <cmath>
#include <functional>

namespace app_live_meters
{
    using qtest::meters::feed;
    using qtest::audio::joined;

    // Decibels to linear amplitude, not power: -20 dB gives 0.1.
    float db (float decibels)   { return std::pow (10.0f, decibels / 20.0f); }
}

using namespace app_live_meters;

class DawLiveMeters : public qtest::meters::ClockTest {};

TEST_F (DawLiveMeters, LoudnessAgreesWithLibebur128OnTheSameFrames)
{
    if (! qtest::tools::hasLoudnessReference())
    {
        // On CI a missing reference must not pass unnoticed, so it fails there; FAIL returns from
        // the test, and the skip is reached only on other machines.
        if (juce::SystemStats::getEnvironmentVariable ("CI", {}) == "true")
            FAIL() << "the loudness reference (libebur128, libsndfile) is not built";
        GTEST_SKIP() << "the loudness reference (libebur128, libsndfile) is not built";
    }

    using namespace qtest::audio;
    struct Signal
    {
        const char* name;
        // A function rather than a buffer, because the audio has to be made anew for each rate and
        // channel count.
        std::function<juce::AudioBuffer<float> (double rate, int channels)> make;
        double signalSeconds;    // how long the audio holds signal
    };

    // The last signal exercises the gates. Its second passage is 26 dB quieter; the mean of both
    // passages is about 3 dB under the loud one, so the relative gate, 10 LU lower, sits near -13
    // dB and drops the quiet passage. The closing silence falls to the absolute gate.
    const Signal signals[] = {
        { "997 Hz full scale", [] (double r, int c) { return sine (997.0, 1.0f, 6.0, r, c); }, 6.0 },
        { "pink -20 dBFS", [] (double r, int c) { return pink (db (-20.0f), 6.0, r, c, 3); }, 6.0 },
        { "white -30 dBFS", [] (double r, int c) { return noise (db (-30.0f), 6.0, r, c, 4); }, 6.0 },
        { "100 Hz", [] (double r, int c) { return sine (100.0, 0.5f, 6.0, r, c); }, 6.0 },
        { "8 kHz", [] (double r, int c) { return sine (8000.0, 0.5f, 6.0, r, c); }, 6.0 },
        { "program", [] (double r, int c) { return joined ({ pink (0.9f, 20.0, r, c, 5), pink (0.9f * db (-26.0f), 20.0, r, c, 6),
                                                             silence (20.0, r, c) }); }, 40.0 },
    };

    int compared = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int channels : { 2, 1 })
        {
            for (const auto& signal : signals)
            {
                const auto what = juce::String (signal.name) + " at " + juce::String (rate) + " Hz, "
                                  + juce::String (channels) + " channel(s)";
                const auto audio = signal.make (rate, channels);
                // The same file is overwritten for each combination, so the reference must read it
                // before the next pass writes.
                const auto file = home().getChildFile ("reference.wav");
                ASSERT_TRUE (write (file, audio, rate, 32)) << what;

                LiveMeters meter;
                meter.prepare (rate, channels);
                std::vector<juce::int64> positions;
                std::vector<float> momentary, shortTerm;
                const auto second = (juce::int64) rate;
                juce::int64 fed = 0;

                // Each pass starts from the same clock reading, whatever time the one before it
                // reached.
                qtest::meters::clockMs() = 1000;
                feed (meter, audio, fed, [&] (juce::int64 at)
                {
                    // Readings are taken on whole seconds, from 3 s on, when the short-term window
                    // is full, up to the end of the signal. A 6 s signal gives four positions (3,
                    // 4, 5 and 6 s); the program stops at 40 s, before its silence.
                    if (at % second == 0 && at >= 3 * second && at <= (juce::int64) (signal.signalSeconds * rate))
                    {
                        const auto snap = meter.readSnapshot();
                        positions.push_back (at);
                        momentary.push_back (snap.momentaryLufs);
                        shortTerm.push_back (snap.shortTermLufs);
                    }
                });

                // The reference is asked for the very frame positions at which the meter was read,
                // so both windows cover the same audio.
                const auto theirs = qtest::tools::loudnessReferenceAt (file, positions, channels == 1);
                ASSERT_TRUE (theirs.ok) << what;
                // Without a position the loop below would compare nothing and still pass.
                ASSERT_FALSE (positions.empty()) << what;

                for (size_t i = 0; i < positions.size(); ++i)
                {
                    EXPECT_NEAR (momentary[i], theirs.momentary[i], 0.1) << what << ", momentary at " << positions[i];
                    EXPECT_NEAR (shortTerm[i], theirs.shortTerm[i], 0.1) << what << ", short-term at " << positions[i];
                }
                // Read after the whole buffer, so for the program it includes the closing silence
                // that the positions leave out.
                EXPECT_NEAR (meter.readSnapshot().integratedLufs, theirs.lufs, 0.1) << what << ", integrated";
                ++compared;
            }
        }
    }
    // 3 rates x 2 channel counts x 6 signals. It catches a loop that ran short.
    EXPECT_EQ (compared, 36);
}

TEST_F (DawLiveMeters, AFullScaleSineReadsZeroLufsOnTwoChannelsAndThreeDecibelsLessOnOne)
{
    for (const int channels : { 2, 1 })
    {
        LiveMeters meter;
        meter.prepare (48000.0, channels);
        juce::int64 fed = 0;
        feed (meter, qtest::audio::sine (997.0, 1.0f, 2.0, 48000.0, channels), fed);
        const auto snap = meter.readSnapshot();
        // Loudness sums the power of the channels. A full-scale sine has a mean square of 1/2, so
        // two channels make 1, or 0 dB, and one makes 10 log10 (1/2) = -3.01. The peak is not
        // summed and stays at 0 dB on both.
        const double expected = channels == 2 ? 0.0 : -3.0103;
        EXPECT_NEAR (snap.momentaryLufs, expected, 0.05) << channels;
        EXPECT_NEAR (snap.integratedLufs, expected, 0.05) << channels;
        EXPECT_NEAR (snap.peakDb, 0.0, 0.01) << channels;
    }
}

TEST_F (DawLiveMeters, LevelsBalanceAndCorrelationFollowTheChannels)
{
    const double rate = 48000.0;
    // The length comes from the left buffer, so the right one must hold at least as many samples.
    auto stereoOf = [] (const juce::AudioBuffer<float>& left, const juce::AudioBuffer<float>& right)
    {
        juce::AudioBuffer<float> out (2, left.getNumSamples());
        out.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
        out.copyFrom (1, 0, right, 0, 0, left.getNumSamples());
        return out;
    };
    const auto n1 = qtest::audio::noise (0.25f, 1.0, rate, 1, 11);
    const auto n2 = qtest::audio::noise (0.25f, 1.0, rate, 1, 12);
    // Copying an AudioBuffer copies its samples, so the gain leaves n1 as it was for the other
    // cases.
    auto inverted = n1;
    inverted.applyGain (-1.0f);
    auto louder = n1;
    louder.applyGain (2.0f);

    struct Case { const char* name; juce::AudioBuffer<float> audio; float balance, balanceTolerance, correlation, correlationTolerance; };
    // Balance compares powers, so doubling the right amplitude counts four times. Correlation
    // ignores gain and stays at 1 there. Independent noises only come near 0 over a finite
    // stretch, hence their wide tolerance.
    const Case cases[] = {
        { "one-channel buffer on a stereo meter", n1, 0.0f, 0.0f, 1.0f, 1.0e-6f },
        { "L against -L", stereoOf (n1, inverted), 0.0f, 1.0e-6f, -1.0f, 1.0e-6f },
        { "independent noises", stereoOf (n1, n2), 0.0f, 0.05f, 0.0f, 0.05f },
        { "right 6 dB louder", stereoOf (n1, louder), 0.6f, 0.001f, 1.0f, 1.0e-6f },    // (4 - 1) / (4 + 1)
    };

    for (const auto& c : cases)
    {
        LiveMeters meter;
        meter.prepare (rate, 2);
        juce::int64 fed = 0;
        feed (meter, c.audio, fed);
        const auto snap = meter.readSnapshot();
        EXPECT_NEAR (snap.balance, c.balance, c.balanceTolerance) << c.name;
        EXPECT_NEAR (snap.correlation, c.correlation, c.correlationTolerance) << c.name;
        EXPECT_TRUE (snap.active) << c.name;
    }

    // The dual-mono case reads the same on both sides, 3 dB above the one-channel meter.
    LiveMeters dual, single;
    dual.prepare (rate, 2);
    single.prepare (rate, 1);
    juce::int64 fedDual = 0, fedSingle = 0;
    feed (dual, n1, fedDual);
    feed (single, n1, fedSingle);
    const auto d = dual.readSnapshot(), s = single.readSnapshot();
    EXPECT_FLOAT_EQ (d.rmsDbL, d.rmsDbR);
    EXPECT_FLOAT_EQ (d.peakDbL, d.peakDbR);
    // The same power on two channels doubles the sum: 10 log10 (2) = 3.01 dB.
    EXPECT_NEAR (d.momentaryLufs - s.momentaryLufs, 3.0103, 0.01);
    EXPECT_NEAR (d.rmsDbL, 10.0 * std::log10 (0.25 * 0.25 / 3.0), 0.1) << "uniform noise: a third of the square of its peak";
}

TEST_F (DawLiveMeters, LoudnessEdgeCases)
{
    const double rate = 48000.0;

    {   // Momentary rises over the first 400 ms: the window is divided by its full length.
        LiveMeters meter;
        meter.prepare (rate, 2);
        std::vector<float> readings;
        juce::int64 fed = 0;
        feed (meter, qtest::audio::sine (997.0, 1.0f, 0.6, rate, 2), fed, [&] (juce::int64) { readings.push_back (meter.readSnapshot().momentaryLufs); });
        // 0.6 s at one update every 20 ms. The indices below rest on this: reading i is taken
        // after (i + 1) * 20 ms.
        ASSERT_EQ (readings.size(), 30u);
        // The smallest step is the last one, from 19 to 20 filled parts of the window: 10 log10
        // (20 / 19) = 0.22 dB, still above the 0.1 asked for.
        for (size_t i = 1; i < 20; ++i)
            EXPECT_GT (readings[i], readings[i - 1] + 0.1f) << i;
        EXPECT_NEAR (readings[9], 10.0 * std::log10 (0.5), 0.1) << "half the window after 200 ms";
        for (size_t i = 20; i < readings.size(); ++i)
            EXPECT_NEAR (readings[i], 0.0f, 0.05f) << i;
    }

    {   // Blocks all below -70 LUFS are gated out: integrated -100, momentary still reads.
        LiveMeters meter;
        meter.prepare (rate, 2);
        juce::int64 fed = 0;
        feed (meter, qtest::audio::sine (997.0, db (-75.0f), 2.0, rate, 2), fed);
        const auto snap = meter.readSnapshot();
        // The sine reads -75 LUFS on two channels, so no block passes the absolute gate and
        // integrated stays exactly at its floor. Momentary has no gate.
        EXPECT_EQ (snap.integratedLufs, LiveMeters::Snapshot::silentDb);
        EXPECT_NEAR (snap.momentaryLufs, -75.0f, 0.1f);
    }

    {   // A gating block of exactly -70 LUFS counts; one above +5 LUFS lands in the top bin.
        // The extra 0.0005 dB lifts the lower sine just over the gate, to -69.9995, so rounding
        // cannot drop it. The upper one has to read 8, not the +5 where the bins end.
        for (const float level : { -70.0f, 8.0f })
        {
            LiveMeters meter;
            meter.prepare (rate, 2);
            juce::int64 fed = 0;
            // A dc step would be taken out by the high pass: a 997 Hz sine at the level needed.
            feed (meter, qtest::audio::sine (997.0, db (level + 0.0005f), 2.0, rate, 2), fed);
            EXPECT_NEAR (meter.readSnapshot().integratedLufs, level, 0.05f) << level;
        }
    }

    {   // Long silence: later blocks are skipped, the meter turns inactive 250 ms after the
        // last measured block, momentary falls to -100, short-term and integrated are kept.
        LiveMeters meter;
        meter.prepare (rate, 2);
        juce::int64 fed = 0;
        feed (meter, qtest::audio::pink (0.5f, 3.0, rate, 2, 9), fed);
        const auto loud = meter.readSnapshot();
        feed (meter, qtest::audio::silence (3.0 + 8192.0 / rate + 0.02, rate, 2), fed);
        // Taken after 3 s of silence plus 8192 frames and one 20 ms update, about 3.19 s in all.
        // The meter is still active here, and the count must not grow from now on.
        const auto measuredBefore = meter.getSamplesMeasured();
        const auto atSilence = meter.readSnapshot();
        EXPECT_TRUE (atSilence.active);

        std::vector<LiveMeters::Snapshot> later;
        feed (meter, qtest::audio::silence (1.0, rate, 2), fed, [&] (juce::int64) { later.push_back (meter.readSnapshot()); });
        EXPECT_EQ (meter.getSamplesMeasured(), measuredBefore) << "silent blocks past the window are skipped";

        // The last measured block began 40 ms before the first of these updates, which come
        // 20 ms apart: 11 of them lie within 250 ms of it.
        for (size_t i = 0; i < later.size(); ++i)
            EXPECT_EQ (later[i].active, i < 11) << i;
        const auto& rest = later.back();
        EXPECT_EQ (rest.momentaryLufs, LiveMeters::Snapshot::silentDb);
        // Compared exactly: with no new blocks measured, short-term and integrated must not move
        // at all, whereas momentary drops to its floor.
        EXPECT_EQ (rest.shortTermLufs, atSilence.shortTermLufs);
        EXPECT_EQ (rest.integratedLufs, atSilence.integratedLufs);
        // The tolerance leaves room for gating blocks that straddle the end of the sound: they
        // hold part silence, yet may pass the gate and pull the mean down a little.
        EXPECT_NEAR (rest.integratedLufs, loud.integratedLufs, 0.5f) << "silence is gated out";
        EXPECT_LT (rest.peakDb, -90.0f) << "the peaks decay while inactive";
    }

    {   // A step over full scale on both channels counts once.
        LiveMeters meter;
        meter.prepare (rate, 2);
        juce::AudioBuffer<float> click (2, 64);
        click.clear();
        click.setSample (0, 30, 1.05f);
        click.setSample (1, 30, 1.05f);
        juce::int64 fed = 0;
        feed (meter, click, fed);
        // Publishes the 64 frames explicitly, since they are far fewer than the 960 that make up a
        // 20 ms update.
        meter.updateSnapshot();
        const auto snap = meter.readSnapshot();
        // A lone sample of 1.05 on both channels: one step (the one ending on it) exceeds
        // full scale on each; the spline after it stays below.
        EXPECT_EQ (snap.overs, 1);
        EXPECT_NEAR (snap.truePeakDbL, 20.0 * std::log10 (1.05), 0.001);
        EXPECT_NEAR (snap.truePeakDbR, 20.0 * std::log10 (1.05), 0.001);
    }

    {   // A second prepare at another rate clears the readings.
        LiveMeters meter;
        meter.prepare (rate, 2);
        juce::int64 fed = 0;
        feed (meter, qtest::audio::pink (0.5f, 1.0, rate, 2, 10), fed);
        // Makes sure there is a reading to clear; otherwise the checks after the second prepare
        // would prove nothing.
        ASSERT_GT (meter.readSnapshot().integratedLufs, -40.0f);
        meter.prepare (44100.0, 2);
        // Read with no update in between, so prepare itself has to leave a cleared snapshot
        // behind.
        const auto snap = meter.readSnapshot();
        EXPECT_EQ (snap.integratedLufs, LiveMeters::Snapshot::silentDb);
        EXPECT_EQ (snap.shortTermLufs, LiveMeters::Snapshot::silentDb);
        EXPECT_EQ (snap.peakDb, LiveMeters::Snapshot::silentDb);
        EXPECT_EQ (snap.rmsDbL, LiveMeters::Snapshot::silentDb);
        EXPECT_EQ (snap.overs, 0);
        EXPECT_FALSE (snap.active);
        EXPECT_EQ (meter.integratedLufsDb(), LiveMeters::Snapshot::silentDb);
    }
}

TEST_F (DawLiveMeters, IntegratedLoudnessHeldThroughRestFollowsTheNextAudio)
{
    // 3 s of a sine at -20 LUFS, a second of nothing fed while the drain keeps updating,
    // then 3 s at -10 LUFS: integrated reads -20 throughout the rest, then the gated mean
    // of both (10 log10 of the mean power: -12.6), as soon as the new blocks are measured.
    const double rate = 48000.0;
    LiveMeters meter;
    meter.prepare (rate, 2);
    juce::int64 fed = 0;
    feed (meter, qtest::audio::sine (997.0, db (-20.0f), 3.0, rate, 2), fed);
    EXPECT_NEAR (meter.readSnapshot().integratedLufs, -20.0f, 0.05f);

    for (int i = 0; i < 50; ++i)
    {
        meter.updateSnapshot();
        // Repeated updates without new audio must neither add blocks to the integrated value nor
        // let it decay.
        EXPECT_NEAR (meter.integratedLufsDb(), -20.0, 0.05) << i;
    }

    std::vector<float> rising;
    feed (meter, qtest::audio::sine (997.0, db (-10.0f), 3.0, rate, 2), fed,
          [&] (juce::int64) { rising.push_back (meter.readSnapshot().integratedLufs); });
    ASSERT_GT (rising.size(), 100u);
    // The middle reading comes about 1.5 s into the louder part: (3 * 0.01 + 1.5 * 0.1) / 4.5 =
    // 0.04, or -14 LUFS, well clear of -19.
    EXPECT_GT (rising[rising.size() / 2], -19.0f) << "the louder blocks count while they come";
    // Both halves count because the relative gate lies 10 LU under the mean, near -22.6, and the
    // -20 LUFS blocks stay above it.
    EXPECT_NEAR (rising.back(), 10.0 * std::log10 ((0.01 + 0.1) / 2.0), 0.3);
}

TEST_F (DawLiveMeters, MeasuringAllocatesNothingAfterPrepare)
{
    LiveMeters meter;
    meter.prepare (48000.0, 2);
    // Built before the count starts, as making the buffer allocates. The short feed below also
    // runs uncounted, so anything set up on first use is already in place.
    const auto audio = qtest::audio::pink (0.5f, 2.0, 48000.0, 2, 13);
    juce::int64 fed = 0;
    feed (meter, qtest::audio::pink (0.5f, 0.1, 48000.0, 2, 14), fed);

    qtest::ScopedAllocationCount count;
    feed (meter, audio, fed);
    EXPECT_EQ (count.get(), 0);
}

TEST_F (DawLiveMeters, AnHourOfNoiseLeavesNoResidueInTheLoudnessSums)
{
    const double rate = 48000.0;
    LiveMeters meter;
    meter.prepare (rate, 2);
    meter.setSpectrumEvery (1000);   // the loudness path is what an hour tests

    // Full-scale noise, fed in large blocks as fast as it goes.
    const auto noise = qtest::audio::noise (1.0f, 10.0, rate, 2, 21);
    juce::int64 fed = 0;
    // 360 passes of the same 10 s buffer make 3600 s. Each pass goes in as a single block, with no
    // callback.
    for (int i = 0; i < 360; ++i)
        feed (meter, noise, fed, {}, noise.getNumSamples());

    // Shows that the sums were loaded before the silence has to empty them.
    ASSERT_GT (meter.readSnapshot().shortTermLufs, -10.0f);

    std::vector<LiveMeters::Snapshot> later;
    // 3.2 s outlasts the 3 s short-term window, so by the last update both windows hold nothing
    // but zeros.
    feed (meter, qtest::audio::silence (3.2, rate, 2), fed, [&] (juce::int64) { later.push_back (meter.readSnapshot()); });
    // The meter must still be active: the floor readings below then come from sums that really
    // emptied, not from a meter that has gone inactive.
    ASSERT_TRUE (later.back().active);
    // Exact equality, because a rounding remainder left in a running sum could read as a level
    // above the floor.
    EXPECT_EQ (later.back().momentaryLufs, LiveMeters::Snapshot::silentDb);
    EXPECT_EQ (later.back().shortTermLufs, LiveMeters::Snapshot::silentDb);
}
