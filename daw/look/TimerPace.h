#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
    class Component;
}

class TimerPace;

namespace resting_beat_detail
{
    struct Beat;
}

/** The one beat of every paced timer at rest, ten times a second: each beat ticks all of them in
    one pass. Timers started at different moments keep different phases, and every moment one of
    them is due wakes the framework's timer thread and the message thread; at rest the window
    wakes once per beat instead. When a window lends its display frames (anchorTo), the beats
    ride those frames, which wake the message thread anyway; without frames (no window on the
    desktop, or none lent) the beat's own timer keeps it. Message thread. */
class RestingBeat
{
public:
    static constexpr int hz = 10, periodMs = 1000 / hz;

    /** Lets the beats ride the frames of the display this component shows on, until
        unanchor (with the same component) or another anchorTo. */
    static void anchorTo (juce::Component&);
    static void unanchor (juce::Component&) noexcept;

    /** A framework timer that only polls (a tip window's): while the beat runs (some paced
        timer rests) it ticks on the beat with its own timer stopped, and runs by itself again
        at its own period when the beat stops. Adopted after its owner started it, released
        before the owner goes. */
    static void adopt (juce::Timer&);
    static void release (juce::Timer&) noexcept;

    /** Beats so far, and whether a beat is ticking its timers now (for tests). */
    static juce::int64 beats() noexcept;
    static bool inBeat() noexcept;

private:
    friend class TimerPace;

    static void join (TimerPace&);
    static void leave (TimerPace&) noexcept;
};

/** The pace of a timer that polls what it shows: its full rate while anything it follows
    moves, a slow one once its ticks found everything resting for a while (of the wall
    clock: a test that drives the ticks itself, quickly, never slows it), and the full rate
    again at the first tick that finds something moving (or when its owner asks, on an event
    the slow ticks would see late). A timer whose slow rate is the resting beat's ticks on
    that beat, with every other one at rest; its own timer stays running (at a long period,
    started again at each beat) so that it ticks by itself only if the beats stop. Message
    thread. */
class TimerPace
{
public:
    TimerPace (juce::Timer& t, int fastRateHz, int slowRateHz, int restingMsBeforeSlow) noexcept
        : timer (t), fastHz (fastRateHz), slowHz (slowRateHz), msBeforeSlow ((juce::uint32) restingMsBeforeSlow)
    {
    }

    ~TimerPace()    { RestingBeat::leave (*this); }

    /** Starts (or keeps) the timer at the full rate. */
    void runFast()
    {
        restingSince = 0;

        if (slow || ! timer.isTimerRunning())
        {
            RestingBeat::leave (*this);
            slow = false;
            timer.startTimerHz (fastHz);
        }
    }

    /** After a tick: whether it found everything it follows resting. */
    void tickFound (bool resting)
    {
        ++ticks;

        if (onTickForTests != nullptr)
            onTickForTests (*this);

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
            goSlow();
    }

    /** Forgets the pace (the owner stopped its timer). */
    void stopped() noexcept
    {
        RestingBeat::leave (*this);
        slow = false;
        restingSince = 0;
    }

    bool isSlow() const noexcept        { return slow; }

    /** The ticks that reported what they found, and a watch told of each (for tests). */
    juce::int64 tickCount() const noexcept      { return ticks; }
    static inline std::function<void (const TimerPace&)> onTickForTests;

    /** The own timer's period while it ticks on the resting beat: ten beats. */
    static constexpr int backstopMs = RestingBeat::periodMs * 10;

private:
    friend struct resting_beat_detail::Beat;

    void goSlow()
    {
        slow = true;

        if (slowHz != RestingBeat::hz)
        {
            timer.startTimerHz (slowHz);
            return;
        }

        timer.startTimer (backstopMs);
        RestingBeat::join (*this);
    }

    /** A resting beat: ticks the owner, unless the owner stopped its timer or started it at
        a rate of its own meanwhile. The owner's tick may end the owner: nothing is touched
        after it. */
    void beat()
    {
        if (! timer.isTimerRunning() || timer.getTimerInterval() != backstopMs)
        {
            RestingBeat::leave (*this);
            slow = false;
            restingSince = 0;
            return;
        }

        timer.startTimer (backstopMs);
        timer.timerCallback();
    }

    juce::Timer& timer;
    const int fastHz, slowHz;
    const juce::uint32 msBeforeSlow;
    bool slow = false;
    juce::uint32 restingSince = 0;
    juce::int64 ticks = 0;
};
