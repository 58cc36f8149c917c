/*
 * Drives an automation curve whose points live as children of a value tree, and checks what it
 * reads, edits, undoes and loads. The tests change the curve through its own verbs or write to the
 * tree directly, then compare the curve's points with the tree, with fixed lists or with a second
 * curve built another way. Undo is shared state: passing the fixture's manager records a change,
 * and passing null keeps set-up out of the history. Steps inside a test mostly build on each
 * other, so indexes and times depend on the order of the calls.
 */
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationIdentifiers.h"
#include "engine/model/automation/CurveLaw.h"
#include "engine/model/tempo/TempoSequence.h"
#include "UndoSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace te = tracktion::engine;
using te::TimePosition;

namespace automation_curve_tests
{
    inline TimePosition at (double s)  { return TimePosition::fromSeconds (s); }

    /** Stores points of value 0.5 at the given times, with a child that is not a point
        after the one at index foreignAfter (none for -1). */
    inline void storePoints (juce::ValueTree& tree, const std::vector<double>& times, int foreignAfter)
    {
        // Children are appended in the order given, not sorted, so a caller can store times out of
        // order. With no times the loop never runs, and then no foreign child is added whatever
        // foreignAfter says.
        for (size_t i = 0; i < times.size(); ++i)
        {
            juce::ValueTree p (te::modelids::POINT);
            p.setProperty (te::modelids::time, times[i], nullptr);
            p.setProperty (te::modelids::value, 0.5f, nullptr);
            // The null undo manager keeps the stored points out of the history, so a later undo
            // takes back only what the test itself added.
            tree.appendChild (p, nullptr);

            if ((int) i == foreignAfter)
                tree.appendChild (juce::ValueTree ("QORFOREIGN"), nullptr);
        }
    }

    // The member order matters: curve is built from state and undo, so both must be declared, and
    // therefore constructed, before it.
    struct Fixture : public ::testing::Test
    {
        juce::ValueTree state { te::modelids::AUTOMATIONCURVE };
        juce::UndoManager undo;
        te::AutomationCurve curve { state, &undo };

        // Reads through the curve and not the tree, so it shows what the curve currently holds,
        // which can lag behind the tree while a rebuild is deferred.
        std::vector<std::tuple<double, float, float>> pointList() const
        {
            std::vector<std::tuple<double, float, float>> r;
            for (auto& p : curve.getPoints())
                r.emplace_back (p.time.inSeconds(), p.value, p.curve);
            return r;
        }
    };
}

using EngineAutomationCurve = automation_curve_tests::Fixture;
using automation_curve_tests::at;

TEST_F (EngineAutomationCurve, ValueFollowsThePointsAndTheLaw)
{
    // With no points there is nothing to interpolate, so the second argument comes back unchanged.
    EXPECT_EQ (curve.getValueAt (at (1.0), 0.7f), 0.7f);   // no points: the caller's value

    curve.addPoint (at (1.0), 0.0f, 0.25f, &undo);
    curve.addPoint (at (3.0), 1.0f, 0.0f, &undo);
    // Added last but sorted in at index 1. It splits the bent segment, so 1..2 s keeps the bend
    // 0.25 of its left point and 2..3 s is straight.
    curve.addPoint (at (2.0), 0.5f, 0.0f, &undo);    // lands between the others

    ASSERT_EQ (curve.getNumPoints(), 3);
    EXPECT_EQ (curve.getPointTime (1), at (2.0));

    // Outside the points the nearest end value holds: 0.0 before 1 s and 1.0 after 3 s.
    EXPECT_EQ (curve.getValueAt (at (0.0)), 0.0f);
    EXPECT_EQ (curve.getValueAt (at (9.0)), 1.0f);
    EXPECT_EQ (curve.getValueAt (at (2.5)), 0.75f);   // straight segment from its left point

    // The bent first segment: the law's value, 0.5 × (2.5 − √5) half way.
    EXPECT_NEAR (curve.getValueAt (at (1.5)), 0.5 * (2.5 - std::sqrt (5.0)), 1.0e-6);
    // Exact equality ties the curve to the shared law function, given the time, then the left
    // point's time, value and bend, then the right point's time and value. The result is about
    // 0.132, where a straight segment would give 0.25.
    EXPECT_EQ (curve.getValueAt (at (1.5)), te::curvelaw::segmentValue (1.5, 1.0, 0.0f, 0.25f, 2.0, 0.5f));
}

