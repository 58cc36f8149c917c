// The edit owns its routing, read with no window: what a routing request carries is what the
// edit holds (returns, buses, each track's output and sends, the undo count and the return
// limit), and of a brain's answer only what it removes by name may go; an answer
// that leaves out more is named for refusal.
#include "tests/core/CoreRoutingFixture.h"

#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/session/DawRoutingRead.h"

#include <cmath>

namespace core_routing_owner
{
    using namespace core_routing;

    class CoreRoutingOwner : public RoutingSessionTest
    {
    protected:
        /** The "verb" return (Kick sends into it at -6 dB) and the "Drums" bus (holding Kick),
            made as a brain's answer makes them. */
        void makeVerbAndDrums()
        {
            realize (R"({"buses": {"Drums": ["Kick"]}, "send_returns": {"returns": [{"id": "verb"}], "sends": {"Kick": {"verb": -6}}}})");
            edit().getUndoManager().beginNewTransaction();
        }

        juce::var sent() { return dawsession::editRouting (edit(), 7, dawcmd::maxReturns); }
    };
}

using namespace core_routing_owner;

TEST_F (CoreRoutingOwner, ARequestCarriesWhatTheEditHolds)
{
    makeVerbAndDrums();
    const auto routing = sent();
    ASSERT_TRUE (routing.isObject());

    EXPECT_EQ (juce::JSON::toString (routing["returns"], true), R"([{"id": "verb", "kind": "blank", "pre_fader": false}])");
    EXPECT_EQ (routing["buses"][0]["id"].toString(), "Drums");
    EXPECT_EQ (juce::JSON::toString (routing["buses"][0]["members"], true), R"(["Kick"])");
    EXPECT_EQ ((int) routing["max_returns"], dawcmd::maxReturns);
    EXPECT_EQ ((int) routing["undo_count"], 7);

    bool kickSends = false, voxPlain = false;

    for (auto& t : *routing["tracks"].getArray())
    {
        if (t["name"].toString() == "Kick")
            kickSends = t["output"].toString() == "bus:Drums" && std::abs ((double) t["sends"]["verb"] + 6.0) < 0.01;

        if (t["name"].toString() == "Vox")
            voxPlain = t["output"].toString() == "master";
    }

    EXPECT_TRUE (kickSends) << juce::JSON::toString (routing["tracks"], true);
    EXPECT_TRUE (voxPlain) << juce::JSON::toString (routing["tracks"], true);

    // A send set by command is in the next request.
    EXPECT_EQ (errorOf (run ("send.set", R"({"source":"Vox","return":"verb","gain_db":-12})")), "<ok>");

    const auto next = sent();
    bool voxSends = false;

    for (auto& t : *next["tracks"].getArray())
        if (t["name"].toString() == "Vox")
            voxSends = std::abs ((double) t["sends"]["verb"] + 12.0) < 0.01;

    EXPECT_TRUE (voxSends) << juce::JSON::toString (next["tracks"], true);
}

TEST_F (CoreRoutingOwner, OnlyWhatTheAnswerRemovesByNameMayGo)
{
    makeVerbAndDrums();
    const auto routing = sent();

    struct Case { const char* what; const char* answer; const char* leftOut; };
    const Case cases[] = {
        { "an answer that leaves out the return",
          R"({"send_returns": {"returns": [{"id": "delay", "kind": "delay"}], "sends": {}}, "buses": {"Drums": ["Kick"]}, "bus_outputs": {}})",
          "return:verb" },
        { "an answer that leaves out the bus",
          R"({"send_returns": {"returns": [{"id": "verb"}, {"id": "delay"}], "sends": {}}, "buses": {}, "bus_outputs": {}})",
          "bus:Drums" },
        { "an answer that leaves out both",
          R"({"send_returns": {"returns": [], "sends": {}}, "buses": {}, "bus_outputs": {}})",
          "return:verb, bus:Drums" },
        { "an answer that removes the return by name",
          R"({"send_returns": {"returns": [], "sends": {}}, "buses": {"Drums": ["Kick"]}, "remove_return": ["verb"]})",
          "" },
        { "an answer that removes both by name",
          R"({"send_returns": {"returns": [], "sends": {}}, "buses": {}, "remove_return": ["verb"], "remove_bus": ["Drums"]})",
          "" },
        { "an answer that keeps everything and adds the delay",
          R"({"send_returns": {"returns": [{"id": "verb"}, {"id": "delay"}], "sends": {}}, "buses": {"Drums": ["Kick"]}})",
          "" },
        { "an answer that carries no routing", R"({"chains": {}})", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawsession::routingLeftOut (routing, juce::JSON::parse (c.answer)).joinIntoString (", "), c.leftOut) << c.what;
}
