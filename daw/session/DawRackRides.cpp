/*
 * Keeps what rides on a device (automation lanes, modulators, controller mappings and rack macros)
 * attached to it while devices in a chain are added, removed, moved or copied. A ride names its
 * device by type and occurrence, the count of same-type devices before it, so a change in the
 * chain can shift the numbers of later devices. retarget renumbers rides in place; the collect and
 * carry functions copy them out, and their apply counterparts write them back under a new
 * occurrence. Macro assignments live in the rack and travel separately as rows. editableChain and
 * commitChainStep frame a change to the chain itself.
 */
#include "daw/session/DawRackRides.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackMacros.h"
#include "daw/session/DawMidiLearn.h"

#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackType.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace te = tracktion::engine;

namespace dawrack_rides_detail
{
    // Both type and occurrence must match; a text that does not split as a device target addresses
    // nothing.
    bool addresses (const juce::String& target, const juce::String& type, int occurrence)
    {
        juce::String splitType, field;
        int splitOcc = 0;
        bool marked = false;

        return dawsession::splitDeviceTarget (target, splitType, splitOcc, marked, field)
            && splitType == type && splitOcc == occurrence;
    }

    // The kept items share their objects with the list, as copies of a juce::var do, so they must
    // be cloned before a change. A list that is not an array gives an empty result.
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

    /** Moves what rides on the devices of a type to other occurrences in one pass over the
        node's lanes, modulators and controller mappings: `moveTo` answers an occurrence's new
        one, -1 to drop its rides, or the same one to leave them. Lanes and modulators are
        stored once each. Answers how many rides were moved or dropped. */
    int retarget (te::DeviceChainPlugin& node, const juce::String& type, const std::function<int (int)>& moveTo)
    {
        // Counts lanes, modulators and mappings together, dropped ones included.
        int touched = 0;

        // The target a ride moves to; empty to drop it; the same text when it stays.
        auto destination = [&] (const juce::String& target, bool& moved) -> juce::String
        {
            juce::String splitType, field;
            int occurrence = 0;
            bool marked = false;
            moved = false;

            // Rides of other device types, and texts that are not device targets, pass through
            // unchanged.
            if (! dawsession::splitDeviceTarget (target, splitType, occurrence, marked, field) || splitType != type)
                return target;

            const int to = moveTo (occurrence);

            if (to == occurrence)
                return target;

            moved = true;
            // Only the occurrence changes; the marked flag and the field are carried over as they
            // were split. When occurrence 1 is removed, rides on 2 come out as rides on 1, and
            // those on 1 come out empty.
            return to < 0 ? juce::String() : dawsession::joinDeviceTarget (type, to, marked, field);
        };

        // Builds a new list and leaves the given one untouched, so the caller can discard the
        // result when nothing changed.
        auto rewrite = [&] (const juce::var& list, const char* key, bool& changed)
        {
            juce::Array<juce::var> kept;

            if (auto* items = list.getArray())
                for (auto& item : *items)
                {
                    bool moved = false;
                    const auto target = destination (item[key].toString(), moved);
                    changed = changed || moved;
                    touched += moved ? 1 : 0;

                    if (target.isEmpty())
                        continue;

                    if (! moved)
                    {
                        kept.add (item);
                        continue;
                    }

                    // Cloned because the item shares its object with the node's list; setting the
                    // target directly would change that list too. The item is surely an object
                    // here, as its key gave a target that could be split.
                    auto copy = item.clone();
                    copy.getDynamicObject()->setProperty (key, target);
                    kept.add (copy);
                }

            return kept;
        };

        // Lanes are re-keyed in place: their points are neither copied nor written again.
        const int lanesMoved = node.retargetLanes ([&] (const juce::String& target)
        {
            bool moved = false;
            return destination (target, moved);
        });
        const bool lanesChanged = lanesMoved > 0;
        touched += lanesMoved;

        bool modifiersChanged = false;
        const auto modifiers = rewrite (node.getModifiersVar(), "target", modifiersChanged);

        // Lanes and modulators are stored only if one of them moved, so a call that finds no rides
        // of the type writes nothing.
        if (lanesChanged)
            node.commitLanesToState (true);

        if (modifiersChanged)
        {
            node.setModifiersFromVar (modifiers);
            node.commitModifiersToState();
        }

        // Controller mappings: every moving one comes off first, so none lands on a
        // parameter whose own mapping has not moved yet.
        struct Mapping { te::AutomatableParameter::Ptr from; juce::String target; int controller, channel; };
        // The mappings are copied out first because unmapping changes the list being walked. The
        // counted pointer keeps each parameter alive until it has been unmapped.
        std::vector<Mapping> moving;
        auto& mappings = node.edit.getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
        {
            const auto& mapping = mappings.getMapping (i);
            bool moved = false;

            // The edit's list covers all plug-ins, so mappings of other plug-ins and those without
            // a parameter are skipped.
            if (mapping.parameter == nullptr || mapping.parameter->getPlugin() != &node)
                continue;

            const auto target = destination (mapping.parameter->paramID, moved);

            if (moved)
                moving.push_back ({ mapping.parameter, target, mapping.controllerID, mapping.channel });
        }

        for (auto& m : moving)
            dawsession::unmapMidiController (node.edit, *m.from);

        // A dropped mapping has an empty target and is not made again. One whose new target gives
        // no parameter stays off as well, though it still counts as touched.
        for (auto& m : moving)
            if (m.target.isNotEmpty())
                if (auto param = node.scalarParamFor (m.target))
                    dawsession::mapMidiControllerId (node.edit, *param, m.controller, m.channel);

        touched += (int) moving.size();

        // The chain engine takes the moved lanes and modulators over.
        if (lanesChanged || modifiersChanged)
            node.setChain (node.getChainVar());

        return touched;
    }

