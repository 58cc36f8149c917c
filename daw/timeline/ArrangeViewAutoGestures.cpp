// Editing automation by hand: the hover hint, the grab test, a press that moves, deletes,
// bends or adds a point, the drags that follow, the pencil's strokes (free or in grid
// steps, with anchors at the stroke's edges) and the context menu of empty lane space.
// Every gesture is one named undo step; a device-chain lane it wrote is stored into that
// step at the release.
#include "daw/timeline/ArrangeView.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_auto_gesture_detail
{
    int pointIndexBefore (const std::vector<ArrangeView::AutoPt>& points, double t)
    {
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].time >= t)
                return (int) i;

        return (int) points.size();
    }

    /** Inserts at its place in time order (after points of the same time). */
    void insertInOrder (std::vector<ArrangeView::AutoPt>& points, ArrangeView::AutoPt p)
    {
        auto it = std::upper_bound (points.begin(), points.end(), p.time,
                                    [] (double t, const ArrangeView::AutoPt& q) { return t < q.time; });
        points.insert (it, p);
    }

    bool anyPointNear (const std::vector<ArrangeView::AutoPt>& points, double t, double within)
    {
        return std::any_of (points.begin(), points.end(), [&] (const ArrangeView::AutoPt& p) { return std::abs (p.time - t) <= within; });
    }
}

//==============================================================================
void ArrangeView::updateAutoHover (juce::Point<int> p)
{
    const double length = std::max (viewLen, 1.0);
    int row = -1;

    if (inMasterStrip (p.y))
        row = laneTracks.size();
    else if (! laneTracks.isEmpty())
        row = laneAt (p.y);

    juce::String text;
    juce::Point<int> anchor;

    if (row >= 0)
    {
        const auto name = autoRowName (row);
        AutoLaneRef lane;

        if (findAutoLane (name, activeTarget (name), lane))
        {
            const float v = autoValueAt (lane, readLane (lane), xToTime (p.x, length));
            const float y = laneValToY (row, lane, v);

            if (std::abs ((float) p.y - y) <= 14.0f)
            {
                text = automationValueText (lane, v);
                anchor = { p.x, juce::roundToInt (y) };
            }
        }
    }

    if (text == autoHoverLabel && anchor == autoHoverPos)
        return;

    const auto boxOf = [] (const juce::String& s, juce::Point<int> a)
    {
        return s.isEmpty() ? juce::Rectangle<int>() : juce::Rectangle<int> (a.x + 10, a.y - 20, 7 * s.length() + 12, 16);
    };
    const auto area = boxOf (autoHoverLabel, autoHoverPos).getUnion (boxOf (text, anchor)).expanded (6);
    autoHoverLabel = text;
    autoHoverPos = anchor;
    repaint (area);
}

bool ArrangeView::pointerGrabsAutomation (juce::Point<int> p) const
{
    if (drawMode)
        return true;

    const int row = autoRowAt (p);

    if (row < 0)
        return false;

    const double length = std::max (viewLen, 1.0);

    for (const auto& lane : editableLanesFor (row))
        for (const auto& point : readLane (lane))
            if (juce::Point<float> ((float) timeToX (point.time, length), laneValToY (row, lane, point.value)).getDistanceFrom (p.toFloat()) < 8.0f)
                return true;

    const auto name = autoRowName (row);
    AutoLaneRef active;

    if (! findAutoLane (name, activeTarget (name), active))
        return false;

    const float v = autoValueAt (active, readLane (active), xToTime (p.x, length));
    return std::abs (laneValToY (row, active, v) - (float) p.y) <= 14.0f;
}

