// The hosted plug-in commands on a session with no window, whose engine knows the built test
// plug-ins (QTestGain, an effect with a sidechain input and three programs; QTestSynth, an
// instrument of forty parameters and no named programs): what plugin.add refuses and
// replaces, removing, powering and moving a plug-in, its parameters written and listed, its
// programs, its sidechain key heard in a render, the quarantine's switches, the scan handed to
// a host's scanner (the session's own scan: CorePluginScan), the device order told when a
// move's followers move, an effect's place ahead of the sends and fader, the chain's devices
// placed after a moving plug-in following it, and the safety list changed from a scratch folder.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/HostedPlugins.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/HostedPluginLists.h"
#include "tests/support/PluginGuardRing.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawBlankTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_plugin_commands_tests
{
    namespace te = tracktion::engine;
    using namespace hosted_plugin_lists;

    // Sends each command by name and compares its reply with the engine's plug-in list, the saved
    // state and the undo history, and in some tests with a render of the mix. Commands address a
    // plug-in by track name and list index; the index comes from add and holds only until the list
    // changes, so tests that move things also keep plug-in pointers. Where an undo name or an
    // empty history matters, the history is often cleared first so that it speaks for one command
    // alone. The session is the fixture's, except for the last test, which opens a second one
    // beside it.
    class CorePluginCommands : public core_instrument_support::InstrumentSessionTest
    {
    protected:
        /** Adds a plug-in by name through the command; answers its list index. */
        int add (const juce::String& track, const juce::String& name)
        {
            // The texts go into the JSON as they are, so a name holding a quote would need
            // escaping by the caller.
            auto reply = run ("plugin.add", R"({"track":")" + track + R"(","name":")" + name + R"("})");
            // A failure is recorded but the test goes on, because a function that returns a value
            // cannot use ASSERT. The index answered is then 0, the int value of a missing field.
            EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
            return (int) reply["plugin"];
        }

    };
}

using namespace core_plugin_commands_tests;

TEST_F (CorePluginCommands, AddRefusesWhatCannotGoThere)
{
    // The name has to match in case here: 'qtestgain' is not found although QTestGain is known.
    // The quarantine commands further down do ignore case. The last text holds a dash outside
    // ASCII, hence fromUTF8.
    const struct { const char* track; const char* name; juce::String error; } cases[] = {
        { "Bass", "qtestgain", "plugin not found (scan first?): qtestgain" },
        { "Bass", "", "plugin.add needs a name" },
        { "Nobody", "QTestGain", "no track Nobody" },
        { "Bass", "QTestSynth", juce::String::fromUTF8 ("Bass is an audio track \xe2\x80\x94 an instrument (QTestSynth) goes on a MIDI track: "
                                                        "add one (track.add_midi / Ctrl+Shift+T) and host it there, or drop it in the "
                                                        "empty space below the tracks for a new one") },
    };

    for (auto& c : cases)
        EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":")" + juce::String (c.track) + R"(","name":")" + c.name + R"("})")), c.error)
            << c.name;

    // Lists the name directly, without the command, so the call that would otherwise succeed on
    // Bass is now refused for that reason alone.
    dawguard::quarantineAdd (dawguard::defaultPaths(), "QTestGain");
    EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":"Bass","name":"QTestGain"})")), dawcore::hostedplugins::quarantinedRefusal ("QTestGain"));
    // Covers every refusal above at once: none of them may leave an undo step behind.
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (CorePluginCommands, AnInstrumentReplacesTheOneThereAlsoOnAFullTrack)
{
    const int first = add ("Keys", "QTestSynth");
    EXPECT_EQ (first, 0) << "an instrument leads a list without arpeggiators";

    auto reply = run ("plugin.add", R"({"track":"Keys","name":"QTestSynth"})");
    // The new instrument takes the index of the old one instead of being put in beside it.
    EXPECT_EQ ((int) reply["plugin"], first);
    EXPECT_EQ (reply["replaced"].toString(), "QTestSynth");

    // Filled to the engine's limit: the instrument is still swapped, an effect is refused.
    while (keys->pluginList.size() < keys->pluginList.getMaximumNumberOfPlugins())
        if (insertBuiltIn (*keys, te::LevelMeterPlugin::xmlTypeName, -1) == nullptr)
            break;
    // The loop stops early if the engine refuses a meter, so it cannot spin forever; this makes
    // sure the list really is full before the swap is tried.
    ASSERT_EQ (keys->pluginList.size(), keys->pluginList.getMaximumNumberOfPlugins());

    reply = run ("plugin.add", R"({"track":"Keys","name":"QTestSynth"})");
    EXPECT_EQ (reply["replaced"].toString(), "QTestSynth") << juce::JSON::toString (reply, true);
    // The swap has to work without a free place, and the list must end at the same length. An
    // effect replaces nothing and would need a place of its own, which is why it is refused next.
    EXPECT_EQ (keys->pluginList.size(), keys->pluginList.getMaximumNumberOfPlugins());
    EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":"Keys","name":"QTestGain"})")), dawcore::hostedplugins::deviceRoomRefusal (*keys));
}

