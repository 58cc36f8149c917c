// What rides along when the brain's chains land on the session window's chain nodes: duck
// hits dropped when their trigger or the tempo moves through the window's co-edits, and the
// run's moves as the feed shows them (the hits held and played, never stored, and the chain
// tails after a hosted plug-in on a headless session: tests/core/CoreMixResultChainGlueTests.cpp).

#include "daw/agent/AgentGlow.h"
#include "tests/support/FeedListing.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "tests/app/AppMixResultFixture.h"
#include "tests/support/DuckHitCases.h"

namespace mix_chain_glue_detail
{
    namespace te = tracktion::engine;

    using namespace qtest::duckhits;
}

using namespace mix_chain_glue_detail;

class AppMixResultChainGlue : public AppMixResultStemsTest
{
protected:
    te::DeviceChainPlugin& node (const juce::String& id)   { return *w->trackedNodes.at (id); }
};

//==============================================================================
TEST_F (AppMixResultChainGlue, HitsGoStaleWhenTheirTriggerOrTheTempoMovesAndComeBackFromTheBrain)
{
    openWith ({ "Vox", "Bass", "Keys" });
    apply (duckWithHits);
    apply (R"({"chains": {"Keys": {"entries": [{"type": "duck", "trigger": "track", "key_stem_id": "Bass", "hits_s": [1]}]}}})");
    ASSERT_TRUE (node ("Bass").holdsDuckHits());
    ASSERT_TRUE (node ("Keys").holdsDuckHits());

    w->queueCoedit ("/api/set_stem?stem=Vox&gain_db=-3.00", true);
    EXPECT_FALSE (node ("Bass").holdsDuckHits()) << "the trigger stem changed";
    EXPECT_TRUE (node ("Keys").holdsDuckHits()) << "keyed by another stem";
    EXPECT_FALSE (hitsOf (node ("Bass").chainToPlay(), 0).contains ("0.5"));
    EXPECT_TRUE (w->duckHitsFor.contains ("Bass"));

    // The brain's fresh hits for the old trigger are taken; hits for a trigger the track no
    // longer listens to are not.
    w->applyDuckHits (juce::JSON::parse (R"({"Bass": {"key": "Kick", "hits_s": [9]}, "Nobody": {"hits_s": [1]}})"));
    EXPECT_FALSE (node ("Bass").holdsDuckHits());
    w->applyDuckHits (juce::JSON::parse (R"({"Bass": {"key": "Vox", "hits_s": [0.25], "hits_q": [0.5]}})"));
    EXPECT_TRUE (node ("Bass").holdsDuckHits());
    EXPECT_EQ (hitsOf (node ("Bass").chainToPlay(), 0), "[0.25]");

    w->queueCoedit ("/api/set_tempo_map?tempos=%5B%5D", false);
    EXPECT_FALSE (node ("Bass").holdsDuckHits());
    EXPECT_FALSE (node ("Keys").holdsDuckHits()) << "a new tempo map makes every hit stale";
    EXPECT_TRUE (w->duckHitsFor.contains ("Keys"));
}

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
