// Racks as stacks of parallel chains: canonical wiring and layout, structural edits through
// the chain list, chain meta with mute, solo and the level stash, and the tail's pan.

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackNames.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/EditFixture.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;
    using RackConnections = std::vector<te::RackConnection>;

    // Fixture shared by the tests below: one edit from the base fixture and one current rack in
    // it. Tests build chains through the dawrack functions, then derive the chain list again from
    // the rack to see the effect, because a list taken before an edit does not follow it.
    class DawRackModel : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up has to come first, since the next two calls use its engine and its
            // edit.
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);
            freshRack();
        }

        /** Starts the test over on a new, empty rack of the same edit. */
        void freshRack()
        {
            // Only the pointer moves on: the earlier rack stays in the edit's list. That matters
            // to tests that look at the whole list, such as the one on unique names.
            rack = edit->getRackList().addNewRackType();
        }

        /** An ordinary plug-in for a chain (a volume-and-pan plug-in not flagged as a tail). */
        te::Plugin::Ptr member()
        {
            // Without the tail flag deriveChains counts it among a chain's plug-ins, although it
            // is of the same type as a tail.
            return edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
        }

        /** Chains holding `sizes[i]` ordinary plug-ins each, normalised. */
        std::vector<dawrack::Chain> build (std::initializer_list<int> sizes)
        {
            // A size of 0 gives a chain with nothing but its tail, so { 2, 0 } yields two chains
            // and four plug-ins in the rack: two members and two tails.
            for (auto size : sizes)
            {
                // addChain returns the new chain's index, which the inner loop uses to fill that
                // chain; slot -1 appends, so plug-ins stand in the order they were made.
                const auto index = dawrack::addChain (*rack, {});
                for (int i = 0; i < size; ++i)
                    EXPECT_TRUE (dawrack::addPluginToChain (*rack, index, member(), -1));
            }

            return dawrack::deriveChains (*rack);
        }

        static RackConnections straight (te::EditItemID from, te::EditItemID to)
        {
            // An invalid id stands for the rack's own input or output. Pin 0 carries MIDI and pins
            // 1 and 2 the stereo audio, so one link takes three wires. Comparing with this vector
            // also fixes the order of the wires.
            return { { from, 0, to, 0 }, { from, 1, to, 1 }, { from, 2, to, 2 } };
        }

        /** The chains by item id, which survive the plug-in objects an undo makes anew. */
        static std::vector<std::vector<te::EditItemID>> idsOf (const std::vector<dawrack::Chain>& chains)
        {
            std::vector<std::vector<te::EditItemID>> ids;
            for (auto& chain : chains)
            {
                // A row is opened for each chain even if it holds nothing, so the position in the
                // result stays the chain's index. The tail's id goes last, after those of the
                // plug-ins.
                ids.emplace_back();
                for (auto* p : chain.plugins)
                    ids.back().push_back (p->itemID);
                if (chain.tail != nullptr)
                    ids.back().push_back (chain.tail->itemID);
            }
            return ids;
        }

        /** A device-chain plug-in holding entries of the given types. */
        te::Plugin::Ptr nativeNode (const juce::StringArray& types)
        {
            auto node = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
            juce::Array<juce::var> entries;
            for (auto& type : types)
            {
                // The raw new is not a leak: DynamicObject is reference counted, and the juce::var
                // made from it below keeps it alive.
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("type", type);
                entries.add (juce::var (entry));
            }
            auto* chain = new juce::DynamicObject();
            chain->setProperty ("entries", entries);
            // The cast to a reference throws if the cache made some other type, so a wrong node
            // fails the test here and not later on a null pointer.
            dynamic_cast<te::DeviceChainPlugin&> (*node).setChain (juce::var (chain));
            return node;
        }

        /** A hosted plug-in that loads nothing and is known by its name. */
        te::Plugin::Ptr hosted (const juce::String& name)
        {
            auto plugin = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, {});
            // The name is written straight into the state with no undo manager, so it leaves no
            // step in the undo history.
            plugin->state.setProperty (te::IDs::name, name, nullptr);
            return plugin;
        }

        RackConnections wired()    { return rack->getConnections(); }

        void expectAt (te::Plugin* p, float x, float y)
        {
            const auto place = rack->getPluginPosition (p);
            EXPECT_NEAR (place.x, x, 1.0e-5f);
            EXPECT_NEAR (place.y, y, 1.0e-5f);
        }

        float tailDb (int chain)
        {
            // Derives the chains on each call, so the tail is the one now in the rack, and reads
            // the level actually applied, which for a silenced chain differs from what
            // chainVolumeDb reports. The chain must exist and have a tail.
            return dawrack::deriveChains (*rack)[(size_t) chain].tail->getVolumeDb();
        }

        void setMeta (int chain, const juce::Identifier& key, bool value)
        {
            // Makes the meta row if needed and sets the flag outside the undo history. The flag
            // has to be stored before applyMuteSolo runs, as that call brings the tails' levels
            // into line with it.
            dawrack::chainMeta (*rack, chain, true).setProperty (key, value, nullptr);
            dawrack::applyMuteSolo (*rack, dawrack::deriveChains (*rack));
        }

        // Replaced by freshRack, so chains and plug-in pointers taken from the earlier rack must
        // not be used with the new one.
        te::RackType::Ptr rack;
    };
}

