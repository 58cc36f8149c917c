// A session window's link to the stand-in brain: bringing it up (auth, hello and its
// marks, a refused window connection), the co-edit queue and its batches, the snapshot
// push, and the automatic start that PELVARON_DAW_NO_AUTOBRAIN suppresses.

#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/StatusLines.h"

#include <csignal>

class AppBrainLink : public qtest::TempHomeTest
{
protected:
    juce::File recordFile, scriptFile;
    std::unique_ptr<qtest::ScopedEnv> brainVar, recordVar, scriptVar, noAutoVar;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        SharedBrain::instance().discard();
        recordFile = home().getChildFile ("received.txt");
        scriptFile = home().getChildFile ("script.json");
        brainVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        recordVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", recordFile.getFullPathName());
        scriptVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", scriptFile.getFullPathName());
        // The tests bring the brain up themselves; the automatic start is tested on its own.
        noAutoVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        useScript ("{}");
    }

    void TearDown() override
    {
        SharedBrain::instance().discard();
        noAutoVar.reset();
        scriptVar.reset();
        recordVar.reset();
        brainVar.reset();
        TempHomeTest::TearDown();
    }

    void useScript (const juce::String& json)
    {
        ASSERT_TRUE (scriptFile.replaceWithText (json));
    }

    /** The received requests of a method, parsed, once `atLeast` arrived (5 s at most). */
    juce::Array<juce::var> requestsOf (const juce::String& method, int atLeast = 1)
    {
        juce::Array<juce::var> found;
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        do
        {
            found.clear();
            for (auto& m : qtest::standInReceived (recordFile))
                if (m["method"] == juce::var (method))
                    found.add (m);
            if (found.size() >= atLeast)
                break;
            juce::Thread::sleep (20);
        } while (juce::Time::getMillisecondCounter() < until);
        return found;
    }
};

TEST_F (AppBrainLink, HelloMarksAScratchFolderUnwrittenButNotAnEmptyOne)
{
    struct Case { const char* folder; bool withLooseFile; bool unwritten; };
    const Case cases[] = { { "Loose", true, true }, { "Fresh", false, false } };

    for (auto& c : cases)
    {
        recordFile.deleteFile();
        auto folder = folderInHome (c.folder);
        if (c.withLooseFile)
            ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("kept as it is"));

        auto window = std::make_unique<DawComponent> (folder);
        ASSERT_TRUE (window->ensureBrain()) << c.folder;
        EXPECT_TRUE (window->brainUp.load());
        EXPECT_TRUE (window->brain.isConnected());

        auto hellos = requestsOf ("hello");
        ASSERT_EQ (hellos.size(), 1) << c.folder;
        EXPECT_EQ (hellos[0]["params"]["role"].toString(), "daw");
        EXPECT_EQ (hellos[0]["params"]["project"].toString(), folder.getFullPathName());
        EXPECT_EQ (hellos[0]["params"].hasProperty ("unwritten"), c.unwritten) << c.folder;
        if (c.unwritten)
            EXPECT_EQ (hellos[0]["params"]["unwritten"], juce::var (true));
        EXPECT_EQ (window->helloOwed.load(), false);

        // The window's own connection: after the supervising client's auth (id 1), its
        // auth (1), hello (2) and recover_inflight (3).
        auto auths = requestsOf ("auth", 2);
        ASSERT_EQ (auths.size(), 2);
        EXPECT_EQ (auths[1]["id"], juce::var (1));
        EXPECT_EQ (hellos[0]["id"], juce::var (2));
        EXPECT_EQ (requestsOf ("recover_inflight")[0]["id"], juce::var (3));

        // A working connection is kept as it is.
        EXPECT_TRUE (window->ensureBrain());
        EXPECT_EQ (requestsOf ("hello").size(), 1);
        window->brain.stop();
        window.reset();
        SharedBrain::instance().discard();
    }
}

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