bool ArrangeView::beginAutoEdit (const juce::MouseEvent& e)
{
    using namespace arrange_auto_gesture_detail;
    const auto p = e.getPosition();
    const int row = autoRowAt (p);

    if (row < 0)
        return false;

    if (drawMode)
        return beginAutoDraw (e, row);

    const auto lanes = editableLanesFor (row);

    if (lanes.empty())
        return false;

    const double length = std::max (viewLen, 1.0);
    const bool alt = e.mods.isAltDown();
    const auto yOf = [&] (const AutoLaneRef& lane, float v) { return laneValToY (row, lane, v); };

    // The nearest point closer than 8 px; a later one must be strictly nearer.
    int foundLane = -1, foundPoint = -1;
    float best = 8.0f;
    std::vector<std::vector<AutoPt>> lanePoints;

    for (size_t l = 0; l < lanes.size(); ++l)
    {
        lanePoints.push_back (readLane (lanes[l]));
        const auto& points = lanePoints.back();

        for (size_t i = 0; i < points.size(); ++i)
        {
            const float d = juce::Point<float> ((float) timeToX (points[i].time, length), yOf (lanes[l], points[i].value))
                                .getDistanceFrom (p.toFloat());

            if (d < best)
            {
                best = d;
                foundLane = (int) l;
                foundPoint = (int) i;
            }
        }
    }

    const auto startGesture = [&] (const AutoLaneRef& lane, int index, std::vector<AutoPt> points)
    {
        autoDragLane = lane;
        autoDragLaneIndex = row;
        autoDragPoint = index;
        holdAutoRef (lane);
        autoDragPoints = std::move (points);
        autoEditActive = true;
    };

    if (foundLane >= 0)
    {
        const auto& lane = lanes[(size_t) foundLane];

        if (alt || e.getNumberOfClicks() >= 2)
        {
            auto copy = lanePoints[(size_t) foundLane];
            copy.erase (copy.begin() + foundPoint);
            openStep ("delete automation point");
            holdAutoRef (lane);
            writeLane (lane, copy);
            storeHeldChainLane();
            return true;
        }

        openStep ("edit automation");
        startGesture (lane, foundPoint, lanePoints[(size_t) foundLane]);
        return true;
    }

    const double t = std::max (xToTime (p.x, length), 0.0);

    if (alt)
    {
        int bendLane = -1;
        float nearest = 14.0f;

        for (size_t l = 0; l < lanes.size(); ++l)
        {
            const auto& points = lanePoints[l];

            if (points.size() < 2 || ! (points.front().time < t && t < points.back().time))
                continue;

            const float d = std::abs (yOf (lanes[l], interpPts (points, t)) - (float) p.y);

            if (d < nearest)
            {
                nearest = d;
                bendLane = (int) l;
            }
        }

        if (bendLane < 0)
            return false;

        const auto& points = lanePoints[(size_t) bendLane];
        int k = 0;

        while (k + 1 < (int) points.size() && t > points[(size_t) k + 1].time)
            ++k;

        openStep ("bend automation");
        startGesture (lanes[(size_t) bendLane], k, points);
        autoBendActive = true;
        return true;
    }

    // Add a point on a line.
    const double ts = gestureSnap (t, snapAllowed (e.mods), length);
    const auto name = autoRowName (row);
    AutoLaneRef lane;
    std::vector<AutoPt> points;

    if (findAutoLane (name, activeTarget (name), lane))
    {
        points = readLane (lane);
    }
    else
    {
        int chosen = -1;
        float nearest = 16.0f;

        for (size_t l = 0; l < lanes.size(); ++l)
        {
            if (lanePoints[l].empty())
                continue;

            const float d = std::abs (yOf (lanes[l], interpPts (lanePoints[l], ts)) - (float) p.y);

            if (d < nearest)
            {
                nearest = d;
                chosen = (int) l;
            }
        }

        if (chosen < 0)
            for (int l = (int) lanes.size(); --l >= 0;)
                if (lanes[(size_t) l].kind == 2 && lanes[(size_t) l].target == "gain.gain_db")
                {
                    chosen = l;
                    break;
                }

        if (chosen < 0)
            for (int l = (int) lanes.size(); --l >= 0;)
                if (lanes[(size_t) l].kind == 0 && lanes[(size_t) l].target.isEmpty())
                {
                    chosen = l;
                    break;
                }

        if (chosen < 0)
            return false;

        lane = lanes[(size_t) chosen];
        points = lanePoints[(size_t) chosen];
    }

    if (std::abs (yOf (lane, autoValueAt (lane, points, ts)) - (float) p.y) > 14.0f)
        return false;

    const float value = points.empty() ? currentParamValue (lane) : laneYToVal (row, lane, (float) p.y);
    const int index = pointIndexBefore (points, ts);
    points.insert (points.begin() + index, AutoPt { ts, value, 0.0f });
    openStep ("add automation point");
    holdAutoRef (lane);
    writeLane (lane, points);
    startGesture (lane, index, points);
    return true;
}

