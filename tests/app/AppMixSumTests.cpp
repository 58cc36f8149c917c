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
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MixSumTones.h"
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
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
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
        auto* track = w->trackById (w->addBlankTrack (name, false));
        EXPECT_NE (track, nullptr);
        qtest::mixsum::toneClip (*track, home(), amplitude);
        return *track;
    }

    /** Plays about a second through the device, ticking the watch as the timer does. */
    void playASecond() { qtest::mixsum::playASecond (edit(), *fake, [this] { w->tickMixSum(); }); }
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
