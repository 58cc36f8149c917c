// The device-chain plug-in's automation lanes: one list of points per live target, stored
// as one line of JSON in "pelAutomation", played once per block by the audio path and kept
// on their beats across tempo changes.
#include "daw/devices/DeviceChainPlugin.h"

#include "daw/devices/ChainJson.h"
#include "daw/devices/ChainLaneTexts.h"
#include "daw/devices/ChainOverrideState.h"
#include "daw/devices/DeviceChain.h"

#include "engine/io/SafeParse.h"
#include "daw/session/DawHostedParams.h"
#include "daw/session/DawTrackRouting.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/model/automation/CurveLaw.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tracktion::engine
{

namespace chain_automation_detail
{
    // Used in seconds: the slack around a rewritten stretch, and the smallest move that counts as
    // a change after a tempo edit.
    constexpr double nano = 1.0e-9;
    // Caps only the listing from getAutomationLanesVar; a lane of 100 points is reported with
    // num_points 100 and its first 32 points.
    constexpr int pointsShown = 32;

    /** One stored or written point; false when its time, value or curve is not finite or
        its value lies beyond float range (such a point would store as null and read back
        as 0, or break the ordering of the lane). */
    bool readPoint (const juce::var& row, bool clampTime, DeviceChainPlugin::Point& out)
    {
        // Named once: a lane of many points would otherwise look each name up per point.
        static const juce::Identifier timeKey ("t_s"), valueKey ("value"), curveKey ("curve");
        // A missing key counts as 0, so a row holding only a time becomes a point of value 0 with
        // a straight curve setting of 0.
        const double t = row.getProperty (timeKey, 0.0);
        const double v = row.getProperty (valueKey, 0.0);
        const double c = row.getProperty (curveKey, 0.0);

        // This test has to come before the narrowing to float below, because a double too large
        // for float has no valid converted value.
        if (! std::isfinite (t) || ! std::isfinite (v) || ! std::isfinite (c)
            || std::abs (v) > (double) std::numeric_limits<float>::max())
            return false;

        // Times are clamped for new writes but not for stored lanes: -0.5 is written as 0, yet
        // reads back unchanged when clampTime is false. The curve is limited to -1..1 either way,
        // so 3 becomes 1.
        out.time = clampTime ? std::max (t, 0.0) : t;
        out.value = (float) v;
        out.curve = juce::jlimit (-1.0f, 1.0f, (float) c);
        return true;
    }

    // A bad row is skipped and the rest are kept; anything that is not an array gives an empty
    // list. The result is in time order, which laneValueAt relies on.
    std::vector<DeviceChainPlugin::Point> readPoints (const juce::var& points, bool clampTime)
    {
        std::vector<DeviceChainPlugin::Point> out;

        if (auto* list = points.getArray())
        {
            out.reserve ((size_t) list->size());

            for (auto& row : *list)
                if (DeviceChainPlugin::Point p; readPoint (row, clampTime, p))
                    out.push_back (p);
        }

        std::sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.time < b.time; });
        return out;
    }

    juce::var pointVar (const DeviceChainPlugin::Point& p)
    {
        return DeviceChainPlugin::LaneTexts::pointVar (p);
    }

    // Points that share a time keep the order they were given in, so a jump made of two points at
    // one time does not turn round.
    void sortByTime (std::vector<DeviceChainPlugin::Point>& points)
    {
        const auto earlier = [] (auto& a, auto& b) { return a.time < b.time; };

        // Lanes mostly come in order already: a stable sort would leave them as they are,
        // after walking them many times over.
        if (! std::is_sorted (points.begin(), points.end(), earlier))
            std::stable_sort (points.begin(), points.end(), earlier);
    }
}

//==============================================================================
float DeviceChainPlugin::segmentValue (double t, double t0, float a, float c, double t1, float b)
{
    return curvelaw::segmentValue (t, t0, a, c, t1, b);
}

