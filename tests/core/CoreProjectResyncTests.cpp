// A stem's live strip told to the brain again, read from a session with no window: a stem the
// brain knows gets its strip alone, a new or reset one its chain's devices and its sends too,
// one without a chain node its pan and mute only, and a name no track has nothing.
#include "daw/core/project/StripResync.h"
#include "daw/devices/ChainReplay.h"
#include "tests/core/CoreRoutingFixture.h"

#include "engine/plugins/AuxSendPlugin.h"

namespace core_project_resync_tests
{
    namespace te = tracktion::engine;

    juce::var parsedChain (const char* json)
    {
        return juce::JSON::parse (json);
    }
}

using namespace core_project_resync_tests;

class CoreProjectResync : public core_routing::RoutingSessionTest
{
protected:
    juce::String coeditsOf (const juce::String& stem, bool withChain, bool isNew, bool withNode = true)
    {
        const auto found = chains.find (stem);
        auto* node = withNode && found != chains.end() ? found->second : nullptr;
        return dawcore::resync::stripCoedits (*session, stem, node, withChain, isNew).joinIntoString ("|");
    }
};

TEST_F (CoreProjectResync, AKnownStemSendsOnlyItsStrip)
{
    track ("Kick")->getVolumePlugin()->setPan (-0.25f);
    chains["Kick"]->setChain (parsedChain (R"({"entries": [{"type": "gain", "uid": "g", "gain_db": -4.5}]})"));

    EXPECT_EQ (coeditsOf ("Kick", true, false),
               "/api/set_stem?stem=Kick&gain_db=-4.50|/api/set_stem?stem=Kick&pan=-0.250|/api/set_stem?stem=Kick&muted=false");
}

TEST_F (CoreProjectResync, ANewStemAlsoGetsItsChainAndItsSends)
{
    realize (R"({"send_returns": {"returns": [{"id": "verb"}], "sends": {"Kick": {"verb": -6}}}})");
    auto* send = track ("Kick")->pluginList.findFirstPluginOfType<te::AuxSendPlugin>();
    ASSERT_NE (send, nullptr);
    send->setGainDb (-72.0f);
    auto* node = chains["Kick"];
    node->setChain (parsedChain (R"({"entries": [{"type": "eq", "uid": "e"}]})"));

    auto expected = juce::StringArray { "/api/set_stem?stem=Kick&gain_db=0.00", "/api/set_stem?stem=Kick&pan=0.000",
                                        "/api/set_stem?stem=Kick&muted=false" };
    const juce::StringArray replay { "/api/add_device?device_type=eq&stem=Kick", "/api/device_order?order=eq#0&after=-&stem=Kick" };
    EXPECT_EQ (didudad::chainReplayUrls (node->getChainVar(), "Kick"), replay);
    expected.addArray (replay);
    expected.add (R"({"change": "set_send", "source": "Kick", "return": "verb", "gain_db": -60.0})");
    EXPECT_EQ (coeditsOf ("Kick", true, true), expected.joinIntoString ("|"));

    // Without the chain asked for, the sends still follow; a known stem's sends do not.
    expected.removeRange (3, 2);
    EXPECT_EQ (coeditsOf ("Kick", false, true), expected.joinIntoString ("|"));
    EXPECT_EQ (coeditsOf ("Kick", true, false), expected.joinIntoString ("|").upToFirstOccurrenceOf ("|{", false, false));
}

TEST_F (CoreProjectResync, AStemWithoutAChainNodeSendsPanAndMuteOnlyAndANameNoTrackHasNothing)
{
    track ("Snare")->setMute (true);
    EXPECT_EQ (coeditsOf ("Snare", true, true, false), "/api/set_stem?stem=Snare&pan=0.000|/api/set_stem?stem=Snare&muted=true");
    EXPECT_EQ (coeditsOf ("Nobody", true, true), "");
    EXPECT_EQ (coeditsOf ("kick", true, true), "") << "the exact name only";
}
