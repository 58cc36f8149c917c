// Taking effect racks apart into their track, and promoting a track's sampler kit to a drum
// rack: the refusals and their texts, what comes back where, what drives the built-in
// devices, the macros, the mix the rack carried, and the pad chains in note order.
#include "daw/app/StoredIds.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackContents.h"
#include "daw/snapshot/SnapshotPads.h"

#include "engine/model/Identifiers.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;

    // Each test builds its racks or kit in the fixture's edit, calls one dawsession function and
    // compares the returned result, the track's plug-in list and the edit's state with values
    // taken beforehand. The helpers return references or counted pointers to plug-ins that live in
    // that edit, so whatever the call under test moves or removes is seen through the same
    // objects.
    class DawRackModelUngroup : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            // The native node types are registered on the engine before a test asks for one;
            // nodeWith() and the drum rack promotion depend on devices beyond the engine's stock
            // plug-ins. The engine pointer is dereferenced here, so the base set-up has to come
            // first.
            dawsession::registerNativeNodes (*engine);
        }

        // An external plug-in made from an empty description, so no installed plug-in is needed.
        // The name written into its state is what getName() later gives, which lets namesOn() tell
        // one stand-alone device from another.
        te::Plugin::Ptr hosted (const juce::String& name)
        {
            auto plugin = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, {});
            plugin->state.setProperty (te::IDs::name, name, nullptr);
            return plugin;
        }

        te::Plugin::Ptr volume()
        {
            return edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
        }

        /** A rack with one chain per list of plug-ins, normalised. */
        te::RackType::Ptr rackOf (const std::vector<std::vector<te::Plugin::Ptr>>& chains, const juce::String& name = "FX")
        {
            // The new type joins the edit's rack list at once but has no instance until place()
            // makes one. Tests that compare the number of types must therefore count after this
            // call.
            auto rack = edit->getRackList().addNewRackType();
            rack->setName (name);

            for (auto& plugins : chains)
            {
                // addChain() gives the index that the following insertions use. An empty inner
                // list still makes a chain, one without devices.
                const auto index = dawrack::addChain (*rack, {});
                // Position -1 appends, so the devices sit in the chain in the order of the list.
                // The order expected after an ungroup rests on this.
                for (auto& plugin : plugins)
                    EXPECT_TRUE (dawrack::addPluginToChain (*rack, index, plugin, -1));
            }

            return rack;
        }

        // Inserts an instance of the rack and returns the object that the list holds, which is the
        // one ungroupRack() must be given. The reference cast throws if the inserted plug-in is
        // anything but a rack instance.
        te::RackInstance& place (te::RackType& rack, te::AudioTrack& t, int index)
        {
            return dynamic_cast<te::RackInstance&> (*t.pluginList.insertPlugin (te::RackInstance::create (rack), index));
        }

        static juce::StringArray namesOn (te::AudioTrack& t)
        {
            juce::StringArray names;
            for (auto* plugin : t.pluginList)
                names.add (plugin->getName());
            return names;
        }

        // Puts a device node at the front of the chain and fills it from JSON whose "entries"
        // array names the built-in devices. One node can hold several devices, which is why
        // ungrouping reports entries separately from moved plug-ins.
        te::DeviceChainPlugin& nodeWith (te::RackType& rack, int chain, const juce::String& json)
        {
            auto* node = dawrack::ensureChainNativeNode (rack, chain, 0);
            EXPECT_NE (node, nullptr);
            node->setChain (juce::JSON::parse (json));
            return *node;
        }

        // Half a second of sine at 48 kHz, 24000 samples, written under the test's home folder.
        // The file name matters: the promotion test finds each pad's sample again as "pad" plus
        // its note.
        juce::File tone (const juce::String& name, double hz)
        {
            auto file = home().getChildFile (name + ".wav");
            EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (hz, 0.5f, 0.5, 48000.0), 48000.0));
            return file;
        }

        /** The engine's sampler as the track's instrument, holding one sound per note. */
        te::SamplerPlugin& kitOn (te::AudioTrack& t, const std::vector<int>& notes)
        {
            // Index 0 makes the sampler the first plug-in on the track. With an empty note list it
            // stays there without sounds, which is the kit that promotion refuses for having no
            // pads.
            auto plugin = t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
            auto& kit = dynamic_cast<te::SamplerPlugin&> (*plugin);

            for (auto note : notes)
            {
                // addSound() returns an error text, empty on success. The pitch follows the note,
                // so the files differ: note 36 gives 110 * 6 = 660 Hz and note 38 gives 880 Hz.
                // Notes must lie above 30 for a positive frequency.
                EXPECT_EQ (kit.addSound (tone ("pad" + juce::String (note), 110.0 * (note - 30)).getFullPathName(),
                                         "Pad " + juce::String (note), 0.0, 0.0, -3.0f), "");
                // The sound just added is the last one, and the setters below address it by this
                // index.
                const auto i = kit.getNumSounds() - 1;
                // Root, lowest and highest note are the same, so each sound covers a single key
                // and stands for one pad.
                kit.setSoundParams (i, note, note, note);
                // Each of the notes 36, 38 and 42 gets something of its own here and below: 42 has
                // pan 0.5 and choke group 2, 36 is not open-ended, 38 is tuned up by 0.5. A
                // promotion that mixed up the pads would show in these values.
                kit.setSoundGains (i, -3.0f, note == 42 ? 0.5f : 0.0f);
                kit.setSoundChokeGroup (i, note == 42 ? 2 : 0);
                kit.setSoundOpenEnded (i, note != 36);
                kit.setSoundFineTune (i, note == 38 ? 0.5f : 0.0f);
            }

            return kit;
        }

        // Reads the note from the first key filter of each chain, in chain order. A chain without
        // a key filter adds nothing, so the result can be shorter than the list of chains.
        static std::vector<int> padNotes (te::RackType& rack)
        {
            std::vector<int> notes;
            for (auto& chain : dawrack::deriveChains (rack))
                for (auto* plugin : chain.plugins)
                    if (auto* key = dynamic_cast<te::KeyFilterPlugin*> (plugin))
                    {
                        notes.push_back (key->getNote());
                        // Leaves the plug-in loop only: a second key filter in the same chain must
                        // not count as another pad.
                        break;
                    }
            return notes;
        }
    };
}

