#pragma once

#include "engine/core/TimeTypes.h"
#include "engine/model/tempo/TreeChildListener.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace tracktion::engine
{
class TempoSequence;

/** A parameter's automation: points of (time in seconds, value, curve −1..1) kept as "POINT"
    children of its state, in time order. The curve of a point bends the segment that starts
    at it (see curvelaw::segmentValue). A thin view: every change goes through an undo
    manager and the points are read back from the tree whenever it changes. */
class AutomationCurve : private TreeChildListener
{
public:
    struct Point
    {
        TimePosition time;
        float value = 0.0f;
        float curve = 0.0f;
    };

    /** A view over a curve's state; changes made without an explicit undo manager go through
        the given one (which may be null). */
    AutomationCurve (juce::ValueTree curveState, juce::UndoManager* defaultUndoManager);

    /** A curve of an edit: changes go through the edit's undo manager. */
    template <typename EditType>
        requires requires (EditType& e) { e.state; e.getUndoManager(); }
    AutomationCurve (EditType& edit, juce::ValueTree curveState)
        : AutomationCurve (std::move (curveState), &edit.getUndoManager()) {}

    ~AutomationCurve() override = default;

    AutomationCurve (const AutomationCurve&) = delete;
    AutomationCurve& operator= (const AutomationCurve&) = delete;

    juce::ValueTree state;

    juce::UndoManager* getUndoManager() const         { return undoManager; }

    //==============================================================================
    int getNumPoints() const                           { return (int) points.size(); }
    Point getPoint (int index) const;
    TimePosition getPointTime (int index) const        { return getPoint (index).time; }
    float getPointValue (int index) const              { return getPoint (index).value; }
    float getPointCurve (int index) const              { return getPoint (index).curve; }
    const std::vector<Point>& getPoints() const        { return points; }

    /** The index of the last point at or before a time, −1 when there is none. */
    int indexBefore (TimePosition) const;

    /** From the first point's time to the last one's; empty without points. */
    TimeRange getTimeRange() const;

    /** The curve's value at a time: the first value before the first point, the last after
        the last, the segment law between; defaultValue for a curve without points. */
    float getValueAt (TimePosition, float defaultValue = 0.0f) const;

    //==============================================================================
    /** Adds a point in time order (after any point at the same time) and returns its index. */
    int addPoint (TimePosition, float value, float curve, juce::UndoManager*);
    int addPoint (TimePosition t, float value, float curve)   { return addPoint (t, value, curve, undoManager); }

    /** Adds many points as one batch, with the same result as adding them one by one in the
        given order: the points are read back from the tree once, at the end. */
    void addPoints (const std::vector<Point>&, juce::UndoManager*);

    /** Moves a point to a new time and value and returns its new index. With
        removeInterveningPoints, the points between its old and new times go. */
    int movePoint (int index, TimePosition newTime, float newValue, bool removeInterveningPoints, juce::UndoManager*);

    void setPointValue (int index, float newValue, juce::UndoManager*);
    void setCurveValue (int index, float newCurve, juce::UndoManager*);
    void removePoint (int index, juce::UndoManager*);

    /** Removes every point inside [start, end). */
    void removePoints (TimeRange, juce::UndoManager*);

    /** Cuts [start, end) out and moves every later point earlier by its length. The value up
        to the start and from the old end on is kept: points at the start hold both. */
    void removeRegionAndCloseGap (TimeRange, juce::UndoManager*);

    /** Moves every point at or after a time later by a length. */
    void insertSpace (TimePosition, TimeDuration, juce::UndoManager*);

    /** Removes every point. */
    void clear (juce::UndoManager*);

    //==============================================================================
    /** While one of these lives, changes to the curve's tree are not read back one by one:
        the points are read once when the last one goes. Code inside the scope that reads the
        curve sees the points as they were when the scope began. */
    class ScopedDeferredRebuild
    {
    public:
        explicit ScopedDeferredRebuild (AutomationCurve& c) : curve (c)   { ++curve.deferDepth; }
        ~ScopedDeferredRebuild()                                          { if (--curve.deferDepth == 0 && curve.stale) curve.rebuild(); }

        ScopedDeferredRebuild (const ScopedDeferredRebuild&) = delete;
        ScopedDeferredRebuild& operator= (const ScopedDeferredRebuild&) = delete;

    private:
        AutomationCurve& curve;
    };

    //==============================================================================
    /** Remembers the beat of every point before a tempo change ... */
    void saveTimesForTempoChange (const TempoSequence&);

    /** ... and moves the points back onto those beats after it. Nothing happens when the
        number of points changed in between. */
    void remapTimesAfterTempoChange (const TempoSequence&, juce::UndoManager*);

private:
    juce::UndoManager* undoManager = nullptr;
    std::vector<Point> points;
    std::vector<juce::ValueTree> pointStates;
    std::vector<double> savedBeats;
    int deferDepth = 0;
    bool stale = false;

    static Point readPoint (const juce::ValueTree&);
    static juce::ValueTree createPointState (TimePosition, float value, float curve);
    int insertIndexFor (TimePosition) const;
    static int insertIndexIn (const std::vector<Point>&, TimePosition);
    void rebuild();

    void treeChanged()                                                          { if (deferDepth > 0) stale = true; else rebuild(); }
    void childListChanged() override                                            { treeChanged(); }
    void childPropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { treeChanged(); }
};
}
