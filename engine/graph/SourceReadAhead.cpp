#include "SourceReadAhead.h"

namespace tracktion::engine
{

SourceReadAhead::SourceReadAhead (std::function<void (juce::int64, int)> fn, juce::int64 startPosition,
                                  juce::int64 aheadSamples, int chunkSamples)
    : touch (std::move (fn)), ahead (std::max<juce::int64> (1, aheadSamples)), chunk (std::max (1, chunkSamples)),
      rendered (startPosition), touched (startPosition)
{
    thread = std::thread ([this] { run(); });
}

SourceReadAhead::~SourceReadAhead()
{
    stopping.store (true);
    wake.release();
    thread.join();
}

void SourceReadAhead::renderedUpTo (juce::int64 position) noexcept
{
    rendered.store (position);

    // Woken once it is less than half its stretch ahead.
    if (touched.load() < position + ahead / 2)
        wake.release();
}

void SourceReadAhead::run()
{
    while (! stopping.load())
    {
        const auto target = rendered.load() + ahead;

        if (auto t = touched.load(); t < target)
        {
            // Never behind the render: what it already read needs no touching.
            t = std::max (t, rendered.load());
            touch (t, chunk);
            touched.store (t + chunk);
            continue;
        }

        wake.acquire();
    }
}

} // namespace tracktion::engine
