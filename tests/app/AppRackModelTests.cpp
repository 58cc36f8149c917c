// Racks as stacks of parallel chains: canonical wiring and layout, structural edits through
// the chain list, chain meta with mute, solo and the level stash, and the tail's pan.

#include "daw/app/StoredIds.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackNames.h"

#include "engine/model/PluginCache.h"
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

    // Gives each test an edit with one empty rack, and helpers that change it through dawrack and
    // read the result back. Chains are derived from the rack's wiring rather than kept here, so
    // helpers derive them anew whenever they need them.
    class AppRackModel : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            // The base class must run first, because freshRack needs the edit it makes.
            qtest::EditTest::SetUp();
            freshRack();
        }

        /** Starts the test over on a new, empty rack of the same edit. */
        void freshRack()
        {
            // Only the member is pointed at the new rack; earlier racks stay in the edit's list,
            // which matters to tests that look at every rack.
            rack = edit->getRackList().addNewRackType();
        }

        /** An ordinary plug-in for a chain (a volume-and-pan plug-in not flagged as a tail). */
        te::Plugin::Ptr member()
        {
            return edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
        }

        /** Chains holding `sizes[i]` ordinary plug-ins each, normalised. */
        std::vector<dawrack::Chain> build (std::initializer_list<int> sizes)
        {
            // Each chain also gets a tail, so { 3, 1 } puts six plug-ins in the rack: four
            // ordinary ones and two tails. The slot of -1 appends, which keeps them in the order
            // they were made.
            for (auto size : sizes)
            {
                const auto index = dawrack::addChain (*rack, {});
                for (int i = 0; i < size; ++i)
                    EXPECT_TRUE (dawrack::addPluginToChain (*rack, index, member(), -1));
            }

            // Derived only after the last insertion, because the list holds plain plug-in pointers
            // and would not show later edits.
            return dawrack::deriveChains (*rack);
        }

        // The three wires of an uncrossed link: pin 0 carries MIDI, pins 1 and 2 the audio
        // channels. An invalid id stands for the rack's own input as a source and its output as a
        // destination.
        static RackConnections straight (te::EditItemID from, te::EditItemID to)
        {
            return { { from, 0, to, 0 }, { from, 1, to, 1 }, { from, 2, to, 2 } };
        }

        /** The chains by item id, which survive the plug-in objects an undo makes anew. */
        static std::vector<std::vector<te::EditItemID>> idsOf (const std::vector<dawrack::Chain>& chains)
        {
            std::vector<std::vector<te::EditItemID>> ids;
            for (auto& chain : chains)
            {
                ids.emplace_back();
                for (auto* p : chain)
                    ids.back().push_back (p->itemID);
            }
            return ids;
        }

        // Comparing this list with another also compares the order of the wires.
        RackConnections wired()    { return rack->getConnections(); }

        // Positions are fractions of the rack's area, so 0.5 is the middle in either direction.
        void expectAt (te::Plugin* p, float x, float y)
        {
            const auto place = rack->getPluginPosition (p);
            EXPECT_NEAR (place.x, x, 1.0e-5f);
            EXPECT_NEAR (place.y, y, 1.0e-5f);
        }

        // Reads the level the tail really plays at, which for a silenced chain differs from the
        // level chainVolumeDb reports. The chain must exist and have a tail, as neither is
        // checked.
        float tailDb (int chain)
        {
            return dawrack::chainTail (dawrack::deriveChains (*rack)[(size_t) chain])->getVolumeDb();
        }

        // Storing the flag alone changes no level; applyMuteSolo then carries it over to the
        // tails. The property is set without an undo manager, so that write can't be undone.
        void setMeta (int chain, const juce::Identifier& key, bool value)
        {
            dawrack::chainMeta (*rack, chain, true).setProperty (key, value, nullptr);
            dawrack::applyMuteSolo (*rack, dawrack::deriveChains (*rack));
        }

        te::RackType::Ptr rack;
    };
}

TEST_F (AppRackModel, AnEmptyRackIsWiredInputToOutputWithEightMacros)
{
    // A new rack has no wires and no macros until it is normalised. With no chain to carry the
    // signal, input is wired straight to output.
    const auto chains = dawrack::normalize (*rack);

    EXPECT_TRUE (chains.empty());
    EXPECT_EQ (wired(), straight ({}, {}));
    EXPECT_EQ (rack->getNumMacroParameters(), 8);
}

