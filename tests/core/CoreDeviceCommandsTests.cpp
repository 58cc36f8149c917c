// The device-chain commands a session runs with no window: adding a device (the EQ bank kept
// together, held values, the limiter's loudness note, every refusal, heard in the mix),
// switching a device with its one co-edit, placing devices after a hosted plug-in, and the
// frame refusing a frozen track's chain.
#include "tests/core/CoreDeviceFixture.h"

#include "daw/devices/ChainInsert.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/RenderedAudio.h"

using namespace core_device_tests;

// Adds nothing to the session fixture; googletest names a suite after its fixture class, so this
// gives these cases a suite of their own.
class CoreDeviceCommands : public CoreDeviceSession {};

namespace
{
    // For expected texts with characters outside ASCII: the bytes are decoded as UTF-8, where a
    // plain juce::String from a char pointer expects ASCII.
    juce::String utf8 (const char* text)   { return juce::String::fromUTF8 (text); }
}

//==============================================================================
TEST_F (CoreDeviceCommands, ANewEqBandJoinsTheBankAfterTheTiltAndTakesItsPlacement)
{
    const int gain = addTestGain (*vox);
    ASSERT_GE (gain, 0);
    const auto gainId = vox->pluginList[gain]->itemID.toString();
    // The bank is the eq and the tilt, both placed after the gain; the comp has no placement. A
    // new band therefore has to land at index 2, between the tilt and the comp, and take over the
    // gain's ID.
    setChain ("Vox", R"({"entries": [{"type": "eq", "after": ")" + gainId + R"("}, {"type": "tilt", "after": ")" + gainId
                         + R"("}, {"type": "comp"}]})");
    // Starts the undo history here, so the single undo below can reach nothing but the add.
    um().clearUndoHistory();

    const auto reply = runOk ("device.add", R"({"track": "Vox", "type": "eq"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq tilt eq comp");
    // The occurrence counts entries of the same type: the tilt between the two eqs does not make
    // this one eq#2.
    EXPECT_EQ (reply["device"].toString(), "eq#1");
    EXPECT_EQ ((int) reply["occ"], 1);
    // `applied` reports values that were held, and no params were sent.
    EXPECT_FALSE (reply.hasProperty ("applied"));

    const auto band = entryAt ("Vox", 2);
    EXPECT_EQ (band["after"].toString(), gainId) << "the bank's placement";
    // With no params the band gets its defaults: a peak at 1000 Hz with 0 dB of gain and a q of 1.
    EXPECT_DOUBLE_EQ ((double) band["freq_hz"], 1000.0);
    EXPECT_DOUBLE_EQ ((double) band["gain_db"], 0.0);
    EXPECT_DOUBLE_EQ ((double) band["q"], 1.0);
    EXPECT_EQ (band["shape"].toString(), "peak");

    EXPECT_EQ (undoName(), "add " + deviceLabel ("eq"));
    EXPECT_EQ (lastStatus(), "added " + deviceLabel ("eq") + utf8 (" \xe2\x86\x92 ") + "Vox");
    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "eq tilt comp") << "one undo step";

    // Any other device goes at the end, ahead of nothing placed.
    const auto comp = runOk ("device.add", R"({"track": "Vox", "type": "comp"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq tilt comp comp");
    EXPECT_EQ (comp["device"].toString(), "comp#1");
    // The comp does not inherit a placement as the band did; it is added without an `after`.
    EXPECT_FALSE (entryAt ("Vox", 3).hasProperty ("after"));
}