void ArrangeView::dragAutoEdit (const juce::MouseEvent& e)
{
    if (autoDrawing)
    {
        drawAddPoint (e);
        return;
    }

    if (autoDragPoint < 0 || autoDragPoint >= (int) autoDragPoints.size())
        return;

    const double length = std::max (viewLen, 1.0);
    const auto p = e.getPosition();
    const auto k = (size_t) autoDragPoint;

    if (autoBendActive)
    {
        if (k + 1 >= autoDragPoints.size())
            return;

        const auto& a = autoDragPoints[k];
        const auto& b = autoDragPoints[k + 1];
        const double m = (a.time + b.time) * 0.5;
        const float wanted = laneYToVal (autoDragLaneIndex, autoDragLane, (float) p.y);
        float bestCurve = 0.0f, bestDistance = std::numeric_limits<float>::max();

        for (int g = -40; g <= 40; ++g)
        {
            const float c = (float) g / 40.0f;
            const float d = std::abs (te::DeviceChainPlugin::segmentValue (m, a.time, a.value, c, b.time, b.value) - wanted);

            if (d < bestDistance)
            {
                bestDistance = d;
                bestCurve = c;
            }
        }

        autoDragPoints[k].curve = bestCurve;
        autoReadout = "curve " + juce::String (bestCurve, 2);
        autoReadoutX = timeToX (m, length);
        autoReadoutY = laneValToY (autoDragLaneIndex, autoDragLane, interpPts (autoDragPoints, m));
    }
    else
    {
        double time = autoDragPoints[k].time;

        if (! e.mods.isShiftDown())
        {
            time = gestureSnap (std::max (xToTime (p.x, length), 0.0), snapAllowed (e.mods), length);

            if (k > 0)
                time = std::max (time, autoDragPoints[k - 1].time + 0.0001);

            if (k + 1 < autoDragPoints.size())
                time = std::min (time, autoDragPoints[k + 1].time - 0.0001);
        }

        const float value = laneYToVal (autoDragLaneIndex, autoDragLane, (float) p.y);
        autoDragPoints[k].time = time;
        autoDragPoints[k].value = value;
        autoReadout = automationValueText (autoDragLane, value);
        autoReadoutX = timeToX (time, length);
        autoReadoutY = laneValToY (autoDragLaneIndex, autoDragLane, value);
    }

    writeLane (autoDragLane, autoDragPoints);
    repaint();
}

//==============================================================================
bool ArrangeView::beginAutoDraw (const juce::MouseEvent& e, int row)
{
    const auto name = autoRowName (row);
    AutoLaneRef lane;

    if (! findAutoLane (name, activeTarget (name), lane))
        return false;

    autoDrawLane = lane;
    holdAutoRef (lane);
    autoDrawLaneIndex = row;
    autoDrawPoints = readLane (lane);
    autoDrawBefore = autoDrawPoints;
    autoDrawStartValue = currentParamValue (lane);
    autoDrawLeftEdge = autoDrawRightEdge = -1.0;
    autoDrawing = true;
    autoDrawLastTime = -1.0;
    openStep ("draw automation");
    drawAddPoint (e);
    return true;
}

