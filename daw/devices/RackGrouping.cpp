// Racks built from plug-ins and their instances on channels.
#include "daw/devices/RackGrouping.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawNativeRides.h"
#include "daw/session/DawRackRides.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace rack_grouping_detail
{
    void connectAllPins (te::RackType& rack, te::EditItemID from, te::EditItemID to)
    {
        for (int pin = 0; pin < te::RackType::numRackPins; ++pin)
            rack.addConnection (from, pin, to, pin);
    }
}

te::RackType::Ptr dawsession::buildRack (te::Edit& edit, const juce::String& name,
                                         const juce::ReferenceCountedArray<te::Plugin>& plugins, bool parallel)
{
    using namespace rack_grouping_detail;
    auto rack = edit.getRackList().addNewRackType();

    if (rack == nullptr)
        return {};

    if (name.isNotEmpty())
        rack->setName (name);

    const int count = plugins.size();
    juce::Array<te::Plugin*> accepted;

    for (int j = 0; j < count; ++j)
    {
        auto plugin = plugins[j];

        if (plugin == nullptr)
            continue;

        const float x = count == 1 ? 0.5f : 0.15f + 0.7f * (float) j / (float) (count - 1);

        if (rack->addPlugin (plugin, { x, 0.5f }, false))
            accepted.add (plugin.get());
    }

    const te::EditItemID rackEnd;

    if (parallel)
    {
        for (auto* plugin : accepted)
        {
            connectAllPins (*rack, rackEnd, plugin->itemID);
            connectAllPins (*rack, plugin->itemID, rackEnd);
        }
    }
    else if (! accepted.isEmpty())
    {
        auto source = rackEnd;

        for (auto* plugin : accepted)
        {
            connectAllPins (*rack, source, plugin->itemID);
            source = plugin->itemID;
        }

        connectAllPins (*rack, source, rackEnd);
    }

    return rack;
}

te::Plugin::Ptr dawsession::placeRackInstance (te::AudioTrack& track, te::RackType& rack, int index)
{
    return track.pluginList.insertPlugin (te::RackInstance::create (rack), index);
}

namespace rack_rides_carry_detail
{
    /** The target re-keyed to another occurrence; empty when it does not split. */
    juce::String rekeyed (const juce::String& target, int occurrence)
    {
        juce::String type, field;
        int was = 0;
        bool marked = false;

        if (! dawsession::splitDeviceTarget (target, type, was, marked, field))
            return {};

        return dawsession::joinDeviceTarget (type, occurrence, marked, field);
    }

    /** The occurrence a target of this type addresses; -1 for another type or no target. */
    int occurrenceOf (const juce::String& target, const juce::String& type)
    {
        juce::String splitType, field;
        int occurrence = 0;
        bool marked = false;

        return dawsession::splitDeviceTarget (target, splitType, occurrence, marked, field) && splitType == type
                   ? occurrence : -1;
    }

    /** The highest occurrence of the type the chain holds or any lane, modulator or
        controller mapping of the node addresses; -1 when none. */
    int highestOccurrence (te::MonitorChainPlugin& node, const juce::String& type)
    {
        int highest = te::MonitorChainPlugin::chainTypeCount (node.getChainVar(), type) - 1;

        for (const auto& lane : node.getLanes())
            highest = std::max (highest, occurrenceOf (lane.param, type));

        for (const auto& modifier : node.getModifiers())
            highest = std::max (highest, occurrenceOf (modifier.target, type));

        auto& mappings = node.edit.getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
            if (const auto& mapping = mappings.getMapping (i); mapping.parameter != nullptr && mapping.parameter->getPlugin() == &node)
                highest = std::max (highest, occurrenceOf (mapping.parameter->paramID, type));

        return highest;
    }

    template <typename Fn>
    void forEachRide (const juce::var& rides, const char* member, Fn&& fn)
    {
        if (const auto* list = rides.getProperty (member, {}).getArray())
            for (const auto& ride : *list)
                fn (ride);
    }
}

int dawsession::applyNativeRides (te::MonitorChainPlugin& node, const juce::var& rides, int occurrence)
{
    using namespace rack_rides_carry_detail;
    int applied = 0;

    forEachRide (rides, "lanes", [&] (const juce::var& lane)
    {
        if (const auto target = rekeyed (lane["param"].toString(), occurrence); target.isNotEmpty())
            applied += node.writeAutomation (target, lane["points"], te::MonitorChainPlugin::LaneWrite::wholeLane, nullptr, true)
                           ? 1 : 0;
    });

    forEachRide (rides, "modifiers", [&] (const juce::var& modifier)
    {
        if (const auto target = rekeyed (modifier["target"].toString(), occurrence); target.isNotEmpty())
        {
            auto moved = modifier.clone();

            if (auto* object = moved.getDynamicObject())
            {
                object->setProperty ("target", target);
                applied += node.addModifier (moved) ? 1 : 0;
            }
        }
    });

    forEachRide (rides, "controllers", [&] (const juce::var& controller)
    {
        if (const auto target = rekeyed (controller["param"].toString(), occurrence); target.isNotEmpty())
        {
            if (auto parameter = node.scalarParamFor (target))
            {
                dawsession::mapMidiControllerId (node.edit, *parameter, (int) controller.getProperty ("controller", 0),
                                                 (int) controller.getProperty ("channel", 1));
                ++applied;
            }
        }
    });

    return applied;
}

int dawsession::rekeyNativeRidesAfterRemoval (te::MonitorChainPlugin& node, const juce::String& type, int occurrence)
{
    using namespace rack_rides_carry_detail;

    const int highest = highestOccurrence (node, type);
    const auto leaving = collectNativeRides (node, type, occurrence);
    clearNativeRides (node, leaving);
    int total = countNativeRides (leaving);

    for (int at = occurrence; at < highest; ++at)
    {
        const auto later = collectNativeRides (node, type, at + 1);

        if (countNativeRides (later) == 0)
            continue;

        clearNativeRides (node, later);
        applyNativeRides (node, later, at);
        total += countNativeRides (later);
    }

    return total;
}
