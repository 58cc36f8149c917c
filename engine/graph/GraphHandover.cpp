/*
 * Ownership of a graph moves by atomic exchange, through pending to the audio thread and back
 * through retired.
 */
#include "GraphHandover.h"

namespace tracktion::engine
{

GraphHandover::~GraphHandover()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete current;
}

void GraphHandover::post (std::unique_ptr<EditRenderGraph> g)
{
    delete pending.exchange (g.release());
}

bool GraphHandover::collectGarbage()
{
    auto* old = retired.exchange (nullptr);
    delete old;
    return old != nullptr;
}

EditRenderGraph* GraphHandover::getGraphForBlock() noexcept
{
    if (pending.load (std::memory_order_acquire) != nullptr && retired.load (std::memory_order_acquire) == nullptr)
    {
        // Exchanged afresh, since post() may have replaced and deleted the graph the check saw.
        auto* next = pending.exchange (nullptr);
        if (next != nullptr)
        {
            // On the first swap current is null, so retired stays empty.
            retired.store (current, std::memory_order_release);
            current = next;
        }
    }

    return current;
}

} // namespace tracktion::engine
