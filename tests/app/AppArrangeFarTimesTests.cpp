// The arrangement painted over an edit whose times lie as far out as a stored file can put
// them: a marker at 1e300 s, a note clip a trillion seconds long. Every paint returns, with
// every grid, zoomed out and zoomed in far out, and the rulers still draw.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/timeline/TimeSteps.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/MidiClip.h"

#include <set>

class AppArrangeFarTimes : public AppArrangeViewFixture
{
};

TEST_F (AppArrangeFarTimes, TheStepOfALoopOverTimeGrowsWithTheValues)
{
    struct Case { double step, from, to, maxSteps; };
    const Case cases[] = {
        { 1.0, 0.0, 100.0, 1000.0 }, { 1.0, 0.0, 1.0e12, 1000.0 }, { 0.25, 1.0e300, 1.0e300, 1000.0 },
        { 4.0, 1.0e282, 1.0e282 + 1.0e270, 1000.0 }, { 0.125, -50.0, 1.0e15, 10.0 },
    };

    for (const auto& c : cases)
    {
        const auto step = timesteps::bounded (c.step, c.from, c.to, c.maxSteps);
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        ASSERT_GT (step, 0.0);
        EXPECT_LE ((c.to - c.from) / step, c.maxSteps);
        EXPECT_NE (c.to + step, c.to) << "a step moves the value on";
        const auto times = step / c.step;
        EXPECT_EQ (times, std::exp2 (std::round (std::log2 (times)))) << "a whole power of two of the step";
    }

    EXPECT_EQ (timesteps::bounded (1.0, 0.0, 100.0, 1000.0), 1.0) << "a step that fits stays";
    for (const auto bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -1.0 })
        EXPECT_EQ (timesteps::bounded (bad, 0.0, 1.0, 10.0), 0.0);
    EXPECT_EQ (timesteps::bounded (1.0, 0.0, std::numeric_limits<double>::infinity(), 10.0), 0.0);
}

TEST_F (AppArrangeFarTimes, EveryPaintReturnsOverTimesFarOut)
{
    setBpm (120.0);
    auto& markers = edit().getMarkerManager();
    markers.createMarker (markers.getNextUniqueID(), te::TimePosition::fromSeconds (1.0e300), te::TimeDuration::fromSeconds (2.0), nullptr);
    auto notes = track (0).insertMIDIClip ("long", { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.0e12) }, nullptr);
    ASSERT_NE (notes, nullptr);

    struct Grid { bool fixed; int index; };
    const Grid grids[] = { { false, 0 }, { false, 4 }, { true, 8 }, { true, 3 }, { true, 0 } };

    for (const auto& grid : grids)
    {
        SCOPED_TRACE (juce::String (grid.fixed ? "fixed " : "adaptive ") + juce::String (grid.index));
        auto& v = makeView (1200, 700);
        v.gridFixed = grid.fixed;
        v.bottomRulerShown = v.tempoLaneShown = true;
        (grid.fixed ? v.fixedGridIndex : v.adaptiveGridLevel) = grid.index;
        EXPECT_GT (v.viewLen, 1.0e299) << "the marker makes the edit that long";

        // Zoomed out on all of it, zoomed in at the marker (where a double tells no two
        // moments of the view apart: the paint only has to return) and a trillion seconds in.
        struct View { double start, zoom; bool ticks; };
        const View views[] = { { 0.0, v.clampZoom (0.0), true }, { 1.0e300 - 10.0, v.clampZoom (1.0e300), false },
                               { 1.0e12 - 30.0, v.clampZoom (1.0e300), true } };
        for (const auto& [start, zoom, ticks] : views)
        {
            v.viewStart = start;
            v.zoom = zoom;
            const auto image = render (v);
            if (! ticks)
                continue;

            // The bottom ruler still draws its ticks: its tick row is not one colour (away
            // from the playhead's mark at the lanes' left).
            const int row = v.getHeight() - 26 + 3;
            std::set<juce::uint32> colours;
            for (int x = v.laneArea().getX() + 12; x < v.laneArea().getRight() - 2; ++x)
                colours.insert (image.getPixelAt (x, row).getARGB());
            const bool tick = colours.size() > 1;
            EXPECT_TRUE (tick) << "at " << start;
        }
    }
}
