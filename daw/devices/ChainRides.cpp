// Rides: a hand move recorded into an automation lane while the transport plays. The lane is
// held by hand (overridden) while the ride runs; the ride's points replace what the lane had
// over the time it covers, and its end glides back to what the lane held before.
#include "daw/devices/DeviceChainPlugin.h"

#include "daw/devices/DeviceChain.h"

#include <algorithm>
#include <cmath>

namespace tracktion::engine
{

namespace chain_ride_detail
{
    // Times closer together than this, in seconds, count as the same moment; it absorbs rounding
    // when points are matched by time.
    constexpr double nano = 1.0e-9;
    constexpr double anchorLead = 0.001;

    using Lane = DeviceChainPlugin::Lane;

    // Appends an empty lane when the target has none. The reference points into the vector and is
    // lost when another lane is added, so callers fetch it afresh under laneLock.
    Lane& laneOf (std::vector<Lane>& lanes, const juce::String& target)
    {
        for (auto& lane : lanes)
            if (lane.param == target)
                return lane;

        lanes.push_back ({ target, {} });
        return lanes.back();
    }

    void sortLane (Lane& lane)
    {
        // The stable sort keeps points of equal time in the order they were added.
        std::stable_sort (lane.points.begin(), lane.points.end(), [] (auto& a, auto& b) { return a.time < b.time; });
    }

    bool pointNear (const Lane& lane, double t)
    {
        return std::any_of (lane.points.begin(), lane.points.end(), [t] (auto& p) { return std::abs (p.time - t) <= nano; });
    }
}

bool DeviceChainPlugin::beginRide (const juce::String& target, double t, float value, std::optional<float> restValue)
{
    using namespace chain_ride_detail;

    if (! DeviceChain::isLiveParamTarget (target))
        return false;

    auto& ride = rides[target];
    // The snapshot is taken before the anchor or a ride point changes the lane, because endRide
    // reads the old curve from it.
    ride.before = lanePoints (target);
    ride.cursor = ride.startTime = t;
    ride.value = value;
    ride.active = true;
    ride.restValue = restValue;

    const double ta = t - anchorLead;

    // The anchor pins the old value 1 ms ahead of the ride: a ride from 4 s gets one at 3.999 s.
    // Without it the lane would run from its previous point straight to the first ride value. A
    // ride starting within the first millisecond gets none, nor does an empty lane without a rest
    // value.
    if (ta > 0.0)
    {
        std::optional<float> anchor;

        if (! ride.before.empty())
            anchor = laneValueAt (ride.before, ta, 0.0f);
        else
            anchor = restValue;

        if (anchor.has_value())
        {
            const juce::SpinLock::ScopedLockType lock (laneLock);
            auto& lane = laneOf (lanes, target);

            if (! pointNear (lane, ta))
            {
                lane.points.push_back ({ ta, *anchor, 0.0f });
                sortLane (lane);
            }
        }
    }

    setOverride (target, true);
    return true;
}

void DeviceChainPlugin::ridePoint (const juce::String& target, double t, float value)
{
    using namespace chain_ride_detail;
    auto found = rides.find (target);

    if (found == rides.end() || ! found->second.active)
        return;

    auto& ride = found->second;
    ride.value = value;

    // After a jump back the cursor follows, so the erase window below is empty for this call and
    // clearing resumes from the new place with the next point.
    if (t < ride.cursor - nano)
        ride.cursor = t;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        auto& lane = laneOf (lanes, target);
        // The window leaves out the cursor itself, which keeps the ride's previous point. With the
        // cursor at 2.0 and t at 2.1, old points after 2.0 up to and including 2.1 go.
        const double from = ride.cursor + nano, to = std::max (ride.cursor, t) + nano;

        lane.points.erase (std::remove_if (lane.points.begin(), lane.points.end(),
                                           [&] (auto& p) { return p.time > from && p.time <= to; }),
                           lane.points.end());

        // A point at t is still here when t equals the cursor, as on the first call of a ride; it
        // is overwritten so that no time holds two points.
        auto same = std::find_if (lane.points.begin(), lane.points.end(), [t] (auto& p) { return std::abs (p.time - t) <= nano; });

        if (same != lane.points.end())
        {
            same->value = value;
            same->curve = 0.0f;
        }
        else
        {
            lane.points.push_back ({ t, value, 0.0f });
        }

        sortLane (lane);
    }

    ride.cursor = std::max (ride.cursor, t);
}

void DeviceChainPlugin::endRide (const juce::String& target, double t, double glideS, bool returnToRest)
{
    using namespace chain_ride_detail;
    auto found = rides.find (target);

    if (found == rides.end() || ! found->second.active)
        return;

    auto& ride = found->second;
    t = std::max (t, ride.cursor);
    // Writes the last hand value at the end time and clears old points up to it. It must run while
    // the ride is active, or ridePoint returns early, and before laneLock is taken here, since
    // ridePoint takes that non-reentrant lock itself.
    ridePoint (target, t, ride.value);

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        auto lane = std::find_if (lanes.begin(), lanes.end(), [&] (auto& l) { return l.param == target; });

        if (lane != lanes.end())
        {
            const double te = t + std::max (glideS, 0.0), ts = t + nano;
            std::optional<float> back;

            // Without a value in back, the ride's last value simply stays in force. That is the
            // case for a lane that was empty, or had no points after the end, unless returnToRest
            // asks for the way back.
            if (ride.before.empty())
            {
                if (returnToRest)
                    back = ride.restValue;
            }
            else if (ride.before.back().time > ts || returnToRest)
            {
                // The glide aims at the old curve's value at its own end: a ride ending at 5 s
                // with a 0.2 s glide meets the old curve at 5.2 s.
                back = laneValueAt (ride.before, te, 0.0f);
            }

            if (back.has_value())
            {
                auto& points = lane->points;
                points.erase (std::remove_if (points.begin(), points.end(),
                                              [&] (auto& p) { return p.time > ts && p.time <= te + nano; }),
                              points.end());

                // A glide of zero adds no point, and the lane runs on from the last ride point to
                // whatever old point follows.
                if (ts < te)
                    points.push_back ({ te, *back, 0.0f });

                sortLane (*lane);
            }
        }
    }

    // The entry stays in the map but inactive, so a late ridePoint is ignored. ridePoint stores
    // nothing in the state itself; the finished ride goes there in the one commit below.
    ride.active = false;
    ride.before.clear();
    ride.restValue.reset();
    setOverride (target, false);
    commitLanesToState (true);
}

} // namespace tracktion::engine
