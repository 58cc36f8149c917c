// Automation through time-region edits: the census of engine curves with their text
// addresses, straightening at cut times, the repeats of a duplicated region, the curves the
// engine's own time edits leave behind, the chain nodes' lanes, and copy and paste of both.
#include "daw/session/DawAutomationRegions.h"
#include "daw/session/DawTrackSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace te = tracktion::engine;

namespace automation_regions_detail
{
    // Both are used as seconds: nano absorbs rounding where times are compared with a region's
    // edges, and micro is how close to a point a cut may lie and still count as being on it. Micro
    // also serves as the smallest value tolerance.
    constexpr double nano = 0.000000001;
    constexpr double micro = 0.000001;

    te::TimePosition at (double seconds)  { return te::TimePosition::fromSeconds (seconds); }

    std::vector<dawsession::CurvePoint> pointsOf (const te::AutomationCurve& curve)
    {
        // A detached copy with times in seconds. Indexes into it match the curve only until points
        // are added or removed.
        std::vector<dawsession::CurvePoint> out;

        for (auto& p : curve.getPoints())
            out.push_back ({ p.time.inSeconds(), p.value, p.curve });

        return out;
    }

    /** The curve's value at a time; the parameter's current value for an empty curve. */
    float valueOf (const te::AutomatableParameter& param, double time)
    {
        auto& curve = param.getCurve();

        if (curve.getNumPoints() == 0)
            return param.getCurrentValue();

        return curve.getValueAt (at (time), param.getCurrentValue());
    }

    /** The first segment that holds t more than 1 µs away from both its points, or -1. */
    int segmentAround (const std::vector<dawsession::CurvePoint>& points, double t)
    {
        // Expects points in ascending time. With points at 1, 2 and 3 s, a cut at 2.5 gives 1,
        // while a cut at 2 gives -1 because a point already stands there and no segment has to be
        // split.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (points[i].time + micro < t && t < points[i + 1].time - micro)
                return (int) i;

        return -1;
    }

    /** The straight pieces that replace bent segment i of a curve at a cut time t. */
    std::vector<dawsession::CurvePoint> replacementAt (const std::vector<dawsession::CurvePoint>& points, int i, double t,
                                                       const te::AutomatableParameter& param)
    {
        auto& a = points[(size_t) i];
        auto& b = points[(size_t) i + 1];
        // The pieces may stray from the bend by 0.2 % of the segment's value step: 0.002 for a
        // step from 0 to 1. The floor keeps the tolerance above zero when both ends have the same
        // value.
        const float tolerance = (float) std::max (std::abs (b.value - a.value) * 0.002, micro);
        // The samples come from the parameter's live curve, not from the points passed in, so this
        // has to run before the live segment is flattened.
        return te::DeviceChainPlugin::straightenedSegment ([&param] (double x) { return valueOf (param, x); },
                                                            a.time, t, b.time, tolerance);
    }

    /** The entries of one plug-in list under one owner, numbering equal type-and-name texts.
        Only plug-ins with listed parameters get their device text written out. */
    void addPlugins (std::vector<dawsession::CurveOwner>& out, const juce::String& owner, const juce::Array<te::Plugin*>& plugins,
                     bool onTrack, bool onlyWithPoints)
    {
        struct Seen { juce::String type, name; int count; };
        std::vector<Seen> seen;

        for (auto* plugin : plugins)
        {
            // Chain nodes are left out of the census because their automation sits in lanes of
            // their own, which the node calls further down edit.
            if (plugin == nullptr || dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr)
                continue;

            auto type = plugin->getPluginType();
            auto name = plugin->getName();
            auto same = std::find_if (seen.begin(), seen.end(), [&] (const Seen& s) { return s.type == type && s.name == name; });
            // The first plug-in of a type and name gets 0 and is stored with count 1; the next one
            // takes 1 and raises the count to 2. Two alike thus become "type:name#0" and
            // "type:name#1".
            const int occurrence = same == seen.end() ? 0 : same->count++;

            if (same == seen.end())
                seen.push_back ({ type, name, 1 });

            // The numbering above comes before this filter on purpose. Copying takes a census of
            // automated parameters only and pasting one of all parameters, and both must give a
            // plug-in the same number for the addresses to match.
            const auto params = onlyWithPoints ? plugin->getParametersWithAutomationPoints() : plugin->getAutomatableParameters();

            if (params.isEmpty())
                continue;

            const auto device = type + ":" + name + "#" + juce::String (occurrence);

            for (auto* param : params)
                if (param != nullptr)
                    out.push_back ({ owner, device, param->paramID, param, onTrack });
        }
    }