TEST_F (CorePluginCommands, RemoveAndEnableGuardTheIndexAndTheName)
{
    const int at = add ("Bass", "QTestGain");

    // Leaving the index out counts as out of range; it must not fall back to the first plug-in.
    for (auto* key : { "plugin.remove", "plugin.enable" })
        EXPECT_EQ (errorOf (run (key, R"({"track":"Bass"})")), "plugin index out of range") << key;

    // The optional name guards against a stale index: if the list has changed since the caller
    // read it, the name no longer fits and the command does nothing.
    const auto args = R"({"track":"Bass","plugin":)" + juce::String (at) + R"(,"name":"X"})";
    EXPECT_EQ (errorOf (run ("plugin.remove", args)),
               "the device list moved: index " + juce::String (at) + " is now 'QTestGain', not 'X' - nothing was removed");
    EXPECT_EQ (errorOf (run ("plugin.enable", args)),
               "the device list moved: index " + juce::String (at) + " is now 'QTestGain', not 'X' - nothing was switched");
    // Still hosted after both mismatches, so the plug-in named by the index was not touched.
    ASSERT_NE (hostedAt (*bass, at), nullptr);

    // Found by type rather than by a fixed number, since the place depends on what the track
    // holds. The chain and the meter are both in the list but neither can be handled as a hosted
    // plug-in.
    const int chain = indexOfFirst (*bass, [] (te::Plugin* p) { return dynamic_cast<te::DeviceChainPlugin*> (p) != nullptr; });
    EXPECT_EQ (errorOf (run ("plugin.enable", R"({"track":"Bass","plugin":)" + juce::String (chain) + "}")),
               "the native device chain has no single power switch - switch its devices (device_enabled)");
    const int meter = indexOfFirst (*bass, [] (te::Plugin* p) { return dynamic_cast<te::LevelMeterPlugin*> (p) != nullptr; });
    EXPECT_TRUE (errorOf (run ("plugin.enable", R"({"track":"Bass","plugin":)" + juce::String (meter) + "}"))
                     .startsWith ("plugin " + juce::String (meter) + " on Bass is "));
    EXPECT_EQ (errorOf (run ("plugin.remove", R"({"track":"Bass","plugin":)" + juce::String (meter) + "}")),
               "plugin is not a hosted plug-in, rack or MIDI FX device");

    // Toggle, then the same state again: no new undo step.
    const auto index = R"({"track":"Bass","plugin":)" + juce::String (at);
    edit().getUndoManager().clearUndoHistory();
    // Without 'on' the command flips the current state, so the plug-in goes off; the steps below
    // name the state they want.
    auto reply = run ("plugin.enable", index + "}");
    EXPECT_FALSE ((bool) reply["enabled"]);
    EXPECT_EQ (reply["name"].toString(), "QTestGain");
    EXPECT_EQ (undoName(), "plugin off");
    EXPECT_FALSE (hostedAt (*bass, at)->isEnabled());

    // The history is emptied so that canUndo can only be true if this call writes something. The
    // plug-in is already off, and asking for off again must not.
    edit().getUndoManager().clearUndoHistory();
    reply = run ("plugin.enable", index + R"(,"on":false})");
    EXPECT_FALSE ((bool) reply["enabled"]);
    EXPECT_FALSE (edit().getUndoManager().canUndo());

    // A continuing gesture switches inside the step it already opened.
    reply = run ("plugin.enable", index + R"(,"on":true,"same_gesture":true})");
    EXPECT_TRUE ((bool) reply["enabled"]);
    EXPECT_TRUE (hostedAt (*bass, at)->isEnabled());
    // The switch itself happened, but no step of its own name was opened for it; the undo name is
    // how the two are told apart.
    EXPECT_NE (undoName(), "plugin on");

    // errorOf answers '<ok>' for an accepted call. The name fits this time, so the guard lets the
    // removal through.
    EXPECT_EQ (errorOf (run ("plugin.remove", index + R"(,"name":"QTestGain"})")), "<ok>");
    EXPECT_EQ (undoName(), "remove plugin");
    EXPECT_EQ (indexOfFirst (*bass, [] (te::Plugin* p) { return dynamic_cast<te::ExternalPlugin*> (p) != nullptr; }), -1);
}

TEST_F (CorePluginCommands, TheArpeggiatorAnswersItsBypassFlag)
{
    // Put in directly at index 0, as the arpeggiator is a built-in device and not one of the
    // hosted plug-ins that add deals with.
    auto arp = insertBuiltIn (*keys, te::ArpPlugin::xmlTypeName, 0);
    ASSERT_NE (arp, nullptr);
    auto* device = dynamic_cast<te::ArpPlugin*> (arp.get());

    auto reply = run ("plugin.enable", R"({"track":"Keys","plugin":0})");
    EXPECT_FALSE ((bool) reply["enabled"]);
    // The reply's 'enabled' is the opposite of the device's bypass flag, and the flag is what
    // changes. Both directions are checked, first as a flip and then with 'on' given.
    EXPECT_TRUE (device->isBypassed());
    reply = run ("plugin.enable", R"({"track":"Keys","plugin":0,"on":true})");
    EXPECT_TRUE ((bool) reply["enabled"]);
    EXPECT_FALSE (device->isBypassed());
}

