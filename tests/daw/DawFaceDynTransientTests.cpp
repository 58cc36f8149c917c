// The transient shaper's face: its layout and deck strip, the envelope and its scale, the HIT
// lamp's glow over the ticks after an onset, the values it paints, and that it takes no clicks.
#include "daw/devices/faces/TransientGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // Adds nothing to the base fixture: each test builds its own TransientGraph, so no history or
    // deck carries over from one test to the next.
    class DawFaceDynTransient : public qtest::TempHomeTest {};

    // Fixed value texts that the tests can look for in the painted output: attack_db reads "+3.0",
    // sustain_db "-2.0", and any other key "50".
    juce::String transTestValue (const juce::String& key)
    {
        return key == "attack_db" ? "+3.0" : (key == "sustain_db" ? "-2.0" : "50");
    }

    // Fills the deck in the order of the keys given. That order matters, because faceSlots() keeps
    // it within the attack and sustain pair and within the rest.
    void transTestDeck (TransientGraph& face, const juce::StringArray& keys)
    {
        facekit::fillDeck (face, keys, {}, transTestValue);
    }
}

TEST_F (DawFaceDynTransient, LayoutClassesAndDeckThresholds)
{
    // deck is the input that asks for knobs; deckStrip is the expected result, whether a strip for
    // the remaining knobs fits under the graph.
    struct Case { int w, h; bool hero, deck; int sizeClass; bool deckStrip; };
    // The rows sit on both sides of each limit. At 300x115 the margins of 4 leave 107 px, just
    // enough for the strip. At 500x145 the larger margins of 8 would leave 129 px, one short of
    // 130, so the size class stays 0. 400x240 is high enough but too narrow for class 1, and
    // 700x240 reaches class 2 only as hero.
    const Case cases[] = {
        { 300, 160, false, true, 0, true },
        { 300, 114, false, true, 0, false },    // inner height 106, under 107
        { 300, 115, false, true, 0, true },
        { 500, 145, false, true, 0, true },
        { 500, 240, false, true, 1, true },     // inner 224 >= 130
        { 700, 240, true, true, 2, true },
        { 700, 240, false, true, 1, true },
        { 400, 240, false, true, 0, true },
        { 300, 160, false, false, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto l = transFaceLayout ({ 0, 0, c.w, c.h }, c.hero, c.deck);
        EXPECT_EQ (l.sizeClass, c.sizeClass) << c.w << "x" << c.h;
        // The margin depends on the size class, so the expected inner height has to be worked out
        // from the class and not from the height alone.
        const int d = c.sizeClass == 0 ? 4 : 8;
        const int inner = c.h - 2 * d;
        EXPECT_EQ (! l.deck.isEmpty(), c.deckStrip) << c.w << "x" << c.h;

        if (c.deck)
        {
            // Knob slots widen with the size class. For 500x240 the attack slot is 84 px wide and
            // 224 px high, starting at (8, 8).
            const int slotW = c.sizeClass == 0 ? 62 : (c.sizeClass == 1 ? 84 : 106);
            // The slot takes the whole inner height, also when there is a deck strip, so the strip
            // has to fit between the two side slots.
            EXPECT_EQ (l.attackSlot, juce::Rectangle<int> (d, d, slotW, inner));
            EXPECT_EQ (l.sustainSlot.getRight(), c.w - d);
            // The graph may touch the strip but not overlap it; without a strip it ends at the
            // bottom margin at the latest.
            EXPECT_LE (l.graph.getBottom(), l.deck.isEmpty() ? c.h - d : l.deck.getY());
        }
        else
        {
            // With no knobs at the sides the lamp row gets the full inner width, 292 px for a face
            // 300 px wide.
            EXPECT_TRUE (l.attackSlot.isEmpty());
            EXPECT_EQ (l.lampRow.getX(), d);
            EXPECT_EQ (l.lampRow.getWidth(), c.w - 2 * d);
        }
    }

    // Without the deck strip, knobs other than attack and sustain get no slot.
    TransientGraph face;
    face.setSize (300, 114);
    transTestDeck (face, { "attack_db", "mix", "sustain_db", "output_db" });
    const auto slots = face.faceSlots();
    // An ASSERT, since the lines below index the array and must not run on a shorter one.
    ASSERT_EQ (slots.size(), 2);
    EXPECT_EQ (slots[0].key, "attack_db");
    EXPECT_EQ (slots[1].key, "sustain_db");
}

// The pair moves ahead of the other knobs but is not sorted within itself: sustain_db comes before
// attack_db in the keys here, so it is also the first slot.
TEST_F (DawFaceDynTransient, SlotsPutAttackAndSustainFirstThenTheDeck)
{
    TransientGraph face;
    face.setSize (300, 160);
    transTestDeck (face, { "mix", "sustain_db", "output_db", "attack_db" });
    const auto l = face.layout();
    ASSERT_FALSE (l.deck.isEmpty());
    const auto slots = face.faceSlots();
    ASSERT_EQ (slots.size(), 4);
    EXPECT_EQ (slots[0].key, "sustain_db");
    EXPECT_EQ (slots[1].key, "attack_db");
    // The slot is chosen by key and not by position: sustain goes to the right side although it is
    // first in the list.
    EXPECT_TRUE (l.sustainSlot.contains (slots[0].knobArea));
    EXPECT_TRUE (l.attackSlot.contains (slots[1].knobArea));

    // The strip must place its knobs just as faceDeck does for the remaining keys alone, so attack
    // and sustain leave no gaps in it.
    const auto deck = faceDeck (face, { "mix", "output_db" }, l.deck, l.sizeClass);
    ASSERT_EQ (deck.size(), 2);
    EXPECT_EQ (slots[2].key, "mix");
    EXPECT_EQ (slots[2].knobArea, deck[0].knobArea);
    EXPECT_EQ (slots[3].knobArea, deck[1].knobArea);

    // The switch wins over the contents: the deck still holds four entries, yet no slots are given
    // out.
    face.deckOn = false;
    EXPECT_TRUE (face.faceSlots().isEmpty());
}

// The scale follows one rule: raised settings shrink it so that the taller envelope fits, while
// lowered ones leave it at the neutral value, so that the drop stays visible.
TEST_F (DawFaceDynTransient, EnvelopeAndScaleAgainstTheNeutralOne)
{
    // At 0 dB the envelope is the neutral one everywhere.
    for (int i = 0; i <= 140; ++i)
        EXPECT_DOUBLE_EQ (transEnvelope (i / 140.0, 0.0, 0.0), transEnvelope (i / 140.0, -0.0, 0.0));

    // The first argument is a position from 0 to 1. The expected value is about 1.408, from the
    // decaying part on top of a level of 1.
    EXPECT_NEAR (transEnvelope (0.012 / 0.9, 0.0, 0.0), 1.0 + 0.42 * std::exp (-0.012 / 0.42), 1e-12);
    // The envelope starts from zero even with both settings raised, as a gain cannot lift a zero.
    EXPECT_DOUBLE_EQ (transEnvelope (0.0, 6.0, 6.0), 0.0);

    // The reference for all rows below: a height of 100 gives about 65.54 px per unit of envelope.
    const double neutralScale = transScale (100, 0.0, 0.0);
    EXPECT_NEAR (neutralScale, 90.0 / 1.3732499249879562, 1e-9);

    struct Case { double a, s; int scale; int env; };    // scale: -1 smaller, 0 same; env: -1 below, +1 above
    const Case cases[] = { { -6.0, 0.0, 0, -1 }, { 0.0, -6.0, 0, -1 }, { -12.0, -12.0, 0, -1 },
                           { 6.0, 0.0, -1, +1 }, { 0.0, 6.0, -1, +1 }, { 3.0, 3.0, -1, +1 } };

    for (const auto& c : cases)
    {
        const double scale = transScale (100, c.a, c.s);

        // Exact equality is meant here: a lowered setting must not rescale the picture at all.
        if (c.scale == 0)
            EXPECT_DOUBLE_EQ (scale, neutralScale) << c.a << " " << c.s;
        else
            EXPECT_LT (scale, neutralScale) << c.a << " " << c.s;

        // All four positions must move the right way in each row, so an attack change also has to
        // show at 0.8 and a sustain change at 0.02.
        for (double t : { 0.02, 0.05, 0.3, 0.8 })
        {
            const double e = transEnvelope (t, c.a, c.s), n = transEnvelope (t, 0.0, 0.0);
            EXPECT_TRUE (c.env < 0 ? e < n : e > n) << c.a << " " << c.s << " t " << t;
            // What is drawn: a raised setting lowers the neutral outline on screen.
            if (c.scale < 0)
                EXPECT_LT (n * scale, n * neutralScale);
        }
    }
}

// The glow is 1 - n / 13, where n counts the samples from the onset on, with the onset itself as
// 1. It therefore starts at 12/13 and reaches zero on the thirteenth sample.
TEST_F (DawFaceDynTransient, HitGlowFadesOverTwelveTicks)
{
    TransientGraph face;
    face.setSize (300, 160);

    for (int i = 0; i < 20; ++i)
        face.addSample (-20.0f, 0.0f, 0.1f);

    EXPECT_DOUBLE_EQ (transHitGlow (face.hitHistory), 0.0);
    // The third value jumps from 0.1 to 0.9, and this rise is what counts as the onset.
    face.addSample (-6.0f, 2.0f, 0.9f);
    EXPECT_NEAR (transHitGlow (face.hitHistory), 12.0 / 13.0, 1e-12);

    for (int i = 0; i < 11; ++i)
        face.addSample (-20.0f, 0.0f, 0.1f);

    EXPECT_NEAR (transHitGlow (face.hitHistory), 1.0 / 13.0, 1e-12);
    face.addSample (-20.0f, 0.0f, 0.1f);
    EXPECT_DOUBLE_EQ (transHitGlow (face.hitHistory), 0.0);

    // A held hit is one onset, not a new one every tick.
    face.addSample (-6.0f, 2.0f, 0.9f);
    // The age runs from the first high sample, so three held samples give 10/13. Had each one
    // counted as an onset, the glow would still be 12/13.
    face.addSample (-6.0f, 2.0f, 0.9f);
    face.addSample (-6.0f, 2.0f, 0.9f);
    EXPECT_NEAR (transHitGlow (face.hitHistory), 1.0 - 3.0 / 13.0, 1e-12);

    // A single high value has no earlier one to rise from, so it is no onset.
    EXPECT_DOUBLE_EQ (transHitGlow ({ 0.9f }), 0.0);

    // More samples than the history keeps, to show that it is trimmed to historyLength.
    for (int i = 0; i < 300; ++i)
        face.addSample (-20.0f, 0.0f, 0.2f);

    EXPECT_EQ (face.hitHistory.size(), TransientGraph::historyLength);

    // Switching off empties the history at once: the lamp goes dark.
    face.addSample (-6.0f, 2.0f, 0.9f);
    EXPECT_GT (transHitGlow (face.hitHistory), 0.9);
    // The flag takes effect in addSample: the next call clears the history and does not store its
    // own hit.
    face.lit = false;
    face.addSample (-6.0f, 2.0f, 0.9f);
    EXPECT_TRUE (face.hitHistory.isEmpty());
    EXPECT_DOUBLE_EQ (transHitGlow (face.hitHistory), 0.0);
}

TEST_F (DawFaceDynTransient, PaintedTextsWithAndWithoutTheDeck)
{
    TransientGraph face;
    face.setSize (300, 160);
    auto texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, "ATT +0.0"), nullptr);
    EXPECT_NE (facekit::find (texts, "SUS +0.0"), nullptr);
    EXPECT_NE (facekit::find (texts, "HIT"), nullptr);
    EXPECT_NE (facekit::find (texts, "ATTACK"), nullptr);
    EXPECT_NE (facekit::find (texts, "SUSTAIN"), nullptr);

    // One decimal, rounded: -4.26 reads -4.3.
    face.attack = -4.26;
    texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, "ATT -4.3"), nullptr);

    // Once the knobs show their own values, the ATT and SUS read-outs would repeat them and must
    // go.
    transTestDeck (face, { "attack_db", "sustain_db", "mix" });
    texts = facekit::paintedTexts (face);
    for (const auto& item : texts)
    {
        // The space after the prefix matters: without it the title "ATTACK" would match as well.
        EXPECT_FALSE (item.text.startsWith ("ATT ")) << item.text;
        EXPECT_FALSE (item.text.startsWith ("SUS ")) << item.text;
    }
    EXPECT_NE (facekit::find (texts, "+3.0"), nullptr);    // the deck's value cells
    EXPECT_NE (facekit::find (texts, "HIT"), nullptr);
}