    juce::Array<te::Plugin*> listOf (te::PluginList& list)
    {
        juce::Array<te::Plugin*> out;

        for (auto* p : list)
            out.add (p);

        return out;
    }

    /** Moves every point at or after a time later. */
    void shiftCurve (te::AutomatableParameter& param, double from, double by, juce::UndoManager* um)
    {
        param.getCurve().insertSpace (at (from), te::TimeDuration::fromSeconds (by), um);
    }

    void addPoints (te::AutomatableParameter& param, const std::vector<dawsession::CurvePoint>& points, juce::UndoManager* um)
    {
        std::vector<te::AutomationCurve::Point> batch;
        batch.reserve (points.size());

        for (auto& p : points)
            batch.push_back ({ at (p.time), p.value, p.curve });

        param.getCurve().addPoints (batch, um);
    }
}

namespace dawsession
{
using namespace automation_regions_detail;

//==============================================================================
std::vector<CurveOwner> everyEngineCurveParam (te::Edit& edit, bool onlyWithPoints)
{
    // Entries of one plug-in are added in one go and so sit next to each other, which
    // prepareCurvePaste relies on. Only the plug-ins in a track's own list are marked onTrack;
    // master, rack and macro curves are the ones moved by hand here.
    std::vector<CurveOwner> out;

    for (auto* track : te::getAudioTracks (edit))
        addPlugins (out, track->getName(), listOf (track->pluginList), true, onlyWithPoints);

    addPlugins (out, "master", listOf (edit.getMasterPluginList()), false, onlyWithPoints);

    for (auto* type : edit.getRackList().getTypes())
    {
        const auto owner = "rack:" + type->getName();
        addPlugins (out, owner, type->getPlugins(), false, onlyWithPoints);

        for (auto* macro : type->getMacroParameters())
            if (macro != nullptr && (! onlyWithPoints || macro->hasAutomationPoints()))
                out.push_back ({ owner, "macro", macro->paramID, macro, false });
    }

    return out;
}

// Makes a bent curve safe to cut at a time by turning the segment around it into straight pieces.
// Answers whether the curve was changed: not when it has fewer than two points, the time falls on
// a point or outside them, or the segment is already straight.
bool straightenEngineCurveAt (te::AutomatableParameter& param, double time, juce::UndoManager* um)
{
    auto& curve = param.getCurve();
    const auto points = pointsOf (curve);

    if (points.size() < 2)
        return false;

    const int i = segmentAround (points, time);

    if (i < 0 || points[(size_t) i].curve == 0.0f)
        return false;

    // Sampled first: once the segment's curve value is 0 the live curve is a straight line, and
    // the bend could no longer be read.
    auto added = replacementAt (points, i, time, param);
    curve.setCurveValue (i, 0.0f, um);

    for (auto& p : added)
        p.curve = 0.0f;

    addPoints (param, added, um);

    return true;
}

void straightenEngineCurvesAt (te::Edit& edit, std::initializer_list<double> times, const juce::StringArray* owners)
{
    for (auto& entry : everyEngineCurveParam (edit, true))
    {
        if (entry.param == nullptr || (owners != nullptr && ! owners->contains (entry.owner)))
            continue;

        // The points are read afresh for each time. If two cuts fall into one bent segment, the
        // first replaces the whole segment, and the second then finds only straight pieces and
        // changes nothing.
        for (double t : times)
            straightenEngineCurveAt (*entry.param, t, &edit.getUndoManager());
    }
}

// Only reads. It has to run before space is opened, while the region's points and both edge values
// are still in place, and the result is added later without any further time offset.
std::vector<CurveRepeat> collectCurveRepeats (te::Edit& edit, double start, double end)
{
    std::vector<CurveRepeat> out;

    if (end - start <= 0.0)
        return out;

    for (auto& entry : everyEngineCurveParam (edit, true))
    {
        if (entry.param == nullptr)
            continue;

        auto points = te::DeviceChainPlugin::repeatOfRegion (pointsOf (entry.param->getCurve()), start, end,
                                                              valueOf (*entry.param, start), valueOf (*entry.param, end));

        if (! points.empty())
            out.push_back ({ entry.param, std::move (points), entry.owner, entry.onTrack });
    }

    return out;
}

//==============================================================================
void shiftCurvesTheEngineLeaves (te::Edit& edit, double from, double by)
{
    if (by <= 0.0)
        return;

    // Curves on tracks are skipped because the engine's own insert moves them; shifting them here
    // as well would move them twice.
    for (auto& entry : everyEngineCurveParam (edit, true))
        if (entry.param != nullptr && ! entry.onTrack)
            shiftCurve (*entry.param, from, by, &edit.getUndoManager());
}

void insertSpaceIntoEveryLane (te::Edit& edit, double time, double length)
{
    if (length <= 0.0)
        return;

    // Lanes in chain nodes and plug-in curves are stored apart, so each kind needs its own shift
    // by the same amount to stay aligned.
    for (auto* node : everyChainNode (edit))
        node->insertSpaceIntoAutoLanes (time, length);

    shiftCurvesTheEngineLeaves (edit, time, length);
}

juce::Array<te::Plugin*> pluginsTheEnginesDeleteReaches (te::Edit& edit)
{
    juce::Array<te::Plugin*> out;

    for (auto* track : te::getAllTracks (edit))
    {
        if (dynamic_cast<te::ClipTrack*> (track) == nullptr && dynamic_cast<te::FolderTrack*> (track) == nullptr)
            continue;

        // A rack's plug-ins count as reached when an instance of the rack sits on a clip track or
        // folder track. Several instances can share one rack type, hence the check for duplicates.
        for (auto* plugin : track->pluginList)
            if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                if (auto type = instance->getRackType())
                    for (auto* p : type->getPlugins())
                        out.addIfNotAlreadyThere (p);
    }

    return out;
}

void removeRegionFromCurvesTheEngineLeaves (te::Edit& edit, double start, double end)
{
    if (end - start <= 0.0)
        return;

    const auto reached = pluginsTheEnginesDeleteReaches (edit);

    for (auto& entry : everyEngineCurveParam (edit, true))
    {
        if (entry.param == nullptr || entry.onTrack || entry.param->getCurve().getNumPoints() == 0)
            continue;

        // A macro belongs to no plug-in and is never reached by the engine's delete.
        auto* plugin = dynamic_cast<te::MacroParameter*> (entry.param.get()) != nullptr ? nullptr : entry.param->getPlugin();

        // The engine closes the gap in these curves itself. A second removal of 2 to 4 s would
        // delete what had stood at 4 to 6 s and pull the later points 4 s forward instead of 2.
        if (plugin != nullptr && reached.contains (plugin))
            continue;

        entry.param->getCurve().removeRegionAndCloseGap ({ at (start), at (end) }, &edit.getUndoManager());
    }
}

// The repeats must have been collected before any space was opened. They include curves on tracks,
// which are not shifted here, so the room for those has to be made by the caller's own time edit.
void duplicateRegionInEveryLane (te::Edit& edit, double start, double end, const std::vector<CurveRepeat>& repeats)
{
    const double length = end - start;

    if (length <= 0.0)
        return;

    for (auto* node : everyChainNode (edit))
        node->duplicateRegionInAutoLanes (start, end);

    // Opens the gap before the repeats go in; in the other order they would be pushed along with
    // the later points. For a region from 4 to 6 s, points from 6 s on move by 2 s, leaving 6 to 8
    // s free.
    shiftCurvesTheEngineLeaves (edit, end, length);

    for (auto& repeat : repeats)
        if (repeat.param != nullptr)
            addPoints (*repeat.param, repeat.points, &edit.getUndoManager());
}

void duplicateRegionInLanesOf (te::Edit& edit, te::AudioTrack& track, double start, double end)
{
    const double length = end - start;

    if (length <= 0.0)
        return;

    // Owner texts in the census form: the track's name, then "rack:" and the name of each rack on
    // it. They limit the edits below to this track's curves.
    juce::StringArray owners { track.getName() };
    std::vector<te::DeviceChainPlugin*> nodes;
    auto addNode = [&nodes] (te::Plugin* p)
    {
        // The search keeps each node in the list once, since a node listed twice would have its
        // region duplicated twice.
        if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (p); node != nullptr && std::find (nodes.begin(), nodes.end(), node) == nodes.end())
            nodes.push_back (node);
    };

