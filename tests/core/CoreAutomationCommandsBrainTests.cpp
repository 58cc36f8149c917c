// The automation commands from the assistant on a headless session, through the real stand-in
// brain: the lanes it writes inside its turn, a modulator refused on an instrument knob, and
// the mode it records in.
#include "daw/core/AutomationOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_automation_commands_brain_tests
{
    namespace te = tracktion::engine;

    // A scripted chat turn sends six requests to a headless session, and the test then checks both
    // the replies and the state they leave behind. Replies are looked up by the request's place in
    // the script, counted from 1, so inserting or reordering steps shifts the ids the checks use.
    class CoreAutomationCommandsBrain : public qtest::WithStandInBrain<qtest::SessionTest> {};
}

using namespace core_automation_commands_brain_tests;

TEST_F (CoreAutomationCommandsBrain, TheAssistantWritesLanesInsideItsTurn)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_blank","args":{"name":"Vox"},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","target":"comp.threshold_db","points":[{"t_s":0,"value":-30},{"t_s":2,"value":-20}]},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","param":"post_volume","points":[{"t_s":1,"value":-6}]},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","param":"post_volume","points":[{"t_s":3,"value":0}],"replace":false},"turn":1},
        {"daw_request":"modifier.add","args":{"track":"Vox","target":"instrument.cutoff"},"turn":1},
        {"daw_request":"automation.record","args":{"mode":"touch","track":"Vox"},"turn":1}
    ]}}})");

    runErrandToEnd ("chat");

    // Request 5 is left out because it is the refused modulator. The turn still carries on to
    // request 6 after that refusal.
    for (int id : { 1, 2, 3, 4, 6 })
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ ((int) replyTo (2)["lane_points"], 2);
    // The first post_volume write leaves one point at 1 s; the second passes "replace": false, so
    // its point at 3 s joins it and the count is 2.
    EXPECT_EQ ((int) replyTo (4)["lane_points"], 2);
    EXPECT_EQ (replyTo (5)["error"].toString(),
               "a modulator rides a NATIVE device param only - instrument.cutoff is a knob of the track's instrument: the synth's own mod matrix "
               "moves it inside a note (instrument.set_modulation), and an automation lane across the song (automation.write {param})");

    auto* vox = session->tracks().trackById ("Vox");
    ASSERT_NE (vox, nullptr);
    // The post_volume points land in the volume plug-in's engine curve, while the
    // comp.threshold_db points are kept as a lane of the device chain.
    EXPECT_EQ (vox->getVolumePlugin()->volParam->getCurve().getNumPoints(), 2);
    EXPECT_EQ (vox->getAutomationMode(), te::AutomationMode::touch);
    auto* chain = dawcore::chainFor (*session, "Vox");
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->lanePoints ("comp.threshold_db").size(), 2u);
    // A write with an undo step of its own would leave its own description on top.
    EXPECT_NE (edit().getUndoManager().getUndoDescription(), "write automation") << "the writes joined the turn's step";
}