TEST_F (CorePluginCommands, MoveCountsPositionsInTheHostedRun)
{
    // Three plug-ins of one name can't be told apart by name, so the pointers taken below follow
    // them. 'to' and 'from' count 0, 1, 2 among the hosted ones, while a, b and c are indexes in
    // the whole list.
    const int a = add ("Bass", "QTestGain");
    const int b = add ("Bass", "QTestGain");
    const int c = add ("Bass", "QTestGain");
    auto* pa = bass->pluginList[a];
    auto* pc = bass->pluginList[c];
    const int listSize = bass->pluginList.size();

    // A position past the end is pulled back to the last one: 99 becomes 2. The order goes from A,
    // B, C to B, C, A, so A now sits at the index C had.
    auto reply = run ("plugin.move", R"({"track":"Bass","plugin":)" + juce::String (a) + R"(,"to":99})");
    EXPECT_EQ ((int) reply["from"], 0);
    EXPECT_EQ ((int) reply["to"], 2);
    EXPECT_EQ ((int) reply["plugin"], c) << "after the last hosted plug-in, not at the end of the list";
    EXPECT_EQ (bass->pluginList[c], pa);
    EXPECT_EQ (bass->pluginList.size(), listSize);
    // The fader still comes right after the hosted plug-ins, so the large target did not carry A
    // behind it.
    EXPECT_TRUE (isFader (bass->pluginList[c + 1]));
    EXPECT_EQ (undoName(), "move plug-in");

    edit().getUndoManager().clearUndoHistory();
    // Index b holds C since the first move, and C is at position 1 already. Asking for 1 is
    // therefore answered as unchanged and opens no undo step.
    reply = run ("plugin.move", R"({"track":"Bass","plugin":)" + juce::String (b) + R"(,"to":1})");
    EXPECT_TRUE ((bool) reply["unchanged"]) << juce::JSON::toString (reply, true);
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_EQ (bass->pluginList[b], pc);

    // Index 0 on Bass is not a hosted plug-in. The call is refused for what it points at, though
    // it gives no 'to' either.
    EXPECT_EQ (errorOf (run ("plugin.move", R"({"track":"Bass","plugin":0})")),
               "plugin.move moves a hosted plug-in or a rack, not " + bass->pluginList[0]->getName());
    add ("Keys", "QTestSynth");
    EXPECT_EQ (errorOf (run ("plugin.move", R"({"track":"Keys","plugin":0,"to":1})")), "an instrument leads the chain - it is swapped, not moved");
}

