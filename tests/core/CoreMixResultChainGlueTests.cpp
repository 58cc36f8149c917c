// What rides along when the brain's chains land on the chain nodes of a headless session:
// the duck hits the brain captured for track ducks (held beside the chain, played, never
// stored, going stale as co-edits are queued and taken again from the brain) and the chain
// tails that follow a chain anchored after a hosted plug-in, and a run's moves as the rows the
// feed shows for them (the Engineer panel's rows themselves:
// tests/app/AppMixResultChainGlueTests.cpp).

#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/PlanRows.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "tests/core/CoreMixResultFixture.h"
#include "tests/support/DuckHitCases.h"
#include "tests/engine/HostedPluginTestSupport.h"

namespace core_mix_chain_glue_detail
{
    namespace te = tracktion::engine;

    using namespace qtest::duckhits;

    // Each test opens its own stems with openWith first, because the helpers below read the
    // session it creates. Results go in through mixapply::take, and the tests then look at the
    // live chain nodes and plug-in lists.
    class CoreMixResultChainGlue : public qtest::MixResultSessionTest
    {
    protected:
        /** Hands the result in from the message thread and waits for the posted half. */
        void apply (const juce::var& result, bool resync = false)
        {
            // Read before the result is handed in: were it read afterwards, a half that had
            // already landed would not count as new and the wait would run out its 5 seconds.
            const int before = session->mixResults().mixResultsApplied;
            dawcore::mixapply::take (*session, result, {}, resync, false, 0, {});
            // A failed ASSERT leaves only this helper, so after a timeout the calling test still
            // runs its next lines against the old chains.
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > before; }, 5000));
        }

        // A string literal picks this overload and is parsed. Without it the literal would become
        // a plain string var and never reach take as an object.
        void apply (const char* json)   { apply (parsed (juce::String::fromUTF8 (json))); }

        te::AudioTrack& track (const juce::String& name)
        {
            auto* t = session->tracks().trackByExactName (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }

        te::DeviceChainPlugin& node (const juce::String& id)
        {
            // The count is checked first so that a missing node is named in the output; at() then
            // throws without saying which id was wanted.
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            EXPECT_EQ (nodes.count (id), 1u) << id;
            return *nodes.at (id);
        }
    };
}

using namespace core_mix_chain_glue_detail;