TEST_F (AppBrainLink, ALostConnectionIsGreetedAgainAndSendsItsCoeditsFirst)
{
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_FALSE (window->isScratch());
    ASSERT_TRUE (window->ensureBrain());
    EXPECT_TRUE (requestsOf ("coedit", 0).isEmpty()) << "a first greeting resends nothing";

    window->queueCoedit ("/api/set_stem?stem=Bass&gain_db=-3", false);
    qtest::StatusLines lines (*window);
    window->brain.stop();   // the connection breaks
    ASSERT_TRUE (window->ensureBrain());

    EXPECT_EQ (requestsOf ("hello", 2).size(), 2);
    EXPECT_TRUE (lines.waitFor (juce::String::fromUTF8 ("brain lost \xe2\x80\x94 reconnecting\xe2\x80\xa6"))) << lines.all();
    EXPECT_TRUE (lines.waitFor ("the engineer is connected again")) << lines.all();
    auto coedits = requestsOf ("coedit");
    ASSERT_EQ (coedits.size(), 1);
    EXPECT_EQ (coedits[0]["params"]["urls"][0].toString(), "/api/set_stem?stem=Bass&gain_db=-3");
    EXPECT_TRUE (window->queuedCoedits().isEmpty());
    // The window's ids go on counting on the new connection: auth 1, hello 2, recover 3, then auth 4.
    auto auths = requestsOf ("auth", 3);
    EXPECT_EQ (auths.getLast()["id"], juce::var (4));
}

TEST_F (AppBrainLink, ABrainThatDiedIsStartedAgainAndTheStatusLineSaysSo)
{
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (window->ensureBrain());
    auto* process = SharedBrain::instance().getProcess();
    ASSERT_NE (process, nullptr);
    const int pid = process->getPid();
    ASSERT_GT (pid, 0);
    const int startsBefore = SharedBrain::instance().getStartCount();

    auto lines = std::make_unique<qtest::StatusLines> (*window);
    ASSERT_EQ (::kill (pid, SIGKILL), 0);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! SharedBrain::instance().isRunning(); }, 10000));
    ASSERT_TRUE (window->ensureBrain());

    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore + 1);
    ASSERT_NE (SharedBrain::instance().getProcess(), nullptr);
    EXPECT_NE (SharedBrain::instance().getProcess()->getPid(), pid);
    EXPECT_TRUE (lines->waitFor (juce::String::fromUTF8 ("the engineer stopped \xe2\x80\x94 it was started again"))) << lines->all();
    lines.reset();   // it listens to the window: it goes first
    window->brain.stop();
    window.reset();
    SharedBrain::instance().discard();
}

TEST_F (AppBrainLink, ARefusedWindowConnectionRestartsTheBrainOnceThenReports)
{
    // Every brain lets its supervising client in and refuses the next connection.
    useScript (R"({"auth_errors":[null,"no"]})");
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    const int startsBefore = SharedBrain::instance().getStartCount();

    EXPECT_FALSE (window->ensureBrain());
    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore + 2);
    EXPECT_FALSE (SharedBrain::instance().isRunning());
    EXPECT_FALSE (window->brainUp.load());

    qtest::pumpUntil ([&] { return window->statusBarText.isNotEmpty(); }, 2000);
    EXPECT_EQ (window->statusBarText, "brain error: the brain refused this connection's auth (no)");
    // The status line no longer says the engineer is starting.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return window->statusText == "brain error: the brain refused this connection's auth (no)"; },
                                   60000)) << window->statusText;
}

TEST_F (AppBrainLink, CoeditsAreSentInOrderAndAnUnansweredBatchIsResentUnderItsId)
{
    useScript (R"({"methods":{"coedit":{"silent_first":1}}})");
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (window->ensureBrain());

    const auto mute = window->muteCoedit ("Kick drum", true);
    const auto unmute = window->muteCoedit ("Kick drum", false);
    EXPECT_EQ (mute, "/api/set_stem?stem=Kick%20drum&muted=true");
    window->queueCoedit (mute, false);
    window->queueCoedit (unmute, false);
    const juce::StringArray both (mute, unmute);
    EXPECT_EQ (window->queuedCoedits(), both) << "never merged";

    window->flushCoedits (300);   // no answer
    EXPECT_EQ (window->queuedCoedits(), both);
    ASSERT_EQ (window->coeditSent.size(), 1u);
    EXPECT_EQ (window->coeditSent[0].count, 2);

    const juce::String later = "/api/set_stem?stem=Snare&pan=0.25";
    window->queueCoedit (later, false);
    window->flushCoedits (5000);
    EXPECT_TRUE (window->queuedCoedits().isEmpty());
    EXPECT_TRUE (window->coeditSent.empty());

    auto sent = requestsOf ("coedit", 2);
    ASSERT_EQ (sent.size(), 2);
    const auto firstBatch = sent[0]["params"]["batch"].toString();
    EXPECT_EQ (firstBatch.length(), 36);
    EXPECT_EQ (window->coeditSent.size(), 0u);
    EXPECT_EQ (juce::JSON::toString (sent[0]["params"]["urls"], true), juce::JSON::toString (juce::var (juce::Array<juce::var> { mute, unmute }), true));

    const auto& urls = sent[1]["params"]["urls"];
    ASSERT_EQ (urls.size(), 2);
    EXPECT_EQ (urls[0]["batch"].toString(), firstBatch);
    EXPECT_EQ (urls[0]["urls"][0].toString(), mute);
    EXPECT_EQ (urls[0]["urls"][1].toString(), unmute);
    EXPECT_EQ (urls[1].toString(), later);
    EXPECT_NE (sent[1]["params"]["batch"].toString(), firstBatch);
}

