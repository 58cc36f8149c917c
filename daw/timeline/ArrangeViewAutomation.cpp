// The automation lanes over the rows: which lanes a row offers (its device chain's lanes,
// rack macros, pan and volume), how a lane is found from a track name and a target text,
// its points, its value at a time, the heights and texts of values, how a lane is written
// back, and the painting of the lanes with the readout. Nothing is cached: every call reads
// the edit afresh.
#include "daw/timeline/ArrangeView.h"

#include "daw/devices/DeviceChain.h"
#include "daw/look/PelPalette.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawHostedParams.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace arrange_automation_detail
{
    // Takes the first device chain in list order and gives null when the list has none, so a
    // second chain in the same list is not reached through this function.
    te::DeviceChainPlugin* firstChain (te::PluginList& list)
    {
        for (auto* plugin : list)
            if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
                return chain;

        return nullptr;
    }

    // A chain lane is known by its plug-in and target text together and carries no parameter. Its
    // limits come from the target text through deviceTargetRange and are stored as given, so
    // callers can't assume here that low is below high.
    ArrangeView::AutoLaneRef chainLane (te::DeviceChainPlugin* chain, const juce::String& target)
    {
        ArrangeView::AutoLaneRef ref;
        ref.kind = 2;
        ref.plugin = chain;
        ref.target = target;
        const auto range = dawsession::deviceTargetRange (target);
        ref.low = range.getStart();
        ref.high = range.getEnd();
        return ref;
    }

    // The kind numbers used across these functions: 0 is a track's volume, 1 is pan, 2 is a device
    // chain lane, 3 is a rack macro and 4 is a hosted or instrument parameter. Kinds 1 and 3 get
    // fixed limits whatever the parameter reports; the others ask the parameter itself.
    ArrangeView::AutoLaneRef paramLane (int kind, te::AutomatableParameter* param, const juce::String& target)
    {
        ArrangeView::AutoLaneRef ref;
        ref.kind = kind;
        ref.param = param;
        ref.target = target;

        if (kind == 1)
        {
            ref.low = -1.0f;
            ref.high = 1.0f;
        }
        else if (kind == 3)
        {
            ref.low = 0.0f;
            ref.high = 1.0f;
        }
        else if (param != nullptr)
        {
            const auto range = param->getValueRange();
            ref.low = range.getStart();
            // Keeps high from falling below low, so the span is zero at worst and laneValToY can
            // then fall back to the middle.
            ref.high = std::max (range.getStart(), range.getEnd());
        }

        return ref;
    }

    // A null parameter counts as one without points, which lets callers pass panParam.get() or a
    // macro pointer unchecked.
    bool curveHasPoints (const te::AutomatableParameter* param)
    {
        return param != nullptr && param->getCurve().getNumPoints() > 0;
    }

    // With two tracks of the same name the earlier one in the array is returned.
    te::AudioTrack* trackNamed (const juce::Array<te::AudioTrack*>& tracks, const juce::String& name)
    {
        for (auto* track : tracks)
            if (track != nullptr && track->getName() == name)
                return track;

        return nullptr;
    }

    // A frequency lane is spaced by ratio instead of by difference. Both limit checks are needed
    // by the mapping: it divides by low and by log (high / low), so low must be above zero and
    // high must differ from it.
    bool isLogLane (const ArrangeView::AutoLaneRef& ref)
    {
        return ref.kind == 2 && ref.target.endsWith ("_hz") && ref.low > 0.0f && ref.high > ref.low;
    }

    /** A whole rewrite of an engine curve: its points before and after. Rewrites of one curve
        within one transaction merge as they are made, so that a gesture that rewrites a lane
        on every drag event leaves one action, whose undo gives back the lane of its press. */
    class CurveRewriteAction : public juce::UndoableAction
    {
    public:
        using Points = std::vector<te::AutomationCurve::Point>;

        // The parameter must not be null. The members are initialised in the order they are
        // declared, param first, because state is read through param after p has been moved from.
        CurveRewriteAction (te::AutomatableParameter::Ptr p, Points pointsBefore, Points pointsAfter)
            : param (std::move (p)), state (param->getCurve().state), before (std::move (pointsBefore)), after (std::move (pointsAfter)) {}

        bool perform() override   { return write (after); }
        bool undo() override      { return write (before); }
        // The size the undo manager counts against its storage limit: 100 points before and 50
        // after make 160 units.
        int getSizeInUnits() override   { return 10 + (int) (before.size() + after.size()); }

        // The undo manager offers the action that follows within the same transaction. The merged
        // action takes its start from this one and its end from the later one, so A to B followed
        // by B to C becomes A to C. A null result keeps the two actions apart, as happens when
        // they belong to different curves.
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
        {
            if (auto* later = dynamic_cast<CurveRewriteAction*> (next); later != nullptr && later->state == state)
                return new CurveRewriteAction (param, before, later->after);

            return nullptr;
        }

    private:
        /** Held, so that the curve outlives the history's use of it. */
        te::AutomatableParameter::Ptr param;
        // A shared handle to the curve's tree and not a copy, so comparing it tells whether two
        // actions concern the same curve.
        juce::ValueTree state;
        Points before, after;

        /** Through the parameter's own curve, which reads its tree back once per batch. */
        bool write (const Points& points)
        {
            auto& curve = param->getCurve();

            // If the parameter's curve has moved to another tree, the stored points don't belong
            // to it. Returning false leaves it untouched; the undo manager drops its history when
            // an undo or redo fails this way.
            if (curve.state != state)
                return false;

            // No undo manager is passed here or to addPoints, because this action is itself the
            // history entry; recording the inner changes as well would put them in the history
            // twice.
            curve.clear (nullptr);

            if (! points.empty())
                curve.addPoints (points, nullptr);

            return true;
        }
    };
}

