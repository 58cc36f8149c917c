// Costs that must grow with the work and no faster: a long automation curve written in one
// batch (50 000 points against 5 000) and the edit's track list following a move on an edit
// of 4 000 tracks against one of 400. A linear cost gives a ratio near 10 (goal: below 15).
// Each side's result is checked against what the change must give: the curve's points in
// time order as written, and the track list in the edit's tree order.
#include "bench/Compare.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/Identifiers.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationIdentifiers.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace model_scaling_bench
{
    namespace te = tracktion::engine;

    //==============================================================================
    /** Points one a tenth of a second apart, every tenth one twice at the same time, as a
        recorded ride writes them. */
    std::vector<te::AutomationCurve::Point> ridePoints (int count)
    {
        std::vector<te::AutomationCurve::Point> points;
        points.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
            points.push_back ({ te::TimePosition::fromSeconds (0.1 * (i - (i % 10 == 9 ? 1 : 0))),
                                (float) ((i * 37) % 100) / 100.0f, (float) ((i % 7) - 3) / 3.0f });

        return points;
    }

    struct CurveSide
    {
        std::vector<te::AutomationCurve::Point> points;
        juce::ValueTree result;

        void run()
        {
            juce::UndoManager um;
            juce::ValueTree curveState (te::modelids::AUTOMATIONCURVE);
            te::AutomationCurve curve (curveState, &um);
            curve.addPoints (points, &um);
            result = curveState;
        }

        /** The written points must stand in the tree as given (they come in time order). */
        std::string check() const
        {
            if (result.getNumChildren() != (int) points.size())
                return std::to_string (result.getNumChildren()) + " points stand of " + std::to_string (points.size());

            for (int i = 0; i < (int) points.size(); ++i)
            {
                auto v = result.getChild (i);
                if ((double) v[te::modelids::time] != points[(size_t) i].time.inSeconds()
                     || (float) v[te::modelids::value] != points[(size_t) i].value)
                    return "point " + std::to_string (i) + " is not the one written there";
            }

            return {};
        }
    };

    CurveSide& curveSide (bool large)
    {
        static CurveSide big, small;
        return large ? big : small;
    }

    //==============================================================================
    struct TracksSide
    {
        int numTracks = 0;
        std::unique_ptr<te::Edit> edit;

        void build (te::Engine& engine)
        {
            auto state = te::Edit::createEmptyEditState ({ 1, 1 });

            for (int i = 0; i < numTracks; ++i)
            {
                juce::ValueTree track (te::IDs::TRACK);
                track.setProperty (te::IDs::name, "Track " + juce::String (i + 1), nullptr);
                state.appendChild (track, nullptr);
            }

            edit = te::Edit::createEdit ({ engine, state, { 1, 1 } });
        }

        /** Ten moves of the last track to the front, each followed by the list. */
        void run()
        {
            auto& state = edit->state;

            for (int i = 0; i < 10; ++i)
            {
                int last = -1;
                for (int c = state.getNumChildren(); --c >= 0 && last < 0;)
                    if (state.getChild (c).hasType (te::IDs::TRACK))
                        last = c;

                int first = 0;
                while (! state.getChild (first).hasType (te::IDs::TRACK))
                    ++first;

                state.moveChild (last, first, nullptr);
            }
        }

        std::string check() const
        {
            auto all = edit->getTrackList().getAllTracks();
            int index = 0;

            for (const auto& c : edit->state)
            {
                if (! te::Track::isTrackState (c))
                    continue;
                if (index >= all.size() || all[index]->state != c)
                    return "the track list does not follow the tree at track " + std::to_string (index);
                ++index;
            }

            return index == all.size() ? std::string() : "the track list holds tracks the tree does not";
        }
    };

    struct TracksWorld
    {
        std::unique_ptr<te::Engine> engine;
        TracksSide big { 4000 }, small { 400 };

        ~TracksWorld()
        {
            big.edit.reset();
            small.edit.reset();
            engine.reset();
        }
    };

    TracksWorld& tracksWorld()
    {
        static TracksWorld w;
        return w;
    }

    const bool registered = []
    {
        benchcmp::Comparison curve { "automation_curve_add_points_50000_vs_5000",
                                     []
                                     {
                                         curveSide (true).points = ridePoints (50000);
                                         curveSide (false).points = ridePoints (5000);
                                     },
                                     [] { curveSide (true).run(); },
                                     [] { curveSide (false).run(); },
                                     5 };
        curve.sameResult = []
        {
            auto r = benchcmp::SameResult::agree().figure ("points_large", 50000).figure ("points_small", 5000);
            for (bool large : { true, false })
                if (auto why = curveSide (large).check(); ! why.empty())
                    r.differ (std::string (large ? "50 000" : "5 000") + " points: " + why);
            return r;
        };
        curve.tearDown = []
        {
            curveSide (true) = {};
            curveSide (false) = {};
        };
        curve.figures = [] (double, double) { std::printf ("automation_curve_add_points_50000_vs_5000.goal_ratio_below 15\n"); };
        benchcmp::add (std::move (curve));

        benchcmp::Comparison tracks { "edit_tracks_rebuild_4000_vs_400",
                                      []
                                      {
                                          auto& w = tracksWorld();
                                          w.engine = std::make_unique<te::Engine> ("QuorvelModelScalingBench");
                                          w.big.build (*w.engine);
                                          w.small.build (*w.engine);
                                      },
                                      [] { tracksWorld().big.run(); },
                                      [] { tracksWorld().small.run(); },
                                      5 };
        tracks.sameResult = []
        {
            auto& w = tracksWorld();
            auto r = benchcmp::SameResult::agree()
                         .figure ("tracks_large", w.big.edit->getTrackList().size())
                         .figure ("tracks_small", w.small.edit->getTrackList().size());
            for (auto* side : { &w.big, &w.small })
                if (auto why = side->check(); ! why.empty())
                    r.differ (std::to_string (side->numTracks) + " tracks: " + why);
            return r;
        };
        tracks.tearDown = []
        {
            auto& w = tracksWorld();
            w.big.edit.reset();
            w.small.edit.reset();
            w.engine.reset();
        };
        tracks.figures = [] (double, double) { std::printf ("edit_tracks_rebuild_4000_vs_400.goal_ratio_below 15\n"); };
        return benchcmp::add (std::move (tracks));
    }();
}
