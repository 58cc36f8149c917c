// Rack presets on a headless session: saving a rack to the user's preset folder (the file and
// its text, the names it takes), loading presets onto channels as new racks, the refusals of
// both, and the saved presets' names read once for the browser and the snapshot.
#include "tests/core/CoreRackSupport.h"

#include "daw/commands/checks/UserYes.h"
#include "daw/core/BrowserOps.h"

namespace core_rack_presets_tests
{
    using namespace core_rack_support;

    /** A rack preset file written as it stands. */
    void writePresetText (const juce::String& name, const juce::String& text)
    {
        // The folder may not exist yet when a test writes a preset by hand before any save, so it
        // is made first. The assertion below ends only this helper, not the test that called it.
        dawrack::presetDir().createDirectory();
        ASSERT_TRUE (dawrack::presetFile (name).replaceWithText (text));
    }
}

using namespace core_rack_support;
using namespace core_rack_presets_tests;

TEST_F (CoreRackCommands, PresetSaveWritesTheWholeRackAsXmlWithCrLf)
{
    // Asserted before anything is written, so the test stops here if presets would land outside
    // the fixture's own home folder.
    ASSERT_EQ (dawrack::presetDir().getFullPathName(), home().getChildFile (".config/Quorvel/RackPresets").getFullPathName());
    runOk ("rack.create", R"({"track":"Bass","name":"Glue","plugins":["QTestGain"]})");
    runOk ("rack.chain_set", R"({"rack":"Glue","chain":0,"name":"Main"})");
    // The action count goes with the undo name: an edit that joined the current transaction would
    // leave the name as it was but raise the count.
    const int steps = edit().getUndoManager().getNumActionsInCurrentTransaction();
    const auto undoBefore = undoName();

    runOk ("rack.preset_save", R"({"rack":"Glue","name":"My Glue"})");
    // The dash is spelled as its three UTF-8 bytes, so the text has to pass through fromUTF8; the
    // plain char constructor of juce::String expects ASCII.
    EXPECT_EQ (status(), juce::String::fromUTF8 ("Saved rack preset \"My Glue\" \xe2\x80\x94 it's in the browser's Plug-Ins tab"));
    EXPECT_EQ (undoName(), undoBefore) << "saving changes no edit";
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), steps);
    EXPECT_EQ (host.presetChanges, 1) << "what lists the presets looks again";

    const auto file = dawrack::presetDir().getChildFile ("My Glue.qrack");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    // With each CR LF pair taken out, an LF still found is one that had no CR before it; -1 means
    // there was none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends with CR LF";
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("RACK"));
    ASSERT_NE (xml->getChildByName ("QORCHAINS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("QORCHAINS")->getChildByName ("CHAIN")->getStringAttribute ("name"), "Main");
    EXPECT_EQ (dawrack::presetHostedNames ("My Glue"), juce::StringArray ("QTestGain"));

    struct Row { const char* args; const char* error; };
    // A name of spaces and a missing name get the same refusal. The third row has a usable name,
    // so its error comes from looking up the rack.
    const Row rows[] = {
        { R"({"rack":"Glue","name":"   "})", "could not save the preset" },
        { R"({"rack":"Glue"})", "could not save the preset" },
        { R"({"rack":"Nope","name":"X"})", "no rack (pass rack: <name> or track: <name>)" },
    };
    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.preset_save", row.args)), row.error) << row.args;

    EXPECT_EQ (host.presetChanges, 1) << "a refused save lists nothing new";

    // Names that differ only in characters a file name cannot hold share one file.
    runOk ("rack.preset_save", R"({"rack":"Glue","name":"A/B"})");
    // The chain is renamed between the two saves so that the file's text tells which save wrote
    // last: "Later" can only be there if saving as A:B replaced what A/B wrote.
    runOk ("rack.chain_set", R"({"rack":"Glue","chain":0,"name":"Later"})");
    runOk ("rack.preset_save", R"({"rack":"Glue","name":"A:B"})");
    EXPECT_EQ (dawrack::presetFile ("A/B"), dawrack::presetFile ("A:B"));
    // Both names lose their forbidden character and become "AB", so three saves leave two names in
    // the list.
    EXPECT_EQ (dawrack::presetNames(), juce::StringArray ({ "AB", "My Glue" }));
    EXPECT_TRUE (dawrack::presetFile ("A/B").loadFileAsString().contains ("Later"));
}

TEST_F (CoreRackCommands, PresetsLoadAsNewRacksOnTheChannel)
{
    // Asked before anything is saved, because the refusal is worded differently once there are
    // presets to list.
    EXPECT_EQ (errorOf (run ("rack.preset_load", R"({"track":"Bass","name":"X"})")),
               "no rack preset \"X\" - there are no saved rack presets (rack.preset_save makes one)");

    runOk ("rack.create", R"({"track":"Bass","name":"Bass","plugins":["QTestGain"]})");
    // Kept to compare ids with the loaded copy further down. The pointer stays good because the
    // rack that owns the plug-in is left in place for the whole test.
    auto* gain = dawrack::deriveChains (*rackNamed ("Bass"))[0].plugins[0];
    runOk ("rack.macro_map", R"({"rack":"Bass","macro":0,"chain":0,"slot":0,"param":0,"min":0.1,"max":0.9})");
    runOk ("rack.macro_set", R"({"rack":"Bass","macro":0,"name":"Drive"})");
    // Saved out of order on purpose. A plain text sort would put "Kit 10" before "Kit 2", since
    // '1' sorts before '2'.
    for (auto* name : { "Kit 10", "Kit 2", "Bass" })
        runOk ("rack.preset_save", "{\"rack\":\"Bass\",\"name\":\"" + juce::String (name) + "\"}");
    EXPECT_EQ (dawrack::presetNames(), juce::StringArray ({ "Bass", "Kit 2", "Kit 10" })) << "natural order";
    EXPECT_EQ (errorOf (run ("rack.preset_load", R"({"track":"Bass","name":"X"})")),
               "no rack preset \"X\" - the saved presets are: Bass, Kit 2, Kit 10");

    const int racksBefore = edit().getRackList().size();
    // Read before loading, because the new rack takes this very index and pushes what stood there
    // along.
    const int fader = dawsession::hostedInsertIndex (*keys);
    auto first = runOk ("rack.preset_load", R"({"track":"Keys","name":"Bass"})");
    EXPECT_EQ (first["rack"].toString(), "Bass 2");
    EXPECT_EQ (undoName(), "load rack preset");
    EXPECT_EQ (rackIndexOn (*keys), fader) << "ahead of the fader and meter";
    // The edit already holds the racks "Bass" and "Bass 2" by now, so the same preset takes the
    // next free number instead of sharing a name.
    EXPECT_EQ (runOk ("rack.preset_load", R"({"track":"Keys","name":"Bass"})")["rack"].toString(), "Bass 3");
    EXPECT_EQ (edit().getRackList().size(), racksBefore + 2);

    // The loaded rack is a rack of its own: fresh ids, its macro and mapping with it.
    auto* loaded = rackNamed ("Bass 2");
    ASSERT_NE (loaded, nullptr);
    EXPECT_NE (loaded->rackID, rackNamed ("Bass")->rackID);
    const auto chains = dawrack::deriveChains (*loaded);
    ASSERT_EQ (chains.size(), 1u);
    ASSERT_EQ (chains[0].plugins.size(), 1);
    EXPECT_NE (chains[0].plugins[0]->itemID, gain->itemID);
    EXPECT_EQ (dawrack::macroAt (*loaded, 0)->getParameterName(), "Drive");
    const auto targets = dawrack::macroTargets (*loaded, 0);
    ASSERT_EQ (targets.size(), 1u);
    // The range given to rack.macro_map, 0.1 to 0.9, has been through text and back, so it is
    // compared within a small tolerance.
    EXPECT_NEAR (targets[0].lo, 0.1f, 1.0e-6f);
    EXPECT_NEAR (targets[0].hi, 0.9f, 1.0e-6f);

    // One undo takes back one whole load: of the two racks added, "Bass 3" goes and "Bass 2"
    // stays, which leaves racksBefore + 1.
    edit().getUndoManager().undo();
    EXPECT_EQ (rackNamed ("Bass 3"), nullptr);
    EXPECT_EQ (edit().getRackList().size(), racksBefore + 1);
}

TEST_F (CoreRackCommands, APresetOfARackWithoutTailsGetsThemOnLoad)
{
    // The rack is built directly instead of through rack.create, which gives chains without tails;
    // the loop over deriveChains confirms that before the preset is saved.
    juce::ReferenceCountedArray<te::Plugin> plugins;
    for (int i = 0; i < 2; ++i)
        plugins.add (edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}));
    auto old = dawsession::buildRack (edit(), "Old", plugins, true);
    ASSERT_NE (old, nullptr);
    for (auto& c : dawrack::deriveChains (*old))
        ASSERT_EQ (c.tail, nullptr);
    ASSERT_TRUE (dawrack::savePreset (*old, "Old"));

    runOk ("rack.preset_load", R"({"track":"Bass","name":"Old"})");
    const auto chains = dawrack::deriveChains (*rackNamed ("Old 2"));
    ASSERT_EQ (chains.size(), 2u);
    for (auto& c : chains)
        EXPECT_NE (c.tail, nullptr);
    EXPECT_EQ (rackNamed ("Old 2")->getMacroParameters().size(), 8);
}

