// The automation and modulator commands on a headless session: device lanes of a track's
// chain and the engine's own parameter curves, the write modes, bending, clearing, arming,
// handing held targets back, and modulators that only native device parameters take; the
// parameters a channel and a name resolve to, and the preferred recording mode.
#include "daw/app/Prefs.h"
#include "daw/core/AutomationOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/CoreSessionFixture.h"

#include <algorithm>
#include <map>

namespace core_automation_tests_detail
{
    namespace te = tracktion::engine;

    /** The automation commands' session: "Vox" and "Kick", "return:A" (bus 1) that Vox sends
        to at -6 dB after its chain, and the group "bus:Drums", each with its device chain. */
    class CoreAutomationCommands : public qtest::SessionTest
    {
    protected:
        // The base SetUp has to run first, because the edit that the tracks and plug-ins go into
        // is its work. The tracks come next through lane(), since the plug-ins below are inserted
        // into their lists.
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            vox = lane ("Vox");
            kick = lane ("Kick");
            ret = lane ("return:A");
            bus = lane ("bus:Drums");

            // Index 0 puts the return plug-in ahead of the device chain that lane() has already
            // given the track, so what arrives on bus 1 passes through the return's chain.
            auto aux = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
            ret->pluginList.insertPlugin (aux, 0);

            // The send and the return meet only through the bus number, so both must say 1. Index
            // 1 is the place right behind the chain at index 0: the send takes the signal as the
            // chain leaves it.
            auto send = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            auto* voxSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            voxSend->setBusNumber (1);
            voxSend->setGainDb (-6.0f);
            vox->pluginList.insertPlugin (send, 1);
        }

        // The live preferences belong to the process, not to the session, and ThePreferredMode
        // leaves "read" in them. Setting the mode here keeps a test's choice from reaching the
        // next one.
        void TearDown() override
        {
            dawprefs::live().automationRecordMode = "latch";
            qtest::SessionTest::TearDown();
        }

        // Makes a track with its device chain and files the chain under the track's name, which is
        // how chainOf() finds it later. The check is an EXPECT because GoogleTest's ASSERT macros
        // need a function that returns void.
        te::AudioTrack* lane (const juce::String& name)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* track = dawsession::addBlankAudioTrack (edit(), name, &chain);
            EXPECT_NE (chain, nullptr) << name;
            chains[name] = chain;
            return track;
        }

        // at() throws for a name that lane() never made, where operator[] would quietly add a null
        // entry that the last test would then count as a chain.
        te::DeviceChainPlugin& chainOf (const juce::String& name)   { return *chains.at (name); }
        te::DeviceChainPlugin& voxChain()                           { return chainOf ("Vox"); }

        /** Vox's threshold lane holding points at 0, 2 and 4 s. */
        void threeThresholdPoints()
        {
            // The wholeLane mode drops whatever the lane held before, so the helper can be called
            // again within a test and still leaves exactly three points.
            const auto points = juce::JSON::parse (R"([{"t_s": 0, "value": -30}, {"t_s": 2, "value": -25}, {"t_s": 4, "value": -15}])");
            ASSERT_TRUE (voxChain().writeAutomation ("comp.threshold_db", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
            ASSERT_EQ (voxChain().lanePoints ("comp.threshold_db").size(), 3u);
        }

        // Checks that the command was refused and hands back its message, so one comparison at the
        // call covers both the refusal and its wording.
        juce::String errorOf (const juce::var& reply)
        {
            EXPECT_FALSE ((bool) reply["ok"]) << json (reply);
            return reply["error"].toString();
        }

        void expectOk (const juce::var& reply)   { EXPECT_TRUE ((bool) reply["ok"]) << json (reply); }

        // The second argument asks for a single line, which lets a reply be compared with a
        // literal. Such a comparison is strict: the order of the properties and the way a number
        // is printed (1 against 1.0) count too.
        static juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }

        juce::UndoManager& undo()   { return edit().getUndoManager(); }

        te::AudioTrack* vox = nullptr;
        te::AudioTrack* kick = nullptr;
        te::AudioTrack* ret = nullptr;
        te::AudioTrack* bus = nullptr;
        std::map<juce::String, te::DeviceChainPlugin*> chains;
    };
}