TEST_F (DawRackModel, AnEmptyRackIsWiredInputToOutputWithEightMacros)
{
    const auto chains = dawrack::normalize (*rack);

    EXPECT_TRUE (chains.empty());
    // With no chain to carry the signal, the input is wired straight to the output on all three
    // pins. The chain list stays empty all the same: a direct wire is not a chain.
    EXPECT_EQ (wired(), straight ({}, {}));
    EXPECT_EQ (rack->getNumMacroParameters(), 8);
}

TEST_F (DawRackModel, ANewChainComesLastWithItsTailAtTheBottomRow)
{
    // Chain 0 gets a plug-in and a tail, chain 1 only a tail; the new chain should follow them at
    // index 2.
    build ({ 1, 0 });
    const auto index = dawrack::addChain (*rack, "Snare");
    const auto chains = dawrack::deriveChains (*rack);

    ASSERT_EQ (index, 2);
    ASSERT_EQ (chains.size(), 3u);
    auto* tail = chains[2].tail;
    ASSERT_NE (tail, nullptr);
    EXPECT_TRUE (chains[2].plugins.isEmpty());
    // Three chains share the height evenly at 0.1, 0.5 and 0.9. Across, a lone tail sits in the
    // middle at 0.5, while a plug-in and its tail take the two ends, 0.15 and 0.85.
    expectAt (tail, 0.5f, 0.9f);
    expectAt (chains[0].plugins[0], 0.15f, 0.1f);
    expectAt (chains[0].tail, 0.85f, 0.1f);
    expectAt (chains[1].tail, 0.5f, 0.5f);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 2), "Snare");
    EXPECT_EQ (dawrack::chainMetaName (*rack, 1), "");

    // Each comparison adds 0 or 1, so the sums count wires. Three in and three out, each joining
    // equal pin numbers, means MIDI and both audio channels pass through the tail. Wires of the
    // other chains name other ids and are not counted.
    int intoTail = 0, outOfTail = 0;
    for (auto& c : wired())
    {
        intoTail += c.sourceID.isInvalid() && c.destID == tail->itemID && c.sourcePin == c.destPin;
        outOfTail += c.sourceID == tail->itemID && c.destID.isInvalid() && c.sourcePin == c.destPin;
    }
    EXPECT_EQ (intoTail, 3);
    EXPECT_EQ (outOfTail, 3);
}

TEST_F (DawRackModel, NormaliseFlagsOneTailPerChain)
{
    // A plug-in the rack holds but nothing wires becomes a chain of its own, with a tail.
    auto loose = member();
    // The last argument turns off automatic wiring, so the plug-in is in the rack with no
    // connection at all.
    ASSERT_TRUE (rack->addPlugin (loose, { 0.2f, 0.2f }, false));

    const auto chains = dawrack::normalize (*rack);

    ASSERT_EQ (chains.size(), 1u);
    ASSERT_EQ (chains[0].plugins.size(), 1);
    EXPECT_EQ (chains[0].plugins[0], loose.get());
    ASSERT_NE (chains[0].tail, nullptr);
    EXPECT_TRUE ((bool) chains[0].tail->state[storedids::chainTail]);
    // Deriving only reads the rack, so agreement here shows that normalize returned what it really
    // left in the rack.
    EXPECT_EQ (dawrack::deriveChains (*rack), chains);
    // A normalised rack stays as it is, and normalising it again records nothing to undo.
    edit->getUndoManager().clearUndoHistory();
    const auto state = rack->state.createCopy();
    EXPECT_EQ (dawrack::normalize (*rack), chains);
    EXPECT_TRUE (rack->state.isEquivalentTo (state));
    // This tells something only because the history was emptied after the first normalisation,
    // which did change the rack.
    EXPECT_FALSE (edit->getUndoManager().canUndo());
    // The loose plug-in and its one tail: the second pass has not added another.
    EXPECT_EQ (rack->getPlugins().size(), 2);
}

