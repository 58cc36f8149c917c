// The multi-sound sampler on the audio thread: a busy kit pattern renders without a single
// allocation, in an offline graph and through the fake device, while the message thread
// changes the sounds; the kits handed over are let go once no voice plays from them.
#include "EngineTransportSupport.h"
#include "SamplerTestSupport.h"

#include "tests/support/AllocationCounter.h"

using namespace sampler_test;

namespace sampler_realtime_tests
{
    constexpr int kitSize = 14;
    constexpr int firstKey = 36;

    /** Fourteen open-ended sounds of 1.5 s, each its own tone, one per key from 36 up. */
    inline void fillKit (te::SamplerPlugin& s, const juce::File& dir)
    {
        for (int i = 0; i < kitSize; ++i)
        {
            auto f = writeTone (dir, "piece" + juce::String (i), 150.0 + 37.0 * i, 1.5, 0.05f);
            const int index = addKeySound (s, f, firstKey + i);
            s.setSoundOpenEnded (index, true);
            s.setSoundGains (index, -1.0f * (float) (i % 4), -0.8f + 0.1f * (float) i);
            if (i == 6 || i == 8)
                s.setSoundChokeGroup (index, 1);
        }
    }

    /** 32 notes in the first 0.32 s of every second over 4 s: 32 voices overlap in each second,
        and the tails of one second ring into the next. */
    inline std::vector<Note> busyPattern()
    {
        std::vector<Note> notes;
        for (int second = 0; second < 4; ++second)
            for (int n = 0; n < 32; ++n)
                notes.push_back ({ firstKey + (n * 5) % kitSize, second + n * 0.01, 0.05, 60 + n });
        return notes;
    }
}

using namespace sampler_realtime_tests;

class EngineSamplerRealtime : public SamplerEditTest {};

TEST_F (EngineSamplerRealtime, ABusyKitRendersWithoutAllocatingWhileItsSoundsChange)
{
    fillKit (*sampler, home());
    addNotes (track(), busyPattern());

    GraphPlayer player (*edit);
    player.play (4 * player.block);

    long allocations = 0;
    int mostVoices = 0;
    double energy = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        // The message thread's changes between blocks: the next block takes the new kit over.
        if (b % 40 == 20)
            sampler->setSoundGains (b % kitSize, -2.0f, 0.0f);

        {
            qtest::ScopedAllocationCount counter;
            player.next();
            allocations += counter.get();
        }
        mostVoices = std::max (mostVoices, sampler->getNumActiveVoices());
        energy += player.out.getRMSLevel (0, 0, player.block);
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GE (mostVoices, 32);
    EXPECT_GT (energy, 1.0) << "the kit was really heard";

    // Once every voice has ended, only the newest kit is kept.
    player.play (sampleAt (2.0));
    EXPECT_EQ (sampler->getNumActiveVoices(), 0);
    sampler->setSoundName (0, "Kick");
    EXPECT_EQ (sampler->getNumKitsKept(), 1u);
}

TEST_F (EngineSamplerRealtime, KitsStayAliveWhileAVoicePlaysFromThem)
{
    auto f = writeTone (home(), "long", 220.0, 2.0, 0.5f);
    addKeySound (*sampler, f, 60);
    sampler->setSoundOpenEnded (0, true);
    addNotes (track(), { { 60, 0.0, 0.1 } });

    GraphPlayer player (*edit);
    player.play (10 * player.block);
    ASSERT_EQ (sampler->getNumActiveVoices(), 1);

    // New media while the note rings: the ringing voice's kit (and its audio) stays.
    auto other = writeTone (home(), "other", 880.0, 2.0, 0.5f);
    sampler->setSoundMedia (0, other.getFullPathName());
    sampler->setSoundGains (0, -3.0f, 0.0f);
    EXPECT_GE (sampler->getNumKitsKept(), 2u);

    auto all = player.play (20 * player.block);
    EXPECT_NEAR (toneFrequency (all, 0, 0, all.getNumSamples()), 220.0, 0.5) << "the ringing note keeps its sample";

    player.play (sampleAt (3.0));
    sampler->setSoundName (0, "done");
    EXPECT_EQ (sampler->getNumKitsKept(), 1u);
}

TEST_F (EngineSamplerRealtime, ChangesOfARingingSoundAreHeardAtOnce)
{
    auto f = writeTone (home(), "long", 440.0, 2.0, 0.5f);
    addKeySound (*sampler, f, 60);
    sampler->setSoundOpenEnded (0, true);
    addNotes (track(), { { 60, 0.0, 0.1 } });

    GraphPlayer player (*edit);
    auto before = player.play (sampleAt (0.25));
    EXPECT_NEAR (peakOf (before, 0, 0, before.getNumSamples()), 0.5f, 1.0e-3f);

    // A level and pan drag, then a fine tune, while the note rings.
    sampler->setSoundGains (0, -6.0f, 1.0f);
    auto quieter = player.play (sampleAt (0.25));
    const int glide = (int) std::lround (te::constants::samplerGainGlideSeconds * rate);
    EXPECT_EQ (glide, 240);
    EXPECT_NEAR (peakOf (quieter, 0, glide, quieter.getNumSamples()), 0.0f, 1.0e-6f) << "panned hard right";
    EXPECT_NEAR (peakOf (quieter, 1, glide, quieter.getNumSamples()), 0.5f * 0.501187f, 1.0e-3f);

    // The gains glide there: no step larger than the tone's own steepest one (0.5 × 2π × 440 / 48000).
    auto steepest = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int ch)
    {
        float most = std::abs (b.getSample (ch, 0) - a.getSample (ch, a.getNumSamples() - 1));
        for (int i = 1; i < b.getNumSamples(); ++i)
            most = std::max (most, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
        return most;
    };
    for (int ch : { 0, 1 })
        EXPECT_LT (steepest (before, quieter, ch), 0.5f * 2.0f * juce::MathConstants<float>::pi * 440.0f / 48000.0f + 1.0e-3f) << ch;

    sampler->setSoundFineTune (0, 12.0f);
    auto higher = player.play (sampleAt (0.25));
    EXPECT_NEAR (toneFrequency (higher, 1, 0, higher.getNumSamples()), 880.0, 0.5);
}

//==============================================================================
class EngineSamplerDevice : public EngineTransportTest {};

TEST_F (EngineSamplerDevice, AKitPlaysThroughTheDeviceWithoutAllocating)
{
    auto* kit = sampler_test::addSampler (track());
    ASSERT_NE (kit, nullptr);
    fillKit (*kit, home());
    addNotes (track(), busyPattern());

    transport().play (false);
    run (2048);   // the first blocks take the graph over

    long allocations = 0;
    int mostVoices = 0;
    float peak = 0.0f;
    for (int b = 0; b < 300; ++b)
    {
        if (b % 50 == 10)
            kit->setSoundChokeGroup (b % kitSize, b % 3);

        {
            transport_test::ScopedAllocationCount counter;
            fake->processBlock (b % 3 == 0 ? 300 : deviceBlock);
            allocations += counter.get();
        }
        mostVoices = std::max (mostVoices, kit->getNumActiveVoices());
        peak = std::max (peak, fake->getOutputBuffer().getMagnitude (0, 0, 300));
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GE (mostVoices, 32);
    EXPECT_GT (peak, 0.05f);
    EXPECT_TRUE (transport().isPlaying());
}
