// Effect racks on a headless session: creating racks, their names, their parallel chains and
// the hosted plug-ins inside them, and claiming, naming and setting their macro knobs, with
// the built test plug-ins known to the engine (QTestGain, an effect; QTestSynth, an
// instrument), and the session's entry in the crash guard's pedal naming the plug-ins the
// racks host.
#include "tests/core/CoreRackSupport.h"

using namespace core_rack_support;

// Every row asks for the name "A", so a row passes only if the undo of the row before it really
// freed that name; otherwise the new rack would get a number after its name.
TEST_F (CoreRackCommands, CreateBuildsChainsFromTheListAndOneUndoTakesItAway)
{
    // chains holds the plug-in count of each expected chain. Two plug-ins give { 1, 1 } in
    // parallel, one chain apiece, and { 2 } in series, both in one chain. With none there is still
    // one empty chain, { 0 }. The last row passes a plain string instead of a list, which counts
    // as no plug-ins.
    struct Row { const char* args; std::vector<int> chains; int plugins; bool parallel; };
    const Row rows[] = {
        { R"({"track":"Bass","name":"A"})", { 0 }, 0, true },
        { R"({"track":"Bass","name":"A","plugins":["QTestGain","QTestGain"],"parallel":false})", { 2 }, 2, false },
        { R"({"track":"Bass","name":"A","plugins":["QTestGain","QTestGain"]})", { 1, 1 }, 2, true },
        { R"({"track":"Bass","name":"A","plugins":"QTestGain"})", { 0 }, 0, true },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.args);
        // Both numbers are read before the command runs, because inserting the rack shifts what
        // follows it on the track. The rack must land on the very index where a hosted plug-in
        // would have gone.
        const int fader = dawsession::hostedInsertIndex (*bass);
        const int before = bass->pluginList.size();
        auto reply = runOk ("rack.create", row.args);
        EXPECT_EQ (reply["rack"].toString(), "A");
        EXPECT_EQ ((int) reply["plugins"], row.plugins);
        EXPECT_EQ ((bool) reply["parallel"], row.parallel);
        EXPECT_EQ (sizesOf (chainsOf ("A")), row.chains);
        // An empty chain needs a tail too: the tail carries the chain's level and pan, which the
        // later tests read from it.
        for (auto& c : chainsOf ("A"))
            EXPECT_NE (c.tail, nullptr);
        EXPECT_EQ (rackNamed ("A")->getMacroParameters().size(), 8);
        EXPECT_EQ (rackIndexOn (*bass), fader) << "ahead of the fader and meter";
        EXPECT_EQ (undoName(), "create rack");

        // A single undo must remove both halves of the rack: its definition in the edit's rack
        // list and its instance among the track's plug-ins.
        edit().getUndoManager().undo();
        EXPECT_EQ (rackNamed ("A"), nullptr);
        EXPECT_EQ (edit().getRackList().size(), 0);
        EXPECT_EQ (bass->pluginList.size(), before);
        EXPECT_EQ (rackIndexOn (*bass), -1);
    }
}

