// The sampler heard: pitch, onsets, envelopes, voice limits, modes, MIDI controllers, the
// sample lock's hand-over, key and velocity layers, the warped sample and the synced LFO,
// measured on rendered samples at 48 kHz.
#include "tests/support/SamplerFixture.h"

#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/AllocationCounter.h"

#include <thread>

namespace te = tracktion::engine;
using namespace sampler_fixture;

class DawSamplerVoice : public AppSamplerFixture
{
protected:
    void SetUp() override
    {
        AppSamplerFixture::SetUp();
        load (writeTone ("tone.wav", 440.0));
        ASSERT_TRUE (sampler->hasSample());
    }

    /** The peak of each window of 480 samples (10 ms). */
    static std::vector<float> envelopeOf (const juce::AudioBuffer<float>& b)
    {
        std::vector<float> env;
        for (int i = 0; i + 480 <= b.getNumSamples(); i += 480)
            env.push_back (peakOf (b, i, 480));
        return env;
    }

    static int soundingVoices (te::SimplerPlugin& s)
    {
        float pos[te::SimplerPlugin::maxVoices];
        int notes[te::SimplerPlugin::maxVoices];
        s.getActiveVoiceUi (pos, notes);
        int count = 0;
        for (int n : notes)
            count += n >= 0 ? 1 : 0;
        return count;
    }
};

