// The seeded series of the commands a session runs on its own, sent through the window's brain
// entry and to a headless session side by side: every step gets the same reply from both, and
// the window's own session answers as its frame does.
#include "daw/core/Session.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/Engine.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SessionSeries.h"

namespace app_session_series_tests
{
    /** The reply without what the brain's entry adds around a command's own reply: the
        snapshot's number, the bare success's picture and the co-edits and renames owed. */
    juce::String commandPartOf (const juce::var& reply)
    {
        auto copy = reply.isObject() ? reply.clone() : reply;

        if (auto* object = copy.getDynamicObject())
            for (auto* name : { "snapshot_seq", "now", "coedits_own", "coedits", "renames" })
                object->removeProperty (name);

        return juce::JSON::toString (copy, true);
    }
}

using namespace app_session_series_tests;

class AppSessionSeries : public qtest::TempHomeTest {};

TEST_F (AppSessionSeries, TheSeededSeriesGetsTheSameRepliesThroughTheWindowAndFromAHeadlessSession)
{
    const auto seed = qtest::SessionSeries::seed();
    SCOPED_TRACE ("seed " + std::to_string (seed) + " (set QUORVEL_SEQUENCE_SEED to run it again)");
    dawsession::agentTurnActiveFlag() = false;

    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_NE (w->getEdit(), nullptr);

    tracktion::engine::Engine engine ("QuorvelTests");
    dawcore::NullHost host;
    auto headless = dawcore::Session::open (engine, home().getChildFile ("Other"), host);
    ASSERT_NE (headless, nullptr);

    const auto throughWindow = [&w] (const juce::String& key, const juce::String& args)
    {
        auto answer = std::make_shared<juce::var>();
        auto answered = std::make_shared<bool> (false);
        w->handleBrainRequest (key, juce::JSON::parse (args), 0, [answer, answered] (const juce::var& reply)
        {
            *answer = reply;
            *answered = true;
        });
        EXPECT_TRUE (qtest::pumpUntil ([answered] { return *answered; }, 20000)) << key << " " << args;
        return *answer;
    };

    qtest::SessionSeries series (seed);
    juce::StringArray sent;
    int succeeded = 0;

    for (int step = 0; step < 120; ++step)
    {
        const auto next = series.next (*w->getEdit(), step);
        sent.add (next.key + " " + next.args);
        const auto windowReply = throughWindow (next.key, next.args);
        const auto sessionReply = headless->run (next.key, juce::JSON::parse (next.args));

        ASSERT_EQ (commandPartOf (windowReply), commandPartOf (sessionReply)) << "step " << step << "\n" << sent.joinIntoString ("\n");
        succeeded += (bool) sessionReply.getProperty ("ok", false) ? 1 : 0;
    }

    EXPECT_GT (succeeded, 50) << "most commands of the series edit";

    // The window's own session runs a command through the window's frame: the frame's reply.
    const auto args = juce::JSON::parse (R"({"bpm": 97})");
    EXPECT_EQ (commandPartOf (w->getSession().run ("tempo.set", args)), commandPartOf (headless->run ("tempo.set", args)));
    EXPECT_EQ (w->getSession().edit(), w->getEdit());
}