TEST_F (CoreRackCommands, CreateRefusesWhatCannotGoInARack)
{
    // The quarantine has to be filled before the commands run. In the first row the unknown "Nope"
    // comes ahead of QTestGain in the list, yet the expected refusal is the quarantine's, so a
    // quarantined name outranks a missing one whatever their order.
    dawguard::quarantineAdd (dawguard::defaultPaths(), "QTestGain");
    const auto quarantineText = dawcore::hostedplugins::quarantinedRefusal ("QTestGain");
    // The first row compares against this text, so an empty one would leave that row proving
    // nothing.
    ASSERT_TRUE (quarantineText.isNotEmpty());

    // Built through fromUTF8 because a juce::String made straight from a char literal expects
    // plain ASCII.
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    struct Row { const char* args; juce::String error; };
    const Row rows[] = {
        { R"({"track":"Bass","plugins":["Nope","QTestGain"]})", quarantineText },
        { R"({"track":"Bass","plugins":["Nope"]})", "plugin not found (scan first?): Nope" },
        { R"({"track":"Bass","plugins":["QTestSynth"]})",
          "QTestSynth is an instrument " + dash + " it goes on a MIDI track's instrument slot (plugin.add), not in a rack" },
        { R"({"track":"Nowhere"})", session->noChannel ("Nowhere") },
        { R"({"rack":"Nothing"})", "no rack (pass rack: <name> or track: <name>)" },
    };

    for (auto& row : rows)
    {
        // The quoted key is searched for, so the row that passes a rack goes to rack.rename and
        // the rows that pass a track go to rack.create.
        const char* key = juce::String (row.args).contains ("\"rack\"") ? "rack.rename" : "rack.create";
        EXPECT_EQ (errorOf (run (key, row.args)), row.error) << row.args;
    }

    // Checked once after all the refusals: none may leave a rack definition, an instance on the
    // track or an undo step behind.
    EXPECT_EQ (edit().getRackList().size(), 0);
    EXPECT_EQ (rackIndexOn (*bass), -1);
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (CoreRackCommands, CreateOnABusAndOnAFullTrack)
{
    // A bus is an audio track whose name starts with "bus:", and the command takes that full name.
    // Bass is checked as well, to show the rack went to the track named and not to another.
    auto* bus = dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr);
    ASSERT_NE (bus, nullptr);
    runOk ("rack.create", R"({"track":"bus:Drums","name":"Glue"})");
    EXPECT_GE (rackIndexOn (*bus), 0);
    EXPECT_EQ (rackIndexOn (*bass), -1);

    // Fills the track until it has no room. The guard stops the loop after 999 insertions, so a
    // limit that is never reached fails the assertion below instead of hanging the run.
    int guard = 0;
    while (dawsession::trackHasPluginRoom (*bass) && ++guard < 1000)
        bass->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}), 0);
    ASSERT_FALSE (dawsession::trackHasPluginRoom (*bass));
    EXPECT_EQ (errorOf (run ("rack.create", R"({"track":"Bass"})")), dawcore::hostedplugins::deviceRoomRefusal (*bass));
}

TEST_F (CoreRackCommands, NamesStayUniqueAndBuildRackLaysPlugInsOut)
{
    // Names are unique among racks, so sharing the track's name "Bass" is no clash. The second
    // rack becomes "Bass 2", and a name of blanks falls back to "Rack".
    EXPECT_EQ (runOk ("rack.create", R"({"track":"Bass","name":"Bass"})")["rack"].toString(), "Bass");
    EXPECT_EQ (runOk ("rack.create", R"({"track":"Bass","name":"Bass"})")["rack"].toString(), "Bass 2");
    EXPECT_EQ (runOk ("rack.create", R"({"track":"Bass","name":"  "})")["rack"].toString(), "Rack");

    // "Bass" and "Bass 2" are both taken by now, so the renamed rack gets the next free number, 3.
    EXPECT_EQ (runOk ("rack.rename", R"({"rack":"Rack","name":"Bass"})")["name"].toString(), "Bass 3");
    EXPECT_EQ (undoName(), "rename rack");
    EXPECT_EQ (errorOf (run ("rack.rename", R"({"rack":"Bass 3"})")), "rack.rename needs name");
    // Given a track instead of a rack, the command picks the first rack on it. That is the one
    // created first, so "Lead" replaces "Bass" and no rack of that name remains.
    EXPECT_EQ (runOk ("rack.rename", R"({"track":"Bass","name":"Lead"})")["name"].toString(), "Lead")
        << "the first rack instance of the track";
    EXPECT_NE (rackNamed ("Lead"), nullptr);
    EXPECT_EQ (rackNamed ("Bass"), nullptr);

    // Calls the builder directly, without a command. Three parallel plug-ins are spread evenly
    // from 0.15 to 0.85, a step of 0.35; a single one has nothing to be spread against and sits in
    // the middle at 0.5.
    for (int count : { 1, 3 })
    {
        juce::ReferenceCountedArray<te::Plugin> plugins;
        for (int i = 0; i < count; ++i)
            plugins.add (edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}));
        auto rack = dawsession::buildRack (edit(), {}, plugins, true);
        ASSERT_NE (rack, nullptr);
        std::vector<float> xs;
        for (auto* p : plugins)
            xs.push_back (rack->getPluginPosition (p).x);
        const auto expected = count == 1 ? std::vector<float> { 0.5f } : std::vector<float> { 0.15f, 0.5f, 0.85f };
        ASSERT_EQ (xs.size(), expected.size());
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR (xs[i], expected[i], 1.0e-5f);
        EXPECT_EQ ((int) dawrack::deriveChains (*rack).size(), count);
    }
}

