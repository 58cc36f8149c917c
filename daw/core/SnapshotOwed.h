#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace dawcore
{
    /** Whether the brain is owed a fresh snapshot of the edit, and the quiet time before the
        next one: a change marks it owed (with a stamp, the quiet time starts again), and the
        snapshot that goes out clears it. The flag is read from any thread; the rest is the
        message thread's. */
    struct SnapshotOwed
    {
        /** A fresh edit snapshot is owed to the brain. */
        std::atomic<bool> fresh { false };
        /** When the snapshot was last marked owed with a stamp (millisecond counter). */
        juce::uint32 stampMs = 0;
        /** The edit version the last snapshot step saw. */
        juce::int64 seenVersion = -1;

        /** Marks a fresh snapshot owed; with `stamp`, its quiet time starts at `nowMs`. */
        void mark (bool stamp, juce::uint32 nowMs) noexcept
        {
            if (stamp)
                stampMs = nowMs;

            fresh = true;
        }
    };
}