using namespace core_automation_tests_detail;

// Writes the same two points, at 1 and 3 s, over the same three-point lane in each of the write
// modes, and checks both the counts in the reply and the points that remain.
TEST_F (CoreAutomationCommands, DeviceLaneWritesReplaceByTheirMode)
{
    // The replace field is raw JSON text spliced in behind the points, leading comma included; an
    // empty string leaves the argument out and so tests the default.
    struct Row { const char* replace; const char* reply; std::vector<double> times; };
    // The lane starts with points at 0, 2 and 4 s. By default the new points replace the stretch
    // they span, 1 to 3 s: the point at 2 goes, and 3 - 1 + 2 = 4 remain. With true all three go
    // and 2 remain. With false none goes and 3 + 2 = 5 remain.
    const Row rows[] = {
        { "", R"({"ok": true, "param": "comp.threshold_db", "points": 2, "replaced": 1, "replaced_what": "stretch", "lane_points": 4})", { 0, 1, 3, 4 } },
        { R"(, "replace": true)", R"({"ok": true, "param": "comp.threshold_db", "points": 2, "replaced": 3, "replaced_what": "whole_lane", "lane_points": 2})", { 1, 3 } },
        { R"(, "replace": false)", R"({"ok": true, "param": "comp.threshold_db", "points": 2, "replaced": 0, "replaced_what": "none", "lane_points": 5})", { 0, 1, 2, 3, 4 } },
    };

    for (auto& row : rows)
    {
        // Each row needs the full lane again, since the row before has changed it.
        threeThresholdPoints();
        const auto reply = run ("automation.write", juce::String (R"({"track": "Vox", "target": "comp.threshold_db", "points": [{"t_s": 1, "value": -20}, {"t_s": 3, "value": -10}])")
                                                        + row.replace + "}");
        EXPECT_EQ (json (reply), row.reply) << row.replace;

        std::vector<double> times;
        // The times are taken in the order the lane returns them, so the comparison also checks
        // that new points are sorted in among the old ones.
        for (auto& p : voxChain().lanePoints ("comp.threshold_db"))
            times.push_back (p.time);
        EXPECT_EQ (times, row.times) << row.replace;
    }

    EXPECT_EQ (undo().getUndoDescription(), "automation comp.threshold_db");
}

// On a track with a chain, "volume" is written to the chain's gain.gain_db lane, in decibels, and
// the reply names that lane instead of the word that was asked for.
TEST_F (CoreAutomationCommands, VolumeOnATrackWithAChainIsTheChainsFaderLane)
{
    const auto reply = run ("automation.write", R"({"track": "Vox", "param": "volume", "points": [{"t_s": 0.5, "value": -3, "curve": 3}]})");
    EXPECT_EQ (reply["param"].toString(), "gain.gain_db");
    const auto lane = voxChain().lanePoints ("gain.gain_db");
    ASSERT_EQ (lane.size(), 1u);
    EXPECT_FLOAT_EQ (lane[0].value, -3.0f);
    EXPECT_FLOAT_EQ (lane[0].curve, 1.0f) << "a curve beyond 1 is clamped";
    EXPECT_EQ (voxChain().lanePoints ("comp.threshold_db").size(), 0u);

    // Two different refusals: a track with a chain but no such parameter names the target, while a
    // name without a chain names the track.
    EXPECT_EQ (errorOf (run ("automation.write", R"({"track": "Vox", "target": "comp.nothing", "points": [{"t_s": 0, "value": 1}]})")),
               "not an automatable device param: comp.nothing");
    EXPECT_EQ (errorOf (run ("automation.write", R"({"track": "Nobody", "target": "comp.ratio", "points": [{"t_s": 0, "value": 1}]})")),
               "no device chain on Nobody");
}

