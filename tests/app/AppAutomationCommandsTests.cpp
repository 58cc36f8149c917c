// The automation and modulator commands through the interpreter: device lanes of a track's
// chain and the engine's own parameter curves, the write modes, bending, clearing, arming
// and the edit toggle, and modulators that only native device parameters take.
#include "tests/app/AppChannelFixture.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/timeline/ArrangeView.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"

namespace
{
    namespace te = tracktion::engine;
    using app_channel::errorOf;
    using app_channel::expectOk;

    class AppAutomationCommands : public app_channel::ChannelTest
    {
    protected:
        te::MonitorChainPlugin& voxChain()   { return s->chainOf ("Vox"); }

        /** Vox's threshold lane holding points at 0, 2 and 4 s. */
        void threeThresholdPoints()
        {
            const auto points = juce::JSON::parse (R"([{"t_s": 0, "value": -30}, {"t_s": 2, "value": -25}, {"t_s": 4, "value": -15}])");
            ASSERT_TRUE (voxChain().writeAutomation ("comp.threshold_db", points, te::MonitorChainPlugin::LaneWrite::wholeLane, nullptr, true));
            ASSERT_EQ (voxChain().lanePoints ("comp.threshold_db").size(), 3u);
        }

        static juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }

        juce::UndoManager& undo()   { return edit().getUndoManager(); }
    };
}

TEST_F (AppAutomationCommands, DeviceLaneWritesReplaceByTheirMode)
{
    struct Row { const char* replace; const char* reply; std::vector<double> times; };
    const Row rows[] = {
        { "", R"({"ok": true, "param": "comp.threshold_db", "points": 2, "replaced": 1, "replaced_what": "stretch", "lane_points": 4})", { 0, 1, 3, 4 } },
        { R"(, "replace": true)", R"({"ok": true, "param": "comp.threshold_db", "points": 2, "replaced": 3, "replaced_what": "whole_lane", "lane_points": 2})", { 1, 3 } },
        { R"(, "replace": false)", R"({"ok": true, "param": "comp.threshold_db", "points": 2, "replaced": 0, "replaced_what": "none", "lane_points": 5})", { 0, 1, 2, 3, 4 } },
    };

    for (auto& row : rows)
    {
        threeThresholdPoints();
        const auto reply = run ("automation.write", juce::String (R"({"track": "Vox", "target": "comp.threshold_db", "points": [{"t_s": 1, "value": -20}, {"t_s": 3, "value": -10}])")
                                                        + row.replace + "}");
        EXPECT_EQ (json (reply), row.reply) << row.replace;

        std::vector<double> times;
        for (auto& p : voxChain().lanePoints ("comp.threshold_db"))
            times.push_back (p.time);
        EXPECT_EQ (times, row.times) << row.replace;
    }

    EXPECT_EQ (undo().getUndoDescription(), "automation comp.threshold_db");
}

TEST_F (AppAutomationCommands, VolumeOnATrackWithAChainIsTheChainsFaderLane)
{
    const auto reply = run ("automation.write", R"({"track": "Vox", "param": "volume", "points": [{"t_s": 0.5, "value": -3, "curve": 3}]})");
    EXPECT_EQ (reply["param"].toString(), "gain.gain_db");
    const auto lane = voxChain().lanePoints ("gain.gain_db");
    ASSERT_EQ (lane.size(), 1u);
    EXPECT_FLOAT_EQ (lane[0].value, -3.0f);
    EXPECT_FLOAT_EQ (lane[0].curve, 1.0f) << "a curve beyond 1 is clamped";
    EXPECT_EQ (voxChain().lanePoints ("comp.threshold_db").size(), 0u);

    EXPECT_EQ (errorOf (run ("automation.write", R"({"track": "Vox", "target": "comp.nothing", "points": [{"t_s": 0, "value": 1}]})")),
               "not an automatable device param: comp.nothing");
    EXPECT_EQ (errorOf (run ("automation.write", R"({"track": "Nobody", "target": "comp.ratio", "points": [{"t_s": 0, "value": 1}]})")),
               "no device chain on Nobody");
}