TEST_F (AppRackModel, ANewChainComesLastWithItsTailAtTheBottomRow)
{
    // Chain 0 has a plug-in and a tail, chain 1 only a tail, so the new chain must get index 2.
    build ({ 1, 0 });
    const auto index = dawrack::addChain (*rack, "Snare");
    const auto chains = dawrack::deriveChains (*rack);

    ASSERT_EQ (index, 2);
    ASSERT_EQ (chains.size(), 3u);
    auto* tail = dawrack::chainTail (chains[2]);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (chains[2].size(), 1);
    // Three chains share the height from 0.1 to 0.9, giving rows at 0.1, 0.5 and 0.9. Within a row
    // two plug-ins sit at 0.15 and 0.85, while one alone is centred at 0.5.
    expectAt (tail, 0.5f, 0.9f);
    expectAt (chains[0][0], 0.15f, 0.1f);
    expectAt (chains[0][1], 0.85f, 0.1f);
    expectAt (chains[1][0], 0.5f, 0.5f);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 2), "Snare");
    EXPECT_EQ (dawrack::chainMetaName (*rack, 1), "");

    // Each comparison adds 0 or 1, and only wires joining equal pins count. Three on each side
    // means that MIDI and both audio channels pass through uncrossed.
    int intoTail = 0, outOfTail = 0;
    for (auto& c : wired())
    {
        intoTail += c.sourceID.isInvalid() && c.destID == tail->itemID && c.sourcePin == c.destPin;
        outOfTail += c.sourceID == tail->itemID && c.destID.isInvalid() && c.sourcePin == c.destPin;
    }
    EXPECT_EQ (intoTail, 3);
    EXPECT_EQ (outOfTail, 3);
}

TEST_F (AppRackModel, NormaliseFlagsOneTailPerChain)
{
    // A plug-in the rack holds but nothing wires becomes a chain of its own, with a tail.
    auto loose = member();
    // The last argument turns off automatic wiring, so the plug-in really starts loose.
    ASSERT_TRUE (rack->addPlugin (loose, { 0.2f, 0.2f }, false));

    const auto chains = dawrack::normalize (*rack);

    ASSERT_EQ (chains.size(), 1u);
    ASSERT_EQ (chains[0].size(), 2);
    EXPECT_EQ (chains[0][0], loose.get());
    ASSERT_NE (dawrack::chainTail (chains[0]), nullptr);
    EXPECT_TRUE ((bool) chains[0][1]->state[storedids::chainTail]);
    // Chains compare by plug-in pointer, so this also shows that the same objects are still in
    // use.
    EXPECT_EQ (dawrack::deriveChains (*rack), chains);
    EXPECT_EQ (dawrack::normalize (*rack), chains);   // a normalised rack stays as it is
    EXPECT_EQ (rack->getPlugins().size(), 2);
}

TEST_F (AppRackModel, MovingAPluginInsertsItAtTheSlotCountedAfterRemoval)
{
    // The target slot counts places once the plug-in has been taken out. Moving 0 to slot 5 of its
    // own chain leaves 1, 2, and as 5 is past the end it is appended: 1, 2, 0. Moving 3 to slot 1
    // of chain 0 gives 0, 3, 1, 2 and leaves chain 1 empty but present.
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
        // A move keeps the plug-in objects, so their pointers can serve as numbers afterwards.
        const juce::Array<te::Plugin*> numbered { before[0][0], before[0][1], before[0][2], before[1][0] };

        EXPECT_EQ (dawrack::movePlugin (*rack, c.fromChain, c.fromSlot, c.toChain, c.toSlot), c.done);

        const auto after = dawrack::deriveChains (*rack);
        ASSERT_EQ (after.size(), 2u);
        for (int k = 0; k < 2; ++k)
        {
            std::vector<int> got;
            for (auto* p : dawrack::chainPlugins (after[(size_t) k]))
                got.push_back (numbered.indexOf (p));
            EXPECT_EQ (got, k == 0 ? c.first : c.second) << c.fromChain << ":" << c.fromSlot << " -> " << c.toChain << ":" << c.toSlot;
            // Tails stay with their chains whether the move is done or refused.
            EXPECT_EQ (dawrack::chainTail (after[(size_t) k]), dawrack::chainTail (before[(size_t) k]));
        }
    }
}

