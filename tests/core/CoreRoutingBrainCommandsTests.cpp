// The routing commands on a headless session against the real stand-in brain, its host
// starting the routing errands as the session window does: the brain's own send and return
// levels come back as its co-edits, each routing errand reaches the brain with its params and
// the routing the edit holds, and a command asked for while an errand holds the thread is
// queued behind the turn (said on the status line) or refused outside one.
#include "daw/core/brain/MixApply.h"
#include "daw/core/RoutingOps.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/RoutingPlanSupport.h"

#include "engine/model/PluginList.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace core_routing_brain_commands
{
    namespace te = tracktion::engine;

    const char* const twoReturnsPlan = R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"}],"sends":{"Vox":{"A":-6}}}})";

    juce::String errorOfReply (const juce::var& reply)
    {
        return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
    }

    /** "Kick", "Snare" and "Vox", each with its device chain and a clip of a steady level, and the returns "A" and "B" (Vox
        sending into A at -6 dB) as the brain's routing step makes them. */
    class CoreRoutingBrainCommands : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();

            if (HasFatalFailure())
                return;

            const auto audioDir = folderInHome ("audio");
            const std::pair<const char*, float> lanes[] { { "Kick", 0.5f }, { "Snare", 0.25f }, { "Vox", 0.125f } };
            const auto tracks = qtest::onlyChainedTracks (*session, { "Kick", "Snare", "Vox" });
            ASSERT_FALSE (HasFailure());

            for (size_t i = 0; i < tracks.size(); ++i)
                render_graph_test::addClip (*tracks[i], render_graph_test::writeSource (audioDir, lanes[i].first,
                                                                                        render_graph_test::dc (lanes[i].second, 48000)),
                                            0.0, 1.0);

            realize (twoReturnsPlan);
            edit().getUndoManager().clearUndoHistory();
        }

        void realize (const juce::String& json)
        {
            auto* s = session.get();
            qtest::routing::realize (edit(), json, dawcore::mixapply::chainNodes (*session),
                                     [s] (te::AudioTrack& t) { return dawcore::routingops::sendsLiveInEditOnly (*s, t); });
        }

        bool errandEnds()
        {
            return qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000);
        }

        /** The params of the first request of that method the stand-in heard; void when none. */
        juce::var heard (const juce::String& method)
        {
            for (const auto& line : qtest::standInReceived (recordFile))
                if (line["method"].toString() == method)
                    return line["params"];

            return {};
        }

        te::AuxSendPlugin* sendOf (const juce::String& name, int bus)
        {
            for (auto* p : session->tracks().trackByExactName (name)->pluginList)
                if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p); send != nullptr && send->getBusNumber() == bus)
                    return send;

            return nullptr;
        }
    };
}

using namespace core_routing_brain_commands;

TEST_F (CoreRoutingBrainCommands, TheBrainsSendAndReturnLevelsComeBackAsItsOwnCoedits)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"send.set","args":{"source":"Vox","return":"A","gain_db":-12.5},"turn":1},
        {"daw_request":"return.set_level","args":{"id":"return:A","gain_db":-3},"turn":1}]}}})");
    runErrandToEnd ("chat");

    const auto send = replyTo (1);
    EXPECT_TRUE ((bool) send["ok"]) << juce::JSON::toString (send, true);
    ASSERT_TRUE (send["coedits_own"].isArray()) << juce::JSON::toString (send, true);
    const auto own = send["coedits_own"][0];
    EXPECT_EQ (own["change"].toString(), "set_send") << "a routing co-edit travels as an object";
    EXPECT_EQ (own["source"].toString() + ">" + own["return"].toString(), "Vox>A");
    EXPECT_DOUBLE_EQ ((double) own["gain_db"], -12.5);
    ASSERT_NE (sendOf ("Vox", 1), nullptr);
    EXPECT_NEAR (sendOf ("Vox", 1)->getGainDb(), -12.5f, 0.05f);

    const auto level = replyTo (2);
    ASSERT_TRUE (level["coedits_own"].isArray()) << juce::JSON::toString (level, true);
    EXPECT_TRUE (level["coedits_own"].getArray()->contains ("/api/set_return_level?return=A&gain_db=-3.00"))
        << juce::JSON::toString (level, true);
}

TEST_F (CoreRoutingBrainCommands, RoutingErrandsSendTheBrainTheirParamsAndTheEditsRouting)
{
    // Each errand sends the params of its table row; a new return of a kind, and a group of
    // the selection (the master and repeats left out) without a stems list.
    std::vector<qtest::routing::ErrandStart> starts {
        { "return.add", R"({"kind":"reverb"})", "add_return", R"({"kind":"reverb"})" },
        { "group.create", "{}", "group_stems", R"({"stems":["Snare","Kick"]})" },
    };
    for (const auto& s : qtest::routing::errandStarts())
        starts.push_back (s);
    host.selection = { "Snare", "master", "Kick", "Snare" };

    for (const auto& s : starts)
    {
        SCOPED_TRACE (juce::String (s.key) + " " + s.args);
        ASSERT_TRUE (errandEnds());
        recordFile.deleteFile();
        EXPECT_EQ (errorOfReply (run (s.key, s.args)), "<ok>");
        ASSERT_TRUE (errandEnds());
        auto params = heard (s.errand);
        ASSERT_TRUE (params.isObject()) << recordFile.loadFileAsString();

        // Every routing request carries the routing the edit holds (its returns A and B here).
        const auto routing = params["routing"];
        EXPECT_EQ (routing["returns"][0]["id"].toString(), "A");
        EXPECT_EQ ((int) routing["max_returns"], 12);
        EXPECT_TRUE (routing["tracks"].isArray());
        params.getDynamicObject()->removeProperty ("routing");
        EXPECT_EQ (juce::JSON::toString (params, true), juce::JSON::toString (juce::JSON::parse (s.params), true))
            << recordFile.loadFileAsString();
    }
}

TEST_F (CoreRoutingBrainCommands, ARoutingCommandWhileAnErrandRunsIsQueuedInATurnAndRefusedOutsideOne)
{
    ASSERT_TRUE (session->startErrand ("console_park"));

    dawsession::agentTurnActiveFlag() = true;
    const auto queued = run ("return.add", R"({"kind":"reverb"})");
    EXPECT_TRUE ((bool) queued["queued"]) << juce::JSON::toString (queued, true);
    EXPECT_TRUE (qtest::pumpUntil ([this] { return host.saw ("add return queued after this pass"); }, 5000)) << host.statusText();
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        ASSERT_EQ (queues.routingJobs.size(), 1u);
        EXPECT_EQ (queues.routingJobs.front().kind, "add_return");
        EXPECT_EQ (queues.routingJobs.front().args["kind"].toString(), "reverb");
    }

    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (errorOfReply (run ("route.stem", R"({"stem":"Kick","bus":"new"})")),
               juce::String::fromUTF8 ("routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment"));
    EXPECT_EQ (errorOfReply (run ("send.set", R"({"source":"Vox","return":"A","gain_db":-3})")), "<ok>")
        << "live levels never wait for the brain";

    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (errandEnds());
}
