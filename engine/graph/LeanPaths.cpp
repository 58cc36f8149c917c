/*
 * Keeps one process-wide flag that one thread can set while another renders.
 */
#include "LeanPaths.h"

#include <atomic>

namespace tracktion::engine::lean_paths
{
    namespace
    {
        std::atomic<bool> leanPathsOn { true };
    }

    // Relaxed order suffices because the flag publishes no other data.
    void setEnabled (bool on) noexcept     { leanPathsOn.store (on, std::memory_order_relaxed); }
    bool enabled() noexcept                { return leanPathsOn.load (std::memory_order_relaxed); }
}
