// Finding the rack a chain node lives in, as the removal follow-up does for every device the
// chain views remove: the lookup for the node of the last rack's last chain on an edit of 50
// racks of 8 chains (one device-chain node each), 1000 times, against deriving the chains of
// the same 50 racks directly (the walk the lookup cannot avoid) as many times. Goal: a ratio
// near 1, far below one frame.
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackModel.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace rack_owning_node_bench
{
    namespace te = tracktion::engine;

    // `rounds` divides the printed times, so those figures stay per lookup if it changes, while
    // the registered name spells out 50x8 and x1000 by hand.
    constexpr int racks = 50, chainsPerRack = 8, rounds = 1000;

    // The raw pointers point into the edit that `window` owns, so they hold only while the window
    // lives. `home` is declared before `window`, so the window is also destroyed first when the
    // struct goes.
    struct World
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        te::Edit* edit = nullptr;
        te::DeviceChainPlugin* lastNode = nullptr;
        te::RackType* found = nullptr;
        te::RackType* derivedOwner = nullptr;
    };

    World& world()
    {
        static World w;
        return w;
    }

    void build()
    {
        auto& w = world();

        // A repeated set-up keeps the racks already built; tear-down resets the window, which
        // makes the next call build afresh.
        if (w.window != nullptr)
            return;

        w.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = w.home->home().getChildFile ("Racks");
        folder.createDirectory();
        w.window = std::make_unique<DawComponent> (folder);
        w.edit = w.window->getEdit();

        if (w.edit == nullptr)
            throw std::runtime_error ("the session window opened no edit");

        for (int r = 0; r < racks; ++r)
        {
            auto rack = w.edit->getRackList().addNewRackType();

            for (int c = 0; c < chainsPerRack; ++c)
            {
                const auto index = dawrack::addChain (*rack, {});

                if (! dawrack::addPluginToChain (*rack, index,
                                                 w.edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), -1))
                    throw std::runtime_error ("the rack refused a chain node");
            }
        }

        const auto last = w.edit->getRackList().getTypes().getLast();
        const auto chains = dawrack::deriveChains (*last);
        // `back()` needs a chain to exist, so an empty derivation becomes null here and is
        // reported by the throw below.
        w.lastNode = chains.empty() ? nullptr : dawrack::chainNativeNode (chains.back());

        if (w.lastNode == nullptr)
            throw std::runtime_error ("the last chain holds no chain node");

        // Building 50 racks is over at this point, so its undo history is dropped before the timed
        // sides run.
        w.edit->getUndoManager().clearUndoHistory();
    }

    void lookUp()
    {
        auto& w = world();

        // Only the address is kept; `sameRack` compares it and does not follow it.
        for (int i = 0; i < rounds; ++i)
            w.found = w.window->rackOwningNode (*w.lastNode).get();
    }

    void deriveAll()
    {
        auto& w = world();

        for (int i = 0; i < rounds; ++i)
        {
            // Cleared in each round, so the result comes from the last round alone and not from an
            // earlier match.
            w.derivedOwner = nullptr;

            for (auto* rack : w.edit->getRackList().getTypes())
            {
                const auto chains = dawrack::deriveChains (*rack);

                // The loop goes on after a match, so each round visits all 50 x 8 = 400 chains
                // wherever the node sits.
                for (auto& chain : chains)
                    if (dawrack::chainNativeNode (chain) == w.lastNode)
                        w.derivedOwner = rack;
            }
        }
    }

    benchcmp::SameResult sameRack()
    {
        auto& w = world();
        auto r = benchcmp::SameResult::agree().figure ("racks", w.edit->getRackList().getTypes().size());

        // The null test comes first because two sides that both found nothing would otherwise
        // agree. Comparing with the list's last rack also catches both sides naming the same wrong
        // one.
        if (w.found == nullptr || w.found != w.derivedOwner || w.found != w.edit->getRackList().getTypes().getLast().get())
            r.differ ("the lookup and the derivation name different racks for the last chain's node");

        return r;
    }

    const bool registered = benchcmp::add ({
        "rack_owning_node_50x8_x1000_vs_derive_chains",
        [] { build(); },
        [] { lookUp(); },
        [] { deriveAll(); },
        5,
        []
        {
            auto& w = world();
            w.edit = nullptr;
            w.lastNode = nullptr;
            // The window goes before the temporary home that holds its project folder.
            w.window.reset();
            w.home.reset();
        },
        [] { return sameRack(); },
        {},
        [] (double q, double p)
        {
            // The times arrive in ms for all rounds: 5 ms over 1000 rounds prints as 5 us per
            // lookup, and as 0.005 / 16.7 = 0.000299 of a frame.
            std::printf ("rack_owning_node.us_per_lookup %.3f\n", q * 1000.0 / rounds);
            std::printf ("rack_owning_node.derive_50_racks_us %.3f\n", p * 1000.0 / rounds);
            std::printf ("rack_owning_node.fraction_of_frame %.6f\n", q / rounds / 16.7);
        } });
}