TEST_F (DawRackModel, MovingAPluginInsertsItAtTheSlotCountedAfterRemoval)
{
    // The target slot is an index into the chain once the plug-in has been lifted out. Moving 0 to
    // slot 5 leaves { 1, 2 }, and 5 is past the end, so it lands last: { 1, 2, 0 }. Slot -1 also
    // means the end. Moving 3 to slot 1 of chain 0 gives { 0, 3, 1, 2 } and leaves chain 1 empty
    // but still there.
    struct Case { int fromChain, fromSlot, toChain, toSlot; bool done; std::vector<int> first, second; };
    // Plug-ins are numbered by their place before the move: chain 0 holds 0, 1, 2; chain 1 holds 3.
    const Case cases[] = {
        { 0, 0, 0, 5, true, { 1, 2, 0 }, { 3 } },
        { 0, 2, 0, 0, true, { 2, 0, 1 }, { 3 } },
        { 0, 1, 0, -1, true, { 0, 2, 1 }, { 3 } },
        { 0, 1, 1, 0, true, { 0, 2 }, { 1, 3 } },
        { 1, 0, 0, 1, true, { 0, 3, 1, 2 }, {} },
        { 0, 3, 1, 0, false, { 0, 1, 2 }, { 3 } },    // the tail's slot is no plug-in slot
        { 0, -1, 1, 0, false, { 0, 1, 2 }, { 3 } },
        { 2, 0, 0, 0, false, { 0, 1, 2 }, { 3 } },
        { 0, 0, -1, 0, false, { 0, 1, 2 }, { 3 } },
    };

    for (const auto& c : cases)
    {
        freshRack();
        const auto before = build ({ 3, 1 });
        // Holds the plug-ins in their original order, so indexOf turns a pointer found after the
        // move back into its number in the table.
        const juce::Array<te::Plugin*> numbered { before[0].plugins[0], before[0].plugins[1], before[0].plugins[2], before[1].plugins[0] };

        EXPECT_EQ (dawrack::movePlugin (*rack, c.fromChain, c.fromSlot, c.toChain, c.toSlot), c.done);

        const auto after = dawrack::deriveChains (*rack);
        ASSERT_EQ (after.size(), 2u);
        for (int k = 0; k < 2; ++k)
        {
            std::vector<int> got;
            for (auto* p : after[(size_t) k].plugins)
                got.push_back (numbered.indexOf (p));
            EXPECT_EQ (got, k == 0 ? c.first : c.second) << c.fromChain << ":" << c.fromSlot << " -> " << c.toChain << ":" << c.toSlot;
            // A move carries the plug-in only; both chains keep their own tails, even the one that
            // is emptied.
            EXPECT_EQ (after[(size_t) k].tail, before[(size_t) k].tail);
        }
    }
}

TEST_F (DawRackModel, RefusedPluginsLeaveTheRackAsTheRefusalFoundIt)
{
    // Not allowed in racks: refused before anything changes.
    auto other = edit->getRackList().addNewRackType();
    // An instance of a second rack serves as the forbidden plug-in.
    auto instance = edit->getPluginCache().createNewPlugin (te::RackInstance::create (*other));
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, 0, instance, 0));
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, 0, nullptr, 0));
    // Normalising would have wired input to output and made eight macros, so no wires and no
    // macros prove the refusal came before that step.
    EXPECT_TRUE (wired().empty());
    EXPECT_EQ (rack->getNumMacroParameters(), 0);

    // A chain that does not exist: refused after the rack is normalised.
    build ({ 1 });
    const auto plugins = rack->getPlugins().size();
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, 1, member(), 0));
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, -1, member(), 0));
    // The chain has one plug-in in slot 0. Slot 1 would be its tail, which cannot be removed as if
    // it were a member.
    EXPECT_FALSE (dawrack::removePluginFromChain (*rack, 0, 1));
    EXPECT_FALSE (dawrack::removeChain (*rack, 1));
    EXPECT_EQ (rack->getPlugins().size(), plugins);
    EXPECT_EQ (dawrack::deriveChains (*rack).size(), 1u);
}

TEST_F (DawRackModel, EveryStructuralEditUndoesInOneStep)
{
    using Change = std::function<void (te::RackType&, std::vector<dawrack::Chain>&)>;
    // Each change fits the rack built below: chain 0 holds two plug-ins, so slots 0 and 1 can be
    // moved or removed, and chain 1 is empty and can receive one.
    const std::pair<const char*, Change> cases[] = {
        { "add chain", [] (auto& r, auto&) { dawrack::addChain (r, "New"); } },
        { "remove chain", [] (auto& r, auto&) { dawrack::removeChain (r, 0); } },
        { "add plug-in", [this] (auto& r, auto&) { dawrack::addPluginToChain (r, 1, member(), 0); } },
        { "remove plug-in", [] (auto& r, auto&) { dawrack::removePluginFromChain (r, 0, 1); } },
        { "move plug-in", [] (auto& r, auto&) { dawrack::movePlugin (r, 0, 0, 1, 0); } },
    };

    for (const auto& [name, change] : cases)
    {
        freshRack();
        auto chains = build ({ 2, 0 });
        const auto before = idsOf (chains);
        const auto state = rack->state.createCopy();
        // Closes the step that holds the building of the rack; without it the undo below would
        // take back the building as well.
        edit->getUndoManager().beginNewTransaction();

        change (*rack, chains);
        // Makes sure the edit did something, as an edit that was refused would pass the undo
        // checks for nothing.
        EXPECT_FALSE (rack->state.isEquivalentTo (state)) << name;

        edit->getUndoManager().undo();
        EXPECT_TRUE (rack->state.isEquivalentTo (state)) << name;
        EXPECT_EQ (idsOf (dawrack::deriveChains (*rack)), before) << name;
    }
}

