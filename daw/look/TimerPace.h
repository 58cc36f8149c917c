#pragma once

#include <juce_events/juce_events.h>

/** The pace of a timer that polls what it shows: its full rate while anything it follows
    moves, a slow one once a run of ticks in a row found everything resting, and the full
    rate again at the first tick that finds something moving (or when its owner asks, on an
    event that the slow ticks would see late). Message thread. */
class TimerPace
{
public:
    TimerPace (juce::Timer& t, int fastRateHz, int slowRateHz, int restingTicksBeforeSlow) noexcept
        : timer (t), fastHz (fastRateHz), slowHz (slowRateHz), ticksBeforeSlow (restingTicksBeforeSlow)
    {
    }

    /** Starts (or keeps) the timer at the full rate. */
    void runFast()
    {
        restingTicks = 0;

        if (slow || ! timer.isTimerRunning())
        {
            slow = false;
            timer.startTimerHz (fastHz);
        }
    }

    /** After a tick: whether it found everything it follows resting. */
    void tickFound (bool resting)
    {
        if (! resting)
        {
            runFast();
            return;
        }

        if (! slow && ++restingTicks >= ticksBeforeSlow)
        {
            slow = true;
            timer.startTimerHz (slowHz);
        }
    }

    /** Forgets the pace (the owner stopped its timer). */
    void stopped() noexcept
    {
        slow = false;
        restingTicks = 0;
    }

    bool isSlow() const noexcept        { return slow; }

private:
    juce::Timer& timer;
    const int fastHz, slowHz, ticksBeforeSlow;
    bool slow = false;
    int restingTicks = 0;
};