TEST_F (CorePluginCommands, SetParamWritesOneUndoableValue)
{
    const int at = add ("Bass", "QTestGain");
    const auto before = gainParam (*bass, at);
    // Left open on purpose; each call adds its value and the closing brace.
    const auto target = R"({"track":"Bass","plugin":)" + juce::String (at) + R"(,"param":0)";

    juce::String rangeText;
    double ignored = 0;
    // The expected wording is fetched from the shared argument check with the same bounds, 0 to 1,
    // so the test follows that text if it is reworded.
    dawcmd::numArg (juce::JSON::parse (R"({"value":1.5})"), "value", 0.0, 1.0, ignored, rangeText);
    EXPECT_EQ (errorOf (run ("plugin.set_param", target + R"(,"value":1.5})")), "plugin.set_param: " + rangeText);
    // A refused value is not clamped and written: the parameter still reads exactly as before.
    EXPECT_EQ (gainParam (*bass, at), before);
    EXPECT_EQ (errorOf (run ("plugin.set_param", R"({"track":"Bass","plugin":)" + juce::String (at) + R"(,"param":99,"value":0.5})")),
               "param index out of range");

    edit().getUndoManager().clearUndoHistory();
    auto reply = run ("plugin.set_param", target + R"(,"value":0.5})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_NEAR ((double) reply["value"], 0.5, 1.0e-6);
    EXPECT_NEAR ((double) reply["was"], before, 1.0e-6);
    // The value is a position in the range 0..1, not a gain factor: 0.5 reads as -24 dB here,
    // where half the amplitude would be about -6 dB.
    EXPECT_EQ (reply["text"].toString(), "-24.00 dB");
    EXPECT_EQ (undoName(), "set plug-in param");

    // The history was cleared after the refusals, so this undo takes back the one accepted write
    // and nothing earlier.
    edit().getUndoManager().undo();
    EXPECT_NEAR (gainParam (*bass, at), before, 1.0e-6);
}

TEST_F (CorePluginCommands, ParamsArePagedAndMatchedByWords)
{
    const int synth = add ("Keys", "QTestSynth");
    const auto on = R"({"track":"Keys","plugin":)" + juce::String (synth);

    // Both sides of the limit's range are tried just past the edge, 0 and 251, and the offset with
    // a fraction. Each is refused rather than rounded or clamped.
    const struct { const char* args; const char* error; } refusals[] = {
        { R"(,"limit":0})", "plugin.params: limit must be 1..250" },
        { R"(,"limit":251})", "plugin.params: limit must be 1..250" },
        { R"(,"offset":2.5})", "plugin.params: offset must be a whole number" },
    };
    for (auto& r : refusals)
        EXPECT_EQ (errorOf (run ("plugin.params", on + r.args)), r.error) << r.args;

    // The three calls go one step further each time: no address at all, a track without a plug-in,
    // and a rack that does not exist.
    EXPECT_EQ (errorOf (run ("plugin.params", "{}")), "plugin.params: give track + plugin, or rack + chain + slot");
    EXPECT_EQ (errorOf (run ("plugin.params", R"({"track":"Keys"})")), "plugin.params: give plugin (tracks[].plugins[].index)");
    EXPECT_EQ (errorOf (run ("plugin.params", R"({"rack":"Nope","slot":0})")), "plugin.params: no rack \"Nope\" (racks[].name)");

    // "c" is in 30 of the names: Osc (20), Cutoff, Resonance, Attack and Decay (4 each).
    auto page = run ("plugin.params", on + R"(,"query":"C","offset":20,"limit":5})");
    // 'matched' counts all names that fit the query, not the entries on this page, while
    // param_count below is the plug-in's full number whatever the query says.
    EXPECT_EQ ((int) page["matched"], 30);
    EXPECT_EQ ((int) page["param_count"], keys->pluginList[synth]->getAutomatableParameters().size());
    EXPECT_EQ (page["params"].size(), 5);
    // Offset 20 with limit 5 shows matches 20 to 24, so the next page starts at 25. That page
    // shows 25 to 29, the last of the 30, and so must not offer another offset.
    EXPECT_EQ ((int) page["next_offset"], 25);
    page = run ("plugin.params", on + R"(,"query":"c","offset":25,"limit":5})");
    EXPECT_EQ (page["params"].size(), 5);
    EXPECT_FALSE (page.hasProperty ("next_offset"));

    // The backslashes are undone twice, by C++ and then by the JSON parser, so the query itself
    // arrives with plain quotes round the phrase. Words outside quotes may match anywhere in the
    // name; a quoted phrase must appear as it stands.
    const struct { const char* query; int matched; } queries[] = {
        { "level OSC", 4 },            // both words, any order and case
        { "\\\"level osc\\\"", 0 },     // as one phrase: no name holds it
        { "\\\"osc 1\\\" tune", 1 },
    };
    for (auto& q : queries)
        EXPECT_EQ ((int) run ("plugin.params", on + R"(,"query":")" + q.query + R"("})")["matched"], q.matched) << q.query;

    page = run ("plugin.params", on + R"(,"query":"osc 1 level"})");
    ASSERT_EQ (page["params"].size(), 1);
    auto entry = page["params"][0];
    EXPECT_EQ (entry["name"].toString(), "Osc 1 Level");
    EXPECT_EQ (entry["value"], juce::var (1.0));
    // The target joins the list index and the parameter's ID, not its name: the text is plugin#,
    // the index, a dot and the ID.
    EXPECT_EQ (entry["automation_target"].toString(),
               "plugin#" + juce::String (synth) + "." + hosted_test::paramNamed (*keys->pluginList[synth], "Osc 1 Level")->paramID);

    // A query without matches is no error: the reply has an empty list and a note that repeats the
    // word.
    page = run ("plugin.params", on + R"(,"query":"wobble"})");
    EXPECT_EQ (page["note"].toString(), "no parameter name holds all of: wobble - try one word, or no query");
    EXPECT_EQ (page["params"].size(), 0);
}

TEST_F (CorePluginCommands, ProgramsArePickedByIndexOrNameAndUndone)
{
    // Bass needs something to play, or there would be no level to compare in the renders.
    render_graph_test::addClip (*bass, render_graph_test::writeSource (home(), "bass", qtest::audio::sine (220.0, 0.25f, 1.0, render_graph_test::rate)), 0.0, 1.0);
    const int at = add ("Bass", "QTestGain");
    const auto on = R"({"track":"Bass","plugin":)" + juce::String (at);
    const int n = 9600;
    // Rendered before any program is picked and used as the reference for every level below, so 0
    // dB means the state the plug-in was added in.
    const auto unity = render_graph_test::render (edit(), n, 480);
    const auto levelDb = [&] { return hosted_test::gainDb (render_graph_test::render (edit(), n, 480), unity, 2400, n); };

    // The name is matched without regard to case, and the reply gives the plug-in's own spelling.
    auto reply = run ("plugin.set_program", on + R"(,"name":"half"})");
    EXPECT_EQ ((int) reply["program"], 1) << juce::JSON::toString (reply, true);
    EXPECT_EQ (reply["name"].toString(), "Half");
    EXPECT_EQ (undoName(), "Preset: Half");
    // Half the amplitude is 20 * log10(0.5), which is -6.0206 dB. The render proves that the
    // program reached the sound and not only the reply.
    EXPECT_NEAR (levelDb(), -6.0206, 0.01) << "the mix plays the program";

    edit().getUndoManager().undo();
    EXPECT_NEAR (levelDb(), 0.0, 0.01) << "one undo brings the earlier state back";

    // When both are given the number wins over the name: program 2 is Mute, although the call also
    // says Unity.
    reply = run ("plugin.set_program", on + R"(,"program":2,"name":"Unity"})");
    EXPECT_EQ ((int) reply["program"], 2);
    EXPECT_EQ (reply["name"].toString(), "Mute");

    // The shared ending of both refusals. The three programs are 0, 1 and 2, so 3 is the first
    // number that does not exist.
    const auto tail = juce::String::fromUTF8 (" on 'QTestGain' (3 presets \xe2\x80\x94 read tracks[].plugins[].programs)");
    EXPECT_EQ (errorOf (run ("plugin.set_program", on + R"(,"program":3})")), "no preset 3" + tail);
    EXPECT_EQ (errorOf (run ("plugin.set_program", on + R"(,"name":"Loud"})")), "no preset 'Loud'" + tail);

    const int synth = add ("Keys", "QTestSynth");
    EXPECT_EQ (errorOf (run ("plugin.set_program", R"({"track":"Keys","plugin":)" + juce::String (synth) + R"(,"program":0})")),
               "'QTestSynth' exposes no named factory presets (its own preset browser is inside its editor)");
}

TEST_F (CorePluginCommands, ASidechainKeyFromAnotherTrackIsHeard)
{
    // The key needs a track of its own with sound on it. Lead also plays in the mix itself, so its
    // sine is there in both renders.
    auto& lead = *dawsession::addBlankAudioTrack (edit(), "Lead", nullptr);
    const auto sine = qtest::audio::sine (440.0, 0.25f, 1.0, render_graph_test::rate);
    render_graph_test::addClip (lead, render_graph_test::writeSource (home(), "lead", sine), 0.0, 1.0);

    const int at = add ("Bass", "QTestGain");
    const int synth = add ("Keys", "QTestSynth");
    const auto on = R"({"track":"Bass","plugin":)" + juce::String (at);

    EXPECT_EQ (errorOf (run ("plugin.set_sidechain", on + "}")),
               "plugin.set_sidechain needs source: the track that keys it, or \"none\" to take the key off");
    // Taking the key off is accepted even for a plug-in that has no sidechain input, and the word
    // is matched in any case. Only naming a real source brings the input check into play.
    EXPECT_EQ (errorOf (run ("plugin.set_sidechain", R"({"track":"Keys","plugin":)" + juce::String (synth) + R"(,"source":"NONE"})")), "<ok>");
    EXPECT_EQ (errorOf (run ("plugin.set_sidechain", R"({"track":"Keys","plugin":)" + juce::String (synth) + R"(,"source":"Bass"})")),
               juce::String::fromUTF8 ("'QTestSynth' has no sidechain input (0 in / 2 out) \xe2\x80\x94 use the native duck device to key it"));
    EXPECT_EQ (errorOf (run ("plugin.set_sidechain", on + R"(,"source":"Bass"})")), "a plug-in can't key off its own track");
    EXPECT_EQ (errorOf (run ("plugin.set_sidechain", on + R"(,"source":"Nobody"})")), "no track Nobody");

    auto* gain = hostedAt (*bass, at);
    // Turns the key fully up in the plug-in, and does so before the first render, so that the only
    // difference between the two renders is the routing.
    hosted_test::paramNamed (*gain, "Key mix")->setParameter (1.0f, juce::sendNotificationSync);
    const int n = 4800;
    const auto unkeyed = render_graph_test::render (edit(), n, 256);

    auto reply = run ("plugin.set_sidechain", on + R"(,"source":"Lead"})");
    EXPECT_EQ (reply["sidechain"].toString(), "Lead");
    // The plug-in stores the source track's ID, while the reply gives the track's name.
    EXPECT_EQ (gain->getSidechainSourceID(), lead.itemID);
    // The call says nothing about channels, so the command has to make the connections itself; a
    // source without wires would stay silent.
    EXPECT_GT (gain->getNumWires(), 0) << "the routing was guessed";
    EXPECT_EQ (undoName(), "plugin sidechain");

    // The key adds the lead's sine once more to the mix.
    const auto keyed = render_graph_test::render (edit(), n, 256);
    // Compared sample by sample on the first channel: the keyed render must equal the unkeyed one
    // plus the sine. A key that came late or at another level would fail.
    EXPECT_LT (render_graph_test::maxError (keyed, 0, 0, n, [&] (int i) { return unkeyed.getSample (0, i) + sine.getSample (0, i); }), 1.0e-4f);

    reply = run ("plugin.set_sidechain", on + R"(,"source":"none"})");
    EXPECT_TRUE (reply["sidechain"].isVoid());
    // An ID made without a value is the engine's 'no source', so the stored source is cleared and
    // not only left out of the reply.
    EXPECT_EQ (gain->getSidechainSourceID(), te::EditItemID());
}

TEST_F (CorePluginCommands, QuarantineAndTrustSwitchTheMarkedInstances)
{
    const int on = add ("Bass", "QTestGain");
    const int off = add ("Bass", "QTestGain");
    // Stands for a switch-off by the user, made before the quarantine. This instance has to come
    // through both commands unchanged.
    hostedAt (*bass, off)->setEnabled (false);
    const auto file = dawguard::quarantineFile (dawguard::defaultPaths());

    // A name that no plug-in has is refused, so a typing error cannot end up in the list
    // unnoticed.
    EXPECT_EQ (errorOf (run ("plugin.quarantine", R"({"name":"QTestNothing"})")),
               "plugin.quarantine: no plug-in is named \"QTestNothing\" - give the whole name, as tracks[].plugins[].name has it; nothing was listed");
    EXPECT_EQ (errorOf (run ("plugin.trust", R"({"name":"QTestGain"})")), "plugin.trust: \"QTestGain\" is not quarantined - nothing is");

    EXPECT_EQ (errorOf (run ("plugin.quarantine", R"({"name":"qtestgain"})")), "<ok>");
    // The list keeps the spelling that was typed, 'qtestgain', but it still covers QTestGain: that
    // instance goes off and adding it by its proper name is refused.
    EXPECT_EQ (juce::JSON::parse (file), juce::JSON::parse (R"(["qtestgain"])"));
    EXPECT_EQ (undoName(), "quarantine plug-in");
    EXPECT_FALSE (hostedAt (*bass, on)->isEnabled());
    // The mark is set only on an instance that the quarantine itself switched off. It is how trust
    // can tell that instance from the one that was off already.
    EXPECT_TRUE (hostedAt (*bass, on)->state.hasProperty (storedids::quarantineOff));
    EXPECT_FALSE (hostedAt (*bass, off)->state.hasProperty (storedids::quarantineOff));
    EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":"Bass","name":"QTestGain"})")), dawcore::hostedplugins::quarantinedRefusal ("QTestGain"));
    EXPECT_EQ (errorOf (run ("plugin.trust", R"({"name":"Other"})")), "plugin.trust: \"Other\" is not quarantined - the list holds qtestgain");

    // A third spelling takes the entry out again, so removing ignores case just as listing does.
    EXPECT_EQ (errorOf (run ("plugin.trust", R"({"name":"QTESTGAIN"})")), "<ok>");
    EXPECT_EQ (juce::JSON::parse (file), juce::JSON::parse ("[]"));
    EXPECT_EQ (undoName(), "trust plug-in");
    // Only the marked instance comes back on. Switching on every instance of that name would undo
    // the user's own choice.
    EXPECT_TRUE (hostedAt (*bass, on)->isEnabled());
    EXPECT_NE (hostedAt (*bass, on)->getAudioPluginInstance(), nullptr) << "made again in full";
    EXPECT_FALSE (hostedAt (*bass, off)->isEnabled()) << "the user's own switch-off stays";

    // The engine's copy follows: a plug-in loads again.
    EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":"Bass","name":"QTestGain"})")), "<ok>");
}