TEST_F (CoreDeviceCommands, AValueOutsideItsRangeIsHeldAndTheReplySaysWhatWasSet)
{
    // `held` says whether the value set differs from the one sent, which is when the reply must
    // carry `applied`.
    struct Case { const char* params; double ratio; bool held; };
    const Case cases[] = {
        { R"({"ratio": 1000})", 10.0, true },
        { R"({"ratio": -3})", 1.0, true },
        { R"({"ratio": 4})", 4.0, false },
        { R"({"ratio": "4"})", 4.0, false },
    };

    // Nothing is removed between the passes, so case i's comp is entry i. The four rows fill
    // entries 0 to 3, and the adds after the loop count on from 4; a new row here would shift
    // those indexes.
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto reply = runOk ("device.add", juce::String (R"({"track": "Vox", "type": "comp", "params": )") + c.params + "}");
        EXPECT_DOUBLE_EQ ((double) entryAt ("Vox", i)["ratio"], c.ratio) << c.params;
        // A number sent as text counts as the same number: "4" sets 4.0 and is not reported as
        // held.
        EXPECT_EQ (reply.hasProperty ("applied"), c.held) << c.params << " " << juce::JSON::toString (reply);

        if (c.held)
            EXPECT_DOUBLE_EQ ((double) reply["applied"]["ratio"], c.ratio) << c.params;
    }

    // Words by their word list, switches as truth values.
    runOk ("device.add", R"({"track": "Vox", "type": "comp", "params": {"channel": " MID "}})");
    // The word is matched without regard to case or surrounding spaces and stored in its plain
    // form.
    EXPECT_EQ (entryAt ("Vox", 4)["channel"].toString(), "mid");
    runOk ("device.add", R"({"track": "Vox", "type": "utility", "params": {"invert": 1, "gain_db": -3}})");
    const auto utility = entryAt ("Vox", 5);
    // The 1 that was sent is stored as a true boolean, not as a number, and `mono`, which was not
    // sent, is a boolean from the start as well.
    EXPECT_TRUE (utility["invert"].isBool());
    EXPECT_TRUE ((bool) utility["invert"]);
    EXPECT_TRUE (utility["mono"].isBool());
    EXPECT_DOUBLE_EQ ((double) utility["gain_db"], -3.0);

    // A convolution's response goes by its name, by index or by word.
    runOk ("device.add", R"({"track": "Vox", "type": "return_convolution", "params": {"ir": 2}})");
    // Index 2 is stored as the word "plate", so the chain holds the name whichever way it was
    // given.
    EXPECT_EQ (entryAt ("Vox", 6)["ir"].toString(), "plate");
    const auto held = runOk ("device.add", R"({"track": "Vox", "type": "return_convolution", "params": {"ir": "hall"}})");
    EXPECT_EQ (entryAt ("Vox", 7)["ir"].toString(), "hall");
    EXPECT_FALSE (held.hasProperty ("applied"));
}

TEST_F (CoreDeviceCommands, ALimiterOnTheMasterSaysItCarriesTheLoudnessTarget)
{
    // Empties the master first, so the two limiters added below are entries 0 and 1.
    setChain ("master", R"({"entries": []})");
    const auto bare = runOk ("device.add", R"({"track": "master", "type": "limiter"})");
    EXPECT_DOUBLE_EQ ((double) bare["target_lufs_i"], -14.0);
    // The note's opening and its number are checked apart. The colon right after -14 pins how the
    // number is written: "-14", not "-14.0".
    EXPECT_TRUE (bare["note"].toString().startsWith ("this limiter carries the default loudness target, target_lufs_i "))
        << bare["note"].toString();
    EXPECT_TRUE (bare["note"].toString().contains ("target_lufs_i -14:")) << bare["note"].toString();

    // With a target of its own, or on a track, no note.
    const auto given = runOk ("device.add", R"({"track": "master", "type": "limiter", "params": {"target_lufs_i": -10}})");
    // A target sent in params suppresses both the note and the target_lufs_i field of the reply;
    // the value is then read from the chain itself.
    EXPECT_FALSE (given.hasProperty ("note"));
    EXPECT_FALSE (given.hasProperty ("target_lufs_i"));
    EXPECT_DOUBLE_EQ ((double) entryAt ("master", 1)["target_lufs_i"], -10.0);
    EXPECT_FALSE (runOk ("device.add", R"({"track": "Vox", "type": "limiter"})").hasProperty ("note"));
}

