/*
 * Pins the arithmetic of the arpeggio without an engine: which note of the pool a step picks, how
 * the pool is built from the held keys, when steps start, how loud they are and whether they play,
 * and how rates and names are parsed. Each result follows from the arguments alone, so a test can
 * start at any step, even a negative one. arpPatternPicks gathers pickIndex over a run of steps,
 * and arpPool wraps the arrays that stackPool fills. The random orders and chance draws are fixed
 * numbers on purpose: changing them would change how the same song plays.
 */
#include "daw/instruments/ArpPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    // The defaults mean sixteenths in a bar of four beats without repeats. They matter most to the
    // random style, whose block length is worked out from them.
    std::vector<int> arpPatternPicks (int n, int style, int64_t from, int count, double rate = 0.25, int repeats = 1, double bar = 4.0)
    {
        std::vector<int> picks;
        for (int64_t s = from; s < from + count; ++s)
            picks.push_back (arppat::pickIndex (n, style, s, rate, repeats, bar));
        return picks;
    }

    std::vector<int> arpPool (std::vector<int> held, int octaves, int shift = 0, int scale = 0, int key = 0)
    {
        int pool[arppat::maxPool], sources[arppat::maxPool];
        auto n = arppat::stackPool (held.data(), (int) held.size(), octaves, shift, scale, key, pool, sources, arppat::maxPool);
        // The braces pick the vector's constructor from a range, as a pointer cannot become an
        // int; the vector holds the first n notes. The sources are dropped here and checked on
        // their own further down.
        return { pool, pool + n };
    }
}