TEST_F (DawRackModel, TakingOutOfARackRemovesItsWiresThenThePlugIn)
{
    const auto chains = build ({ 2 });
    auto* middle = chains[0].plugins[1];
    // Keeps the plug-in alive once the rack lets go of it, because its itemID is still read below.
    te::Plugin::Ptr keep (middle);

    dawrack::takeOutOfRack (*middle);

    EXPECT_FALSE (rack->getPlugins().contains (middle));
    // What remains is the first plug-in and the chain's tail.
    EXPECT_EQ (rack->getPlugins().size(), 2);
    for (auto& c : wired())
        EXPECT_TRUE (c.sourceID != middle->itemID && c.destID != middle->itemID);
    int places = 0;
    // In the rack's state each plug-in sits inside a PLUGININSTANCE child that also holds its
    // position, so a place could outlive its plug-in; counting these children finds one that did.
    for (auto child : rack->state)
        places += child.hasType (te::IDs::PLUGININSTANCE);
    EXPECT_EQ (places, 2);   // no empty place is left behind
}

TEST_F (DawRackModel, MuteAndSoloSilenceChainsAndUnmutingRestoresTheirLevels)
{
    build ({ 0, 0, 0 });
    const float levels[] = { -3.0f, -6.0f, -9.0f };
    for (int i = 0; i < 3; ++i)
        dawrack::setChainVolumeDb (*rack, dawrack::deriveChains (*rack), i, levels[i]);

    // Solo leaves its own chain at -6 dB and takes the others down to -100 dB, the level used for
    // silence.
    setMeta (1, storedids::chainSolo, true);
    EXPECT_NEAR (tailDb (0), -100.0f, 0.01f);
    EXPECT_NEAR (tailDb (1), -6.0f, 0.01f);
    EXPECT_NEAR (tailDb (2), -100.0f, 0.01f);

    // Mute wins over solo on the same chain, while the solo flag still silences the other two. So
    // all three tails are at -100 dB, yet chainVolumeDb goes on giving the levels that were set.
    setMeta (1, storedids::chainMute, true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (tailDb (i), -100.0f, 0.01f) << i;
        EXPECT_NEAR (dawrack::chainVolumeDb (*rack, dawrack::deriveChains (*rack), i), levels[i], 0.01f) << i;
    }

    // Chain 1 is still soloed, so only its own level comes back; chain 0 has to wait until the
    // solo ends.
    setMeta (1, storedids::chainMute, false);
    EXPECT_NEAR (tailDb (1), -6.0f, 0.01f);
    EXPECT_NEAR (tailDb (0), -100.0f, 0.01f);

    setMeta (1, storedids::chainSolo, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (tailDb (i), levels[i], 0.01f) << i;
}

TEST_F (DawRackModel, ALevelSetWhileMutedIsHeardWhenUnmuted)
{
    build ({ 1 });
    setMeta (0, storedids::chainMute, true);

    // With the chain muted, the new level goes to the stash and the tail is left silent, so moving
    // a fader cannot break the mute.
    dawrack::setChainVolumeDb (*rack, dawrack::deriveChains (*rack), 0, -6.0f);
    EXPECT_NEAR (tailDb (0), -100.0f, 0.01f);
    EXPECT_NEAR (dawrack::chainVolumeDb (*rack, dawrack::deriveChains (*rack), 0), -6.0f, 0.01f);

    setMeta (0, storedids::chainMute, false);
    EXPECT_NEAR (tailDb (0), -6.0f, 0.01f);
    // Once the level is back on the tail the stash must no longer count as in use, or a later read
    // could take the old stashed value for the current one.
    EXPECT_FALSE ((bool) dawrack::chainMeta (*rack, 0, false)[storedids::chainStashed]);
}

TEST_F (DawRackModel, PanIsClampedAndSnappedToTheCentre)
{
    // Values up to and including 0.005 from the centre become exactly 0: -0.005 snaps, 0.006
    // stays. Values beyond the range end at 1 or -1.
    const std::pair<float, float> cases[] = { { 0.004f, 0.0f }, { -0.005f, 0.0f }, { 1.7f, 1.0f }, { -3.0f, -1.0f },
                                              { 0.006f, 0.006f }, { -0.25f, -0.25f } };
    const auto chains = build ({ 0 });
    auto* tail = chains[0].tail;

    for (auto [asked, stored] : cases)
    {
        dawrack::setChainPan (chains, 0, asked);
        // Checks both the stored property and the live parameter, since either could lag behind
        // the other.
        EXPECT_FLOAT_EQ ((float) tail->state[te::IDs::volumePan], stored) << asked;
        EXPECT_FLOAT_EQ (tail->getPan(), stored) << asked;
    }

    dawrack::setChainPan (chains, 1, 0.5f);   // no such chain: nothing happens
    // Still the value of the last case in the table, so the call for chain 1 did not fall back on
    // chain 0.
    EXPECT_FLOAT_EQ (tail->getPan(), -0.25f);
}

TEST_F (DawRackModel, RemovingAChainDropsItsMetaSoTheNextNameMovesUp)
{
    build ({ 1, 2 });
    // Meta rows are matched to chains by position alone. If removing a chain left its row behind,
    // the next chain would take on the name "Kick".
    dawrack::chainMeta (*rack, 0, true).setProperty (storedids::chainName, "Kick", nullptr);
    dawrack::chainMeta (*rack, 1, true).setProperty (storedids::chainName, "Snare", nullptr);

    ASSERT_TRUE (dawrack::removeChain (*rack, 0));

    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 1u);
    EXPECT_EQ (chains[0].plugins.size(), 2);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "Snare");
    // Five plug-ins before, counting tails; the first chain took its plug-in and its tail with it,
    // leaving two plug-ins and one tail.
    EXPECT_EQ (rack->getPlugins().size(), 3);
}