TEST_F (DawRackModelUngroup, RacksThatAreNotOneEffectRackOnTheTrackAreRefusedUntouched)
{
    auto shared = rackOf ({ { hosted ("A") } });
    auto& first = place (*shared, track (0), 0);
    // The second instance is on another track, so the refusal depends on a count over the whole
    // edit and not just over the track being ungrouped.
    place (*shared, track (1), 0);
    auto drums = rackOf ({ { hosted ("B") } }, "Kit");
    // The flag in the rack's state is what marks it as a drum rack. It is placed once, so the
    // single-instance rule cannot be the reason for its refusal.
    drums->state.setProperty (storedids::drumRack, true, nullptr);
    auto& kit = place (*drums, track (1), 1);

    // Taken after the whole set-up and compared after both calls, so one comparison shows that
    // neither refusal changed the edit.
    const auto before = edit->state.createCopy();
    const auto twice = dawsession::ungroupRack (*edit, track (0), first);
    EXPECT_FALSE (twice.ok);
    // The bytes e2 80 94 are a dash in UTF-8. A juce::String built straight from a char literal
    // expects ASCII, hence fromUTF8.
    EXPECT_EQ (twice.error, juce::String ("the rack is placed ") + juce::String (2) + " times "
                            + juce::String::fromUTF8 ("\xe2\x80\x94 ungroup needs a single instance"));

    const auto drum = dawsession::ungroupRack (*edit, track (1), kit);
    EXPECT_FALSE (drum.ok);
    EXPECT_EQ (drum.error, juce::String::fromUTF8 ("that is the track\xe2\x80\x99s Drum Rack \xe2\x80\x94 ungroup is for effect racks"));
    EXPECT_TRUE (edit->state.isEquivalentTo (before));
}