namespace core_plugin_commands_tests
{
    /** A host with a scanner of its own: it keeps each scan asked for and answers as told. */
    struct ScannerHost : qtest::KeepingHost
    {
        // The optional always holds a value here, which tells the command that this host deals
        // with scans itself. With no text in it the scan counts as started; any text becomes the
        // command's error.
        std::optional<juce::String> startPluginScan (bool deep) override
        {
            scans.add (deep ? "deep" : "new");
            return answer;
        }

        juce::StringArray scans;
        juce::String answer;
    };

    class CorePluginScanCommand : public CorePluginCommands
    {
    protected:
        // Hands the session this host in place of the base fixture's, so the test can read what
        // was asked of it.
        dawcore::SessionHost& hostForSession() override   { return scanner; }

        ScannerHost scanner;
    };
}

TEST_F (CorePluginScanCommand, AScanRunsInTheHostsScannerAndSaysWhyNot)
{
    // Setting up the session may already have asked for snapshots, so the test counts from here
    // and not from zero.
    const auto owedBefore = scanner.snapshotsOwed;
    const auto started = run ("plugin.scan", R"({"deep": true})");
    ASSERT_TRUE ((bool) started["ok"]) << juce::JSON::toString (started, true);
    EXPECT_TRUE ((bool) started["started"]);
    EXPECT_EQ (scanner.scans.joinIntoString (","), "deep");
    EXPECT_EQ (scanner.snapshotsOwed, owedBefore + 1) << "the brain is owed the scan's state";

    scanner.answer = "a plug-in scan is already running - plugin_scan.scanning says when it ends";
    // The host's text comes back word for word. The call leaves 'deep' out, which the host sees as
    // a 'new' scan, and it is noted even though it was refused.
    EXPECT_EQ (errorOf (run ("plugin.scan", "{}")), scanner.answer);
    EXPECT_EQ (scanner.scans.joinIntoString (","), "deep,new");
    EXPECT_EQ (scanner.snapshotsOwed, owedBefore + 1) << "a refused scan owes nothing";
}