// "post_volume" goes past the chain to the track's own volume plug-in. That curve holds fader
// positions, not decibels, so the expected values are converted with the engine's own function.
TEST_F (CoreAutomationCommands, PostVolumeWritesTheEngineCurveInFaderPositions)
{
    auto& volume = *vox->getVolumePlugin()->volParam;
    const auto reply = run ("automation.write", R"({"track": "Vox", "param": "post_volume", "points": [{"t_s": 1, "value": -6, "curve": 3}, {"t_s": 2, "value": 0}]})");
    // Unlike the reply for a device lane, this one has no "param". The word "stretch" names the
    // mode that applied, even though the empty curve had nothing to replace and the count is 0.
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
    // The reference is kept for the rest of the test: bending, clearing, undoing and rewriting are
    // all read back through this one curve.
    auto& pan = kick->getVolumePlugin()->panParam->getCurve();
    EXPECT_FLOAT_EQ (pan.getPointValue (0), -0.5f);
    EXPECT_EQ (json (run ("automation.set_curve", R"({"track": "Kick", "param": "pan", "index": 0, "curve": -0.25})")),
               R"({"ok": true, "param": "pan", "index": 0, "curve": -0.25})");
    EXPECT_FLOAT_EQ (pan.getPointCurve (0), -0.25f);
    // The curve has points 0 and 1, so 2 is the first index outside it. The call gives no curve
    // value either, yet the missing point is what it reports.
    EXPECT_EQ (errorOf (run ("automation.set_curve", R"({"track": "Kick", "param": "pan", "index": 2})")), "no point 2 on pan");
    expectOk (run ("automation.clear", R"({"track": "Kick", "param": "pan"})"));
    EXPECT_EQ (pan.getNumPoints(), 0);
    // One undo must bring back both points. If the clear shared a step with the write before it,
    // the undo would take the points away as well and leave the curve empty.
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (pan.getNumPoints(), 2) << "the clear is its own step";

    // Values beyond the parameter's range stop at its ends: a pan of -7 is hard left.
    expectOk (run ("automation.write", R"({"track": "Kick", "param": "pan", "replace": true, "points": [{"t_s": 0, "value": -7}, {"t_s": 1, "value": 3}, {"t_s": 2, "value": 0.25}]})"));
    ASSERT_EQ (pan.getNumPoints(), 3);
    // Clamping applies to values that the request's own limits let through: -7 becomes -1 and 3
    // becomes 1, while 0.25 stays. A value outside those limits, such as 2000000, is refused
    // instead, as RefusalsNameWhatIsWrong shows.
    EXPECT_FLOAT_EQ (pan.getPointValue (0), -1.0f);
    EXPECT_FLOAT_EQ (pan.getPointValue (1), 1.0f);
    EXPECT_FLOAT_EQ (pan.getPointValue (2), 0.25f);
}

// Runs the commands with missing, unknown or out-of-range arguments and compares the whole
// message, so a change to any of these texts has to be made here as well.
TEST_F (CoreAutomationCommands, RefusalsNameWhatIsWrong)
{
    struct Row { const char* key; const char* args; const char* error; };
    // The refusals depend on the command. A write offers instrument knobs and sends in its list of
    // targets and set_curve does not, while modifier.add turns down instrument knobs, plug-in
    // parameters and the track volume, each with its own reason. An unknown recording mode is an
    // error here, whereas an unknown word in the preferences falls back to latch.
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

    // The key and the arguments go into the failure message because every row fails at this same
    // line.
    for (auto& row : rows)
        EXPECT_EQ (errorOf (run (row.key, row.args)), row.error) << row.key << " " << row.args;
}