// Needs points in ascending time. Before the first point and after the last one the end values
// hold; the fallback is returned only for a lane with no points.
float DeviceChainPlugin::laneValueAt (const std::vector<Point>& points, double time, float fallback) noexcept
{
    if (points.empty())
        return fallback;

    if (time <= points.front().time)
        return points.front().value;

    if (time >= points.back().time || points.size() == 1)
        return points.back().value;

    // Finds the first point at or after the time and shapes the segment with the curve of the
    // point on its left. With points at 0, 2 and 4, time 3 stops at index 2 and blends from the
    // point at 2 to the one at 4; time 2 stops at index 1, at the very end of the first segment.
    for (size_t i = 1; i < points.size(); ++i)
        if (time <= points[i].time)
        {
            auto& a = points[i - 1];
            auto& b = points[i];
            return curvelaw::segmentValue (time, a.time, a.value, a.curve, b.time, b.value);
        }

    return points.back().value;
}

//==============================================================================
bool DeviceChainPlugin::writeAutomation (const juce::String& target, const juce::var& points, LaneWrite mode,
                                          int* replaced, bool commit)
{
    using namespace chain_automation_detail;

    // Set before the target check, so a refused write also reports 0 rather than leaving the
    // caller's old number.
    if (replaced != nullptr)
        *replaced = 0;

    if (! DeviceChain::isLiveParamTarget (target))
        return false;

    // Parsed and sorted before the lock is taken, so the lock is not held while the JSON values
    // are read.
    auto fresh = readPoints (points, true);
    int removed = 0;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        auto it = std::find_if (lanes.begin(), lanes.end(), [&] (auto& l) { return l.param == target; });

        if (it == lanes.end())
        {
            // An unknown target gets a lane even when no usable points came in; playback and
            // laneHasPoints treat such an empty lane as having nothing to play.
            lanes.push_back ({ target, {} });
            it = std::prev (lanes.end());
        }

        auto& lanePts = it->points;

        if (mode == LaneWrite::wholeLane)
        {
            // Every old point counts as replaced, also when the new list is empty, which empties
            // the lane but keeps its entry.
            removed = (int) lanePts.size();
            lanePts = std::move (fresh);
        }
        else if (lanePts.empty())
        {
            lanePts = std::move (fresh);
        }
        else
        {
            // An empty list spans no stretch and has no front or back to read, so nothing is
            // removed for it.
            if (mode == LaneWrite::stretch && ! fresh.empty())
            {
                // Old points from the first to the last new time give way. With a lane at 1, 2, 3
                // and 4 and new points at 2 and 3, the old 2 and 3 go, removed is 2, and the lane
                // again has four points. The slack catches an old point whose time differs only by
                // rounding.
                const double first = fresh.front().time - nano, last = fresh.back().time + nano;
                const auto before = lanePts.size();
                lanePts.erase (std::remove_if (lanePts.begin(), lanePts.end(),
                                               [&] (auto& p) { return p.time >= first && p.time <= last; }),
                               lanePts.end());
                removed = (int) (before - lanePts.size());
            }

            lanePts.insert (lanePts.end(), fresh.begin(), fresh.end());
            // The new points were appended at the end, so the lane must be put back in time order
            // before the lock is released and a reader can see it.
            std::sort (lanePts.begin(), lanePts.end(), [] (auto& a, auto& b) { return a.time < b.time; });
        }
    }

    if (replaced != nullptr)
        *replaced = removed;

    // Must stay outside the locked block: commitLanesToState takes laneLock itself, and a
    // juce::SpinLock cannot be taken twice by one thread. With commit false the stored text stays
    // as it was until a later commit.
    if (commit)
        commitLanesToState (true);

    return true;
}

juce::var DeviceChainPlugin::serializeLanesUncapped() const
{
    return serializeLanesUncapped ([] (const juce::String&) { return true; });
}

// Returns every point of the kept lanes, unlike getAutomationLanesVar. It locks twice, once for
// the names and once for the points, and calls keep in between, so keep may itself use methods
// that take laneLock.
juce::var DeviceChainPlugin::serializeLanesUncapped (const std::function<bool (const juce::String&)>& keep) const
{
    std::vector<Lane> copy;

    {
        // Only the kept lanes' points are copied out: the lock is held for the names.
        juce::StringArray targets;

        {
            const juce::SpinLock::ScopedLockType lock (laneLock);

            for (auto& lane : lanes)
                targets.add (lane.param);
        }

        std::vector<bool> wanted;

        for (auto& target : targets)
            wanted.push_back (keep (target));

        const juce::SpinLock::ScopedLockType lock (laneLock);

        // The lanes may have changed while the lock was free, so an index counts only if it still
        // carries the name that was asked about.
        for (size_t i = 0; i < lanes.size() && i < wanted.size(); ++i)
            if (wanted[i] && lanes[i].param == targets[(int) i])
                copy.push_back (lanes[i]);
    }

    juce::Array<juce::var> out;

    for (auto& lane : copy)
    {
        juce::Array<juce::var> pts;

        for (auto& p : lane.points)
            pts.add (chain_automation_detail::pointVar (p));

        auto* row = new juce::DynamicObject();
        row->setProperty ("param", lane.param);
        row->setProperty ("points", pts);
        out.add (juce::var (row));
    }

    return out;
}

