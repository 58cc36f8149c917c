// The mix-sum watch shown on the window's master strip, on audio played through the fake
// device: the tick in the loss colour and its tooltip line while the tracks cancel, and the
// reason after a stop. (The watch itself, its reasons and the snapshot's reading, on a
// headless session: tests/core/CoreMixSumTests.cpp.)

#include "daw/mixer/ChannelStrip.h"
#include "daw/window/DawComponent.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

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
        ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying(); }, 5000));
        for (int block = 0; block < 100; ++block)
        {
            fake->processBlock();
            if (block % 6 == 5)
                w->tickMixSum();
        }
        w->tickMixSum();
    }
};

TEST_F (AppMixSum, TheMasterStripShowsTracksThatCancelAndWhyNothingIsReadAfterAStop)
{
    // Two tones, the second inverted: the master 6 dB below the tracks' sum.
    const float k = (float) ((8.0 - std::sqrt (28.0)) / 6.0);
    addToneTrack ("A", 0.25f);
    addToneTrack ("B", -0.25f * k);
    playASecond();
    ASSERT_TRUE (w->mixSumValid) << w->mixSumWhy;
    ASSERT_TRUE (w->mixSumCancel);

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

    // The window's snapshot carries the session's reading.
    EXPECT_NEAR ((double) w->buildEditSnapshot (true)["master"]["tracks_sum_db"], w->mixSumDb, 0.06);

    // Stopping takes the tick away and says why.
    edit().getTransport().stop (false, true);
    w->tickMixSum();
    EXPECT_EQ (w->mixSumWhy, "nothing is playing");
    EXPECT_FALSE (master->mixSumShown);
    EXPECT_FALSE (master->mixSumLow);
    EXPECT_TRUE (master->mixSumTip().contains ("Not read now: nothing is playing")) << master->mixSumTip();
}