    /** The rides record of the device with the lanes given: {"type", "occ", "lanes",
        "modifiers", "controllers"}. */
    juce::var ridesRecord (te::DeviceChainPlugin& node, const juce::String& type, int occurrence, const juce::var& lanes)
    {
        // Controller mappings are kept by the edit, not the node, so they are picked out by
        // plug-in and then by target.
        juce::Array<juce::var> controllers;
        auto& mappings = node.edit.getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
        {
            const auto& mapping = mappings.getMapping (i);

            if (mapping.parameter == nullptr || mapping.parameter->getPlugin() != &node
                || ! addresses (mapping.parameter->paramID, type, occurrence))
                continue;

            // Wrapping the object in a juce::var below hands over its ownership, so it is not
            // deleted here.
            auto* row = new juce::DynamicObject();
            row->setProperty ("param", mapping.parameter->paramID);
            row->setProperty ("controller", mapping.controllerID);
            row->setProperty ("channel", mapping.channel);
            controllers.add (juce::var (row));
        }

        auto* rides = new juce::DynamicObject();
        rides->setProperty ("type", type);
        rides->setProperty ("occ", occurrence);
        // The lanes come from the caller, because carryNativeRides keeps them outside the record
        // and passes an empty array.
        rides->setProperty ("lanes", lanes);
        rides->setProperty ("modifiers", keptWhere (node.getModifiersVar(), "target", type, occurrence));
        rides->setProperty ("controllers", controllers);
        return juce::var (rides);
    }

    /** The points as writing them into a lane keeps them: those whose time, value or curve
        is not finite left out, times below 0 raised to 0, curves within -1 … 1, in time
        order (sorted the same way only when they are not already strictly in order). */
    std::vector<te::DeviceChainPlugin::Point> writtenPoints (const std::vector<te::DeviceChainPlugin::Point>& from)
    {
        std::vector<te::DeviceChainPlugin::Point> out;
        out.reserve (from.size());
        bool inOrder = true;

        for (const auto& p : from)
        {
            if (! std::isfinite (p.time) || ! std::isfinite (p.value) || ! std::isfinite (p.curve))
                continue;

            // A curve of zero of either sign is stored as plain 0.
            const te::DeviceChainPlugin::Point q { std::max (p.time, 0.0), p.value,
                                                    p.curve == 0.0f ? 0.0f : juce::jlimit (-1.0f, 1.0f, p.curve) };
            // Order is tested on the raised times: points at -1 and 0 both land on 0, which is not
            // strictly rising, so they are sorted.
            inOrder = inOrder && (out.empty() || out.back().time < q.time);
            out.push_back (q);
        }

        if (! inOrder)
            std::sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.time < b.time; });

        return out;
    }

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
}

// In a chain of types A, B, A the entry at index 2 is occurrence 1 of A. The answer is also 0 for
// an index outside the entries or a chain without any, so the caller has to check the index if
// that matters.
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

// Copies the rides out and leaves the node as it is. The targets in the record still name the old
// occurrence; applyNativeRides replaces it.
juce::var dawsession::collectNativeRides (te::DeviceChainPlugin& node, const juce::String& type, int occurrence)
{
    using namespace dawrack_rides_detail;

    return ridesRecord (node, type, occurrence, node.serializeLanesUncapped ([&] (const juce::String& target)
                                                                             { return addresses (target, type, occurrence); }));
}

