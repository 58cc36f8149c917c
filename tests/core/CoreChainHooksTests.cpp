// The co-edit hooks of a headless session's chain nodes: a node is wired the first time it is
// asked for (never a rack's), and what it reports reaches the host under the channel id the
// session's map gives it when the hook fires.
#include "daw/core/ChainHooks.h"
#include "daw/session/ChainCoedits.h"
#include "tests/core/CoreDeviceFixture.h"

namespace core_chain_hooks_tests
{
    namespace te = tracktion::engine;
    using core_device_tests::CoreDeviceSession;

    class CoreChainHooks : public CoreDeviceSession
    {
    protected:
        std::map<juce::String, te::DeviceChainPlugin*>& nodes() { return session->mixResults().chainNodes; }
    };
}

using namespace core_chain_hooks_tests;

TEST_F (CoreChainHooks, LookupIsExactAndWiresOnceButNeverARacksChain)
{
    auto* vox = &chain ("Vox");
    auto* bass = &chain ("Bass");
    nodes() = { { "Vox", vox }, { "rack:1/0", bass } };
    ASSERT_FALSE (vox->isWired());

    struct Case { const char* id; te::DeviceChainPlugin* found; };
    for (const auto& c : { Case { "Vox", vox }, Case { "vox", nullptr }, Case { "Bass", nullptr }, Case { "", nullptr },
                           Case { "rack:1/0", bass } })
        EXPECT_EQ (dawcore::chainhooks::wiredNode (*session, c.id), c.found) << c.id;

    EXPECT_TRUE (vox->isWired());
    EXPECT_NE (vox->onLevelChange, nullptr);
    EXPECT_NE (vox->onChainStructure, nullptr);
    EXPECT_NE (vox->onUndoParamChange, nullptr);
    EXPECT_FALSE (bass->isWired()) << "a rack's chain reports nothing of its own";

    // A second lookup keeps the hooks it found.
    bool ownHookRan = false;
    vox->onParameterChange = [&ownHookRan] (const juce::String&, int, const juce::String&, double) { ownHookRan = true; };
    EXPECT_EQ (dawcore::chainhooks::wiredNode (*session, "Vox"), vox);
    vox->onParameterChange ("comp", 0, "ratio", 2.0);
    EXPECT_TRUE (ownHookRan);
    EXPECT_TRUE (host.coedits.isEmpty());
}

TEST_F (CoreChainHooks, AWiredNodeReportsUnderTheIdItHasWhenTheHookFires)
{
    auto* vox = &chain ("Vox");
    nodes() = { { "Vox", vox } };
    ASSERT_EQ (dawcore::chainhooks::wiredNode (*session, "Vox"), vox);

    vox->onLevelChange (-6.0f);
    vox->onScalarGainChange (-3.0f);
    vox->onParameterChange ("comp", 0, "ratio", 4.0);
    const auto param = dawsession::chainParamCoedit ("Vox", "comp", 0, "ratio", 4.0, vox->isStemWidthOn());
    ASSERT_TRUE (param.isNotEmpty());
    juce::StringArray expected;
    expected.add (dawsession::chainLevelCoedit ("Vox", -6.0));
    expected.add (dawsession::chainLevelCoedit ("Vox", -3.0));
    expected.add (param);
    EXPECT_EQ (host.coedits, expected);

    // The channel renamed in the map: the same node reports under its new id.
    host.coedits.clear();
    nodes().erase ("Vox");
    nodes()["Lead"] = vox;
    vox->onLevelChange (-1.0f);
    EXPECT_EQ (host.coedits, juce::StringArray (dawsession::chainLevelCoedit ("Lead", -1.0)));

    // Out of the map, it reports nothing.
    host.coedits.clear();
    nodes().clear();
    vox->onLevelChange (-2.0f);
    vox->onUndoParamChange ("comp", 0, "ratio", 2.0);
    EXPECT_TRUE (host.coedits.isEmpty());
}