TEST_F (DawRackModelUngroup, HostedPlugInsComeBackInChainOrderWhereTheRackStood)
{
    auto rack = rackOf ({ { hosted ("A") }, { hosted ("B"), hosted ("C") } });
    track (0).pluginList.insertPlugin (volume(), -1);
    track (0).pluginList.insertPlugin (volume(), -1);
    const auto namesBefore = namesOn (track (0));
    // Index 1 leaves devices on both sides of the rack, so a result that put the plug-ins at the
    // front or the end of the track would fail.
    auto& instance = place (*rack, track (0), 1);
    const auto at = track (0).pluginList.indexOf (&instance);
    ASSERT_EQ (at, 1);
    const auto racks = edit->getRackList().getTypes().size();

    const auto result = dawsession::ungroupRack (*edit, track (0), instance);

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.error, "");
    // The three hosted devices are counted; the mixer tails that end the two chains are not, and
    // they do not come back on the track either.
    EXPECT_EQ (result.pluginsMoved, 3);
    EXPECT_EQ (result.mixSettingsLost, 0);
    EXPECT_TRUE (result.nativeEntries.isEmpty());
    // The chains are laid end to end from the rack's old index: A from the first chain at 1, then
    // B and C from the second at 2 and 3. What stood behind the rack moves along behind them.
    auto expected = namesBefore;
    expected.insert (at, "A");
    expected.insert (at + 1, "B");
    expected.insert (at + 2, "C");
    EXPECT_EQ (namesOn (track (0)), expected);
    EXPECT_EQ (edit->getRackList().getTypes().size(), racks - 1);   // no instance left: the type goes
}

TEST_F (DawRackModelUngroup, OnlyAChainWhoseMixIsNotNeutralCountsAsLost)
{
    struct Case { const char* what; float db, pan; bool mute, solo; int lost; };
    // The pairs bracket the tolerances: 0.04 dB passes as neutral and 0.06 dB does not, pan 0.01
    // passes and 0.02 does not. The last row changes every setting of one chain and still expects
    // 1, because chains are counted, not settings.
    const Case cases[] = {
        { "-0.04 dB", -0.04f, 0.0f, false, false, 0 },
        { "-0.06 dB", -0.06f, 0.0f, false, false, 1 },
        { "+0.06 dB", 0.06f, 0.0f, false, false, 1 },
        { "pan 0.01", 0.0f, 0.01f, false, false, 0 },
        { "pan 0.02", 0.0f, 0.02f, false, false, 1 },
        { "muted", 0.0f, 0.0f, true, false, 1 },
        { "soloed", 0.0f, 0.0f, false, true, 1 },
        { "everything", -3.0f, -0.5f, true, true, 1 },
    };

    for (const auto& c : cases)
    {
        auto rack = rackOf ({ { hosted ("A") }, { hosted ("B") } });
        auto chains = dawrack::deriveChains (*rack);
        dawrack::setChainVolumeDb (*rack, chains, 0, c.db);
        dawrack::setChainPan (chains, 0, c.pan);
        dawrack::chainMeta (*rack, 0, true).setProperty (storedids::chainMute, c.mute, nullptr);
        dawrack::chainMeta (*rack, 0, true).setProperty (storedids::chainSolo, c.solo, nullptr);
        // Mute and solo are written to the chain's metadata first; this call then applies them to
        // the chains, so it has to follow both writes and precede the ungroup.
        dawrack::applyMuteSolo (*rack, chains);

        auto result = dawsession::ungroupRack (*edit, track (0), place (*rack, track (0), 0));
        ASSERT_TRUE (result.ok) << c.what;
        // A solo silences the other chain too, which is no setting of its own.
        EXPECT_EQ (result.mixSettingsLost, c.lost) << c.what;
    }
}