TEST_F (CorePluginCommands, AMoveTellsTheBrainTheOrderWhenItsFollowersMove)
{
    auto* node = bass->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (node, nullptr);
    const int a = add ("Bass", "QTestGain");
    const int b = add ("Bass", "QTestGain");
    auto* pa = bass->pluginList[a];
    auto* pb = bass->pluginList[b];

    // A compressor of the chain placed after B follows A when B moves in front of it.
    node->setChain (juce::JSON::parse (R"({"entries":[{"type":"gain","gain_db":0},{"type":"comp","after":")"
                                       + pb->itemID.toString() + R"("}]})"));
    // Adding the plug-ins may have sent messages as well; after this, the list holds only what the
    // move sends.
    host.coedits.clear();
    const auto reply = run ("plugin.move", R"({"track":"Bass","plugin":)" + juce::String (b) + R"(,"to":0})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ (undoName(), "move plug-in");
    // The order was A, B, compressor and becomes B, A, compressor. Had the compressor stayed tied
    // to B, it would have been pulled to the front along with it.
    EXPECT_EQ (node->getChainVar()["entries"][1]["after"].toString(), pa->itemID.toString());
    EXPECT_LT (bass->pluginList.indexOf (pb), bass->pluginList.indexOf (pa)) << "B now leads the hosted run";

    const auto coedits = host.coedits.joinIntoString ("\n");
    // Checked in parts because the order itself is made of IDs that differ from run to run.
    EXPECT_TRUE (coedits.contains ("/api/device_order?order=") && coedits.contains ("&stem=Bass")) << coedits;
}

