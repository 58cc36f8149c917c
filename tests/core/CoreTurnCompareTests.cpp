// The Engineer's "a/b" on a headless session: before any agent turn it does nothing; held, the
// chains the turn found play; two presses and one release bring back A; a release brings
// back B; no undo step is made, and each switch is said on the status line.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/TurnCompare.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace core_turn_compare_detail
{
    class CoreTurnCompare : public qtest::SessionTest
    {
    protected:
        tracktion::engine::DeviceChainPlugin& master()
        {
            auto* node = dawcore::mixapply::chainNodes (*session).at ("master");
            EXPECT_NE (node, nullptr);
            return *node;
        }

        juce::String firstType() { return master().getChainVar()["entries"][0]["type"].toString(); }

        juce::String press (bool before) { return dawcore::turncompare::press (*session, before); }

        int undoDepth() const { return edit().getUndoManager().getUndoDescriptions().size(); }
    };
}

using core_turn_compare_detail::CoreTurnCompare;

TEST_F (CoreTurnCompare, AbPlaysTheChainsBeforeTheTurnWhileHeldWithoutAnUndoStep)
{
    const auto chainA = juce::JSON::parse (R"({"entries":[{"type":"eq"}]})");
    const auto chainB = juce::JSON::parse (R"({"entries":[{"type":"comp"}]})");

    // Before any agent errand "a/b" does nothing.
    master().setChain (chainB);
    EXPECT_EQ (press (true), "");
    EXPECT_EQ (press (false), "");
    EXPECT_EQ (firstType(), "comp");
    EXPECT_TRUE (host.lines.isEmpty()) << host.statusText();

    session->turnStartChains() = { { "master", chainA } };
    const int undoSteps = undoDepth();

    struct Step { bool before; const char* line; const char* playing; };
    const Step steps[] = {
        { true, "A (before the run)", "eq" },
        { true, "A (before the run)", "eq" },
        { false, "B (now)", "eq" },     // two presses and one release bring back A
        { false, "", "eq" },            // nothing held: nothing to switch
        { true, "A (before the run)", "eq" },
        { false, "B (now)", "eq" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.before ? "press " : "release ") + s.line);
        host.lines.clear();
        EXPECT_EQ (press (s.before), s.line);
        EXPECT_EQ (firstType(), s.playing);
        EXPECT_EQ (host.lines.joinIntoString ("|"), s.line) << "said at once";
    }

    // A fresh B: a press plays A and the release brings the live chains back.
    master().setChain (chainB);
    press (true);
    EXPECT_EQ (firstType(), "eq");
    press (false);
    EXPECT_EQ (firstType(), "comp");
    EXPECT_TRUE (session->comparedChains().empty());

    EXPECT_EQ (undoDepth(), undoSteps) << "no undo step";
}

TEST_F (CoreTurnCompare, ChainsAreSetOnTheChannelsThatHaveANode)
{
    const auto chain = juce::JSON::parse (R"({"entries":[{"type":"limiter"}]})");
    dawcore::turncompare::setChains (*session, { { "master", chain }, { "Nowhere", chain }, { "master2", juce::var ("not a chain") } });
    EXPECT_EQ (firstType(), "limiter");
    EXPECT_EQ (dawcore::mixapply::chainNodes (*session).count ("Nowhere"), 0u);
}