TEST_F (DawRackModelUngroup, PlugInsThatDoNotFitBesideTheTrackContentAreRefused)
{
    struct Case { int hostedInRack; int over; };
    // The rack's own place is freed, so the sum is 126 other devices plus the rack's plug-ins: 3
    // make 129, one over 128; 4 make 130, two over; 2 make exactly 128 and fit.
    const Case cases[] = { { 3, 1 }, { 4, 2 }, { 2, 0 } };

    for (const auto& c : cases)
    {
        // The two refused cases share track 0, while the case that succeeds fills track 1, so it
        // does not depend on what they left behind.
        auto& t = track (c.over == 0 ? 1 : 0);
        std::vector<te::Plugin::Ptr> plugins;
        for (int i = 0; i < c.hostedInRack; ++i)
            plugins.push_back (hosted ("H" + juce::String (i)));
        auto rack = rackOf ({ plugins });

        // Fills up from whatever a new track already carries, so the count before placing the rack
        // is 126 regardless of the default devices.
        while (t.pluginList.size() < 126)
            ASSERT_NE (t.pluginList.insertPlugin (volume(), -1), nullptr);

        auto& instance = place (*rack, t, 0);
        ASSERT_EQ (t.pluginList.size(), 127);
        const auto before = t.state.createCopy();
        const auto result = dawsession::ungroupRack (*edit, t, instance);

        if (c.over == 0)
        {
            EXPECT_TRUE (result.ok);
            EXPECT_EQ (t.pluginList.size(), 128);
            continue;
        }

        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, t.getName() + " already holds 127 of the 128 devices a track can carry: the rack's "
                                 + juce::String (c.hostedInRack) + " plug-ins do not fit beside them - remove "
                                 + juce::String (c.over) + (c.over == 1 ? " device" : " devices") + " first");
        EXPECT_TRUE (t.state.isEquivalentTo (before));
        // The extra plug-in is the chain's tail. The rack must keep its contents when the ungroup
        // is refused.
        EXPECT_EQ (rack->getPlugins().size(), c.hostedInRack + 1);
        // Brings track 0 back to 126 devices. Without it the next case would start at 127, and its
        // rack would break the assertion on the count.
        instance.removeFromParent();
    }
}