//==============================================================================
juce::String ArrangeView::autoRowName (int row) const
{
    // The row index one past the last track stands for the master: with five tracks, rows 0 to 4
    // are tracks and row 5 is the master.
    if (row == laneTracks.size())
        return "master";

    return row >= 0 && row < laneNames.size() ? laneNames[row] : juce::String();
}

int ArrangeView::autoRowAt (juce::Point<int> p) const
{
    // The strip is asked first because track rows can extend beneath it; a click on the strip must
    // not pick the row it covers.
    if (inMasterStrip (p.y))
        return laneTracks.size();

    return laneIndexAtY (p.y);
}

// Chain lanes share one plug-in, so the target has to match too. For the other kinds the parameter
// pointer alone decides, and a difference in target text is ignored.
bool ArrangeView::sameAutoLane (const AutoLaneRef& a, const AutoLaneRef& b)
{
    if (a.kind != b.kind)
        return false;

    return a.kind == 2 ? a.target == b.target && a.plugin == b.plugin : a.param == b.param;
}

// Collects lanes in a fixed order: chain lanes, rack macros, pan, volume and then gain. Pan and
// macros appear once their curves have points, while findAutoLane can also return them empty. An
// active lane may therefore be absent from this list, which is why paintAutomationLanes draws the
// active one separately.
std::vector<ArrangeView::AutoLaneRef> ArrangeView::editableLanesFor (int lane) const
{
    using namespace arrange_automation_detail;
    std::vector<AutoLaneRef> out;
    const int count = laneTracks.size();

    if (lane < 0 || lane > count)
        return out;

    const auto addChainLanes = [&out] (te::DeviceChainPlugin* chain)
    {
        if (chain == nullptr)
            return;

        for (const auto& target : chain->laneTargets())
            if (target.isNotEmpty())
                out.push_back (chainLane (chain, target));
    };
    // The chain's gain is offered even before it has points, since it is what the plain volume
    // target leads to. The search through what was collected so far keeps it from being listed
    // twice, so this has to run after addChainLanes.
    const auto addGainLane = [&out] (te::DeviceChainPlugin* chain)
    {
        if (chain == nullptr)
            return;

        for (const auto& ref : out)
            if (ref.kind == 2 && ref.target == "gain.gain_db")
                return;

        out.push_back (chainLane (chain, "gain.gain_db"));
    };

    if (lane == count)
    {
        auto* chain = firstChain (edit.getMasterPluginList());
        addChainLanes (chain);

        if (auto* volume = edit.getMasterVolumePlugin(); volume != nullptr && curveHasPoints (volume->panParam.get()))
            out.push_back (paramLane (1, volume->panParam.get(), {}));

        addGainLane (chain);
        return out;
    }

    auto* track = laneTracks[lane];

    if (track == nullptr)
        return out;

    auto* chain = firstChain (track->pluginList);
    addChainLanes (chain);

    for (auto* plugin : track->pluginList)
        if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = rack->getRackType())
            {
                const auto macros = type->getMacroParameters();

                // The number in the target is the macro's position among all macros of the rack
                // type, counting those skipped for having no points. findAutoLane indexes the same
                // array with it, so a macro at position 2 keeps #2 even if 0 and 1 are empty.
                for (int k = 0; k < macros.size(); ++k)
                    if (curveHasPoints (macros[k]))
                        out.push_back (paramLane (3, macros[k], "macro:" + type->getName() + "#" + juce::String (k)));
            }

    auto* volume = track->getVolumePlugin();

    if (volume == nullptr)
        return out;

    if (curveHasPoints (volume->panParam.get()))
        out.push_back (paramLane (1, volume->panParam.get(), {}));

    // Without a chain, the track's volume is the main level lane and is offered even when empty.
    // With a chain, gain.gain_db takes that role, and the volume is listed as post_volume once its
    // curve has points.
    if (volume->volParam != nullptr && (chain == nullptr || curveHasPoints (volume->volParam.get())))
        out.push_back (paramLane (0, volume->volParam.get(), chain != nullptr ? "post_volume" : ""));

    addGainLane (chain);
    return out;
}

