// The routing commands through the window and the real stand-in brain: the brain's own send
// and return levels come back as its co-edits, a bus as a track's output and each routing
// errand reach the brain with their params, and the window's errand thread queues or refuses
// them while it is busy. (What the commands check and write on the edit alone is held by the
// core's tests, tests/core/CoreRoutingCommandsTests.cpp; a new return or bus made beside a
// turn, the rest queued behind it, by tests/core/CoreBrainRoutingTests.cpp.)
#include "tests/app/AppRoutingFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace
{
    using namespace app_routing;

    const char* const twoReturns = R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"}],"sends":{"Vox":{"A":-6}}}})";

    class AppRoutingCommands : public AppStandInBrainTest
    {
    protected:
        Song song;

        void SetUp() override
        {
            AppStandInBrainTest::SetUp();
            ASSERT_TRUE (script.replaceWithText ("{}"));
            song.make (folderInHome ("Song"), folderInHome ("audio"));
            song.realize (twoReturns);
        }

        void TearDown() override
        {
            if (song.w != nullptr)
                qtest::pumpUntil ([this] { return ! song.w->runThread.isThreadRunning(); }, 20000);

            song.w.reset();
            AppStandInBrainTest::TearDown();
        }

        DawComponent& window() { return *song.w; }

        bool errandEnds() { return qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000); }

        /** The params of the first request of that method the stand-in heard; void when none. */
        juce::var heard (const juce::String& method)
        {
            for (const auto& line : qtest::standInReceived (record))
                if (line["method"].toString() == method)
                    return line["params"];

            return {};
        }

        /** Runs a chat turn whose steps are the scripted brain requests; answers when it ends. */
        void runTurn (const juce::String& steps)
        {
            ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[)" + steps + "]}}}"));
            ASSERT_TRUE (window().startAction ("chat"));
            ASSERT_TRUE (errandEnds());
            qtest::pumpFor (100);
        }

        juce::var replyOf (int id)
        {
            for (const auto& line : qtest::standInReceived (record))
                if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                    return line["result"];

            return {};
        }

        te::AuxSendPlugin* sendOf (const juce::String& track, int bus)
        {
            for (auto* p : song.track (track)->pluginList)
                if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p); send != nullptr && send->getBusNumber() == bus)
                    return send;

            return nullptr;
        }
    };
}

TEST_F (AppRoutingCommands, TheBrainsSendAndReturnLevelsComeBackAsItsOwnCoedits)
{
    runTurn (R"({"daw_request":"send.set","args":{"source":"Vox","return":"A","gain_db":-12.5},"turn":1},
                {"daw_request":"return.set_level","args":{"id":"return:A","gain_db":-3},"turn":1})");

    const auto send = replyOf (1);
    EXPECT_TRUE ((bool) send["ok"]) << juce::JSON::toString (send, true);
    ASSERT_TRUE (send["coedits_own"].isArray()) << juce::JSON::toString (send, true);
    const auto own = send["coedits_own"][0];
    EXPECT_EQ (own["change"].toString(), "set_send") << "a routing co-edit travels as an object";
    EXPECT_EQ (own["source"].toString() + ">" + own["return"].toString(), "Vox>A");
    EXPECT_DOUBLE_EQ ((double) own["gain_db"], -12.5);
    EXPECT_NEAR (sendOf ("Vox", 1)->getGainDb(), -12.5f, 0.05f);

    const auto level = replyOf (2);
    ASSERT_TRUE (level["coedits_own"].isArray()) << juce::JSON::toString (level, true);
    EXPECT_TRUE (level["coedits_own"].getArray()->contains ("/api/set_return_level?return=A&gain_db=-3.00"));
}