TEST_F (DawRackModelUngroup, BuiltInDevicesComeBackWithWhatDrivesThem)
{
    auto rack = rackOf ({ { hosted ("A") }, { } });
    // Two compressors in one node make the occurrence number matter: "comp" or "comp#0" means the
    // first, "comp#1" the second, counted per device type and not by position in the entries.
    auto& first = nodeWith (*rack, 0, R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "eq"}, {"type": "comp", "ratio": 4}]})");
    auto& second = nodeWith (*rack, 1, R"({"entries": [{"type": "gate"}]})");
    first.setAutomationFromVar (juce::JSON::parse (R"([{"param": "comp#1.ratio", "points": [{"t_s": 0, "value": 3, "curve": 0}]},
                                                       {"param": "eq.gain_db", "points": [{"t_s": 1, "value": -2, "curve": 0}]}])"));
    // Lanes, and the modifiers below, are set on the node and then committed to its state before
    // the rack is taken apart.
    first.commitLanesToState (false);
    first.setModifiersFromVar (juce::JSON::parse (R"([{"target": "comp.ratio", "type": "lfo", "rate_hz": 2, "depth": 0.5}])"));
    first.commitModifiersToState();
    auto threshold = second.scalarParamFor ("gate.threshold_db");
    ASSERT_NE (threshold, nullptr);
    // Binds controller 7 on channel 3 to the gate's threshold. This mapping belongs to the edit,
    // not to the node, yet it has to be reported with the gate's entry.
    edit->getParameterControlMappings().addMapping (te::ParameterControlMappings::controllerIDForCC (7), 3, *threshold);

    const auto result = dawsession::ungroupRack (*edit, track (0), place (*rack, track (0), 0));

    ASSERT_TRUE (result.ok) << result.error;
    // Only the hosted plug-in counts as moved. The built-in devices are handed back as entries,
    // with a parallel list of what drives them.
    EXPECT_EQ (result.pluginsMoved, 1);
    ASSERT_EQ (result.nativeEntries.size(), 4);
    ASSERT_EQ (result.nativeRides.size(), 4);

    // The arrays run in step with the returned entries: first chain, then second. At index 2
    // stands the second compressor, so occurrence 1 with one lane; the modifier on plain
    // "comp.ratio" belongs to index 0.
    const char* types[] = { "comp", "eq", "comp", "gate" };
    const int occs[] = { 0, 0, 1, 0 };
    const int lanes[] = { 0, 1, 1, 0 };
    const int modifiers[] = { 1, 0, 0, 0 };
    const int controllers[] = { 0, 0, 0, 1 };

    for (int i = 0; i < 4; ++i)
    {
        const auto& rides = result.nativeRides.getReference (i);
        EXPECT_EQ (result.nativeEntries.getReference (i)["type"].toString(), types[i]) << i;
        EXPECT_EQ (rides["type"].toString(), types[i]) << i;
        EXPECT_EQ ((int) rides["occ"], occs[i]) << i;
        EXPECT_EQ (rides["lanes"].size(), lanes[i]) << i;
        EXPECT_EQ (rides["modifiers"].size(), modifiers[i]) << i;
        EXPECT_EQ (rides["controllers"].size(), controllers[i]) << i;
    }

    EXPECT_EQ ((int) result.nativeEntries.getReference (2)["ratio"], 4);
    // The lane keeps its target as written, occurrence number included, so whoever places the
    // entry elsewhere must take the number into account.
    EXPECT_EQ (result.nativeRides.getReference (2)["lanes"][0]["param"].toString(), "comp#1.ratio");
    const auto controller = result.nativeRides.getReference (3)["controllers"][0];
    EXPECT_EQ (controller["param"].toString(), threshold->paramID);
    EXPECT_EQ ((int) controller["controller"], te::ParameterControlMappings::controllerIDForCC (7));
    EXPECT_EQ ((int) controller["channel"], 3);
}

TEST_F (DawRackModelUngroup, MacroMappingsGoWithTheRackExceptOnChainTails)
{
    auto synth = edit->getPluginCache().createNewPlugin (te::FourOscPlugin::xmlTypeName, {});
    auto rack = rackOf ({ { synth } });
    auto& node = nodeWith (*rack, 0, R"({"entries": [{"type": "comp"}]})");
    // Derived after the node was added, since the second macro needs the tail of the chain as it
    // now stands.
    auto chains = dawrack::deriveChains (*rack);
    // Held from before the ungroup, so that a macro can still be asked about its assignments
    // afterwards.
    auto macros = rack->getMacroParameters();
    auto param = synth->getAutomatableParameter (1);
    auto ratio = node.scalarParamFor ("comp.ratio");
    ASSERT_NE (ratio, nullptr);

    ASSERT_TRUE (macros[0]->assignTo (*param, 0.5f, 0.25f));
    // A mapping onto a chain tail is left out of both counts below.
    ASSERT_TRUE (macros[1]->assignTo (*chains[0].tail->getAutomatableParameter (0), 1.0f, 0.0f));
    ASSERT_TRUE (macros[2]->assignTo (*ratio, 0.5f, 0.0f));
    ASSERT_TRUE (macros[2]->assignTo (*synth->getAutomatableParameter (2), 0.5f, 0.0f));

    const auto result = dawsession::ungroupRack (*edit, track (0), place (*rack, track (0), 0));

    ASSERT_TRUE (result.ok) << result.error;
    // Macros 0 and 2 count, giving 2. Their mappings are one on the synth for macro 0, and one on
    // the compressor and one on the synth for macro 2, giving 3. Macro 1 drives just the tail and
    // adds to neither.
    EXPECT_EQ (result.macrosWithMappings, 2);
    EXPECT_EQ (result.mappingsDropped, 3);
    EXPECT_FALSE (macros[0]->isAssignedTo (*param));
    // Compared by pointer: the same plug-in object moves to the track, not a copy of it.
    EXPECT_TRUE (track (0).pluginList.contains (synth.get()));
}

