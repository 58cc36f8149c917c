// The device parameter commands a session runs with no window: refusals that name what to
// send and change nothing, values held to their range (and the assistant's duck-mix ceiling),
// a knob an automation lane drives, a knob a modulator drives refused, one undo step per call,
// and the Auto Filter's trigger.
#include "daw/app/StoredIds.h"
#include "daw/devices/ChainParams.h"
#include "daw/session/DawTurnState.h"
#include "tests/core/CoreDeviceFixture.h"
#include "tests/support/ChainReadings.h"

#include <map>

namespace core_device_param_tests
{
    namespace te = tracktion::engine;

    using qtest::chains::setDevicesOf;
    // Several tests count on this starting chain: its compressor sits at ratio 4 and threshold -20
    // dB, and those numbers are what a refused call has to leave in place.
    const char* const voxDevices = qtest::chains::voxParamDevices;

    // Puts the whole value on one line, so a reply can be compared as text. Such a comparison is
    // exact: an extra, missing or reordered property fails it.
    juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }

    /** Vox, Bass and Keys of the device session, and "Kick" to key from. */
    class CoreDeviceParamCommands : public core_device_tests::CoreDeviceSession
    {
    protected:
        // The session must be set up before a track can be added to it. A fatal failure here also
        // keeps the test body from running.
        void SetUp() override
        {
            CoreDeviceSession::SetUp();
            ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Kick", nullptr), nullptr);
            chain ("Vox").setChainUndoable (juce::JSON::parse (voxDevices));
        }

        // Reads one number back from the chain itself, so a test sees what was set and not only
        // what the reply claims. The occurrence counts devices of the same type from 0.
        double field (const juce::String& id, const char* type, int occurrence, const char* key)
        {
            return qtest::chains::fieldOf (chain (id), type, occurrence, key);
        }

        juce::UndoManager& undo()   { return edit().getUndoManager(); }

        // Prints the whole reply on failure, so the error text of the refused command shows up in
        // the test log.
        void expectOk (const juce::var& reply)   { EXPECT_TRUE ((bool) reply["ok"]) << json (reply); }

        /** The last status line shown. */
        juce::String lastStatus() const   { return host.lines[host.lines.size() - 1]; }

        /** Every chain's stored text, by channel. */
        std::map<juce::String, juce::String> storedChains()
        {
            // Two snapshots compare equal only when the channels and every chain's text match, so
            // a stray write on a track other than the one addressed is caught too.
            std::map<juce::String, juce::String> out;

            for (auto& id : dawcore::devices::chainChannelIds (session->tracks()))
                out[id] = chain (id).storedChainJson();

            return out;
        }
    };
}

using namespace core_device_param_tests;

//==============================================================================
TEST_F (CoreDeviceParamCommands, RefusalsNameWhatToSendAndChangeNothing)
{
    // The advice names comp.ratio whatever the target, so this text fits only the two ratio
    // targets used below, comp.mid_ratio and comp.side_ratio.
    const auto stereoComp = [] (const char* target)
    {
        return juce::String (target) + " on Vox: this compressor is Stereo, and a mid_ / side_ value plays only on a Mid or Side "
                                       "compressor - set its plain field (comp.ratio), or propose the comp with channel mid or side; "
                                       "nothing was changed";
    };

    // Each row pairs the arguments sent with the complete error expected. The text is matched
    // whole, so a reworded refusal, or a field added to the comp, has to be changed here as well.
    const std::pair<const char*, juce::String> rows[] = {
        { R"({"track": "Vox"})", "device.set needs target + value, or params {\"comp.threshold_db\": -20}" },
        { R"({"track": "Vox", "target": "comp", "value": 2})", "target \"comp\" needs a <device>.<field>" },
        { R"({"track": "Vox", "target": "comp.channel", "value": "left"})", "\"comp.channel\" is one of stereo|mid|side" },
        { R"({"target": "comp.ratio", "value": 2})", "device.set needs a track" },
        { R"({"track": "Nobody", "target": "comp.ratio", "value": 2})", "no device chain on Nobody" },
        { R"({"track": "Vox", "target": "comp#1.ratio", "value": 2})", "no comp #1 on Vox" },
        { R"({"track": "Vox", "target": "comp.wobble", "value": 2})",
          "comp has no param \"wobble\" on Vox - its fields: attack_ms, knee_db, makeup_db, mid_attack_ms, mid_knee_db, "
          "mid_makeup_db, mid_mix, mid_ratio, mid_release_ms, mid_threshold_db, mix, ratio, release_ms, side_attack_ms, "
          "side_knee_db, side_makeup_db, side_mix, side_ratio, side_release_ms, side_threshold_db, style, threshold_db" },
        { R"({"track": "Vox", "target": "limiter.target_lufs_i", "value": -10})",
          "limiter.target_lufs_i on Vox: a limiter's loudness target is the master's - on a track the limiter is a ceiling only; "
          "nothing was changed" },
        { R"({"track": "Vox", "target": "comp.mid_ratio", "value": 3})", stereoComp ("comp.mid_ratio") },
        // A refused write refuses the whole call: the plain ratio before it is not set either.
        { R"({"track": "Vox", "params": {"comp.ratio": 2, "comp.side_ratio": 3}})", stereoComp ("comp.side_ratio") },
    };

    // Both readings are taken after SetUp has made its own edits, so only the refused calls can
    // move them.
    const auto before = storedChains();
    // The counter is compared with its own earlier value, because its absolute value depends on
    // what ran before.
    const int edits = dawsession::userEditCount().load();

    // The rows share one chain with no reset between them, so the checks after the loop cover all
    // of them together.
    for (const auto& [args, error] : rows)
        EXPECT_EQ (errorOf (run ("device.set", args)), error) << args;

    EXPECT_EQ (storedChains(), before);
    EXPECT_EQ (dawsession::userEditCount().load(), edits);
    // The last row sends ratio 2 together with a side_ratio that is refused. A ratio of 2 here
    // would mean the valid half had been written.
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "ratio"), 4.0);
}