TEST_F (DawSamplerVoice, AClipThroughTheEditIsHeardAtItsPitchFromItsFirstSample)
{
    auto clip = track->insertMIDIClip ("keys", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    // 120 bpm: beat 1.0125 is sample 24300 (inside a block of 480), beat 3 is sample 72000.
    clip->getSequence().addNote (60, te::BeatPosition::fromBeats (1.0125), te::BeatDuration::fromBeats (1.0), 127, 0, nullptr);
    clip->getSequence().addNote (72, te::BeatPosition::fromBeats (3.0), te::BeatDuration::fromBeats (1.0), 127, 0, nullptr);
    set ("attackMs", 0.0);

    auto out = renderEdit (120000);
    EXPECT_EQ (firstSoundOf (out), 24300);
    for (int i = 0; i < 24300; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    EXPECT_NEAR (frequencyOf (out, 26400, 19200), 440.0, 0.5);
    EXPECT_GT (std::abs (out.getSample (0, 72000)), 0.3f);
    EXPECT_NEAR (frequencyOf (out, 74400, 19200), 880.0, 1.0);
}

TEST_F (DawSamplerVoice, PitchFollowsKeyTransposeDetuneAndBend)
{
    struct Case { const char* name; int note; double transpose, detune; int bend; double hz, tolerance; };
    const Case cases[] = {
        { "note 72",          72, 0, 0, 8192, 880.0, 1.0 },
        { "transpose -12",    60, -12, 0, 8192, 220.0, 0.5 },
        { "detune +50",       60, 0, 50, 8192, 452.9, 1.0 },
        { "bend full up",     60, 0, 0, 16383, 440.0 * std::exp2 (11.9985 / 12.0), 1.0 },
        { "bend full down",   60, 0, 0, 0, 220.0, 0.5 },
    };
    for (auto& c : cases)
    {
        set ("transposeSt", c.transpose);
        set ("detuneCt", c.detune);
        auto out = play ({ { 0, juce::MidiMessage::pitchWheel (1, c.bend) }, on (0, c.note) }, 14400);
        EXPECT_NEAR (frequencyOf (out, 2400, 9600), c.hz, c.tolerance) << c.name;
    }
}

TEST_F (DawSamplerVoice, NoteOnsAreSampleAccurateInsideBlocks)
{
    set ("attackMs", 0.0);
    for (int at : { 0, 1, 100, 255, 256, 777 })
    {
        auto out = play ({ on (at, 60) }, 2048);
        EXPECT_EQ (firstSoundOf (out), at) << at;
        EXPECT_NEAR (out.getSample (0, at), 0.5f, 0.01f) << at;
    }
}

TEST_F (DawSamplerVoice, ReleaseFallsOverTheReleaseTimeFromTheLevelReleasedAt)
{
    // Decay 1 s from full: at 0.2 s the level is 0.8 (sustain 0) or 0.9 (sustain 0.5).
    load (writeTone ("long.wav", 440.0, 3.0));
    set ("attackMs", 0.0);
    set ("decayMs", 1000.0);
    set ("releaseMs", 1000.0);
    for (double sustain : { 0.0, 0.5 })
    {
        set ("sustain", sustain);
        const int releaseAt = 9600;
        auto out = play ({ on (0, 60), off (releaseAt, 60) }, 72000);
        const float atRelease = peakOf (out, releaseAt - 480, 480) / 0.5f;
        EXPECT_NEAR (atRelease, 1.0 - (1.0 - sustain) * 0.2, 0.01) << sustain;

        // Linear fall to silence one second after the note-off, within a block.
        const float halfway = peakOf (out, releaseAt + 24000 - 240, 480) / 0.5f;
        EXPECT_NEAR (halfway, atRelease * 0.5f, 0.02f) << sustain;
        const int end = lastSoundOf (out);
        EXPECT_NEAR (end, releaseAt + 48000, 256) << sustain;
    }
}

TEST_F (DawSamplerVoice, AttackAndDecayTimesAreHeard)
{
    set ("attackMs", 100.0);
    set ("decayMs", 200.0);
    set ("sustain", 0.5);
    auto env = envelopeOf (play ({ on (0, 60) }, 24000));
    // Full height at 100 ms, half way down at 200 ms, at sustain from 300 ms.
    EXPECT_NEAR (env[4] / 0.5f, 0.5f, 0.02f);
    EXPECT_NEAR (env[10] / 0.5f, 1.0f, 0.03f);
    EXPECT_NEAR (env[20] / 0.5f, 0.75f, 0.03f);
    EXPECT_NEAR (env[35] / 0.5f, 0.5f, 0.01f);
}

TEST_F (DawSamplerVoice, ANoteRisesOverTheAttackSetWhenItStartsNotTheSlotsLastOne)
{
    // The voice slot's last note had no attack; the next note in that slot has one.
    set ("attackMs", 0.0);
    const auto first = play ({ on (0, 60), off (2400, 60) }, 24000);
    ASSERT_GT (peakOf (first, 0, 64), 0.3f);
    ASSERT_LT (peakOf (first, 20000, 4000), 1.0e-6f) << "the first note has ended";

    set ("attackMs", 100.0);
    const auto next = play ({ on (0, 60) }, 24000, 256, true, false);
    const auto held = peakOf (next, 12000, 4000);
    ASSERT_GT (held, 0.3f);
    EXPECT_LT (peakOf (next, 0, 240), 0.1f * held);
    EXPECT_NEAR (peakOf (next, 2300, 200) / held, 0.5f, 0.06f);
}

TEST_F (DawSamplerVoice, VoiceLimitsStealAndFade)
{
    set ("attackMs", 0.0);
    set ("releaseMs", 1.0);

    // Eight voices, nine held notes: the oldest note fades over 4 ms in a spare slot.
    set ("voices", 8);
    std::vector<Event> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back (on (i * 480, 48 + i));
    auto out = play (nine, 9600);
    EXPECT_EQ (soundingVoices (*sampler), 8);
    float ui[32];
    int notes[32];
    sampler->getActiveVoiceUi (ui, notes);
    EXPECT_EQ (std::count (notes, notes + 32, 48), 0);
    EXPECT_EQ (std::count (notes, notes + 32, 56), 1);

    // What is left of the first note once the others are taken away: the note itself until
    // the steal, then a linear fade over 4 ms (192 samples), then nothing.
    const int steal = 3840;
    auto withoutNinth = play (std::vector<Event> (nine.begin(), nine.end() - 1), 9600);
    auto firstAlone = play ({ nine.front() }, 9600);
    auto ninthAlone = play ({ on (steal, 56) }, 9600);
    for (int i = 0; i < 9600; ++i)
    {
        const float fading = out.getSample (0, i) - withoutNinth.getSample (0, i) + firstAlone.getSample (0, i) - ninthAlone.getSample (0, i);
        const float gain = i < steal ? 1.0f : std::max (0.0f, (192.0f - (float) (i - steal)) / 192.0f);
        ASSERT_NEAR (fading, firstAlone.getSample (0, i) * gain, 1.0e-4f) << i;
    }

    // Thirty-two voices and a 33rd note: the oldest is cut at once.
    set ("voices", 32);
    std::vector<Event> many;
    for (int i = 0; i < 33; ++i)
        many.push_back (on (i * 10, 40 + i));
    play (many, 1024);
    EXPECT_EQ (soundingVoices (*sampler), 32);
    sampler->getActiveVoiceUi (ui, notes);
    EXPECT_EQ (std::count (notes, notes + 32, 40), 0);
}

TEST_F (DawSamplerVoice, MonoGlidesFromTheLastNoteAndFadesTheOldOne)
{
    set ("attackMs", 0.0);
    set ("voices", 1);
    set ("glideMs", 100.0);
    set ("releaseMs", 1.0);

    // The second note (72) starts 12 semitones below and glides up over 100 ms, even
    // after the first note was released.
    auto out = play ({ on (0, 60), off (4800, 60), on (9600, 72) }, 9600 + 24000);
    EXPECT_NEAR (frequencyOf (out, 9600, 480), 440.0, 25.0);
    EXPECT_NEAR (frequencyOf (out, 9600 + 4800 + 2400, 9600), 880.0, 1.0);
    EXPECT_EQ (soundingVoices (*sampler), 1);
}

TEST_F (DawSamplerVoice, OneShotIgnoresNoteOffAndFadesBeforeTheEnd)
{
    set ("attackMs", 0.0);
    set ("playMode", 1);
    set ("releaseMs", 100.0);
    auto out = play ({ on (0, 60), off (480, 60) }, 60000);
    EXPECT_GT (peakOf (out, 24000, 480), 0.45f);
    // A linear fade over the last 100 ms of the sample: half height 50 ms before its end.
    EXPECT_NEAR (peakOf (out, 48000 - 2400 - 55, 110), 0.25f, 0.01f);
    EXPECT_LT (lastSoundOf (out), 48000);
    EXPECT_GT (lastSoundOf (out), 48000 - 100);
}

TEST_F (DawSamplerVoice, SliceModePlaysSlicesFromNote36)
{
    set ("attackMs", 0.0);
    set ("playMode", 2);
    set ("slices", "[0, 0.25, 0.5, 0.75]");
    struct Case { int note; bool sounds; };
    for (auto c : { Case { 35, false }, Case { 36, true }, Case { 39, true }, Case { 40, false } })
    {
        auto out = play ({ on (0, c.note) }, 14400);
        EXPECT_EQ (peakOf (out, 0, 14400) > 0.1f, c.sounds) << c.note;
        if (c.sounds)
        {
            // A slice of 12000 frames at the root's pitch, faded over its last 144.
            EXPECT_NEAR (frequencyOf (out, 0, 11000), 440.0, 1.0) << c.note;
            EXPECT_LT (lastSoundOf (out), 12000) << c.note;
            EXPECT_GT (lastSoundOf (out), 12000 - 10) << c.note;
            EXPECT_LT (peakOf (out, 12000 - 72, 70), 0.5f * 0.52f) << c.note;
        }
    }
}

TEST_F (DawSamplerVoice, ALoopHoldsTheNoteWithoutAStep)
{
    // Loop points 0.25 and 0.71 join the wave at different phases: without a crossfade the
    // wrap is a step, with one it is as smooth as the wave itself.
    set ("attackMs", 0.0);
    set ("loopOn", true);
    set ("loopEndFrac", 0.71);
    auto worstStep = [this]
    {
        auto out = play ({ on (0, 60) }, 48000 * 3);
        EXPECT_GT (peakOf (out, 48000 * 2, 4800), 0.45f);
        float worst = 0.0f;
        for (int i = 1; i < out.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (0, i) - out.getSample (0, i - 1)));
        return worst;
    };

    set ("loopXfade", 0.0);
    EXPECT_GT (worstStep(), 0.2f);
    set ("loopXfade", 0.05);
    // A 440 Hz wave of height 0.5 changes by at most 0.029 per sample; the equal-power
    // crossfade may lift it by up to 3 dB.
    EXPECT_LT (worstStep(), 0.045f);
}

TEST_F (DawSamplerVoice, AnEmptyRegionStillPlaysFourFrames)
{
    set ("attackMs", 0.0);
    set ("startFrac", 0.5);
    set ("endFrac", 0.25);
    auto out = play ({ on (0, 60) }, 480);
    EXPECT_GT (peakOf (out, 0, 4), 0.0f);
    EXPECT_EQ (lastSoundOf (out, 0.0f), 3);
}

TEST_F (DawSamplerVoice, AllNotesOffFadesFromItsSampleAndLaterNotesStillSound)
{
    set ("attackMs", 0.0);
    auto out = play ({ on (0, 60), { 1000, juce::MidiMessage::allNotesOff (1) }, on (1200, 72) }, 4096, 4096);
    EXPECT_GT (peakOf (out, 900, 100), 0.45f);
    // The first note fades over 96 samples, then only the new note sounds.
    auto alone = play ({ on (1200, 72) }, 4096, 4096);
    for (int i = 1096; i < 4096; ++i)
        ASSERT_NEAR (out.getSample (0, i), alone.getSample (0, i), 1.0e-6f) << i;
    EXPECT_GT (std::abs (out.getSample (0, 1000)), 0.0f);
    EXPECT_NEAR (frequencyOf (out, 1400, 2600), 880.0, 3.0);
}

TEST_F (DawSamplerVoice, BrightnessZeroCloses)
{
    load (writeTone ("khz.wav", 1000.0));
    set ("attackMs", 0.0);
    auto open = play ({ { 0, juce::MidiMessage::controllerEvent (1, 74, 127) }, on (0, 60) }, 9600);
    auto shut = play ({ { 0, juce::MidiMessage::controllerEvent (1, 74, 0) }, on (0, 60) }, 9600);
    const float openLevel = peakOf (open, 4800, 4800), shutLevel = peakOf (shut, 4800, 4800);
    EXPECT_GT (openLevel, 0.45f);
    EXPECT_LT (juce::Decibels::gainToDecibels (shutLevel / openLevel), -40.0f);
}

TEST_F (DawSamplerVoice, SampleAndHoldStepsDifferPerVoice)
{
    set ("attackMs", 0.0);
    set ("lfoShape", 4);
    set ("lfoTarget", 3);     // volume
    set ("lfoAmount", 1.0);
    set ("lfoRateHz", 10.0);
    auto first = play ({ on (0, 60) }, 9600);
    auto both = play ({ on (0, 60), on (0, 60) }, 9600);
    // The second voice's steps are not the first's: the sum is not twice the first.
    juce::AudioBuffer<float> diff (both);
    diff.addFrom (0, 0, first, 0, 0, 9600, -2.0f);
    EXPECT_GT (diff.getMagnitude (0, 0, 9600), 0.01f);
}

TEST_F (DawSamplerVoice, ReversePlaysBackwardsAndBackWithoutDecodingAgain)
{
    // A rising ramp: forwards the first samples are low, backwards high.
    auto ramp = home().getChildFile ("ramp.wav");
    juce::AudioBuffer<float> r (1, 48000);
    for (int i = 0; i < 48000; ++i)
        r.setSample (0, i, 0.9f * i / 48000.0f);
    ASSERT_TRUE (qtest::audio::write (ramp, r, sampler_fixture::rate, 24));
    load (ramp);
    set ("attackMs", 0.0);

    EXPECT_LT (peakOf (play ({ on (0, 60) }, 480), 100, 100), 0.01f);
    set ("reverse", true);
    settle();
    EXPECT_GT (peakOf (play ({ on (0, 60) }, 480), 100, 100), 0.85f);

    ASSERT_TRUE (ramp.deleteFile());
    set ("reverse", false);
    settle();
    EXPECT_LT (peakOf (play ({ on (0, 60) }, 480), 100, 100), 0.01f);
    EXPECT_TRUE (sampler->hasSample());
}

TEST_F (DawSamplerVoice, ThirtyTwoFilteredVoicesAllocateNothing)
{
    set ("voices", 32);
    set ("filterType", 1);
    set ("cutoffHz", 2000.0);
    set ("filterDriveDb", 12.0);
    set ("filterEnvAmt", 0.5);
    set ("lfoAmount", 0.5);
    set ("lfoSync", true);
    set ("loopOn", true);
    sampler->initialise ({ te::TimePosition(), sampler_fixture::rate, 256 });

    juce::AudioBuffer<float> out (2, 256);
    te::MidiMessageArray midi;
    midi.reserve (64);
    auto block = [&] (bool notes)
    {
        midi.clear();
        if (notes)
            for (int i = 0; i < 32; ++i)
                midi.addMidiMessage (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) 100), i / sampler_fixture::rate);
        te::PluginRenderContext rc;
        rc.destBuffer = &out;
        rc.bufferNumSamples = 256;
        rc.bufferForMidiMessages = &midi;
        rc.isPlaying = true;
        out.clear();
        sampler->applyToBuffer (rc);
    };
    block (true);
    block (false);

    long allocations = 0;
    {
        qtest::ScopedAllocationCount count;
        for (int i = 0; i < 100; ++i)
            block (false);
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (soundingVoices (*sampler), 32);
    EXPECT_GT (out.getMagnitude (0, 0, 256), 0.0f);
}