// A track with no stored choice, an empty one or "volume" resolves to the chain's gain if
// nodeForTrackName finds a node, and otherwise keeps the stored text. findAutoLane treats empty
// and "volume" alike, so either may be returned.
juce::String ArrangeView::activeTarget (const juce::String& trackName) const
{
    const auto it = activeTargets.find (trackName);
    const juce::String v = it != activeTargets.end() ? it->second : juce::String ("volume");

    if (v.isNotEmpty() && v != "volume")
        return v;

    return nodeForTrackName (trackName) != nullptr ? juce::String ("gain.gain_db") : v;
}

// Writes to out on success and leaves it untouched on failure, so callers must check the result.
// The order of the branches matters: the name master is answered first, then the prefixed targets,
// and what remains is taken as a track's pan, volume or chain target.
bool ArrangeView::findAutoLane (const juce::String& name, const juce::String& target, AutoLaneRef& out) const
{
    using namespace arrange_automation_detail;
    const bool volumeTarget = target.isEmpty() || target == "volume";

    if (name == "master")
    {
        if (target == "pan")
        {
            auto* volume = edit.getMasterVolumePlugin();

            if (volume == nullptr || volume->panParam == nullptr)
                return false;

            out = paramLane (1, volume->panParam.get(), {});
            return true;
        }

        // The master has no post_volume case: its plain volume target goes straight to the chain's
        // gain, and without a chain the lookup fails.
        const auto chainTarget = volumeTarget ? juce::String ("gain.gain_db") : target;
        auto* chain = firstChain (edit.getMasterPluginList());

        if (chain == nullptr || ! DeviceChain::isLiveParamTarget (chainTarget))
            return false;

        out = chainLane (chain, chainTarget);
        return true;
    }

    if (target.startsWith ("plugin#") || target.startsWith ("instrument."))
    {
        const bool hosted = target.startsWith ("plugin#");

        // Every track of this name is tried until one yields the parameter, unlike trackNamed,
        // which settles on the first match.
        for (auto* track : laneTracks)
        {
            if (track == nullptr || track->getName() != name)
                continue;

            if (auto* param = hosted ? dawsession::hostedParameterFor (*track, target)
                                     : dawsession::instrumentParameterFor (*track, target))
            {
                // The instrument target is rebuilt from the ID of the parameter that was found, so
                // the lane carries that spelling whatever text the caller used.
                out = paramLane (4, param, hosted ? target : "instrument." + param->paramID);
                return true;
            }
        }

        return false;
    }

    if (target.startsWith ("macro:"))
    {
        const auto body = target.fromFirstOccurrenceOf ("macro:", false, false);
        // Split at the last #, because a rack's name may contain one: "macro:A#B#3" gives the name
        // "A#B" and the index 3.
        const auto rackName = body.upToLastOccurrenceOf ("#", false, false);
        const auto indexText = body.fromLastOccurrenceOf ("#", false, false);

        // All three checks are needed. Without a # the whole body comes back as the index text, so
        // a body of "12" would pass as a number, and an empty text satisfies containsOnly.
        // Allowing digits alone also turns away a minus sign.
        if (! body.contains ("#") || ! indexText.containsOnly ("0123456789") || indexText.isEmpty())
            return false;

        const int index = indexText.getIntValue();

        for (auto type : edit.getRackList().getTypes())
        {
            if (type == nullptr || type->getName() != rackName)
                continue;

            const auto macros = type->getMacroParameters();

            // The first rack type with this name decides; a number past its macros fails the
            // lookup instead of trying a later type of the same name.
            if (index >= macros.size())
                return false;

            out = paramLane (3, macros[index], target);
            return true;
        }

        return false;
    }

    auto* track = trackNamed (laneTracks, name);

    if (track == nullptr)
        return false;

    const bool pan = target == "pan";
    auto* chain = firstChain (track->pluginList);

    // These three cases lead to the track's own volume and pan plug-in. A plain volume target
    // comes here when the track has no chain; with one, it falls through to the chain's gain
    // below.
    if (pan || target == "post_volume" || (volumeTarget && chain == nullptr))
    {
        auto* volume = track->getVolumePlugin();

        if (volume == nullptr)
            return false;

        auto* param = pan ? volume->panParam.get() : volume->volParam.get();

        if (param == nullptr)
            return false;

        // The post_volume target is given under the same condition as in editableLanesFor, so both
        // describe the parameter alike.
        out = paramLane (pan ? 1 : 0, param, ! pan && chain != nullptr ? juce::String ("post_volume") : juce::String());
        return true;
    }

    const auto chainTarget = volumeTarget ? juce::String ("gain.gain_db") : target;

    if (chain == nullptr || ! DeviceChain::isLiveParamTarget (chainTarget))
        return false;

    out = chainLane (chain, chainTarget);
    return true;
}

