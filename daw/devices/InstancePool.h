#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** A fixed pool of 128 running-state records of one device kind. Records are built off the audio
    thread and adopted as spares; the audio thread seats them onto devices by state key and returns
    unseated ones to the spare stack, without allocating or freeing. A pool owns at most 128 records
    between two clears, so the spare stack can always take every unseated record back. */
template <typename T>
class InstancePool
{
public:
    static constexpr int capacity = 128;

    InstancePool() = default;
    InstancePool (const InstancePool&) = delete;
    InstancePool& operator= (const InstancePool&) = delete;

    /** Frees every seated and spare record; keys and all three counts 0. Off the audio thread. */
    void clear()
    {
        for (auto& s : seats)  s.reset();
        for (auto& s : spare)  s.reset();
        for (auto& p : parked) p.reset();
        seatKeys.fill (0);
        seatCount = 0;
        spareCount = 0;
        parkedCount = 0;
        adopted.store (0);
    }

    /** Parks the offered records as spares while the stack and the population allow; records
        it cannot take stay in the vector and are freed with it, on the caller's thread. */
    void adopt (std::vector<std::unique_ptr<T>>& records)
    {
        for (auto& r : records)
        {
            if (r == nullptr)
                continue;

            if (spareCount >= capacity || adopted.load() >= capacity)
                continue;

            spare[(size_t) spareCount++] = std::move (r);
            adopted.fetch_add (1);
        }
    }

    /** Re-seats the pool onto the given keys (the first `count`, limited to 0..128). `seat` puts a
        spare into its fresh state before it is seated. Audio thread; never allocates or frees. */
    template <typename SeatFn>
    void remap (const std::uint32_t* keys, int count, SeatFn&& seat) noexcept
    {
        const int n = juce::jlimit (0, capacity, count);

        if (n == seatCount)
        {
            bool same = true;

            for (int j = 0; j < n && same; ++j)
                same = seatKeys[(size_t) j] == keys[j] && seats[(size_t) j] != nullptr;

            if (same)
                return;
        }

        std::array<std::unique_ptr<T>, capacity> next;

        for (int k = 0; k < n; ++k)
        {
            if (keys[k] == 0)
                continue;

            for (int l = 0; l < seatCount; ++l)
            {
                if (seats[(size_t) l] != nullptr && seatKeys[(size_t) l] == keys[k])
                {
                    next[(size_t) k] = std::move (seats[(size_t) l]);
                    break;
                }
            }
        }

        for (int l = 0; l < juce::jmin (seatCount, n); ++l)
            if (next[(size_t) l] == nullptr && seats[(size_t) l] != nullptr && (seatKeys[(size_t) l] & 0x80000000u) != 0)
                next[(size_t) l] = std::move (seats[(size_t) l]);

        for (int l = 0; l < capacity; ++l)
        {
            if (seats[(size_t) l] == nullptr)
                continue;

            if (spareCount < capacity)
            {
                spare[(size_t) spareCount++] = std::move (seats[(size_t) l]);
            }
            else
            {
                // The population limit makes this unreachable; should it ever happen, the record
                // waits for the message thread instead of being freed here.
                jassertfalse;
                park (std::move (seats[(size_t) l]));
            }
        }

        for (int k = 0; k < n; ++k)
        {
            if (next[(size_t) k] != nullptr || spareCount == 0)
                continue;

            auto& record = spare[(size_t) --spareCount];
            seat (*record);
            next[(size_t) k] = std::move (record);
        }

        for (int k = 0; k < capacity; ++k)
        {
            seats[(size_t) k] = std::move (next[(size_t) k]);
            seatKeys[(size_t) k] = k < n ? keys[k] : 0u;
        }

        seatCount = n;
    }

    /** Frees records parked by `remap`. Message thread, under the engine's state lock. */
    void releaseParked()
    {
        for (int i = 0; i < parkedCount; ++i)
            parked[(size_t) i].reset();

        parkedCount = 0;
    }

    /** Calls `fn` on every record the pool owns, seated or spare. */
    template <typename Fn>
    void forEachRecord (Fn&& fn) noexcept
    {
        // Only the first seatCount seats can hold a record (remap leaves the rest empty).
        for (int i = 0; i < seatCount; ++i) if (seats[(size_t) i] != nullptr) fn (*seats[(size_t) i]);
        for (int i = 0; i < spareCount; ++i) if (spare[(size_t) i] != nullptr) fn (*spare[(size_t) i]);
    }

    T* seated (int index) const noexcept
    {
        return index >= 0 && index < capacity ? seats[(size_t) index].get() : nullptr;
    }

    int owned() const noexcept
    {
        int n = spareCount;
        for (auto& s : seats) n += s != nullptr ? 1 : 0;
        return n;
    }

    /** Test hook: moves the spare stack to full by borrowing records into it from outside the
        population count, so that the parking path of `remap` can be exercised. */
    void forceFullSpareStackForTest (std::vector<std::unique_ptr<T>>& fillers)
    {
        for (auto& r : fillers)
            if (r != nullptr && spareCount < capacity)
                spare[(size_t) spareCount++] = std::move (r);
    }

    std::array<std::unique_ptr<T>, capacity> seats;
    std::array<std::uint32_t, capacity> seatKeys {};
    int seatCount = 0;
    std::array<std::unique_ptr<T>, capacity> spare;
    int spareCount = 0;
    std::atomic<int> adopted { 0 };

    std::array<std::unique_ptr<T>, capacity> parked;
    int parkedCount = 0;

private:
    void park (std::unique_ptr<T> record) noexcept
    {
        if (parkedCount < capacity)
            parked[(size_t) parkedCount++] = std::move (record);
        else
            record.release();   // cannot happen: at most 128 seated records can be left over
    }
};