TEST_F (AppBrainLink, TheQueueKeepsAtMostItsCapDroppingTheOldest)
{
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    juce::StringArray strings;
    for (int i = 0; i <= DawComponent::coeditCap; ++i)
        strings.add ("/api/set_stem?stem=s" + juce::String (i));

    window->putCoeditsBackInFront (strings, { { "first", 5 }, { "second", 3 } });
    auto queue = window->queuedCoedits();
    ASSERT_EQ (queue.size(), DawComponent::coeditCap);
    EXPECT_EQ (queue[0], strings[1]);
    EXPECT_EQ (queue.strings.getLast(), strings.strings.getLast());
    ASSERT_EQ (window->coeditSent.size(), 2u);
    EXPECT_EQ (window->coeditSent[0].count, 4);
    EXPECT_EQ (window->coeditSent[1].count, 3);
}

TEST_F (AppBrainLink, TheStoredSnapshotIsPushedAsEditState)
{
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (window->ensureBrain());

    window->pushEditSnapshot (true);   // nothing stored yet: nothing sent
    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("seq", 7);
    window->storeEditSnapshot (juce::var (snapshot));
    window->pushEditSnapshot (false);
    window->pushEditSnapshot (true);

    auto pushes = requestsOf ("edit_state", 2);
    ASSERT_EQ (pushes.size(), 2);
    for (auto& p : pushes)
    {
        EXPECT_FALSE (p.hasProperty ("id"));
        EXPECT_EQ (p["params"]["seq"], juce::var (7));
    }
    EXPECT_FALSE (window->editStateOwed.load());
}

TEST_F (AppBrainLink, CoeditStringsAreReadAndClassified)
{
    struct Param { const char* url; const char* key; const char* value; };
    const Param params[] = {
        { "/api/set_stem?stem=Lead%20vox&muted=true", "stem", "Lead vox" },
        { "/api/set_stem?stem=Lead%20vox&muted=true", "muted", "true" },
        { "/api/set_send?source=Bass&bus=2", "source", "Bass" },
        { "/api/set_send?source=Bass&bus=2", "bus", "2" },
        { "/api/set_send?source=Bass&bus=2", "gain", "" },
        { "/api/set_stem?xstem=a&stem=b", "stem", "b" },
    };
    for (auto& p : params)
        EXPECT_EQ (DawComponent::coeditParam (p.url, p.key), p.value) << p.url << " " << p.key;

    struct Fact { const char* url; bool fact; };
    const Fact facts[] = {
        { "/api/set_stem?stem=a&vca_db=-2", true },
        { "/api/set_stem?stem=a&vca_db=-2&gain_db=1", false },
        { "/api/set_tempo_map?map=x", true },
        { "/api/set_master_loudness?lufs=-9", true },
        { "/api/set_send?source=a&bus=1", false },
    };
    for (auto& f : facts)
        EXPECT_EQ (DawComponent::coeditIsFactReport (f.url), f.fact) << f.url;
}

TEST_F (AppBrainLink, NoAutobrainKeepsAnEmptyProjectFromStartingTheBrain)
{
    const int startsBefore = SharedBrain::instance().getStartCount();
    auto window = std::make_unique<DawComponent> (folderInHome ("Empty"));

    // Well past the 30 ticks (one second) after which the automatic readout would start.
    qtest::pumpUntil ([] { return false; }, 2000);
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

TEST_F (AppBrainLink, TheCloudUrlComesFromTheEnvironmentElseTheSetting)
{
    struct Case { const char* value; juce::String expected; };
    const Case cases[] = {
        { "\"https://cloud.example/a\"", "https://cloud.example/a" },   // quotes removed
        { "https://cloud.example/b", "https://cloud.example/b" },
        { "", DawComponent::cloudEndpointSetting },                       // empty counts as unset
    };
    for (auto& c : cases)
    {
        const qtest::ScopedEnv cloud ("PELVARON_CLOUD_URL", c.value);
        const auto env = DawComponent::brainEnvironment();
        EXPECT_EQ (env.size(), 1);
        EXPECT_EQ (env["PELVARON_CLOUD_URL"], c.expected) << c.value;
    }
}
