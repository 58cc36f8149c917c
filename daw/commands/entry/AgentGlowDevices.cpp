/*
 * Compares two states of a device chain by writing each device out as JSON text, so a change in
 * any field counts, and removed devices are not reported.
 */
#include "daw/commands/entry/AgentGlow.h"

namespace agent_glow_devices_detail
{
    juce::String deviceKey (const juce::var& entry, int place)
    {
        const auto uid = entry["uid"].toString();
        // Without a uid the place is part of the key, so inserting a device in front shifts those
        // behind it to other keys, and they can show up as changed.
        return uid.isNotEmpty() ? uid : entry["type"].toString() + "#" + juce::String (place);
    }
}

juce::StringArray agentglow::changedDeviceKeys (const juce::var& before, const juce::var& after)
{
    using agent_glow_devices_detail::deviceKey;
    juce::StringArray changed;
    std::map<juce::String, juce::String> old;

    if (auto* entries = before.getArray())
        for (int i = 0; i < entries->size(); ++i)
            old[deviceKey ((*entries)[i], i)] = juce::JSON::toString ((*entries)[i], true);

    if (auto* entries = after.getArray())
    {
        for (int i = 0; i < entries->size(); ++i)
        {
            const auto key = deviceKey ((*entries)[i], i);
            const auto found = old.find (key);

            if (found == old.end() || found->second != juce::JSON::toString ((*entries)[i], true))
                changed.addIfNotAlreadyThere (key);
        }
    }

    return changed;
}
