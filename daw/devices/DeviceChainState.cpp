/*
 * Builds and resets chain states and hands out the numbers that identify devices and duck hits. A
 * reset copies one shared empty record over the plain part, then treats the pointed-to parts
 * separately. The constructor of the plain part therefore decides what an empty chain looks like.
 */
#include "DeviceChainState.h"

#include <algorithm>
#include <cstring>

namespace monitorchain
{
    ChainStatePlain::ChainStatePlain()
    {
        std::fill (std::begin (eqOccurrenceBand), std::end (eqOccurrenceBand), std::int8_t (-1));
        std::fill (std::begin (stepRangeStart), std::end (stepRangeStart), -1.0f);
        std::fill (std::begin (stepRangeEnd), std::end (stepRangeEnd), -1.0f);
        std::fill (std::begin (stepBandFirst), std::end (stepBandFirst), -1);
        std::fill (std::begin (stepBandLast), std::end (stepBandLast), -1);
        std::fill (std::begin (stepGain), std::end (stepGain), 1.0f);
        std::fill (std::begin (stepFadeGain), std::end (stepFadeGain), 1.0f);
        std::fill (std::begin (entryStep), std::end (entryStep), std::int16_t (-1));
    }

    namespace
    {
        const ChainStatePlain& emptyChainStatePlain()
        {
            // Built once on the heap, which keeps this large record off the caller's stack.
            static const auto prototype = std::make_unique<ChainStatePlain>();
            return *prototype;
        }
    }

    ChainState::ChainState()
    {
        for (auto& cache : dynEqCache)
            cache = std::make_unique<DynEqCache>();
    }

    void ChainState::resetToEmpty()
    {
        static_cast<ChainStatePlain&> (*this) = emptyChainStatePlain();

        for (auto& hits : duckHits)
            hits.reset();

        for (auto& cache : dynEqCache)
        {
            // Clearing the flags is enough, since a section counts only while its flag is set.
            if (cache == nullptr)
                cache = std::make_unique<DynEqCache>();
            else
                std::fill (std::begin (cache->built), std::end (cache->built), false);
        }
    }

    std::uint64_t DuckHits::nextGeneration()
    {
        static std::atomic<std::uint64_t> counter { 0 };
        return ++counter;
    }

    std::uint32_t stateKeyFor (std::int64_t uid, int occurrence) noexcept
    {
        // Keys from a uid have the top bit clear and the others have it set, so the two kinds
        // cannot collide. The forced low bit rules out 0.
        if (uid >= 1)
            return ((std::uint32_t) (std::uint64_t) uid * 506952113u) & 0x7FFFFFFEu | 1u;

        return ((std::uint32_t) (occurrence + 1) * 506952121u) | 0x80000001u;
    }
}