TEST (DawArpPattern, EveryStyleFollowsItsSequenceOverTwoPasses)
{
    struct Case { int style; std::vector<int> picks; };
    // Eight steps over four notes show how long each pass is. Updown leaves the ends single, so it
    // turns after 2 * 4 - 2 = 6 steps, while updownInc doubles them and takes 8. Diverge is
    // converge read backwards. PinkyUp puts the top note after each lower one, and thumbUp puts
    // the lowest after each higher one.
    const Case cases[] = {
        { arppat::up,        { 0, 1, 2, 3, 0, 1, 2, 3 } },
        { arppat::down,      { 3, 2, 1, 0, 3, 2, 1, 0 } },
        { arppat::updown,    { 0, 1, 2, 3, 2, 1, 0, 1 } },
        { arppat::downup,    { 3, 2, 1, 0, 1, 2, 3, 2 } },
        { arppat::updownInc, { 0, 1, 2, 3, 3, 2, 1, 0 } },
        { arppat::converge,  { 0, 3, 1, 2, 0, 3, 1, 2 } },
        { arppat::diverge,   { 2, 1, 3, 0, 2, 1, 3, 0 } },
        { arppat::pinkyUp,   { 0, 3, 1, 3, 2, 3, 0, 3 } },
        { arppat::thumbUp,   { 1, 0, 2, 0, 3, 0, 1, 0 } },
        { arppat::played,    { 0, 1, 2, 3, 0, 1, 2, 3 } },
        { arppat::chord,     { 0, 1, 2, 3, 0, 1, 2, 3 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (arpPatternPicks (4, c.style, 0, 8), c.picks) << arppat::styleName (c.style);

    // An odd pool has a middle note, which converge reaches last and diverge plays first.
    EXPECT_EQ (arpPatternPicks (5, arppat::converge, 0, 5), (std::vector<int> { 0, 4, 1, 3, 2 }));
    EXPECT_EQ (arpPatternPicks (5, arppat::diverge, 0, 5), (std::vector<int> { 2, 3, 1, 4, 0 }));
    EXPECT_EQ (arpPatternPicks (5, arppat::updown, 0, 8), (std::vector<int> { 0, 1, 2, 3, 4, 3, 2, 1 }));
}

TEST (DawArpPattern, ShortPoolsAndStepsBeforeTheOriginStayInThePattern)
{
    for (int style = 0; style < arppat::numStyles; ++style)
    {
        // A single note is the edge case for updown: 2 * 1 - 2 = 0 would be a pass of no steps,
        // and taking a remainder by it would divide by zero.
        EXPECT_EQ (arpPatternPicks (1, style, -3, 6), std::vector<int> (6, 0)) << arppat::styleName (style);
        for (auto pick : arpPatternPicks (7, style, -40, 80))
            EXPECT_TRUE (pick >= 0 && pick < 7) << arppat::styleName (style);
    }

    // Steps before the origin count backwards through the pattern: step -1 is the last note, 3,
    // where the plain C++ remainder would give -1. For updown with its pass of 6, steps -2 and -1
    // are places 4 and 5, which pick 2 and 1.
    EXPECT_EQ (arppat::pickIndex (4, arppat::up, -1, 0.25, 1, 4.0), 3);
    EXPECT_EQ (arpPatternPicks (4, arppat::updown, -2, 4), (std::vector<int> { 2, 1, 0, 1 }));
}

TEST (DawArpPattern, RandomDealsANewOrderEveryBlock)
{
    // A bar of 4 beats at 0.25 holds 16 steps, and that is one block. Steps 0 to 15 therefore
    // repeat one order, and step 16 deals the next.
    EXPECT_EQ (arpPatternPicks (4, arppat::random, 0, 8), (std::vector<int> { 1, 2, 3, 0, 1, 2, 3, 0 }));
    EXPECT_EQ (arpPatternPicks (4, arppat::random, 8, 8), (std::vector<int> { 1, 2, 3, 0, 1, 2, 3, 0 }));
    EXPECT_EQ (arpPatternPicks (4, arppat::random, 16, 8), (std::vector<int> { 2, 1, 0, 3, 2, 1, 0, 3 }));

    // Two repeats halve the block to 16 / 2 = 8 pattern steps, so step 8 already belongs to the
    // second block and gets the order that step 16 got above.
    EXPECT_EQ (arppat::randomBlockLength (0.25, 2, 4.0), 8);
    EXPECT_EQ (arpPatternPicks (4, arppat::random, 8, 8, 0.25, 2), (std::vector<int> { 2, 1, 0, 3, 2, 1, 0, 3 }));

    // Every block is a permutation of the pool.
    for (int block = 0; block < 6; ++block)
    {
        // block * 16 is the first step of a block, and nine steps from there are one full pass
        // over the nine notes.
        auto picks = arpPatternPicks (9, arppat::random, block * 16, 9);
        std::sort (picks.begin(), picks.end());
        EXPECT_EQ (picks, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    }
}

TEST (DawArpPattern, PoolsStackOctavesShiftAndSnapToTheScale)
{
    struct Case { const char* name; std::vector<int> held; int octaves, shift, scale, key; std::vector<int> pool; };
    // Notes are shifted first and then snapped down to the scale. With shift 1 in C major, 60, 64,
    // 67 become 61, 65, 68 and then 60, 65, 67. When two notes land on the same pitch, as 60 and
    // 61 do, one is kept.
    const Case cases[] = {
        { "two octaves",            { 60, 64, 67 }, 2, 0, 0, 0, { 60, 64, 67, 72, 76, 79 } },
        { "shift into C major",     { 60, 64, 67 }, 1, 1, 1, 0, { 60, 65, 67 } },
        { "D sharp snaps down",     { 60, 63 },     2, 0, 1, 0, { 60, 62, 72, 74 } },
        { "pentatonic minor",       { 64, 66 },     1, 0, 9, 0, { 63, 65 } },
        { "doubles vanish",         { 60, 61 },     1, 0, 1, 0, { 60 } },
        { "empty",                  {},             3, 0, 0, 0, {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (arpPool (c.held, c.octaves, c.shift, c.scale, c.key), c.pool) << c.name;

    // Shifted by 12 the chord starts at 72, 76, 79, and five octaves of it end at 127: 5 * 3 = 15
    // notes. Higher notes are left out rather than clamped, which would pile them up on 127.
    auto high = arpPool ({ 60, 64, 67 }, 8, 12);
    EXPECT_EQ (high.size(), 15u);
    EXPECT_EQ (high.back(), 127);
    for (auto p : high)
        EXPECT_LE (p, 127);

    // The raw pitch is not limited to the MIDI range, so a caller has to check it: 127 + 12 = 139.
    EXPECT_EQ (arppat::outPitchRaw (127, 12, 0, 0), 139);
    EXPECT_EQ (arppat::outPitchRaw (61, 0, 1, 0), 60);

    int held[] = { 60, 64 }, pool[4], sources[4];
    // Room for three of the four notes 60, 64, 72, 76: the pool is cut off at the capacity. Each
    // source is the index of the held key a note came from, so 72 points back to key 0.
    ASSERT_EQ (arppat::stackPool (held, 2, 2, 0, 0, 0, pool, sources, 3), 3);
    EXPECT_EQ (sources[0], 0);
    EXPECT_EQ (sources[1], 1);
    EXPECT_EQ (sources[2], 0);
}

TEST (DawArpPattern, ChanceDrawsDependOnTheStepAlone)
{
    // A step plays when its draw lies below the chance. Step 4 draws about 0.42 and plays at 0.5,
    // step 7 draws about 0.57 and does not, and step 0 with 0.0078 is still left out at a chance
    // of 0.0005.
    EXPECT_NEAR (arppat::chanceDraw (0), 0.0078, 0.0005);
    EXPECT_DOUBLE_EQ (arppat::chanceDraw (0), arppat::chanceDraw (1));
    EXPECT_NEAR (arppat::chanceDraw (4), 0.42, 0.005);
    EXPECT_NEAR (arppat::chanceDraw (7), 0.57, 0.005);

    EXPECT_TRUE (arppat::stepPlays (0, 0.5));
    EXPECT_TRUE (arppat::stepPlays (4, 0.5));
    EXPECT_FALSE (arppat::stepPlays (7, 0.5));
    EXPECT_TRUE (arppat::stepPlays (7, 0.9995));
    EXPECT_FALSE (arppat::stepPlays (0, 0.0005));
}

TEST (DawArpPattern, StepTimesSwingRepeatsAndBarOrigins)
{
    // Swing is the place of the odd step within its pair. Steps 2 and 3 span 0.5 to 1.0 beats, so
    // 0.75 puts step 3 at 0.5 + 0.75 * 0.5 = 0.875, and 0.5 leaves it on the straight 0.75. A rate
    // below the shortest division is raised to 0.03125.
    EXPECT_DOUBLE_EQ (arppat::stepStartBeats (2, 0.25, 0.75), 0.5);
    EXPECT_DOUBLE_EQ (arppat::stepStartBeats (3, 0.25, 0.75), 0.875);
    EXPECT_DOUBLE_EQ (arppat::stepStartBeats (3, 0.25, 0.5), 0.75);
    EXPECT_DOUBLE_EQ (arppat::stepStartBeats (1, 0.001, 0.5), 0.03125);

    // Each pattern step lasts two clock steps. The division rounds down, so -1 gives -1; rounding
    // towards zero would give 0 and make that step last too long.
    const int64_t ks[] = { 0, 1, 2, 3, 4, 5, -1 };
    const int64_t expected[] = { 0, 0, 1, 1, 2, 2, -1 };
    for (size_t i = 0; i < std::size (ks); ++i)
        EXPECT_EQ (arppat::patternStep (ks[i], 0, 2), expected[i]);

    // The answer is the first step at or after the start of the bar the given step lies in. In the
    // last case step 5 is at 1.67 beats, in the bar that starts at 0.5; 0.5 beats is 1.5 steps, so
    // step 2 is the first one inside.
    EXPECT_EQ (arppat::barOriginStep (17, 0.25, 4.0, 0.0), 16);
    EXPECT_EQ (arppat::barOriginStep (15, 0.25, 4.0, 0.0), 0);
    EXPECT_EQ (arppat::barOriginStep (5, 1.0 / 3.0, 3.0, 0.5), 2);
}

TEST (DawArpPattern, VelocityRampRunsOverOnePass)
{
    // A decay of -1 falls evenly from 1 at the first step to 0 at the last of the pass, but the
    // factor stops at 0.05, so the last note is not silent. The second pass starts again at 1.
    const double factors[] = { 1.0, 2.0 / 3.0, 1.0 / 3.0, 0.05 };
    for (int s = 0; s < 8; ++s)
        EXPECT_NEAR (arppat::velocityFactor (4, arppat::up, s, -1.0, 0.25, 1, 4.0), factors[s % 4], 1e-9);

    // All notes of a chord sound on one step, so its pass is a single step and there is nothing to
    // ramp over.
    EXPECT_DOUBLE_EQ (arppat::velocityFactor (4, arppat::chord, 2, -1.0, 0.25, 1, 4.0), 1.0);
    EXPECT_DOUBLE_EQ (arppat::velocityFactor (4, arppat::up, 3, 0.0, 0.25, 1, 4.0), 1.0);
    // The ramp follows the length of the style's pass, not of the pool: step 5 is the last of 6
    // for updown and step 7 the last of 8 for updownInc, so both get the full change.
    EXPECT_DOUBLE_EQ (arppat::velocityFactor (4, arppat::updown, 5, 1.0, 0.25, 1, 4.0), 2.0);
    EXPECT_NEAR (arppat::velocityFactor (4, arppat::updownInc, 7, 0.5, 0.25, 1, 4.0), 1.5, 1e-9);
}

TEST (DawArpPattern, RatesParseAndFindTheirNearestDivision)
{
    struct Case { const char* text; bool ok; double beats; };
    // Lengths are in quarter notes: 1/4T is 1 * 2/3, and 1/32 triplet is 0.125 * 2/3 = 1/12. A
    // plain number of beats is taken as well, but only above zero and without a suffix.
    const Case cases[] = {
        { "1/8d", true, 0.75 }, { "1/8 dotted", true, 0.75 }, { "1/8D", true, 0.75 }, { " 1/4T ", true, 2.0 / 3.0 },
        { "1/32 triplet", true, 1.0 / 12.0 }, { "0.25", true, 0.25 }, { "1/1", true, 4.0 },
        { "", false, 0 }, { "1/3", false, 0 }, { "0", false, 0 }, { "-1", false, 0 }, { "0.5d", false, 0 },
    };

    for (auto& c : cases)
    {
        double beats = -1;
        EXPECT_EQ (arppat::parseRateLabel (c.text, beats), c.ok) << c.text;
        if (c.ok)
            EXPECT_NEAR (beats, c.beats, 1e-12) << c.text;
    }

    EXPECT_EQ (arppat::rateLabel (0.3), "1/8T");
    EXPECT_EQ (arppat::rateLabel (0.375), "1/16D");
    // Comparisons with NaN are false, so a search for the smallest distance finds nothing by
    // itself; the answer is fixed as 1/16.
    EXPECT_EQ (arppat::rateLabel (std::nan ("")), "1/16");
    EXPECT_NEAR (arppat::nearestRate (0.3), 1.0 / 3.0, 1e-12);

    // The modifiers count 0 straight, 1 dotted, 2 triplet, with -1 for an unknown word. Empty text
    // means straight.
    const char* mods[] = { "", "Straight", "dot", "triplets", "swing" };
    const int modResults[] = { 0, 0, 1, 2, -1 };
    for (size_t i = 0; i < std::size (mods); ++i)
        EXPECT_EQ (arppat::parseRateModifier (mods[i]), modResults[i]) << mods[i];
}

TEST (DawArpPattern, NamesParseStrictlyAndLoosely)
{
    struct Case { int (*parse) (const juce::String&, bool); const char* text; int strict, loose; };
    // Strict parsing answers -1 for what it does not know, and loose parsing always gives a usable
    // index: a close match ("downward" is down), the nearest end for a number (key "12" is 11, not
    // wrapped to 0), or else 0.
    const Case cases[] = {
        { arppat::parseStyle, "up-down", 2, 2 },        { arppat::parseStyle, "Up & Down", 5, 5 },
        { arppat::parseStyle, "random-ish", 3, 3 },     { arppat::parseStyle, "as played", 10, 10 },
        { arppat::parseStyle, "pinky-up", 8, 8 },       { arppat::parseStyle, "Pinky", 8, 8 },
        { arppat::parseStyle, "pinky up", -1, 0 },      { arppat::parseStyle, "downward", -1, 1 },
        { arppat::parseStyle, "sideways", -1, 0 },
        { arppat::parseScale, "", 0, 0 },               { arppat::parseScale, "Natural Minor", 2, 2 },
        { arppat::parseScale, "harm min", 7, 7 },       { arppat::parseScale, "Whole", 11, 11 },
        { arppat::parseScale, "ionian", 1, 1 },         { arppat::parseScale, "klezmer", -1, 0 },
        { arppat::parseKey, "Bb", 10, 10 },             { arppat::parseKey, "c#", 1, 1 },
        { arppat::parseKey, "Cb", 11, 11 },             { arppat::parseKey, "7", 7, 7 },
        { arppat::parseKey, "12", -1, 11 },             { arppat::parseKey, "H", -1, 0 },
        { arppat::parseRetrig, " Bar ", 2, 2 },         { arppat::parseRetrig, "always", -1, 0 },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (c.parse (c.text, true), c.strict) << c.text;
        EXPECT_EQ (c.parse (c.text, false), c.loose) << c.text;
    }
}
