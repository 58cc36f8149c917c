/*
 * Checks the audio that clip effects produce, mostly by running te::ClipEffectRenderer on a buffer
 * and, in the last test, by comparing that result with a rendered edit. EffectsEdit sets up an
 * engine, an edit and one clip; its add puts an effect into the clip's state and its apply runs
 * whatever that state holds over a buffer. Effects must therefore be added and configured before
 * apply is called.
 */
#include "RenderGraphTestSupport.h"

#include "engine/io/ClipEffectRenderer.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "tests/support/GtestFixtures.h"

using namespace render_graph_test;

namespace
{
    struct EffectsEdit
    {
        explicit EffectsEdit (const juce::File& dir)
            : engine ("QuorvelClipEffects"), edit (makeEdit (engine, 1))
        {
            clip = addClip (*te::getAudioTracks (*edit)[0], writeSource (dir, "src", dc (0.5f, (int) rate)), 0.0, 1.0);
            clip->enableEffects (true, false);
        }

        // Returns the tree of the effect just added, taken as the last child, which relies on
        // index -1 appending. A ValueTree refers to shared data, so properties set on the result
        // change the clip's own state.
        juce::ValueTree add (te::ClipEffect::EffectType t)
        {
            te::ClipEffect::createEffectAndAddToValueTree (*edit, clip->getClipEffectsState(), t, -1);
            return clip->getClipEffectsState().getChild (clip->getClipEffectsState().getNumChildren() - 1);
        }

        // Takes the buffer by value, so the caller's source stays intact as the reference. A new
        // renderer is built on each call and so picks up effects added since the last one. The
        // buffer may be longer than the one-second clip, as in the tape test.
        juce::AudioBuffer<float> apply (juce::AudioBuffer<float> audio)
        {
            te::ClipEffectRenderer (*clip).apply (audio, rate);
            return audio;
        }

        te::Engine engine;
        std::unique_ptr<te::Edit> edit;
        te::WaveAudioClip* clip = nullptr;
    };

    // The right tone is made as a single channel and copied into channel 1. Different levels and
    // pitches make swapped channels show.
    juce::AudioBuffer<float> stereoSines (double left, double right, double seconds)
    {
        auto b = qtest::audio::sine (left, 0.5f, seconds, rate);
        auto r = qtest::audio::sine (right, 0.3f, seconds, rate, 1);
        b.copyFrom (1, 0, r, 0, 0, b.getNumSamples());
        return b;
    }

    double levelDropDb (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)
    {
        // Measured after the filter has settled.
        auto from = (int) (0.2 * rate), n = before.getNumSamples() - from;
        // Positive when after is quieter: half the level gives 20 × log10 (2), about 6 dB. Only
        // channel 0 is measured, and buffers must last longer than the 0.2 s skipped.
        return 20.0 * std::log10 (before.getRMSLevel (0, from, n) / after.getRMSLevel (0, from, n));
    }
}

class EngineClipEffects : public qtest::TempHomeTest {};

TEST_F (EngineClipEffects, InvertNegatesAndMakeMonoEvensTheChannels)
{
    EffectsEdit e (home());
    auto source = stereoSines (300.0, 700.0, 0.5);

    e.add (te::ClipEffect::EffectType::invert);
    auto inverted = e.apply (source);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxError (inverted, ch, 0, source.getNumSamples(), [&] (int i) { return -source.getSample (ch, i); }), 0.0f);

    e.add (te::ClipEffect::EffectType::makeMono);
    auto mono = e.apply (source);
    // The invert effect is still in the clip's state, so the result is the negated average: 0.4
    // and 0.2 give -0.3. Averaging may round, hence a tolerance that plain negation does not need.
    EXPECT_LT (maxError (mono, 0, 0, source.getNumSamples(),
                         [&] (int i) { return -0.5f * (source.getSample (0, i) + source.getSample (1, i)); }), 1.0e-6f);
    EXPECT_EQ (maxError (mono, 1, 0, source.getNumSamples(), [&] (int i) { return mono.getSample (0, i); }), 0.0f);
}