    for (auto* plugin : track.pluginList)
        addNode (plugin);

    for (auto& rack : racksOnTrack (track))
    {
        owners.add ("rack:" + rack->getName());

        for (auto* type : edit.getRackList().getTypes())
            if (type->getName() == rack->getName())
                for (auto* p : type->getPlugins())
                    addNode (p);
    }

    // The order from here on matters: straighten at both cuts, collect the repeats from the
    // untouched timeline, open the space, then add the points.
    straightenEngineCurvesAt (edit, { start, end }, &owners);
    auto repeats = collectCurveRepeats (edit, start, end);
    // The collection covers the whole edit, so repeats belonging to other owners are dropped
    // before anything is written.
    repeats.erase (std::remove_if (repeats.begin(), repeats.end(), [&] (auto& r) { return ! owners.contains (r.owner); }),
                   repeats.end());

    // The track's own part only (its plug-ins' curves): the caller places the clips.
    track.te::Track::insertSpaceIntoTrack (at (end), te::TimeDuration::fromSeconds (length));

    // Rack plug-ins and macros are not in the track's own plug-in list, so the insert above leaves
    // their curves in place and they are shifted here by the same length.
    for (auto& entry : everyEngineCurveParam (edit, true))
        if (entry.param != nullptr && ! entry.onTrack && owners.contains (entry.owner))
            shiftCurve (*entry.param, end, length, &edit.getUndoManager());