TEST_F (CoreRackCommands, PresetLoadRefusals)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Fx","plugins":["QTestGain"]})");
    runOk ("rack.preset_save", R"({"rack":"Fx","name":"Fx"})");
    writePresetText ("Broken", "<RACK id=\"1\"><PLUGININSTANCE");
    // A rack inside the preset's rack, two levels down: racks do not nest.
    writePresetText ("Nested", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RACK id=\"5\" name=\"Nested\">"
                               "<PLUGININSTANCE x=\"0.5\" y=\"0.5\"><PLUGIN type=\"volume\" id=\"6\"/></PLUGININSTANCE>"
                               "<QORCHAINS><CHAIN name=\"c\"><PLUGIN type=\"rack\" id=\"7\" rackType=\"5\"/></CHAIN></QORCHAINS>"
                               "</RACK>");
    // Well-formed XML with the wrong root tag, so it parses and has to be refused for what it
    // holds. "Broken" fails earlier, at the parsing.
    writePresetText ("NotARack", "<TRACK id=\"3\"/>");
    EXPECT_TRUE (dawrack::presetNames().contains ("Broken")) << "listed by its extension alone";

    // Taken after the rack and its preset are made, so that any trace a refused load leaves in the
    // edit shows as a difference in the text.
    const auto before = edit().state.toXmlString();
    const int racks = edit().getRackList().size();
    // The error is a juce::String here because the last row's text is put together at run time by
    // noChannel.
    struct Row { const char* args; juce::String error; };
    const Row rows[] = {
        { R"({"track":"Bass","name":"Broken"})", "the rack preset \"Broken\" could not be read" },
        { R"({"track":"Bass","name":"Nested"})", "the rack preset \"Nested\" could not be read" },
        { R"({"track":"Bass","name":"NotARack"})", "the rack preset \"NotARack\" could not be read" },
        { R"({"track":"Nowhere","name":"Fx"})", session->noChannel ("Nowhere") },
    };
    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.preset_load", row.args)), row.error) << row.args;
    EXPECT_EQ (edit().getRackList().size(), racks) << "no rack type was added";
    EXPECT_EQ (edit().state.toXmlString(), before);
    EXPECT_EQ (dawrack::loadPreset (edit(), "Nested"), nullptr);

    // Quarantined only after "Fx" was saved with this plug-in in it: the same file is refused now
    // and would be accepted otherwise.
    dawguard::quarantineAdd (dawguard::defaultPaths(), "QTestGain");
    EXPECT_EQ (errorOf (run ("rack.preset_load", R"({"track":"Bass","name":"Fx"})")),
               "that preset holds a quarantined plug-in: " + dawcore::hostedplugins::quarantinedRefusal ("QTestGain"));
    // Lifted again so that the last refusal below can only be about room on the channel.
    dawguard::quarantineRemove (dawguard::defaultPaths(), "QTestGain");

    // The guard ends the loop after 999 insertions should the channel never fill up; the refusal
    // expected below would then fail instead of the test hanging.
    int guard = 0;
    while (dawsession::trackHasPluginRoom (*bass) && ++guard < 1000)
        bass->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}), 0);
    EXPECT_EQ (errorOf (run ("rack.preset_load", R"({"track":"Bass","name":"Fx"})")),
               dawcore::hostedplugins::deviceRoomRefusal (*bass));
}