TEST_F (DawSamplerVoice, RealTimeBlocksNeverWaitForTheSampleLock)
{
    set ("attackMs", 0.0);
    sampler->initialise ({ te::TimePosition(), sampler_fixture::rate, 256 });
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (sampler->getSampleLock());
        held = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    while (! held)
        std::this_thread::yield();

    // A real-time block returns at once, adds nothing and counts a miss.
    const auto missedBefore = sampler->getMissedBlockCount();
    auto realTime = play ({ on (0, 60) }, 256, 256, false, false);
    EXPECT_EQ (sampler->getMissedBlockCount(), missedBefore + 1);
    EXPECT_EQ (realTime.getMagnitude (0, 256), 0.0f);

    // An offline block waits for the lock and then renders in full.
    std::thread releaser ([&] { std::this_thread::sleep_for (std::chrono::milliseconds (30)); release = true; });
    auto offline = play ({ on (0, 60) }, 256, 256, true, false);
    EXPECT_GT (offline.getMagnitude (0, 256), 0.45f);
    EXPECT_EQ (sampler->getMissedBlockCount(), missedBefore + 1);
    holder.join();
    releaser.join();
}

TEST_F (DawSamplerVoice, MessageThreadReadersNeverHoldTheLock)
{
    // The render runs on its own thread in real-time blocks; this (message) thread reads the
    // sampler's report and its sample state as fast as it can meanwhile.
    sampler->initialise ({ te::TimePosition(), rate, 256 });
    const auto before = sampler->getMissedBlockCount();
    std::atomic<bool> done { false };
    juce::AudioBuffer<float> out;
    std::thread render ([&]
    {
        out = play ({ on (0, 60) }, 48000, 256, false, false);
        done = true;
    });

    int loops = 0, whole = 0;
    while (! done)
    {
        auto report = sampler->getSamplerVar();
        whole += sampler->hasSample() && ! sampler->isSampleMissing() && (double) report["length_s"] > 0.99 ? 1 : 0;
        ++loops;
    }
    render.join();
    EXPECT_GT (loops, 0);
    EXPECT_EQ (whole, loops);
    EXPECT_EQ (sampler->getMissedBlockCount(), before);
    EXPECT_NEAR (frequencyOf (out, 480, 40000), 440.0, 0.5);
}

