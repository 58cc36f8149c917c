// A headless session's routing errands against the stand-in brain: a routing command's
// request reaches the brain with the edit's routing and its answer comes back to the host as
// a mix result; a return lane renamed as a track runs the return's rename; a change queued
// behind a turn runs as the errand of its kind; a request with no brain to start, or a queued
// route to a track that is gone, says why.

#include "tests/support/CoreBrainFixture.h"

#include "daw/core/RoutingOps.h"
#include "daw/core/brain/RoutingErrands.h"
#include "tests/support/RoutingPlanSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

namespace core_routing_errands_tests
{
    using RoutingErrandsTest = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;
}

using core_routing_errands_tests::RoutingErrandsTest;

class CoreRoutingErrands : public RoutingErrandsTest
{
protected:
    void SetUp() override
    {
        RoutingErrandsTest::SetUp();
        setTrackCount (2);
        tracktion::engine::getAudioTracks (edit())[0]->setName ("Kick");
        tracktion::engine::getAudioTracks (edit())[1]->setName ("Snare");
    }

    bool finished()
    {
        return qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000);
    }

    juce::String lastMix()
    {
        const juce::ScopedLock sl (host.lock);
        return host.mixResults.isEmpty() ? juce::String() : host.mixResults[host.mixResults.size() - 1];
    }
};

TEST_F (CoreRoutingErrands, ARoutingCommandRunsAsTheSessionsErrandAndItsAnswerReachesTheHost)
{
    useScript (R"({"methods": {"route_stem": {"result": {"ok": true, "chains": {"Kick": []}}},
                               "group_stems": {"result": {"ok": true, "bus_id": "drums", "chains": {}}}}})");

    ok ("route.stem", R"({"stem": "Kick", "bus": "verb"})");
    ASSERT_TRUE (finished());
    EXPECT_EQ (session->errands().current, "route_stem");

    const auto routes = requestsOf ("route_stem");
    ASSERT_EQ (routes.size(), 1);
    EXPECT_EQ (routes[0]["params"]["stem"].toString(), "Kick");
    // The request carries the routing the edit holds.
    EXPECT_TRUE (routes[0]["params"]["routing"].isObject()) << juce::JSON::toString (routes[0]["params"]);
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("routing\xe2\x80\xa6"))) << host.statusText();
    EXPECT_EQ (lastMix(), ": routing updated {\"Kick\": []}");
    // The brain hears about the project and is caught up before the request.
    EXPECT_EQ (requestsOf ("hello").size(), 1);
    EXPECT_EQ (requestsOf ("edit_state").size(), 1);

    // A new bus the brain made is selected by the host after its mix result.
    ok ("group.create", R"({"stems": ["Kick", "Snare"]})");
    ASSERT_TRUE (finished());
    ASSERT_EQ (requestsOf ("group_stems").size(), 1);
    EXPECT_EQ (lastMix(), ": bus created {}");
    EXPECT_TRUE (host.routingEvents.contains ("made bus:drums")) << host.routingEvents.joinIntoString (" | ");
}

TEST_F (CoreRoutingErrands, RenamingAReturnLaneAsATrackRunsItsRenameWithTheEditsRouting)
{
    useScript (R"({"methods": {"rename_return": {"result": {"ok": true, "renamed": true, "chains": {}}}}})");
    dawsession::ChainNodeMap chains;
    auto* s = session.get();
    qtest::routing::realize (edit(), R"({"send_returns":{"returns":[{"id":"2"}],"sends":{}}})", chains,
                             [s] (tracktion::engine::AudioTrack& t) { return dawcore::routingops::sendsLiveInEditOnly (*s, t); });

    ok ("track.rename", R"({"track":"return:2","name":"Verb"})");
    ASSERT_TRUE (finished());

    const auto renames = requestsOf ("rename_return");
    ASSERT_EQ (renames.size(), 1);
    auto params = renames[0]["params"];

    // Beside what it asks, the request carries the routing the edit holds.
    ASSERT_TRUE (params["routing"].isObject()) << juce::JSON::toString (params);
    EXPECT_EQ (juce::JSON::toString (params["routing"]["returns"], true), R"([{"id": "2", "kind": "blank", "pre_fader": false}])");
    params.getDynamicObject()->removeProperty ("routing");
    EXPECT_EQ (juce::JSON::toString (params, true), R"({"return": "2", "new_name": "Verb"})");
}