TEST_F (EngineAutomationCurve, EveryVerbUndoesAndRedoesExactly)
{
    // Added without undo, so undoing all the steps cannot remove it.
    state.appendChild (juce::ValueTree ("QORFOREIGN"), nullptr);   // not a point; must stay put
    state.setProperty ("paramID", "volume", nullptr);

    // Each step works on the points left by the one before, so reordering them changes what the
    // indexes mean. For example, "move" takes the point at 2 s past the one at 4 s to 5 s, where
    // it becomes index 2, and "value" then sets that same point.
    undo_steps::runUndoRedo (state, undo, {
        { "add",          [&] { curve.addPoint (at (1.0), 0.2f, 0.0f, &undo); curve.addPoint (at (4.0), 0.8f, -0.5f, &undo); } },
        { "add between",  [&] { curve.addPoint (at (2.0), 0.4f, 0.3f, &undo); } },
        { "move",         [&] { curve.movePoint (1, at (5.0), 0.9f, false, &undo); } },
        { "curve",        [&] { curve.setCurveValue (0, 0.75f, &undo); } },
        { "value",        [&] { curve.setPointValue (2, 0.1f, &undo); } },
        { "cut",          [&] { curve.removeRegionAndCloseGap ({ at (1.5), at (4.5) }, &undo); } },
        { "space",        [&] { curve.insertSpace (at (1.2), te::TimeDuration::fromSeconds (2.0), &undo); } },
        { "remove",       [&] { curve.removePoint (0, &undo); } },
        { "clear",        [&] { curve.clear (&undo); } },
    },
    [&]
    {
        EXPECT_EQ (curve.getNumPoints(), 0);
        EXPECT_TRUE (state.getChildWithName ("QORFOREIGN").isValid());
    },
    [&] (size_t)
    {
        // The live points are the tree's points, in order.
        int n = 0;
        // Foreign children are skipped without advancing n, so point indexes count points only,
        // not tree children. EXPECT_EQ evaluates its arguments once, so n goes up by one per
        // point.
        for (auto child : state)
            if (child.hasType (te::modelids::POINT))
                EXPECT_EQ ((double) child[te::modelids::time], curve.getPointTime (n++).inSeconds());
        // Catches extra points in the curve, which the loop over the tree would not notice.
        EXPECT_EQ (n, curve.getNumPoints());
    });
}

TEST_F (EngineAutomationCurve, MovePointKeepsTimeOrder)
{
    for (int i = 0; i < 4; ++i)
        curve.addPoint (at (i), (float) i, 0.0f, &undo);

    // The point at 0 s passes those at 1 and 2 s and stops before 3 s. The return value is its new
    // index, which a caller needs because the old one now names another point.
    EXPECT_EQ (curve.movePoint (0, at (2.5), 9.0f, false, &undo), 2);
    EXPECT_EQ (pointList(), (decltype (pointList()) { { 1.0, 1.0f, 0.0f }, { 2.0, 2.0f, 0.0f }, { 2.5, 9.0f, 0.0f }, { 3.0, 3.0f, 0.0f } }));

    // Index 3 is the point at 3 s. With true, the points it passes are deleted, so it ends up
    // alone at index 0.
    EXPECT_EQ (curve.movePoint (3, at (0.5), 7.0f, true, &undo), 0);   // removes 1, 2 and 2.5 on its way
    EXPECT_EQ (pointList(), (decltype (pointList()) { { 0.5, 7.0f, 0.0f } }));
    // One point is left, so index 5 does not exist; the call answers -1.
    EXPECT_EQ (curve.movePoint (5, at (1.0), 1.0f, false, &undo), -1);
}

