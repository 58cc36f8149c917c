#pragma once

// Drum racks built straight on an edit, for the core and window tests alike.
#include "daw/app/StoredIds.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace qtest::drums
{
    namespace te = tracktion::engine;

    /** A drum rack placed on the track, its pads wired input -> key filter -> sampler ->
        output (a note below 0 leaves the key filter out); answers the pads' samplers. */
    inline juce::Array<te::SimplerPlugin*> addDrumRack (te::Edit& edit, te::AudioTrack& track, std::initializer_list<int> notes)
    {
        auto rack = edit.getRackList().addNewRackType();
        rack->state.setProperty (storedids::drumRack, true, nullptr);
        juce::Array<te::SimplerPlugin*> samplers;

        auto wire = [&rack] (te::EditItemID from, te::EditItemID to)
        {
            for (int pin = 0; pin < 3; ++pin)
                rack->addConnection (from, pin, to, pin);
        };

        for (auto note : notes)
        {
            auto sampler = edit.getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});
            rack->addPlugin (sampler, {}, false);
            samplers.add (dynamic_cast<te::SimplerPlugin*> (sampler.get()));

            if (note >= 0)
            {
                auto filter = edit.getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
                rack->addPlugin (filter, {}, false);
                dynamic_cast<te::KeyFilterPlugin&> (*filter).setNote (note);
                wire ({}, filter->itemID);
                wire (filter->itemID, sampler->itemID);
            }
            else
            {
                wire ({}, sampler->itemID);
            }

            wire (sampler->itemID, {});
        }

        track.pluginList.insertPlugin (te::RackInstance::create (*rack), 0);
        return samplers;
    }
}
