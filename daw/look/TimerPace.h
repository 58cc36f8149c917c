#pragma once

#include <juce_events/juce_events.h>

/** The pace of a timer that polls what it shows: its full rate while anything it follows
    moves, a slow one once its ticks found everything resting for a while (of the wall
    clock: a test that drives the ticks itself, quickly, never slows it), and the full rate
    again at the first tick that finds something moving (or when its owner asks, on an event
    the slow ticks would see late). Message thread. */
class TimerPace
{
public:
    TimerPace (juce::Timer& t, int fastRateHz, int slowRateHz, int restingMsBeforeSlow) noexcept
        : timer (t), fastHz (fastRateHz), slowHz (slowRateHz), msBeforeSlow ((juce::uint32) restingMsBeforeSlow)
    {
    }

    /** Starts (or keeps) the timer at the full rate. */
    void runFast()
    {
        restingSince = 0;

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

        if (slow)
            return;

        const auto now = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());

        if (restingSince == 0)
            restingSince = now;
        else if (now - restingSince >= msBeforeSlow)
        {
            slow = true;
            timer.startTimerHz (slowHz);
        }
    }

    /** Forgets the pace (the owner stopped its timer). */
    void stopped() noexcept
    {
        slow = false;
        restingSince = 0;
    }

    bool isSlow() const noexcept        { return slow; }

private:
    juce::Timer& timer;
    const int fastHz, slowHz;
    const juce::uint32 msBeforeSlow;
    bool slow = false;
    juce::uint32 restingSince = 0;
};