// Brings both storages to one form, with times in seconds. The result is a copy: changing it has
// no effect on the lane until it goes through writeLane. A lane without its plug-in or parameter
// reads as empty.
std::vector<ArrangeView::AutoPt> ArrangeView::readLane (const AutoLaneRef& ref) const
{
    std::vector<AutoPt> out;

    if (ref.kind == 2)
    {
        if (ref.plugin != nullptr)
            for (const auto& p : ref.plugin->lanePoints (ref.target))
                out.push_back ({ p.time, p.value, p.curve });

        return out;
    }

    if (ref.param != nullptr)
    {
        const auto& points = ref.param->getCurve().getPoints();
        out.reserve (points.size());

        for (const auto& p : points)
            out.push_back ({ p.time.inSeconds(), p.value, p.curve });
    }

    return out;
}

// The value to show for a lane without points. A parameter is asked directly and its answer is not
// limited. A chain lane whose value can't be read falls back to the middle of its range: limits of
// -60 and 12 give -24.
float ArrangeView::currentParamValue (const AutoLaneRef& ref) const
{
    if (ref.param != nullptr)
        return ref.param->getCurrentValue();

    const float middle = ref.low + (ref.high - ref.low) * 0.5f;

    if (ref.kind != 2 || ref.plugin == nullptr)
        return middle;

    std::optional<float> v;

    if (ref.target == "gain.gain_db")
        v = ref.plugin->getStemGainDb();
    else
        v = ref.plugin->entryField (ref.target);

    if (! v.has_value())
        return middle;

    // The limits are ordered first because jlimit needs its lower bound below its upper one, and
    // chainLane doesn't ensure that.
    return juce::jlimit (std::min (ref.low, ref.high), std::max (ref.low, ref.high), *v);
}

// Points must be in order of time. The first and last values are held outside the points: with
// points at 2 s and 4 s, a time of 1 s gives the first value and 5 s the last, while 3 s is worked
// out on the segment between them.
float ArrangeView::interpPts (const std::vector<AutoPt>& points, double t)
{
    if (points.empty())
        return 0.0f;

    if (t <= points.front().time)
        return points.front().value;

    if (t >= points.back().time)
        return points.back().value;

    for (size_t k = 1; k < points.size(); ++k)
        if (points[k].time >= t)
        {
            // The segment's shape comes from the curve of its earlier point; the later point's
            // curve belongs to the segment after it.
            const auto& a = points[k - 1];
            const auto& b = points[k];
            return te::DeviceChainPlugin::segmentValue (t, a.time, a.value, a.curve, b.time, b.value);
        }

    return points.back().value;
}

