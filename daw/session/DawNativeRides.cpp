/*
 * Works on the description of what drives built-in devices, a JSON-like object with "lanes",
 * "modifiers" and "controllers" lists. Deleting and counting walk the same three lists, while
 * appending adds device entries to a chain description and commits it as a single step.
 */
#include "daw/session/DawNativeRides.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawRackRides.h"

#include "engine/model/Edit.h"

namespace te = tracktion::engine;

namespace dawsession
{
namespace
{
    // A member that is missing or not a list counts as 0.
    int sizeOf (const juce::var& rides, const char* member)
    {
        const auto* list = rides.getProperty (member, {}).getArray();
        return list != nullptr ? list->size() : 0;
    }

    template <typename Fn>
    void forEachRecord (const juce::var& rides, const char* member, Fn&& fn)
    {
        if (const auto* list = rides.getProperty (member, {}).getArray())
            for (const auto& record : *list)
                fn (record);
    }
}

void clearNativeRides (te::DeviceChainPlugin& chain, const juce::var& rides)
{
    if (! rides.isObject())
        return;

    forEachRecord (rides, "lanes", [&chain] (const juce::var& lane) { chain.clearAutomation (lane["param"].toString()); });
    forEachRecord (rides, "modifiers", [&chain] (const juce::var& m) { chain.clearModifier (m["target"].toString()); });
    forEachRecord (rides, "controllers", [&chain] (const juce::var& controller)
    {
        const auto param = controller["param"].toString();

        // Unmapping needs the parameter object while the record holds only its id, hence the
        // search.
        for (auto* parameter : chain.getAutomatableParameters())
        {
            if (parameter->paramID == param)
            {
                unmapMidiController (chain.edit, *parameter);
                break;
            }
        }
    });
}

int countNativeRides (const juce::var& rides)
{
    return sizeOf (rides, "lanes") + sizeOf (rides, "modifiers") + sizeOf (rides, "controllers");
}

int appendNativeEntries (te::DeviceChainPlugin& chain, const juce::Array<juce::var>& entries)
{
    auto description = editableChain (chain);
    // Points into description, so what is added here is part of what commitChainStep receives.
    auto* list = description["entries"].getArray();
    const int before = list->size();

    // A var holding an object shares it when copied; cloning keeps later changes to the chain from
    // reaching the caller's entries.
    for (const auto& entry : entries)
        list->add (entry.clone());

    commitChainStep (chain, description);
    // With 3 entries before and 2 added, this answers 3, and the new ones sit at 3 and 4.
    return before;
}
}