TEST_F (DawRackModel, MetaIsOnlyMadeWhenAsked)
{
    // All the calls up to the comparison must leave the rack's state as it is, including the one
    // with a negative index that asks for a row to be made.
    const auto state = rack->state.createCopy();

    EXPECT_FALSE (dawrack::chainMeta (*rack, 0, false).isValid());
    EXPECT_FALSE (dawrack::chainMeta (*rack, -1, true).isValid());
    EXPECT_EQ (dawrack::chainMetaName (*rack, 2), "");
    EXPECT_FALSE (dawrack::chainMuted (*rack, -1));
    EXPECT_FALSE (dawrack::chainSoloed (*rack, -1));
    EXPECT_TRUE (rack->state.isEquivalentTo (state));

    auto row = dawrack::chainMeta (*rack, 2, true);
    EXPECT_TRUE (row.hasType (storedids::chain));
    // Asking for row 2 also makes rows 0 and 1, because a row's place in the list is what ties it
    // to its chain.
    EXPECT_EQ (rack->state.getChildWithName (storedids::qorChains).getNumChildren(), 3);
    EXPECT_EQ (dawrack::chainMeta (*rack, 2, false), row);
}

TEST_F (DawRackModel, ChainsComeInTheOrderOfTheirTailsAndStopAtSplits)
{
    std::vector<te::Plugin::Ptr> p;
    for (int i = 0; i < 4; ++i)
    {
        p.push_back (member());
        ASSERT_TRUE (rack->addPlugin (p.back(), {}, false));
    }

    // Input feeds 0 and 3; 0 splits into 1 and 2; 3 goes to the output.
    rack->addConnection ({}, 1, p[3]->itemID, 1);
    // The wire to 3 was added before this one, yet 3 comes last in the result, so the order of
    // chains does not follow the order of the wires. Only pin 1 is used: a chain is found without
    // the full set of three wires.
    rack->addConnection ({}, 1, p[0]->itemID, 1);
    rack->addConnection (p[0]->itemID, 1, p[1]->itemID, 1);
    rack->addConnection (p[0]->itemID, 1, p[2]->itemID, 1);
    rack->addConnection (p[3]->itemID, 1, {}, 1);
    // A direct wire from input to output, as in an empty rack, adds no chain.
    rack->addConnection ({}, 1, {}, 1);

    const auto chains = dawrack::deriveChains (*rack);
    // The split ends the chain of 0, and each branch starts its own. No plug-in is flagged as a
    // tail, so the tails stay null.
    const std::vector<dawrack::Chain> expected { { { p[0].get() } }, { { p[1].get() } }, { { p[2].get() } }, { { p[3].get() } } };
    EXPECT_EQ (chains, expected);
}

TEST_F (DawRackModel, RackNamesAreMadeUniqueInTheEdit)
{
    // The asked name is trimmed, and an empty one becomes "Rack". If another rack has the name,
    // the first free number from 2 upwards is added: with "Bass" and "Bass 2" taken, " Bass "
    // becomes "Bass 3". Case counts, so "bass" does not clash with "Bass".
    struct Case { std::vector<juce::String> others; juce::String asked, expected; };
    const Case cases[] = {
        { { "Bass" }, "Bass", "Bass 2" },
        { { "Bass", "Bass 2" }, " Bass ", "Bass 3" },
        { { "bass" }, "Bass", "Bass" },
        { {}, "", "Rack" },
        { { "Rack" }, "", "Rack 2" },
    };

    for (const auto& c : cases)
    {
        // Racks of earlier cases would count as names in use, so the list is emptied before each
        // case.
        for (auto* type : edit->getRackList().getTypes())
            edit->getRackList().removeRackType (type);

        for (auto& name : c.others)
            edit->getRackList().addNewRackType()->setName (name);

        freshRack();
        // The rack is itself in the edit's list under this name, and must not count as a clash
        // with itself.
        rack->setName (c.asked);
        dawrack::uniquifyRackName (*edit, *rack);
        EXPECT_EQ (rack->getName(), c.expected) << c.asked;
    }
}