TEST_F (AppRackModel, RefusedPluginsLeaveTheRackAsTheRefusalFoundIt)
{
    // Not allowed in racks: refused before anything changes.
    auto other = edit->getRackList().addNewRackType();
    // A rack instance is itself a plug-in, here one that would nest another rack inside this one.
    auto instance = edit->getPluginCache().createNewPlugin (te::RackInstance::create (*other));
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, 0, instance, 0));
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, 0, nullptr, 0));
    // No wires and no macros show that the rack has not even been normalised.
    EXPECT_TRUE (wired().empty());
    EXPECT_EQ (rack->getNumMacroParameters(), 0);

    // A chain that does not exist: refused after the rack is normalised.
    build ({ 1 });
    // The count is two, the plug-in and its tail. Plug-ins made for the refused calls below must
    // not raise it.
    const auto plugins = rack->getPlugins().size();
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, 1, member(), 0));
    EXPECT_FALSE (dawrack::addPluginToChain (*rack, -1, member(), 0));
    // Slot 1 is the tail's place, which can't be removed as a plug-in.
    EXPECT_FALSE (dawrack::removePluginFromChain (*rack, 0, 1));
    EXPECT_FALSE (dawrack::removeChain (*rack, 1));
    EXPECT_EQ (rack->getPlugins().size(), plugins);
    EXPECT_EQ (dawrack::deriveChains (*rack).size(), 1u);
}

TEST_F (AppRackModel, EveryStructuralEditUndoesInOneStep)
{
    using Change = std::function<void (te::RackType&, std::vector<dawrack::Chain>&)>;
    // Each change fits a rack built as { 2, 0 }: chain 0 has plug-ins at slots 0 and 1, and chain
    // 1 is empty but for its tail.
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
        // Starts a new transaction so that the single undo below takes back the change alone and
        // not the building of the rack too.
        edit->getUndoManager().beginNewTransaction();

        change (*rack, chains);
        // Without this check, a change that did nothing would leave little for the undo to prove.
        EXPECT_FALSE (rack->state.isEquivalentTo (state)) << name;

        edit->getUndoManager().undo();
        EXPECT_TRUE (rack->state.isEquivalentTo (state)) << name;
        // Compared by id, since undoing a removal may bring a plug-in back as a new object.
        EXPECT_EQ (idsOf (dawrack::deriveChains (*rack)), before) << name;
    }
}

TEST_F (AppRackModel, TakingOutOfARackRemovesItsWiresThenThePlugIn)
{
    const auto chains = build ({ 2 });
    auto* middle = chains[0][1];
    // Holds a reference of its own, because the checks below still read the plug-in's id after the
    // rack has let go of it.
    te::Plugin::Ptr keep (middle);

    dawrack::takeOutOfRack (*middle);

    EXPECT_FALSE (rack->getPlugins().contains (middle));
    EXPECT_EQ (rack->getPlugins().size(), 2);
    // A wire that still named the removed plug-in would lead nowhere, so neither end of any wire
    // may carry its id.
    for (auto& c : wired())
        EXPECT_TRUE (c.sourceID != middle->itemID && c.destID != middle->itemID);
    int places = 0;
    for (auto child : rack->state)
        places += child.hasType (te::IDs::PLUGININSTANCE);
    EXPECT_EQ (places, 2);   // no empty place is left behind
}