// The occurrence comes from the argument and the type from each target; the record's own "type"
// and "occ" are not read. Rides whose target does not split, or that the node does not accept, are
// left out of the count.
int dawsession::applyNativeRides (te::DeviceChainPlugin& node, const juce::var& rides, int occurrence)
{
    using namespace dawrack_rides_detail;
    int applied = 0;

    // The lanes are stored once, after the last of them is written.
    int lanesWritten = 0;

    if (auto* lanes = rides["lanes"].getArray())
        for (auto& lane : *lanes)
            if (const auto target = rekeyed (lane["param"].toString(), occurrence); target.isNotEmpty())
                lanesWritten += node.writeAutomation (target, lane["points"], te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false)
                                  ? 1 : 0;

    if (lanesWritten > 0)
        node.commitLanesToState (true);

    applied += lanesWritten;

    if (auto* modifiers = rides["modifiers"].getArray())
        for (auto& modifier : *modifiers)
            if (const auto target = rekeyed (modifier["target"].toString(), occurrence); target.isNotEmpty())
            {
                // The record may be applied more than once, so the new target goes into a clone.
                auto copy = modifier.clone();

                if (auto* o = copy.getDynamicObject())
                {
                    o->setProperty ("target", target);
                    applied += node.addModifier (copy) ? 1 : 0;
                }
            }

    if (auto* controllers = rides["controllers"].getArray())
        for (auto& controller : *controllers)
            if (const auto target = rekeyed (controller["param"].toString(), occurrence); target.isNotEmpty())
                if (auto param = node.scalarParamFor (target))
                {
                    // A row without these keys falls back to controller 0 on channel 1.
                    dawsession::mapMidiControllerId (node.edit, *param, controller.getProperty ("controller", 0),
                                                     controller.getProperty ("channel", 1));
                    ++applied;
                }

    return applied;
}

// Does the work of collectNativeRides for several occurrences, but keeps the lanes as native
// points instead of turning them into a juce::var. The node itself is not changed.
std::vector<dawsession::CarriedRides> dawsession::carryNativeRides (te::DeviceChainPlugin& node, const juce::String& type,
                                                                   const std::vector<int>& occurrences)
{
    using namespace dawrack_rides_detail;

    std::vector<CarriedRides> carried;
    auto lanes = node.getLanes();

    for (const int occurrence : occurrences)
    {
        CarriedRides c;
        c.record = ridesRecord (node, type, occurrence, juce::Array<juce::var>());

        // Lanes are moved out of the local copy, not copied again, so the list must name each
        // occurrence once.
        for (auto& lane : lanes)
            if (addresses (lane.param, type, occurrence))
                c.lanes.push_back (std::move (lane));

        carried.push_back (std::move (c));
    }

    return carried;
}

// Position in the list decides where rides land, not the occurrence they came from: rides carried
// from 2 and 5 with first = 3 go to 3 and 4.
int dawsession::applyCarriedRides (te::DeviceChainPlugin& node, const std::vector<CarriedRides>& carried, int first)
{
    using namespace dawrack_rides_detail;

    // Declared first so that it lives to the end of the call, over setLanes and every
    // applyNativeRides below.
    const te::DeviceChainPlugin::LaneCommitHold hold (node);
    auto lanes = node.getLanes();
    int written = 0;

    // Each lane lands as writing its points whole would land it: a lane of the target
    // already there takes the points, else the lane is added last.
    for (size_t j = 0; j < carried.size(); ++j)
        for (auto& lane : carried[j].lanes)
        {
            const auto target = rekeyed (lane.param, first + (int) j);

            // Lanes for parameters the chain does not have live are skipped and not counted.
            if (target.isEmpty() || ! DeviceChain::isLiveParamTarget (target))
                continue;

            auto points = writtenPoints (lane.points);
            // The search also sees lanes added earlier in this loop, so two carried lanes with the
            // same target end as one, holding the later points.
            auto it = std::find_if (lanes.begin(), lanes.end(), [&target] (auto& l) { return l.param == target; });

            if (it == lanes.end())
                lanes.push_back ({ target, std::move (points) });
            else
                it->points = std::move (points);

            ++written;
        }

    // The whole set is handed over once, instead of once for each lane.
    if (written > 0)
        node.setLanes (std::move (lanes));

    int applied = written;

    // The records carry no lanes, so this adds modulators and controller mappings only and counts
    // no lane twice.
    for (size_t j = 0; j < carried.size(); ++j)
        applied += applyNativeRides (node, carried[j].record, first + (int) j);

    return applied;
}