TEST_F (AppAutomationCommands, PostVolumeWritesTheEngineCurveInFaderPositions)
{
    auto& volume = *s->vox->getVolumePlugin()->volParam;
    const auto reply = run ("automation.write", R"({"track": "Vox", "param": "post_volume", "points": [{"t_s": 1, "value": -6, "curve": 3}, {"t_s": 2, "value": 0}]})");
    EXPECT_EQ (json (reply), R"({"ok": true, "points": 2, "replaced": 0, "replaced_what": "stretch", "lane_points": 2})");

    auto& curve = volume.getCurve();
    ASSERT_EQ (curve.getNumPoints(), 2);
    EXPECT_NEAR (curve.getPointValue (0), te::decibelsToVolumeFaderPosition (-6.0), 1.0e-6);
    EXPECT_NEAR (curve.getPointValue (1), te::decibelsToVolumeFaderPosition (0.0), 1.0e-6);
    EXPECT_FLOAT_EQ (curve.getPointCurve (0), 1.0f);
    EXPECT_EQ (undo().getUndoDescription(), "write automation");
    EXPECT_TRUE (voxChain().lanePoints ("gain.gain_db").empty()) << "the chain's fader lane is another lane";

    // Pan values go in as given; bending and clearing reach the same curve.
    expectOk (run ("automation.write", R"({"track": "Kick", "param": "pan", "points": [{"t_s": 0, "value": -0.5}, {"t_s": 1, "value": 0.5}]})"));
    auto& pan = s->kick->getVolumePlugin()->panParam->getCurve();
    EXPECT_FLOAT_EQ (pan.getPointValue (0), -0.5f);
    EXPECT_EQ (json (run ("automation.set_curve", R"({"track": "Kick", "param": "pan", "index": 0, "curve": -0.25})")),
               R"({"ok": true, "param": "pan", "index": 0, "curve": -0.25})");
    EXPECT_FLOAT_EQ (pan.getPointCurve (0), -0.25f);
    EXPECT_EQ (errorOf (run ("automation.set_curve", R"({"track": "Kick", "param": "pan", "index": 2})")), "no point 2 on pan");
    expectOk (run ("automation.clear", R"({"track": "Kick", "param": "pan"})"));
    EXPECT_EQ (pan.getNumPoints(), 0);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (pan.getNumPoints(), 2) << "the clear is its own step";
}

