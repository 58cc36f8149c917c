/*
 * Gathers a track's or channel's automation and writes it as properties on a record that the
 * caller supplies. For a track, lanes and target names from the fader, hosted plug-ins, sends,
 * instrument, racks and chain plug-in collect in one list pair, which is written at the end. A
 * channel described by a chain plug-in alone skips that pair and takes the chain's ready-made
 * lanes. Parameters without points give no lane, and keys with nothing to say are left out.
 */
#include "daw/snapshot/SnapshotAutomation.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace snapshot_automation_detail
{
    /** Points a lane shows; "num_points" tells how many it has. */
    constexpr int pointsShown = 32;
    /** Hosted, and instrument, lanes a track shows. */
    constexpr int lanesShown = 24;

    // Filled source by source, so the order of the calls in automationInto is the order a reader
    // sees. A target does not need a lane: a send without points is still listed in targets.
    struct Lists
    {
        juce::Array<juce::var> lanes;
        juce::StringArray targets;
    };

    // Accepts null, so callers can hand over a parameter pointer unchecked.
    bool hasPoints (const te::AutomatableParameter* param)
    {
        return param != nullptr && param->getCurve().getNumPoints() > 0;
    }

    // With asDb the stored fader position is converted to decibels; otherwise the parameter's raw
    // value is written. A null or empty parameter adds nothing.
    void addLane (Lists& lists, const juce::String& name, const te::AutomatableParameter* param, bool asDb)
    {
        if (! hasPoints (param))
            return;

        const auto& curve = param->getCurve();
        const int count = curve.getNumPoints();
        juce::Array<juce::var> points;

        // Long curves are cut at the end, not thinned: with 50 points, those at index 0 to 31 are
        // written while "num_points" still says 50.
        for (int i = 0; i < juce::jmin (count, pointsShown); ++i)
        {
            const auto point = curve.getPoint (i);
            auto* p = new juce::DynamicObject();
            p->setProperty ("t_s", point.time.inSeconds());
            p->setProperty ("value", asDb ? te::volumeFaderPositionToDB (point.value) : (double) point.value);

            // A missing "curve" therefore means 0.
            if (point.curve != 0.0f)
                p->setProperty ("curve", (double) point.curve);

            points.add (juce::var (p));
        }

        auto* lane = new juce::DynamicObject();
        lane->setProperty ("param", name);
        lane->setProperty ("num_points", count);
        lane->setProperty ("points", points);
        lists.lanes.add (juce::var (lane));
    }

    /** Lanes for the automated parameters of one plug-in, while the shared budget lasts;
        the rest are counted in `omitted`. */
    void addCappedLanes (Lists& lists, te::Plugin& plugin, const juce::String& prefix, int& shown, int& omitted)
    {
        // Both counters belong to the caller and run on across calls. If one plug-in has 20
        // automated parameters and the next has 10, the second shows 4 and adds 6 to omitted.
        for (auto* param : plugin.getAutomatableParameters())
        {
            // Tested before the budget, so parameters without points use up neither count.
            if (! hasPoints (param))
                continue;

            if (shown < lanesShown)
            {
                addLane (lists, prefix + param->paramID, param, false);
                ++shown;
            }
            else
            {
                ++omitted;
            }
        }
    }

    /** "automation_overridden" and "modifiers" of a chain plug-in. The chain engine's
        live targets would join the target list here; no engine runs the plug-in yet. */
    void heldAndModifiersInto (juce::DynamicObject& o, te::DeviceChainPlugin& chain)
    {
        if (const auto overridden = chain.overriddenTargets(); ! overridden.isEmpty())
            o.setProperty ("automation_overridden", overridden);

        if (const auto modifiers = chain.getModifiersVar(); modifiers.isArray() && modifiers.size() > 0)
            o.setProperty ("modifiers", modifiers);
    }

    void listsInto (juce::DynamicObject& o, const Lists& lists)
    {
        if (! lists.targets.isEmpty())
            o.setProperty ("automatable_targets", lists.targets);

        if (! lists.lanes.isEmpty())
            o.setProperty ("automation", lists.lanes);
    }
}

namespace editsnapshot
{
    using namespace snapshot_automation_detail;

    void automationInto (juce::DynamicObject& o, te::AudioTrack& track, te::DeviceChainPlugin* chain)
    {
        Lists lists;

        if (auto* fader = track.getVolumePlugin())
        {
            addLane (lists, chain != nullptr ? "post_volume" : "volume", fader->volParam.get(), true);
            addLane (lists, "pan", fader->panParam.get(), false);
        }

        // Hosted plug-ins share this one budget; the instrument further down starts a fresh one.
        int hostedShown = 0, hostedOmitted = 0, position = 0;

        for (auto* plugin : track.pluginList)
        {
            if (dynamic_cast<te::ExternalPlugin*> (plugin) != nullptr)
                addCappedLanes (lists, *plugin, "plugin#" + juce::String (position) + ".", hostedShown, hostedOmitted);

            // Counts plug-ins of every type, so the number is the index in the track's plug-in
            // list. An internal plug-in followed by two external ones gives "plugin#1." and
            // "plugin#2.".
            ++position;
        }

        if (hostedOmitted > 0)
            o.setProperty ("hosted_lanes_omitted", hostedOmitted);

        for (auto* plugin : track.pluginList)
        {
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
            {
                const auto id = dawsession::returnIdOfBus (track.edit, send->getBusNumber());
                // A send whose bus has no return id cannot be named, so it gives neither target
                // nor lane.
                if (id.isEmpty())
                    continue;

                lists.targets.add ("send:" + id);
                addLane (lists, "send:" + id, send->gainParam.get(), true);
            }
        }

        // A track without an instrument fails both casts and is skipped. Other instrument types
        // get no "instrument." lanes.
        if (auto* instrument = dawsession::trackInstrument (track);
            dynamic_cast<te::FourOscPlugin*> (instrument) != nullptr || dynamic_cast<te::SimplerPlugin*> (instrument) != nullptr)
        {
            int shown = 0, omitted = 0;
            addCappedLanes (lists, *instrument, "instrument.", shown, omitted);

            if (omitted > 0)
                o.setProperty ("instrument_lanes_omitted", omitted);
        }

        // Macros are numbered from 0 within their rack type: a type named "Bass" with two macros
        // gives "macro:Bass#0" and "macro:Bass#1".
        for (auto* plugin : track.pluginList)
            if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
                if (auto type = rack->getRackType())
                    for (int k = 0; k < type->getMacroParameters().size(); ++k)
                        lists.targets.add ("macro:" + type->getName() + "#" + juce::String (k));

        if (chain != nullptr)
        {
            // The named var keeps the array alive while its pointer is used. These lanes are
            // appended as they come, without passing through addLane.
            const auto lanes = chain->getAutomationLanesVar();
            if (auto* list = lanes.getArray())
                lists.lanes.addArray (*list);

            heldAndModifiersInto (o, *chain);
        }

        listsInto (o, lists);
    }

    // size() is 0 for a var that is not an array, so void and empty lanes both leave the key out.
    void channelAutomationInto (juce::DynamicObject& o, te::DeviceChainPlugin& chain)
    {
        // A channel record lists its lanes first, then what is held, its modulators and
        // the chain engine's live targets (none until an engine runs the plug-in).
        if (const auto lanes = chain.getAutomationLanesVar(); lanes.size() > 0)
            o.setProperty ("automation", lanes);

        heldAndModifiersInto (o, chain);
    }
}
