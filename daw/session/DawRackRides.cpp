#include "daw/session/DawRackRides.h"

#include "daw/devices/MonitorChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"

namespace te = tracktion::engine;

namespace dawrack_rides_detail
{
    bool addresses (const juce::String& target, const juce::String& type, int occurrence)
    {
        juce::String splitType, field;
        int splitOcc = 0;
        bool marked = false;

        return dawsession::splitDeviceTarget (target, splitType, splitOcc, marked, field)
            && splitType == type && splitOcc == occurrence;
    }

    juce::Array<juce::var> keptWhere (const juce::var& list, const juce::Identifier& key,
                                      const juce::String& type, int occurrence)
    {
        juce::Array<juce::var> kept;

        if (auto* items = list.getArray())
            for (auto& item : *items)
                if (addresses (item[key].toString(), type, occurrence))
                    kept.add (item);

        return kept;
    }
}

int dawsession::nativeOccAt (const juce::var& chain, int entryIndex)
{
    auto* entries = chain["entries"].getArray();

    if (entries == nullptr || ! juce::isPositiveAndBelow (entryIndex, entries->size()))
        return 0;

    const auto type = entries->getReference (entryIndex)["type"].toString();
    int before = 0;

    for (int i = 0; i < entryIndex; ++i)
        before += entries->getReference (i)["type"].toString() == type ? 1 : 0;

    return before;
}

juce::var dawsession::collectNativeRides (te::MonitorChainPlugin& node, const juce::String& type, int occurrence)
{
    using namespace dawrack_rides_detail;

    juce::Array<juce::var> controllers;
    auto& mappings = node.edit.getParameterControlMappings();

    for (int i = 0; i < mappings.getNumMappings(); ++i)
    {
        const auto& mapping = mappings.getMapping (i);

        if (mapping.parameter == nullptr || mapping.parameter->getPlugin() != &node
            || ! addresses (mapping.parameter->paramID, type, occurrence))
            continue;

        auto* row = new juce::DynamicObject();
        row->setProperty ("param", mapping.parameter->paramID);
        row->setProperty ("controller", mapping.controllerID);
        row->setProperty ("channel", mapping.channel);
        controllers.add (juce::var (row));
    }

    auto* rides = new juce::DynamicObject();
    rides->setProperty ("type", type);
    rides->setProperty ("occ", occurrence);
    rides->setProperty ("lanes", keptWhere (node.serializeLanesUncapped(), "param", type, occurrence));
    rides->setProperty ("modifiers", keptWhere (node.getModifiersVar(), "target", type, occurrence));
    rides->setProperty ("controllers", controllers);
    return juce::var (rides);
}
