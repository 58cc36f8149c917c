// The command catalogue the brain's snapshot and a remote caller's list read, its states decided
// by the session (commanddoors::catalogue) whatever shows it: the agent's own picture with its
// runs disabled, the errand thread's work greying what it blocks outside that picture, the
// arrangement's commands enabled with no arrangement shown, and the ticks the host's panels add.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/CommandDoors.h"
#include "daw/core/RemoteTools.h"
#include "daw/core/project/SessionClock.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/MessageLoop.h"

namespace core_command_states_tests
{
    /** A host whose browser panel shows: its toggle is ticked. */
    struct PanelHost : qtest::KeepingHost
    {
        bool commandTicked (int commandId) const override { return commandId == dawcmd::idForKey ("view.toggle_browser"); }
    };

    class CoreCommandStates : public qtest::WithStandInBrain<qtest::SessionTest>
    {
    protected:
        dawcore::SessionHost& hostForSession() override { return panels; }

        void SetUp() override
        {
            WithStandInBrain::SetUp();
            session->clock()->stop();
        }

        static juce::var row (const juce::var& catalogue, const juce::String& key)
        {
            if (auto* rows = catalogue.getArray())
                for (auto& r : *rows)
                    if (r["key"].toString() == key)
                        return r;

            return {};
        }

        /** The list a remote caller gets from list_commands. */
        juce::var remoteList()
        {
            const auto result = dawcore::remotetools::call (*session, "list_commands", juce::JSON::parse ("{}"));
            return juce::JSON::parse (result["content"][0]["text"].toString())["commands"];
        }

        PanelHost panels;
    };

    struct StateCase
    {
        const char* key;
        bool agentIdle, agentBusy, ownIdle, ownBusy;
    };
}

using namespace core_command_states_tests;

//==============================================================================
TEST_F (CoreCommandStates, EachCommandsStateIsTheSessionsInEitherPictureAndEitherErrandState)
{
    ASSERT_NE (dawcmd::idForKey ("view.toggle_browser"), -1);
    // enabled: as the agent sees it with no errand / with one running, then outside the agent's picture.
    const StateCase cases[] {
        { "agent.run",      false, false, true,  false },
        { "agent.auto_mix", false, false, true,  false },
        { "agent.cancel",   false, false, false, true },
        { "agent.undo",     true,  true,  true,  false },
        { "track.add",      true,  true,  true,  false },
        { "session.export", true,  true,  true,  false },
        { "clip.move",      true,  true,  true,  true },
        { "tempo.set",      true,  true,  true,  true },
    };

    auto check = [&] (bool busy)
    {
        const auto agent = dawcore::commanddoors::catalogue (*session, true);
        const auto own = dawcore::commanddoors::catalogue (*session, false);

        for (const auto& c : cases)
        {
            ASSERT_TRUE (row (agent, c.key).isObject()) << c.key;
            EXPECT_EQ (row (agent, c.key)["enabled"], juce::var (busy ? c.agentBusy : c.agentIdle)) << c.key << (busy ? " busy" : " idle");
            EXPECT_EQ (row (own, c.key)["enabled"], juce::var (busy ? c.ownBusy : c.ownIdle)) << c.key << (busy ? " busy" : " idle");
            EXPECT_EQ (row (agent, c.key)["ticked"], juce::var (false)) << c.key;
        }

        // The host's panel adds its tick, in both pictures.
        EXPECT_EQ (row (agent, "view.toggle_browser")["ticked"], juce::var (true));
        EXPECT_EQ (row (own, "view.toggle_browser")["ticked"], juce::var (true));
    };

    check (false);

    // An errand holds the errand thread for a moment.
    useScript (R"({"methods": {"boot_sync": {"delay_ms": 1500}}})");
    ASSERT_TRUE (session->startErrand ("readout"));
    ASSERT_TRUE (session->errands().isRunning());
    check (true);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 15000));
}

TEST_F (CoreCommandStates, TheBrainsSnapshotAndTheRemoteListCarryTheSessionsStates)
{
    const auto decided = dawcore::commanddoors::catalogue (*session, true);
    const auto snapshot = session->snapshot (true);
    const auto listed = remoteList();
    ASSERT_TRUE (snapshot["commands"].isArray());
    ASSERT_TRUE (listed.isArray());

    // The snapshot's list is the agent's picture, row for row.
    EXPECT_EQ (juce::JSON::toString (snapshot["commands"]), juce::JSON::toString (decided));

    // The remote list marks exactly what the session disables among the commands it lists
    // (the agent's own commands, which its picture disables, are not listed remotely).
    ASSERT_GT (listed.size(), 10);

    for (auto& item : *listed.getArray())
    {
        const auto key = item["key"].toString();
        ASSERT_TRUE (row (decided, key).hasProperty ("enabled")) << key;
        EXPECT_EQ (item.hasProperty ("enabled"), ! (bool) row (decided, key)["enabled"]) << key;
    }

    EXPECT_FALSE (row (listed, "agent.run").isObject());
    EXPECT_EQ (row (decided, "agent.run")["enabled"], juce::var (false));
}