void ArrangeView::drawAddPoint (const juce::MouseEvent& e)
{
    using namespace arrange_auto_gesture_detail;
    const double length = std::max (viewLen, 1.0);
    const auto p = e.getPosition();
    const double f = std::max (xToTime (p.x, length), 0.0);
    const float v = laneYToVal (autoDrawLaneIndex, autoDrawLane, (float) p.y);
    const double g = gridBeats (length);
    const bool hadPrevious = autoDrawLastTime >= 0.0;
    const double prev = hadPrevious ? autoDrawLastTime : f;
    auto& points = autoDrawPoints;
    double leftEdge = 0.0, rightEdge = -1.0;
    const bool free = ! snapOn || e.mods.isAltDown() || e.mods.isCommandDown();

    const auto earlierValueAt = [this] (double t)
    {
        return autoDrawBefore.empty() ? autoDrawStartValue : interpPts (autoDrawBefore, t);
    };

    if (free)
    {
        const double lo = std::min (f, prev), hi = std::max (f, prev);
        points.erase (std::remove_if (points.begin(), points.end(), [&] (const AutoPt& q)
                      { return q.time >= lo - 0.0001 && q.time <= hi + 0.0001 && std::abs (q.time - prev) > 0.0001; }),
                      points.end());
        insertInOrder (points, { f, v, 0.0f });
        leftEdge = lo;
    }
    else
    {
        const double b = beatsFromOrigin (f);
        const double bp = hadPrevious ? beatsFromOrigin (std::max (prev, 0.0)) : b;
        const auto first = (juce::int64) std::floor (std::min (b, bp) / g);
        const auto last = (juce::int64) std::floor (std::max (b, bp) / g);
        const auto cellStart = [&] (juce::int64 j) { return timeOfGridBeat ((double) j * g); };
        const double from = cellStart (first) - 0.0001, to = cellStart (last + 1) - 0.0001;
        points.erase (std::remove_if (points.begin(), points.end(), [&] (const AutoPt& q) { return q.time >= from && q.time <= to; }),
                      points.end());

        for (auto j = first; j <= last; ++j)
        {
            float value = v;

            if (std::abs (b - bp) >= 1.0e-9)
                value = autoDrawLastValue
                      + (v - autoDrawLastValue) * (float) juce::jlimit (0.0, 1.0, (((double) j + 0.5) * g - bp) / (b - bp));

            const double t0 = cellStart (j), t1 = cellStart (j + 1);
            insertInOrder (points, { std::max (t0, 0.0), value, 0.0f });

            if (t0 < t1 - 0.001)
                insertInOrder (points, { t1 - 0.001, value, 0.0f });
        }

        leftEdge = std::max (cellStart (first), 0.0);
        rightEdge = cellStart (last + 1);
    }

    if (leftEdge > 0.0015 && (autoDrawLeftEdge < 0.0 || leftEdge < autoDrawLeftEdge - 1.0e-6))
    {
        const double a = leftEdge - 0.001;

        if (! anyPointNear (points, a, 0.0002))
            insertInOrder (points, { a, earlierValueAt (a), 0.0f });
    }

    if (autoDrawLeftEdge < 0.0 || leftEdge < autoDrawLeftEdge)
        autoDrawLeftEdge = leftEdge;

    if (! free && (autoDrawRightEdge < 0.0 || rightEdge > autoDrawRightEdge + 1.0e-6))
    {
        if (! anyPointNear (points, rightEdge, 0.0002))
            insertInOrder (points, { rightEdge, earlierValueAt (rightEdge), 0.0f });

        autoDrawRightEdge = std::max (autoDrawRightEdge, rightEdge);
    }

    autoDrawLastTime = f;
    autoDrawLastValue = v;
    autoReadout = automationValueText (autoDrawLane, v);
    autoReadoutX = timeToX (f, length);
    autoReadoutY = laneValToY (autoDrawLaneIndex, autoDrawLane, v);
    writeLane (autoDrawLane, points);
    repaint();
}

//==============================================================================
void ArrangeView::buildLaneMenu (juce::PopupMenu& menu, int row) const
{
    if (row >= 0 && row < laneTracks.size() - returnLaneCount && laneTracks[row] != nullptr)
    {
        auto& track = *laneTracks[row];
        const auto kind = track.state.getProperty ("qorTrackKind").toString();
        const bool midi = kind == "midi" || (kind != "audio" && dawsession::inferTrackKind (track) == 1);

        if (midi)
        {
            menu.addItem (40, "Insert Empty MIDI Clip", onCreateMidiClip != nullptr);
            menu.addSeparator();
        }
    }

    buildGridMenu (menu);
}

void ArrangeView::laneMenuChosen (int result, int row, double time)
{
    if (result == 40)
    {
        insertMidiAtSelection (row, time);
        return;
    }

    if (result == 1 || result == 2 || (result >= 10 && result <= 14) || (result >= 20 && result <= 28))
        gridMenuChosen (result);

    repaint();
}

void ArrangeView::showLaneMenu (const juce::MouseEvent& e)
{
    const double length = std::max (viewLen, 1.0);
    const int row = laneIndexAtY (e.getPosition().y);
    double time = std::max (xToTime (e.getPosition().x, length), 0.0);

    if (snapOn)
        time = snapTime (time, length);

    juce::PopupMenu menu;
    buildLaneMenu (menu, row);
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), row, time] (int result)
    {
        if (safe != nullptr)
            safe->laneMenuChosen (result, row, time);
    });
}