TEST_F (CoreDeviceParamCommands, TwoWritesAreOneUndoStepAndAChannelWordOpensTheHalves)
{
    // On a Stereo comp mid_ratio alone is refused. It is accepted here because the same call turns
    // the comp to mid, even though the channel is sent second; the reply lists the channel first.
    const auto reply = run ("device.set", R"({"track": "Vox", "params": {"comp.mid_ratio": 3, "comp.channel": "mid"}})");
    EXPECT_EQ (json (reply), R"({"ok": true, "target": "comp.mid_ratio", "targets": ["comp.channel", "comp.mid_ratio"]})");
    EXPECT_EQ (findChainEntry (chain ("Vox").getChainVar(), "comp", 0)["channel"].toString(), "mid");
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "mid_ratio"), 3.0);
    // A call with several writes is described by their count, while a single write is described by
    // its target, as the last step of this test shows.
    EXPECT_EQ (undo().getUndoDescription(), "device 2 params");

    ASSERT_TRUE (undo().undo());
    // A stereo comp carries no channel property at all, so undo has to remove the property and not
    // write the word stereo.
    EXPECT_FALSE (findChainEntry (chain ("Vox").getChainVar(), "comp", 0).hasProperty ("channel")) << "one undo takes both writes back";
    EXPECT_FALSE (findChainEntry (chain ("Vox").getChainVar(), "comp", 0).hasProperty ("mid"));
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "ratio"), 4.0);

    expectOk (run ("device.set", R"({"track": "Vox", "target": "comp.ratio", "value": 6})"));
    EXPECT_EQ (undo().getUndoDescription(), "device comp.ratio");
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "ratio"), 6.0);
}

TEST_F (CoreDeviceParamCommands, HeldValuesAreReportedAndTheAssistantDucksByTwelveDbAtMost)
{
    // One wording serves both causes, the parameter's range and the assistant's duck ceiling.
    const juce::String heldNote ("held to the parameter's range (or its nearest step, or - a Duck's mix - the agent's 12 dB): "
                                 "`applied` is the value that was set and plays, not the one sent");

    // The user's full duck plays as sent; a ratio past the comp's range is held to it.
    auto reply = run ("device.set", R"({"track": "Vox", "params": {"duck.mix": 1, "comp.ratio": 40}})");
    // Only values that were altered are listed: ratio 40 comes back as 10, while duck.mix 1 was
    // kept as sent and is absent.
    EXPECT_EQ (json (reply["applied"]), R"({"comp.ratio": 10.0})") << json (reply);
    EXPECT_EQ (reply["applied_note"].toString(), heldNote);
    EXPECT_DOUBLE_EQ (field ("Vox", "duck", 0, "mix"), 1.0);
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "ratio"), 10.0);

    // A ratio of 3 lies within the range, so the reply has neither the applied values nor the
    // note.
    reply = run ("device.set", R"({"track": "Vox", "target": "comp.ratio", "value": 3})");
    EXPECT_FALSE (reply.hasProperty ("applied")) << json (reply);
    EXPECT_FALSE (reply.hasProperty ("applied_note"));

    // The assistant's duck is held to 12 dB; a milder one is left as sent.
    session->turns().active() = true;
    // While the turn is active the same full mix that was kept above is held to the default duck
    // mix.
    reply = run ("device.set", R"({"track": "Vox", "target": "duck.mix", "value": 1})");
    const auto milder = run ("device.set", R"({"track": "Vox", "target": "duck.mix", "value": 0.5})");
    // The flag is cleared before the checks, so nothing after this point counts as the
    // assistant's.
    session->turns().active() = false;

    EXPECT_DOUBLE_EQ ((double) reply["applied"]["duck.mix"], storedids::duckMixDefault) << json (reply);
    EXPECT_EQ (reply["applied_note"].toString(), heldNote);
    EXPECT_FALSE (milder.hasProperty ("applied")) << json (milder);
    // Both calls wrote the same knob, so the chain can only show the second value; the held first
    // one is checked through its reply.
    EXPECT_DOUBLE_EQ (field ("Vox", "duck", 0, "mix"), 0.5);
}