TEST_F (CoreRoutingErrands, AQueuedChangeRunsAsTheErrandOfItsKindAndAGoneTrackNeverRuns)
{
    useScript (R"({"methods": {"route_stem": {"result": {"ok": true, "chains": {}}},
                               "rename_return": {"result": {"ok": true, "renamed": true, "chains": {}}}}})");
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ "route_stem", juce::JSON::parse (R"({"stem": "Snare", "bus": "drums"})") });
    }
    ASSERT_TRUE (session->startErrand ("routing_job"));
    ASSERT_TRUE (finished());
    EXPECT_EQ (session->errands().current, "route_stem");
    EXPECT_TRUE (session->errandQueues().routingJobs.empty());
    const auto routes = requestsOf ("route_stem");
    ASSERT_EQ (routes.size(), 1);
    EXPECT_EQ (routes[0]["params"]["bus"].toString(), "drums");
    EXPECT_EQ (lastMix(), ": routing updated {}");

    // A renamed return's new id reaches the host; the selection and the focus follow it.
    auto& selection = session->selection();
    selection.selected = juce::StringArray ({ "return:Verb", "Kick" });
    selection.anchor = selection.focused = "return:Verb";
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ "rename_return", juce::JSON::parse (R"({"return": "return:Verb", "new_name": "Room"})") });
    }
    ASSERT_TRUE (session->startErrand ("routing_job"));
    ASSERT_TRUE (finished());
    EXPECT_EQ (session->errands().current, "rename_return");
    EXPECT_TRUE (host.routingEvents.contains ("renamed return:Verb > return:Room")) << host.routingEvents.joinIntoString (" | ");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return selection.focused == "return:Room"; }, 5000)) << selection.focused;
    EXPECT_EQ (selection.selected, juce::StringArray ({ "return:Room", "Kick" }));
    EXPECT_EQ (selection.anchor, "return:Room");

    // A queued route to a track that is gone says so and asks the brain nothing.
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ "route_stem", juce::JSON::parse (R"({"stem": "Gone", "bus": "drums"})") });
    }
    ASSERT_TRUE (session->startErrand ("routing_job"));
    ASSERT_TRUE (finished());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("route.stem (queued by the engineer) did not run: no track Gone any more"); },
                                   5000)) << host.statusText();
    EXPECT_EQ (requestsOf ("route_stem").size(), 1);

    // A kind that is no routing errand is refused, saying so.
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ "frobnicate", juce::var (new juce::DynamicObject()) });
    }
    ASSERT_TRUE (session->startErrand ("routing_job"));
    ASSERT_TRUE (finished());
    EXPECT_TRUE (host.saw ("unknown queued routing job: frobnicate")) << host.statusText();
    EXPECT_TRUE (session->errandQueues().routingJobs.empty());
}

TEST_F (CoreRoutingErrands, ARoutingRequestWithNoBrainToStartIsRefusedSayingSo)
{
    session->brain().client().stop();
    session.reset();
    SharedBrain::instance().discard();
    qtest::ScopedEnv missing ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
    session = dawcore::Session::open (*engine, home().getChildFile ("Song down"), host);
    ASSERT_NE (session, nullptr);

    session->errandQueues().routing.stem = "Kick";
    session->errandQueues().routing.bus = "verb";
    ASSERT_TRUE (session->startErrand ("route_stem"));
    ASSERT_TRUE (finished());
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("\xe2\x9a\xa0 the track was not routed: the engineer could not be started")))
        << host.statusText();
    EXPECT_TRUE (host.mixResults.isEmpty());
    session.reset();
}