TEST_F (DawFaceDynTransient, ATinyGraphDrawsNoPictureButTheKnobCells)
{
    TransientGraph face;
    face.setSize (150, 30);      // graph under 16 px high
    transTestDeck (face, { "attack_db", "sustain_db" });
    // Checks the precondition of the test: if the layout changed and the graph became higher, the
    // missing texts below would prove nothing.
    ASSERT_LT (face.layout().graph.getHeight(), 16);
    const auto painted = facekit::paint (face);
    EXPECT_EQ (facekit::find (painted.texts, "HIT"), nullptr);
    EXPECT_EQ (facekit::find (painted.texts, "ATTACK"), nullptr);
    EXPECT_NE (facekit::find (painted.texts, "+3.0"), nullptr);

    // The graph area shows only the screen: a face with a glowing hit paints the same there.
    const auto before = painted.image;
    // Two samples are needed, a low one and then a high one, because the glow needs a rise.
    face.addSample (0.0f, 0.0f, 0.0f);
    face.addSample (0.0f, 0.0f, 1.0f);
    const auto after = facekit::paint (face).image;
    // The lamp row is included, so a lamp lit in the tiny face would be caught too.
    const auto graph = face.layout().lampRow.getUnion (face.layout().graph);
    bool same = true;
    for (int y = graph.getY(); y < graph.getBottom(); ++y)
        for (int x = graph.getX(); x < graph.getRight(); ++x)
            same = same && before.getPixelAt (x, y) == after.getPixelAt (x, y);
    EXPECT_TRUE (same);

    // At a normal size the lamp's pixels do change with a hit.
    TransientGraph big;
    big.setSize (300, 160);
    const auto dark = facekit::paint (big).image;
    big.addSample (0.0f, 0.0f, 0.0f);
    big.addSample (0.0f, 0.0f, 1.0f);
    const auto lampRow = big.layout().lampRow;
    // Only the lamp's own area is compared, so a change elsewhere in the graph cannot make the
    // test pass. With the row centred at x 150 this covers x 128 to 143.
    const auto lamp = juce::Rectangle<int> (lampRow.getCentreX() - 22, lampRow.getY(), 16, lampRow.getHeight());
    const auto glowing = facekit::paint (big).image;
    bool differs = false;
    for (int y = lamp.getY(); y < lamp.getBottom(); ++y)
        for (int x = lamp.getX(); x < lamp.getRight(); ++x)
            differs = differs || dark.getPixelAt (x, y) != glowing.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}

TEST_F (DawFaceDynTransient, TakesNoMouseClicks)
{
    TransientGraph face;
    face.setSize (300, 160);
    // Both start as true, so the checks fail if the call does not report false for each.
    bool self = true, children = true;
    face.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // An opaque JUCE component must fill its whole bounds, as nothing behind it is painted.
    EXPECT_TRUE (face.isOpaque());
    EXPECT_FALSE (face.ownDeckTexts);
}
