// The session's mix-sum watch on audio played through the fake device, with no window: the
// master against the sum of its tracks' powers, the latched loss, the reading in the snapshot
// the brain reads, and the reasons given instead of a reading. (The master strip showing it is
// tests/app/AppMixSumTests.cpp.)
#include "daw/core/ChainNodes.h"
#include "daw/core/MixSum.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawMixSum.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MixSumTones.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/PluginCache.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/LowPassPlugin.h"

#include <cmath>

namespace core_mix_sum_tests
{
    namespace te = tracktion::engine;

    class CoreMixSum : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = 0;
            fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
            ASSERT_NE (fake, nullptr);

            while (! te::getAudioTracks (edit()).isEmpty())
                edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

            dawcore::chainnodes::prune (*session);
        }

        void TearDown() override
        {
            if (session != nullptr && session->edit() != nullptr)
                edit().getTransport().stop (false, true);

            engine->getDeviceManager().deviceManager.closeAudioDevice();
            qtest::SessionTest::TearDown();
        }

        dawcore::MixSum& sum() { return session->mixSum(); }

        /** A new track with its device chain, playing a 220 Hz sine of that peak amplitude (a
            negative one inverts it) for 4 s. */
        te::AudioTrack& addToneTrack (const juce::String& name, float amplitude)
        {
            auto* track = dawsession::addBlankAudioTrack (edit(), name, nullptr);
            EXPECT_NE (track, nullptr);
            qtest::mixsum::toneClip (*track, home(), amplitude);
            dawcore::chainnodes::prune (*session);
            return *track;
        }

        /** Plays about a second through the device, ticking the watch as a timer does. */
        void playASecond() { qtest::mixsum::playASecond (edit(), *fake, [this] { sum().tick (edit()); }); }

        qtest::FakeAudioIODevice* fake = nullptr;
    };
}

using namespace core_mix_sum_tests;

TEST_F (CoreMixSum, TheLossLatchesBelowMinusThreeAndClearsAboveMinusOneAndAHalf)
{
    struct Step { double db; bool loss; };
    // After -4 dB: -2 dB keeps the loss; -1 dB clears it only once 18 ticks have passed.
    std::vector<Step> steps { { 0.0, false }, { -4.0, true }, { -2.0, true } };
    for (int i = 0; i < 16; ++i)
        steps.push_back ({ -1.0, true });
    steps.push_back ({ -1.0, false });
    steps.push_back ({ -3.0, true });
    steps.push_back ({ -2.9, true });

    bool loss = false;
    int hold = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        loss = dawsession::mixSumLossAfter (steps[i].db, loss, hold);
        EXPECT_EQ (loss, steps[i].loss) << "step " << i << " at " << steps[i].db << " dB";
    }

    // With the hold out, -2 dB (between -3 and -1.5) keeps a loss and never sets one.
    hold = 0;
    EXPECT_TRUE (dawsession::mixSumLossAfter (-2.0, true, hold));
    EXPECT_FALSE (dawsession::mixSumLossAfter (-2.0, false, hold));
}

TEST_F (CoreMixSum, ATrackAsLoudAsTheMasterReadsZeroDecibels)
{
    addToneTrack ("A", 0.25f);
    playASecond();
    ASSERT_TRUE (sum().valid) << "why: " << sum().why << " tracks " << sum().tracksPower << " master " << sum().masterPower
                              << " playing " << (int) edit().getTransport().isPlaying();
    EXPECT_NEAR (sum().db, 0.0, 0.3);
    EXPECT_FALSE (sum().loss);
    EXPECT_GT (sum().tracksPower, 1.0e-6);
}

TEST_F (CoreMixSum, TracksThatCancelLeaveTheMasterBelowTheirSumAndTheSnapshotSaysSo)
{
    // s and -k s: the master holds (1 - k)^2 of the power and the tracks 1 + k^2 of it;
    // k = (8 - sqrt 28) / 6 puts the master 6 dB below their sum.
    const float k = (float) ((8.0 - std::sqrt (28.0)) / 6.0);
    addToneTrack ("A", 0.25f);
    addToneTrack ("B", -0.25f * k);
    playASecond();
    ASSERT_TRUE (sum().valid) << sum().why;
    EXPECT_NEAR (sum().db, -6.0, 0.5);
    EXPECT_TRUE (sum().loss);

    // The snapshot built for the assistant carries the reading.
    const auto snapshot = session->snapshot();
    EXPECT_NEAR ((double) snapshot["master"]["tracks_sum_db"], sum().db, 0.06);
    EXPECT_EQ (snapshot["master"]["tracks_cancel"], juce::var (true));

    // Stopping resets everything.
    edit().getTransport().stop (false, true);
    EXPECT_TRUE (sum().tick (edit())) << "the reading went: what shows it changes";
    EXPECT_FALSE (sum().valid);
    EXPECT_FALSE (sum().loss);
    EXPECT_EQ (sum().why, "nothing is playing");
    EXPECT_FALSE (session->snapshot()["master"].hasProperty ("tracks_sum_db"));
}

TEST_F (CoreMixSum, WithoutAReadingTheWatchSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<void (dawcore::Session&, te::AudioTrack&)> arrange;
        juce::String why;
    };
    const std::vector<Case> cases {
        { "quiet", [] (dawcore::Session&, te::AudioTrack&) {}, "the tracks are quiet" },
        { "frozen", [] (dawcore::Session&, te::AudioTrack& t) { t.setFrozen (true, te::FreezeType::individualFreeze); },
          "'Keys' is frozen: what it plays is not on its meter" },
        { "after", [] (dawcore::Session& s, te::AudioTrack& t)
          {
              auto filter = s.edit()->getPluginCache().createNewPlugin (te::LowPassPlugin::xmlTypeName, {});
              t.pluginList.insertPlugin (filter, -1);
          }, {} },
        { "no master", [] (dawcore::Session& s, te::AudioTrack&)
          {
              auto& list = s.edit()->getMasterPluginList();
              while (auto* chain = list.findFirstPluginOfType<te::DeviceChainPlugin>())
                  chain->removeFromParent();
              dawcore::chainnodes::prune (s);
          }, "the master has no meter" },
    };

    for (const auto& c : cases)
    {
        auto& track = addToneTrack ("Keys", 0.0f);
        c.arrange (*session, track);
        playASecond();
        EXPECT_FALSE (sum().valid) << c.name;
        auto why = c.why;
        if (why.isEmpty())
            if (auto* after = track.pluginList[track.pluginList.size() - 1])
                why = "'Keys' plays through " + after->getName() + " after its own devices";
        EXPECT_EQ (sum().why, why) << c.name;
        edit().getTransport().stop (false, true);
        edit().deleteTrack (&track);
        dawcore::chainnodes::prune (*session);
    }
}
