#pragma once

#include "EditRenderGraph.h"

#include <atomic>
#include <memory>

namespace tracktion::engine
{

/** Hands a newly built graph from the message thread to the audio thread without a lock:
    the message thread posts it, the audio thread takes it at the start of a block, and
    the graph it replaces waits in a slot until the message thread deletes it. The audio
    thread never frees memory: while the slot is still full it keeps its current graph. */
class GraphHandover
{
public:
    GraphHandover() = default;
    ~GraphHandover();

    /** Message thread: posts a graph (a graph posted before and not yet taken is dropped). */
    void post (std::unique_ptr<EditRenderGraph>);
    /** Message thread: deletes the graph the audio thread let go of; answers whether one was. */
    bool collectGarbage();

    /** Any thread: whether a graph was posted that the audio thread has not taken yet. */
    bool isGraphWaiting() const noexcept                { return pending.load() != nullptr; }

    /** Audio thread: the graph to render this block with (null before the first). */
    EditRenderGraph* getGraphForBlock() noexcept;

private:
    std::atomic<EditRenderGraph*> pending { nullptr }, retired { nullptr };
    EditRenderGraph* current = nullptr;   // owned; touched by the audio thread only (and the destructor)

    JUCE_DECLARE_NON_COPYABLE (GraphHandover)
};

} // namespace tracktion::engine