//==============================================================================
TEST_F (CoreMixResultChainGlue, DuckHitsOfTheBrainsChainsArePlayedButNeverStored)
{
    openWith ({ "Vox", "Bass" });
    apply (duckWithHits);

    // The reference is kept across all the results below, so the test also relies on new chains
    // landing on the same node.
    auto& bass = node ("Bass");
    EXPECT_TRUE (bass.holdsDuckHits());
    EXPECT_EQ (bass.duckHitsKey(), "Vox");
    EXPECT_EQ (hitsOf (bass.chainToPlay(), 0), "[0.5, 1.5]") << "the engine plays the hits";
    // The same two hits counted in quarter notes: at 120 BPM, 0.5 s and 1.5 s are 1 and 3.
    EXPECT_EQ (juce::JSON::toString (bass.chainToPlay()["entries"][0]["hits_q"], true), "[1, 3]");
    EXPECT_FALSE (bass.getChainVar()["entries"][0].hasProperty ("hits_s")) << "the chain itself carries none";
    // Brings the state tree up to date before its text is searched. The prefix "hits_" covers both
    // hits_s and hits_q.
    bass.flushPluginStateToValueTree();
    EXPECT_FALSE (bass.state["pelChain"].toString().contains ("hits_")) << "nor does what is saved";

    // A chain without track ducks leaves the held hits; a track duck without hits clears them.
    struct Step { const char* result; bool held; };
    // The order matters, as each step starts from what the one before left. The kick duck in step
    // three keeps the hits step two brought. Step four shows that a trigger of 1 counts as a track
    // duck, since otherwise those hits would have stayed, and that hits given with an empty key
    // are not held.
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

//==============================================================================
TEST_F (CoreMixResultChainGlue, HitsGoStaleWhenTheirTriggerOrTheTempoMovesAndComeBackFromTheBrain)
{
    openWith ({ "Vox", "Bass", "Keys" });
    apply (duckWithHits);
    // Two listeners with different triggers: Bass is keyed by Vox and Keys by Bass. A change to
    // Vox must therefore reach the hits of Bass without passing on to Keys. This result names only
    // Keys, so Bass still holds its hits.
    apply (R"({"chains": {"Keys": {"entries": [{"type": "duck", "trigger": "track", "key_stem_id": "Bass", "hits_s": [1]}]}}})");
    ASSERT_TRUE (node ("Bass").holdsDuckHits());
    ASSERT_TRUE (node ("Keys").holdsDuckHits());

    dawcore::coedits::user (*session, "/api/set_stem?stem=Vox&gain_db=-3.00");
    EXPECT_FALSE (node ("Bass").holdsDuckHits()) << "the trigger stem changed";
    EXPECT_TRUE (node ("Keys").holdsDuckHits()) << "keyed by another stem";
    // The played chain has to lose the hits too, not only the flag that says they are held.
    EXPECT_FALSE (hitsOf (node ("Bass").chainToPlay(), 0).contains ("0.5"));
    // Dropping the hits also notes the stem among those whose hits are wanted again.
    EXPECT_TRUE (session->brainLink().duckHitsFor.contains ("Bass"));

    // The brain's fresh hits for the old trigger are taken; hits for a trigger the track no
    // longer listens to are not.
    dawcore::coedits::applyDuckHits (*session, juce::JSON::parse (R"({"Bass": {"key": "Kick", "hits_s": [9]}, "Nobody": {"hits_s": [1]}})"));
    // The answer is keyed by Kick while the duck listens to Vox, so it is refused. "Nobody"
    // matches no stem of the session and has to be passed over.
    EXPECT_FALSE (node ("Bass").holdsDuckHits());
    dawcore::coedits::applyDuckHits (*session, juce::JSON::parse (R"({"Bass": {"key": "Vox", "hits_s": [0.25], "hits_q": [0.5]}})"));
    EXPECT_TRUE (node ("Bass").holdsDuckHits());
    // Fresh hits replace the old ones and are not merged with them: 0.5 and 1.5 are gone.
    EXPECT_EQ (hitsOf (node ("Bass").chainToPlay(), 0), "[0.25]");

    // Both nodes hold hits at this point, Bass the renewed ones and Keys its first. The escaped
    // value is an empty list, so no particular tempo is needed to make them stale.
    dawcore::coedits::carried (*session, "/api/set_tempo_map?tempos=%5B%5D");
    EXPECT_FALSE (node ("Bass").holdsDuckHits());
    EXPECT_FALSE (node ("Keys").holdsDuckHits()) << "a new tempo map makes every hit stale";
    EXPECT_TRUE (session->brainLink().duckHitsFor.contains ("Keys"));
}

TEST_F (CoreMixResultChainGlue, AChainAnchoredAfterAHostedPluginGetsItsTailWhenItLands)
{
    openWith ({ "Vox" });
        const auto gain = hosted_test::describeTestPlugin (*engine, "QTestGain");
    ASSERT_TRUE (gain.has_value());

    auto& vox = track ("Vox");
    auto& head = node ("Vox");
    // Inserted directly behind the chain node, so the head, the hosted effect and later the tail
    // stand next to each other in playing order.
    auto* effect = hosted_test::host (edit(), vox, *gain, vox.pluginList.indexOf (&head) + 1);
    ASSERT_NE (effect, nullptr);

    // Walks the plug-in list anew on each call and returns, in list order, the id each tail
    // follows, so one comparison checks both how many tails there are and what they follow.
    const auto tails = [&vox]
    {
        juce::StringArray follows;

        for (auto* p : vox.pluginList)
            if (auto* tail = dynamic_cast<te::DeviceChainTailPlugin*> (p))
                follows.add (tail->state[te::DeviceChainTailPlugin::followsProp()].toString());

        return follows;
    };

    // The text is put together here because the effect's id is known only once it is hosted. With
    // an id of 1007 the second entry would read "after": "1007", while the eq has no anchor and
    // stays in the head.
    const auto anchored = juce::String (R"({"chains": {"Vox": {"entries": [{"type": "eq"}, {"type": "comp", "after": ")")
                        + effect->itemID.toString() + "\"}]}}}";

    // A resync only catches the window up: no tail is placed, no order told back.
    apply (juce::JSON::parse (anchored), true);
    // The resync goes first, while no earlier result can have left a tail behind. The same result
    // taken normally then places one.
    EXPECT_TRUE (tails().isEmpty());

    apply (juce::JSON::parse (anchored));
    EXPECT_EQ (tails(), juce::StringArray (effect->itemID.toString()));
    EXPECT_EQ (head.getChainParts(), juce::StringArray (effect->itemID.toString())) << "the chain plays on in the tail";
    EXPECT_NE (dynamic_cast<te::DeviceChainTailPlugin*> (vox.pluginList[vox.pluginList.indexOf (effect) + 1]), nullptr)
        << "the tail runs right behind the plug-in it follows";
}

//==============================================================================
TEST_F (CoreMixResultChainGlue, ARunsEndCarriesItsMovesAsTheRowsTheFeedShows)
{
    openWith ({ "Vox" });
    // Gives the track a colour of its own, so the row's colour below can only match if it was read
    // from this track.
    track ("Vox").setColour (juce::Colours::orange);
    // The two moves differ in shape: the first names its stem at the top level and has a padded
    // rationale, the second names it only inside its params and has no rationale.
    apply (R"({"moves": [{"stem": "Vox", "type": "comp", "params": {"threshold_db": -18, "ratio": 3, "enabled": true},
                          "rationale": "  tame the peaks \n"},
                         {"type": "eq", "params": {"stem": "master", "freq_hz": 2500.5}}],
               "stop_reason": "targets met", "passes": 1})");

    ASSERT_FALSE (host.summaries.isEmpty());
    const auto moves = host.summaries.getLast()["run"]["moves"];
    ASSERT_TRUE (moves.isArray()) << juce::JSON::toString (host.summaries.getLast(), true);
    ASSERT_EQ (moves.size(), 2);

    const auto comp = dawcore::planrows::moveRow (*session, moves[0]);
    EXPECT_EQ (comp.type, "comp");
    EXPECT_EQ (comp.dev, "COMP");
    EXPECT_EQ (comp.stem, "Vox");
    EXPECT_EQ (comp.track, "Vox");
    EXPECT_EQ (comp.colour, juce::Colours::orange.getARGB()) << "the colour the host shows for the track";
    // Whole numbers gain one decimal, so -18 and 3 read -18.0 and 3.0, and the "enabled" flag is
    // left out.
    EXPECT_EQ (comp.value, juce::String::fromUTF8 ("THR -18.0 \xc2\xb7 3.0:1"));
    EXPECT_EQ (comp.why, "tame the peaks");
    EXPECT_FALSE (comp.preview);

    const auto eq = dawcore::planrows::moveRow (*session, moves[1]);
    EXPECT_EQ (eq.stem, "master") << "a move without a stem is the master's";
    EXPECT_EQ (eq.track, "master");
    EXPECT_EQ (eq.dev, "EQ");
    // The label comes from the parameter's own name, freq_hz, in capitals with a space for the
    // underscore. The "stem" text among the params does not show up as a value.
    EXPECT_EQ (eq.value, "FREQ HZ 2500.5") << "without a band the numbers are read as they come";
    EXPECT_TRUE (eq.why.isEmpty());
}