//==============================================================================
// Key and velocity layers: which layers a note sounds, how the soft edges weigh them, and
// what a missing or removed layer does.
class DawSamplerLayers : public AppSamplerFixture
{
protected:
    void SetUp() override
    {
        AppSamplerFixture::SetUp();
        load (writeTone ("main.wav", 440.0));
        ASSERT_TRUE (sampler->hasSample());
        set ("attackMs", 0.0);
        set ("velAmount", 0.0);
        set ("voices", 32);
    }

    struct LayerSpec
    {
        juce::File file;
        int root = 60, lo = 0, hi = 127, loVel = 1, hiVel = 127;
        double gainDb = 0.0;
        int keyFade = 0, velFade = 0;
    };

    static juce::var layerOf (const LayerSpec& l)
    {
        return te::SimplerPlugin::makeLayer (l.file, l.root, l.lo, l.hi, l.loVel, l.hiVel, l.gainDb, l.keyFade, l.velFade);
    }

    /** Stores the layers as the stored text and waits for the asynchronous sync. */
    void setLayers (const std::vector<LayerSpec>& layers)
    {
        juce::Array<juce::var> list;
        for (auto& l : layers)
            list.add (layerOf (l));
        storeLayers (juce::var (list));
    }

    int soundingLayerVoices() const
    {
        float pos[te::SimplerPlugin::maxVoices];
        int notes[te::SimplerPlugin::maxVoices];
        sampler->getActiveVoiceUi (pos, notes);
        int count = 0;
        for (int i = 0; i < te::SimplerPlugin::maxVoices; ++i)
            count += notes[i] >= 0 && pos[i] == -2.0f ? 1 : 0;
        return count;
    }

