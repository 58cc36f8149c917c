/*
 * Exercises the time stretcher in three ways: how its modes are named and numbered, the
 * whole-buffer call stretchBufferOffline, and the block-wise route of initialise, then
 * setSpeedAndPitch, then repeated processData. The ratio is output length over input length, so 2
 * doubles the duration, and pitch is a separate shift in semitones. Lengths and frequencies are
 * compared within tolerances. The tests share no stretcher or engine; each makes what it needs.
 */
#include "StretchTestSupport.h"

#include "engine/io/TimeStretcher.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class EngineTimeStretch : public qtest::TempHomeTest {};

TEST_F (EngineTimeStretch, OffersTwoSoundTouchModesByName)
{
    te::Engine engine ("QuorvelStretchModes");

    EXPECT_EQ (te::TimeStretcher::getPossibleModes (engine, true),
               juce::StringArray ({ "SoundTouch (Normal)", "SoundTouch (Better)" }));
    EXPECT_EQ (te::TimeStretcher::getPossibleModes (engine, false), te::TimeStretcher::getPossibleModes (engine, true));
    EXPECT_EQ (te::TimeStretcher::getModeFromName (engine, "SoundTouch (Normal)"), 3);
    EXPECT_EQ (te::TimeStretcher::getModeFromName (engine, "SoundTouch (Better)"), 4);

    // Names are matched exactly: a missing suffix or a different letter case gives disabled, not
    // the nearest mode.
    for (auto* other : { "", "SoundTouch", "soundtouch (better)", "Elastique (Pro)", "Off" })
        EXPECT_EQ (te::TimeStretcher::getModeFromName (engine, other), te::TimeStretcher::disabled) << other;

    EXPECT_FALSE (te::TimeStretcher::canProcessFor (te::TimeStretcher::disabled));
    EXPECT_TRUE (te::TimeStretcher::canProcessFor (te::TimeStretcher::soundtouchNormal));
    EXPECT_TRUE (te::TimeStretcher::canProcessFor (te::TimeStretcher::soundtouchBetter));

    // Numbers the engine does not offer play through Better; 0 stays off.
    const std::pair<int, int> stored[] = { { 0, 0 }, { 1, 4 }, { 2, 4 }, { 3, 3 }, { 4, 4 }, { 6, 4 }, { 99, 4 } };
    for (auto [number, plays] : stored)
        EXPECT_EQ ((int) te::TimeStretcher::modeForStoredNumber (number), plays) << number;
    // This constant and the rows for 1, 2, 6 and 99 describe one fallback, so they have to change
    // together.
    EXPECT_EQ (te::constants::stretchModeForUnofferedNumbers, (int) te::TimeStretcher::soundtouchBetter);

    // Initialising with the disabled mode fails, and after that even a neutral ratio of 1 with no
    // shift is refused.
    te::TimeStretcher off;
    EXPECT_FALSE (off.initialise (48000.0, 1024, 2, te::TimeStretcher::disabled, {}, false));
    EXPECT_FALSE (off.isInitialised());
    EXPECT_FALSE (off.setSpeedAndPitch (1.0f, 0.0f));
}

TEST_F (EngineTimeStretch, OfflineStretchKeepsPitchOrMovesItAsAsked)
{
    constexpr double rate = 48000.0;
    const auto sine = qtest::audio::sine (440.0, 0.5f, 2.0, rate);

    // seconds is the 2 s input times the ratio; frequency is 440 * 2^(semitones / 12), so +12
    // gives 880 and -12 gives 220.
    struct Case { float ratio, semitones; double seconds, frequency; };
    const Case cases[] = {
        { 2.0f,  0.0f, 4.0, 440.0 },
        { 0.5f,  0.0f, 1.0, 440.0 },
        { 1.0f, 12.0f, 2.0, 880.0 },
        { 1.0f, -12.0f, 2.0, 220.0 },
    };

    for (auto mode : { te::TimeStretcher::soundtouchNormal, te::TimeStretcher::soundtouchBetter })
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String ("mode ") + juce::String ((int) mode) + " ratio " + juce::String (c.ratio)
                          + " semitones " + juce::String (c.semitones));
            auto out = te::stretchBufferOffline (sine, rate, mode, c.ratio, c.semitones);
            ASSERT_TRUE (out.has_value());
            EXPECT_NEAR (out->getNumSamples(), c.seconds * rate, 1024.0);

            // Measured away from the edges, on both channels.
            auto from = (int) (0.1 * rate), count = out->getNumSamples() - 2 * from;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (stretch_test::peakFrequency (*out, ch, from, count, rate), c.frequency, 2.0);
            // A sine of peak 0.5 has an RMS of about 0.354; the lower bound tolerates weak edges
            // but not a mostly silent result.
            EXPECT_GT (qtest::audio::rms (*out), 0.25f);
        }
    }
}