TEST_F (CoreDeviceCommands, EveryRefusalOfAnAddNamesWhatToSendAndChangesNothing)
{
    const int gain = addTestGain (*vox);
    ASSERT_GE (gain, 0);
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    juce::String full = R"({"entries": [)";

    // Fills Bass to the 128 devices a chain may hold, so that one comp more is refused on the
    // total and not on a limit of its own type.
    for (int i = 0; i < 128; ++i)
        full << (i > 0 ? ", " : "") << R"({"type": "saturation"})";

    setChain ("Bass", full + "]}");
    // The expected text comes from the shared rule, so the Bass row checks that the command passes
    // that refusal on word for word.
    const auto capacity = chaininsert::capacityRefusal (chain ("Bass").getChainVar(), "comp", 1, "Bass");
    // An empty text would mean the rule still lets Bass take a comp, and the Bass row would then
    // expect no error.
    ASSERT_TRUE (capacity.isNotEmpty());
    // The setup above may have left steps to undo; canUndo() after a refusal says something about
    // that refusal only if the history starts empty.
    um().clearUndoHistory();

    const auto voxTypes = chaininsert::addableTypes ("Vox").joinIntoString (", ");
    const auto channels = dawcore::devices::chainChannelNames (session->tracks());

    struct Case { juce::String args, error; };
    // A wrong channel or type is answered with a list of the ones that would do. The arp is the
    // exception: it is pointed to track.set_arp instead of getting the list. A word field refuses
    // a number too, so channel 1 gets the same text as "diagonal", although a convolution's `ir`
    // takes an index.
    const Case cases[] = {
        { R"({"type": "comp"})", "device.add needs a track: a name, master, bus:<id> or return:<id>" },
        { R"({"track": "Nope", "type": "comp"})", "there is no channel named 'Nope' (channels: " + channels + ")" },
        { R"({"track": "Vox"})", "device.add needs a type - on Vox: " + voxTypes },
        { R"({"track": "Vox", "type": "arp"})", "the Arpeggiator is a MIDI effect, not a chain device: track.set_arp" },
        { R"({"track": "Vox", "type": "nope"})", utf8 ("nope can\xe2\x80\x99t live on Vox - devices that can: ") + voxTypes },
        { R"({"track": "bus:none", "type": "comp"})", "there is no channel named 'bus:none' (channels: " + channels + ")" },
        { R"({"track": "Bass", "type": "comp"})", capacity },
        { R"({"track": "Vox", "type": "comp", "params": [1]})", R"(params is an object of the device's own fields, e.g. {"invert": true})" },
        { R"({"track": "Vox", "type": "comp", "params": 4})", R"(params is an object of the device's own fields, e.g. {"invert": true})" },
        { R"({"track": "Vox", "type": "comp", "params": {"comp.ratio": 4}})",
          "give a field by its own name (\"ratio\"), not with the device's: the device is `type`" },
        { R"({"track": "Vox", "type": "comp", "params": {"channel": "diagonal"}})", "comp's channel is one of stereo|mid|side" },
        { R"({"track": "Vox", "type": "comp", "params": {"channel": 1}})", "comp's channel is one of stereo|mid|side" },
        { R"({"track": "Vox", "type": "comp", "params": {"ratio": "lots"}})", "comp.ratio needs a number (or true / false)" },
        { R"({"track": "master", "type": "comp", "after_plugin": 0})",
          "the master's chain is not cut at a rack - its devices play ahead of every plug-in on it" },
        { R"({"track": "Vox", "type": "comp", "after_plugin": 99})",
          "after_plugin 99 is not a rack or hosted plug-in on Vox - tracks[].plugins lists them, by index" },
    };

    // All three channels are compared after each row, so a device that landed on another channel
    // than the one named would show as well.
    const auto before = devicesOf ("Vox") + " / " + devicesOf ("Bass") + " / " + devicesOf ("master");

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.add", c.args)), c.error) << c.args;
        EXPECT_EQ (devicesOf ("Vox") + " / " + devicesOf ("Bass") + " / " + devicesOf ("master"), before) << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }

    // A field the device does not have lists the ones it has.
    const auto unknown = errorOf (run ("device.add", R"({"track": "Vox", "type": "comp", "params": {"bogus": 1}})"));
    // The start, one field and the end are checked, not the whole list, so a field added to the
    // comp in between does not break the case; one added after channel would.
    EXPECT_TRUE (unknown.startsWith (deviceLabel ("comp") + " has no field \"bogus\" - its fields: ")) << unknown;
    EXPECT_TRUE (unknown.contains ("ratio")) << unknown;
    EXPECT_TRUE (unknown.endsWith ("channel")) << unknown;

    // after_plugin on a hosted plug-in places the device after it.
    const auto placed = runOk ("device.add", "{\"track\": \"Vox\", \"type\": \"gate\", \"after_plugin\": " + juce::String (gain) + "}");
    // The reply repeats the index that was sent, while the entry stores the plug-in's item ID. The
    // gate is entry 1, behind the comp from the setup.
    EXPECT_EQ ((int) placed["after_plugin"], gain);
    EXPECT_EQ (entryAt ("Vox", 1)["after"].toString(), vox->pluginList[gain]->itemID.toString());
}

