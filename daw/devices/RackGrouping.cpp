// Racks built from plug-ins and their instances on channels, and grouping a track's devices
// into a new effect rack.
#include "daw/devices/RackGrouping.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawNativeRides.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace rack_grouping_detail
{
    // Links each pin of one node to the pin of the same number on the other, so callers deal in
    // whole nodes and pins never cross.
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

    // Null entries are counted too, so each plug-in is placed by its index in the given array.
    // Three entries stand at 0.15, 0.5 and 0.85; with a null in the middle the other two still
    // stand at 0.15 and 0.85.
    const int count = plugins.size();
    // Just the plug-ins the rack took are wired below, since a wire to a refused one would lead to
    // a node the rack does not hold.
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

    // A default item ID stands for the rack itself: its input when used as a source, its output
    // when used as a destination.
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
        // The series run starts at the rack's input and moves along; for A and B the links are
        // input to A, A to B, then B to output.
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

bool dawsession::isGroupablePlugin (te::AudioTrack& track, te::Plugin* plugin)
{
    if (plugin == nullptr || dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr
        || dynamic_cast<te::RackInstance*> (plugin) != nullptr || dynamic_cast<te::ArpPlugin*> (plugin) != nullptr
        || dynamic_cast<te::LevelMeterPlugin*> (plugin) != nullptr || plugin == trackInstrument (track))
        return false;

    // The loop stops at the first volume-and-pan plug-in, the track's fader. With faders V1 and V2
    // on the track, V1 is refused and V2 goes on to the engine's own check.
    if (dynamic_cast<te::VolumeAndPanPlugin*> (plugin) != nullptr)
        for (auto* p : track.pluginList)
            if (dynamic_cast<te::VolumeAndPanPlugin*> (p) != nullptr)
            {
                if (p == plugin)
                    return false;

                break;
            }

    return te::RackType::isPluginAllowed (plugin);
}

te::RackType::Ptr dawsession::groupIntoRack (te::Edit& edit, te::AudioTrack& track, const juce::Array<te::Plugin*>& plugins,
                                             const juce::Array<juce::var>& entries, const juce::String& name,
                                             te::DeviceChainPlugin** node)
{
    // Cleared before the first return, so the caller reads null whenever no native node was made.
    if (node != nullptr)
        *node = nullptr;

    if (plugins.isEmpty() && entries.isEmpty())
        return {};

    // All plug-ins are checked before the edit is touched, so one refusal leaves the track and the
    // rack list as they were.
    for (auto* plugin : plugins)
        if (! isGroupablePlugin (track, plugin))
            return {};

    int index = -1;

    if (! plugins.isEmpty())
    {
        // Taken now, while the plug-in is still in the track's list. It is the first plug-in of
        // the given array, which need not be the leftmost on the track.
        index = track.pluginList.indexOf (plugins.getFirst());
    }
    else
    {
        for (int i = 0; i < track.pluginList.size(); ++i)
            if (dynamic_cast<te::DeviceChainPlugin*> (track.pluginList[i]) != nullptr)
            {
                index = i + 1;
                break;
            }
    }

    auto rack = edit.getRackList().addNewRackType();

    if (rack == nullptr)
        return {};

    rack->setName (name.isNotEmpty() ? name : juce::String ("Audio Effect Rack"));
    dawrack::uniquifyRackName (edit, *rack);

    // The calls below address chain 0, so a rack that comes back without chains gets one first.
    if (dawrack::normalize (*rack).empty())
        dawrack::addChain (*rack, {});

    // Kept alive while they leave the track for the rack.
    juce::ReferenceCountedArray<te::Plugin> held;

    for (auto* plugin : plugins)
        held.add (plugin);

    // Position -1 appends, which keeps the given order along the chain.
    for (auto* plugin : held)
        dawrack::addPluginToChain (*rack, 0, plugin, -1);

    // Position 0 puts the native node ahead of the plug-ins appended above.
    if (! entries.isEmpty())
        if (auto* made = dawrack::ensureChainNativeNode (*rack, 0, 0))
        {
            appendNativeEntries (*made, entries);

            if (node != nullptr)
                *node = made;
        }

    // The list has shrunk since the index was taken, so it is limited to the present size. With
    // five plug-ins on the track and those at 4 and 3 grouped in that order, the index is 4 but
    // three remain, so the instance goes in at 3, the end.
    placeRackInstance (track, *rack, index < 0 ? track.pluginList.size() : juce::jmin (index, track.pluginList.size()));
    return rack;
}
