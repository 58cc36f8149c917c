#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The millisecond counter that the feed's reveal times, the live row's clock and the
    agent glow read. Tests set their own counter; everyone else reads
    `juce::Time::getMillisecondCounter`. Message thread. */
namespace feedclock
{
    inline std::function<juce::uint32()>& source()
    {
        static std::function<juce::uint32()> clock;
        return clock;
    }

    inline juce::uint32 now()
    {
        const auto& clock = source();
        return clock ? clock() : juce::Time::getMillisecondCounter();
    }

    /** Replaces the counter (empty: the system's counter again). */
    inline void set (std::function<juce::uint32()> clock)    { source() = std::move (clock); }
}