    for (auto* node : nodes)
        node->duplicateRegionInAutoLanes (start, end);

    for (auto& repeat : repeats)
        if (repeat.param != nullptr)
            addPoints (*repeat.param, repeat.points, &edit.getUndoManager());
}

//==============================================================================
std::vector<te::DeviceChainPlugin*> everyChainNode (te::Edit& edit)
{
    std::vector<te::DeviceChainPlugin*> out;
    auto add = [&out] (te::Plugin* p)
    {
        // Callers apply time edits to every node returned, so a node found both among all plug-ins
        // and in the master list must appear once.
        if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (p); node != nullptr && std::find (out.begin(), out.end(), node) == out.end())
            out.push_back (node);
    };

    for (auto* p : edit.getAllPlugins())
        if (p != static_cast<te::Plugin*> (edit.getMasterVolumePlugin()))
            add (p);

    for (auto* p : edit.getMasterPluginList())
        add (p);

    return out;
}

// Resolves a channel key: "master", "::node:" followed by an item ID, or a track name. The first
// match wins, and a same-named track without a chain node is passed over for the next. Answers
// null when nothing fits.
te::DeviceChainPlugin* chainNodeOfChannel (te::Edit& edit, const juce::String& key)
{
    if (key == "master")
    {
        for (auto* p : edit.getMasterPluginList())
            if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (p))
                return node;

        return nullptr;
    }

    static const juce::String nodePrefix ("::node:");

    if (key.startsWith (nodePrefix))
    {
        const auto id = key.fromFirstOccurrenceOf (nodePrefix, false, false);

        for (auto* node : everyChainNode (edit))
            if (node->itemID.toString() == id)
                return node;

        return nullptr;
    }

    for (auto* track : te::getAudioTracks (edit))
        if (track->getName() == key)
            for (auto* p : track->pluginList)
                if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (p))
                    return node;

    return nullptr;
}