TEST_F (DawRackModelUngroup, ARackTypeIsStillPlacedOnlyOnATrackOrTheMaster)
{
    auto rack = rackOf ({ { hosted ("A") } });
    auto outer = rackOf ({ {} }, "Outer");
    EXPECT_FALSE (dawsession::rackTypeStillPlaced (*edit, *rack));

    // An instance stored inside another rack (as older edits may hold one) places it
    // nowhere a track plays it.
    juce::ValueTree nested (te::IDs::PLUGININSTANCE);
    nested.appendChild (te::RackInstance::create (*rack), nullptr);
    outer->state.appendChild (nested, nullptr);
    // The two queries differ in this very case: rackIsPlaced() also counts the nested instance,
    // rackTypeStillPlaced() does not.
    EXPECT_TRUE (dawsession::rackIsPlaced (*edit, *rack));
    EXPECT_FALSE (dawsession::rackTypeStillPlaced (*edit, *rack));

    auto master = edit->getMasterPluginList().insertPlugin (te::RackInstance::create (*rack), -1);
    ASSERT_NE (master, nullptr);
    EXPECT_TRUE (dawsession::rackTypeStillPlaced (*edit, *rack));
    // The master's instance goes first, so the check after the next placement can be true through
    // the track alone.
    master->removeFromParent();

    place (*rack, track (1), 0);
    EXPECT_TRUE (dawsession::rackTypeStillPlaced (*edit, *rack));
}