// An empty lane reads as the parameter's present value instead of the 0 that interpPts would give,
// and a time before the start counts as 0.
float ArrangeView::autoValueAt (const AutoLaneRef& ref, const std::vector<AutoPt>& points, double t) const
{
    return points.empty() ? currentParamValue (ref) : interpPts (points, std::max (t, 0.0));
}

namespace arrange_automation_detail
{
    /** The value band of a row: its top (the highest value) and its height. */
    std::pair<float, float> valueBand (const ArrangeView& v, int lane)
    {
        const bool known = lane >= 0 && lane <= v.laneTracks.size();
        const int top = known ? v.laneTop (lane) : 0;
        const int h = known ? v.laneH (lane) : 120;
        // Leaves 18 pixels free above and 5 below: a row at 100 with height 80 has its band from
        // 118 to 175. Rows lower than 24 pixels are treated as 24, so the height is at least 1 and
        // laneYToVal can divide by it.
        return { (float) top + 18.0f, (float) (std::max (h, 24) - 23) };
    }
}

float ArrangeView::laneValToY (int lane, const AutoLaneRef& ref, float value) const
{
    const auto [y0, h] = arrange_automation_detail::valueBand (*this, lane);
    // Stays in the middle when the lane's limits leave no span to divide by.
    double n = 0.5;

    if (arrange_automation_detail::isLogLane (ref))
        n = std::log (std::max (value, ref.low) / ref.low) / std::log (ref.high / ref.low);
    else if (ref.high - ref.low > 0.0f)
        n = (value - ref.low) / (double) (ref.high - ref.low);

    return y0 + (float) (1.0 - juce::jlimit (0.0, 1.0, n)) * h;
}

// The inverse of laneValToY, and the two must change together or a dragged point would not stay
// under the pointer. A y outside the band gives the nearest limit. On a log lane from 20 to 20000,
// a third of the way up gives 20 * 1000^(1/3), which is 200 again.
float ArrangeView::laneYToVal (int lane, const AutoLaneRef& ref, float y) const
{
    const auto [y0, h] = arrange_automation_detail::valueBand (*this, lane);
    const double n = juce::jlimit (0.0, 1.0, 1.0 - (y - y0) / (double) h);

    if (arrange_automation_detail::isLogLane (ref))
        return (float) (ref.low * std::pow (ref.high / (double) ref.low, n));

    return (float) (ref.low + n * (ref.high - ref.low));
}

juce::String ArrangeView::automationValueText (const AutoLaneRef& ref, float v) const
{
    if (ref.kind != 2 && ref.param != nullptr)
        return ref.param->valueToString (v);

    // The part after the last dot decides the unit, so "gain.gain_db" is judged by "gain_db" and
    // -6 reads "-6.0 dB". Other keys ending in _hz get a plain number, although isLogLane spaces
    // them by ratio like freq_hz.
    const auto key = ref.target.fromLastOccurrenceOf (".", false, false);

    if (key.endsWith ("_db"))
        return juce::String (v, 1) + " dB";

    if (key == "freq_hz")
        return v >= 1000.0f ? juce::String (v / 1000.0f, 2) + " kHz" : juce::String (v, 0) + " Hz";

    if (key == "ratio")
        return juce::String (v, 1) + ":1";

    return juce::String (v, 2);
}

// Both fields are overwritten together, so nothing of an earlier hold remains. storeHeldChainLane
// works on the plug-in held here, so the lane being written has to be the one held.
void ArrangeView::holdAutoRef (const AutoLaneRef& ref)
{
    heldAutoParam = ref.param;
    heldAutoPlugin = ref.plugin;
}

