// The session window's media watch: samplers load their samples again when a drive comes
// back or the window returns to the front. (The watch of lost and returning audio files is
// the core's tests.)
#include "daw/app/LostFileMapGuard.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace media_watch_tests
{
    namespace te = tracktion::engine;
}

using namespace media_watch_tests;

class AppMediaWatch : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        qtest::pumpFor (20);
        w->stopSessionTimer();      // the test calls the watchers itself
    }

    void TearDown() override
    {
        w.reset();
        DawComponent::foregroundProcess = [] { return juce::Process::isForegroundProcess(); };
        TempHomeTest::TearDown();
    }
};

TEST_F (AppMediaWatch, ASampleComesBackOnlyWhenItsDriveOrTheWindowReturns)
{
    bool front = true;
    DawComponent::foregroundProcess = [&front] { return front; };

    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    auto* track = te::getAudioTracks (edit)[0];
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), 0).get());
    ASSERT_NE (sampler, nullptr);

    const auto sample = home().getChildFile ("kick.wav");
    sampler->state.setProperty (te::SimplerPlugin::sourceProp(), sample.getFullPathName(), nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([sampler] { return sampler->isSampleMissing(); }, 3000));

    // The first look only records the volumes.
    w->watchMissingSamples();
    EXPECT_EQ (w->volumesArrivedSeen, crashreport::g_volumesArrived.load());
    ASSERT_TRUE (qtest::audio::write (sample, qtest::audio::sine (110.0, 0.5f, 0.5, 44100.0), 44100.0));
    w->statusText = "quiet";
    w->watchMissingSamples();
    EXPECT_EQ (w->statusText, "quiet") << "nothing changed that would bring it back";
    EXPECT_TRUE (sampler->isSampleMissing());

    // Away and back to the front: the sample is read again.
    front = false;
    w->watchMissingSamples();
    EXPECT_TRUE (sampler->isSampleMissing());
    front = true;
    w->watchMissingSamples();
    EXPECT_EQ (w->statusText, "a sample is back: kick");
    EXPECT_FALSE (sampler->isSampleMissing());

    // An owed retry with nothing missing says nothing.
    w->sampleRetryOwed = true;
    w->statusText = "quiet";
    w->watchMissingSamples();
    EXPECT_EQ (w->statusText, "quiet");
    EXPECT_FALSE (w->sampleRetryOwed);
}

