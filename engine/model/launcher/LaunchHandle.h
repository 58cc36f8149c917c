#pragma once

#include "MonotonicBeat.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace tracktion::engine
{

/** The launch state of one launcher clip: whether it plays, what is queued for it (a
    play or a stop at a monotonic beat), and what it has played since its launch. The
    message thread asks for plays and stops; playback calls advance() once per block with
    the block's sync range, which carries out queued events when their beat falls in the
    block and tells the caller where the clip starts or stops inside it.

    Run-time state only: it is never saved. advance() neither allocates nor waits (if the
    message thread holds the state at that moment the block is skipped and the next one
    catches up, since ranges are measured from the launch, not summed). */
class LaunchHandle
{
public:
    LaunchHandle() = default;

    enum class PlayState
    {
        stopped,
        playing
    };

    enum class QueueState
    {
        stopQueued,
        playQueued
    };

    /** Plays at a monotonic beat (a play already playing restarts there), or at once when
        none is given. A play at once replaces anything queued. */
    void play (std::optional<MonotonicBeat>);

    /** Stops at a monotonic beat, or at once when none is given. A clip that is not playing
        has nothing to stop: a play queued for it is cancelled. */
    void stop (std::optional<MonotonicBeat>);

    PlayState getPlayingStatus() const;
    /** What is queued, if anything. */
    std::optional<QueueState> getQueuedStatus() const;
    /** Whether the handle neither plays nor has anything asked of it: advance() would do
        nothing. Any thread, without the lock. */
    bool isIdle() const noexcept        { return ! active.load (std::memory_order_acquire); }

    /** The monotonic beat of the queued event, if one is queued. */
    std::optional<MonotonicBeat> getQueuedEventPosition() const;

    /** A stop asked while the clip was not playing, since its last play: at once (no beat)
        or at a beat. Playback takes it to forget the follow action of a clip that played
        once to its end and still waits for its beat. */
    struct StopAsked
    {
        std::optional<MonotonicBeat> at;
    };
    std::optional<StopAsked> takeStopAskedWhileStopped();

    /** The edit beats played since the clip's launch: from the edit beat at which it
        started, as long as the monotonic beats played since. None while it has not yet
        played a block, and after it stops. */
    std::optional<BeatRange> getPlayedRange() const;
    /** The same range in monotonic beats. */
    std::optional<BeatRange> getPlayedMonotonicRange() const;

    //==============================================================================
    /** What happened to the clip inside a block. */
    enum class SplitStatus
    {
        notPlaying,             ///< silent for the whole block
        playing,                ///< playing for the whole block
        stoppedThenPlaying,     ///< starts at splitAt (before the block for an overdue play)
        playingThenStopped,     ///< stops at splitAt
        playingThenRestarted    ///< plays, then starts again from its top at splitAt (idem)
    };

    struct Advance
    {
        SplitStatus status = SplitStatus::notPlaying;
        std::optional<MonotonicBeat> splitAt;
    };

    /** Moves the state through one block of playback (called by playback, once a block, in
        order). An event queued before the block is overdue: a stop happens at the block's
        start; a play keeps its queued beat as the launch (splitAt and the played range
        start there, before the block), so the clip sounds from the block's start at the
        place it has reached since. One at or after the block's end waits. A play at once
        starts at the block's start. */
    Advance advance (const SyncRange&);

private:
    struct State
    {
        bool playing = false;
        bool startPending = false, restartPending = false;   // played at once, not yet advanced
        std::optional<QueueState> queued;
        std::optional<MonotonicBeat> queuedAt;
        std::optional<BeatPosition> playedFromBeat;
        std::optional<MonotonicBeat> playedFromMonotonic, playedToMonotonic;
        std::optional<StopAsked> stopWhileStopped;
    };

    mutable juce::SpinLock lock;
    State state;
    std::atomic<bool> playingWhenSkipped { false };
    /** Whether advance() has anything to do (playing, or something asked): playback passes
        over an idle handle without taking its lock. Written with the state, under the lock. */
    std::atomic<bool> active { false };

    void noteActivity() noexcept;

    static void startPlayedRange (State&, MonotonicBeat, BeatPosition);
    static void clearPlayedRange (State&);

    JUCE_DECLARE_NON_COPYABLE (LaunchHandle)
};

} // namespace tracktion::engine
