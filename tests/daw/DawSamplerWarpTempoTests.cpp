// The sampler's warp from outside: the source tempo's clamp, the ratio's limits, the rebuild
// for a new song tempo on the worker thread (and the results it drops), the tempo guesses,
// and the session timer's hand-off and retry of missing samples.
#include "tests/support/SamplerFixture.h"
#include "tests/support/DrumPads.h"

#include "daw/instruments/SamplerOperations.h"
#include "daw/session/DawSamplerTimer.h"

#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;
using namespace sampler_fixture;

namespace
{
    class DawSamplerWarpTempo : public AppSamplerFixture
    {
    protected:
        void SetUp() override
        {
            AppSamplerFixture::SetUp();
            engine->getPluginManager().createBuiltInType<te::KeyFilterPlugin>();
        }

        void songTempo (double bpm)
        {
            edit->tempoSequence.getTempo (0)->setBpm (bpm);
        }

        /** A warped sampler at a song tempo, its copy built. */
        void warpAt (const juce::File& f, double sourceBpm, double song)
        {
            load (f);
            songTempo (song);
            sampler->setSongTempo (song);
            sampler->setWarpOn (true);
            sampler->setWarpBpm (sourceBpm);
        }

        double warpedRatio() const
        {
            return sampler->getWarpedLengthSeconds() / sampler->getSampleLengthSeconds();
        }
    };
}

TEST_F (DawSamplerWarpTempo, TheSourceTempoIsClampedAndTheRatioHeld)
{
    load (writeTone ("loop.wav", 440.0, 2.0));
    sampler->setWarpBpm (500.0);
    EXPECT_DOUBLE_EQ ((double) sampler->state["warpBpm"], 400.0);
    EXPECT_DOUBLE_EQ ((double) sampler->getSamplerVar()["warp_bpm"], 400.0);
    EXPECT_EQ (sampler->getWarpedLengthSeconds(), 0.0);   // warp is off

    sampler->setSongTempo (120.0);
    sampler->setWarpOn (true);
    sampler->setWarpBpm (0.5);
    EXPECT_DOUBLE_EQ ((double) sampler->state["warpBpm"], 0.5);
    EXPECT_EQ (sampler->getWarpedLengthSeconds(), 0.0);
    EXPECT_FALSE (sampler->getSamplerVar().hasProperty ("warped_length_s"));

    sampler->setWarpBpm (100.0);
    EXPECT_NEAR (warpedRatio(), 100.0 / 120.0, 0.01);
    EXPECT_NEAR ((double) sampler->getSamplerVar()["warped_length_s"], 2.0 * 100.0 / 120.0, 0.02);

    sampler->setSongTempo (240.0);
    sampler->setWarpBpm (30.0);
    EXPECT_NEAR (warpedRatio(), 0.25, 0.01);

    // Off drops the copy at once.
    sampler->setWarpOn (false);
    EXPECT_EQ (sampler->getWarpedLengthSeconds(), 0.0);
    EXPECT_FALSE (sampler->getSamplerVar().hasProperty ("warped_length_s"));
}

TEST_F (DawSamplerWarpTempo, ANewSongTempoStretchesOffTheMessageThread)
{
    warpAt (writeTone ("long loop.wav", 440.0, 20.0), 100.0, 120.0);
    ASSERT_DOUBLE_EQ (sampler->getWarpTempo(), 120.0);

    // Within 0.01 bpm nothing is rebuilt.
    sampler->setSongTempo (120.005);
    settle();
    EXPECT_FALSE (sampler->isWarpRebuildPending());
    EXPECT_DOUBLE_EQ (sampler->getWarpTempo(), 120.0);

    // Further away the update hands the stretch to the worker and returns; the copy for the
    // old tempo plays until the new one is swapped in.
    sampler->setSongTempo (120.02);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->isWarpRebuildPending(); }, 3000));
    EXPECT_DOUBLE_EQ (sampler->getWarpTempo(), 120.0);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sampler->isWarpRebuildPending(); }, 20000));
    EXPECT_DOUBLE_EQ (sampler->getWarpTempo(), 120.02);
    EXPECT_NEAR (warpedRatio(), 100.0 / 120.02, 0.01);

    // A ramp keeps only the newest tempo.
    for (double bpm : { 121.0, 122.0, 123.0, 124.0 })
    {
        sampler->setSongTempo (bpm);
        settle();
    }
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sampler->isWarpRebuildPending(); }, 20000));
    EXPECT_DOUBLE_EQ (sampler->getWarpTempo(), 124.0);
    EXPECT_NEAR (warpedRatio(), 100.0 / 124.0, 0.01);
}