    /** The amplitude of one frequency over a span of channel 0 (Goertzel, whole periods). */
    static double amplitudeAt (const juce::AudioBuffer<float>& b, int from, int length, double hz)
    {
        const double w = juce::MathConstants<double>::twoPi * hz / rate, coeff = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;
        for (int i = from; i < from + length; ++i)
        {
            const double s0 = b.getSample (0, i) + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return 2.0 * std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / length;
    }
};

TEST_F (DawSamplerLayers, EachKeyRangePlaysOnlyItsLayerAndOutsideBothTheMainSample)
{
    setLayers ({ { writeTone ("low.wav", 330.0), 60, 60, 71 }, { writeTone ("high.wav", 550.0), 72, 72, 83 } });

    struct Case { int note; double hz; };
    for (auto c : { Case { 60, 330.0 }, Case { 71, 330.0 * std::exp2 (11.0 / 12.0) }, Case { 72, 550.0 },
                    Case { 83, 550.0 * std::exp2 (11.0 / 12.0) }, Case { 48, 220.0 }, Case { 84, 1760.0 } })
    {
        auto out = play ({ on (0, c.note) }, 9600);
        EXPECT_NEAR (frequencyOf (out, 480, 9000), c.hz, 1.0) << c.note;
        EXPECT_NEAR (peakOf (out, 480, 9000), 0.5f, 0.02f) << c.note;
    }
}

TEST_F (DawSamplerLayers, AKeyFadeWeighsTheRangesEdges)
{
    setLayers ({ { writeTone ("wide.wav", 330.0, 2.0), 60, 36, 71, 1, 127, 0.0, 12 } });

    struct Case { int note; double weight; };
    for (auto c : { Case { 36, 1.0 / 13.0 }, Case { 42, 7.0 / 13.0 }, Case { 48, 1.0 }, Case { 54, 1.0 },
                    Case { 59, 1.0 }, Case { 65, 7.0 / 13.0 }, Case { 71, 1.0 / 13.0 } })
    {
        auto out = play ({ on (0, c.note) }, 9600);
        EXPECT_NEAR (peakOf (out, 0, 9600) / 0.5, c.weight, 0.01) << c.note;
    }
}

TEST_F (DawSamplerLayers, OverlappingVelocityLayersSoundTogetherWeighted)
{
    setLayers ({ { writeTone ("soft.wav", 300.0), 60, 0, 127, 1, 80, 0.0, 0, 20 },
                 { writeTone ("hard.wav", 500.0), 60, 0, 127, 60, 127, 0.0, 0, 20 } });

    struct Case { int velocity; double soft, hard; };
    for (auto c : { Case { 70, 0.5 * 11.0 / 21.0, 0.5 * 11.0 / 21.0 }, Case { 30, 0.5, 0.0 }, Case { 100, 0.0, 0.5 },
                    Case { 62, 0.5 * 19.0 / 21.0, 0.5 * 3.0 / 21.0 } })
    {
        auto out = play ({ on (0, 60, c.velocity) }, 9600);
        EXPECT_NEAR (amplitudeAt (out, 0, 9600, 300.0), c.soft, 0.01) << c.velocity;
        EXPECT_NEAR (amplitudeAt (out, 0, 9600, 500.0), c.hard, 0.01) << c.velocity;
    }
}

TEST_F (DawSamplerLayers, ANoteSoundsAtMostFourLayersAndMonoOnlyTheLoudest)
{
    const double hz[] = { 300.0, 400.0, 500.0, 600.0, 700.0 };
    std::vector<LayerSpec> five;
    for (int i = 0; i < 5; ++i)
        five.push_back ({ writeTone ("layer" + juce::String (i) + ".wav", hz[i]), 60, 0, 127, 1, 127, -6.0 * i });
    setLayers (five);

    auto poly = play ({ on (0, 60) }, 9600);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (amplitudeAt (poly, 0, 9600, hz[i]), 0.5 * std::pow (10.0, -6.0 * i / 20.0), 0.01) << hz[i];
    EXPECT_LT (amplitudeAt (poly, 0, 9600, hz[4]), 0.002);

    // Mono: of the layers that match, only the loudest sounds (here the first, at 0 dB).
    set ("voices", 1);
    auto mono = play ({ on (0, 60) }, 9600);
    EXPECT_NEAR (amplitudeAt (mono, 0, 9600, hz[0]), 0.5, 0.01);
    for (int i = 1; i < 5; ++i)
        EXPECT_LT (amplitudeAt (mono, 0, 9600, hz[i]), 0.002) << hz[i];

    // The louder one wins wherever it stands in the list.
    setLayers ({ { home().getChildFile ("layer1.wav"), 60, 0, 127, 1, 127, -6.0 }, { home().getChildFile ("layer2.wav"), 60, 0, 127 } });
    auto louder = play ({ on (0, 60) }, 9600);
    EXPECT_LT (amplitudeAt (louder, 0, 9600, 400.0), 0.002);
    EXPECT_NEAR (amplitudeAt (louder, 0, 9600, 500.0), 0.5, 0.01);
}

TEST_F (DawSamplerLayers, LayerVoicesAllocateNothing)
{
    set ("filterType", 1);
    set ("filterDriveDb", 12.0);
    set ("lfoAmount", 0.5);
    setLayers ({ { writeTone ("a.wav", 330.0, 2.0), 60, 0, 63 }, { writeTone ("b.wav", 550.0, 2.0), 72, 64, 127 } });
    sampler->initialise ({ te::TimePosition(), rate, 256 });

    juce::AudioBuffer<float> out (2, 256);
    te::MidiMessageArray midi;
    midi.reserve (64);
    long allocations = -1;
    {
        qtest::ScopedAllocationCount count;
        for (int b = 0; b < 50; ++b)
        {
            midi.clear();
            if (b == 1)
                for (int i = 0; i < 32; ++i)
                    midi.addMidiMessage (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100), i / rate);
            te::PluginRenderContext rc;
            rc.destBuffer = &out;
            rc.bufferNumSamples = 256;
            rc.bufferForMidiMessages = &midi;
            out.clear();
            sampler->applyToBuffer (rc);
        }
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (soundingLayerVoices(), 32);
    EXPECT_GT (out.getMagnitude (0, 0, 256), 0.0f);
}

TEST_F (DawSamplerLayers, SliceModeIgnoresTheLayers)
{
    setLayers ({ { writeTone ("layer.wav", 330.0) } });
    set ("playMode", 2);
    set ("slices", "[0, 0.5]");
    auto out = play ({ on (0, 36) }, 9600);
    EXPECT_NEAR (frequencyOf (out, 480, 9000), 440.0, 1.0);
}

TEST_F (DawSamplerLayers, AMissingLayerSilencesItsNotesUntilItsFileIsBack)
{
    auto later = home().getChildFile ("later.wav");
    setLayers ({ { later, 60, 60, 71 } });

    EXPECT_EQ (peakOf (play ({ on (0, 60) }, 4800), 0, 4800), 0.0f);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 48) }, 9600), 480, 9000), 220.0, 1.0);
    EXPECT_FALSE (sampler->retryMissingFiles());
    EXPECT_FALSE ((bool) sampler->getLayersVar()[0]["loaded"]);

    writeTone ("later.wav", 330.0);
    EXPECT_TRUE (sampler->retryMissingFiles());
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 480, 9000), 330.0, 1.0);
    auto report = sampler->getLayersVar()[0];
    EXPECT_TRUE ((bool) report["loaded"]);
    EXPECT_NEAR ((double) report["length_s"], 1.0, 1.0e-9);
    EXPECT_EQ (report["name"].toString(), "later");
}

