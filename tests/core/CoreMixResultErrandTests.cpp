// The brain's mix result a routing errand brings, taken into a headless session by the session
// itself (no window holds it), against the real stand-in brain: on the errand thread
// the chains (and the strip, when the result has one) are read afresh behind the user's
// queued co-edits, the stand-in's own answers are the chains and the strip themselves, and off
// the errand thread queued co-edits only mark the chains stale.
#include "daw/core/brain/MixApply.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/StandInRecord.h"

namespace core_mix_result_errand_detail
{
    using TakingSessionTest = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;

    class CoreMixResultErrand : public TakingSessionTest
    {
    protected:
        juce::StringArray methods()
        {
            juce::StringArray found;

            for (const auto& line : qtest::standInReceived (recordFile))
                if (line.hasProperty ("method"))
                    found.add (line["method"].toString());

            return found;
        }

        tracktion::engine::DeviceChainPlugin& master()
        {
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            EXPECT_EQ (nodes.count ("master"), 1u);
            return *nodes.at ("master");
        }

        /** Runs a routing job of that kind with no arguments, as the timer starts it, and waits
            until its mix result was taken. */
        void runRoutingJob (const juce::String& kind)
        {
            {
                auto& queues = session->errandQueues();
                const juce::ScopedLock sl (queues.routingLock);
                queues.routingJobs.push_back ({ kind, juce::var (new juce::DynamicObject()) });
            }

            ASSERT_TRUE (session->startErrand ("routing_job"));
            ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning() && session->mixResults().mixResultsApplied > 0; },
                                           20000)) << host.statusText();
        }

        void apply (const char* json)
        {
            const int before = session->mixResults().mixResultsApplied;
            dawcore::mixapply::take (*session, juce::JSON::parse (json), {}, false, false, 0, {});
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > before; }, 5000));
        }
    };
}

using namespace core_mix_result_errand_detail;

TEST_F (CoreMixResultErrand, OnTheErrandThreadFresherChainsFollowTheUsersCoedits)
{
    useScript (R"({"methods": {
        "add_return": {"result": {"chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -1}]}}, "strip": {}}},
        "get_chains": {"result": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -7}]}}},
        "get_strip": {"result": {}}
    }})");
    session->brain().enqueue ("/api/set_stem?stem=master&gain_db=-7");
    runRoutingJob ("add_return");

    const auto sent = methods();
    const int coedit = sent.indexOf ("coedit"), chains = sent.indexOf ("get_chains"), strip = sent.indexOf ("get_strip");
    EXPECT_GE (coedit, 0) << sent.joinIntoString (",");
    EXPECT_LT (coedit, chains) << sent.joinIntoString (",");
    EXPECT_LT (chains, strip) << sent.joinIntoString (",");
    EXPECT_NEAR (master().getStemGainDb(), -7.0f, 1.0e-6f);
    EXPECT_FALSE (session->mixResults().chainsStale.load());
}

TEST_F (CoreMixResultErrand, WithoutAStripNoStripIsFetched)
{
    useScript (R"({"methods": {
        "add_return": {"result": {"chains": {"master": {"entries": []}}}},
        "get_chains": {"result": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -2}]}}}
    }})");
    session->brain().enqueue ("/api/set_stem?stem=master&gain_db=-2");
    runRoutingJob ("add_return");

    EXPECT_TRUE (methods().contains ("get_chains")) << methods().joinIntoString (",");
    EXPECT_FALSE (methods().contains ("get_strip"));
    EXPECT_NEAR (master().getStemGainDb(), -2.0f, 1.0e-6f);
}

TEST_F (CoreMixResultErrand, TheStandInsOwnChainsAnswerIsReadAsTheChains)
{
    // Only the result is scripted: the chains and the strip come from the stand-in as it is.
    useScript (R"({"methods": {
        "add_return": {"result": {"chains": {"master": {"entries": []}}, "strip": {}}}
    }})");
    session->brain().enqueue ("/api/set_stem?stem=master&gain_db=-3");
    runRoutingJob ("add_return");

    const auto sent = methods();
    EXPECT_TRUE (sent.contains ("get_chains")) << sent.joinIntoString (",");
    EXPECT_TRUE (sent.contains ("get_strip")) << sent.joinIntoString (",");

    // The answers are the chains and the strip themselves, keyed by stem: no stem "chains".
    const auto& last = session->mixResults().lastMixResult;
    EXPECT_TRUE (last["chains"].isObject()) << juce::JSON::toString (last);
    EXPECT_FALSE (last["chains"].hasProperty ("chains")) << juce::JSON::toString (last);
    EXPECT_FALSE (last["strip"].hasProperty ("strip")) << juce::JSON::toString (last);
}

TEST_F (CoreMixResultErrand, OffTheErrandThreadQueuedCoeditsOnlyMarkTheChainsStale)
{
    apply (R"({"chains": {}})");
    EXPECT_FALSE (session->mixResults().chainsStale.load());

    session->brain().enqueue ("/api/set_stem?stem=master&gain_db=-7");
    apply (R"({"chains": {}})");
    EXPECT_TRUE (session->mixResults().chainsStale.load());
}