void makeMarkersPoints (te::Edit& edit)
{
    for (auto* marker : edit.getMarkerManager().getMarkers())
    {
        const auto range = marker->getPosition().time;

        // Compared at nanosecond resolution: a 2 ms marker stored as start and end keeps its length.
        if (range.getLength().inSeconds() > 0.002 + nano)
            marker->setLength (te::TimeDuration::fromSeconds (0.001), true);
    }
}

//==============================================================================
std::vector<LaneClip> copyRegionOfEveryLane (te::Edit& edit, double start, double end)
{
    std::vector<LaneClip> out;
    std::vector<te::DeviceChainPlugin*> done;

    auto copyUnder = [&] (const juce::String& key)
    {
        auto* node = chainNodeOfChannel (edit, key);

        if (node == nullptr)
            return;

        // Recorded before the slices are looked at, so that a node with nothing in the region is
        // not tried again under its ID below.
        done.push_back (node);
        auto slices = node->copyRegionOfAutoLanes (start, end);

        if (! slices.empty())
            out.push_back ({ key, std::move (slices) });
    };

    for (auto* track : te::getAudioTracks (edit))
        copyUnder (track->getName());

    copyUnder ("master");

    // Nodes no channel name led to, such as one inside a rack or on a second track of the same
    // name, are copied under their item ID instead.
    for (auto* node : everyChainNode (edit))
        if (std::find (done.begin(), done.end(), node) == done.end())
            copyUnder ("::node:" + node->itemID.toString());

    return out;
}

std::vector<CurveClip> copyRegionOfEveryCurve (te::Edit& edit, double start, double end)
{
    std::vector<CurveClip> out;

    if (end - start <= 0.0)
        return out;

    for (auto& entry : everyEngineCurveParam (edit, true))
    {
        if (entry.param == nullptr)
            continue;

        // A work copy straightened at both edges; the curve itself is never changed.
        auto work = pointsOf (entry.param->getCurve());

        for (double edge : { start, end })
        {
            // Searches the work copy as it is now, so the second edge already sees the pieces
            // inserted for the first. Both edges are still sampled from the live curve, which
            // keeps its bend.
            const int k = work.size() >= 2 ? segmentAround (work, edge) : -1;

            if (k < 0 || work[(size_t) k].curve == 0.0f)
                continue;

            auto added = replacementAt (work, k, edge, *entry.param);
            work[(size_t) k].curve = 0.0f;
            work.insert (work.begin() + k + 1, added.begin(), added.end());
        }

        // The edge values are read from the live curve and travel with the points, because the
        // paste needs them to join the stretch to what surrounds it.
        CurveClip clip { entry.owner, entry.device, entry.paramID, {}, valueOf (*entry.param, start), valueOf (*entry.param, end) };

        // The start belongs to the region and the end does not. For 4 to 6 s, points at 4 and 5.5
        // are stored as 0 and 1.5, and one at 6 is left out.
        for (auto& p : work)
            if (p.time >= start - nano && p.time < end - nano)
                clip.points.push_back ({ p.time - start, p.value, p.curve });

        if (! clip.points.empty())
            out.push_back (std::move (clip));
    }

    return out;
}