TEST_F (DawRackModelUngroup, AKitBecomesADrumRackWithOneChainPerPadInNoteOrder)
{
    // The notes are deliberately out of order, so chains built in the order of the sounds would
    // fail the check for 36, 38, 42.
    auto& kit = kitOn (track (0), { 38, 36, 42 });
    // Read while the kit is still on the track; the drum rack has to take over this very position.
    const auto kitIndex = track (0).pluginList.indexOf (&kit);
    // Occupies the name "Drum Rack" without being placed anywhere, which makes the promoted rack
    // take the next free name, "Drum Rack 2".
    rackOf ({ {} }, "Drum Rack");

    EXPECT_EQ (dawsession::promoteDrumKit (*edit, track (0)), "");

    EXPECT_FALSE (track (0).pluginList.contains (&kit));
    auto* instance = dynamic_cast<te::RackInstance*> (track (0).pluginList[kitIndex]);
    ASSERT_NE (instance, nullptr);
    auto rack = instance->getRackType();
    EXPECT_EQ (rack->getName(), "Drum Rack 2");
    EXPECT_TRUE ((bool) rack->state[storedids::drumRack]);
    EXPECT_EQ (padNotes (*rack), (std::vector<int> { 36, 38, 42 }));

    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 3u);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 1), "Pad 38");
    // A sound's pan becomes the pan of its chain's tail. Note 42 is the third chain, index 2.
    EXPECT_FLOAT_EQ (chains[2].tail->getPan(), 0.5f);
    EXPECT_EQ (dawsession::drumChainIndexForNote (chains, 42), 2);

    for (int c = 0; c < 3; ++c)
    {
        // Each pad chain starts with its key filter, followed by the sampler. Lookups by note
        // depend on the filter being there.
        auto* key = dynamic_cast<te::KeyFilterPlugin*> (chains[(size_t) c].plugins[0]);
        auto* sampler = dynamic_cast<te::SimplerPlugin*> (chains[(size_t) c].plugins[1]);
        ASSERT_NE (key, nullptr);
        ASSERT_NE (sampler, nullptr);
        // Every pad carries the same map of note to choke group, not just the pad that has a
        // group: "42:2" says note 42 is in group 2. Pads in group 0 are left out of it.
        EXPECT_EQ (key->getChokeMap(), "42:2") << c;
        EXPECT_EQ (key->getChokeGroup(), c == 2 ? 2 : 0) << c;
        EXPECT_EQ (sampler->getSampleFile(), home().getChildFile ("pad" + juce::String (key->getNote()) + ".wav"));
        // The pad for note 36, the one not open-ended, gets mode 0 and the others mode 1.
        EXPECT_EQ ((int) sampler->state[te::SimplerPlugin::modeProp()], c == 0 ? 0 : 1) << c;
        EXPECT_NEAR ((double) sampler->state[te::SimplerPlugin::gainDbProp()], -3.0, 1.0e-6) << c;
        EXPECT_EQ ((int) sampler->state[te::SimplerPlugin::rootNoteProp()], key->getNote()) << c;
        // The pad sampler transposes in whole semitones: the kit's fine tune of 0.5 rounds.
        EXPECT_NEAR ((double) sampler->state[te::SimplerPlugin::transposeProp()], c == 1 ? 1.0 : 0.0, 1.0e-6) << c;
    }

    // The snapshot's pad rows read the pads back as the kit had them.
    const auto rows = dawsession::drumPads (track (0));
    ASSERT_EQ (rows.size(), 3);
    const bool openEnded[] = { false, true, true };
    // The middle row reads 1.0 rather than the kit's 0.5, because the rounding to whole semitones
    // has already happened in the pad's sampler.
    const double tunes[] = { 0.0, 1.0, 0.0 };
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ ((bool) rows[c]["open_ended"], openEnded[c]) << c;
        EXPECT_DOUBLE_EQ ((double) rows[c]["tune"], tunes[c]) << c;
        EXPECT_EQ ((int) rows[c]["choke"], c == 2 ? 2 : 0) << c;
    }

    // Promoting again finds the drum rack and changes nothing.
    const auto state = edit->state.createCopy();
    EXPECT_EQ (dawsession::promoteDrumKit (*edit, track (0)), "");
    EXPECT_TRUE (edit->state.isEquivalentTo (state));
}

TEST_F (DawRackModelUngroup, KitsThatCannotBePromotedStayAsTheyWere)
{
    EXPECT_EQ (dawsession::promoteDrumKit (*edit, track (1)), "track has no drum kit to promote");
    // An instrument that is not the engine's sampler gets the same refusal as a track with no
    // instrument.
    auto synth = track (1).pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr), 0);
    EXPECT_EQ (dawsession::promoteDrumKit (*edit, track (1)), "track has no drum kit to promote");
    synth->removeFromParent();

    kitOn (track (1), {});
    EXPECT_EQ (dawsession::promoteDrumKit (*edit, track (1)), "the kit has no pads");

    auto& kit = kitOn (track (0), { 36, 38 });
    const auto missing = home().getChildFile ("gone.wav").getFullPathName();
    // Sound 1 is note 38, since kitOn() adds in list order. Pad 36 keeps its file, so the error
    // has to single out the bad pad by note and path.
    kit.setSoundMedia (1, missing);
    const auto racks = edit->getRackList().getTypes().size();
    const auto list = namesOn (track (0));

    EXPECT_EQ (dawsession::promoteDrumKit (*edit, track (0)), "could not build the pad chain for note 38 (" + missing + ")");
    // The same number of types as before means that no partly built rack stays behind in the edit.
    EXPECT_EQ (edit->getRackList().getTypes().size(), racks);
    EXPECT_TRUE (track (0).pluginList.contains (&kit));
    EXPECT_EQ (namesOn (track (0)), list);
}