TEST_F (AppAutomationCommands, RefusalsNameWhatIsWrong)
{
    struct Row { const char* key; const char* args; const char* error; };
    const Row rows[] = {
        { "automation.write", R"({"points": [{"t_s": 0, "value": 0}]})", "automation.write needs a track" },
        { "automation.write", R"({"track": "Vox", "points": []})", "automation.write needs points [{t_s, value}]" },
        { "automation.write", R"({"track": "Vox", "param": "post_volume", "points": [{"t_s": -1, "value": 0}]})",
          "automation.write: t_s -1 is outside 0..10000000" },
        { "automation.write", R"({"track": "Vox", "param": "post_volume", "points": [{"t_s": 0, "value": 2000000}]})",
          "automation.write: value 2000000 is outside -1000000..1000000" },
        { "automation.write", R"({"track": "Vox", "target": "plugin#9.gain", "points": [{"t_s": 0, "value": 0}]})",
          "no automatable param (volume|pan|macro:<rack>#<i>|plugin#<i>.<param>|instrument.<knob>|send:<return>) on Vox" },
        { "automation.write", R"({"track": "Vox", "target": "send:B", "points": [{"t_s": 0, "value": 0}]})",
          "Vox sends nothing to return B (send.set makes the send first)" },
        { "automation.write", R"({"track": "Vox", "target": "instrument.cutoff", "points": [{"t_s": 0, "value": 0}]})",
          "no knob 'cutoff' on the instrument of Vox (instrument.cutoff: an id from the track's instrument_params; VESSOM and the Sampler)" },
        { "automation.clear", R"({"track": "Vox"})",
          "automation.clear needs the lane to clear: param (\"volume\" | \"pan\") or target (a device lane, e.g. \"comp.threshold_db\")" },
        { "automation.clear", R"({"track": "Vox", "target": "plugin#9.gain"})", "no automatable param 'plugin#9.gain' on Vox" },
        { "automation.set_curve", R"({"track": "Vox", "target": "comp.ratio"})", "automation.set_curve needs index (the segment's first point)" },
        { "automation.set_curve", R"({"track": "Vox", "target": "plugin#9.gain", "index": 0})",
          "no automatable param (volume|pan|macro:<rack>#<i>|plugin#<i>.<param>) on Vox" },
        { "automation.record", R"({"mode": "scrub"})", "unknown automation mode 'scrub' (read|touch|latch|write)" },
        { "automation.record", R"({"track": "Nobody"})", "no track Nobody" },
        { "automation.reenable", R"({"track": "Nobody"})", "no track Nobody" },
        { "modifier.add", R"({"track": "Vox"})", "modifier.add needs a track + a device target" },
        { "modifier.add", R"({"track": "Vox", "target": "instrument.cutoff"})",
          "a modulator rides a NATIVE device param only - instrument.cutoff is a knob of the track's instrument: the synth's own mod matrix moves it "
          "inside a note (instrument.set_modulation), and an automation lane across the song (automation.write {param})" },
        { "modifier.add", R"({"track": "Vox", "target": "plugin#2.gain"})",
          "a modulator rides a NATIVE device param only - plugin#2.gain is a rack macro or hosted plug-in param, which takes an automation lane "
          "instead (automation.write {target})" },
        { "modifier.add", R"({"track": "Vox", "target": "volume"})", "not a modulatable device param: volume" },
        { "modifier.add", R"({"track": "Nobody", "target": "comp.ratio"})", "no device chain on Nobody" },
        { "modifier.clear", "{}", "modifier.clear needs a track" },
    };

    for (auto& row : rows)
        EXPECT_EQ (errorOf (run (row.key, row.args)), row.error) << row.key << " " << row.args;
}

TEST_F (AppAutomationCommands, BendingADeviceLaneNamesAMissingPoint)
{
    threeThresholdPoints();
    EXPECT_EQ (errorOf (run ("automation.set_curve", R"({"track": "Vox", "target": "comp.threshold_db", "index": 3, "curve": 0.5})")),
               "no point 3 on comp.threshold_db");
    EXPECT_EQ (json (run ("automation.set_curve", R"({"track": "Vox", "target": "comp.threshold_db", "index": 1, "curve": -4})")),
               R"({"ok": true, "param": "comp.threshold_db", "index": 1, "curve": -1.0})");
    EXPECT_FLOAT_EQ (voxChain().lanePoints ("comp.threshold_db")[1].curve, -1.0f);
    EXPECT_EQ (undo().getUndoDescription(), "bend automation comp.threshold_db");

    expectOk (run ("automation.clear", R"({"track": "Vox", "target": "comp.threshold_db"})"));
    EXPECT_TRUE (voxChain().lanePoints ("comp.threshold_db").empty());
    EXPECT_EQ (undo().getUndoDescription(), "clear automation comp.threshold_db");
}

TEST_F (AppAutomationCommands, ModulatorsOfOneGestureShareAStep)
{
    undo().beginNewTransaction ("before");
    const auto first = run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio", "depth": 0.5})");
    EXPECT_EQ (first["target"].toString(), "comp.ratio");
    EXPECT_DOUBLE_EQ ((double) first["depth"], 0.5);
    const auto second = run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio", "depth": 0.75, "center": 4, "same_gesture": true})");
    EXPECT_DOUBLE_EQ ((double) second["depth"], 0.75);
    EXPECT_DOUBLE_EQ ((double) second["center"], 4.0);
    ASSERT_EQ (voxChain().getModifiers().size(), 1u);

    EXPECT_EQ (undo().getUndoDescription(), "modifier comp.ratio");
    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (voxChain().getModifiers().empty()) << "one undo takes both calls back";

    expectOk (run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio"})"));
    expectOk (run ("modifier.add", R"({"track": "Vox", "target": "eq#0.gain_db"})"));
    expectOk (run ("modifier.clear", R"({"track": "Vox", "target": "comp.ratio"})"));
    ASSERT_EQ (voxChain().getModifiers().size(), 1u);
    EXPECT_EQ (voxChain().getModifiers()[0].target, "eq#0.gain_db");
    expectOk (run ("modifier.clear", R"({"track": "Vox"})"));
    EXPECT_TRUE (voxChain().getModifiers().empty());
    EXPECT_EQ (undo().getUndoDescription(), "clear modifier");
}

TEST_F (AppAutomationCommands, RecordArmsThePlainTracksInThePreferredMode)
{
    using Mode = te::AutomationMode;
    auto modes = [this]
    {
        juce::StringArray out;
        for (auto* t : { s->vox, s->kick, s->ret, s->bus })
            out.add (te::toString (t->getAutomationMode()));
        return out.joinIntoString (" ");
    };

    const auto preferred = te::toString ((Mode) w->prefAutomationMode());
    EXPECT_EQ (json (run ("automation.record")), R"({"ok": true, "armed": true, "mode": ")" + preferred + "\"}");
    EXPECT_EQ (modes(), preferred + " " + preferred + " read read");

    EXPECT_EQ (json (run ("automation.record", R"({"mode": "touch", "track": "Kick"})")), R"({"ok": true, "armed": true, "mode": "touch"})");
    EXPECT_EQ (modes(), preferred + " touch read read");
    EXPECT_EQ (json (run ("automation.record", R"({"mode": "write", "armed": false, "track": "Kick"})")), R"({"ok": true, "armed": false, "mode": "read"})");

    // Disarming ends a ride that runs: its points stay in the lane and the hand lets go.
    ASSERT_TRUE (voxChain().beginRide ("comp.ratio", 0.0, 2.0f, std::nullopt));
    voxChain().ridePoint ("comp.ratio", 0.5, 3.0f);
    EXPECT_EQ (json (run ("automation.record", R"({"armed": false})")), R"({"ok": true, "armed": false, "mode": "read"})");
    EXPECT_EQ (modes(), "read read read read");
    EXPECT_FALSE (voxChain().lanePoints ("comp.ratio").empty());
    voxChain().ridePoint ("comp.ratio", 5.0, 9.0f);
    for (auto& p : voxChain().lanePoints ("comp.ratio"))
        EXPECT_LT (p.time, 5.0) << "the ride has ended";

    EXPECT_EQ (json (run ("automation.record", R"({"mode": "off"})")), R"({"ok": true, "armed": false, "mode": "read"})");
}