//==============================================================================
TEST_F (CoreDeviceCommands, ASwitchTogglesWithoutOnAndAnUnchangedOneOpensNoStep)
{
    // The second comp starts switched off, so toggling one comp and then the other covers both
    // directions.
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "comp", "enabled": false}, {"type": "width", "width": 1.5}]})");
    um().clearUndoHistory();
    // Marks how many co-edits the setup had already queued; coeditsSince reads from there on.
    const int queued = host.coedits.size();

    auto off = runOk ("device.enable", R"({"track": "Vox", "device": "comp"})");
    // The whole reply is compared as one line of text, so the order of its fields matters too, and
    // an extra field would fail the case.
    EXPECT_EQ (juce::JSON::toString (off, true), R"({"ok": true, "device": "comp", "enabled": false})");
    // The bare "comp" is the first occurrence; the second was off already and stays so.
    EXPECT_EQ (devicesOf ("Vox"), "comp:off comp:off width");
    EXPECT_EQ (undoName(), "bypass comp");

    auto on = runOk ("device.enable", R"({"track": "Vox", "device": "comp#1"})");
    EXPECT_TRUE ((bool) on["enabled"]);
    EXPECT_EQ (devicesOf ("Vox"), "comp:off comp width");
    // The step's name uses the device as the command wrote it, so comp#1 keeps its number where
    // the bare comp had none.
    EXPECT_EQ (undoName(), "enable comp#1");

    // Each switch told once, in the command's words; the width as the strip's width.
    runOk ("device.enable", R"({"track": "Vox", "device": "width", "on": false})");
    // Compared as one joined text, which checks the number of co-edits, their order and their
    // wording at once. The comps go by type and occurrence, counted from 0.
    EXPECT_EQ (coeditsSince (queued).joinIntoString ("\n"),
               "/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Vox\n"
               "/api/device_enabled?device_type=comp&occurrence=1&enabled=true&stem=Vox\n"
               "/api/set_stem?width_on=0&stem=Vox");

    // Equal to the state: unchanged, no step, nothing told.
    um().clearUndoHistory();
    const int before = host.coedits.size();
    // The chain has comp#1 on at this point, so `on: true` asks for what is already there.
    const auto same = runOk ("device.enable", R"({"track": "Vox", "device": "comp#1", "on": true})");
    EXPECT_EQ (juce::JSON::toString (same, true), R"({"ok": true, "device": "comp#1", "enabled": true, "unchanged": true})");
    EXPECT_FALSE (um().canUndo());
    EXPECT_EQ (host.coedits.size(), before);

    // One undo takes one switch back.
    runOk ("device.enable", R"({"track": "Vox", "device": "comp#1", "on": false})");
    um().undo();
    // The first comp and the width stay off from their earlier switches; the undo turns comp#1
    // alone back on.
    EXPECT_EQ (devicesOf ("Vox"), "comp:off comp width:off");
}

TEST_F (CoreDeviceCommands, ASwitchOfAMissingDeviceIsRefused)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    // Gives Bass a chain object without an entries list. That is answered with "no devices on
    // Bass", unlike a channel that does not exist, which has no chain at all.
    chain ("Bass").setChainStep (juce::JSON::parse ("{}"));
    um().clearUndoHistory();

    struct Case { const char* args; const char* error; };
    // A device of nothing but spaces counts as missing. An occurrence that is a number but not in
    // the chain is refused, above the last one (comp#1) as well as below zero (comp#-1).
    const Case cases[] = {
        { R"({"device": "comp"})", "device.enable needs a track" },
        { R"({"track": "Vox", "device": " "})", "device.enable needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Nope", "device": "comp"})", "no device chain on Nope" },
        { R"({"track": "Bass", "device": "comp"})", "no devices on Bass" },
        { R"({"track": "Vox", "device": "comp#1"})", "Vox has no comp#1" },
        { R"({"track": "Vox", "device": "comp#-1"})", "Vox has no comp#-1" },
        { R"({"track": "Vox", "device": "gate"})", "Vox has no gate" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.enable", c.args)), c.error) << c.args;
        EXPECT_EQ (devicesOf ("Vox"), "comp") << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }

    // An occurrence that is no number reads as the first.
    EXPECT_FALSE ((bool) runOk ("device.enable", R"({"track": "Vox", "device": "comp#x"})")["enabled"]);
}

//==============================================================================
TEST_F (CoreDeviceCommands, ADevicePlacedAfterAHostedPlugInPlaysThereAndIsToldOnce)
{
    // addTestGain gives the plug-in's index on the track, used in the commands; the chain's
    // entries are compared with its item ID instead.
    const int gain = addTestGain (*vox);
    ASSERT_GE (gain, 0);
    const auto gainId = vox->pluginList[gain]->itemID.toString();
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "eq"}, {"type": "eq"}, {"type": "width"}]})");
    um().clearUndoHistory();
    const int queued = host.coedits.size();

    const auto reply = runOk ("device.place", "{\"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (gain) + "}");
    // `plugin` names the one the device now follows. It is there for a change that places the
    // device after a plug-in, and absent when nothing changed or the placement is taken away.
    EXPECT_EQ (juce::JSON::toString (reply, true),
               "{\"ok\": true, \"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (gain)
                   + ", \"changed\": true, \"plugin\": \"QTestGain\"}");
    EXPECT_EQ (entryAt ("Vox", 0)["after"].toString(), gainId);
    EXPECT_EQ (undoName(), "place " + deviceLabel ("comp"));
    EXPECT_EQ (countContaining (coeditsSince (queued), "/api/device_order?"), 1) << coeditsSince (queued).joinIntoString ("\n");

    // Already there: unchanged, no step.
    um().clearUndoHistory();
    const auto again = runOk ("device.place", "{\"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (gain) + "}");
    EXPECT_FALSE ((bool) again["changed"]);
    EXPECT_FALSE (again.hasProperty ("plugin"));
    EXPECT_FALSE (um().canUndo());

    // The bare eq places the whole bank; -1 takes the placement away.
    runOk ("device.place", "{\"track\": \"Vox\", \"device\": \"eq\", \"after_plugin\": " + juce::String (gain) + "}");
    // Entries 1 and 2 are the two bands: one command with the bare eq places both.
    EXPECT_EQ (entryAt ("Vox", 1)["after"].toString(), gainId);
    EXPECT_EQ (entryAt ("Vox", 2)["after"].toString(), gainId);
    // With an occurrence the command moves that one band. eq#1 is entry 2, since entry 1 is eq#0,
    // which keeps its placement after the gain.
    const auto back = runOk ("device.place", R"({"track": "Vox", "device": "eq#1", "after_plugin": -1})");
    EXPECT_TRUE ((bool) back["changed"]);
    EXPECT_FALSE (back.hasProperty ("plugin"));
    EXPECT_EQ (entryAt ("Vox", 1)["after"].toString(), gainId);
    EXPECT_FALSE (entryAt ("Vox", 2).hasProperty ("after"));

    // Takes back the last command alone: the second band returns to the gain, where the bank's own
    // placement had put it.
    um().undo();
    EXPECT_EQ (entryAt ("Vox", 2)["after"].toString(), gainId) << "one placement, one undo step";
}

TEST_F (CoreDeviceCommands, APlacementThatCannotBeMadeSaysWhy)
{
    const int gain = addTestGain (*vox);
    ASSERT_GE (gain, 0);
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "width"}]})");
    // The chain's own node stands in the same plug-in list, so its index is a real one. It is
    // still refused, being neither a rack nor a hosted plug-in.
    const int node = vox->pluginList.indexOf (&chain ("Vox"));
    ASSERT_GE (node, 0);
    um().clearUndoHistory();

    struct Case { juce::String args, error; };
    // A "#" followed by a word is refused here, where device.enable reads comp#x as the first
    // comp. -1 is the one negative index with a meaning, so -2 is an error and not another way to
    // say it. The width is refused for -1 and for the gain's valid index alike: the rule hangs on
    // the device, not on the place asked for.
    const Case cases[] = {
        { R"({"device": "comp", "after_plugin": -1})", "device.place needs a track" },
        { R"({"track": "Vox", "after_plugin": -1})", "device.place needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Vox", "device": "comp"})",
          "device.place needs after_plugin: a rack's or hosted plug-in's index from tracks[].plugins[].index, or -1 for ahead of every plug-in" },
        { R"({"track": "master", "device": "comp", "after_plugin": -1})",
          "the master's chain is not cut at a rack - its devices play ahead of every plug-in on it" },
        { R"({"track": "Nope", "device": "comp", "after_plugin": -1})", session->noChannel ("Nope") },
        { R"({"track": "Vox", "device": "comp#one", "after_plugin": -1})",
          "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#one\"" },
        { R"({"track": "Vox", "device": "comp", "after_plugin": -2})", "after_plugin is a plug-in's index, or -1 for ahead of every plug-in" },
        { "{\"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (node) + "}",
          "after_plugin " + juce::String (node) + " is not a rack or hosted plug-in on Vox - tracks[].plugins lists them, by index (an instrument leads the chain)" },
        { R"({"track": "Vox", "device": "gate", "after_plugin": -1})", "no gate on Vox (its chain's devices are in tracks[].devices)" },
        { R"({"track": "Vox", "device": "comp#1", "after_plugin": -1})", "no comp#1 on Vox (its chain's devices are in tracks[].devices)" },
        { R"({"track": "Vox", "device": "width", "after_plugin": -1})",
          "a track's Width is its channel strip's width and plays last, whatever is placed - it takes no place" },
        { "{\"track\": \"Vox\", \"device\": \"width\", \"after_plugin\": " + juce::String (gain) + "}",
          "a track's Width is its channel strip's width and plays last, whatever is placed - it takes no place" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.place", c.args)), c.error) << c.args;
        // The comp at entry 0 is what several rows try to place; it must still be without an
        // `after` when the row has been refused.
        EXPECT_FALSE (entryAt ("Vox", 0).hasProperty ("after")) << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }
}


