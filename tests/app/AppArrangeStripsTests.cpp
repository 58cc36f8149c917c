// The strips above the lanes on a view of the test's own: the tempo lane's bpm range (kept
// during a drag), the chord names, the section row's names and colours.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/look/PelPalette.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/ClipIdentifiers.h"

namespace arrange_strips_tests
{
    /** Whether any pixel of the area is nearly as bright as the text colour (a name). */
    bool anyText (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.78f)
                    return true;

        return false;
    }
}

class AppArrangeStrips : public AppArrangeViewFixture
{
};

using namespace arrange_strips_tests;

//==============================================================================
TEST_F (AppArrangeStrips, TheTempoLanesRangeAndItsDrag)
{
    setBpm (120.0);
    auto& v = makeView (1000, 600);
    v.setTempoLaneShown (true);
    ASSERT_FALSE (v.tempoLane().isEmpty());

    struct Case
    {
        double first, second;       // second < 0: one point only
        double lo, hi;
    };

    for (const auto c : { Case { 120.0, -1.0, 110.0, 130.0 }, Case { 90.0, 160.0, 80.0, 170.0 }, Case { 120.0, 121.0, 110.0, 130.0 } })
    {
        while (edit().tempoSequence.getNumTempos() > 1)
            edit().tempoSequence.removeTempo (1, false);

        setBpm (c.first);
        if (c.second > 0.0)
            edit().tempoSequence.insertTempo (te::BeatPosition::fromBeats (16.0), c.second, 0.0);

        render (v);
        EXPECT_EQ (v.tempoLaneMinBpm, c.lo) << c.first << " " << c.second;
        EXPECT_EQ (v.tempoLaneMaxBpm, c.hi) << c.first << " " << c.second;
    }

    // While a point is dragged the range stays; the first paint after rescales it.
    v.tempoDragIndex = 1;
    edit().tempoSequence.getTempo (1)->setBpm (200.0);
    render (v);
    EXPECT_EQ (v.tempoLaneMaxBpm, 130.0);
    v.tempoDragIndex = -1;
    render (v);
    EXPECT_EQ (v.tempoLaneMinBpm, 110.0);
    EXPECT_EQ (v.tempoLaneMaxBpm, 210.0);

    // One point: a flat line across the lane in the accent colour.
    edit().tempoSequence.removeTempo (1, false);
    setBpm (120.0);
    const auto image = render (v);
    const auto lane = v.tempoLane();
    const int y = juce::roundToInt ((lane.getBottom() - 6) - (120.0 - 110.0) / 20.0 * (lane.getHeight() - 12));
    int lit = 0;
    for (int x = lane.getX() + 50; x < lane.getRight() - 40; x += 10)
    {
        bool any = false;
        for (int dy = -1; dy <= 1; ++dy)
            any = any || image.getPixelAt (x, y + dy).getGreen() > 120;
        lit += any ? 1 : 0;
    }
    EXPECT_EQ (lit, (lane.getWidth() - 90 + 9) / 10);
}

TEST_F (AppArrangeStrips, ChordNamesDropOneTrailingM)
{
    struct Case
    {
        const char* name;
        const char* shown;
    };

    for (const auto c : { Case { "CM", "C" }, Case { "Am", "Am" }, Case { "F#M", "F#" }, Case { "Cmaj7", "Cmaj7" }, Case { "MM", "M" } })
        EXPECT_EQ (ArrangeView::chordLabel (c.name), juce::String (c.shown)) << c.name;

    expectOk (run ("chord.set", R"({"chords": ["C", "Am"], "beats_per_chord": 4})"));
    auto& v = makeView (1000, 600);
    EXPECT_FALSE (v.chordStrip().isEmpty());
    const auto strip = v.chordStrip();
    const auto image = render (v);
    const int x0 = v.timeToX (0.0, std::max (v.viewLen, 1.0));
    EXPECT_GT (image.getPixelAt (x0, strip.getY() + 4).getGreen(), image.getPixelAt (x0 + 2, strip.getY() + 4).getGreen())
        << "a chord's start line in the accent";
}

TEST_F (AppArrangeStrips, SectionNamesAndColours)
{
    setBpm (120.0);
    auto& v = makeView (1000, 600);
    v.ensureViewLen (32.0, false);
    const double length = std::max (v.viewLen, 1.0);
    const double tinyLength = 12.4 * v.visibleSeconds() / 992.0;
    expectOk (run ("section.add", R"({"start_s": 0, "end_s": 8, "name": "Intro"})"));
    expectOk (run ("section.add", juce::String (R"({"start_s": 8, "end_s": )") + juce::String (8.0 + tinyLength, 6) + R"(, "name": "Tiny"})"));
    const auto row = v.sectionRowStrip();
    ASSERT_EQ (row, juce::Rectangle<int> (4, 32, 992, 18));
    auto* arranger = edit().getArrangerTrack();
    ASSERT_EQ (arranger->getClips().size(), 2);

    // A section without a colour of its own: hue 0.08 + 0.16 i, saturation 0.5, brightness 0.72.
    for (int i : { 0, 1, 7 })
    {
        auto* clip = arranger->getClips()[std::min (i, 1)];
        clip->state.removeProperty (te::IDs::colour, nullptr);
        const auto c = ArrangeView::sectionColour (*clip, i);
        const double hue = 0.08 + 0.16 * i;
        EXPECT_NEAR (c.getHue(), hue - std::floor (hue), 0.01) << i;
        EXPECT_NEAR (c.getSaturation(), 0.5f, 0.01f);
        EXPECT_NEAR (c.getBrightness(), 0.72f, 0.01f);
    }

    arranger->getClips()[0]->setColour (juce::Colour (0xff3366cc));
    EXPECT_EQ (ArrangeView::sectionColour (*arranger->getClips()[0], 0), juce::Colour (0xff3366cc));

    // The name is drawn when more than 16 px show; a 12 px section shows only its colour.
    auto image = render (v);
    const int intro = v.timeToX (0.0, length), tiny = v.timeToX (8.0, length), tinyEnd = v.timeToX (8.4, length);
    ASSERT_LT (tinyEnd - tiny, 17);
    EXPECT_TRUE (anyText (image, { intro + 5, row.getY() + 2, 30, row.getHeight() - 4 }));
    EXPECT_FALSE (anyText (image, { tiny + 1, row.getY() + 1, tinyEnd - tiny - 1, row.getHeight() - 2 }));
    EXPECT_NE (image.getPixelAt (tiny + 3, row.getY() + 9), image.getPixelAt (tinyEnd + 20, row.getY() + 9)) << "its colour";

    // Scrolled so the section starts left of the view: its name stays at the row's left edge.
    v.viewStart = 3.0;
    image = render (v);
    EXPECT_LT (v.timeToX (0.0, length), row.getX());
    EXPECT_TRUE (anyText (image, { row.getX() + 5, row.getY() + 2, 30, row.getHeight() - 4 }));

    // While the rename editor is open on it, the view leaves its name to the editor.
    v.startRenameSection (arranger->getClips()[0]);
    ASSERT_NE (v.renameField(), nullptr);
    {
        juce::Image own (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
        juce::Graphics g (own);
        v.paint (g);
        EXPECT_FALSE (anyText (own, { row.getX() + 5, row.getY() + 2, 30, row.getHeight() - 4 }));
    }
    v.renameField()->cancel();
    image = render (v);
    EXPECT_TRUE (anyText (image, { row.getX() + 5, row.getY() + 2, 30, row.getHeight() - 4 })) << "drawn again once it closes";
}
