// The sampler heard: pitch, onsets, envelopes, voice limits, modes, MIDI controllers and the
// sample lock's hand-over, measured on rendered samples at 48 kHz.
#include "AppSamplerFixture.h"

#include "tests/support/AllocationCounter.h"

#include <thread>

namespace te = tracktion::engine;
using namespace sampler_fixture;

class AppSamplerVoice : public AppSamplerFixture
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

TEST_F (AppSamplerVoice, AClipThroughTheEditIsHeardAtItsPitchFromItsFirstSample)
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

TEST_F (AppSamplerVoice, PitchFollowsKeyTransposeDetuneAndBend)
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

TEST_F (AppSamplerVoice, NoteOnsAreSampleAccurateInsideBlocks)
{
    set ("attackMs", 0.0);
    for (int at : { 0, 1, 100, 255, 256, 777 })
    {
        auto out = play ({ on (at, 60) }, 2048);
        EXPECT_EQ (firstSoundOf (out), at) << at;
        EXPECT_NEAR (out.getSample (0, at), 0.5f, 0.01f) << at;
    }
}

TEST_F (AppSamplerVoice, ReleaseFallsOverTheReleaseTimeFromTheLevelReleasedAt)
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

TEST_F (AppSamplerVoice, AttackAndDecayTimesAreHeard)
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

TEST_F (AppSamplerVoice, VoiceLimitsStealAndFade)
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

TEST_F (AppSamplerVoice, MonoGlidesFromTheLastNoteAndFadesTheOldOne)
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

TEST_F (AppSamplerVoice, OneShotIgnoresNoteOffAndFadesBeforeTheEnd)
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

TEST_F (AppSamplerVoice, SliceModePlaysSlicesFromNote36)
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

TEST_F (AppSamplerVoice, ALoopHoldsTheNoteWithoutAStep)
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

TEST_F (AppSamplerVoice, AnEmptyRegionStillPlaysFourFrames)
{
    set ("attackMs", 0.0);
    set ("startFrac", 0.5);
    set ("endFrac", 0.25);
    auto out = play ({ on (0, 60) }, 480);
    EXPECT_GT (peakOf (out, 0, 4), 0.0f);
    EXPECT_EQ (lastSoundOf (out, 0.0f), 3);
}

TEST_F (AppSamplerVoice, AllNotesOffFadesFromItsSampleAndLaterNotesStillSound)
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

TEST_F (AppSamplerVoice, BrightnessZeroCloses)
{
    load (writeTone ("khz.wav", 1000.0));
    set ("attackMs", 0.0);
    auto open = play ({ { 0, juce::MidiMessage::controllerEvent (1, 74, 127) }, on (0, 60) }, 9600);
    auto shut = play ({ { 0, juce::MidiMessage::controllerEvent (1, 74, 0) }, on (0, 60) }, 9600);
    const float openLevel = peakOf (open, 4800, 4800), shutLevel = peakOf (shut, 4800, 4800);
    EXPECT_GT (openLevel, 0.45f);
    EXPECT_LT (juce::Decibels::gainToDecibels (shutLevel / openLevel), -40.0f);
}

TEST_F (AppSamplerVoice, SampleAndHoldStepsDifferPerVoice)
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

TEST_F (AppSamplerVoice, ReversePlaysBackwardsAndBackWithoutDecodingAgain)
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
    qtest::pumpFor (50);
    EXPECT_GT (peakOf (play ({ on (0, 60) }, 480), 100, 100), 0.85f);

    ASSERT_TRUE (ramp.deleteFile());
    set ("reverse", false);
    qtest::pumpFor (50);
    EXPECT_LT (peakOf (play ({ on (0, 60) }, 480), 100, 100), 0.01f);
    EXPECT_TRUE (sampler->hasSample());
}

TEST_F (AppSamplerVoice, ThirtyTwoFilteredVoicesAllocateNothing)
{
    set ("voices", 32);
    set ("filterType", 1);
    set ("cutoffHz", 2000.0);
    set ("filterDriveDb", 12.0);
    set ("filterEnvAmt", 0.5);
    set ("lfoAmount", 0.5);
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

TEST_F (AppSamplerVoice, RealTimeBlocksNeverWaitForTheSampleLock)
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

TEST_F (AppSamplerVoice, MessageThreadReadersNeverHoldTheLock)
{
    std::atomic<bool> stop { false };
    std::atomic<int> loops { 0 }, loaded { 0 };
    std::thread reader ([&]
    {
        while (! stop)
        {
            const bool whole = sampler->hasSample() && ! sampler->isSampleMissing() && sampler->getSampleLengthSeconds() > 0.0;
            loaded += whole ? 1 : 0;
            ++loops;
        }
    });
    while (loops == 0)
        std::this_thread::yield();
    const auto before = sampler->getMissedBlockCount();
    play ({ on (0, 60) }, 48000, 256, false);
    stop = true;
    reader.join();
    EXPECT_EQ (loaded.load(), loops.load());
    EXPECT_EQ (sampler->getMissedBlockCount(), before);
}
