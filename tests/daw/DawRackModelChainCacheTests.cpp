// A rack keeps the chains it last derived: every change to its plug-ins or wires after a
// read is seen by the next read (the kept chains equal the chains derived afresh, off the
// message thread where nothing is kept), and level, pan, names and places keep them.

#include "daw/app/StoredIds.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/EditFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
    namespace te = tracktion::engine;

    class DawRackModelChainCache : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);
            // The comparisons mean something only if the test runs on the message thread. Anywhere
            // else `kept` would derive its chains afresh as well, and a stale set could not show
            // up.
            ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        }

        /** A new rack of chains holding `sizes[i]` ordinary plug-ins each, normalised. */
        void build (std::initializer_list<int> sizes)
        {
            // Replaces the fixture's rack, so pointers and chains read from an earlier one do not
            // describe this one. Sizes { 2, 1 } give chain 0 two plug-ins and chain 1 one, each in
            // front of the chain's tail.
            rack = edit->getRackList().addNewRackType();

            for (auto size : sizes)
            {
                const auto index = dawrack::addChain (*rack, {});

                for (int i = 0; i < size; ++i)
                    ASSERT_TRUE (dawrack::addPluginToChain (*rack, index, member(), -1));
            }
        }

        te::Plugin::Ptr member()
        {
            return edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
        }

        /** Each chain as its plug-ins' ids, the tail's id last after a 0 id. */
        static std::vector<std::vector<juce::String>> idsOf (const std::vector<dawrack::Chain>& chains)
        {
            std::vector<std::vector<juce::String>> ids;

            for (auto& chain : chains)
            {
                ids.emplace_back();

                for (auto* p : chain.plugins)
                    ids.back().push_back (p->itemID.toString());

                // Marks where the plug-ins end, so a tail that has turned into an ordinary member
                // shows: { a, "0", t } is not equal to { a, t, "0" }.
                ids.back().push_back ("0");

                if (chain.tail != nullptr)
                    ids.back().push_back (chain.tail->itemID.toString());
            }

            return ids;
        }

        /** The chains derived from the tree as it is now, on another thread: nothing kept. */
        std::vector<std::vector<juce::String>> afresh()
        {
            std::vector<std::vector<juce::String>> ids;
            // The join follows at once, so the rack is read by one thread at a time while this one
            // waits.
            std::thread reader ([this, &ids] { ids = idsOf (dawrack::deriveChains (*rack)); });
            reader.join();
            return ids;
        }

        std::vector<std::vector<juce::String>> kept()   { return idsOf (dawrack::deriveChains (*rack)); }

        /** The first wire whose source is the plug-in. */
        juce::ValueTree wireFrom (te::Plugin& plugin)
        {
            // Wires are stored one per pin, so this gives a single pin's wire, and an invalid tree
            // when the plug-in has none going out.
            for (auto row : rack->state)
                if (row.hasType (te::IDs::CONNECTION) && te::EditItemID::fromVar (row[te::IDs::src]) == plugin.itemID)
                    return row;

            return {};
        }

        te::RackType::Ptr rack;
    };
}