TEST_F (CoreRackCommands, ChainsAreAddedRemovedAndSet)
{
    runOk ("rack.create", R"({"track":"Bass","name":"R"})");
    // A new rack already holds one empty chain at index 0, so the first chain added answers 1.
    EXPECT_EQ ((int) runOk ("rack.chain_add", R"({"rack":"R","name":"Second"})")["chain"], 1);
    EXPECT_EQ (undoName(), "add rack chain");
    runOk ("rack.chain_set", R"({"rack":"R","chain":0,"name":"First"})");
    // This pointer is used to the end of the test. It stays good across the undo below, which
    // takes back the chain's removal and not the rack's creation.
    auto* rack = rackNamed ("R");

    // Refusals change nothing.
    const auto before = rack->state.toXmlString();
    EXPECT_EQ (errorOf (run ("rack.chain_remove", R"({"rack":"R","chain":-1})")), "no chain -1");
    // A missing chain reads as -1, not as 0, so leaving the argument out cannot remove the first
    // chain by accident.
    EXPECT_EQ (errorOf (run ("rack.chain_remove", R"({"rack":"R"})")), "no chain -1");
    // The name in this call is valid and the pan is not. The whole call must be refused before
    // anything is written, or the chain would end up named "X".
    EXPECT_EQ (errorOf (run ("rack.chain_set", R"({"rack":"R","chain":0,"name":"X","pan":1.5})")),
               "rack.chain_set: pan 1.5 is outside -1..1");
    EXPECT_EQ (errorOf (run ("rack.chain_set", R"({"rack":"R","chain":0,"volume_db":7})")),
               "rack.chain_set: volume_db 7 is outside -100..6");
    EXPECT_EQ (errorOf (run ("rack.chain_set", R"({"rack":"R","chain":2,"mute":true})")), "no chain 2");
    // Comparing the whole state as text also catches a partial write that no single getter here
    // would show.
    EXPECT_EQ (rack->state.toXmlString(), before);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "First");

    // A pan this close to the middle snaps to exactly 0, hence the exact comparison; -0.5 is kept
    // as given.
    runOk ("rack.chain_set", R"({"rack":"R","chain":1,"pan":0.004})");
    EXPECT_EQ (dawrack::deriveChains (*rack)[1].tail->getPan(), 0.0f);
    runOk ("rack.chain_set", R"({"rack":"R","chain":1,"pan":-0.5})");
    EXPECT_NEAR (dawrack::deriveChains (*rack)[1].tail->getPan(), -0.5f, 1.0e-6f);

    // Removing chain 0 moves chain 1 down to index 0, and its name and pan must move with it. If
    // the names stayed at their old index, "First" would now label the wrong chain.
    runOk ("rack.chain_remove", R"({"rack":"R","chain":0})");
    EXPECT_EQ (undoName(), "remove rack chain");
    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 1u);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "Second");
    EXPECT_NEAR (chains[0].tail->getPan(), -0.5f, 1.0e-6f);

    // The undo has to bring back the names along with the chain, so index 0 reads "First" again.
    edit().getUndoManager().undo();
    EXPECT_EQ (dawrack::deriveChains (*rack).size(), 2u);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "First");
}