TEST_F (EngineAutomationCurve, CuttingARegionKeepsBothSides)
{
    // 0 → 10 over 0..10 s, straight; cut 2..6 s: the value is 2 up to 2 s, then 6 from there,
    // and the rest moves 4 s earlier.
    curve.addPoint (at (0.0), 0.0f, 0.0f, &undo);
    // Value equals time along this line, so each expected number below can be read as the time the
    // value had before the cut.
    curve.addPoint (at (10.0), 10.0f, 0.0f, &undo);
    curve.removeRegionAndCloseGap ({ at (2.0), at (6.0) }, &undo);

    EXPECT_FLOAT_EQ (curve.getValueAt (at (1.0)), 1.0f);
    // After the cut two points share 2 s, with values 2 and 6. Exactly at the shared time the left
    // one counts; the right one applies only after it.
    EXPECT_FLOAT_EQ (curve.getValueAt (at (2.0)), 2.0f);
    // One millisecond past the jump the line goes on from 6 with its old slope of 1 per second.
    EXPECT_FLOAT_EQ (curve.getValueAt (at (2.001)), 6.0f + 0.001f * 1.0f);
    EXPECT_FLOAT_EQ (curve.getValueAt (at (4.0)), 8.0f);
    // The last point moves from 10 s to 6 s, the 4 s length of the cut.
    EXPECT_EQ (curve.getPointTime (curve.getNumPoints() - 1), at (6.0));

    // A point exactly at the cut's end carries the right side by itself.
    curve.clear (&undo);
    curve.addPoint (at (0.0), 0.0f, 0.0f, &undo);
    curve.addPoint (at (1.0), 5.0f, 0.0f, &undo);
    curve.addPoint (at (3.0), 1.0f, 0.0f, &undo);
    // The left edge gets a point at 0.5 s with the interpolated value 2.5, half way from 0 to 5.
    // The point at 1 s lies inside the cut and goes, and the one at 3 s lands on 0.5 s, so no
    // second edge point is made for the right side.
    curve.removeRegionAndCloseGap ({ at (0.5), at (3.0) }, &undo);
    EXPECT_EQ (pointList(), (decltype (pointList()) { { 0.0, 0.0f, 0.0f }, { 0.5, 2.5f, 0.0f }, { 0.5, 1.0f, 0.0f } }));

    // Nothing at or after the region: nothing changes.
    auto before = state.createCopy();
    // The last point is now at 0.5 s, well before the region, so not even an edge point may be
    // written.
    curve.removeRegionAndCloseGap ({ at (7.0), at (8.0) }, &undo);
    EXPECT_TRUE (state.isEquivalentTo (before));
}

TEST_F (EngineAutomationCurve, PointsFollowTheirBeatsAcrossATempoChange)
{
    juce::ValueTree edit ("EDIT");
    te::TempoSequence tempo (edit, &undo);

    curve.addPoint (at (1.0), 0.1f, 0.0f, &undo);   // beat 2 at 120 BPM
    curve.addPoint (at (2.5), 0.9f, 0.5f, &undo);   // beat 5

    // Must come before the tempo changes, because the points' beats can only be worked out with
    // the old tempo.
    curve.saveTimesForTempoChange (tempo);
    tempo.getTempo (0)->setBpm (60.0);
    curve.remapTimesAfterTempoChange (tempo, &undo);

    // At 60 BPM a beat lasts one second, so beats 2 and 5 fall at 2 s and 5 s. Values and bends
    // are untouched.
    EXPECT_EQ (pointList(), (decltype (pointList()) { { 2.0, 0.1f, 0.0f }, { 5.0, 0.9f, 0.5f } }));

    // Without a saved state, or when the points changed in between, nothing moves.
    curve.remapTimesAfterTempoChange (tempo, &undo);
    curve.saveTimesForTempoChange (tempo);
    // The extra point makes the saved state stale, since it no longer matches the curve's points.
    curve.addPoint (at (9.0), 0.0f, 0.0f, &undo);
    tempo.getTempo (0)->setBpm (240.0);
    curve.remapTimesAfterTempoChange (tempo, &undo);
    // A remap would have put beat 5 at 1.25 s for 240 BPM; the point stays at 5 s.
    EXPECT_EQ (curve.getPointTime (1), at (5.0));
}

TEST_F (EngineAutomationCurve, ReadsStoredCurvesAndClampsTheirBend)
{
    // Attributes load as text, so times and values are converted when read. The LFO child sits
    // between the points to show that it takes no index.
    auto xml = juce::String ("<AUTOMATIONCURVE><POINT time=\"0.5\" value=\"0.25\" curve=\"3\"/>"
                             "<LFO/><POINT time=\"1.5\" value=\"1\" curve=\"0\"/></AUTOMATIONCURVE>");
    te::AutomationCurve loaded (juce::ValueTree::fromXml (xml), nullptr);

    ASSERT_EQ (loaded.getNumPoints(), 2);
    // The stored bend 3 is limited to 1 on reading.
    EXPECT_EQ (loaded.getPointCurve (0), 1.0f);
    EXPECT_EQ (loaded.getValueAt (at (1.4)), 0.25f);   // curve 1 holds to the end
    EXPECT_EQ (loaded.indexBefore (at (1.0)), 0);
    // Before the first point there is no index to give, so the result is -1.
    EXPECT_EQ (loaded.indexBefore (at (0.1)), -1);
    EXPECT_EQ (loaded.getTimeRange(), te::TimeRange (at (0.5), at (1.5)));
}

