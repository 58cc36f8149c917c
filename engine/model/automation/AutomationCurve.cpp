/*
 * Edits and reads an automation curve whose data lives in a ValueTree; two parallel lists, the
 * points and their tree nodes, mirror its POINT children. A single edit changes the tree, and the
 * listener then rebuilds both lists, while bulk edits hold that back with a ScopedDeferredRebuild
 * and gather their changes in a PointBatch as one undo step. Lookups count on time order, which
 * adding and moving keep by choosing the child's position. Code that edits and then reads the
 * lists again, such as movePoint, needs to run with no deferral open.
 */
#include "AutomationCurve.h"

#include "AutomationIdentifiers.h"
#include "CurveLaw.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tracktion::engine
{
namespace automation_curve_detail
{
    /** One change of a curve's tree made as part of a batch. */
    struct PointChange
    {
        enum class Kind { setProperty, addChild, removeChild };

        Kind kind = Kind::setProperty;
        juce::ValueTree point;
        // Used by setProperty changes only; the other two kinds use the index instead.
        juce::Identifier property;
        juce::var before, after;
        int index = -1;   // the child index it was added at or removed from
    };

    /** The changes of a batch as one action of the undo history, instead of one action per
        point. They are made as they are recorded; the action's first perform finds them
        done, a redo makes them again and an undo takes them back in reverse. */
    class PointBatchAction : public juce::UndoableAction
    {
    public:
        PointBatchAction (juce::ValueTree c, std::vector<PointChange> ch) : curve (std::move (c)), changes (std::move (ch)) {}

        bool perform() override
        {
            // UndoManager::perform calls this as soon as the action is handed over, when the batch
            // has already changed the tree. Without the flag each point would be added twice.
            if (std::exchange (alreadyDone, false))
                return true;

            for (auto& c : changes)
                apply (c, false);
            return true;
        }

        bool undo() override
        {
            // Each index was recorded against the tree as it stood at that step, so it fits again
            // only once the later steps are undone. Children removed at 3 and then at 2 come back
            // at 2 and then at 3.
            for (auto c = changes.rbegin(); c != changes.rend(); ++c)
                apply (*c, true);
            return true;
        }

        // Grows with the batch, so that the undo manager's size limit counts a large batch as more
        // than a small one.
        int getSizeInUnits() override   { return 10 + (int) changes.size(); }

    private:
        juce::ValueTree curve;
        std::vector<PointChange> changes;
        bool alreadyDone = true;

        void apply (PointChange& c, bool backwards)
        {
            using K = PointChange::Kind;

            switch (c.kind)
            {
                case K::setProperty:
                    c.point.setProperty (c.property, backwards ? c.before : c.after, nullptr);
                    break;
                case K::addChild:
                case K::removeChild:
                    // Undoing a removal is an addition and the reverse: the child goes in for an
                    // add going forwards or a removal going backwards, and comes out in the other
                    // two cases.
                    if ((c.kind == K::addChild) != backwards)
                        curve.addChild (c.point, c.index, nullptr);
                    else
                        curve.removeChild (c.point, nullptr);
                    break;
            }
        }
    };

    /** Makes a batch's changes to a curve's tree at once and records them, when there is an
        undo manager, as one undo action when it goes. */
    class PointBatch
    {
    public:
        PointBatch (juce::ValueTree& c, juce::UndoManager* u) : curve (c), um (u) {}

        ~PointBatch()
        {
            // An empty batch leaves no step in the undo history. Without an undo manager nothing
            // was recorded, and the changes simply stand.
            if (um != nullptr && ! changes.empty())
                um->perform (new PointBatchAction (curve, std::move (changes)));
        }

        void setProperty (juce::ValueTree point, const juce::Identifier& property, const juce::var& value)
        {
            // The old value has to be read before the line below overwrites it.
            if (um != nullptr)
                changes.push_back ({ PointChange::Kind::setProperty, point, property, point.getProperty (property), value });
            point.setProperty (property, value, nullptr);
        }

        void addChild (juce::ValueTree point, int index)
        {
            if (um != nullptr)
                changes.push_back ({ PointChange::Kind::addChild, point, {}, {}, {}, index });
            curve.addChild (point, index, nullptr);
        }

        void removeChild (juce::ValueTree point)
        {
            // The index must be taken while the point is still a child, because undo puts it back
            // there.
            if (um != nullptr)
                changes.push_back ({ PointChange::Kind::removeChild, point, {}, {}, {}, curve.indexOf (point) });
            curve.removeChild (point, nullptr);
        }

    private:
        // A reference to the caller's tree, which must outlive the batch.
        juce::ValueTree& curve;
        juce::UndoManager* um;
        std::vector<PointChange> changes;

        JUCE_DECLARE_NON_COPYABLE (PointBatch)
    };
}

using automation_curve_detail::PointBatch;

AutomationCurve::AutomationCurve (juce::ValueTree curveState, juce::UndoManager* um)
    : state (std::move (curveState)), undoManager (um)
{
    jassert (state.isValid());
    rebuild();
    watchChildrenOf (state);
}

//==============================================================================
AutomationCurve::Point AutomationCurve::readPoint (const juce::ValueTree& v)
{
    // A missing property reads as 0, and a stored curve outside -1 to 1 is clamped here, so the
    // list holds only curves within range whatever the tree contains.
    return { TimePosition::fromSeconds (v.getProperty (modelids::time)),
             (float) v.getProperty (modelids::value),
             std::clamp ((float) v.getProperty (modelids::curve), -1.0f, 1.0f) };
}

juce::ValueTree AutomationCurve::createPointState (TimePosition t, float value, float curve)
{
    // The node is filled without an undo manager because it is not in the tree yet; adding it is
    // the step that can be undone.
    juce::ValueTree v (modelids::POINT);
    v.setProperty (modelids::time, t.inSeconds(), nullptr);
    v.setProperty (modelids::value, value, nullptr);
    v.setProperty (modelids::curve, std::clamp (curve, -1.0f, 1.0f), nullptr);
    return v;
}

void AutomationCurve::rebuild()
{
    stale = false;
    points.clear();
    pointStates.clear();

    for (auto child : state)
    {
        // Other children are skipped in both lists alike, so entry i of one always matches entry i
        // of the other, but a point's index may differ from its child index.
        if (child.hasType (modelids::POINT))
        {
            points.push_back (readPoint (child));
            pointStates.push_back (child);
        }
    }
}

AutomationCurve::Point AutomationCurve::getPoint (int index) const
{
    if (index < 0 || index >= getNumPoints())
        return {};

    return points[(size_t) index];
}

int AutomationCurve::indexBefore (TimePosition t) const
{
    // Among points at the same time the last one wins: with times 0, 2, 2, 5, a time of 2 gives
    // index 2, and a time of -1 leaves -1.
    int found = -1;

    for (int i = 0; i < getNumPoints(); ++i)
        if (points[(size_t) i].time <= t)
            found = i;

    return found;
}

TimeRange AutomationCurve::getTimeRange() const
{
    if (points.empty())
        return {};

    return { points.front().time, points.back().time };
}

float AutomationCurve::getValueAt (TimePosition time, float defaultValue) const
{
    if (points.empty())
        return defaultValue;

    const double x = time.inSeconds();

    if (x <= points.front().time.inSeconds())
        return points.front().value;

    if (x >= points.back().time.inSeconds() || points.size() == 1)
        return points.back().value;

    // The segment ends at the first point at or after x; the curve that shapes a segment
    // is the curve of its left point.
    auto next = std::lower_bound (points.begin() + 1, points.end(), x,
                                  [] (const Point& p, double t) { return p.time.inSeconds() < t; });
    if (next == points.end())   // only for a stored list that is out of order
        return points.back().value;

    // With the points in order, p lies before x and q at or after it, so the segment has a length
    // above zero. Where two points share a time, x on that time uses the segment that ends at the
    // first of them, and the jump to the second comes just after.
    auto& p = *std::prev (next);
    auto& q = *next;
    return curvelaw::segmentValue (x, p.time.inSeconds(), p.value, p.curve, q.time.inSeconds(), q.value);
}

//==============================================================================
int AutomationCurve::insertIndexFor (TimePosition t) const
{
    return insertIndexIn (points, t);
}

int AutomationCurve::insertIndexIn (const std::vector<Point>& list, TimePosition t)
{
    int index = 0;

    // Equal times are passed over, so a new point lands after those already there: with times 0,
    // 2, 2, 5, a time of 2 gives index 3.
    while (index < (int) list.size() && list[(size_t) index].time <= t)
        ++index;

    return index;
}

int AutomationCurve::addPoint (TimePosition t, float value, float curve, juce::UndoManager* um)
{
    // Worked out before the child is added, since the rebuild that follows shifts the lists. With
    // no points yet, the child index stays -1, which appends.
    const int index = insertIndexFor (t);

    // Children that are not points may sit among them: insert next to the point that
    // will follow, or after the last point.
    int childIndex = -1;
    if (index < getNumPoints())
        childIndex = state.indexOf (pointStates[(size_t) index]);
    else if (! pointStates.empty())
        childIndex = state.indexOf (pointStates.back()) + 1;

    state.addChild (createPointState (t, value, curve), childIndex, um);
    return index;
}

void AutomationCurve::addPoints (const std::vector<Point>& newPoints, juce::UndoManager* um)
{
    if (newPoints.empty())
        return;

    // The same placement as addPoint, on a working copy of the list that follows each
    // insertion, so that the tree is read back once.
    // Where the points are read back, every child is a point and they stand in time order
    // (the usual case), a point's child index is its index in the list and its place is
    // found by bisection; a point without an ordered time (NaN) ends that shortcut.
    const bool fresh = ! stale;
    ScopedDeferredRebuild deferred (*this);
    PointBatch batch (state, um);
    auto list = points;
    auto states = pointStates;
    // When an enclosing deferral has already seen a change, the lists lag behind the tree and
    // their indices cannot be used as child indices, even if the counts happen to match.
    bool ordered = fresh && state.getNumChildren() == (int) list.size()
                    && std::adjacent_find (list.begin(), list.end(), [] (const Point& a, const Point& b) { return ! (a.time <= b.time); }) == list.end();

    for (auto& p : newPoints)
    {
        // NaN is not equal to itself, so the first such time turns the shortcut off for the rest
        // of the batch.
        ordered = ordered && p.time == p.time;
        int index = 0, childIndex = -1;

        if (ordered)
        {
            // The first point later than the new one, which is the same place insertIndexIn finds
            // in an ordered list.
            index = (int) (std::upper_bound (list.begin(), list.end(), p.time,
                                             [] (TimePosition t, const Point& q) { return t < q.time; }) - list.begin());
            childIndex = list.empty() ? -1 : index;
        }
        else
        {
            index = insertIndexIn (list, p.time);

            if (index < (int) list.size())
                childIndex = state.indexOf (states[(size_t) index]);
            else if (! states.empty())
                childIndex = state.indexOf (states.back()) + 1;
        }

        auto v = createPointState (p.time, p.value, p.curve);
        batch.addChild (v, childIndex);
        // Both working lists take the new point at once, so the next one is placed as if the tree
        // had been read back. Going through readPoint gives the values a rebuild would give.
        list.insert (list.begin() + index, readPoint (v));
        states.insert (states.begin() + index, v);
    }
}

int AutomationCurve::movePoint (int index, TimePosition newTime, float newValue,
                                bool removeInterveningPoints, juce::UndoManager* um)
{
    if (index < 0 || index >= getNumPoints())
        return -1;

    // The node is held rather than its index, because the changes below rebuild the lists and can
    // shift it.
    auto moving = pointStates[(size_t) index];
    const auto oldTime = points[(size_t) index].time;

    if (removeInterveningPoints)
    {
        auto range = TimeRange::between (oldTime, newTime);

        // Each removal rebuilds the lists, so counting down keeps the entries still to be visited
        // in place, and index still names the moving point until the loop has passed it. Both
        // bounds are exclusive: moving from 1 to 4 past points at 2, 3 and 4 removes those at 2
        // and 3.
        for (int i = getNumPoints(); --i >= 0;)
            if (i != index && points[(size_t) i].time > range.getStart() && points[(size_t) i].time < range.getEnd())
                state.removeChild (pointStates[(size_t) i], um);
    }

    moving.setProperty (modelids::time, newTime.inSeconds(), um);
    moving.setProperty (modelids::value, newValue, um);

    // Keep the children in time order: the moved point goes after the other points at or
    // before its new time and before the later ones.
    std::vector<juce::ValueTree> others;
    int numBefore = 0;

    for (int i = 0; i < getNumPoints(); ++i)
    {
        if (pointStates[(size_t) i] == moving)
            continue;

        others.push_back (pointStates[(size_t) i]);
        if (points[(size_t) i].time <= newTime)
            ++numBefore;
    }

    if (! others.empty())
    {
        const int current = state.indexOf (moving);
        int target;

        if (numBefore < (int) others.size())
        {
            target = state.indexOf (others[(size_t) numBefore]);
            // moveChild takes the final position, and taking the point out shifts later children
            // down by one. With children at times 0, 1, 2, 3, moving the first to 2.5 finds the
            // follower at 3, so the target is 2, just before it.
            if (current < target) --target;
        }
        else
        {
            target = state.indexOf (others.back());
            // Behind the last of the others: one further when the point already stands after it,
            // otherwise that child's own index, which it vacates as it shifts down.
            if (current > target) ++target;
        }

        if (target != current)
            state.moveChild (current, target, um);
    }

    // The lists were read again after the move, so the new index is looked up by node.
    for (int i = 0; i < getNumPoints(); ++i)
        if (pointStates[(size_t) i] == moving)
            return i;

    return -1;
}

void AutomationCurve::setPointValue (int index, float newValue, juce::UndoManager* um)
{
    if (index >= 0 && index < getNumPoints())
        pointStates[(size_t) index].setProperty (modelids::value, newValue, um);
}

void AutomationCurve::setCurveValue (int index, float newCurve, juce::UndoManager* um)
{
    if (index >= 0 && index < getNumPoints())
        pointStates[(size_t) index].setProperty (modelids::curve, std::clamp (newCurve, -1.0f, 1.0f), um);
}

void AutomationCurve::removePoint (int index, juce::UndoManager* um)
{
    if (index >= 0 && index < getNumPoints())
        state.removeChild (pointStates[(size_t) index], um);
}

void AutomationCurve::removePoints (TimeRange range, juce::UndoManager* um)
{
    ScopedDeferredRebuild deferred (*this);
    PointBatch batch (state, um);

    // The lists stay as they were while the deferral lives, so times and nodes still match
    // although children are leaving the tree.
    for (int i = getNumPoints(); --i >= 0;)
        if (range.contains (points[(size_t) i].time))
            batch.removeChild (pointStates[(size_t) i]);
}

void AutomationCurve::removeRegionAndCloseGap (TimeRange range, juce::UndoManager* um)
{
    if (range.isEmpty() || points.empty())
        return;

    const auto start = range.getStart(), end = range.getEnd();
    const auto length = range.getLength();
    // Both values are read before any change, since removing points alters the shape they come
    // from. For points at 0 and 10 and a cut of [2, 4), the result has points at 0, 2, 2 and 8,
    // the pair at 2 holding the old values at 2 and 4.
    const float valueAtStart = getValueAt (start);
    const float valueAtEnd = getValueAt (end);
    const bool hadBefore = points.front().time < start;
    const bool hadFrom = points.back().time >= start;
    const bool hadAfter = points.back().time >= end;
    bool hadAtEnd = false;

    for (auto& p : points)
        hadAtEnd = hadAtEnd || std::abs (p.time.inSeconds() - end.inSeconds()) <= 1.0e-9;

    if (! hadFrom)
        return;

    removePoints (range, um);

    // Added before the later points shift: a point standing at the end lands on the start and has
    // to stay behind this one.
    if (hadBefore)
        addPoint (start, valueAtStart, 0.0f, um);

    {
        // The inner scope ends before the last addPoint, which needs the lists read back with the
        // shifted times.
        ScopedDeferredRebuild deferred (*this);
        PointBatch batch (state, um);

        for (int i = 0; i < getNumPoints(); ++i)
            if (points[(size_t) i].time >= end)
                batch.setProperty (pointStates[(size_t) i], modelids::time, (points[(size_t) i].time - length).inSeconds());
    }

    // A point that stood at the end already carries that value to the start. Otherwise this one
    // goes behind the point added above, as equal times insert after.
    if (hadAfter && ! hadAtEnd)
        addPoint (start, valueAtEnd, 0.0f, um);
}

void AutomationCurve::insertSpace (TimePosition at, TimeDuration length, juce::UndoManager* um)
{
    if (length <= TimeDuration())
        return;

    ScopedDeferredRebuild deferred (*this);
    PointBatch batch (state, um);

    // Points exactly at the given time move too: inserting 3 seconds at 2 turns times 0, 2, 5 into
    // 0, 5, 8. All later points shift alike, so the child order still holds.
    for (int i = getNumPoints(); --i >= 0;)
        if (points[(size_t) i].time >= at)
            batch.setProperty (pointStates[(size_t) i], modelids::time, (points[(size_t) i].time + length).inSeconds());
}

void AutomationCurve::clear (juce::UndoManager* um)
{
    ScopedDeferredRebuild deferred (*this);
    PointBatch batch (state, um);

    // Only points are removed; children of other types stay in the tree.
    for (int i = getNumPoints(); --i >= 0;)
        batch.removeChild (pointStates[(size_t) i]);
}

//==============================================================================
void AutomationCurve::saveTimesForTempoChange (const TempoSequence& tempo)
{
    savedBeats.clear();

    for (auto& p : points)
        savedBeats.push_back (tempo.toBeats (p.time).inBeats());
}

void AutomationCurve::remapTimesAfterTempoChange (const TempoSequence& tempo, juce::UndoManager* um)
{
    // Taking the beats out makes each save good for one remap, even when the check below gives up.
    auto beats = std::move (savedBeats);
    savedBeats.clear();

    if (beats.size() != points.size())
        return;

    // Read the targets first: each change below rebuilds the point list.
    std::vector<std::pair<juce::ValueTree, double>> moves;

    for (size_t i = 0; i < beats.size(); ++i)
    {
        auto newTime = tempo.toTime (BeatPosition::fromBeats (beats[i])).inSeconds();

        // Points that stay within a nanosecond are left out, so an unchanged curve adds nothing to
        // the undo history. A point on beat 8 that was at 4 seconds moves to 8 seconds when the
        // tempo halves from two beats a second to one.
        if (std::abs (newTime - points[i].time.inSeconds()) > 1.0e-9)
            moves.emplace_back (pointStates[i], newTime);
    }

    ScopedDeferredRebuild deferred (*this);
    PointBatch batch (state, um);

    for (auto& [pointState, newTime] : moves)
        batch.setProperty (pointState, modelids::time, newTime);
}
}