// An empty destination drops the lane. Returns how many lanes were renamed or dropped: A, B, C
// mapped to A, empty, D gives 2. The stored text is not touched here; the new names reach it with
// the next commitLanesToState.
int DeviceChainPlugin::retargetLanes (const std::function<juce::String (const juce::String&)>& to)
{
    // The new targets are worked out without the lock; the lanes only change on this thread.
    juce::StringArray targets;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (auto& lane : lanes)
            targets.add (lane.param);
    }

    juce::StringArray destinations;
    int changed = 0;

    for (auto& target : targets)
    {
        destinations.add (to (target));
        changed += destinations.strings.getLast() != target ? 1 : 0;
    }

    if (changed == 0)
        return 0;

    // Dropped lanes are moved out into room made beforehand and freed after the lock.
    std::vector<Lane> dropped;
    // With the room reserved, the push_back under the lock below does not have to allocate.
    dropped.reserve ((size_t) std::count (destinations.begin(), destinations.end(), juce::String()));

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (size_t i = 0; i < lanes.size() && i < (size_t) destinations.size(); ++i)
        {
            if (lanes[i].param != targets[(int) i])
                continue;

            if (destinations[(int) i].isEmpty())
                dropped.push_back (std::move (lanes[i]));
            else
                lanes[i].param = destinations[(int) i];
        }

        // A lane moved into dropped is left with an empty name, since moving a juce::String
        // empties its source; that empty name marks the slots to erase.
        if (! dropped.empty())
            lanes.erase (std::remove_if (lanes.begin(), lanes.end(), [] (auto& l) { return l.param.isEmpty(); }), lanes.end());
    }

    return changed;
}

// While at least one hold lives, commitLanesToState only notes that a commit is due. Holds may
// nest, and the last one to go writes once for all the edits made meanwhile.
DeviceChainPlugin::LaneCommitHold::LaneCommitHold (DeviceChainPlugin& p) : plugin (p)
{
    ++plugin.laneCommitHolds;
}

DeviceChainPlugin::LaneCommitHold::~LaneCommitHold()
{
    // An inner hold leaves the waiting commit to the outer one, and a hold under which nothing was
    // committed writes nothing.
    if (--plugin.laneCommitHolds > 0 || ! plugin.laneCommitWaiting)
        return;

    plugin.laneCommitWaiting = false;
    // The count is 0 by now, so this call goes through instead of being put off again. The undo
    // flag is reset in the same step, so it does not carry over to the next hold.
    plugin.commitLanesToState (std::exchange (plugin.laneCommitWaitingUndoable, false));
}

// Writes the live lanes into the plug-in's state as text. The lanes are copied under the lock and
// turned into text after it, so callers must not hold laneLock.
void DeviceChainPlugin::commitLanesToState (bool undoable)
{
    if (laneCommitHolds > 0)
    {
        laneCommitWaiting = true;
        // One undoable edit makes the whole joined commit undoable, even if a later one under the
        // same hold was not.
        laneCommitWaitingUndoable = laneCommitWaitingUndoable || undoable;
        return;
    }

    std::vector<Lane> copy;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        copy = lanes;
    }

    // ValueTree calls its listeners during the property change, so the flag must be up before it
    // and marks the write as the plug-in's own. The setter restores the earlier value on every way
    // out.
    const juce::ScopedValueSetter<bool> writing (writingOwnState, true);
    // A null undo manager makes the property change without recording an undo step.
    auto* um = undoable ? getUndoManager() : nullptr;

    // With no lanes the property is removed rather than stored as an empty list. A lane without
    // points still counts as a lane here.
    if (copy.empty())
    {
        state.removeProperty (autoProp(), um);
        return;
    }

    // Lanes whose points did not change since the last commit reuse their text.
    if (laneTexts == nullptr)
        laneTexts = std::make_shared<LaneTexts>();

    state.setProperty (autoProp(), laneTexts->lineFor (std::move (copy)), um);
}

