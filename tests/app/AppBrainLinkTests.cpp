// A session window's link to the stand-in brain: what the window and its Engineer panel show
// of the greeting, and the automatic start by the window's timer that PELVARON_DAW_NO_AUTOBRAIN
// suppresses. The link itself, the greeting's marks, a refused connection and the brain's
// environment are tested headless (tests/core/CoreBrainLinkTests.cpp,
// CoreBrainEnvironmentTests.cpp).

#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInBrainEnv.h"
#include "tests/support/StatusLines.h"

class AppBrainLink : public qtest::TempHomeTest
{
protected:
    juce::File recordFile, scriptFile;
    std::unique_ptr<qtest::StandInBrainEnv> standIn;
    std::unique_ptr<qtest::ScopedEnv> noAutoVar;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        SharedBrain::instance().discard();
        recordFile = home().getChildFile ("received.txt");
        scriptFile = home().getChildFile ("script.json");
        standIn = std::make_unique<qtest::StandInBrainEnv> (recordFile, scriptFile);
        // The tests bring the brain up themselves; the automatic start is tested on its own.
        noAutoVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        useScript ("{}");
    }

    void TearDown() override
    {
        SharedBrain::instance().discard();
        noAutoVar.reset();
        standIn.reset();
        TempHomeTest::TearDown();
    }

    void useScript (const juce::String& json)
    {
        ASSERT_TRUE (scriptFile.replaceWithText (json));
    }

    /** The received requests of a method, parsed, once `atLeast` arrived (5 s at most). */
    juce::Array<juce::var> requestsOf (const juce::String& method, int atLeast = 1)
    {
        return qtest::standInRequestsOf (recordFile, method, atLeast);
    }
};

TEST_F (AppBrainLink, TheGreetingsNoticesEstimateAndKeyStateReachTheWindow)
{
    useScript (R"({"methods":{"hello":{"result":{"notices":["first","","second"],"spend_is_estimate":true,
                   "api_key":{"set":true,"needed":false,"source":"keychain"}}}}})");
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::StatusLines lines (*window);
    ASSERT_TRUE (window->ensureBrain());
    EXPECT_TRUE (window->spendIsEstimate.load());

    const auto second = juce::String::fromUTF8 ("\xe2\x9a\xa0 second");
    EXPECT_TRUE (lines.waitFor (second)) << lines.all();
    EXPECT_TRUE (window->apiKeySet.load());
    EXPECT_FALSE (window->apiKeyNeeded.load());
    EXPECT_EQ (window->apiKeySource, "keychain");
    ASSERT_NE (window->engineerPanel, nullptr);
    EXPECT_TRUE (qtest::pumpUntil ([&window] { return window->engineerPanel->spendIsEstimate; }, 3000))
        << "the panel and its session rail show spends as estimates";
}

TEST_F (AppBrainLink, NoAutobrainKeepsAnEmptyProjectFromStartingTheBrain)
{
    const int startsBefore = SharedBrain::instance().getStartCount();
    auto window = std::make_unique<DawComponent> (folderInHome ("Empty"));

    // The timer counts past the tick on which the automatic readout would start (one second
    // in); had it started, the count would read -1.
    const int mark = dawcore::BrainLinkState::autoReadoutAfterTicks;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return window->autoReadoutTicks > mark; }, 10000))
        << "ticks counted: " << window->autoReadoutTicks;
    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore);
    EXPECT_FALSE (SharedBrain::instance().isRunning());
    EXPECT_FALSE (recordFile.exists());
}

TEST_F (AppBrainLink, WithoutNoAutobrainTheWindowBringsTheBrainUpByItself)
{
    const qtest::ScopedEnv autoOn ("PELVARON_DAW_NO_AUTOBRAIN", {});
    auto window = std::make_unique<DawComponent> (folderInHome ("Empty"));
    ASSERT_FALSE (window->trackedNodes.empty()) << "the master's chain counts";

    EXPECT_TRUE (qtest::pumpUntil ([&] { return window->brainUp.load(); }, 10000));
    EXPECT_EQ (requestsOf ("hello").size(), 1);
    qtest::pumpUntil ([&] { return ! window->runThread.isThreadRunning(); }, 10000);
}
