// The lost-media watch: audio files the engine can no longer read are said once by name and
// again when they come back; the edit's own renders nobody plays are never said; samplers
// load their samples again when a drive comes back or the window returns to the front.
#include "daw/agent/panel/EngineerPanel.h"
#include "tests/support/FeedListing.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/window/DawComponent.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace media_watch_tests
{
    namespace te = tracktion::engine;
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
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

    /** A file of that name that is no audio at all, read once by the engine (which fails). */
    juce::File unreadable (const juce::String& name, const juce::File& folder = {})
    {
        const auto dir = folder == juce::File() ? home().getChildFile ("media") : folder;
        dir.createDirectory();
        const auto f = dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("not audio"));
        EXPECT_EQ (w->getEngine().getAudioFileCache().getAudioAtRate (f, 44100.0), nullptr);
        return f;
    }

    static juce::String lostText (int count, const juce::String& list)
    {
        const bool one = count == 1;
        return juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + (one ? juce::String ("1 audio file") : juce::String (count) + " audio files")
             + " can no longer be read (" + list + ")" + dash + "a drive unplugged, or the files moved. The clips that play "
             + (one ? "it are silent until it is back" : "them are silent until they are back");
    }

    bool inFeed (const juce::String& text) const
    {
        return w->engineerPanel != nullptr && qtest::feedTexts (*w->engineerPanel).contains (text);
    }
};

TEST_F (AppMediaWatch, OneLostFileIsSaidByNameOnceAndAgainWhenItIsBack)
{
    const auto f = unreadable ("take.ogg");
    w->watchLostAudio();
    EXPECT_EQ (w->statusText, lostText (1, "take.ogg"));
    EXPECT_TRUE (inFeed (lostText (1, "take.ogg")));

    w->statusText = "other";
    w->watchLostAudio();
    EXPECT_EQ (w->statusText, "other") << "said once";

    // The file changed on disk: it is no longer the one that failed.
    ASSERT_TRUE (f.replaceWithText ("written again, another size"));
    w->watchLostAudio();
    EXPECT_EQ (w->statusText, "audio is back: take.ogg");
}

TEST_F (AppMediaWatch, FiveLostFilesAreCountedWithTheFirstFourNamed)
{
    for (auto* name : { "a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg" })
        unreadable (name);

    w->watchLostAudio();
    EXPECT_EQ (w->statusText, lostText (5, "a.ogg, b.ogg, c.ogg, d.ogg, " + ellipsis));
    EXPECT_EQ (w->lostFilesSeen.size(), 5);
}

TEST_F (AppMediaWatch, TheEditsOwnRenderNobodyPlaysIsNeverSaid)
{
    const auto scratch = w->getEdit()->getTempDirectory (true);
    unreadable ("freeze_1.ogg", scratch);
    w->statusText = "quiet";
    w->watchLostAudio();
    EXPECT_EQ (w->statusText, "quiet");
    EXPECT_TRUE (w->lostFilesSeen.isEmpty());

    // A lost file elsewhere is still said.
    unreadable ("vox.ogg");
    w->watchLostAudio();
    EXPECT_EQ (w->statusText, lostText (1, "vox.ogg"));
}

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