TEST_F (CorePluginCommands, AnEffectGoesAheadOfTheSendsAndFaderOrAtTheEnd)
{
    // A send right before the fader: the effect lands ahead of both.
    const int fader = indexOfFirst (*bass, isFader);
    // The test stops without a fader, since its index is used as the insert position below.
    ASSERT_GT (fader, 0) << "a blank track ends with its fader and meter";
    // Takes the fader's index and pushes the fader back by one, which gives send, fader.
    insertBuiltIn (*bass, te::AuxSendPlugin::xmlTypeName, fader);
    const int at = add ("Bass", "QTestGain");
    juce::StringArray listed;
    for (auto* p : bass->pluginList)
        listed.add (p->getPluginType());
    // The plug-in gets the index the send had, so the order is plug-in, send, fader. The type list
    // is collected only to make a failure readable.
    EXPECT_EQ (at, fader) << listed.joinIntoString (", ");
    ASSERT_NE (hostedAt (*bass, at), nullptr);
    EXPECT_EQ (hostedAt (*bass, at)->getName(), "QTestGain");
    EXPECT_NE (dynamic_cast<te::AuxSendPlugin*> (bass->pluginList[at + 1]), nullptr);
    EXPECT_EQ (undoName(), "add plugin QTestGain");
    EXPECT_TRUE (plugin_guard_tests::pedalText().contains ("QTestGain")) << plugin_guard_tests::pedalText();

    // Without fader and meter the list simply grows.
    for (int i = bass->pluginList.size(); --i >= 0;)
        if (isFader (bass->pluginList[i]) || dynamic_cast<te::AuxSendPlugin*> (bass->pluginList[i]) != nullptr)
            bass->pluginList[i]->removeFromParent();
    const int appended = add ("Bass", "QTestGain");
    // With no fader or send left to stay ahead of, the new plug-in has to be the last entry.
    EXPECT_EQ (appended, bass->pluginList.size() - 1);

    // One undo takes the plug-in away again.
    const int before = bass->pluginList.size();
    // 'before' already counts the plug-in just added, so a single undo must bring the count down
    // by exactly one. The removals in the loop above must stay undisturbed.
    edit().getUndoManager().undo();
    EXPECT_EQ (bass->pluginList.size(), before - 1);
}