TEST_F (CoreRackCommands, ChainLevelsMuteAndSoloAreHeard)
{
    // The steady signal on Bass is heard as 1.0 through one empty chain, so the levels below are
    // plain sums of the chains' gains.
    dcOnBass();
    runOk ("rack.create", R"({"track":"Bass","name":"Par"})");
    runOk ("rack.chain_add", R"({"rack":"Par"})");
    EXPECT_NEAR (heard(), 2.0f, 1.0e-3f) << "two empty chains sum at unity";

    runOk ("rack.chain_set", R"({"rack":"Par","chain":1,"mute":true})");
    EXPECT_NEAR (heard(), 1.0f, 1.0e-3f);
    // Set while muted, the level must be stored without reaching the tail, which stays at -100 dB.
    // Unmuting then applies it: -20 dB is a gain of 0.1, and 1 + 0.1 gives 1.1.
    runOk ("rack.chain_set", R"({"rack":"Par","chain":1,"volume_db":-20})");
    EXPECT_NEAR (heard(), 1.0f, 1.0e-3f) << "a muted chain keeps its new level for later";
    EXPECT_NEAR (chainsOf ("Par")[1].tail->getVolumeDb(), -100.0f, 1.0e-3f) << "the muted chain's tail stays down";
    runOk ("rack.chain_set", R"({"rack":"Par","chain":1,"mute":false})");
    EXPECT_NEAR (heard(), 1.1f, 1.0e-3f);

    // -6 dB is a gain of about 0.501, heard on top of the first chain's 1.0.
    runOk ("rack.chain_set", R"({"rack":"Par","chain":1,"volume_db":-6})");
    EXPECT_NEAR (heard(), 1.501f, 1.0e-3f);

    // With the third chain soloed only its 1.0 is heard. Ending the solo must restore what each
    // chain had and not reset it to unity: 1 + 0.501 + 1 = 2.501.
    runOk ("rack.chain_add", R"({"rack":"Par"})");
    runOk ("rack.chain_set", R"({"rack":"Par","chain":2,"solo":true})");
    EXPECT_NEAR (heard(), 1.0f, 1.0e-3f) << "the soloed chain alone";
    runOk ("rack.chain_set", R"({"rack":"Par","chain":2,"solo":false})");
    EXPECT_NEAR (heard(), 2.501f, 1.0e-3f) << "the others come back at their former levels";
}

TEST_F (CoreRackCommands, APlugInAddedIntoAChainChangesTheRenderedLevel)
{
    dcOnBass();
    runOk ("rack.create", R"({"track":"Bass","name":"Fx"})");
    EXPECT_NEAR (heard(), 1.0f, 1.0e-3f);

    // Neither rack nor chain is named: the rack is found through its track, and its one chain is
    // the target.
    runOk ("rack.plugin_add", R"({"track":"Bass","name":"QTestGain"})");
    auto* gain = dynamic_cast<te::ExternalPlugin*> (dawrack::deriveChains (*rackNamed ("Fx"))[0].plugins[0]);
    ASSERT_NE (gain, nullptr);
    // The gain is changed inside the plug-in and not on the chain, so the drop to about 0.251
    // shows that the audio really passes through it.
    hosted_test::setGainDb (*gain, -12.0);
    EXPECT_NEAR (heard(), juce::Decibels::decibelsToGain (-12.0f), 2.0e-3f);
}

TEST_F (CoreRackCommands, MacroAddClaimsTheFirstFreeMacroAndMacroSetChecksItsArguments)
{
    runOk ("rack.create", R"({"track":"Bass","name":"M"})");
    // Without a name the command only reports the first free macro and does not take it, so asking
    // twice gives 0 both times.
    for (int call = 0; call < 2; ++call)
    {
        auto reply = runOk ("rack.macro_add", R"({"rack":"M"})");
        EXPECT_EQ ((int) reply["macro"], 0);
        EXPECT_EQ (reply["name"].toString(), "Macro 1");
    }
    EXPECT_FALSE (edit().getUndoManager().canUndo() && undoName() == "name rack macro") << "no name, no step";

    // The name is trimmed, and having one puts macro 0 in use, so the next call without a name
    // answers 1.
    auto named = runOk ("rack.macro_add", R"({"rack":"M","name":" Drive "})");
    EXPECT_EQ ((int) named["macro"], 0);
    EXPECT_EQ (named["name"].toString(), "Drive");
    EXPECT_EQ (undoName(), "name rack macro");
    EXPECT_EQ ((int) runOk ("rack.macro_add", R"({"rack":"M"})")["macro"], 1);

    auto* rack = rackNamed ("M");
    // Kept to show that none of the refusals below moves the knob. The eight macros are numbered 0
    // to 7, which makes 8 the first index past the end.
    const float before = rack->getMacroParameters()[0]->getCurrentValue();
    struct Row { const char* args; const char* error; };
    const Row rows[] = {
        { R"({"rack":"M","macro":0,"value":1.2})", "rack.macro_set: value 1.2 is outside 0..1" },
        { R"({"rack":"M","macro":8,"value":0.5})", "no macro 8" },
        { R"({"rack":"M","macro":-1,"name":"X"})", "no macro -1" },
        { R"({"rack":"Nope","macro":0,"value":0.5})", "no rack (pass rack: <name> or track: <name>)" },
    };
    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.macro_set", row.args)), row.error) << row.args;
    EXPECT_EQ (rack->getMacroParameters()[0]->getCurrentValue(), before);

    // Value and name travel in one command and make one undo step.
    runOk ("rack.macro_set", R"({"rack":"M","macro":0,"value":0.25,"name":"Tone"})");
    EXPECT_EQ (undoName(), "set rack macro");
    EXPECT_NEAR (rack->getMacroParameters()[0]->getCurrentValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (rack->getMacroParameters()[0]->getParameterName(), "Tone");

    // Whether a macro is free depends on its name and its mappings, not on its value: this one was
    // moved to 0.25 above and is still offered again.
    runOk ("rack.macro_set", R"({"rack":"M","macro":0,"name":"Macro 1"})");
    EXPECT_EQ ((int) runOk ("rack.macro_add", R"({"rack":"M"})")["macro"], 0) << "a default name that drives nothing is free again";

    // Gives all eight macros names of their own, so none is left to claim.
    for (int i = 0; i < 8; ++i)
        runOk ("rack.macro_set", "{\"rack\":\"M\",\"macro\":" + juce::String (i) + ",\"name\":\"K" + juce::String (i) + "\"}");
    EXPECT_EQ (errorOf (run ("rack.macro_add", R"({"rack":"M"})")),
               "all 8 macros of M are in use (each is named or mapped) - rename or re-use one with rack.macro_set { rack, "
               "macro, name } and rack.macro_map");
}

TEST_F (CoreRackCommands, EveryRackEditTellsTheHostThePlugInsChangedAndARefusalDoesNot)
{
    // Counted from here, since the host may have been told of changes before. Creating a rack with
    // a plug-in inside counts as one refresh, not one for each.
    const int before = host.pluginRefreshes;
    runOk ("rack.create", R"({"track":"Bass","name":"R","plugins":["QTestGain"]})");
    EXPECT_EQ (host.pluginRefreshes, before + 1);

    runOk ("rack.chain_add", R"({"rack":"R"})");
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":1})");
    EXPECT_EQ (host.pluginRefreshes, before + 3);

    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"Nope","chain":1})")), "plugin not found (scan first?): Nope");
    EXPECT_EQ (host.pluginRefreshes, before + 3) << "a refused command changed no plug-in";
}