// Replaces the whole lane with the given points; an empty list clears it. Callers pass the
// complete set and not just the points they changed.
void ArrangeView::writeLane (const AutoLaneRef& ref, const std::vector<AutoPt>& points)
{
    if (ref.kind == 2)
    {
        if (ref.plugin == nullptr)
            return;

        // Set ahead of the branch for empty points, so that clearing a lane is also stored by
        // storeHeldChainLane.
        autoWroteChainLane = true;

        if (points.empty())
        {
            ref.plugin->clearAutomation (ref.target);
            return;
        }

        juce::Array<juce::var> list;
        list.ensureStorageAllocated ((int) points.size());

        for (const auto& p : points)
        {
            // The var made from this object below takes over its ownership by reference count, so
            // it needs no delete.
            auto* o = new juce::DynamicObject();
            o->setProperty ("t_s", p.time);
            o->setProperty ("value", p.value);

            if (p.curve != 0.0f)
                o->setProperty ("curve", p.curve);

            list.add (juce::var (o));
        }

        ref.plugin->writeAutomation (ref.target, list, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false);
        // The store is put off here, so repeated writes during a gesture leave it pending until
        // storeHeldChainLane flushes it.
        ref.plugin->deferUndoableLaneStore();
        return;
    }

    if (ref.param == nullptr)
        return;

    auto& curve = ref.param->getCurve();
    std::vector<te::AutomationCurve::Point> refill;
    refill.reserve (points.size());

    // Times below zero move to 0 and curves are held within -1 to 1; values pass unchanged, so
    // keeping them within the lane's limits is up to the caller.
    for (const auto& p : points)
        refill.push_back ({ te::TimePosition::fromSeconds (std::max (p.time, 0.0)), p.value, juce::jlimit (-1.0f, 1.0f, p.curve) });

    // Cleared and filled again as one undoable action, merged with the gesture's earlier ones.
    edit.getUndoManager().perform (new arrange_automation_detail::CurveRewriteAction (ref.param, curve.getPoints(), std::move (refill)));
}

// Belongs at the end of a gesture, while its plug-in is still held and its undo step still open.
// It does nothing if no chain lane was written or no store is pending, and the flag is reset
// either way so that the next gesture starts afresh.
void ArrangeView::storeHeldChainLane()
{
    // The lane's store lands in the gesture's own undo step, not in whichever is open when
    // the plug-in's timer comes round.
    if (autoWroteChainLane)
        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (heldAutoPlugin.get()))
            if (chain->isScalarFlushPending())
                chain->flushScalarStateNow();

    autoWroteChainLane = false;
}