//==============================================================================
TEST_F (CoreDeviceCommands, AFrozenTrackRefusesEachChangeOfItsChainAsTheWindowsFrameDoes)
{
    // The chain has to be set before the freeze, so that the refused commands have a comp to leave
    // alone.
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    vox->setFrozen (true, te::FreezeType::individualFreeze);
    um().clearUndoHistory();

    // The session's frame refuses ahead of the case's own frozen refusal, and says so.
    struct Case { const char* key; const char* args; };
    // Each row would be a valid command on an unfrozen track, so the refusal can come from the
    // freeze alone and not from a bad argument.
    const Case cases[] = {
        { "device.add", R"({"track": "Vox", "type": "gate"})" },
        { "device.remove", R"({"track": "Vox", "device": "comp"})" },
        { "device.enable", R"({"track": "Vox", "device": "comp"})" },
        { "device.place", R"({"track": "Vox", "device": "comp", "after_plugin": -1})" },
        { "device.set", R"({"track": "Vox", "target": "comp.ratio", "value": 2})" },
    };

    for (const auto& c : cases)
    {
        const auto error = errorOf (run (c.key, c.args));
        EXPECT_TRUE (error.startsWith ("Vox is frozen") && error.contains ("Unfreeze it first")) << c.key << ": " << error;
        // The refusal reaches two places: the command's reply and, in the same words, the host.
        EXPECT_TRUE (host.saw (error)) << c.key;
        EXPECT_EQ (devicesOf ("Vox"), "comp") << c.key;
        EXPECT_FALSE (um().canUndo()) << c.key;
    }

    // Another track's chain is no frozen content.
    setChain ("Bass", R"({"entries": [{"type": "comp"}]})");
    // The frozen Vox is still frozen here, so the switch on Bass shows that the refusal goes by
    // track and not by session.
    EXPECT_FALSE ((bool) runOk ("device.enable", R"({"track": "Bass", "device": "comp"})")["enabled"]);
    vox->setFrozen (false, te::FreezeType::individualFreeze);
}