TEST_F (DawSamplerLayers, RemovingALayerSilencesItsNoteAtOnce)
{
    setLayers ({ { writeTone ("layer.wav", 330.0, 2.0) } });
    auto first = play ({ on (0, 60) }, 4800);
    EXPECT_GT (peakOf (first, 3800, 1000), 0.45f);

    storeLayers (juce::var (juce::Array<juce::var>()));
    auto after = play ({}, 4800, 256, true, false);
    EXPECT_EQ (after.getMagnitude (0, 0, 4800), 0.0f);

    // Without layers the main sample plays again.
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 480, 9000), 440.0, 1.0);
}

TEST_F (DawSamplerLayers, MakeLayerOrdersAndClampsAndStoresOneLineInKeyOrder)
{
    auto file = home().getChildFile ("x.wav");
    auto layer = te::SimplerPlugin::makeLayer (file, 200, 72, 48, 127, 0, 30.0, 40, -3);
    EXPECT_EQ ((int) layer["rootNote"], 127);
    EXPECT_EQ ((int) layer["loNote"], 48);
    EXPECT_EQ ((int) layer["hiNote"], 72);
    EXPECT_EQ ((int) layer["loVel"], 1);
    EXPECT_EQ ((int) layer["hiVel"], 127);
    EXPECT_DOUBLE_EQ ((double) layer["gainDb"], 12.0);
    EXPECT_EQ ((int) layer["keyFade"], 24);
    EXPECT_EQ ((int) layer["velFade"], 0);

    const auto text = te::SimplerPlugin::listForState (juce::var (juce::Array<juce::var> { layer }));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    int last = -1;
    for (auto* key : { "source", "rootNote", "loNote", "hiNote", "loVel", "hiVel", "gainDb", "keyFade", "velFade" })
    {
        const int at = text.indexOf ("\"" + juce::String (key) + "\"");
        EXPECT_GT (at, last) << key;
        last = at;
    }
}