TEST_F (EngineTimeStretch, ASampleAt100BpmInASongAt120IsFiveSixthsAsLong)
{
    constexpr double rate = 44100.0;
    const auto sample = qtest::audio::noise (0.3f, 1.5, rate);
    // The ratio is the sample's tempo over the song's: 100 / 120 turns 66150 samples into about
    // 55125.
    auto out = te::stretchBufferOffline (sample, rate, te::TimeStretcher::soundtouchBetter, (float) (100.0 / 120.0), 0.0f);

    ASSERT_TRUE (out.has_value());
    EXPECT_NEAR ((double) out->getNumSamples() / sample.getNumSamples(), 100.0 / 120.0, 0.01);
}

TEST_F (EngineTimeStretch, ClampsRatioAndPitchAndRefusesNonsense)
{
    te::TimeStretcher s;
    ASSERT_TRUE (s.initialise (48000.0, 512, 1, te::TimeStretcher::soundtouchBetter, {}, false));
    EXPECT_FALSE (s.setSpeedAndPitch (std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_FALSE (s.setSpeedAndPitch (0.0f, 0.0f));
    EXPECT_FALSE (s.setSpeedAndPitch (1.0f, std::numeric_limits<float>::infinity()));
    // Finite values outside the range are accepted and clamped, so this returns true where NaN,
    // infinity and a zero ratio were refused.
    EXPECT_TRUE (s.setSpeedAndPitch (100.0f, 100.0f));

    // 100 is held to 8: a second of input gives eight.
    const auto mono = qtest::audio::sine (300.0, 0.5f, 1.0, 48000.0, 1);
    auto out = te::stretchBufferOffline (mono, 48000.0, te::TimeStretcher::soundtouchBetter, 100.0f, 0.0f);
    ASSERT_TRUE (out.has_value());
    EXPECT_NEAR (out->getNumSamples(), te::constants::maxStretchRatio * 48000.0, 1024.0);
}

TEST_F (EngineTimeStretch, BlockInterfaceAsksForInputAndGivesAtMostABlock)
{
    te::TimeStretcher s;
    ASSERT_TRUE (s.initialise (48000.0, 256, 2, te::TimeStretcher::soundtouchNormal, {}, true));
    ASSERT_TRUE (s.setSpeedAndPitch (0.5f, 0.0f));
    // At ratio 0.5 an output block of 256 uses about 512 input frames, so the reported maximum has
    // to be near that.
    EXPECT_GE (s.getMaxFramesNeeded(), 500);

    const auto in = qtest::audio::sine (440.0, 0.5f, 1.0, 48000.0);
    juce::AudioBuffer<float> out (2, 256);
    int consumed = 0, produced = 0;

    // Stopping 4096 frames early keeps each read inside the input, as long as a single request is
    // no larger than that.
    while (consumed + 4096 < in.getNumSamples())
    {
        // At least one frame is fed even if none is asked for, otherwise consumed could stand
        // still and the loop would not end.
        auto need = std::max (1, s.getFramesNeeded());
        const float* ptrs[2] = { in.getReadPointer (0, consumed), in.getReadPointer (1, consumed) };
        auto got = s.processData (ptrs, need, out.getArrayOfWritePointers());
        EXPECT_LE (got, 256);
        produced += got;
        consumed += need;
    }

    // Nothing is flushed after the loop, so the tolerance leaves room for frames the stretcher has
    // taken in but not yet given out.
    EXPECT_NEAR (produced, consumed / 2, 2048);
}