//==============================================================================
TEST_F (CoreDeviceCommands, ADeviceAddedWithNoWindowIsHeardInTheMixAndItsUndoIsToo)
{
    // Vox plays a tone; its level in the mix is heard before and after a utility at -12 dB.
    const auto tone = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0, 32));
    // The clip covers the tone's two seconds from the start of the edit, with no offset into the
    // file.
    const te::ClipPosition where { { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (2.0) }, {} };
    ASSERT_NE (vox->insertWaveClip ("Tone", tone, where, te::DeleteExistingClips::no), nullptr);
    // Inserting the clip may be a step of its own; with the history cleared, the undo below takes
    // back the device and leaves the tone.
    um().clearUndoHistory();

    // Renders the edit to a file named after the call and gives its RMS level. The times passed
    // lie within the two-second clip, away from its start. A different name for each call keeps
    // the three renders in files of their own.
    const auto mixLevel = [this] (const char* name)
    {
        return qtest::audio::rms (qtest::renderedAudio (edit(), nullptr, 0.5, 1.5, home().getChildFile (juce::String (name) + ".wav")));
    };

    const float dry = mixLevel ("dry");
    // Guards the division below: if the tone were not heard at all, the ratio of the levels would
    // mean nothing.
    ASSERT_GT (dry, 0.05f);

    runOk ("device.add", R"({"track": "Vox", "type": "utility", "params": {"gain_db": -12}})");
    EXPECT_EQ (devicesOf ("Vox"), "utility");
    const float cut = mixLevel ("cut");
    // -12 dB is a factor of about 0.251, so with 0.2 dB to either side the cut level must be
    // between about 0.246 and 0.257 of the dry one.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (cut / dry), -12.0f, 0.2f) << dry << " -> " << cut;

    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "");
    // Rendered again and not just read from the chain: the level must be back within 1 % of the
    // dry one, so a utility still playing after the undo would fail here.
    EXPECT_NEAR (mixLevel ("undone"), dry, dry * 0.01f);
}
