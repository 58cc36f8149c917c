#pragma once

#include "daw/window/DawComponent.h"

#include <cmath>

/** Drives a session window's timer tick by tick on a clock of the test's own: the window's
    millisecond counters read this clock while it lives, and every tick moves it on by a
    thirtieth of a second first. The window's own timer is stopped so nothing else ticks. */
class AppSessionTimerClock
{
public:
    explicit AppSessionTimerClock (double startMs = 5.0e6)
    {
        hiRes() = startMs;
        DawComponent::clockMs = [] { return (juce::uint32) std::floor (hiRes()); };
        DawComponent::clockHiResMs = [] { return hiRes(); };
    }

    ~AppSessionTimerClock()
    {
        DawComponent::clockMs = [] { return juce::Time::getMillisecondCounter(); };
        DawComponent::clockHiResMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    }

    static constexpr double tickMs = 1000.0 / 30.0;

    juce::uint32 nowMs() const          { return DawComponent::nowMs(); }
    void advance (double ms)             { hiRes() += ms; }

    /** Moves the clock on by one tick's time and runs one tick, n times. */
    void tick (DawComponent& window, int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            advance (tickMs);
            window.timerCallback();
        }
    }

private:
    static double& hiRes()
    {
        static double value = 0.0;
        return value;
    }

    JUCE_DECLARE_NON_COPYABLE (AppSessionTimerClock)
};
