#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/arpedit/ArpLane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace arp_lane_test
{
    /** What a picture draws, as plain lists. */
    struct Recorder : arplane::Sink
    {
        bool hadBackground = false;
        std::vector<float> grid, guides;
        std::vector<juce::Rectangle<float>> bars;
        std::vector<float> alphas;
        std::vector<float> playheads;

        void background (juce::Rectangle<int>) override                     { hadBackground = true; }
        void gridLine (float x, float, float, bool) override                 { grid.push_back (x); }
        void guide (float y, float, float) override                          { guides.push_back (y); }
        void bar (juce::Rectangle<float> r, float alpha) override            { bars.push_back (r); alphas.push_back (alpha); }
        void playhead (float x, float, float) override                       { playheads.push_back (x); }
    };

    const juce::Rectangle<int> arpLaneArea (10, 76, 960, 197);

    Recorder laneDrawn (const arplane::Params& p, juce::Array<int> held, int64_t step = -1, juce::Rectangle<int> area = arpLaneArea)
    {
        Recorder r;
        arplane::walk (r, area, p, held, step, false, 21);
        return r;
    }

    juce::var laneObject (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [k, v] : pairs)
            o->setProperty (k, v);
        return juce::var (o);
    }

    /** Bars grouped by their left edge (one group per sounding step). */
    std::map<float, int> laneBarsPerStep (const Recorder& r)
    {
        std::map<float, int> steps;
        for (auto& b : r.bars)
            ++steps[b.getX()];
        return steps;
    }

    // Lane geometry of the full picture: inset 8, top inset 21.
    constexpr float arpLaneLeft = 18.0f, arpLaneWidth = 944.0f;
}

using namespace arp_lane_test;

TEST (DawArpLane, ReadsTheParameterObject)
{
    auto numbers = arplane::fromVar (laneObject ({ { "style", 3 }, { "scale", 2 }, { "key", 14 }, { "retrigger", "Note " },
                                               { "bar_beats", 0 }, { "rate_beats", 0.5 } }));
    EXPECT_EQ (numbers.style, 0) << "a number is read as text and falls back to up";
    EXPECT_EQ (numbers.scale, 0);
    EXPECT_EQ (numbers.key, 11);
    EXPECT_EQ (numbers.retrigger, 1);
    EXPECT_EQ (numbers.beatsPerBar, 1.0);
    EXPECT_EQ (numbers.rateBeats, 0.5);

    struct Case { juce::var value; int retrigger; };
    for (auto c : { Case { "loop", 0 }, Case { "BAR", 2 }, Case { "off", 0 }, Case { " note", 1 } })
        EXPECT_EQ (arplane::fromVar (laneObject ({ { "retrigger", c.value } })).retrigger, c.retrigger) << c.value.toString();

    auto named = arplane::fromVar (laneObject ({ { "pattern", "down" }, { "scale", "major" }, { "key", "D" } }));
    EXPECT_EQ (named.style, arppat::down);
    EXPECT_EQ (named.scale, 1);
    EXPECT_EQ (named.key, 2);

    auto defaults = arplane::fromVar (juce::var());
    EXPECT_EQ (defaults.octaves, 1);
    EXPECT_EQ (defaults.gate, 0.8);
    EXPECT_EQ (defaults.beatsPerBar, 4.0);
}