TEST_F (EngineAutomationCurve, AddingPointsAsOneBatchPlacesThemAsOneByOne)
{
    // A curve of points only, stored in time order, places a batch by bisection; a child
    // that is not a point or a time out of order (or not a number) takes the walk. Every
    // case gives the tree and the undo of adding the points one by one.
    using P = te::AutomationCurve::Point;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<P> appended, prepended, middle;
    for (int i = 0; i < 300; ++i)
    {
        // i - i % 3 gives runs of three equal times (10.00 three times, then 10.03), so the order
        // among equals is tested too.
        appended.push_back ({ at (10.0 + 0.01 * (i - i % 3)), (float) i / 300.0f, 0.25f });
        // Times fall from 9.0 s to 6.01 s, so each point has to go in front of the one added
        // before it.
        prepended.push_back ({ at (9.0 - 0.01 * i), (float) i / 300.0f, -0.5f });
        // 37 shares no factor with 300, so the remainder takes each of 0..299 once in shuffled
        // order: i = 1 gives 37 and 1.481 s, i = 9 gives 33 and 1.429 s.
        middle.push_back ({ at (1.0 + 0.013 * ((i * 37) % 300)), (float) (i % 11) / 11.0f, 0.0f });
    }

    // Cases that leave out foreignAfter get 0, a foreign child after the first stored point, if
    // there is one. Those with -1 hold points only.
    struct Case { const char* name; std::vector<double> existing; std::vector<P> added; int foreignAfter = 0; };
    const std::vector<double> stored { 1.0, 2.0, 2.0, 3.0, 5.0 };
    const Case cases[] = {
        { "into an empty curve, out of order", {}, { { at (3.0), 0.3f, 0.0f }, { at (1.0), 0.1f, 0.5f }, { at (2.0), 0.2f, 0.0f } } },
        { "equal times keep their order after the stored point", { 1.0, 2.0 }, { { at (2.0), 0.7f, 0.0f }, { at (2.0), 0.8f, 0.0f }, { at (1.0), 0.9f, 0.0f } } },
        { "before, between and after", { 1.0, 5.0 }, { { at (0.5), 0.0f, 0.0f }, { at (9.0), 1.0f, -2.0f }, { at (3.0), 0.5f, 0.0f } } },
        { "nothing", { 1.0 }, {} },
        { "appended", stored, appended, -1 },
        { "prepended", stored, prepended, -1 },
        { "inserted in the middle", stored, middle, -1 },
        { "on the stored times", stored, { { at (2.0), 0.1f, 0.0f }, { at (1.0), 0.2f, 0.0f }, { at (5.0), 0.3f, 0.0f }, { at (0.0), 0.4f, 0.0f } }, -1 },
        { "many into an empty curve", {}, middle, -1 },
        { "stored out of order", { 3.0, 1.0, 2.0 }, middle, -1 },
        { "a stored time that is not a number", { 1.0, nan, 2.0 }, middle, -1 },
        { "an added time that is not a number", stored, { { at (2.5), 0.1f, 0.0f }, { TimePosition::fromSeconds (nan), 0.2f, 0.0f }, { at (1.5), 0.3f, 0.0f }, { at (9.0), 0.4f, 0.0f } }, -1 },
        { "many with a child that is not a point", stored, middle, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Two curves with the same stored points.
        auto make = [&c] (juce::ValueTree& tree)   { automation_curve_tests::storePoints (tree, c.existing, c.foreignAfter); };

        juce::ValueTree oneByOneState (te::modelids::AUTOMATIONCURVE), batchState (te::modelids::AUTOMATIONCURVE);
        make (oneByOneState);
        make (batchState);
        juce::UndoManager um;
        te::AutomationCurve oneByOne (oneByOneState, &um), batch (batchState, &um);
        const auto before = batchState.toXmlString();

        for (auto& p : c.added)
            oneByOne.addPoint (p.time, p.value, p.curve, &um);

        // Both curves record into the same manager. A new transaction here separates the batch
        // from the single additions, so the undo below takes back the batch alone.
        um.beginNewTransaction();
        batch.addPoints (c.added, &um);

        // As text, so that stored times that are not numbers compare too.
        EXPECT_EQ (batchState.toXmlString(), oneByOneState.toXmlString());
        ASSERT_EQ (batch.getNumPoints(), oneByOne.getNumPoints());

        for (int i = 0; i < batch.getNumPoints(); ++i)
        {
            const auto a = batch.getPoint (i), b = oneByOne.getPoint (i);
            // NaN is not equal to itself, so two NaN times need their own check to count as the
            // same.
            EXPECT_TRUE (a.time == b.time || (std::isnan (a.time.inSeconds()) && std::isnan (b.time.inSeconds()))) << i;
            EXPECT_EQ (a.value, b.value) << i;
            EXPECT_EQ (a.curve, b.curve) << i;
        }

        // When nothing is added neither curve has recorded an action, so undo() would return false
        // and the assertion would fail.
        if (! c.added.empty())
        {
            const auto after = batchState.toXmlString();
            ASSERT_TRUE (um.undo());
            EXPECT_EQ (batchState.toXmlString(), before);
            // Counts stored points only; a foreign child is in the tree but not among the curve's
            // points.
            EXPECT_EQ (batch.getNumPoints(), (int) c.existing.size());
            ASSERT_TRUE (um.redo());
            EXPECT_EQ (batchState.toXmlString(), after);
        }
    }
}

TEST_F (EngineAutomationCurve, ADeferredScopeReadsThePointsOnceItEnds)
{
    curve.addPoint (at (1.0), 0.1f, 0.0f, &undo);
    curve.addPoint (at (2.0), 0.2f, 0.0f, &undo);

    {
        te::AutomationCurve::ScopedDeferredRebuild outer (curve);

        {
            te::AutomationCurve::ScopedDeferredRebuild inner (curve);
            // Writes to the tree directly, past the curve's verbs. The end of the inner scope must
            // not rebuild, since the outer one is still open.
            state.getChild (1).setProperty (te::modelids::time, 4.0, &undo);
            state.appendChild (state.getChild (0).createCopy(), &undo);
        }

        // Still the points as the outer scope found them.
        EXPECT_EQ (pointList(), (decltype (pointList()) { { 1.0, 0.1f, 0.0f }, { 2.0, 0.2f, 0.0f } }));
    }

    // The points are read in tree order without sorting, so the appended copy at 1 s stays last,
    // behind 4 s.
    EXPECT_EQ (pointList(), (decltype (pointList()) { { 1.0, 0.1f, 0.0f }, { 4.0, 0.2f, 0.0f }, { 1.0, 0.1f, 0.0f } }));

    // A scope without a change reads nothing and keeps the points.
    { te::AutomationCurve::ScopedDeferredRebuild idle (curve); }
    EXPECT_EQ (curve.getNumPoints(), 3);
}

TEST_F (EngineAutomationCurve, ABatchOfPointChangesIsOneUndoAction)
{
    // Each verb that changes many points records them as one action of the undo history;
    // undo gives the tree back as it was and redo as the verb left it.
    struct Case
    {
        const char* name;
        std::function<void()> verb;
    };

    std::vector<te::AutomationCurve::Point> many;
    // Times at 0.5, 1.5 and so on fall between the whole-second points stored below, so the batch
    // is interleaved and not just appended.
    for (int i = 0; i < 200; ++i)
        many.push_back ({ at (0.5 + i), (float) (i % 7) / 7.0f, 0.0f });

    // The cases share one curve, and each ends with a redo, so the next verb starts from the
    // previous one's result: space is inserted into 400 points and "clear" has points left to
    // remove.
    const Case cases[] = {
        { "add points", [&] { curve.addPoints (many, &undo); } },
        { "insert space", [&] { curve.insertSpace (at (10.0), te::TimeDuration::fromSeconds (3.0), &undo); } },
        { "remove points", [&] { curve.removePoints ({ at (20.0), at (120.0) }, &undo); } },
        { "clear", [&] { curve.clear (&undo); } },
    };

    // No undo manager, so the set-up leaves no actions in the history.
    for (int i = 0; i < 200; ++i)
        curve.addPoint (at (i), (float) i / 200.0f, 0.0f, nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto before = state.createCopy();
        // A fresh transaction per verb, so the action count below covers this verb alone.
        undo.beginNewTransaction (c.name);
        c.verb();
        auto after = state.createCopy();
        EXPECT_FALSE (after.isEquivalentTo (before));
        EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);

        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (state.isEquivalentTo (before));
        ASSERT_TRUE (undo.redo());
        EXPECT_TRUE (state.isEquivalentTo (after));
        // Counts the points in the tree itself, to show that the curve follows undo and redo as
        // well as its own verbs.
        EXPECT_EQ (curve.getNumPoints(), (int) std::count_if (state.begin(), state.end(),
                                                               [] (const juce::ValueTree& v) { return v.hasType (te::modelids::POINT); }));
    }
}