juce::var DeviceChainPlugin::getAutomationLanesVar() const
{
    struct Capped
    {
        juce::String param;
        // The lane's full point count, which can be larger than the number of points copied.
        int total = 0;
        std::vector<Point> points;
    };

    std::vector<Capped> capped;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        capped.reserve (lanes.size());

        for (auto& lane : lanes)
        {
            const auto shown = std::min (lane.points.size(), (size_t) chain_automation_detail::pointsShown);
            capped.push_back ({ lane.param, (int) lane.points.size(),
                                std::vector<Point> (lane.points.begin(), lane.points.begin() + (std::ptrdiff_t) shown) });
        }
    }

    juce::Array<juce::var> rows;

    for (auto& lane : capped)
    {
        juce::Array<juce::var> pts;

        for (auto& p : lane.points)
            pts.add (chain_automation_detail::pointVar (p));

        auto* row = new juce::DynamicObject();
        row->setProperty ("param", lane.param);
        row->setProperty ("device", true);
        row->setProperty ("num_points", lane.total);
        row->setProperty ("points", pts);
        rows.add (juce::var (row));
    }

    return rows;
}

// False both for a target with no lane and for a lane whose points were all removed.
bool DeviceChainPlugin::laneHasPoints (const juce::String& target) const
{
    const juce::SpinLock::ScopedLockType lock (laneLock);

    for (auto& lane : lanes)
        if (lane.param == target)
            return ! lane.points.empty();

    return false;
}

juce::StringArray DeviceChainPlugin::laneTargets() const
{
    juce::StringArray out;
    // Room is made before the lock is taken, so adding up to 16 names need not grow the array
    // while it is held.
    out.ensureStorageAllocated (16);
    const juce::SpinLock::ScopedLockType lock (laneLock);

    for (const auto& lane : lanes)
        out.add (lane.param);

    return out;
}

// Copies one lane without allocating under the lock: it measures, lets go, makes room and tries
// again.
std::vector<DeviceChainPlugin::Point> DeviceChainPlugin::lanePoints (const juce::String& target) const
{
    std::vector<Point> out;

    for (;;)
    {
        size_t needed = 0;

        {
            const juce::SpinLock::ScopedLockType lock (laneLock);
            auto it = std::find_if (lanes.begin(), lanes.end(), [&] (auto& l) { return l.param == target; });

            if (it == lanes.end())
                return {};

            // For a lane of 100 points the first pass finds no room and asks for 116; the second
            // copies, unless the lane has grown past that meanwhile, and then the loop goes round
            // again. An empty lane returns at once, as 0 points fit in no room.
            if (out.capacity() >= it->points.size())
            {
                out.assign (it->points.begin(), it->points.end());
                return out;
            }

            needed = it->points.size();
        }

        // The 16 spare places let a lane that gains a few points between the passes still fit.
        out.reserve (needed + 16);
    }
}

// An empty target clears every lane.
void DeviceChainPlugin::clearAutomation (const juce::String& target)
{
    // Declared outside the locked block, so the removed lanes are freed when the method returns
    // and not while the lock is held.
    std::vector<Lane> removed;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        if (target.isEmpty())
            removed.swap (lanes);
        else
            for (auto it = lanes.begin(); it != lanes.end();)
                if (it->param == target)
                {
                    removed.push_back (std::move (*it));
                    it = lanes.erase (it);
                }
                else
                {
                    ++it;
                }
    }

    settleLiveValuesToChain();
    commitLanesToState (true);
}

// The index counts in time order. The curve shapes the segment after its point, so on the last
// point it is stored but not heard until another point follows.
bool DeviceChainPlugin::setLaneCurve (const juce::String& target, int index, float curve)
{
    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        auto it = std::find_if (lanes.begin(), lanes.end(), [&] (auto& l) { return l.param == target; });

        if (it == lanes.end() || index < 0 || index >= (int) it->points.size())
            return false;

        // A curve that is not finite becomes 0 and others are limited, so 2.5 is stored as 1.
        it->points[(size_t) index].curve = juce::jlimit (-1.0f, 1.0f, std::isfinite (curve) ? curve : 0.0f);
    }

    commitLanesToState (true);
    return true;
}

