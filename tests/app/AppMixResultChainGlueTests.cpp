// What rides along when the brain's chains land on the session window's chain nodes: the run's
// moves as the feed shows them (the duck hits held and played, never stored, dropped when their
// trigger or the tempo moves, and the chain tails after a hosted plug-in, on a headless session:
// tests/core/CoreMixResultChainGlueTests.cpp).

#include "daw/agent/AgentGlow.h"
#include "tests/support/FeedListing.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "tests/app/AppMixResultFixture.h"

class AppMixResultChainGlue : public AppMixResultStemsTest {};

//==============================================================================
TEST_F (AppMixResultChainGlue, ARunsEndCarriesItsMovesAsTheFeedShowsThem)
{
    openWith ({ "Vox" });
    apply (R"({"moves": [{"stem": "Vox", "type": "comp", "params": {"threshold_db": -18, "ratio": 3, "enabled": true},
                          "rationale": "  tame the peaks \n"},
                         {"type": "eq", "params": {"stem": "master", "freq_hz": 2500.5}}],
               "stop_reason": "targets met", "passes": 1})");

    const auto rows = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::move);
    ASSERT_EQ (rows.size(), 2u);

    const auto& comp = *rows[0];
    EXPECT_EQ (comp.moveType, "comp");
    EXPECT_EQ (comp.dev, "COMP");
    EXPECT_EQ (comp.stem, "Vox");
    EXPECT_EQ (comp.track, "Vox");
    EXPECT_EQ (comp.colour, w->effectiveTrackColour ("Vox").getARGB());
    EXPECT_EQ (comp.value, juce::String::fromUTF8 ("THR -18.0 \xc2\xb7 3.0:1"));
    EXPECT_EQ (comp.why, "tame the peaks");
    EXPECT_FALSE (comp.preview);

    const auto& eq = *rows[1];
    EXPECT_EQ (eq.stem, "master") << "a move without a stem is the master's";
    EXPECT_EQ (eq.colour, w->effectiveTrackColour ("master").getARGB());
    EXPECT_EQ (eq.dev, "EQ");
    EXPECT_EQ (eq.value, "FREQ HZ 2500.5") << "without a band the numbers are read as they come";
    EXPECT_TRUE (eq.why.isEmpty());
}
