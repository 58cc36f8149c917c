// What the top bar's lamps read of a headless session: the amber CLIP threshold follows the
// last enabled limiter of the master's chain, and the automation lamp lights while a hand has
// overridden an automated control on any chain.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/TopBarReads.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"

namespace core_top_bar_reads_tests
{
    // Checks the amber threshold twice, first as a plain function of a chain's JSON and then as
    // read from the session's map of chain nodes, where the overridden controls are looked up too.
    // The fixture adds nothing to the session test it derives from.
    class CoreTopBarReads : public qtest::SessionTest {};
}

using namespace core_top_bar_reads_tests;

TEST_F (CoreTopBarReads, TheAmberThresholdFollowsTheLastEnabledLimiter)
{
    struct Case { const char* chain; float ceiling; };
    // The threshold sits 0.25 dB above the limiter's ceiling: -0.3 gives -0.05. Without a limiter,
    // or without a ceiling given, it is -0.75. In the last case the disabled limiter is passed
    // over and the one before it counts: -2.0 + 0.25 = -1.75.
    const Case cases[] = {
        { "null", -0.75f },
        { R"({"entries": []})", -0.75f },
        { R"({"entries": [{"type": "eq"}]})", -0.75f },
        { R"({"entries": [{"type": "limiter", "ceiling_dbtp": -0.3}]})", -0.05f },
        { R"({"entries": [{"type": "limiter"}]})", -0.75f },
        { R"({"entries": [{"type": "limiter", "ceiling_dbtp": -2.0}, {"type": "limiter", "ceiling_dbtp": -0.5}]})", -0.25f },
        { R"({"entries": [{"type": "limiter", "ceiling_dbtp": -2.0}, {"type": "limiter", "ceiling_dbtp": -0.5, "enabled": false}]})", -1.75f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (dawcore::topbarreads::clipAmberCeiling (juce::JSON::parse (c.chain)), c.ceiling) << c.chain;
}

TEST_F (CoreTopBarReads, TheMastersThresholdAndTheOverriddenControlsAreReadFromTheChains)
{
    // A reference to the session's own map, so what is cleared or set here is what the reads below
    // see.
    auto& nodes = session->mixResults().chainNodes;
    nodes.clear();
    EXPECT_FLOAT_EQ (dawcore::topbarreads::masterAmberCeiling (*session), -0.75f) << "no master chain";
    // Asked with count, because looking the key up with [] would itself add an empty entry.
    EXPECT_EQ (nodes.count ("master"), 0u) << "reading it adds no entry";
    EXPECT_FALSE (dawcore::topbarreads::anyTargetOverridden (*session));

    setTrackCount (2);
    tracktion::engine::getAudioTracks (edit())[0]->setName ("Vox");
    tracktion::engine::getAudioTracks (edit())[1]->setName ("Gtr");
    nodes = dawsession::insertTrackedNodes (edit(), { "Vox", "Gtr" });
    ASSERT_NE (nodes["Gtr"], nullptr);
    EXPECT_FALSE (dawcore::topbarreads::anyTargetOverridden (*session));

    // Only the second track's chain has the override, so the read has to look past the first one.
    nodes["Gtr"]->setTargetOverridden ("gain.gain_db", true);
    EXPECT_TRUE (dawcore::topbarreads::anyTargetOverridden (*session));
    nodes["Gtr"]->setTargetOverridden ("gain.gain_db", false);
    EXPECT_FALSE (dawcore::topbarreads::anyTargetOverridden (*session));
}