std::vector<CurvePaste> prepareCurvePaste (te::Edit& edit, const std::vector<CurveClip>& clips, double time)
{
    std::vector<CurvePaste> out;

    if (clips.empty())
        return out;

    // Parameters without points are included, because a copied curve may land on one that has no
    // automation yet.
    const auto census = everyEngineCurveParam (edit, false);

    // The entries of one owner and device sit together: find the device's run by its
    // address, then the parameter within it.
    std::map<std::pair<juce::String, juce::String>, std::pair<size_t, size_t>> runs;

    // Each run is a half-open index range: three entries of one device followed by two of another
    // give (0, 3) and (3, 5). When two runs share an address, emplace keeps the first. A clip
    // whose address or parameter is not found is dropped without notice.
    for (size_t i = 0; i < census.size();)
    {
        size_t end = i + 1;

        while (end < census.size() && census[end].owner == census[i].owner && census[end].device == census[i].device)
            ++end;

        runs.emplace (std::make_pair (census[i].owner, census[i].device), std::make_pair (i, end));
        i = end;
    }

    for (auto& clip : clips)
    {
        auto run = runs.find ({ clip.owner, clip.device });

        if (run == runs.end())
            continue;

        auto first = census.begin() + (std::ptrdiff_t) run->second.first;
        auto last = census.begin() + (std::ptrdiff_t) run->second.second;
        auto match = std::find_if (first, last, [&] (const CurveOwner& e) { return e.param != nullptr && e.paramID == clip.paramID; });

        // Whether the curve had points and its value at the paste time are noted now, so this has
        // to be called before space is opened or points are added.
        if (match != last)
            out.push_back ({ match->param, clip, match->param->getCurve().getNumPoints() > 0, valueOf (*match->param, time) });
    }

    return out;
}

void pasteRegionIntoEveryLane (te::Edit& edit, const std::vector<LaneClip>& clips, double time, double length)
{
    if (length <= 0.0)
        return;

    for (auto* node : everyChainNode (edit))
    {
        const std::vector<te::DeviceChainPlugin::LaneSlice>* slices = nullptr;

        // The key is resolved again in this edit, and the first clip that leads to the node is
        // used.
        for (auto& clip : clips)
            if (chainNodeOfChannel (edit, clip.channel) == node)
            {
                slices = &clip.slices;
                break;
            }

        // Nodes without copied slices get the call too, with an empty list, so that their lanes
        // open the same space and stay in step with the rest.
        node->openAndPasteAutoLanes (slices != nullptr ? *slices : std::vector<te::DeviceChainPlugin::LaneSlice>(), time, length);
    }

    shiftCurvesTheEngineLeaves (edit, time, length);
}

void applyCurvePaste (te::Edit& edit, const std::vector<CurvePaste>& pastes, double time, double length)
{
    const double end = time + length;

    for (auto& paste : pastes)
    {
        if (paste.param == nullptr || paste.clip.points.empty())
            continue;

        // Expects the space to be open already. The points are read before the pasted ones are
        // added, so the two checks below see only what the curve held itself.
        const auto existing = pointsOf (paste.param->getCurve());
        auto none = [&existing] (double from, double to)
        {
            return std::none_of (existing.begin(), existing.end(), [&] (auto& p) { return p.time >= from && p.time < to; });
        };

        // For a paste at 10 s of length 2, this looks for a point within 1 ns of 12 s, where one
        // that stood at 10 s ends up once the space is open. The next check covers the last
        // millisecond before 10 s. The results tell pasteOfRegion whether those two places are
        // unoccupied.
        const bool freeAtEnd = none (end - nano, end + nano);
        const bool freeBefore = none (time - 0.001 - nano, time - nano);

        addPoints (*paste.param,
                   te::DeviceChainPlugin::pasteOfRegion (paste.clip.points, paste.clip.valueAtStart, paste.clip.valueAtEnd,
                                                          time, length, paste.hadPoints, paste.valueAtPaste, freeBefore, freeAtEnd),
                   &edit.getUndoManager());
    }
}
}