TEST_F (DawRackModelUngroup, APadIsFoundByItsChainsFirstKeyFilter)
{
    auto keyFor = [this] (int note)
    {
        auto key = edit->getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
        dynamic_cast<te::KeyFilterPlugin&> (*key).setNote (note);
        return key;
    };

    // Chain 0 answers to 36 and not to 50, its second filter. Chain 1 has no filter but keeps its
    // index, so 38 is found at 2, the first of the two chains that hold it.
    auto rack = rackOf ({ { keyFor (36), keyFor (50) }, { hosted ("Fx") }, { keyFor (38) }, { keyFor (38) } });
    const auto chains = dawrack::deriveChains (*rack);
    const std::pair<int, int> cases[] = { { 36, 0 }, { 50, -1 }, { 38, 2 }, { 40, -1 } };

    for (auto [note, chain] : cases)
        EXPECT_EQ (dawsession::drumChainIndexForNote (chains, note), chain) << note;

    EXPECT_EQ (dawsession::drumChainIndexForNote ({}, 36), -1);
}

TEST_F (DawRackModelUngroup, DeviceTargetsSplitAndJoin)
{
    struct Case { const char* target; bool ok; const char* type; int occ; bool marked; const char* field; const char* joined; };
    // The occurrence is read after "#" and the field after the last dot, so "comp#2.mid.ratio"
    // loses "mid" when joined again. "marked" remembers a written number, which keeps
    // "comp#0.ratio" apart from "comp.ratio". With an empty type or field the split returns false
    // but still fills in the parts.
    const Case cases[] = {
        { "comp.ratio", true, "comp", 0, false, "ratio", "comp.ratio" },
        { "comp#0.ratio", true, "comp", 0, true, "ratio", "comp#0.ratio" },
        { "comp#2.mid.ratio", true, "comp", 2, true, "ratio", "comp#2.ratio" },
        { "#1.ratio", false, "", 1, true, "ratio", "#1.ratio" },
        { "comp.", false, "comp", 0, false, "", "comp." },
    };

    for (const auto& c : cases)
    {
        juce::String type, field;
        int occ = 0;
        bool marked = false;
        EXPECT_EQ (dawsession::splitDeviceTarget (c.target, type, occ, marked, field), c.ok) << c.target;
        EXPECT_EQ (type, c.type) << c.target;
        EXPECT_EQ (occ, c.occ) << c.target;
        EXPECT_EQ (marked, c.marked) << c.target;
        EXPECT_EQ (field, c.field) << c.target;
        EXPECT_EQ (dawsession::joinDeviceTarget (type, occ, marked, field), c.joined) << c.target;
    }

    juce::String untouched = "x";
    int occ = 5;
    bool marked = true;
    // Without a dot there is nothing to split: the call returns false and leaves the type, field
    // and occurrence as the caller had them.
    EXPECT_FALSE (dawsession::splitDeviceTarget ("comp", untouched, occ, marked, untouched));
    EXPECT_EQ (untouched, "x");
    EXPECT_EQ (occ, 5);
    // A number other than 0 is written even when not marked, since dropping it would point the
    // target at the first device of that type.
    EXPECT_EQ (dawsession::joinDeviceTarget ("eq", 3, false, "q"), "eq#3.q");

    const auto chain = juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "eq"}, {"type": "eq"}]})");
    const int occs[] = { 0, 0, 1, 2 };
    // The occurrence is the number of earlier entries of the same type: the last "eq", at index 3,
    // has two before it and gets 2, while "comp" at index 1 gets 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dawsession::nativeOccAt (chain, i), occs[i]) << i;
    // A chain without entries yields 0 for an index that does not exist.
    EXPECT_EQ (dawsession::nativeOccAt (juce::var(), 2), 0);
}