TEST_F (DawSamplerWarpTempo, AStretchOvertakenByASetterIsDropped)
{
    warpAt (writeTone ("long loop.wav", 440.0, 20.0), 100.0, 120.0);

    sampler->setSongTempo (125.0);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->isWarpRebuildPending(); }, 3000));
    sampler->setWarpBpm (90.0);   // rebuilds at once, for 90 bpm at 125
    EXPECT_FALSE (sampler->isWarpRebuildPending());
    EXPECT_NEAR (warpedRatio(), 90.0 / 125.0, 0.01);

    qtest::pumpFor (1500);
    EXPECT_NEAR (warpedRatio(), 90.0 / 125.0, 0.01);
    EXPECT_DOUBLE_EQ (sampler->getWarpTempo(), 125.0);

    // The edit closed with a stretch under way: the worker stops, and a result finds nobody.
    sampler->setSongTempo (130.0);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->isWarpRebuildPending(); }, 3000));
    sampler = nullptr;
    track = nullptr;
    edit.reset();
    qtest::pumpFor (500);
}

TEST_F (DawSamplerWarpTempo, TheTempoGuessReadsTheNameThenTheLength)
{
    struct Case { double seconds, song; int beats; double bpm; };
    const Case cases[] = { { 2.0, 120.0, 4, 120.0 }, { 3.0, 128.0, 4, 160.0 }, { 0.005, 120.0, 4, 0.0 },
                           { 0.01, 120.0, 4, 0.0 }, { 2.0, 0.0, 0, 120.0 }, { 1.7, 100.0, 3, 105.9 } };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (dawsession::bpmFromLength (c.seconds, c.song, c.beats), c.bpm) << c.seconds << " " << c.song;

    songTempo (120.0);
    load (writeTone ("Loop 92bpm.wav", 440.0, 2.0));
    EXPECT_DOUBLE_EQ (dawsession::guessSampleBpm (*sampler, *edit), 92.0);
    load (writeTone ("Loop 300bpm.wav", 440.0, 2.0));
    EXPECT_DOUBLE_EQ (dawsession::guessSampleBpm (*sampler, *edit), 120.0);
    sampler->setRegion (0.0, 0.75);   // 1.5 s: a bar of 4 at 160
    EXPECT_DOUBLE_EQ (dawsession::guessSampleBpm (*sampler, *edit), 160.0);
}

TEST_F (DawSamplerWarpTempo, TheSessionTimerHandsTheTempoAndFindsSamplesThatCameBack)
{
    auto pads = app_drum_pads::addDrumRack (*edit, *track, { 36 });
    warpAt (writeTone ("loop.wav", 440.0, 2.0), 100.0, 120.0);

    songTempo (120.005);
    dawsession::handTempoToSamplers (*edit);
    EXPECT_DOUBLE_EQ (sampler->getSongTempo(), 120.005);
    EXPECT_DOUBLE_EQ (pads[0]->getSongTempo(), 120.005);
    settle();
    EXPECT_DOUBLE_EQ (sampler->getWarpTempo(), 120.0);

    songTempo (120.02);
    dawsession::handTempoToSamplers (*edit);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->getWarpTempo() == 120.02; }, 10000));
    EXPECT_NEAR (warpedRatio(), 100.0 / 120.02, 0.01);

    // A pad's sample file that turns up again is loaded by the next retry.
    auto later = home().getChildFile ("Late Snare.wav");
    pads[0]->state.setProperty (te::SimplerPlugin::sourceProp(), later.getFullPathName(), nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return pads[0]->isSampleMissing(); }, 3000));
    EXPECT_TRUE (dawsession::retryMissingSamples (*edit).isEmpty());
    writeTone ("Late Snare.wav", 220.0);
    EXPECT_EQ (dawsession::retryMissingSamples (*edit), juce::StringArray ("Late Snare"));
    EXPECT_TRUE (pads[0]->hasSample());
    EXPECT_TRUE (dawsession::retryMissingSamples (*edit).isEmpty());
}

TEST_F (DawSamplerWarpTempo, TheEditsPluginsHandedInFindTheSamplersItsOwnWalkFinds)
{
    // The session timer walks the edit's plug-ins once for its arpeggiators and samplers:
    // given that walk, the samplers found are those of a walk of their own, in order, a
    // rack's pads with them, and each is handed the tempo alike.
    auto pads = app_drum_pads::addDrumRack (*edit, *track, { 36, 38 });
    const auto own = dawsession::allSamplers (*edit);
    ASSERT_GE (own.size(), 3);
    EXPECT_EQ (dawsession::allSamplers (*edit, edit->getAllPlugins()), own);

    for (const double bpm : { 97.0, 140.25 })
    {
        songTempo (bpm);
        dawsession::handTempoToSamplers (*edit, edit->getAllPlugins());

        for (auto* s : own)
            EXPECT_DOUBLE_EQ (s->getSongTempo(), bpm);
    }
}