TEST_F (DawRackModelChainCache, EveryChangeToPluginsOrWiresAfterAReadIsSeenByTheNext)
{
    using Change = std::function<void (te::RackType&, const std::vector<dawrack::Chain>&)>;
    auto* um = &edit->getUndoManager();

    // The changes go in by two routes: through the rack's own functions, and straight into the
    // state tree. The kept chains have to notice both.
    const std::pair<const char*, Change> cases[] = {
        { "plug-in added", [this] (auto& r, auto&) { dawrack::addPluginToChain (r, 1, member(), 0); } },
        { "plug-in removed", [] (auto& r, auto&) { dawrack::removePluginFromChain (r, 0, 1); } },
        { "plug-in moved", [] (auto& r, auto&) { dawrack::movePlugin (r, 0, 0, 1, 0); } },
        { "chain added", [] (auto& r, auto&) { dawrack::addChain (r, "New"); } },
        { "chain removed", [] (auto& r, auto&) { dawrack::removeChain (r, 0); } },
        { "wire removed", [] (auto& r, auto& c)
          {
              auto* first = c[0].plugins[0];
              // Takes out the wires on every pin, so that no path is left from the first plug-in
              // to the second.
              for (int pin = 0; pin < te::RackType::numRackPins; ++pin)
                  r.removeConnection (first->itemID, pin, c[0].plugins[1]->itemID, pin);
          } },
        { "wire's end rewritten", [this, um] (auto&, auto& c)
          {
              // Only the destination of one existing wire changes. No wire is added or removed, so
              // watching for those two alone would miss this.
              wireFrom (*c[0].plugins[0]).setProperty (te::IDs::dst, c[1].tail->itemID.toVar(), um);
          } },
        { "tail flag taken off", [um] (auto&, auto& c) { c[1].tail->state.removeProperty (storedids::chainTail, um); } },
        { "plug-in places reordered", [um] (auto& r, auto& c)
          {
              // The second chain's tail goes first in the list, so that chain comes first.
              r.state.moveChild (r.state.indexOf (c[1].tail->state.getParent()), 0, um);
          } },
        { "plug-in taken out of its place", [] (auto&, auto& c) { c[0].plugins[1]->removeFromParent(); } },
    };

    for (const auto& [name, change] : cases)
    {
        // A new rack for each case, as the changes would otherwise pile up and the chain and
        // plug-in indexes in the table would no longer fit.
        build ({ 2, 1 });
        // This read comes before the change on purpose: it leaves chains to be kept, which the
        // change must then make out of date. The cases also take their plug-in pointers from it.
        const auto chains = dawrack::deriveChains (*rack);
        const auto before = kept();
        ASSERT_EQ (before, afresh()) << name;
        // Keeps building the rack out of the transaction, so the undo below takes back the change
        // alone.
        um->beginNewTransaction();

        change (*rack, chains);
        const auto after = afresh();
        // If a change left the chains equal, a stale set would pass the next check unnoticed.
        EXPECT_NE (after, before) << name << ": the change should reshape the chains";
        EXPECT_EQ (kept(), after) << name;

        // Undone, the chains are back as they were, and the read after says so.
        um->undo();
        EXPECT_EQ (kept(), before) << name << " undone";
        EXPECT_EQ (afresh(), before) << name << " undone";

        um->redo();
        EXPECT_EQ (kept(), after) << name << " redone";
    }
}

TEST_F (DawRackModelChainCache, LevelPanNamesAndPlacesKeepTheChains)
{
    build ({ 2, 0, 1 });
    // The pointer itself is compared below, so equal means the very same vector and not just equal
    // contents. Holding it here also stops a newly derived vector from turning up at the same
    // address.
    const auto shared = dawrack::sharedChains (*rack);
    const auto before = idsOf (*shared);

    const std::pair<const char*, std::function<void()>> cases[] = {
        { "level", [this, &shared] { dawrack::setChainVolumeDb (*rack, *shared, 1, -6.0f); } },
        { "pan", [&shared] { dawrack::setChainPan (*shared, 2, 0.5f); } },
        { "chain name", [this] { dawrack::chainMeta (*rack, 0, true).setProperty (storedids::chainName, "Drums", nullptr); } },
        { "mute", [this, &shared]
          {
              // Written without an undo manager, so the kept chains have to survive a plain
              // property change on the chain's entry as well as the levels set by `applyMuteSolo`.
              dawrack::chainMeta (*rack, 1, true).setProperty ("mute", true, nullptr);
              dawrack::applyMuteSolo (*rack, *shared);
          } },
        { "place", [this, &shared] { rack->setPluginPosition ((*shared)[0].plugins[0], { 0.3f, 0.3f }); } },
        { "rack name", [this] { rack->setName ("Renamed"); } },
    };

    for (const auto& [name, change] : cases)
    {
        change();
        EXPECT_EQ (dawrack::sharedChains (*rack), shared) << name << " dropped the kept chains";
        EXPECT_EQ (afresh(), before) << name;
    }

    // Shows the opposite case: a new chain must give a new vector, while the one held here is left
    // untouched.
    dawrack::addChain (*rack, {});
    EXPECT_NE (dawrack::sharedChains (*rack), shared);
    EXPECT_EQ (idsOf (*shared), before) << "a reader's chains stay as they were read";
}

TEST_F (DawRackModelChainCache, ARackGoneTakesItsChainsAlong)
{
    build ({ 1 });
    // The returned shared pointer is gone after this statement, so if the watched chains are still
    // there, it is the rack that keeps them.
    std::weak_ptr<const std::vector<dawrack::Chain>> watched = dawrack::sharedChains (*rack);
    ASSERT_FALSE (watched.expired());

    edit->getRackList().removeRackType (rack);
    rack = nullptr;
    // Undo actions can hold on to removed trees, so the history is cleared after the fixture's own
    // reference and before the check.
    edit->getUndoManager().clearUndoHistory();
    EXPECT_TRUE (watched.expired());
}