TEST_F (CoreRoutingErrands, QueuedJobsSendWhatTheyMeanAndThoseThatCannotRunSayWhy)
{
    useScript (R"({"methods": {"rename_bus": {"result": {"ok": true}}}})");

    const auto queue = [this] (const char* kind, const char* args)
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ kind, juce::JSON::parse (args) });
    };

    struct Case { const char* kind; const char* args; const char* method; const char* sent; };
    const Case cases[] = {
        { "set_return_prefader", R"({"return": "return:Verb"})", "set_return_prefader", R"({"return": "Verb", "pre_fader": false})" },
        { "group_stems", R"({"stems": ["master", "bus:Drums", "Kick", "return:Verb", "Kick"]})", "group_stems", R"({"stems": ["Kick"]})" },
        { "route_bus", R"({"bus": "bus:Drums", "target": "bus:Mix"})", "route_bus", R"({"bus": "Drums", "target": "Mix"})" },
        { "add_return", R"({})", "add_return", R"({"kind": "blank"})" },
        { "rename_bus", R"({"id": "bus:Drums", "new_name": " Beats "})", "rename_bus", R"({"bus": "Drums", "new_name": "Beats"})" },
    };

    for (const auto& c : cases)
    {
        queue (c.kind, c.args);
        ASSERT_TRUE (session->startErrand ("routing_job")) << c.kind;
        ASSERT_TRUE (finished()) << c.kind;
        const auto sent = requestsOf (c.method);
        ASSERT_FALSE (sent.isEmpty()) << c.kind;

        // Every routing request carries the routing the edit holds beside what it asks.
        auto asked = sent.getLast()["params"];
        ASSERT_TRUE (asked["routing"].isObject()) << c.kind;
        EXPECT_TRUE (asked["routing"]["returns"].isArray() && asked["routing"]["tracks"].isArray()) << c.kind;
        asked.getDynamicObject()->removeProperty ("routing");
        EXPECT_EQ (juce::JSON::toString (asked, true), c.sent) << c.kind;
    }

    // A rename the brain did not confirm applies the reply but re-keys nothing.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return lastMix().startsWith (": bus renamed"); }, 5000)) << lastMix();
    EXPECT_FALSE (host.routingEvents.joinIntoString ("|").contains ("renamed")) << host.routingEvents.joinIntoString (" | ");

    // A group of no tracks asks the brain nothing.
    const int groupsAsked = requestsOf ("group_stems").size();
    queue ("group_stems", R"({"stems": ["master", "bus:Drums"]})");
    ASSERT_TRUE (session->startErrand ("routing_job"));
    ASSERT_TRUE (finished());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("group.create: no tracks to group"); }, 5000)) << host.statusText();
    EXPECT_EQ (requestsOf ("group_stems").size(), groupsAsked);
}

TEST_F (CoreRoutingErrands, AReplyTheBrainIsStillWorkingOnIsLeftForTheNextChainRead)
{
    namespace routing = dawcore::routingerrands;
    auto& brain = session->brain().client();
    auto& stale = session->mixResults().chainsStale;
    stale = false;

    // An answer, or a failure that is no time-out, is applied.
    EXPECT_FALSE (routing::stillWorking (*session, juce::JSON::parse (R"({"ok": true})")));
    brain.lastError = "unknown method: route_stem";
    EXPECT_FALSE (routing::stillWorking (*session, {}));
    EXPECT_FALSE (stale.load());

    const bool connected = brain.connected.load(), closed = brain.closed.load();
    brain.connected = true;
    brain.closed = false;
    brain.lastError = "brain disconnected or timed out (route_stem)";
    EXPECT_TRUE (routing::stillWorking (*session, {}));
    EXPECT_TRUE (stale.load()) << "the chains the session holds are read again at the next chain read";
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("the mix engine is still working on that \xe2\x80\x94 it shows here as soon as it answers")))
        << host.statusText();

    // Not while the link is closed.
    brain.closed = true;
    stale = false;
    EXPECT_FALSE (routing::stillWorking (*session, {}));
    EXPECT_FALSE (stale.load());

    brain.connected = connected;
    brain.closed = closed;
}
