// Racks built from plug-ins and their instances on channels.
#include "daw/devices/RackGrouping.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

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