// Replaces all lanes with the given rows and writes nothing back to the state. Rows that are not
// an array leave no lanes, and a row whose target is not a live parameter is skipped.
void DeviceChainPlugin::setAutomationFromVar (const juce::var& rows)
{
    const juce::SpinLock::ScopedLockType lock (laneLock);
    lanes.clear();

    if (auto* list = rows.getArray())
        for (auto& row : *list)
        {
            const auto param = row.getProperty ("param", {}).toString();

            if (param.isNotEmpty() && DeviceChain::isLiveParamTarget (param))
                lanes.push_back ({ param, chain_automation_detail::readPoints (row.getProperty ("points", {}), false) });
        }
}

// Gives the value the lane would play at this time. An overridden target, an unknown one or an
// empty lane returns false and leaves out untouched.
bool DeviceChainPlugin::playedLaneValue (const juce::String& target, double t, float& out) const
{
    const juce::SpinLock::ScopedLockType lock (laneLock);

    if (overrides.contains (target))
        return false;

    for (auto& lane : lanes)
        if (lane.param == target && ! lane.points.empty())
        {
            out = laneValueAt (lane.points, t, 0.0f);
            return true;
        }

    return false;
}

std::vector<DeviceChainPlugin::Lane> DeviceChainPlugin::getLanes() const
{
    const juce::SpinLock::ScopedLockType lock (laneLock);
    return lanes;
}

// The lanes are sorted before the lock and swapped in under it; the old ones then sit in newLanes
// and are freed after the lock is released.
void DeviceChainPlugin::setLanes (std::vector<Lane> newLanes)
{
    for (auto& lane : newLanes)
        chain_automation_detail::sortByTime (lane.points);

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        lanes.swap (newLanes);
    }

    commitLanesToState (true);
}

juce::StringArray DeviceChainPlugin::overriddenTargets() const
{
    const juce::SpinLock::ScopedLockType lock (laneLock);
    return overrides;
}

void DeviceChainPlugin::setOverride (const juce::String& target, bool on)
{
    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        // Removed first in either case, so switching an override on twice lists the target once,
        // now at the end.
        overrides.removeString (target);

        if (on)
            overrides.add (target);
    }

    // Both calls read the overrides through overriddenTargets, which takes laneLock, so they must
    // follow the locked block.
    holdEngineLanes();
    chainoverrides::store (*this, true);
}

void DeviceChainPlugin::clearOverrides()
{
    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        overrides.clear();
    }

    holdEngineLanes();
    // Passing false stores the cleared list without an undo step, whereas setOverride asks for
    // one.
    chainoverrides::store (*this, false);
}

// Brings the hold flags of the track's own volume, pan and sends into line with the override list.
// Without an owner track there is nothing to hold.
void DeviceChainPlugin::holdEngineLanes()
{
    auto* track = dynamic_cast<AudioTrack*> (getOwnerTrack());

    if (track == nullptr)
        return;

    const auto held = overriddenTargets();

    if (auto* volume = track->getVolumePlugin())
    {
        volume->panParam->setHeldByHand (held.contains ("pan"));
        volume->volParam->setHeldByHand (held.contains ("post_volume"));
    }

    // All sends are let go first and the listed ones held again below; otherwise a send that has
    // left the override list would stay held.
    for (auto* plugin : track->pluginList)
        if (auto* send = dynamic_cast<AuxSendPlugin*> (plugin))
            send->gainParam->setHeldByHand (false);

    for (const auto& target : held)
        if (dawsession::isSendTarget (target))
            if (auto* param = dawsession::sendParameterFor (*track, target))
                param->setHeldByHand (true);
}

//==============================================================================
void DeviceChainPlugin::playLanes (double time) noexcept
{
    // Overridden lanes send nothing, so they do not write over a value set by hand. Past its last
    // point a lane goes on sending that point's value.
    for (auto& lane : lanes)
        if (! lane.points.empty() && ! overrides.contains (lane.param))
            monitor.setLiveParam (lane.param, laneValueAt (lane.points, time, 0.0f));
}

