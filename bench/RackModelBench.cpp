// The rack model's derivation, run by every rack command, snapshot and rack-surface refresh:
// deriving the chains of a rack of 16 chains of 8 plug-ins and normalising it, 1000 times,
// against the same number of plain reads of the rack's connection list.
#include "bench/Compare.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cstdio>
#include <stdexcept>

namespace rack_model_bench
{
    namespace te = tracktion::engine;

    constexpr int chains = 16, pluginsPerChain = 8, rounds = 1000;

    // The two registrations below share this one instance. Members are destroyed in reverse order,
    // so the rack reference goes first, then the edit, and the engine they depend on last.
    struct World
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::RackType::Ptr rack;
        size_t derivedWires = 0, readWires = 0;
        int derivedChains = 0;
    };

    // A function-local static is built on the first call, so registering the benchmarks at program
    // start constructs no engine.
    World& world()
    {
        static World w;
        return w;
    }

    // Both comparisons use this as their set-up. Whichever runs second finds the rack already set
    // and returns, so both measure the same 16 chains of 8 plug-ins.
    void build()
    {
        auto& w = world();

        if (w.rack != nullptr)
            return;

        w.engine = std::make_unique<te::Engine> ("QuorvelRackModelBench");
        dawsession::registerNativeNodes (*w.engine);
        w.edit = te::Edit::createEdit ({ *w.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        w.rack = w.edit->getRackList().addNewRackType();

        for (int c = 0; c < chains; ++c)
        {
            const auto index = dawrack::addChain (*w.rack, {});

            for (int p = 0; p < pluginsPerChain; ++p)
                if (! dawrack::addPluginToChain (*w.rack, index,
                                                 w.edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}), -1))
                    throw std::runtime_error ("the rack refused a plug-in");
        }

        // Empties the edit's undo history, so nothing the building recorded there is carried into
        // the timed rounds.
        w.edit->getUndoManager().clearUndoHistory();
    }

    void deriveAndNormalise()
    {
        auto& w = world();
        size_t wires = 0;
        int found = 0;

        for (int i = 0; i < rounds; ++i)
        {
            const auto derived = dawrack::deriveChains (*w.rack);
            const auto normalised = dawrack::normalize (*w.rack);
            // Taking the smaller of the two counts means a chain missing from either result brings
            // the figure below 16, which sameWiring() reports.
            found = (int) std::min (derived.size(), normalised.size());
            // Restarts the count each round: the total must describe one pass over the rack, since
            // it is compared with a single size of the connection list.
            wires = 0;

            // Each chain is wired input -> its plug-ins -> its tail -> output on three pins.
            for (auto& chain : normalised)
                wires += (size_t) (chain.plugins.size() + (chain.tail != nullptr ? 1 : 0) + 1) * 3;
        }

        w.derivedChains = found;
        w.derivedWires = wires;
    }

    /** The derivation alone, as a snapshot or the rack surface runs it. */
    void deriveOnly()
    {
        auto& w = world();
        size_t wires = 0;
        int found = 0;

        for (int i = 0; i < rounds; ++i)
        {
            const auto derived = dawrack::deriveChains (*w.rack);
            found = (int) derived.size();
            wires = 0;

            // A chain of 8 plug-ins with a tail has 8 + 1 + 1 = 10 hops of 3 wires, so 30, and 16
            // such chains give 480. Without a tail it is 27 a chain and 432 in all.
            for (auto& chain : derived)
                wires += (size_t) (chain.plugins.size() + (chain.tail != nullptr ? 1 : 0) + 1) * 3;
        }

        w.derivedChains = found;
        w.derivedWires = wires;
    }

    // The baseline side. It keeps the last size read, which sameWiring() later uses as the
    // expected wire count.
    void readConnections()
    {
        auto& w = world();
        size_t wires = 0;

        for (int i = 0; i < rounds; ++i)
            wires = w.rack->getConnections().size();

        w.readWires = wires;
    }

    // Judges what the latest timed runs left in the world, so a derivation and readConnections()
    // must both have run before it. Both derivations write the same two fields.
    benchcmp::SameResult sameWiring()
    {
        auto& w = world();
        auto r = benchcmp::SameResult::agree().figure ("chains", w.derivedChains).figure ("wires", (double) w.readWires);

        if (w.derivedChains != chains)
            r.differ ("the derivation found another number of chains");

        // Two zero counts would compare equal, so an empty connection list is rejected separately.
        if (w.derivedWires != w.readWires || w.readWires == 0)
            r.differ ("the derived chains do not account for every wire the rack holds");

        return r;
    }

    const bool deriveRegistered = benchcmp::add ({
        "rack_derive_16x8_x1000_vs_connection_reads",
        [] { build(); },
        [] { deriveOnly(); },
        [] { readConnections(); },
        5, {},
        [] { return sameWiring(); } });

    const bool registered = benchcmp::add ({
        "rack_derive_and_normalize_16x8_x1000_vs_connection_reads",
        [] { build(); },
        [] { deriveAndNormalise(); },
        [] { readConnections(); },
        5, {},
        [] { return sameWiring(); },
        {},
        [] (double q, double p)
        {
            // Converts a side's total milliseconds to microseconds per round: 5 ms over 1000
            // rounds prints as 5.000.
            std::printf ("rack_derive_and_normalize.us_per_round %.3f\n", q * 1000.0 / rounds);
            std::printf ("rack_connection_read.us_per_round %.3f\n", p * 1000.0 / rounds);
        } });
}
