#pragma once

// The message loop as the program runs it, for benchmarks of a window left alone: asleep in
// poll() until an event or a timer's message arrives.
#include <juce_events/juce_events.h>

#include <chrono>

namespace juce
{
    // The Linux message loop's own step (juce_linux_Messaging.cpp), as JUCEApplication's loop runs it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace benchloop
{
    /** Milliseconds of the steady clock. */
    inline double wallMs()
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    /** Runs the message loop for the time, a timer's message waking it at the end. */
    inline void runLoopFor (int ms)
    {
        const auto end = wallMs() + ms;
        juce::Timer::callAfterDelay (ms, [] {});

        while (wallMs() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }
}