TEST_F (EngineClipEffects, FilterFollowsItsTwelveDecibelSlopeEvenWithProcessOff)
{
    EXPECT_EQ (te::constants::clipFilterSlopeDbPerOctave, 12.0);

    struct Case { const char* mode; double toneHz, expectedDb; };
    // 12 dB per octave: 200 Hz → 5 kHz is 4.64 octaves (about 56 dB), 200 → 25 Hz three (36 dB).
    const Case cases[] = { { "lowpass", 5000.0, 56.0 }, { "highpass", 25.0, 36.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        EffectsEdit e (home());
        auto effect = e.add (te::ClipEffect::EffectType::filter);
        auto plugin = effect.getChildWithName (te::IDs::effectPlugin);
        plugin.setProperty (te::IDs::effectFrequency, 200.0f, nullptr);
        plugin.setProperty (te::IDs::effectMode, c.mode, nullptr);
        plugin.setProperty ("process", false, nullptr);

        auto tone = qtest::audio::sine (c.toneHz, 0.5f, 1.0, rate);
        auto drop = levelDropDb (tone, e.apply (tone));
        EXPECT_GE (drop, 24.0);
        EXPECT_NEAR (drop, c.expectedDb, 3.0);

        // The pass band goes through.
        auto pass = qtest::audio::sine (std::string (c.mode) == "lowpass" ? 25.0 : 5000.0, 0.5f, 1.0, rate);
        // The tones swap sides here: lowpass gets 25 Hz and highpass 5 kHz. The mode is wrapped in
        // std::string because == on two char pointers would compare addresses.
        EXPECT_NEAR (levelDropDb (pass, e.apply (pass)), 0.0, 0.5);
    }
}

TEST_F (EngineClipEffects, StepVolumeGatesSixteenthsAtTheClipsTempo)
{
    EffectsEdit e (home());
    e.edit->tempoSequence.getTempo (0)->setBpm (120.0);      // a sixteenth lasts 0.125 s
    e.add (te::ClipEffect::EffectType::stepVolume);
    auto gated = e.apply (dc (0.5f, (int) rate));

    struct Case { double seconds; float level; };
    // Even sixteenths are open and odd ones silent: 0.31 s falls in step 2 and 0.99 s in step 7.
    // The points 1 ms after an edge, 0.126 and 0.251, expect half level because the gate fades
    // instead of jumping.
    const Case cases[] = { { 0.06, 0.5f }, { 0.126, 0.25f }, { 0.19, 0.0f }, { 0.251, 0.25f }, { 0.31, 0.5f }, { 0.44, 0.0f }, { 0.99, 0.0f } };
    for (auto& c : cases)
        EXPECT_NEAR (gated.getSample (1, (int) std::llround (c.seconds * rate)), c.level, 0.01f) << c.seconds;
}

TEST_F (EngineClipEffects, TapeStartStopRunsUpAndDownOverAQuarterSecond)
{
    EffectsEdit e (home());
    e.add (te::ClipEffect::EffectType::tapeStartStop);

    // A ramp tells where the tape is: value = seconds into the audio.
    juce::AudioBuffer<float> ramp (2, (int) (2.0 * rate));
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            ramp.setSample (ch, i, (float) (i / rate));

    auto out = e.apply (ramp);

    // Starting: t² / 0.5; running: t − 0.125; stopping over the last 0.25 s: d − d² / 0.5 after 1.625.
    struct Case { double t, position; };
    // The run-up covers 0.25² / 0.5 = 0.125 s of audio in 0.25 s, which is why the running tape
    // lags by 0.125. At t = 1.9, d is 0.15 past 1.75, giving 1.625 + 0.15 - 0.045 = 1.73.
    const Case cases[] = { { 0.1, 0.02 }, { 0.2, 0.08 }, { 1.0, 0.875 }, { 1.9, 1.625 + 0.15 - 0.0225 / 0.5 }, { 1.999, 1.75 - 0.125 + 0.249 - 0.249 * 0.249 / 0.5 } };
    for (auto& c : cases)
        EXPECT_NEAR (out.getSample (0, (int) std::llround (c.t * rate)), c.position, 1.0e-3) << c.t;
}

TEST_F (EngineClipEffects, RemovingTheLastEffectLeavesThePlainAudio)
{
    EffectsEdit e (home());
    e.add (te::ClipEffect::EffectType::invert);
    auto source = stereoSines (300.0, 700.0, 0.2);
    EXPECT_FALSE (te::ClipEffectRenderer (*e.clip).isEmpty());

    e.clip->enableEffects (false, false);
    e.clip->sourceMediaChanged();
    // Effects are switched off through enableEffects, and a renderer built after that is empty, so
    // apply hands its input back.
    EXPECT_TRUE (te::ClipEffectRenderer (*e.clip).isEmpty());
    auto plain = e.apply (source);
    EXPECT_EQ (maxError (plain, 0, 0, source.getNumSamples(), [&] (int i) { return source.getSample (0, i); }), 0.0f);
}

TEST_F (EngineClipEffects, EachEffectReachesTheRenderedClip)
{
    // The render plays the clip's proxy: the clip's audio with its effect applied, to the sample.
    auto source = stereoSines (300.0, 5000.0, 1.0);
    auto file = writeSource (home(), "sines", source);

    const te::ClipEffect::EffectType types[] = { te::ClipEffect::EffectType::filter, te::ClipEffect::EffectType::stepVolume,
                                                 te::ClipEffect::EffectType::invert, te::ClipEffect::EffectType::makeMono,
                                                 te::ClipEffect::EffectType::tapeStartStop };
    for (auto t : types)
    {
        SCOPED_TRACE ((int) t);
        te::Engine engine ("QuorvelClipEffectsRender");
        auto edit = makeEdit (engine, 1);
        auto* clip = addClip (*te::getAudioTracks (*edit)[0], file, 0.0, 1.0);
        clip->enableEffects (true, false);
        te::ClipEffect::createEffectAndAddToValueTree (*edit, clip->getClipEffectsState(), t, -1);
        clip->markAsDirty();

        auto expected = source;
        te::ClipEffectRenderer (*clip).apply (expected, rate);
        auto out = render (*edit, (int) rate, 512);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxError (out, ch, 0, (int) rate, [&] (int i) { return expected.getSample (ch, i); }), 1.0e-6f);
        // Without this check, an effect that did nothing on both paths would pass the comparison
        // above. The larger of the two channel errors counts, since a filter may leave one of the
        // tones almost untouched.
        EXPECT_GT (std::max (maxError (out, 0, 0, (int) rate, [&] (int i) { return source.getSample (0, i); }),
                             maxError (out, 1, 0, (int) rate, [&] (int i) { return source.getSample (1, i); })), 0.05f);
    }
}
