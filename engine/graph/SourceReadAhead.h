#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

namespace tracktion::engine
{

/** Reads a render's sources ahead of it on a thread of its own: the pages of the
    memory-mapped files that the next stretch of the render will read are brought into
    memory before the render threads get there, so they do not wait for the disk (or for
    the page to be mapped). The render tells it how far it got; it stays a fixed stretch
    ahead and sleeps when it is there. */
class SourceReadAhead
{
public:
    /** touch brings the sources of [start, start + numSamples) into memory; it is called on
        the read-ahead thread only, in order, chunk by chunk from startPosition on. */
    SourceReadAhead (std::function<void (juce::int64 start, int numSamples)> touch,
                     juce::int64 startPosition, juce::int64 aheadSamples, int chunkSamples);
    ~SourceReadAhead();

    /** The render has rendered up to this position (render thread; never blocks). */
    void renderedUpTo (juce::int64 position) noexcept;

    /** How far the sources have been brought in so far. */
    juce::int64 getTouchedUpTo() const noexcept     { return touched.load(); }

private:
    std::function<void (juce::int64, int)> touch;
    const juce::int64 ahead;
    const int chunk;
    std::atomic<juce::int64> rendered, touched;
    std::atomic<bool> stopping { false };
    std::counting_semaphore<> wake { 0 };
    std::thread thread;

    void run();

    JUCE_DECLARE_NON_COPYABLE (SourceReadAhead)
};

} // namespace tracktion::engine