TEST (DawArpLane, DrawsWhatThePatternLawPlays)
{
    arplane::Params p;

    // No notes held: the C major chord, dimmed, with its guides.
    auto demo = laneDrawn (p, {});
    ASSERT_EQ (demo.guides.size(), 3u);
    ASSERT_EQ (demo.bars.size(), 32u) << "two bars of 1/16";
    for (auto a : demo.alphas)
        EXPECT_FLOAT_EQ (a, 0.34f);
    EXPECT_EQ (demo.grid.size(), 9u);
    EXPECT_TRUE (demo.playheads.empty());

    // Chance 0: grid and guides, no bars.
    auto silent = p;
    silent.chance = 0.0;
    auto quiet = laneDrawn (silent, { 60, 64 });
    EXPECT_FALSE (quiet.grid.empty());
    EXPECT_EQ (quiet.guides.size(), 2u);
    EXPECT_TRUE (quiet.bars.empty());

    // Chord: every pool note on every step.
    auto chord = p;
    chord.style = arppat::chord;
    chord.octaves = 2;
    auto column = laneDrawn (chord, { 60, 64, 67 });
    auto steps = laneBarsPerStep (column);
    EXPECT_EQ (steps.size(), 32u);
    for (auto& [x, n] : steps)
        EXPECT_EQ (n, 6) << x;

    // Gate 0.05 at 1/32 still draws bars 1.5 pixels wide.
    auto thin = p;
    thin.gate = 0.05;
    thin.rateBeats = 0.125;
    for (auto& b : laneDrawn (thin, { 60 }).bars)
        EXPECT_FLOAT_EQ (b.getWidth(), 1.5f);

    // An off-scale note gets its guide at its snapped pitch (C sharp falls to C in C major).
    auto scaled = p;
    scaled.scale = 1;
    auto snapped = laneDrawn (scaled, { 61, 64 });
    ASSERT_EQ (snapped.guides.size(), 2u);
    const auto& firstBar = snapped.bars.front();   // step 0 plays the lowest pool note, C
    EXPECT_NEAR (snapped.guides[0], std::round (firstBar.getCentreY()) + 0.5f, 0.51f);

    // A arpLaneArea under 8 pixels draws the background only.
    auto tiny = laneDrawn (p, { 60 }, -1, { 0, 0, 300, 36 });
    EXPECT_TRUE (tiny.hadBackground);
    EXPECT_TRUE (tiny.grid.empty());
    EXPECT_TRUE (tiny.bars.empty());
}

TEST (DawArpLane, SwingAndThePlayheadFollowTheStepLaw)
{
    arplane::Params straight;
    auto swung = straight;
    swung.swing = 0.75;
    const auto stepWidth = (float) (0.25 / 8.0) * arpLaneWidth;

    auto a = laneDrawn (straight, { 60 }), b = laneDrawn (swung, { 60 });
    ASSERT_EQ (a.bars.size(), b.bars.size());
    for (size_t i = 0; i < a.bars.size(); ++i)
        EXPECT_NEAR (b.bars[i].getX() - a.bars[i].getX(), i % 2 == 1 ? stepWidth / 2.0f : 0.0f, 1e-3f) << i;

    auto onEven = laneDrawn (swung, { 60 }, 4), onOdd = laneDrawn (swung, { 60 }, 5);
    ASSERT_EQ (onOdd.playheads.size(), 1u);
    EXPECT_NEAR (onOdd.playheads[0] - onEven.playheads[0], 1.5f * stepWidth, 1.01f) << "the odd step's playhead is swung too";

    // A playing step in the second half of a page keeps the page; then it jumps two bars.
    auto secondHalf = laneDrawn (straight, { 60 }, 20);   // beat 5 of the page 0..8
    ASSERT_EQ (secondHalf.playheads.size(), 1u);
    EXPECT_NEAR (secondHalf.playheads[0], std::round (arpLaneLeft + 5.0f / 8.0f * arpLaneWidth) + 0.5f, 1e-3f);
    EXPECT_NEAR (secondHalf.bars.front().getX(), arpLaneLeft, 1e-3f);
    auto nextPage = laneDrawn (straight, { 60 }, 36);     // beat 9: the page 8..16
    EXPECT_NEAR (nextPage.playheads[0], std::round (arpLaneLeft + 1.0f / 8.0f * arpLaneWidth) + 0.5f, 1e-3f);
    EXPECT_NEAR (nextPage.bars.front().getX(), arpLaneLeft, 1e-3f);
}