//==============================================================================
void DeviceChainPlugin::saveOwnTimesForTempoChange (TempoSequence& tempo)
{
    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        savedLanes = lanes;
    }

    savedLaneBeats.clear();

    for (auto& lane : savedLanes)
    {
        std::vector<double> beats;
        beats.reserve (lane.points.size());

        for (auto& p : lane.points)
            beats.push_back (tempo.toBeats (TimePosition::fromSeconds (p.time)).inBeats());

        // Entry i holds the beats of lane i in savedLanes, point for point; the remap relies on
        // this pairing.
        savedLaneBeats.push_back (std::move (beats));
    }
}

void DeviceChainPlugin::remapOwnTimesAfterTempoChange (TempoSequence& tempo)
{
    // Taking the saved copies out uses them up, so a second call without a new save finds both
    // lists empty and changes nothing.
    auto remapped = std::exchange (savedLanes, {});
    const auto beats = std::exchange (savedLaneBeats, {});

    // An undo or redo brings the lanes back through their own stored step.
    if (auto* um = getUndoManager(); um != nullptr && um->isPerformingUndoRedo())
        return;

    if (remapped.size() != beats.size())
        return;

    bool changed = false;

    for (size_t i = 0; i < remapped.size(); ++i)
    {
        auto& points = remapped[i].points;

        // Only the local copy has been altered so far, so leaving here keeps the live lanes as
        // they were.
        if (points.size() != beats[i].size())
            return;

        for (size_t j = 0; j < points.size(); ++j)
        {
            // At a steady 120 beats per minute a point at 2 s was saved as beat 4; if the tempo is
            // now 60, that beat lies at 4 s and the point moves there.
            const double t = tempo.toTime (BeatPosition::fromBeats (beats[i][j])).inSeconds();

            if (std::abs (t - points[j].time) > chain_automation_detail::nano)
            {
                points[j].time = t;
                changed = true;
            }
        }
    }

    // A tempo change after the last point moves nothing, and stopping here spares it a commit and
    // an undo step.
    if (! changed)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        // The whole saved set goes back in, so an edit made to the lanes between the save and this
        // call would be replaced by it.
        lanes.swap (remapped);
    }

    commitLanesToState (true);
}

} // namespace tracktion::engine

//==============================================================================
const juce::Identifier& chainoverrides::storedProp()
{
    static const juce::Identifier id ("pelOverridden");
    return id;
}

// Reads the override list back from the state. Entries that are not text, empty ones and repeats
// are dropped, and anything but an array gives an empty list.
juce::StringArray chainoverrides::storedTargets (const juce::ValueTree& state)
{
    juce::StringArray stored;
    const auto parsed = tracktion::engine::safeParseJson (state[storedProp()].toString());

    if (auto* list = parsed.getArray())
        for (auto& t : *list)
            if (t.isString() && t.toString().isNotEmpty())
                stored.addIfNotAlreadyThere (t.toString());

    return stored;
}

void chainoverrides::store (tracktion::engine::DeviceChainPlugin& plugin, bool undoable)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // The state is written only by a thread that holds the message manager. Elsewhere the call
    // does nothing, and the override stays in memory without being stored.
    if (mm == nullptr || ! mm->currentThreadHasLockedMessageManager())
        return;

    const auto targets = plugin.overriddenTargets();

    // An unchanged list causes no write and no undo step. Order counts in this comparison, so A, B
    // against a stored B, A is written again.
    if (targets == storedTargets (plugin.state))
        return;

    juce::Array<juce::var> list;

    for (auto& t : targets)
        list.add (t);

    const juce::ScopedValueSetter<bool> writing (plugin.writingOwnState, true);
    auto* um = undoable ? plugin.getUndoManager() : nullptr;

    // A change made while an undo or redo runs belongs to that step already.
    if (um != nullptr && um->isPerformingUndoRedo())
        um = nullptr;

    // No overrides means no property, which storedTargets reads as an empty list.
    if (targets.isEmpty())
        plugin.state.removeProperty (storedProp(), um);
    else
        plugin.state.setProperty (storedProp(), juce::JSON::toString (juce::var (list), true), um);
}