TEST_F (DawSamplerLayers, TheSyncTakesSixteenLayersAndSkipsWhatIsNoLayer)
{
    // Sixteen layers on notes 0..15, then a seventeenth on 80..90 that the sync ignores.
    auto tone = writeTone ("layer.wav", 330.0);
    juce::Array<juce::var> list;
    list.add (juce::var ("not a layer"));
    for (int i = 0; i < 16; ++i)
        list.add (layerOf ({ tone, 60, i, i }));
    list.add (layerOf ({ tone, 84, 80, 90 }));
    storeLayers (juce::var (list));

    EXPECT_EQ (sampler->getLayersVar().size(), 17);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 84) }, 9600), 480, 9000), 1760.0, 1.0);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 15) }, 96000), 480, 95000), 330.0 * std::exp2 (-45.0 / 12.0), 0.5);

    // A text that is no JSON array means no layers.
    set ("layers", "{ not json");
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 15) }, 96000), 480, 95000), 440.0 * std::exp2 (-45.0 / 12.0), 0.5);
}

TEST_F (DawSamplerLayers, LayersAndTheirChangesReachTheAudioThroughUndo)
{
    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    sampler->state.setProperty (te::SimplerPlugin::layersProp(),
                                te::SimplerPlugin::listForState (juce::var (juce::Array<juce::var> { layerOf ({ writeTone ("layer.wav", 330.0) }) })),
                                &um);
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 480, 9000), 330.0, 1.0);

    um.undo();
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 480, 9000), 440.0, 1.0);
    um.redo();
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 480, 9000), 330.0, 1.0);
}

//==============================================================================
// Following the song's tempo: the warped copy of the sample and the synced LFO.
class DawSamplerWarp : public AppSamplerFixture
{
protected:
    void SetUp() override
    {
        AppSamplerFixture::SetUp();
        set ("attackMs", 0.0);
    }

    void setSongTempo (double bpm)
    {
        edit->tempoSequence.getTempo (0)->setBpm (bpm);
        sampler->initialise ({ te::TimePosition(), rate, 256 });
    }

    /** Sets a property and waits for the rebuild that follows it. */
    void setAndRebuild (const juce::Identifier& id, const juce::var& v)
    {
        const auto before = sampler->getChangeCount();
        set (id, v);
        EXPECT_TRUE (qtest::pumpUntil ([this, before] { return sampler->getChangeCount() - before >= 2; }, 5000));
    }

