// Taking devices off a channel's chain on a session with no window: one device or a whole EQ
// bank as one undo step, every refusal leaving the chain, the reports the brain gets, the rides
// of later devices moving down, and the removal heard in the mix.
#include "tests/core/CoreDeviceFixture.h"

#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/RenderedAudio.h"

using namespace core_device_tests;

// Each test puts a known chain on a channel, sends device.remove through the command layer and
// reads back what it left: the reply, the devices, the undo name and what the recording host was
// told. Undo history and host lists are cleared between set-up and command where a check counts
// them, or traces of the set-up would be taken for the command's own. The last test listens
// instead, rendering the mix before the removal, after it and after its undo. The class adds
// nothing to its base and gives these tests a suite name.
class CoreDeviceRemoval : public CoreDeviceSession {};

//==============================================================================
TEST_F (CoreDeviceRemoval, TheBareEqRemovesTheWholeBankAndAnAddressOneBand)
{
    // Numbers count within a type and the first of a type carries none, so this chain reads eq,
    // eq#1, eq#2, comp, comp#1.
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "eq"}, {"type": "comp"}, {"type": "comp"}]})");
    um().clearUndoHistory();

    // The spaces around eq#2 are deliberate: the address is trimmed before it is matched, and the
    // reply gives it back without them.
    const auto one = runOk ("device.remove", R"({"track": "Vox", "device": " eq#2 "})");
    EXPECT_EQ (juce::JSON::toString (one, true),
               R"({"ok": true, "track": "Vox", "removed": "eq#2", "left": ["eq", "eq#1", "comp", "comp#1"]})");
    EXPECT_EQ (undoName(), "remove " + deviceLabel ("eq"));

    const auto bank = runOk ("device.remove", R"({"track": "Vox", "device": "eq"})");
    EXPECT_EQ (bank["removed"].toString(), "eq (2 bands)");
    EXPECT_EQ (juce::JSON::toString (bank["left"], true), R"(["comp", "comp#1"])");
    EXPECT_EQ (devicesOf ("Vox"), "comp comp");
    EXPECT_EQ (lastStatus(), "removed " + deviceLabel ("eq") + " from Vox");

    // Two bands return and not three, because taking eq#2 off was an earlier step of its own.
    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp comp") << "the whole bank came back in one step";

    // The undo step is named after the device's type, so comp#1 gives the same name as comp would.
    runOk ("device.remove", R"({"track": "Vox", "device": "comp#1"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp");
    EXPECT_EQ (undoName(), "remove " + deviceLabel ("comp"));
}

TEST_F (CoreDeviceRemoval, ARemovalThatCannotBeMadeSaysWhyAndLeavesTheChain)
{
    // With two comps, comp#1 is the last address that exists and comp#2 the first that does not.
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "comp"}]})");
    um().clearUndoHistory();

    struct Case { const char* args; const char* error; };
    // The rows run from a missing track, through a missing or blank device and an unknown channel,
    // to a malformed address and a well-formed one that matches nothing. 99999999999 is too big
    // for a 32-bit int: it must be refused as typed and not wrap round to a device that exists.
    const Case cases[] = {
        { R"({"device": "comp"})", "device.remove needs a track: a name, master, bus:<id> or return:<id>" },
        { R"({"track": "Vox"})", "device.remove needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Vox", "device": "  "})", "device.remove needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Nope", "device": "comp"})", "there is no channel named 'Nope'" },
        { R"({"track": "Vox", "device": "comp#x"})", "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#x\"" },
        { R"({"track": "Vox", "device": "comp#"})", "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#\"" },
        { R"({"track": "Vox", "device": "comp#-1"})", "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#-1\"" },
        { R"({"track": "Vox", "device": "comp#2"})", "Vox has no comp#2 (its devices: eq, comp, comp#1)" },
        { R"({"track": "Vox", "device": "comp#99999999999"})", "Vox has no comp#99999999999 (its devices: eq, comp, comp#1)" },
        { R"({"track": "Vox", "device": "gate"})", "Vox has no gate (its devices: eq, comp, comp#1)" },
        { R"({"track": "Bass", "device": "dynamic_eq"})", "Bass has no dynamic_eq (its devices: none)" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.remove", c.args)), c.error) << c.args;
        EXPECT_EQ (devicesOf ("Vox"), "eq comp comp") << c.args;
        // The history was emptied above, so anything to undo here would be a step opened by a
        // refused command.
        EXPECT_FALSE (um().canUndo()) << c.args;
    }

    // Neither list was cleared after the chain was set, so this needs silence from the set-up as
    // well as from all the refusals.
    EXPECT_TRUE (host.coedits.isEmpty()) << host.coedits.joinIntoString (" ");
    EXPECT_TRUE (host.removedDevices.isEmpty());
}

//==============================================================================
TEST_F (CoreDeviceRemoval, ARemovalIsToldToTheBrainAndTheHostAndTheLaterRidesMoveDown)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "comp", "ratio": 3}, {"type": "comp", "ratio": 4}]})");
    const auto lane = juce::JSON::parse (R"([{"t_s": 0, "value": -20}, {"t_s": 2, "value": -10}])");
    // The ride sits on the device behind the one to be removed. Lanes name their device by type
    // and number, so when comp#1 goes and comp#2 takes its number, a lane still keyed comp#2 would
    // point at nothing.
    ASSERT_TRUE (chain ("Vox").writeAutomation ("comp#2.threshold_db", lane, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    um().clearUndoHistory();
    host.coedits.clear();

    runOk ("device.remove", R"({"track": "Vox", "device": "comp#1"})");
    EXPECT_EQ (devicesOf ("Vox"), "comp comp");
    EXPECT_EQ (chain ("Vox").laneTargets().joinIntoString (" "), "comp#1.threshold_db") << "the lane follows its device down";
    EXPECT_TRUE (host.saw ("1 ride re-keyed after removing comp")) << host.statusText();
    EXPECT_EQ (host.removedDevices.joinIntoString (" | "), "Vox comp#1");
    EXPECT_TRUE (host.shownChannels.contains ("Vox"));
    EXPECT_TRUE (host.deviceChanges.contains ("Vox"));

    // Exactly two reports in this order: the removal, then the order of the devices that are left.
    ASSERT_EQ (host.coedits.size(), 2) << host.coedits.joinIntoString (" ");
    // The occurrence counts from 0 within the type, so comp#1 is sent as occurrence=1.
    EXPECT_TRUE (host.coedits[0].endsWith ("/api/remove_device?device_type=comp&occurrence=1&stem=Vox")) << host.coedits[0];
    EXPECT_TRUE (host.coedits[1].contains ("/api/device_order?")) << host.coedits[1];
    EXPECT_TRUE (host.coedits[1].endsWith ("&stem=Vox")) << host.coedits[1];

    // A whole bank: each band told from the last down, the order once, each band followed up.
    setChain ("Bass", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "comp"}]})");
    // Vox's reports are dropped here, so that the counts below are those of Bass alone.
    host.coedits.clear();
    host.removedDevices.clear();
    runOk ("device.remove", R"({"track": "Bass", "device": "eq"})");
    EXPECT_EQ (countContaining (host.coedits, "remove_device?device_type=eq&occurrence=1"), 1);
    EXPECT_EQ (countContaining (host.coedits, "remove_device?device_type=eq&occurrence=0"), 1);
    EXPECT_EQ (countContaining (host.coedits, "device_order?"), 1);
    // The host's list writes the first band as eq#0, where a reply would write eq. Going from the
    // last band down keeps the numbers true: with eq#0 gone first, eq#1 would have become eq#0
    // before its turn.
    EXPECT_EQ (host.removedDevices.joinIntoString (" | "), "Bass eq#1 | Bass eq#0");

    // A track's Width is its strip's width: its removal is the stem's width back at 1.
    setChain ("Bass", R"({"entries": [{"type": "width", "width": 1.4}]})");
    host.coedits.clear();
    runOk ("device.remove", R"({"track": "Bass", "device": "width"})");
    // The width goes from 1.4 back to 1 through the stem's own setting, so no remove_device goes
    // out for it.
    EXPECT_EQ (countContaining (host.coedits, "/api/set_stem?width=1.0000&stereoize=0"), 1) << host.coedits.joinIntoString (" ");
    EXPECT_EQ (countContaining (host.coedits, "remove_device"), 0);
}