TEST_F (CoreRackCommands, TheSnapshotListsSavedPresetsAndSavingOverOneAsksFirst)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Glue"})");
    // With nothing saved the property is left out altogether, not sent as an empty list.
    EXPECT_FALSE (session->snapshot().hasProperty ("rack_presets"));
    runOk ("rack.preset_save", R"({"rack":"Glue","name":"Wide"})");
    EXPECT_EQ (juce::JSON::toString (session->snapshot()["rack_presets"], true), R"(["Wide"])");

    const auto* row = dawcmd::specForId (dawcmd::idForKey ("rack.preset_save"));
    ASSERT_NE (row, nullptr);
    // The command is the same in both calls and only the name differs: "Wide" is already saved,
    // "Narrow" is not. The answer therefore depends on the arguments as well as on the command.
    EXPECT_TRUE (dawcmd::needsUserYes (*row, "rack.preset_save", juce::JSON::parse (R"({"rack":"Glue","name":"Wide"})")));
    EXPECT_FALSE (dawcmd::needsUserYes (*row, "rack.preset_save", juce::JSON::parse (R"({"rack":"Glue","name":"Narrow"})")));
    EXPECT_TRUE (dawcmd::userYesQuestion (*row, "rack.preset_save", juce::JSON::parse (R"({"rack":"Glue","name":"Wide"})"),
                                          session->library().get())
                     .contains ("\n\nThis replaces the preset already saved under that name."));
}

TEST_F (CoreRackCommands, ThePresetNamesAreReadOnceAndTheBrowserAndTheSnapshotShareThem)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Glue"})");
    // Asking reads the names and keeps them even when there are none. The optional then holds an
    // empty list, which is how "read, nothing found" differs from "not read yet".
    EXPECT_TRUE (dawcore::browserops::rackPresetNames (*session).isEmpty());
    ASSERT_TRUE (session->rackPresetNames().has_value());

    runOk ("rack.preset_save", R"({"rack":"Glue","name":"Wide"})");
    EXPECT_FALSE (session->rackPresetNames().has_value()) << "a save drops what was read";
    EXPECT_EQ (dawcore::browserops::rackPresetNames (*session), juce::StringArray { "Wide" });

    // Kept: neither the browser nor the snapshot reads the disk again.
    session->rackPresetNames() = juce::StringArray { "Only Cached" };
    // No file carries this name, as the folder holds only "Wide", so seeing it here proves that
    // the answer came from the kept list.
    EXPECT_EQ (dawcore::browserops::rackPresetNames (*session), juce::StringArray { "Only Cached" });
    EXPECT_EQ (juce::JSON::toString (session->snapshot()["rack_presets"], true), R"(["Only Cached"])");
}
