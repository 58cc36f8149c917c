// Device knobs on a rack chain's node through device.set on a session with no window: a knob under a rack macro takes the
// value (the macro takes it over when it next moves), and the rack chain, which has no brain
// stem of its own, marks the edit changed without a co-edit.
#include "tests/core/CoreRackSupport.h"

#include "daw/core/DeviceOps.h"
#include "daw/devices/ChainParams.h"

namespace core_device_param_rack_tests
{
    namespace te = tracktion::engine;

    class CoreDeviceParamCommandsRack : public core_rack_support::RackSessionTest
    {
    protected:
        /** How many co-edits the session has handed its host for the brain. */
        int waitingCoedits() const   { return host.coedits.size(); }
    };
}

using namespace core_device_param_rack_tests;

TEST_F (CoreDeviceParamCommandsRack, AKnobUnderAMacroTakesTheValueUntilTheMacroMoves)
{
    runOk ("rack.create", R"({"track":"Bass","name":"R"})");
    const auto node = runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":0})")["node"].toString();
    runOk ("rack.macro_map", R"({"rack":"R","macro":0,"chain":0,"target":"comp.threshold_db"})");

    auto* chain = dawcore::devices::chainNode (session->tracks(), node);
    ASSERT_NE (chain, nullptr) << node;
    edit().resetChangedStatus();
    const int coedits = waitingCoedits();

    const auto reply = runOk ("device.set", "{\"track\": \"" + node + "\", \"params\": {\"comp.threshold_db\": -30, \"comp.ratio\": 6}}");
    EXPECT_EQ (juce::JSON::toString (reply["under_macro"], true), R"(["comp.threshold_db"])") << juce::JSON::toString (reply, true);
    EXPECT_EQ (reply["macro_note"].toString(), "a rack macro is mapped to this knob: the value set here holds until the macro next "
                                               "moves (rack.macro_set), which takes the knob over again");
    EXPECT_FALSE (reply.hasProperty ("overrode_lane"));

    const auto entry = findChainEntry (chain->getChainVar(), "comp", 0);
    EXPECT_DOUBLE_EQ (readParam (entry, "threshold_db", 0.0), -30.0);
    EXPECT_DOUBLE_EQ (readParam (entry, "ratio", 0.0), 6.0);

    // The value is the macro-driven knob's one point, where it rests until the macro moves.
    const auto points = chain->lanePoints ("comp.threshold_db");
    ASSERT_EQ (points.size(), 1u);
    EXPECT_DOUBLE_EQ (points[0].time, 0.0);
    EXPECT_FLOAT_EQ (points[0].value, -30.0f);

    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_EQ (waitingCoedits(), coedits) << "a rack chain has no stem the brain knows";
}
