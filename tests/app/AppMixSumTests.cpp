// The mix-sum watch on audio played through the fake device: the master against the sum
// of its tracks' powers, the latched loss, and the reasons shown instead of a reading.

#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawMixSum.h"
#include "daw/window/DawComponent.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/LowPassPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <cmath>

namespace te = tracktion::engine;

class AppMixSum : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
    std::unique_ptr<DawComponent> w;
    qtest::FakeAudioIODevice* fake = nullptr;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        qtest::pumpFor (30);
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);

        auto& edit = *w->getEdit();
        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());
        w->pruneChainNodes();
    }

    void TearDown() override
    {
        if (w != nullptr)
            w->getEdit()->getTransport().stop (false, true);
        w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
        w.reset();
        noAutoBrain.reset();
        noBrain.reset();
        TempHomeTest::TearDown();
    }

    te::Edit& edit()   { return *w->getEdit(); }

    /** A new track with its device chain, playing a 220 Hz sine of that peak amplitude (a
        negative one inverts it) for 4 s. */
    te::AudioTrack& addToneTrack (const juce::String& name, float amplitude)
    {
        const auto added = w->addBlankTrack (name, false);
        auto* track = w->trackById (added);
        EXPECT_NE (track, nullptr);
        auto file = home().getChildFile (name + ".wav");
        const auto audio = amplitude == 0.0f ? qtest::audio::silence (4.0, 48000.0)
                                             : qtest::audio::sine (220.0, amplitude, 4.0, 48000.0);
        EXPECT_TRUE (qtest::audio::write (file, audio, 48000.0));
        track->insertWaveClip (name, file, { { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }, te::TimeDuration() },
                               te::DeleteExistingClips::no);
        EXPECT_NE (track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>(), nullptr);
        return *track;
    }

    /** Plays about a second through the device, ticking the watch after every block. */
    void playASecond()
    {
        auto& transport = edit().getTransport();
        transport.ensureContextAllocated (true);     // a graph of the edit as it is now
        transport.setPosition (te::TimePosition());
        transport.play (false);
        qtest::pumpFor (20);
        for (int block = 0; block < 100; ++block)
        {
            fake->processBlock();
            if (block % 6 == 5)
                w->tickMixSum();
        }
        qtest::pumpFor (10);
        w->tickMixSum();
    }
};

TEST_F (AppMixSum, TheLossLatchesBelowMinusThreeAndClearsAboveMinusOneAndAHalf)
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

TEST_F (AppMixSum, ATrackAsLoudAsTheMasterReadsZeroDecibels)
{
    addToneTrack ("A", 0.25f);
    playASecond();
    ASSERT_TRUE (w->mixSumValid) << "why: " << w->mixSumWhy << " tracks " << w->mixSumPower << " master " << w->mixMasterPower
                                 << " playing " << (int) edit().getTransport().isPlaying();
    EXPECT_NEAR (w->mixSumDb, 0.0, 0.3);
    EXPECT_FALSE (w->mixSumCancel);
    EXPECT_GT (w->mixSumPower, 1.0e-6);
}

TEST_F (AppMixSum, TracksThatCancelLeaveTheMasterBelowTheirSum)
{
    // s and -k s: the master holds (1 - k)^2 of the power and the tracks 1 + k^2 of it;
    // k = (8 - sqrt 28) / 6 puts the master 6 dB below their sum.
    const float k = (float) ((8.0 - std::sqrt (28.0)) / 6.0);
    addToneTrack ("A", 0.25f);
    addToneTrack ("B", -0.25f * k);
    playASecond();
    ASSERT_TRUE (w->mixSumValid) << w->mixSumWhy;
    EXPECT_NEAR (w->mixSumDb, -6.0, 0.5);
    EXPECT_TRUE (w->mixSumCancel);

    // The master strip shows it: the tick, in the loss colour, and its tooltip line.
    ChannelStrip* master = nullptr;
    for (auto* strip : w->strips)
        if (strip->key == "master")
            master = strip;
    ASSERT_NE (master, nullptr);
    EXPECT_TRUE (master->mixSumShown);
    EXPECT_TRUE (master->mixSumLow);
    EXPECT_NEAR (master->mixSumDb, w->mixSumDb, 0.01);
    EXPECT_TRUE (master->mixSumTip().contains ("against what the tracks add up to")) << master->mixSumTip();

    // The snapshot built for the assistant carries the reading.
    const auto snapshot = w->buildEditSnapshot (true);
    EXPECT_NEAR ((double) snapshot["master"]["tracks_sum_db"], w->mixSumDb, 0.06);
    EXPECT_EQ (snapshot["master"]["tracks_cancel"], juce::var (true));

    // Stopping resets everything.
    edit().getTransport().stop (false, true);
    w->tickMixSum();
    EXPECT_FALSE (w->mixSumValid);
    EXPECT_FALSE (w->mixSumCancel);
    EXPECT_EQ (w->mixSumWhy, "nothing is playing");
    EXPECT_FALSE (master->mixSumShown);
    EXPECT_TRUE (master->mixSumTip().contains ("Not read now: nothing is playing")) << master->mixSumTip();
}

TEST_F (AppMixSum, WithoutAReadingTheWatchSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<void (DawComponent&, te::AudioTrack&)> arrange;
        juce::String why;
    };
    const std::vector<Case> cases {
        { "quiet", [] (DawComponent&, te::AudioTrack&) {}, "the tracks are quiet" },
        { "frozen", [] (DawComponent&, te::AudioTrack& t) { t.setFrozen (true, te::FreezeType::individualFreeze); },
          "'Keys' is frozen: what it plays is not on its meter" },
        { "after", [] (DawComponent& window, te::AudioTrack& t)
          {
              auto filter = window.getEdit()->getPluginCache().createNewPlugin (te::LowPassPlugin::xmlTypeName, {});
              t.pluginList.insertPlugin (filter, -1);
          }, {} },
        { "no master", [] (DawComponent& window, te::AudioTrack&)
          {
              auto& list = window.getEdit()->getMasterPluginList();
              while (auto* chain = list.findFirstPluginOfType<te::DeviceChainPlugin>())
                  chain->removeFromParent();
              window.pruneChainNodes();
          }, "the master has no meter" },
    };

    for (const auto& c : cases)
    {
        auto& track = addToneTrack ("Keys", 0.0f);
        c.arrange (*w, track);
        playASecond();
        EXPECT_FALSE (w->mixSumValid) << c.name;
        auto why = c.why;
        if (why.isEmpty())
            if (auto* after = track.pluginList[track.pluginList.size() - 1])
                why = "'Keys' plays through " + after->getName() + " after its own devices";
        EXPECT_EQ (w->mixSumWhy, why) << c.name;
        edit().getTransport().stop (false, true);
        edit().deleteTrack (&track);
        w->pruneChainNodes();
    }
}