TEST_F (CoreAutomationCommands, BendingADeviceLaneNamesAMissingPoint)
{
    // Three points have the indices 0 to 2, so index 3 in the next call is the first that is
    // missing.
    threeThresholdPoints();
    EXPECT_EQ (errorOf (run ("automation.set_curve", R"({"track": "Vox", "target": "comp.threshold_db", "index": 3, "curve": 0.5})")),
               "no point 3 on comp.threshold_db");
    // The curve is limited to -1..1 and the reply gives the value that was stored, -1.0, not the
    // -4 that was asked for.
    EXPECT_EQ (json (run ("automation.set_curve", R"({"track": "Vox", "target": "comp.threshold_db", "index": 1, "curve": -4})")),
               R"({"ok": true, "param": "comp.threshold_db", "index": 1, "curve": -1.0})");
    EXPECT_FLOAT_EQ (voxChain().lanePoints ("comp.threshold_db")[1].curve, -1.0f);
    EXPECT_EQ (undo().getUndoDescription(), "bend automation comp.threshold_db");

    expectOk (run ("automation.clear", R"({"track": "Vox", "target": "comp.threshold_db"})"));
    EXPECT_TRUE (voxChain().lanePoints ("comp.threshold_db").empty());
    EXPECT_EQ (undo().getUndoDescription(), "clear automation comp.threshold_db");
}

// Covers two rules: a second modifier on the same target changes the one that is there, and
// "same_gesture" puts that change into the undo step of the first call.
TEST_F (CoreAutomationCommands, ModulatorsOfOneGestureShareAStep)
{
    // Opens a fresh transaction, so the undo further down can take back only the modifier calls
    // and not the tracks and plug-ins from SetUp.
    undo().beginNewTransaction ("before");
    const auto first = run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio", "depth": 0.5})");
    EXPECT_EQ (first["target"].toString(), "comp.ratio");
    EXPECT_DOUBLE_EQ ((double) first["depth"], 0.5);
    const auto second = run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio", "depth": 0.75, "center": 4, "same_gesture": true})");
    EXPECT_DOUBLE_EQ ((double) second["depth"], 0.75);
    EXPECT_DOUBLE_EQ ((double) second["center"], 4.0);
    // Two calls, one modifier: the second updated depth and center on comp.ratio instead of adding
    // another beside it.
    ASSERT_EQ (voxChain().getModifiers().size(), 1u);

    EXPECT_EQ (undo().getUndoDescription(), "modifier comp.ratio");
    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (voxChain().getModifiers().empty()) << "one undo takes both calls back";

    expectOk (run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio"})"));
    expectOk (run ("modifier.add", R"({"track": "Vox", "target": "eq#0.gain_db"})"));
    // With a target, only that target's modifier goes and the one on eq#0.gain_db stays. Without
    // one, as in the later call, the track loses all of them.
    expectOk (run ("modifier.clear", R"({"track": "Vox", "target": "comp.ratio"})"));
    ASSERT_EQ (voxChain().getModifiers().size(), 1u);
    EXPECT_EQ (voxChain().getModifiers()[0].target, "eq#0.gain_db");
    expectOk (run ("modifier.clear", R"({"track": "Vox"})"));
    EXPECT_TRUE (voxChain().getModifiers().empty());
    EXPECT_EQ (undo().getUndoDescription(), "clear modifier");
}

TEST_F (CoreAutomationCommands, RecordArmsThePlainTracksInThePreferredMode)
{
    // Gives the modes of the four tracks in a fixed order, Vox, Kick, return, bus, as one line, so
    // each check covers the tracks that must not change along with those that must.
    auto modes = [this]
    {
        juce::StringArray out;
        for (auto* t : { vox, kick, ret, bus })
            out.add (te::toString (t->getAutomationMode()));
        return out.joinIntoString (" ");
    };

    // The expected word comes from the preference instead of being spelled out, so the test holds
    // for whichever mode is preferred.
    const auto preferred = te::toString (dawcore::preferredAutomationMode());
    // Without arguments the command arms, in the preferred mode and on every plain track; the
    // return and the bus stay in read.
    EXPECT_EQ (json (run ("automation.record")), R"({"ok": true, "armed": true, "mode": ")" + preferred + "\"}");
    EXPECT_EQ (modes(), preferred + " " + preferred + " read read");

    // A named track changes alone: Vox keeps the preferred mode while Kick goes to touch.
    EXPECT_EQ (json (run ("automation.record", R"({"mode": "touch", "track": "Kick"})")), R"({"ok": true, "armed": true, "mode": "touch"})");
    EXPECT_EQ (modes(), preferred + " touch read read");
    // "armed": false outweighs the mode given beside it, so the reply says read although write was
    // asked for.
    EXPECT_EQ (json (run ("automation.record", R"({"mode": "write", "armed": false, "track": "Kick"})")), R"({"ok": true, "armed": false, "mode": "read"})");

    EXPECT_EQ (json (run ("automation.record", R"({"armed": false})")), R"({"ok": true, "armed": false, "mode": "read"})");
    EXPECT_EQ (modes(), "read read read read");

    // The host hears each change of mode (a disarm ending the rides is DisarmingEndsARunningRide).
    EXPECT_EQ (host.automationArms.joinIntoString (" | "), "* armed | Kick armed | Kick disarmed | * disarmed");
    // "off" is accepted as a way to disarm and is answered with read, though the message for an
    // unknown mode does not list it.
    EXPECT_EQ (json (run ("automation.record", R"({"mode": "off"})")), R"({"ok": true, "armed": false, "mode": "read"})");
}

