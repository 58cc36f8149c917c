#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The glow registry: which glow keys ("track:" + name, "device:" + stem + ":" + device key)
    the assistant touched in which window, and when (millisecond counter). The views ask it
    what glows; a touch older than `keptMs` is forgotten at the next touch. Any thread. */
namespace agentglow
{
    class Registry
    {
    public:
        static Registry& global();

        /** Marks the key as touched at `nowMs` for the scope (a window). */
        void touch (const juce::String& key, const void* scope, juce::uint32 nowMs);
        /** When the key was last touched for the scope; 0 when never (or forgotten). */
        juce::uint32 touchedAt (const juce::String& key, const void* scope) const;
        /** Forgets every key of the scope (a window going away). */
        void forget (const void* scope);

        /** Touches are kept this long. */
        static constexpr juce::uint32 keptMs = 60000;

    private:
        mutable juce::CriticalSection lock;
        std::map<const void*, std::map<juce::String, juce::uint32>> touched;
    };

    /** Makes the key glow for the window now. */
    void touch (const juce::String& key, const void* scope);
}