    float positionOfVoice (int index)
    {
        float pos[te::SimplerPlugin::maxVoices];
        int notes[te::SimplerPlugin::maxVoices];
        sampler->getActiveVoiceUi (pos, notes);
        return pos[index];
    }
};

TEST_F (DawSamplerWarp, TheWarpedSampleFollowsTheSongTempoAtItsOwnPitch)
{
    load (writeTone ("loop.wav", 440.0, 2.0));
    setSongTempo (120.0);
    setAndRebuild ("warpOn", true);
    EXPECT_EQ (sampler->getWarpedLengthSeconds(), 0.0);  // no source tempo yet

    setAndRebuild ("warpBpm", 100.0);
    EXPECT_NEAR (sampler->getWarpedLengthSeconds() / 2.0, 100.0 / 120.0, 0.01);
    EXPECT_NEAR (sampler->getSampleLengthSeconds(), 2.0, 1.0e-9);

    // The pitch stays; the note ends when the shorter copy does.
    auto out = play ({ on (0, 60) }, 96000);
    EXPECT_NEAR (frequencyOf (out, 4800, 48000), 440.0, 2.0);
    EXPECT_NEAR (lastSoundOf (out, 0.01f) / rate, 2.0 * 100.0 / 120.0, 0.03);

    // A one-shot's tail follows the copy that plays.
    set ("playMode", 1);
    EXPECT_NEAR (sampler->getTailLength(), 0.12 + sampler->getWarpedLengthSeconds(), 1.0e-9);

    // A song at another tempo has the copy made again (on the warp worker) when playback is prepared.
    setSongTempo (150.0);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->getWarpTempo() == 150.0; }, 5000));
    EXPECT_NEAR (sampler->getWarpedLengthSeconds() / 2.0, 100.0 / 150.0, 0.01);

    // Off again: the main sample plays unstretched.
    setAndRebuild ("warpOn", false);
    EXPECT_EQ (sampler->getWarpedLengthSeconds(), 0.0);
    set ("playMode", 0);
    EXPECT_NEAR (lastSoundOf (play ({ on (0, 60) }, 120000), 0.01f) / rate, 2.0, 0.03);
}

TEST_F (DawSamplerWarp, AVoiceKeepsItsPlaceInTheSoundWhenTheLengthChanges)
{
    load (writeTone ("loop.wav", 440.0, 2.0));
    setSongTempo (120.0);
    set ("warpBpm", 100.0);

    // Half-way through the sample, warp goes on: the voice is still half-way through the copy.
    play ({ on (0, 60) }, 48000, 256);
    EXPECT_NEAR (positionOfVoice (0), 0.5f, 0.005f);
    setAndRebuild ("warpOn", true);
    ASSERT_GT (sampler->getWarpedLengthSeconds(), 1.6);
    auto warped = play ({}, 256, 256, true, false);
    EXPECT_NEAR (positionOfVoice (0), 0.5f + 256.0f / (float) (sampler->getWarpedLengthSeconds() * rate), 0.005f);
    EXPECT_GT (warped.getMagnitude (0, 0, 256), 0.4f);

    // And back when it goes off.
    setAndRebuild ("warpOn", false);
    auto off = play ({}, 256, 256, true, false);
    EXPECT_NEAR (positionOfVoice (0), 0.5f + 512.0f / 96000.0f, 0.005f);
    EXPECT_GT (off.getMagnitude (0, 0, 256), 0.4f);
}

TEST_F (DawSamplerWarp, ASyncedLfoFollowsTheTempoOfTheBlock)
{
    load (writeTone ("long.wav", 440.0, 4.0));
    set ("lfoSync", true);
    set ("lfoRateBeats", 1.0);
    set ("lfoTarget", 3);
    set ("lfoAmount", 1.0);

    // Volume LFO, sine, one cycle a beat: silent where the sine peaks, a quarter cycle in.
    auto quietestWindow = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        int best = from;
        float least = 1.0f;
        for (int i = from; i + 480 <= to; i += 240)
            if (auto p = peakOf (b, i, 480); p < least)
            {
                least = p;
                best = i + 240;
            }
        return best;
    };

    setSongTempo (120.0);
    auto fast = play ({ on (0, 60) }, 48000, 256, true, false);
    EXPECT_NEAR (quietestWindow (fast, 0, 24000), 6000, 480);

    // The tempo changes without playback being prepared again: the next blocks follow it.
    edit->tempoSequence.getTempo (0)->setBpm (60.0);
    auto slow = play ({ on (0, 60) }, 48000, 256, true, false);
    EXPECT_NEAR (quietestWindow (slow, 0, 24000), 12000, 480);
}
