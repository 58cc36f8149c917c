#pragma once

#include "../model/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <thread>

namespace tracktion::engine::fourosc
{
    /** The modulation sources by number: 0 "lfo1", 1 "lfo2", 2 "env1", 3 "env2",
        4 "mpePressure", 5 "mpeTimbre", 6 "midiNote", 7 "midiVelocity", 8 + c "cc"c. */
    enum ModSource
    {
        lfo1 = 0, lfo2, env1, env2, mpePressure, mpeTimbre, midiNote, midiVelocity, firstController,
        numModSources = constants::fourOscNumModSources
    };

    /** The number of a source id, exact in letter case; any text beginning "cc" is the
        controller of its trailing number (which may lie beyond the 128 controllers: the
        caller checks against numModSources). −1 for an unknown id. */
    int sourceForId (const juce::String&);

    /** The id of a source number; empty for a number outside 0..135. */
    juce::String idForSource (int);

    /** One route as the audio thread reads it: a source, a knob (its index) and a depth. */
    struct Route
    {
        int source = 0;
        int knob = 0;
        float depth = 0.0f;
    };

    /** The route list handed from the message thread to the audio thread: two fixed
        buffers, one live; the message thread fills the other and swaps it in, then waits
        until no reader is inside before it may reuse the old one. The audio thread copies
        the list out at the start of a block: nothing allocates, the audio thread never waits. */
    class RouteHandover
    {
    public:
        static constexpr int maxRoutes = constants::fourOscNumKnobs * numModSources;

        /** Message thread. */
        template <typename Fill>
        void publish (Fill&& fill)
        {
            auto live = liveIndex.load (std::memory_order_acquire);
            auto& spare = buffers[(size_t) (1 - live)];
            spare.count = fill (spare.routes.data(), maxRoutes);
            liveIndex.store (1 - live, std::memory_order_seq_cst);

            while (readers.load (std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
        }

        /** Audio thread: copies the live routes out; answers their count. */
        int copyTo (Route* dest, int capacity) const noexcept
        {
            readers.fetch_add (1, std::memory_order_seq_cst);
            auto& b = buffers[(size_t) liveIndex.load (std::memory_order_seq_cst)];
            auto n = std::min (b.count, capacity);
            std::copy (b.routes.begin(), b.routes.begin() + n, dest);
            readers.fetch_sub (1, std::memory_order_release);
            return n;
        }

    private:
        struct Buffer
        {
            std::array<Route, (size_t) maxRoutes> routes;
            int count = 0;
        };

        std::array<Buffer, 2> buffers;
        std::atomic<int> liveIndex { 0 };
        mutable std::atomic<int> readers { 0 };
    };
} // namespace tracktion::engine::fourosc