TEST_F (AppRackModel, MuteAndSoloSilenceChainsAndUnmutingRestoresTheirLevels)
{
    build ({ 0, 0, 0 });
    // Three different levels, so that a level given back to the wrong chain would show.
    const float levels[] = { -3.0f, -6.0f, -9.0f };
    for (int i = 0; i < 3; ++i)
        dawrack::setChainVolumeDb (*rack, dawrack::deriveChains (*rack), i, levels[i]);

    // Soloing one chain silences the others by setting their tails to -100 dB; the soloed chain
    // keeps its own -6 dB.
    setMeta (1, storedids::chainSolo, true);
    EXPECT_NEAR (tailDb (0), -100.0f, 0.01f);
    EXPECT_NEAR (tailDb (1), -6.0f, 0.01f);
    EXPECT_NEAR (tailDb (2), -100.0f, 0.01f);

    // Mute wins over solo on the same chain, and the solo still silences the other two, so nothing
    // is heard. chainVolumeDb goes on reporting the levels that were set, which is what allows
    // them to be restored.
    setMeta (1, storedids::chainMute, true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (tailDb (i), -100.0f, 0.01f) << i;
        EXPECT_NEAR (dawrack::chainVolumeDb (*rack, dawrack::deriveChains (*rack), i), levels[i], 0.01f) << i;
    }

    // Chain 1 returns to -6 dB, but chain 0 stays silent because chain 1 is still soloed.
    setMeta (1, storedids::chainMute, false);
    EXPECT_NEAR (tailDb (1), -6.0f, 0.01f);
    EXPECT_NEAR (tailDb (0), -100.0f, 0.01f);

    setMeta (1, storedids::chainSolo, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (tailDb (i), levels[i], 0.01f) << i;
}

TEST_F (AppRackModel, ALevelSetWhileMutedIsHeardWhenUnmuted)
{
    build ({ 1 });
    setMeta (0, storedids::chainMute, true);

    // While the chain is muted the new level goes to the stash and the tail stays at -100 dB.
    // Written to the tail directly, it would make a muted chain audible.
    dawrack::setChainVolumeDb (*rack, dawrack::deriveChains (*rack), 0, -6.0f);
    EXPECT_NEAR (tailDb (0), -100.0f, 0.01f);
    EXPECT_NEAR (dawrack::chainVolumeDb (*rack, dawrack::deriveChains (*rack), 0), -6.0f, 0.01f);

    setMeta (0, storedids::chainMute, false);
    EXPECT_NEAR (tailDb (0), -6.0f, 0.01f);
    // The stash mark must go once the level is back on the tail, so that the tail's own level
    // counts again.
    EXPECT_FALSE ((bool) dawrack::chainMeta (*rack, 0, false)[storedids::chainStashed]);
}

TEST_F (AppRackModel, PanIsClampedAndSnappedToTheCentre)
{
    // Values up to 0.005 either side of the centre become exactly 0, while 0.006 is kept. Anything
    // beyond -1 to 1 is cut to the nearer end, so 1.7 is stored as 1.
    const std::pair<float, float> cases[] = { { 0.004f, 0.0f }, { -0.005f, 0.0f }, { 1.7f, 1.0f }, { -3.0f, -1.0f },
                                              { 0.006f, 0.006f }, { -0.25f, -0.25f } };
    const auto chains = build ({ 0 });
    auto* tail = dawrack::chainTail (chains[0]);

    for (auto [asked, stored] : cases)
    {
        dawrack::setChainPan (chains, 0, asked);
        // Both the saved property and the live value are checked, as the pan must be heard now and
        // also return with the edit.
        EXPECT_FLOAT_EQ ((float) tail->state[te::IDs::volumePan], stored) << asked;
        EXPECT_FLOAT_EQ (tail->getPan(), stored) << asked;
    }

    dawrack::setChainPan (chains, 1, 0.5f);   // no such chain: nothing happens
    // -0.25 is what the last case above left behind.
    EXPECT_FLOAT_EQ (tail->getPan(), -0.25f);
}

TEST_F (AppRackModel, RemovingAChainDropsItsMetaSoTheNextNameMovesUp)
{
    build ({ 1, 2 });
    // Meta rows belong to chains by index alone. If row 0 outlived its chain, the remaining chain
    // would take over the name "Kick".
    dawrack::chainMeta (*rack, 0, true).setProperty (storedids::chainName, "Kick", nullptr);
    dawrack::chainMeta (*rack, 1, true).setProperty (storedids::chainName, "Snare", nullptr);

    ASSERT_TRUE (dawrack::removeChain (*rack, 0));

    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 1u);
    EXPECT_EQ (dawrack::chainPlugins (chains[0]).size(), 2);
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "Snare");
    // Chain 0's plug-in and tail are gone, leaving two plug-ins and one tail.
    EXPECT_EQ (rack->getPlugins().size(), 3);
}