//==============================================================================
void ArrangeView::paintAutoLane (juce::Graphics& g, int left, int width, double length, juce::Colour colour, int lane,
                                 const AutoLaneRef& ref, bool active, const std::vector<AutoPt>& points) const
{
    const auto yOf = [&] (float v) { return laneValToY (lane, ref, v); };
    const float right = (float) (left + width);
    const auto clip = g.getClipBounds();
    // Eight pixels of slack on each side keep dots and strokes whose centre lies just outside the
    // painted area but whose edge reaches into it.
    const float clipLeft = (float) clip.getX() - 8.0f, clipRight = (float) clip.getRight() + 8.0f;

    // The line's vertices; those closer than half a pixel to the last one add nothing.
    std::vector<juce::Point<float>> line;
    line.reserve (points.size() * 2 + 2);
    const auto vertex = [&line] (float x, float y, bool always)
    {
        // Both distances must be small for a vertex to be dropped, so a jump in value at one time
        // is kept. The flag forces the ends of the line, which must stay even when they almost
        // coincide with a neighbour.
        if (! always && ! line.empty() && std::abs (x - line.back().x) < 0.5f && std::abs (y - line.back().y) < 0.5f)
            return;

        line.push_back ({ x, y });
    };

    if (points.empty())
    {
        const float y = yOf (currentParamValue (ref));
        line.push_back ({ (float) left, y });
        line.push_back ({ right, y });
    }
    else
    {
        // The line starts at the left edge with the first point's value and runs on to the right
        // edge with the last one's, matching how interpPts holds them.
        vertex ((float) left, yOf (points.front().value), true);
        float previousX = 0.0f;

        for (size_t i = 0; i < points.size(); ++i)
        {
            const float xi = (float) timeToX (points[i].time, length);

            // Segments wholly outside what is painted are drawn as their end points only.
            if (i > 0 && points[i - 1].curve != 0.0f && xi >= clipLeft && previousX <= clipRight)
            {
                const auto& a = points[i - 1];
                const auto& b = points[i];
                // About one step for every three pixels, between 4 and 48: a segment of 90 pixels
                // gets 30 steps, one of 6 gets 4 and one of 300 gets 48. The loop adds the
                // vertices in between; the segment's end is added after it.
                const int n = juce::jlimit (4, 48, (int) ((xi - previousX) / 3.0f));

                for (int j = 1; j < n; ++j)
                {
                    // The value on this segment: what interpPts gives at that time.
                    const double t = a.time + (b.time - a.time) * j / n;
                    vertex (previousX + (xi - previousX) * (float) j / (float) n,
                            yOf (te::DeviceChainPlugin::segmentValue (t, a.time, a.value, a.curve, b.time, b.value)), false);
                }
            }

            vertex (xi, yOf (points[i].value), i + 1 == points.size());
            previousX = xi;
        }

        vertex (right, yOf (points.back().value), true);
    }

    const float thickness = active ? 1.8f : 1.2f;
    g.setColour (colour.withAlpha (active ? 0.95f : 0.4f));

    // For a lane 800 pixels wide, the column fill takes over above 400 vertices.
    const bool dense = (float) line.size() > 0.5f * (float) std::max (width, 1);

    if (dense)
    {
        // Denser than a vertex every two pixels: each pixel column is filled over the span the
        // line crosses in it (what the stroke would cover, at a fraction of its cost).
        const int x0 = std::max (clip.getX(), left), x1 = std::min (clip.getRight(), left + width);

        if (x1 > x0)
        {
            // Each column starts with its low above its high, which marks it as not crossed; the
            // fill below skips those that stay so.
            std::vector<float> lo ((size_t) (x1 - x0), std::numeric_limits<float>::max()), hi ((size_t) (x1 - x0), -std::numeric_limits<float>::max());

            for (size_t k = 1; k < line.size(); ++k)
            {
                const auto a = line[k - 1], b = line[k];
                // Limiting the columns to the visible range keeps the array indices valid. A
                // segment wholly to one side ends up with c0 above c1 and is passed over.
                const int c0 = std::max (x0, (int) std::floor (std::min (a.x, b.x)));
                const int c1 = std::min (x1 - 1, (int) std::floor (std::max (a.x, b.x)));

                for (int c = c0; c <= c1; ++c)
                {
                    const auto yAt = [&] (float x)
                    {
                        // For an upright segment this avoids dividing by almost zero. The column's
                        // left edge takes one end's height and its right edge the other's, so the
                        // full jump is filled.
                        if (std::abs (b.x - a.x) < 1.0e-6f)
                            return x <= a.x ? a.y : b.y;

                        return a.y + (b.y - a.y) * juce::jlimit (0.0f, 1.0f, (x - a.x) / (b.x - a.x));
                    };
                    // Measured at both edges of the column, so the next column begins at the
                    // height where this one ends and a steep line shows no gaps.
                    const float ya = yAt ((float) c), yb = yAt ((float) c + 1.0f);
                    auto& l = lo[(size_t) (c - x0)];
                    auto& h = hi[(size_t) (c - x0)];
                    l = std::min ({ l, ya, yb });
                    h = std::max ({ h, ya, yb });
                }
            }

            for (int c = x0; c < x1; ++c)
                if (const float l = lo[(size_t) (c - x0)], h = hi[(size_t) (c - x0)]; l <= h)
                {
                    // Whole pixels: a column this dense shows no edge worth smoothing.
                    const int top = juce::roundToInt (l - thickness * 0.5f), bottom = juce::roundToInt (h + thickness * 0.5f);
                    g.fillRect (c, top, 1, std::max (bottom - top, 1));
                }
        }
    }
    else
    {
        juce::Path path;
        path.preallocateSpace ((int) line.size() * 3 + 3);
        // The line has at least two vertices here: an empty lane adds both ends, and otherwise the
        // first and last are forced, so front() is valid.
        path.startNewSubPath (line.front());

        for (size_t k = 1; k < line.size(); ++k)
            path.lineTo (line[k]);

        g.strokePath (path, juce::PathStrokeType (thickness));
    }

    // The points; a dot that would cover more than half of the last one drawn is left out.
    g.setColour (colour.withAlpha (active ? 1.0f : 0.5f));
    const float r = active ? 3.0f : 2.0f;
    // Far outside any drawing, so the first visible dot is not taken for a neighbour of an earlier
    // one.
    float lastDotX = -1.0e9f, lastDotY = -1.0e9f;

    for (const auto& p : points)
    {
        const float x = (float) timeToX (p.time, length);

        if (x < clipLeft || x > clipRight)
            continue;

        const float y = yOf (p.value);

        // Compared with the last dot drawn, not the last point: with a radius of 3 and dots at
        // 100, 102 and 104 on one height, the one at 102 is left out and the one at 104 is drawn.
        if (std::abs (x - lastDotX) < r && std::abs (y - lastDotY) < r)
            continue;

        if (dense)
        {
            // Dots this close run together: a rounded square of two rectangles stands for each.
            const int cx = juce::roundToInt (x), cy = juce::roundToInt (y), ir = (int) r;
            g.fillRect (cx - ir, cy - ir / 2, 2 * ir + 1, ir + 1);
            g.fillRect (cx - ir + 1, cy - ir + 1, 2 * ir - 1, 2 * ir - 1);
        }
        else
        {
            g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
        }

        lastDotX = x;
        lastDotY = y;
    }
}