TEST_F (CoreDeviceRemoval, ARemovedDeviceIsNoLongerHeardAndItsUndoBringsItBack)
{
    // Vox plays a tone through a utility at -12 dB; without it the tone is 12 dB louder.
    const auto tone = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0, 32));
    const te::ClipPosition where { { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (2.0) }, {} };
    ASSERT_NE (vox->insertWaveClip ("Tone", tone, where, te::DeleteExistingClips::no), nullptr);
    runOk ("device.add", R"({"track": "Vox", "type": "utility", "params": {"gain_db": -12}})");
    um().clearUndoHistory();

    const auto mixLevel = [this] (const char* name)
    {
        // The 0.5 and 1.5 keep the measured stretch inside the two-second clip, away from its
        // start, and each reading renders to a file of its own.
        return qtest::audio::rms (qtest::renderedAudio (edit(), nullptr, 0.5, 1.5, home().getChildFile (juce::String (name) + ".wav")));
    };

    const float cut = mixLevel ("cut");
    // Guards the division below against a silent render. A sine of peak 0.5 has an RMS near 0.354,
    // and 12 dB less is about 0.089, well above this floor.
    ASSERT_GT (cut, 0.01f);

    runOk ("device.remove", R"({"track": "Vox", "device": "utility"})");
    EXPECT_EQ (devicesOf ("Vox"), "");
    const float dry = mixLevel ("dry");
    // The ratio of two renders is compared and not a level, so gains common to both, such as the
    // fader's, cancel out. 12 dB is a factor of about 3.98.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (dry / cut), 12.0f, 0.2f) << cut << " -> " << dry;

    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "utility");
    // One percent is a little under 0.1 dB, so the undone utility must be back at its -12 dB and
    // not at a default gain.
    EXPECT_NEAR (mixLevel ("undone"), cut, cut * 0.01f);
}
