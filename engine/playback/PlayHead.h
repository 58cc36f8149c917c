#pragma once

#include "SharedRecord.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace tracktion::graph
{

/** Where playback is, in samples of the edit's timeline at the device's rate, and whether it
    moves. The message thread plays, stops, moves it and sets its loop; the audio thread asks
    each block which stretches of the timeline the block plays (advance) and so moves it on
    by exactly the samples it processed. A loop wraps at its end to the sample: a block that
    crosses the loop end is split there and goes on from the loop start.

    Everything is atomics: no call locks or allocates. A position set from the message thread
    is taken by the audio thread at the start of its next block. */
class PlayHead
{
public:
    PlayHead() = default;

    //==============================================================================
    /** Starts moving from where it is. */
    void play() noexcept;
    /** Stops moving; the position stays where playback got to. */
    void stop() noexcept;
    bool isPlaying() const noexcept                     { return playing.load(); }

    /** Moves to a timeline sample (either thread's view of it changes at once). */
    void setPosition (juce::int64 timelineSample) noexcept;
    /** The sample the next block starts at. */
    juce::int64 getPosition() const noexcept;

    /** Sets the loop. Looping with a range of at least one sample wraps playback at its end;
        a position past the end jumps to the start at the next block. Turning the loop off (or
        an empty range) leaves the position where it is. Unless forced, setting the same loop
        again does nothing. */
    void setLoopRange (bool loop, juce::Range<juce::int64> loopRange, bool forceUpdate = false) noexcept;
    bool isLooping() const noexcept;
    juce::Range<juce::int64> getLoopRange() const noexcept;

    /** While the user drags the position, playback holds still (the block plays nothing of
        the timeline) and follows setPosition; letting go plays on from there. */
    void setUserIsDragging (bool) noexcept;
    bool isUserDragging() const noexcept                { return dragging.load(); }

    //==============================================================================
    /** One stretch of the timeline a block plays: numSamples samples from timelineStart,
        written at offsetInBlock of the block. */
    struct Chunk
    {
        juce::int64 timelineStart = 0;
        int numSamples = 0, offsetInBlock = 0;
    };

    static constexpr int maxChunksPerBlock = 16;

    /** Audio thread: the stretches a block of numSamples plays, in order, and moves on past
        them. Answers how many chunks were written (0 while stopped or dragged: the block plays
        nothing of the timeline). */
    int advance (int numSamples, Chunk (&chunks)[maxChunksPerBlock]) noexcept;

private:
    static constexpr juce::int64 noJump = std::numeric_limits<juce::int64>::min();

    std::atomic<bool> playing { false }, dragging { false };
    std::atomic<juce::int64> position { 0 }, pendingJump { noJump };

    struct Loop
    {
        bool on = false;
        juce::int64 start = 0, end = 0;
    };

    // Written by the message thread, read whole by the audio thread.
    engine::SharedRecord<Loop> loop;

    JUCE_DECLARE_NON_COPYABLE (PlayHead)
};

} // namespace tracktion::graph