TEST_F (AppRackModel, MetaIsOnlyMadeWhenAsked)
{
    const auto state = rack->state.createCopy();

    // Looking up meta without asking for it gives an invalid tree, and a negative index gives one
    // even when creation is asked for. Reads through such a tree fall back to no name, not muted
    // and not soloed, and the rack's state stays untouched.
    EXPECT_FALSE (dawrack::chainMeta (*rack, 0, false).isValid());
    EXPECT_FALSE (dawrack::chainMeta (*rack, -1, true).isValid());
    EXPECT_EQ (dawrack::chainMetaName (*rack, 2), "");
    EXPECT_FALSE (dawrack::chainMuted (*rack, -1));
    EXPECT_FALSE (dawrack::chainSoloed (*rack, -1));
    EXPECT_TRUE (rack->state.isEquivalentTo (state));

    auto row = dawrack::chainMeta (*rack, 2, true);
    EXPECT_TRUE (row.hasType (storedids::chain));
    // Rows are found by position, so asking for row 2 also makes rows 0 and 1.
    EXPECT_EQ (rack->state.getChildWithName (storedids::qorChains).getNumChildren(), 3);
    // ValueTree equality means the same underlying node, so the lookup found the row just made and
    // not a copy.
    EXPECT_EQ (dawrack::chainMeta (*rack, 2, false), row);
}

TEST_F (AppRackModel, ChainsComeInTheOrderOfTheirTailsAndStopAtSplits)
{
    // The rack is wired by hand and never normalised, so these chains have no flagged tails and
    // deriveChains has to work from the wires alone.
    std::vector<te::Plugin::Ptr> p;
    for (int i = 0; i < 4; ++i)
    {
        p.push_back (member());
        ASSERT_TRUE (rack->addPlugin (p.back(), {}, false));
    }

    // Input feeds 0 and 3; 0 splits into 1 and 2; 3 goes to the output.
    rack->addConnection ({}, 1, p[3]->itemID, 1);
    // Wired after the input to 3, yet 0 comes first in the result: the order of the wires does not
    // decide the order of the chains.
    rack->addConnection ({}, 1, p[0]->itemID, 1);
    rack->addConnection (p[0]->itemID, 1, p[1]->itemID, 1);
    rack->addConnection (p[0]->itemID, 1, p[2]->itemID, 1);
    rack->addConnection (p[3]->itemID, 1, {}, 1);
    // A wire straight from input to output holds no plug-in, so it yields no chain.
    rack->addConnection ({}, 1, {}, 1);

    const auto chains = dawrack::deriveChains (*rack);
    // Two wires leave 0, so its chain ends there, and 1 and 2 each start one of their own. They
    // count as chains even though nothing leads from them to the output.
    const std::vector<dawrack::Chain> expected { { p[0].get() }, { p[1].get() }, { p[2].get() }, { p[3].get() } };
    EXPECT_EQ (chains, expected);
}

TEST_F (AppRackModel, RackNamesAreMadeUniqueInTheEdit)
{
    // Spaces around a name are trimmed and an empty name becomes "Rack" before the search for a
    // free one. For " Bass ", both "Bass" and "Bass 2" are taken, which leaves "Bass 3". Case
    // matters, so "bass" does not clash with "Bass".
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
        // Clears the racks of the previous case and of SetUp, whose names could otherwise clash
        // with this one's.
        for (auto* type : edit->getRackList().getTypes())
            edit->getRackList().removeRackType (type);

        for (auto& name : c.others)
            edit->getRackList().addNewRackType()->setName (name);

        // The rack under test is in the list as well, and must not count as a clash with itself:
        // with no others, an empty name gives "Rack" and not "Rack 2".
        freshRack();
        rack->setName (c.asked);
        dawrack::uniquifyRackName (*edit, *rack);
        EXPECT_EQ (rack->getName(), c.expected) << c.asked;
    }
}

TEST_F (AppRackModel, AChainWithoutANativeNodeIsKnownByItsIndex)
{
    rack->setName ("Drums");
    const auto chains = build ({ 1, 0, 2, 1 });

    // The id is made of the rack's name and the index passed in. It therefore changes when the
    // rack is renamed or the chain moves to another index.
    EXPECT_EQ (dawrack::chainNodeId (*rack, chains[3], 3), "rack:Drums#i3");
    EXPECT_EQ (dawrack::chainNodeId (*rack, chains[0], 0), "rack:Drums#i0");
}