TEST_F (CorePluginCommands, ChainDevicesPlacedAfterAMovingPlugInFollowIt)
{
    auto* node = bass->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (node, nullptr);
    // Audio on the track: the brain has a stem of it to tell.
    render_graph_test::addClip (*bass, render_graph_test::writeSource (home(), "bass", qtest::audio::sine (110.0, 0.25f, 1.0, render_graph_test::rate)), 0.0, 1.0);
    // Both land behind the chain's node, which stays at index 0, so the order is node, A, B.
    const int a = add ("Bass", "QTestGain");
    const int b = add ("Bass", "QTestGain");
    auto* pa = bass->pluginList[a];
    auto* pb = bass->pluginList[b];
    EXPECT_EQ (bass->pluginList.indexOf (node), 0);

    // Sets the whole chain anew each time, so no case depends on what the one before it left. Of
    // the three entries only the compressor is tied to a plug-in; the sync then brings the track's
    // list in line with the chain.
    auto placedAfter = [&] (te::Plugin* p)
    {
        auto chain = juce::JSON::parse (R"({"entries":[{"type":"gain","gain_db":0},{"type":"eq"},{"type":"comp","after":")"
                                        + p->itemID.toString() + R"("}]})");
        node->setChain (chain);
        dawcore::devices::syncChainTails (*bass, false, host);
    };

    // Answers '-' when the compressor has no placement and '?' when there is no compressor at all,
    // so a lost entry is not mistaken for a cleared placement.
    auto afterOfComp = [&]
    {
        const auto chain = node->getChainVar();
        for (auto& e : *chain["entries"].getArray())
            if (e["type"].toString() == "comp")
                return e.getProperty ("after", "-").toString();
        return juce::String ("?");
    };

    // [node, A, B]: what followed B now follows A; the brain hears the new order.
    placedAfter (pb);
    host.coedits.clear();
    // Called while B is still in its old place, because the nearest plug-in before it is what its
    // followers are given. True means that something was tied to B and has been changed.
    EXPECT_TRUE (dawcore::devices::rehomeFollowers (bass->pluginList, *node, *pb));
    EXPECT_EQ (afterOfComp(), pa->itemID.toString());

    // With nothing to follow before it, the placement goes.
    placedAfter (pb);
    // Plug-ins are counted references: this one keeps A alive while it is out of the list. Without
    // it pa could be left pointing at a deleted object, and A is put back further down.
    const te::Plugin::Ptr heldA (pa);
    pa->removeFromParent();
    // The order is now node, B. With no hosted plug-in before B, the compressor loses its 'after'
    // instead of being tied to the node.
    EXPECT_TRUE (dawcore::devices::rehomeFollowers (bass->pluginList, *node, *pb));
    EXPECT_EQ (afterOfComp(), "-");
    EXPECT_FALSE (dawcore::devices::rehomeFollowers (bass->pluginList, *node, *pb)) << "nothing placed after it any more";

    // Through the command, with an instrument between A and B (passed over): moving B in
    // front of A re-points B's followers to A and tells the brain the new order.
    bass->pluginList.insertPlugin (heldA, 1);
    auto synth = hosted_test::describeTestPlugin (*engine, "QTestSynth");
    ASSERT_TRUE (synth.has_value());
    // A is back at index 1, so index 2 puts the instrument right between A and B. Followers can't
    // be tied to an instrument, so the search has to go on to A.
    hosted_test::host (edit(), *bass, *synth, 2);
    placedAfter (pb);
    host.coedits.clear();
    // B's index is looked up at the time of the call, since the insertions above have shifted it.
    auto reply = run ("plugin.move", R"({"track":"Bass","plugin":)" + juce::String (bass->pluginList.indexOf (pb)) + R"(,"to":0})");
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ (afterOfComp(), pa->itemID.toString());
    const auto coedits = host.coedits.joinIntoString ("\n");
    EXPECT_TRUE (coedits.contains ("/api/device_order?order=") && coedits.contains ("&stem=Bass")) << coedits;
}

TEST_F (CorePluginCommands, TheSafetyListChangesInASessionWhoseFolderIsNoProjectYet)
{
    // A folder holding only a sound file opens as a scratch folder: no project folder is set
    // until something changes the edit. The safety list is the user's, not the project's:
    // both commands change it there as in a project, and every session reads the same list.
    const auto looseFolder = home().getChildFile ("Loose");
    ASSERT_TRUE (looseFolder.createDirectory());
    ASSERT_TRUE (qtest::audio::write (looseFolder.getChildFile ("take.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    auto loose = dawcore::Session::open (*engine, looseFolder, host);
    ASSERT_NE (loose, nullptr);
    // The test has to stop here if this is not a scratch folder, as it would then only repeat the
    // ordinary case.
    ASSERT_TRUE (loose->isScratch());
    // Hosted straight in the second session's edit, so that session has an instance for the
    // quarantine to switch off.
    auto* hosted = plugin_guard_tests::hostTestPlugin (*loose->edit(), plugin_guard_tests::trackOf (*loose->edit(), 0, "Pad"),
                                                       "QTestGain");
    ASSERT_NE (hosted, nullptr);
    const auto file = dawguard::quarantineFile (dawguard::defaultPaths());

    // The fixture's run speaks to its own session, so commands for the second one need this
    // helper.
    auto runThere = [&loose] (const char* key, const char* args)
    {
        return errorOf (loose->run (key, juce::JSON::parse (args)));
    };

    EXPECT_EQ (runThere ("plugin.quarantine", R"({"name":"QTESTGAIN"})"), "<ok>");
    EXPECT_EQ (juce::JSON::parse (file), juce::JSON::parse (R"(["QTESTGAIN"])"));
    EXPECT_FALSE (hosted->isEnabled());
    // The undo step belongs to the edit in which the plug-in was switched off, even though the
    // list itself is kept outside it.
    EXPECT_EQ (loose->edit()->getUndoManager().getUndoDescription(), "quarantine plug-in");
    // Sent through the fixture's session, which did not run the quarantine command. It refuses all
    // the same, so the name is not merely remembered by the session that listed it.
    EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":"Bass","name":"QTestGain"})")),
               dawcore::hostedplugins::quarantinedRefusal ("QTestGain"))
        << "every session reads the same list";

    EXPECT_EQ (runThere ("plugin.trust", R"({"name":"qtestgain"})"), "<ok>");
    EXPECT_EQ (juce::JSON::parse (file), juce::JSON::parse ("[]"));
    // Trust in the second session switches its instance back on, and the add below shows that the
    // fixture's session sees the name gone as well.
    EXPECT_TRUE (hosted->isEnabled());
    EXPECT_EQ (errorOf (run ("plugin.add", R"({"track":"Bass","name":"QTestGain"})")), "<ok>");
}
