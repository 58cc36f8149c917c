#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tracktion::engine
{

/** A small record one thread writes and others read whole, without a lock: a reader never
    sees half of one write and half of another (it tries again while a write is under way).
    For plain records (a few numbers) and one writer at a time. */
template <typename Record>
class SharedRecord
{
public:
    static_assert (std::is_trivially_copyable_v<Record>);

    explicit SharedRecord (const Record& initial = {}) noexcept    { store (initial); }

    void write (const Record& r) noexcept
    {
        // An odd count tells readers the words are changing.
        version.fetch_add (1, std::memory_order_acq_rel);
        store (r);
        version.fetch_add (1, std::memory_order_release);
    }

    Record read() const noexcept
    {
        for (;;)
        {
            auto v = version.load (std::memory_order_acquire);
            if ((v & 1u) != 0)
                continue;

            std::array<std::uint64_t, numWords> copy;
            for (size_t i = 0; i < numWords; ++i)
                copy[i] = words[i].load (std::memory_order_acquire);

            if (version.load (std::memory_order_acquire) == v)
            {
                Record r;
                std::memcpy (&r, copy.data(), sizeof (Record));
                return r;
            }
        }
    }

private:
    static constexpr size_t numWords = (sizeof (Record) + 7) / 8;
    std::atomic<unsigned> version { 0 };
    std::array<std::atomic<std::uint64_t>, numWords> words {};

    void store (const Record& r) noexcept
    {
        std::array<std::uint64_t, numWords> copy {};
        std::memcpy (copy.data(), &r, sizeof (Record));
        for (size_t i = 0; i < numWords; ++i)
            words[i].store (copy[i], std::memory_order_release);
    }
};

} // namespace tracktion::engine