TEST_F (CoreDeviceParamCommands, AKnobALaneDrivesIsSetAndItsLaneOverridden)
{
    // The lane runs from -30 at 0 s to -10 at 2 s, so the -24 set below matches neither of its
    // points.
    const auto points = juce::JSON::parse (R"([{"t_s": 0, "value": -30}, {"t_s": 2, "value": -10}])");
    ASSERT_TRUE (chain ("Vox").writeAutomation ("comp.threshold_db", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));

    const auto reply = run ("device.set", R"({"track": "Vox", "target": "comp.threshold_db", "value": -24})");
    EXPECT_EQ (json (reply["overrode_lane"]), R"(["comp.threshold_db"])") << json (reply);
    EXPECT_EQ (reply["note"].toString(), "this parameter has automation: the value set here holds and the lane is overridden until "
                                         "automation.reenable (or edit the lane with automation.write / automation.clear)");
    EXPECT_TRUE (chain ("Vox").overriddenTargets().contains ("comp.threshold_db"));
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "threshold_db"), -24.0);
    // Overriding leaves the two points in place, so the lane can be enabled again later.
    EXPECT_EQ (chain ("Vox").lanePoints ("comp.threshold_db").size(), 2u) << "the lane itself stays";

    // Held by hand already: the next value overrides nothing more.
    const auto again = run ("device.set", R"({"track": "Vox", "target": "comp.threshold_db", "value": -18})");
    // The exact reply proves that neither overrode_lane nor the note is repeated once the lane is
    // already overridden.
    EXPECT_EQ (json (again), R"({"ok": true, "target": "comp.threshold_db"})");
}

TEST_F (CoreDeviceParamCommands, TheAutoFilterFollowsItsKeyAndItsOwnInputAgain)
{
    // This chain has no Duck, so the key set below can only be for the Auto Filter.
    setDevicesOf (chain ("Vox"), R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "auto_filter"}]})");

    // The spaces around the key are trimmed before it is stored and reported.
    auto reply = run ("auto_filter.set_key", R"({"track": "Vox", "key": " Kick "})");
    EXPECT_EQ (json (reply), R"({"ok": true, "track": "Vox", "key": "Kick"})");
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
    EXPECT_TRUE (chain ("Vox").hasSidechainSource());
    EXPECT_EQ (lastStatus(), "Vox's Auto Filter follows Kick");
    EXPECT_EQ (undo().getUndoDescription(), "auto filter trigger");

    // The track may also be given as stem, and None is accepted with a capital. The reply says
    // none, while the chain stores an empty key.
    reply = run ("auto_filter.set_key", R"({"stem": "Vox", "key": "None"})");
    EXPECT_EQ (json (reply), R"({"ok": true, "track": "Vox", "key": "none"})");
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "");
    EXPECT_FALSE (chain ("Vox").hasSidechainSource());
    EXPECT_EQ (lastStatus(), "Vox: the Auto Filter follows its own input");

    // Clearing the key is an undo step of its own, so one undo brings Kick back and not the state
    // before both calls.
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
}

//==============================================================================
TEST_F (CoreDeviceParamCommands, AKnobAModulatorDrivesIsRefusedAndLeftAlone)
{
    // The modulator is added before the snapshot, since adding it is itself an edit.
    expectOk (run ("modifier.add", R"({"track": "Vox", "target": "comp.ratio"})"));
    const auto before = storedChains();
    const int edits = dawsession::userEditCount().load();

    // The threshold comes first and could be set by itself, but the driven ratio refuses the whole
    // call, so the threshold stays at -20 and never reaches -30.
    EXPECT_EQ (errorOf (run ("device.set", R"({"track": "Vox", "params": {"comp.threshold_db": -30, "comp.ratio": 2}})")),
               "comp.ratio on Vox is driven by a modulator, which sets it every block - a value set here would not play. Its resting "
               "value is the modulator's center: modifier.add {track, target, center} moves it, modifier.clear {track, target} frees "
               "the knob");
    EXPECT_EQ (storedChains(), before);
    EXPECT_EQ (dawsession::userEditCount().load(), edits);
    EXPECT_DOUBLE_EQ (field ("Vox", "comp", 0, "threshold_db"), -20.0);
}