void ArrangeView::paintAutomationLanes (juce::Graphics& g, double length)
{
    if (! automationEdit)
        return;

    const juce::Colour hint (0xffe5484d);
    // A lane a hand move overrides does not play until it is re-enabled: it is drawn grey.
    const juce::Colour overridden (0xff8a8f98);
    // Lanes without a chain plug-in keep the normal colour, since overriding is looked up on the
    // chain.
    const auto colourOf = [&] (const AutoLaneRef& ref)
    {
        return ref.plugin != nullptr && ref.plugin->overriddenTargets().contains (ref.target) ? overridden : hint;
    };
    const int left = margin, width = std::max (0, getWidth() - 2 * margin);
    const auto lanes = laneArea();
    const auto clip = g.getClipBounds();

    const auto paintRow = [&] (int row, juce::Rectangle<int> band)
    {
        // Tested before anything is looked up, because finding and reading the lanes goes through
        // the edit on every paint.
        if (! band.intersects (clip))
            return;

        // Restores the clip region when the row is done; otherwise each row would also be confined
        // to the bands of those before it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (band);
        const auto name = autoRowName (row);
        AutoLaneRef activeLane;
        const bool hasActive = findAutoLane (name, activeTarget (name), activeLane);

        for (const auto& ref : editableLanesFor (row))
        {
            // The active lane is left for last, so it lies on top of the others and isn't drawn
            // twice. It is painted even without points, as a flat line at its present value,
            // whereas other empty lanes are not shown.
            if (hasActive && sameAutoLane (ref, activeLane))
                continue;

            const auto points = readLane (ref);

            if (! points.empty())
                paintAutoLane (g, left, width, length, colourOf (ref), row, ref, false, points);
        }

        if (hasActive)
            paintAutoLane (g, left, width, length, colourOf (activeLane), row, activeLane, true, readLane (activeLane));
    };

    const int count = laneTracks.size();
    const int bottom = masterTop();

    for (int lane = 0; lane < count; ++lane)
    {
        const int top = laneTop (lane), h = laneH (lane);

        if (h < 24 || top >= bottom || top + h <= lanes.getY())
            continue;

        // The band is cut off at the top of the master row, so a track row reaching beneath it
        // doesn't paint over it.
        paintRow (lane, juce::Rectangle<int> (0, top, getWidth(), h).getIntersection (lanes.withBottom (bottom)));
    }

    // The master row draws its lanes whatever its height.
    const int masterH = laneH (count);

    if (masterH > 0)
        paintRow (count, { 0, bottom, getWidth(), masterH });
}

void ArrangeView::paintAutoReadout (juce::Graphics& g)
{
    if (autoReadout.isEmpty())
        return;

    // The width is estimated at 7 pixels a character plus 14, without measuring the font: "-6.0
    // dB" gets 63 pixels. The box starts 10 pixels to the right of the readout's position and ends
    // 6 above it.
    const juce::Rectangle<float> box ((float) autoReadoutX + 10.0f, autoReadoutY - 22.0f, 7.0f * (float) autoReadout.length() + 14.0f, 16.0f);
    g.setColour (PelPalette::bg.withAlpha (0.94f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (0xffe5484d));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (autoReadout, box, juce::Justification::centred, false);
}
