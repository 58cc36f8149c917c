/*
 * Holds a clip's launch state behind a spin lock and moves it on block by block. Requests without
 * a beat change the playing flag straight away, and a play also leaves a pending flag for
 * advance(). Requests with a beat wait in a single queue place, where a newer one replaces the
 * older. advance() handles the pending start first, then the queued event, then extends the played
 * range. play(), stop() and advance() finish with noteActivity() while still holding the lock, so
 * the unlocked idle check follows the state.
 */
#include "LaunchHandle.h"

#include <utility>

namespace tracktion::engine
{

void LaunchHandle::noteActivity() noexcept
{
    // The caller must hold the lock. A stop noted while stopped is not counted: it gives advance()
    // nothing to do and is fetched by takeStopAskedWhileStopped().
    auto& s = state;
    active.store (s.playing || s.startPending || s.restartPending || s.queued.has_value(), std::memory_order_release);
}

void LaunchHandle::play (std::optional<MonotonicBeat> at)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto& s = state;

    if (at)
    {
        s.queued = QueueState::playQueued;
        s.queuedAt = at;
        s.stopWhileStopped.reset();
        noteActivity();
        return;
    }

    s.queued.reset();
    s.queuedAt.reset();
    s.stopWhileStopped.reset();
    // Both flags must be taken from the old playing value before it is set below. Otherwise a
    // first start would be reported as a restart.
    s.restartPending = s.playing;
    s.startPending = ! s.playing;
    s.playing = true;
    // Until advance() starts a new range, getPlayedRange() returns none rather than the range of
    // the previous launch.
    clearPlayedRange (s);
    noteActivity();
}

void LaunchHandle::stop (std::optional<MonotonicBeat> at)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto& s = state;

    if (! s.playing)
    {
        // Nothing to stop, but a clip that ended by itself may still wait to follow.
        if (! s.stopWhileStopped || (s.stopWhileStopped->at && (! at || *at < *s.stopWhileStopped->at)))
            s.stopWhileStopped = StopAsked { at };
        s.queued.reset();
        s.queuedAt.reset();
        noteActivity();
        return;
    }

    if (at)
    {
        s.queued = QueueState::stopQueued;
        s.queuedAt = at;
        noteActivity();
        return;
    }

    // Clears everything, including a start not yet advanced and any queued event. The handle is
    // then idle, so the next advance() reports notPlaying with no split point.
    s = State();
    noteActivity();
}

LaunchHandle::PlayState LaunchHandle::getPlayingStatus() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return state.playing ? PlayState::playing : PlayState::stopped;
}

std::optional<LaunchHandle::QueueState> LaunchHandle::getQueuedStatus() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return state.queued;
}

std::optional<MonotonicBeat> LaunchHandle::getQueuedEventPosition() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return state.queuedAt;
}

std::optional<LaunchHandle::StopAsked> LaunchHandle::takeStopAskedWhileStopped()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Emptied as it is read, so each noted stop is handed out once.
    return std::exchange (state.stopWhileStopped, std::nullopt);
}

std::optional<BeatRange> LaunchHandle::getPlayedRange() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto& s = state;

    if (! s.playedFromBeat || ! s.playedFromMonotonic || ! s.playedToMonotonic)
        return std::nullopt;

    // The length comes from the monotonic beats and only the start from the edit. A clip launched
    // at edit beat 4 that played from monotonic 100 to 110 gives 4 to 14.
    return BeatRange (*s.playedFromBeat, s.playedToMonotonic->v - s.playedFromMonotonic->v);
}

std::optional<BeatRange> LaunchHandle::getPlayedMonotonicRange() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto& s = state;

    if (! s.playedFromMonotonic || ! s.playedToMonotonic)
        return std::nullopt;

    return BeatRange (s.playedFromMonotonic->v, s.playedToMonotonic->v);
}

void LaunchHandle::startPlayedRange (State& s, MonotonicBeat at, BeatPosition editBeat)
{
    s.playedFromBeat = editBeat;
    s.playedFromMonotonic = at;
    s.playedToMonotonic = at;
}

void LaunchHandle::clearPlayedRange (State& s)
{
    s.playedFromBeat.reset();
    s.playedFromMonotonic.reset();
    s.playedToMonotonic.reset();
}

//==============================================================================
LaunchHandle::Advance LaunchHandle::advance (const SyncRange& block)
{
    // An idle handle has nothing to move: no lock taken (what is asked after this load is
    // carried out from the next block, as when asked just after the block).
    if (! active.load (std::memory_order_acquire))
    {
        // Cleared so that a block which later misses the lock does not report a stopped clip as
        // playing. The check first avoids a write in every idle block.
        if (playingWhenSkipped.load (std::memory_order_relaxed))
            playingWhenSkipped.store (false, std::memory_order_relaxed);
        return {};
    }

    const juce::SpinLock::ScopedTryLockType sl (lock);

    // Repeats the status of the last block that got the lock, without a split. Pending and queued
    // events stay in the state for a later block.
    if (! sl.isLocked())
        return { playingWhenSkipped.load() ? SplitStatus::playing : SplitStatus::notPlaying, std::nullopt };

    auto& s = state;
    const auto blockStart = block.start.monotonicBeat;
    const auto blockEnd = std::max (block.end.monotonicBeat, blockStart);

    // Edit beats run with the monotonic ones inside a block.
    auto editBeatAt = [&block] (MonotonicBeat m)
    {
        return block.start.beat + (m.v - block.start.monotonicBeat.v);
    };

    Advance result { s.playing ? SplitStatus::playing : SplitStatus::notPlaying, std::nullopt };

    // Must come before the queued event. A stop due in the same block clears the played range, and
    // starting it afterwards would leave a range on a stopped clip.
    if (s.startPending || s.restartPending)
    {
        result = { s.restartPending ? SplitStatus::playingThenRestarted : SplitStatus::stoppedThenPlaying, blockStart };
        s.startPending = s.restartPending = false;
        startPlayedRange (s, blockStart, block.start.beat);
    }

    // The end is exclusive: in a block from 8 to 10 an event at 9.9 or an overdue one at 7 is
    // carried out, and one at 10 waits for the next block.
    if (s.queued && s.queuedAt && *s.queuedAt < blockEnd)
    {
        const bool wasPlaying = s.playing;
        const auto event = *s.queued;
        const auto queuedAt = *s.queuedAt;
        s.queued.reset();
        s.queuedAt.reset();

        if (event == QueueState::playQueued)
        {
            // An overdue play keeps its beat as the launch: the clip sounds from the block's
            // start where it would be had it started on time.
            s.playing = true;
            // If the block starts at monotonic 100 and edit beat 4, a play queued for 98 starts
            // its range at edit beat 2. After a block of one beat the range is 2 to 5.
            startPlayedRange (s, queuedAt, editBeatAt (queuedAt));
            result = { wasPlaying ? SplitStatus::playingThenRestarted : SplitStatus::stoppedThenPlaying, queuedAt };
        }
        else
        {
            // An overdue stop happens at the block's start.
            s.playing = false;
            clearPlayedRange (s);
            result = { SplitStatus::playingThenStopped, std::max (queuedAt, blockStart) };
        }
    }

    if (s.playing)
    {
        if (! s.playedFromMonotonic)
            startPlayedRange (s, blockStart, block.start.beat);

        // The maximum keeps the end from moving back, for instance when a block is empty.
        s.playedToMonotonic = std::max (*s.playedToMonotonic, blockEnd);
    }

    playingWhenSkipped.store (s.playing, std::memory_order_relaxed);
    noteActivity();
    return result;
}

} // namespace tracktion::engine
