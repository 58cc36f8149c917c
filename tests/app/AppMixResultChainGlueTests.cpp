// What rides along when the brain's chains land on the chain nodes: the duck hits the
// brain captured for track ducks (held beside the chain, played, never stored, dropped
// when their trigger or the tempo moves), the chain tails that follow a chain anchored
// after a hosted plug-in, and the run's moves as the feed shows them.

#include "daw/agent/AgentGlow.h"
#include "tests/support/FeedListing.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "tests/app/AppMixResultFixture.h"
#include "tests/engine/HostedPluginTestSupport.h"

namespace mix_chain_glue_detail
{
    namespace te = tracktion::engine;

    juce::String hitsOf (const juce::var& chain, int entry)
    {
        return juce::JSON::toString (chain["entries"][entry]["hits_s"], true);
    }

    const char* const duckWithHits = R"({"chains": {"Bass": {"entries": [
        {"type": "duck", "trigger": "track", "key_stem_id": "Vox", "hits_s": [0.5, 1.5], "hits_q": [1, 3]},
        {"type": "comp"}]}}})";
}

using namespace mix_chain_glue_detail;

class AppMixResultChainGlue : public AppMixResultStemsTest
{
protected:
    te::DeviceChainPlugin& node (const juce::String& id)   { return *w->trackedNodes.at (id); }
};

//==============================================================================
TEST_F (AppMixResultChainGlue, DuckHitsOfTheBrainsChainsArePlayedButNeverStored)
{
    openWith ({ "Vox", "Bass" });
    apply (duckWithHits);

    auto& bass = node ("Bass");
    EXPECT_TRUE (bass.holdsDuckHits());
    EXPECT_EQ (bass.duckHitsKey(), "Vox");
    EXPECT_EQ (hitsOf (bass.chainToPlay(), 0), "[0.5, 1.5]") << "the engine plays the hits";
    EXPECT_EQ (juce::JSON::toString (bass.chainToPlay()["entries"][0]["hits_q"], true), "[1, 3]");
    EXPECT_FALSE (bass.getChainVar()["entries"][0].hasProperty ("hits_s")) << "the chain itself carries none";
    bass.flushPluginStateToValueTree();
    EXPECT_FALSE (bass.state["pelChain"].toString().contains ("hits_")) << "nor does what is saved";

    // A chain without track ducks leaves the held hits; a track duck without hits clears them.
    struct Step { const char* result; bool held; };
    const Step steps[] = {
        { R"({"chains": {"Bass": {"entries": [{"type": "duck", "trigger": "track", "key_stem_id": "Vox"}, {"type": "eq"}]}}})", false },
        { duckWithHits, true },
        { R"({"chains": {"Bass": {"entries": [{"type": "duck", "trigger": "kick", "key_stem_id": "Vox"}]}}})", true },
        { R"({"chains": {"Bass": {"entries": [{"type": "duck", "trigger": 1, "key_stem_id": "", "hits_s": [2]}]}}})", false },
    };

    for (const auto& step : steps)
    {
        apply (step.result);
        EXPECT_EQ (bass.holdsDuckHits(), step.held) << step.result;
    }

    EXPECT_FALSE (node ("Vox").holdsDuckHits()) << "a node the result does not name keeps what it had";
}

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
TEST_F (AppMixResultChainGlue, AChainAnchoredAfterAHostedPluginGetsItsTailWhenItLands)
{
    openWith ({ "Vox" });
    auto& engine = w->getEdit()->engine;
    const auto gain = hosted_test::describeTestPlugin (engine, "QTestGain");
    ASSERT_TRUE (gain.has_value());

    auto& vox = track ("Vox");
    auto& head = node ("Vox");
    auto* effect = hosted_test::host (*w->getEdit(), vox, *gain, vox.pluginList.indexOf (&head) + 1);
    ASSERT_NE (effect, nullptr);
    qtest::pumpFor (20);

    const auto tails = [&vox]
    {
        juce::StringArray follows;

        for (auto* p : vox.pluginList)
            if (auto* tail = dynamic_cast<te::DeviceChainTailPlugin*> (p))
                follows.add (tail->state[te::DeviceChainTailPlugin::followsProp()].toString());

        return follows;
    };

    const auto anchored = juce::String (R"({"chains": {"Vox": {"entries": [{"type": "eq"}, {"type": "comp", "after": ")")
                        + effect->itemID.toString() + "\"}]}}}";

    // A resync only catches the window up: no tail is placed, no order told back.
    apply (juce::JSON::parse (anchored), true);
    EXPECT_TRUE (tails().isEmpty());

    apply (juce::JSON::parse (anchored));
    EXPECT_EQ (tails(), juce::StringArray (effect->itemID.toString()));
    EXPECT_EQ (head.getChainParts(), juce::StringArray (effect->itemID.toString())) << "the chain plays on in the tail";
    EXPECT_NE (dynamic_cast<te::DeviceChainTailPlugin*> (vox.pluginList[vox.pluginList.indexOf (effect) + 1]), nullptr)
        << "the tail runs right behind the plug-in it follows";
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

TEST_F (AppMixResultChainGlue, MoveLevelsReadWithTheirSign)
{
    const struct { double db; const char* text; } cases[] = {
        { 0.0, "+0.0 dB" }, { 1.26, "+1.3 dB" }, { 12.0, "+12.0 dB" }, { -6.04, "-6.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DawComponent::moveDb (c.db), c.text) << c.db;
}