// Arms, starts a ride on a device lane and disarms in the middle of it. The points already ridden
// must stay, and later movement must no longer be recorded.
TEST_F (CoreAutomationCommands, DisarmingEndsARunningRide)
{
    const auto preferred = te::toString (dawcore::preferredAutomationMode());
    EXPECT_EQ (json (run ("automation.record")), R"({"ok": true, "armed": true, "mode": ")" + preferred + "\"}");

    // Disarming ends a ride that runs: its points stay in the lane and the hand lets go.
    ASSERT_TRUE (voxChain().beginRide ("comp.ratio", 0.0, 2.0f, std::nullopt));
    voxChain().ridePoint ("comp.ratio", 0.5, 3.0f);
    EXPECT_EQ (json (run ("automation.record", R"({"armed": false})")), R"({"ok": true, "armed": false, "mode": "read"})");
    EXPECT_FALSE (voxChain().lanePoints ("comp.ratio").empty());
    // This point comes after the disarm. Had the ride still been running, it would put a point at
    // 5 s into the lane, which the loop below would catch.
    voxChain().ridePoint ("comp.ratio", 5.0, 9.0f);

    for (auto& p : voxChain().lanePoints ("comp.ratio"))
        EXPECT_LT (p.time, 5.0) << "the ride has ended";

    EXPECT_EQ (host.automationArms.joinIntoString (" | "), "* armed | * disarmed") << "the arm state shown follows";
}

// Checks that the command releases only the named track's targets, or those of all tracks when
// none is named, and that its count is the number of targets released.
TEST_F (CoreAutomationCommands, ReenableHandsHeldTargetsBackToTheirLanes)
{
    // Two targets are held on Vox and one on Kick, so the counts tell the two forms of the command
    // apart: 1 for Kick alone, and 2 + 1 = 3 for all.
    voxChain().setTargetOverridden ("comp.ratio", true);
    voxChain().setTargetOverridden ("gain.gain_db", true);
    chainOf ("Kick").setTargetOverridden ("eq#0.gain_db", true);

    EXPECT_EQ (json (run ("automation.reenable", R"({"track": "Kick"})")), R"({"ok": true, "reenabled": 1})");
    EXPECT_TRUE (chainOf ("Kick").overriddenTargets().isEmpty());
    EXPECT_EQ (voxChain().overriddenTargets().size(), 2);

    // Kick's target was just handed back, so it is held again to give the call without a track
    // something to release on both chains.
    chainOf ("Kick").setTargetOverridden ("eq#0.gain_db", true);
    // The count is taken after the call for Kick alone, so the check at the end sees only the
    // second call: one redraw for three targets, not one for each.
    const int redraws = host.automationRedraws;
    EXPECT_EQ (json (run ("automation.reenable")), R"({"ok": true, "reenabled": 3})");
    EXPECT_TRUE (voxChain().overriddenTargets().isEmpty());
    EXPECT_TRUE (chainOf ("Kick").overriddenTargets().isEmpty());
    EXPECT_EQ (host.automationRedraws, redraws + 1) << "the lanes are drawn again";
}