int dawsession::rekeyNativeRidesAfterRemoval (te::DeviceChainPlugin& node, const juce::String& type, int occurrence)
{
    return rekeyNativeRidesAfterRemovals (node, type, occurrence, 1);
}

// With first = 2 and count = 2, rides on 0 and 1 stay, those on 2 and 3 are dropped, and those on
// 4 move to 2. Each new number is worked out from the old one in a single pass, so no ride is
// moved twice.
int dawsession::rekeyNativeRidesAfterRemovals (te::DeviceChainPlugin& node, const juce::String& type, int first, int count)
{
    // Every occurrence any ride addresses is moved, however high: the walk is not bounded by
    // a fixed device count.
    return dawrack_rides_detail::retarget (node, type, [first, count] (int at)
    {
        return at < first ? at : at < first + count ? -1 : at - count;
    });
}

// Makes room for count new devices and drops nothing: with first = 1 and count = 2, rides on 0
// stay and those on 1 move to 3.
int dawsession::shiftNativeRidesForInsert (te::DeviceChainPlugin& node, const juce::String& type, int first, int count)
{
    return dawrack_rides_detail::retarget (node, type, [first, count] (int at) { return at < first ? at : at + count; });
}

// Takes the macro assignments off every device of the type from occurrence first on and answers
// them by their old occurrence, for putNativeMacroRows to make again. It first gathers the rows
// and only then unmaps, because unmapping changes the assignments being read.
dawsession::NativeMacroRows dawsession::takeNativeMacroRows (te::RackType& rack, te::DeviceChainPlugin& node,
                                                             const juce::String& type, int first)
{
    NativeMacroRows rows;
    const auto macros = rack.getMacroParameters();

    for (auto* param : node.getAutomatableParameters())
    {
        juce::String splitType, field;
        int occurrence = 0;
        bool marked = false;

        if (! splitDeviceTarget (param->paramID, splitType, occurrence, marked, field) || splitType != type || occurrence < first)
            continue;

        for (int j = 0; j < macros.size(); ++j)
            for (auto& assignment : macros.getUnchecked (j)->getAssignments())
                if (assignment.pluginID == node.itemID && assignment.paramID == param->paramID)
                    rows[occurrence].push_back ({ j, field, marked, assignment.offset, assignment.offset + assignment.value });
    }

    for (auto& [occurrence, list] : rows)
        for (auto& row : list)
        {
            const auto target = joinDeviceTarget (type, occurrence, row.explicitOccurrence, row.field);
            dawrack::unmapMacroFromTarget (rack, row.macro, node, target);
            // The target's automation goes too, so lanes that are still wanted have to be
            // collected before this call.
            node.clearAutomation (target);
        }

    return rows;
}

// base is added to the stored occurrence and is not a new first: a row taken from 2 goes to 3 with
// base 1 and to 1 with base -1. Rows whose target gives no parameter are skipped, and the answer
// counts the assignments really made.
int dawsession::putNativeMacroRows (te::RackType& rack, te::DeviceChainPlugin& node, const juce::String& type,
                                    const NativeMacroRows& rows, int base)
{
    int made = 0;

    for (auto& [occurrence, list] : rows)
        for (auto& row : list)
            if (auto param = node.scalarParamFor (joinDeviceTarget (type, base + occurrence, row.explicitOccurrence, row.field)))
                made += dawrack::mapMacroToParam (rack, row.macro, *param, row.start, row.end) ? 1 : 0;

    return made;
}

// Answers a deep copy that can be edited freely; the node sees nothing of it until
// commitChainStep. The result is always an object with an "entries" array, even when the node has
// no chain yet, so callers can add entries without checking.
juce::var dawsession::editableChain (te::DeviceChainPlugin& node)
{
    auto chain = node.getChainVar().clone();

    if (! chain.isObject())
        chain = juce::var (new juce::DynamicObject());

    // The chain is an object by now, so its dynamic object can be used without a null check.
    if (! chain["entries"].isArray())
        chain.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

    return chain;
}

void dawsession::commitChainStep (te::DeviceChainPlugin& node, const juce::var& chain)
{
    // The stored text first holds the chain as it is, so the step spans exactly this change.
    node.syncChainProperty();
    // The chain must be set before the commit, which has no chain passed to it and works from what
    // the node holds.
    node.setChain (chain);
    node.commitChainUndoable();
}