TEST_F (DawRackModel, AChainWithoutANativeNodeIsKnownByItsIndex)
{
    rack->setName ("Drums");
    const auto chains = build ({ 1, 0, 2, 1 });

    // The index in the id counts from 0, unlike the number in a default chain name.
    EXPECT_EQ (dawrack::chainNodeId (*rack, chains[3], 3), "rack:Drums#i3");
    EXPECT_EQ (dawrack::chainNodeId (*rack, chains[0], 0), "rack:Drums#i0");
}

TEST_F (DawRackModel, ChainsAreNamedByWhatTheyHoldUnlessTheUserNamedThem)
{
    // Chain 0: a device chain (a compressor, a blank and an untyped entry) then a hosted
    // plug-in; chain 1: nothing; chain 2: named by the user.
    build ({ 0, 0, 0 });
    // The entry "comp" reads as its label, "Compressor", and the blank and empty types are passed
    // over, leaving no stray separator before "Verb".
    ASSERT_TRUE (dawrack::addPluginToChain (*rack, 0, nativeNode ({ "comp", " ", "" }), -1));
    ASSERT_TRUE (dawrack::addPluginToChain (*rack, 0, hosted ("Verb"), -1));
    ASSERT_TRUE (dawrack::addPluginToChain (*rack, 2, hosted ("Dist"), -1));
    dawrack::chainMeta (*rack, 2, true).setProperty (storedids::chainName, "Grit", nullptr);
    const auto chains = dawrack::deriveChains (*rack);

    EXPECT_EQ (dawrack::chainAutoName (chains[0]), "Compressor | Verb");
    EXPECT_EQ (dawrack::chainName (*rack, chains[0], 0), "Compressor | Verb");
    // With nothing to name it by, the chain gets its number counted from 1, so index 1 reads
    // "Chain 2".
    EXPECT_EQ (dawrack::chainName (*rack, chains[1], 1), "Chain 2");
    EXPECT_EQ (dawrack::chainName (*rack, chains[2], 2), "Grit");
    // The automatic name ignores the user's; only chainName puts "Grit" first.
    EXPECT_EQ (dawrack::chainAutoName (chains[2]), "Dist");

    freshRack();
    const auto empty = build ({ 0 });
    EXPECT_EQ (dawrack::chainName (*rack, empty[0], 0), "Chain 1");
}

TEST_F (DawRackModel, DeviceTypesReadAsTheirLabels)
{
    // A type with no label of its own comes back unchanged. The lookup is by exact type: "width"
    // gives "Imager", but "imager" is no known type and stays as it is, and so does "Comp" with
    // its capital.
    const std::pair<const char*, const char*> cases[] = {
        { "comp", "Compressor" }, { "width", "Imager" }, { "imager", "imager" }, { "duck", "Duck" },
        { "mb_sat", "Multiband Saturation" }, { "return_convolution", "IR Reverb" }, { "clip", "Clipper" },
        { "arp", "Arpeggiator" }, { "return_delay", "Delay" }, { "Comp", "Comp" }, { "", "" },
    };

    for (auto [type, label] : cases)
        EXPECT_EQ (deviceLabel (type), label) << type;
}

TEST_F (DawRackModel, ChainNodeIdsNameTheNativeNodeOrTheIndex)
{
    rack->setName ("Drums");
    build ({ 1, 0, 2, 1 });
    // Puts a native node into the empty chain 1, the only chain here that gets one.
    auto* node = dawrack::ensureChainNativeNode (*rack, 1, 0);
    ASSERT_NE (node, nullptr);
    const auto chains = dawrack::deriveChains (*rack);

    EXPECT_EQ (dawrack::chainNodeId (*rack, chains[3], 3), "rack:Drums#i3");
    // With a native node the id is built on that node's item id instead of the chain's position.
    EXPECT_EQ (dawrack::chainNodeId (*rack, chains[1], 1), "rack:Drums#" + node->itemID.toString());
    EXPECT_EQ (dawrack::chainNodeId (*rack, 1), dawrack::chainNodeId (*rack, chains[1], 1));
    EXPECT_EQ (dawrack::chainNodeId (*rack, 0), "rack:Drums#i0");
    // An index with no chain behind it is not an error: it is written into the id as given,
    // negative ones included.
    EXPECT_EQ (dawrack::chainNodeId (*rack, 7), "rack:Drums#i7");
    EXPECT_EQ (dawrack::chainNodeId (*rack, -1), "rack:Drums#i-1");
}

