// A track renamed through the session window's interpreter is owed to the brain: the window
// queues the rename and flushes its co-edits. The marker, section and tempo commands and the
// rest of track.rename are the core's tests (tests/core/CoreMarkerCommandsTests.cpp).
#include "daw/commands/interpreter/Call.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

class AppTrackRenameBrain : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->getEdit()->ensureNumberOfAudioTracks (2);
        te::getAudioTracks (*w->getEdit())[0]->setName ("Audio 1");
        te::getAudioTracks (*w->getEdit())[1]->setName ("Audio 2");
    }

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        w.reset();
        TempHomeTest::TearDown();
    }

    juce::var run (const char* key, const juce::String& args = "{}")
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return w->invokeCommand (id, juce::JSON::parse (args));
    }

    static void expectOk (const juce::var& reply)
    {
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    }
};

TEST_F (AppTrackRenameBrain, ARenamedTrackIsToldToTheBrain)
{
    w->focusedNode = "Audio 1";
    expectOk (run ("track.rename", R"({"name":"Drums"})"));

    // The rename starts the co-edit flush, which takes the pending renames while it tries the
    // brain and puts back what no brain heard: once the flush has ended, the brain that was up
    // heard the rename, or it is still owed.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 30000));
    EXPECT_TRUE (w->getPendingRenames().contains ("Audio 1\nDrums") || w->brainUp.load())
        << w->getPendingRenames().joinIntoString (" | ");
    EXPECT_FALSE (w->statusText.contains ("couldn't follow the rename")) << w->statusText;
}
