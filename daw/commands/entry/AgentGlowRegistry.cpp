/*
 * Keeps the time of each touch per window behind one lock, and drops a window's stale entries
 * whenever that window is touched again.
 */
#include "daw/commands/entry/AgentGlowRegistry.h"

namespace agentglow
{
    Registry& Registry::global()
    {
        static Registry registry;
        return registry;
    }

    void Registry::touch (const juce::String& key, const void* scope, juce::uint32 nowMs)
    {
        const juce::ScopedLock sl (lock);
        auto& keys = touched[scope];

        // Unsigned subtraction gives the right age even after the millisecond counter has wrapped
        // to 0.
        for (auto it = keys.begin(); it != keys.end();)
            it = nowMs - it->second > keptMs ? keys.erase (it) : std::next (it);

        // 0 is touchedAt's answer for "never", so a touch at counter value 0 is stored as 1.
        keys[key] = juce::jmax (1u, nowMs);
    }

    juce::uint32 Registry::touchedAt (const juce::String& key, const void* scope) const
    {
        const juce::ScopedLock sl (lock);

        if (const auto keys = touched.find (scope); keys != touched.end())
            if (const auto found = keys->second.find (key); found != keys->second.end())
                return found->second;

        return 0;
    }

    void Registry::forget (const void* scope)
    {
        const juce::ScopedLock sl (lock);
        touched.erase (scope);
    }

    void touch (const juce::String& key, const void* scope)
    {
        Registry::global().touch (key, scope, juce::Time::getMillisecondCounter());
    }
}