TEST_F (DawRackModel, ANativeNodeIsMadeOnlyWhenTheChainHasNone)
{
    build ({ 2, 0 });
    const auto before = rack->getPlugins().size();

    // Slot 1 places the new node between the two plug-ins already there.
    auto* node = dawrack::ensureChainNativeNode (*rack, 0, 1);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getPluginType(), juce::String (te::DeviceChainPlugin::xmlTypeName));
    EXPECT_EQ (dawrack::deriveChains (*rack)[0].plugins.indexOf (node), 1);
    EXPECT_EQ (dawrack::chainNativeNode (dawrack::deriveChains (*rack)[0]), node);
    EXPECT_EQ (rack->getPlugins().size(), before + 1);

    // The slot applies only to a node being made: the existing one is returned and stays in slot
    // 1, though slot 0 is asked for.
    EXPECT_EQ (dawrack::ensureChainNativeNode (*rack, 0, 0), node);
    EXPECT_EQ (rack->getPlugins().size(), before + 1);

    EXPECT_EQ (dawrack::ensureChainNativeNode (*rack, 2, 0), nullptr);
    EXPECT_EQ (dawrack::ensureChainNativeNode (*rack, -1, 0), nullptr);
    // Looking for the node does not make one; only ensureChainNativeNode does.
    EXPECT_EQ (dawrack::chainNativeNode (dawrack::deriveChains (*rack)[1]), nullptr);
    EXPECT_EQ (rack->getPlugins().size(), before + 1);

    // The node is made inside the caller's step: one undo takes it away again.
    edit->getUndoManager().beginNewTransaction();
    ASSERT_NE (dawrack::ensureChainNativeNode (*rack, 1, -1), nullptr);
    edit->getUndoManager().undo();
    EXPECT_EQ (dawrack::chainNativeNode (dawrack::deriveChains (*rack)[1]), nullptr);
}

TEST_F (DawRackModel, ATargetIsCarriedWhenItsOccurrenceOfTheTypeExists)
{
    auto node = nativeNode ({ "comp", "eq", "comp" });
    auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*node);
    // The number after # counts entries of the same type from 0, not places in the chain: the
    // third entry is comp#1, and there is no comp#2. Without a number the first one is meant. A
    // missing type or a negative number matches nothing.
    const std::pair<const char*, bool> cases[] = {
        { "comp#1.ratio", true }, { "comp#2.ratio", false }, { "comp.ratio", true }, { "comp#0.ratio", true },
        { "eq.gain_db", true }, { "eq#1.gain_db", false }, { "gate.threshold_db", false },
        { "#1.ratio", false }, { "comp#-1.ratio", false }, { "", false },
    };

    for (auto [target, carried] : cases)
        EXPECT_EQ (dawrack::chainCarriesTarget (chain, target), carried) << target;
}

TEST_F (DawRackModel, TheLevelIsReadFromTheFlaggedTailOrTheStash)
{
    // An unflagged volume plug-in at the end of a chain is a member, not a tail.
    auto loose = member();
    ASSERT_TRUE (rack->addPlugin (loose, {}, false));
    dynamic_cast<te::VolumeAndPanPlugin&> (*loose).setVolumeDb (-12.0f);
    auto raw = dawrack::deriveChains (*rack);
    ASSERT_EQ (raw.size(), 1u);
    EXPECT_EQ (raw[0].tail, nullptr);
    // Reads 0 dB, not the -12 dB of the loose plug-in: without a flagged tail the chain has no
    // level of its own.
    EXPECT_EQ (dawrack::chainVolumeDb (*rack, raw, 0), 0.0f);

    // Now the chain gets a flagged tail, so a level can be set on it.
    auto chains = dawrack::normalize (*rack);
    dawrack::setChainVolumeDb (*rack, chains, 0, -4.5f);
    EXPECT_NEAR (dawrack::chainVolumeDb (*rack, chains, 0), -4.5f, 0.01f);
    EXPECT_EQ (dawrack::chainVolumeDb (*rack, chains, 1), 0.0f);
    EXPECT_EQ (dawrack::chainVolumeDb (*rack, chains, -1), 0.0f);

    setMeta (0, storedids::chainMute, true);
    // The tail is silent, while the level asked for is kept in the chain's meta, where
    // chainVolumeDb finds it.
    EXPECT_NEAR (chains[0].tail->getVolumeDb(), -100.0f, 0.01f);
    EXPECT_NEAR (dawrack::chainVolumeDb (*rack, chains, 0), -4.5f, 0.01f);
    EXPECT_NEAR ((float) dawrack::chainMeta (*rack, 0, false)[storedids::chainStashDb], -4.5f, 0.01f);
}