TEST_F (AppRoutingCommands, ABusAsATracksOutputIsHandedToTheBrainThroughRouteStem)
{
    song.realize (R"({"buses":{"Drums":["Snare"]}})");

    // Each spelling of a bus clears the stored output and asks the brain through route.stem.
    for (auto* output : { "Drums", "bus:Drums", "track:bus:Drums" })
    {
        SCOPED_TRACE (output);
        song.track ("Kick")->state.setProperty ("qorOutputTarget", "sends_only", nullptr);
        record.deleteFile();
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", "Kick");
        args->setProperty ("output", output);
        EXPECT_EQ (errorOf (window().invokeCommand (dawcmd::idForKey ("track.set_output"), juce::var (args))), "<ok>");
        EXPECT_FALSE (song.track ("Kick")->state.hasProperty ("qorOutputTarget"));
        ASSERT_TRUE (errandEnds());
        const auto params = heard ("route_stem");
        EXPECT_EQ (params["stem"].toString(), "Kick");
        EXPECT_EQ (params["bus"].toString(), "Drums");
    }
}

TEST_F (AppRoutingCommands, RoutingErrandsSendTheBrainTheirParams)
{
    // Each errand sends the params of its table row, from the pending fields.
    for (auto& s : qtest::routing::errandStarts())
    {
        SCOPED_TRACE (s.key);
        record.deleteFile();
        EXPECT_EQ (errorOf (song.run (s.key, s.args)), "<ok>");
        ASSERT_TRUE (errandEnds());
        auto params = heard (s.errand);
        ASSERT_TRUE (params.isObject()) << record.loadFileAsString();

        // Every routing request carries the routing the edit holds (its returns A and B here).
        const auto routing = params["routing"];
        EXPECT_EQ (routing["returns"][0]["id"].toString(), "A");
        EXPECT_EQ ((int) routing["max_returns"], 12);
        EXPECT_TRUE (routing["tracks"].isArray());
        params.getDynamicObject()->removeProperty ("routing");
        EXPECT_EQ (juce::JSON::toString (params, true), juce::JSON::toString (juce::JSON::parse (s.params), true))
            << record.loadFileAsString();
    }
}

TEST_F (AppRoutingCommands, AQueuedRoutingCommandSaysSoInTheStatusLine)
{
    ASSERT_TRUE (window().startAction ("console_park"));

    dawsession::agentTurnActiveFlag() = true;
    const auto queued = song.run ("return.add", R"({"kind":"reverb"})");
    EXPECT_TRUE ((bool) queued["queued"]) << juce::JSON::toString (queued, true);
    EXPECT_TRUE (qtest::StatusLines::showsLine (window(), "add return queued after this pass"));
    {
        const juce::ScopedLock sl (window().routingLock);
        ASSERT_EQ (window().routingJobs.size(), 1u);
        EXPECT_EQ (window().routingJobs.front().kind, "add_return");
        EXPECT_EQ (window().routingJobs.front().args["kind"].toString(), "reverb");
    }

    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (errorOf (song.run ("route.stem", R"({"stem":"Kick","bus":"new"})")),
               juce::String::fromUTF8 ("routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment"));
    EXPECT_EQ (errorOf (song.run ("send.set", R"({"source":"Vox","return":"A","gain_db":-3})")), "<ok>")
        << "live levels never wait for the brain";

    window().parkEvent.signal();
    ASSERT_TRUE (errandEnds());
}

TEST_F (AppRoutingCommands, ANewReturnUnderTheLimitAndTheSelectionsGroupReachTheBrain)
{
    song.realize (R"({"send_returns":{"returns":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},
                                                  {"id":"7"},{"id":"8"},{"id":"9"},{"id":"10"},{"id":"11"},{"id":"12"}]},
                     "remove_return":["A","B"]})");
    song.edit().deleteTrack (song.track ("return:12"));
    record.deleteFile();
    EXPECT_EQ (errorOf (song.run ("return.add", R"({"kind":"reverb"})")), "<ok>");
    ASSERT_TRUE (errandEnds());
    EXPECT_EQ (heard ("add_return")["kind"].toString(), "reverb");

    // Without a stems list the selected tracks are grouped, the master and buses left out.
    window().selectedTrackNames = { "Snare", "master", "Kick", "Snare" };
    record.deleteFile();
    EXPECT_EQ (errorOf (song.run ("group.create", "{}")), "<ok>");
    ASSERT_TRUE (errandEnds());
    EXPECT_EQ (juce::JSON::toString (heard ("group_stems")["stems"], true), R"(["Snare", "Kick"])");
}