TEST_F (CoreRackCommands, WrapMovesEveryHostedEffectIntoOneRackInTheFirstOnesPlace)
{
    // Keys has two hosted plug-ins, but the instrument does not count, which leaves one effect and
    // so too few to wrap.
    runOk ("plugin.add", R"({"track":"Keys","name":"QTestSynth"})");
    runOk ("plugin.add", R"({"track":"Keys","name":"QTestGain"})");
    EXPECT_EQ (errorOf (run ("rack.wrap", R"({"track":"Keys"})")),
               "need at least 2 hosted effect plug-ins to wrap into a rack (the instrument stays out)");

    for (int i = 0; i < 3; ++i)
        runOk ("plugin.add", R"({"track":"Bass","name":"QTestGain"})");

    // Finds where the first hosted effect sits, since the rack must take exactly that place, and
    // counts the effects so the wrap can be checked against them.
    int first = -1, hosted = 0;
    for (int i = 0; i < bass->pluginList.size(); ++i)
        if (dynamic_cast<te::ExternalPlugin*> (bass->pluginList[i]) != nullptr)
        {
            first = first < 0 ? i : first;
            ++hosted;
        }
    ASSERT_EQ (hosted, 3);

    auto reply = runOk ("rack.wrap", R"({"track":"Bass","parallel":false})");
    EXPECT_EQ (reply["rack"].toString(), "Rack");
    EXPECT_EQ ((int) reply["plugins"], 3);
    EXPECT_EQ (undoName(), "wrap FX in rack");
    EXPECT_EQ (rackIndexOn (*bass), first);
    EXPECT_EQ (sizesOf (chainsOf ("Rack")), std::vector<int> { 3 });
    for (auto* p : bass->pluginList)
        EXPECT_EQ (dynamic_cast<te::ExternalPlugin*> (p), nullptr) << "every hosted effect left the track's list";

    // One undo puts all three effects back on the track and takes the rack away.
    edit().getUndoManager().undo();
    hosted = 0;
    for (auto* p : bass->pluginList)
        hosted += dynamic_cast<te::ExternalPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (hosted, 3);
    EXPECT_EQ (rackIndexOn (*bass), -1);
}