TEST_F (DawRackModel, MacroTargetsListMappingsInPluginAndParameterOrder)
{
    auto chains = build ({ 0 });
    auto synth = edit->getPluginCache().createNewPlugin (te::FourOscPlugin::xmlTypeName, {});
    ASSERT_TRUE (dawrack::addPluginToChain (*rack, 0, synth, 0));
    // The earlier list was taken before the synth went in, so it is derived again.
    chains = dawrack::deriveChains (*rack);
    auto macro = rack->getMacroParameters()[2];
    ASSERT_NE (macro, nullptr);

    // assignTo takes a depth and then an offset, so the parameter runs from the offset to offset
    // plus depth: 0.5 and 0.25 give 0.25 to 0.75. Parameter 3 is mapped before parameter 1 so that
    // the order of mapping differs from the order expected back.
    ASSERT_TRUE (macro->assignTo (*synth->getAutomatableParameter (3), 0.5f, 0.25f));
    ASSERT_TRUE (macro->assignTo (*synth->getAutomatableParameter (1), 0.25f, 0.5f));
    ASSERT_TRUE (macro->assignTo (*chains[0].tail->getAutomatableParameter (0), 1.0f, 0.0f));

    const auto targets = dawrack::macroTargets (*rack, 2);
    const auto synthIndex = rack->getPlugins().indexOf (synth.get());
    const auto tailIndex = rack->getPlugins().indexOf (chains[0].tail);
    ASSERT_EQ (targets.size(), 3u);

    struct Want { int plugin, param; float lo, hi; };
    std::vector<Want> want { { synthIndex, 1, 0.5f, 0.75f }, { synthIndex, 3, 0.25f, 0.75f }, { tailIndex, 0, 0.0f, 1.0f } };
    // Sorted by plug-in index and then parameter, so the test need not assume whether the synth or
    // the tail comes first in the rack.
    std::sort (want.begin(), want.end(), [] (auto& a, auto& b) { return a.plugin != b.plugin ? a.plugin < b.plugin : a.param < b.param; });

    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ (targets[i].pluginIndex, want[i].plugin) << i;
        EXPECT_EQ (targets[i].paramIndex, want[i].param) << i;
        EXPECT_FLOAT_EQ (targets[i].lo, want[i].lo) << i;
        EXPECT_FLOAT_EQ (targets[i].hi, want[i].hi) << i;
        auto* plugin = rack->getPlugins()[want[i].plugin];
        EXPECT_EQ (targets[i].pluginName, plugin->getName());
        EXPECT_EQ (targets[i].paramId, plugin->getAutomatableParameter (want[i].param)->paramID);
        EXPECT_EQ (targets[i].paramName, plugin->getAutomatableParameter (want[i].param)->getParameterName());
    }

    // Macro 0 exists but maps nothing; 8 and -1 lie outside the eight macros. Both cases give an
    // empty list.
    EXPECT_TRUE (dawrack::macroTargets (*rack, 0).empty());
    EXPECT_TRUE (dawrack::macroTargets (*rack, 8).empty());
    EXPECT_TRUE (dawrack::macroTargets (*rack, -1).empty());
}

TEST_F (DawRackModel, UnmappingLeavesAHostedParameterWhereTheMacroHeldIt)
{
    build ({ 0 });
    auto synth = edit->getPluginCache().createNewPlugin (te::FourOscPlugin::xmlTypeName, {});
    ASSERT_TRUE (dawrack::addPluginToChain (*rack, 0, synth, 0));
    auto param = synth->getAutomatableParameter (1);
    auto macro = rack->getMacroParameters()[0];
    const auto range = param->getValueRange();

    // Puts the parameter's own value at the bottom of its range, so whatever it reads above that
    // later comes from the macro.
    param->setParameter (range.getStart(), juce::sendNotification);
    ASSERT_TRUE (macro->assignTo (*param, 0.5f, 0.2f));
    // The macro now adds 0.6 x 0.5 + 0.2 = 0.5 on the normalised scale.
    macro->setParameter (0.6f, juce::sendNotification);
    const auto held = param->getCurrentValue();
    ASSERT_GT (held, range.getStart());

    // Starts a new step, so the undo at the end takes back the unmapping and not the mapping
    // before it.
    edit->getUndoManager().beginNewTransaction();
    EXPECT_TRUE (dawrack::unmapMacro (*rack, 0, *synth, 1));
    EXPECT_FALSE (macro->isAssignedTo (*param));
    EXPECT_NEAR (param->getCurrentValue(), held, 1.0e-4f);
    // The base value is the parameter's own, without the macro. It must take over the held value,
    // or the parameter would drop back to the bottom of its range when the macro lets go.
    EXPECT_NEAR (param->getCurrentBaseValue(), held, 1.0e-4f);

    EXPECT_FALSE (dawrack::unmapMacro (*rack, 0, *synth, 1));   // nothing left to remove
    // There is no macro 9, and the next call names no parameter; both are refused with false.
    EXPECT_FALSE (dawrack::unmapMacro (*rack, 9, *synth, 1));
    EXPECT_FALSE (dawrack::unmapMacro (*rack, 0, *synth, -1));

    // One undo takes back both the unmapping and the held value.
    edit->getUndoManager().undo();
    EXPECT_NEAR (param->getCurrentBaseValue(), range.getStart(), 1.0e-4f);
}
