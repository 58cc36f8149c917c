// A rack macro mapped to the control the user touches next, on a headless session: where in
// the rack the touched parameter lies, as rack.macro_map names it, and a parameter of another
// rack's plug-in.
#include "daw/core/RackMacroMap.h"
#include "tests/core/CoreRackSupport.h"

using namespace core_rack_support;

class CoreRackMacroMap : public RackSessionTest {};

TEST_F (CoreRackMacroMap, ATouchedKnobOfTheRackNamesItsChainSlotAndParameter)
{
    runOk ("rack.create", R"({"track":"Bass","name":"M","plugins":["QTestGain","QTestGain"]})");
    auto* rack = rackNamed ("M");
    ASSERT_NE (rack, nullptr);
    // Two plug-ins make two chains: the second is the first plug-in of chain 1.
    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 2u);
    auto* second = chains[1].plugins[0];
    ASSERT_NE (second, nullptr);
    const int index = paramIndexNamed (*second, "Gain");
    ASSERT_GE (index, 0);

    const auto args = dawcore::rackmacromap::argsFor (*rack, *second->getAutomatableParameters()[index], 1);
    EXPECT_EQ (juce::JSON::toString (args, true),
               "{\"rack\": \"M\", \"macro\": 1, \"chain\": 1, \"slot\": 0, \"param\": " + juce::String (index) + "}");

    // What it names maps the macro onto that knob.
    runOk ("rack.macro_map", juce::JSON::toString (args, true));
    ASSERT_EQ (dawrack::macroTargets (*rack, 1).size(), 1u);

    // A control of another rack names nothing.
    runOk ("rack.create", R"({"track":"Bass","name":"N","plugins":["QTestGain"]})");
    auto* other = dawrack::deriveChains (*rackNamed ("N"))[0].plugins[0];
    const int otherIndex = paramIndexNamed (*other, "Gain");
    ASSERT_GE (otherIndex, 0);
    EXPECT_TRUE (dawcore::rackmacromap::argsFor (*rack, *other->getAutomatableParameters()[otherIndex], 0).isVoid());
}
