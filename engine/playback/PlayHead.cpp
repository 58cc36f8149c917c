/*
 * Requests are left in atomics and advance, run for each block, turns them into chunks and a new
 * position. A move is parked in pendingJump instead of being written to position, because a block
 * in progress ends by storing where it got to and would overwrite it. The loop is read once a
 * block, so its chunks agree on one range.
 */
#include "PlayHead.h"

#include "PlaybackTrace.h"

namespace tracktion::graph
{

void PlayHead::play() noexcept
{
    playing = true;
}

void PlayHead::stop() noexcept
{
    if (engine::playbacktrace::isRequested())
        engine::playbacktrace::write ("[PLAYHEAD-TRACE] stop()");

    playing = false;
}

void PlayHead::setPosition (juce::int64 s) noexcept
{
    pendingJump = s;
}

juce::int64 PlayHead::getPosition() const noexcept
{
    auto jump = pendingJump.load();
    return jump != noJump ? jump : position.load();
}

void PlayHead::setLoopRange (bool on, juce::Range<juce::int64> r, bool forceUpdate) noexcept
{
    auto current = loop.read();
    if (! forceUpdate && current.on == on && current.start == r.getStart() && current.end == r.getEnd())
        return;

    loop.write ({ on, r.getStart(), r.getEnd() });
}

bool PlayHead::isLooping() const noexcept
{
    return loop.read().on;
}

juce::Range<juce::int64> PlayHead::getLoopRange() const noexcept
{
    auto l = loop.read();
    return { l.start, l.end };
}

void PlayHead::setUserIsDragging (bool d) noexcept
{
    dragging = d;
}

int PlayHead::advance (int numSamples, Chunk (&chunks)[maxChunksPerBlock]) noexcept
{
    auto pos = position.load();
    if (auto jump = pendingJump.exchange (noJump); jump != noJump)
        pos = jump;

    if (! playing.load() || dragging.load() || numSamples <= 0)
    {
        // Stored even when nothing plays: the exchange above has already cleared the jump, so this
        // is its only record.
        position = pos;
        return 0;
    }

    auto l = loop.read();
    bool wraps = l.on && l.end > l.start;

    if (wraps && pos >= l.end)
        pos = l.start;

    int count = 0, done = 0;

    while (done < numSamples)
    {
        auto n = numSamples - done;

        // The last chunk a block can hold plays straight on (only a loop shorter than a
        // sixteenth of the block gets here).
        if (wraps && pos < l.end && count < maxChunksPerBlock - 1)
            n = (int) std::min<juce::int64> (n, l.end - pos);

        // With a loop of 0 to 100, position 90 and 64 samples, the chunks are { 90, 10, 0 } and {
        // 0, 54, 10 }, and the position ends at 54.
        chunks[count++] = { pos, n, done };
        done += n;
        pos += n;

        if (wraps && pos == l.end)
            pos = l.start;
    }

    // A jump asked for meanwhile wins over where the block got to.
    position = pos;
    return count;
}

} // namespace tracktion::graph