TEST_F (AppAutomationCommands, TheEditToggleSaysOnlyWhatItChanged)
{
    auto* view = w->arrangeView.get();
    ASSERT_NE (view, nullptr);
    ASSERT_FALSE (view->automationEdit);

    EXPECT_EQ (json (run ("automation.edit_toggle", R"({"on": true})")), R"({"ok": true, "on": true})");
    EXPECT_TRUE (view->automationEdit);
    EXPECT_TRUE (w->statusText.startsWith ("Automation Mode on")) << w->statusText;

    w->sayStatus ("idle");
    EXPECT_EQ (json (run ("automation.edit_toggle", R"({"on": true})")), R"({"ok": true, "on": true})");
    EXPECT_EQ (w->statusText, "idle") << "already on: nothing to say";

    EXPECT_EQ (json (run ("automation.edit_toggle")), R"({"ok": true, "on": false})");
    EXPECT_EQ (w->statusText, "Automation Mode off");
    EXPECT_FALSE (view->drawMode);
}

TEST_F (AppAutomationCommands, ReenableHandsHeldTargetsBackToTheirLanes)
{
    voxChain().setTargetOverridden ("comp.ratio", true);
    voxChain().setTargetOverridden ("gain.gain_db", true);
    s->chainOf ("Kick").setTargetOverridden ("eq#0.gain_db", true);

    EXPECT_EQ (json (run ("automation.reenable", R"({"track": "Kick"})")), R"({"ok": true, "reenabled": 1})");
    EXPECT_TRUE (s->chainOf ("Kick").overriddenTargets().isEmpty());
    EXPECT_EQ (voxChain().overriddenTargets().size(), 2);

    s->chainOf ("Kick").setTargetOverridden ("eq#0.gain_db", true);
    EXPECT_EQ (json (run ("automation.reenable")), R"({"ok": true, "reenabled": 3})");
    EXPECT_TRUE (voxChain().overriddenTargets().isEmpty());
    EXPECT_TRUE (s->chainOf ("Kick").overriddenTargets().isEmpty());
}

//==============================================================================
class AppAutomationCommandsBrain : public AppStandInBrainTest {};

TEST_F (AppAutomationCommandsBrain, TheAssistantWritesLanesInsideItsTurn)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_blank","args":{"name":"Vox"},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","target":"comp.threshold_db","points":[{"t_s":0,"value":-30},{"t_s":2,"value":-20}]},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","param":"post_volume","points":[{"t_s":1,"value":-6}]},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","param":"post_volume","points":[{"t_s":3,"value":0}],"replace":false},"turn":1},
        {"daw_request":"modifier.add","args":{"track":"Vox","target":"instrument.cutoff"},"turn":1},
        {"daw_request":"automation.record","args":{"mode":"touch","track":"Vox"},"turn":1}
    ]}}})"));

    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    qtest::pumpFor (100);

    for (int id : { 1, 2, 3, 4, 6 })
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ ((int) replyTo (2)["lane_points"], 2);
    EXPECT_EQ ((int) replyTo (4)["lane_points"], 2);
    EXPECT_EQ (replyTo (5)["error"].toString(),
               "a modulator rides a NATIVE device param only - instrument.cutoff is a knob of the track's instrument: the synth's own mod matrix "
               "moves it inside a note (instrument.set_modulation), and an automation lane across the song (automation.write {param})");

    auto* vox = w->trackById ("Vox");
    ASSERT_NE (vox, nullptr);
    EXPECT_EQ (vox->getVolumePlugin()->volParam->getCurve().getNumPoints(), 2);
    EXPECT_EQ (vox->getAutomationMode(), te::AutomationMode::touch);
    ASSERT_NE (w->nodeForTrack ("Vox"), nullptr);
    EXPECT_EQ (w->nodeForTrack ("Vox")->lanePoints ("comp.threshold_db").size(), 2u);
    EXPECT_NE (w->getEdit()->getUndoManager().getUndoDescription(), "write automation") << "the writes joined the turn's step";
}