// Compares addresses, not values: a name must lead to the very parameter object that the engine's
// volume and pan plug-ins hold.
TEST_F (CoreAutomationCommands, ChannelsAndNamesResolveToTheirParameters)
{
    auto* masterVolume = edit().getMasterVolumePlugin();
    auto* voxVolume = vox->getVolumePlugin();
    ASSERT_NE (masterVolume, nullptr);
    ASSERT_NE (voxVolume, nullptr);

    struct Row { const char* channel; const char* name; te::AutomatableParameter* expected; };
    // A null expectation means that nothing may be found. The master resolves "pan" but not
    // "volume". On Vox, "gain" and "volume" both give the engine's volume parameter here, although
    // automation.write sends "volume" to the chain's lane.
    const Row rows[] = {
        { "master", "volume", nullptr },
        { "master", "pan", masterVolume->panParam.get() },
        { "Vox", "pan", voxVolume->panParam.get() },
        { "Vox", "gain", voxVolume->volParam.get() },
        { "Vox", "volume", voxVolume->volParam.get() },
        { "Nobody", "pan", nullptr },
        { "Nobody", "volume", nullptr },
        { "Vox", "plugin#7.cutoff", nullptr },
        { "Vox", "send:9", nullptr },
    };

    for (const auto& row : rows)
        EXPECT_EQ (dawcore::automatableParam (*session, row.channel, row.name).get(), row.expected) << row.channel << " " << row.name;
}

// The preference is stored as a word, and the mode is worked out from it at each call, so a
// changed word counts at once.
TEST_F (CoreAutomationCommands, ThePreferredMode)
{
    struct Row { const char* word; te::AutomationMode mode; };
    using Mode = te::AutomationMode;

    // The match is exact: "Touch" with a capital, an empty word and "read", which would record
    // nothing, all end up as latch.
    for (const auto& row : { Row { "touch", Mode::touch }, Row { "write", Mode::write }, Row { "latch", Mode::latch },
                             Row { "Touch", Mode::latch }, Row { "", Mode::latch }, Row { "read", Mode::latch } })
    {
        dawprefs::live().automationRecordMode = row.word;
        EXPECT_EQ (dawcore::preferredAutomationMode(), row.mode) << row.word;
    }
}

TEST_F (CoreAutomationCommands, AChainIsFoundFromTheEditForEveryKindOfChannel)
{
    // Each channel's chain, as the edit holds it, the master's too; a name that names no
    // channel finds none.
    for (const auto* name : { "Vox", "Kick", "return:A", "bus:Drums" })
        EXPECT_EQ (dawcore::chainFor (*session, name), &chainOf (name)) << name;

    // The master's chain is not in the fixture's map, because lane() made only the other four. It
    // is recognised by its place in the edit's master plug-in list instead.
    auto* master = dawcore::chainFor (*session, "master");
    ASSERT_NE (master, nullptr) << "a new project's master has its chain";
    EXPECT_TRUE (edit().getMasterPluginList().contains (master));
    EXPECT_EQ (dawcore::chainFor (*session, "Nobody"), nullptr);
    EXPECT_EQ (dawcore::chainFor (*session, ""), nullptr);

    // Both lists are sorted by address, so the order in which the chains are found does not
    // matter. Comparing whole vectors still catches a chain that is missing or listed twice: there
    // must be five, the master's and the four from SetUp.
    auto every = dawcore::everyChain (*session);
    std::sort (every.begin(), every.end());
    std::vector<te::DeviceChainPlugin*> expected { master };
    for (auto& [name, chain] : chains)
        expected.push_back (chain);
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (every, expected) << "every chain once";
}
