// The engineer panel's session rail with an index of 200 sessions (the open edit's in every
// day group, then two other edits): setSessions with a changed index (the rebuild and the
// panel's layout) against setSessions with an unchanged one (the digest alone), and one paint
// of the open rail, each printed against the 60 Hz frame.
#include "Compare.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/look/PelPalette.h"

#include <cstdio>

namespace session_rail_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    // callsPerRun has to stay even: changedRun goes B, A, B, A and so leaves index A in the panel,
    // which is what unchangedRun and the next changed run start from.
    constexpr int sessionCount = 200, callsPerRun = 20;
    constexpr juce::int64 hourMs = 3600000;

    struct State
    {
        std::unique_ptr<EngineerPanel> panel;
        juce::var indexA, indexB;
        juce::Image image { juce::Image::ARGB, 150, 880, true };
        juce::int64 now = 0;
        double paintMs = 0.0;
        size_t changedItems = 0, unchangedItems = 0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    /** The index; variant changes one title, so that two variants differ in the digest. */
    juce::var makeIndex (int variant)
    {
        // The time is the one setUp stored, so both variants carry the same timestamps and differ
        // only in "Session 7 v0" against "Session 7 v1".
        const auto now = state().now;
        juce::Array<juce::var> list;

        for (int i = 0; i < sessionCount; ++i)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", "s" + juce::String (i));
            o->setProperty ("title", "Session " + juce::String (i) + (i == 7 ? " v" + juce::String (variant) : juce::String()));
            const int group = i % 4;
            // Groups 0 and 1 get fixed ages of 1 and 30 hours. The other half ages with its
            // number, from 52 hours for session 2 to 249 hours for session 199.
            o->setProperty ("updated", group == 0 ? now - hourMs : group == 1 ? now - 30 * hourMs : now - (i + 50) * hourMs);
            o->setProperty ("count", 1 + i % 9);
            o->setProperty ("spend_usd", 0.01 * i);

            // Sessions 0 to 139 carry no edit_id at all; 140 to 169 go to ed2 and 170 to 199 to
            // ed3, 30 each.
            if (i >= 140)
            {
                o->setProperty ("edit_id", i < 170 ? "ed2" : "ed3");
                o->setProperty ("edit_name", i < 170 ? "Live set" : "Radio edit");
            }

            list.add (juce::var (o));
        }

        auto* index = new juce::DynamicObject();
        index->setProperty ("active", "s3");
        index->setProperty ("sessions", list);
        return juce::var (index);
    }

    void setUp()
    {
        auto& s = state();
        s.now = juce::Time::currentTimeMillis();
        // The clock is frozen before the panel is made, at the same instant the sessions' ages are
        // counted from.
        EngineerPanel::wallClock() = [] { return state().now; };
        s.panel = std::make_unique<EngineerPanel>();
        s.panel->setSize (418, 880);
        s.panel->onNewSession = [] {};
        s.indexA = makeIndex (0);
        s.indexB = makeIndex (1);
        s.panel->setSessions (s.indexA);

        // Painting is timed by hand here, because both sides of the comparison are setSessions
        // calls. Making the Graphics counts towards the time, and the image is not cleared, so
        // each paint draws over the one before.
        const auto start = juce::Time::getHighResolutionTicks();

        for (int i = 0; i < callsPerRun; ++i)
        {
            juce::Graphics g (s.image);
            s.panel->rail.paint (g);
        }

        s.paintMs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0 / callsPerRun;
    }

    void changedRun()
    {
        auto& s = state();

        // The first call puts B over the A that setUp or an earlier run left, so all 20 calls
        // bring an index unlike the last one.
        for (int i = 0; i < callsPerRun; ++i)
            s.panel->setSessions (i % 2 == 0 ? s.indexB : s.indexA);

        s.changedItems = s.panel->rail.items.size();
    }

    void unchangedRun()
    {
        auto& s = state();

        for (int i = 0; i < callsPerRun; ++i)
            s.panel->setSessions (s.indexA);

        s.unchangedItems = s.panel->rail.items.size();
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "session_rail_200_sessions_changed_vs_unchanged_index", setUp, changedRun, unchangedRun, 5 };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("items", (double) state().changedItems);

            // Equal counts alone would also hold for two empty rails, so at least one item per
            // session is asked for.
            if (state().changedItems != state().unchangedItems || state().changedItems < sessionCount)
                r.differ ("the changed and the unchanged index left different rails");

            return r;
        };
        c.figures = [] (double changedMs, double unchangedMs)
        {
            const double a = changedMs / callsPerRun, b = unchangedMs / callsPerRun, p = state().paintMs;
            std::printf ("session_rail.changed_set_sessions_ms %.4f\n", a);
            std::printf ("session_rail.changed_set_sessions_frames %.4f\n", a / frameMs);
            std::printf ("session_rail.unchanged_set_sessions_ms %.4f\n", b);
            std::printf ("session_rail.unchanged_set_sessions_frames %.4f\n", b / frameMs);
            std::printf ("session_rail.changed_over_unchanged %.2f\n", b > 0.0 ? a / b : 0.0);
            std::printf ("session_rail.open_rail_paint_ms %.4f\n", p);
            std::printf ("session_rail.open_rail_paint_frames %.4f\n", p / frameMs);
        };
        c.tearDown = []
        {
            // The panel is destroyed before the clock function is emptied, so it is never left
            // without one.
            state().panel.reset();
            EngineerPanel::wallClock() = {};
        };
        return c;
    }

    // This only stores the functions; no panel is made until setUp runs.
    const bool registered = benchcmp::add (comparison());
}