TEST_F (CoreRackCommands, EveryRackCommandHasACase)
{
    // The names match nothing, so what matters is how each command answers: any reply other than
    // "is not available yet" shows that the key is handled.
    for (auto* key : { "rack.create", "rack.wrap", "rack.rename", "rack.chain_add", "rack.chain_remove", "rack.chain_set",
                       "rack.plugin_add", "rack.plugin_remove", "rack.plugin_move", "rack.macro_add", "rack.macro_set",
                       "rack.macro_map", "rack.macro_unmap", "rack.preset_save", "rack.preset_load" })
        EXPECT_FALSE (errorOf (run (key, R"({"rack":"Nope","track":"Nope"})")).endsWith ("is not available yet")) << key;
}

TEST_F (CoreRackCommands, PlugInsGoIntoChainsMoveAndLeave)
{
    runOk ("rack.create", R"({"track":"Bass","name":"R"})");
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain"})");
    EXPECT_EQ (undoName(), "add plugin to rack chain");
    EXPECT_EQ (sizesOf (chainsOf ("R")), std::vector<int> { 1 });

    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"QTestSynth"})")),
               "QTestSynth is an instrument " + dash + " it goes on a MIDI track's instrument slot (plugin.add), not in a rack chain");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"Nope"})")), "plugin not found (scan first?): Nope");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":3})")), "no chain 3");

    // With one chain the target was clear and could be left out; from two on the command refuses
    // to guess.
    runOk ("rack.chain_add", R"({"rack":"R"})");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"QTestGain"})")),
               "rack.plugin_add needs chain: this rack has 2 chains (0-based)");

    // Slot 0 goes first, 99 appends: mark each new plug-in by its id.
    auto* rack = rackNamed ("R");
    // All the plug-ins here are the same QTestGain, so only their item ids can tell them apart and
    // prove the order.
    const auto firstId = dawrack::deriveChains (*rack)[0].plugins[0]->itemID;
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":0,"slot":0})");
    auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains[0].plugins.size(), 2);
    const auto headId = chains[0].plugins[0]->itemID;
    EXPECT_NE (headId, firstId);
    EXPECT_EQ (chains[0].plugins[1]->itemID, firstId);
    // A slot past the end is not refused here: the plug-in goes last.
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":0,"slot":99})");
    chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains[0].plugins.size(), 3);
    const auto tailId = chains[0].plugins[2]->itemID;
    EXPECT_NE (tailId, firstId);

    // A to_slot of -1 means the end. The order head, first, tail becomes first, tail, head.
    runOk ("rack.plugin_move", R"({"rack":"R","from_chain":0,"from_slot":0,"to_chain":0,"to_slot":-1})");
    EXPECT_EQ (undoName(), "move rack plugin");
    chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains[0].plugins.size(), 3);
    EXPECT_EQ (chains[0].plugins[0]->itemID, firstId);
    EXPECT_EQ (chains[0].plugins[2]->itemID, headId);

    // Without a to_slot the plug-in still lands in the other chain, leaving two in chain 0 and one
    // in chain 1.
    runOk ("rack.plugin_move", R"({"rack":"R","from_chain":0,"from_slot":1,"to_chain":1})");
    EXPECT_EQ (sizesOf (dawrack::deriveChains (*rack)), (std::vector<int> { 2, 1 }));
    EXPECT_EQ (errorOf (run ("rack.plugin_move", R"({"rack":"R","from_chain":1,"from_slot":4,"to_chain":0})")),
               "no device at that from_chain/from_slot");

    // Chain 1 holds one plug-in, so slot 1 is just past its end. Removing slot 0 then empties the
    // chain but does not delete it, hence { 2, 0 }.
    EXPECT_EQ (errorOf (run ("rack.plugin_remove", R"({"rack":"R","chain":1,"slot":1})")), "no device at that chain/slot");
    runOk ("rack.plugin_remove", R"({"rack":"R","chain":1,"slot":0})");
    EXPECT_EQ (undoName(), "remove plugin from rack chain");
    EXPECT_EQ (sizesOf (dawrack::deriveChains (*rack)), (std::vector<int> { 2, 0 }));
    // Read back from disk. Chain 0 still hosts two QTestGain, so the name must remain in the entry
    // after the removal from chain 1.
    const auto pedal = dawguard::pedalFile (dawguard::defaultPaths()).loadFileAsString();
    EXPECT_TRUE (pedal.contains ("QTestGain")) << pedal;
}
