// The utility device's face: its layout in the size classes and its empty form, the deck
// seats and toggle chips, the live levels, holds, ring colours and the phase warning, its
// texts and tips, and the pixels of the ring, the lamp and the face's own gain knob.
#include "daw/devices/faces/UtilityGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace utilface
{
    using devicegraphs::UtilFaceLayout;
    using devicegraphs::UtilityGraph;
    using devicegraphs::utilFaceLayout;

    class DawFaceMetersUtility : public qtest::TempHomeTest {};

    // The face writes U+2212 for its own negative numbers, not the ASCII hyphen, so a test that
    // compares with "-" would fail. Text handed in by the deck keeps whatever sign it came with,
    // as "-3.5 dB" does further down.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const juce::String dash = juce::String::charToString ((juce::juce_wchar) 0x2014);

    /** A small square on the output ring at twelve o'clock (-21 dB), clear of the cards. */
    juce::Rectangle<int> ringSpot (const UtilFaceLayout& l)
    {
        const auto c = l.dialCentre;
        // On the 600 x 300 hero face the dial centre is (270, 124) and the ring radius 77, so the
        // square is centred on (270, 47) and covers x 268 to 272 and y 45 to 49, 25 pixels in all.
        return juce::Rectangle<int> (5, 5).withCentre ({ juce::roundToInt (c.x), juce::roundToInt (c.y - l.ringRadius) });
    }
}

using namespace utilface;

TEST_F (DawFaceMetersUtility, SizeClassesCardsAndDial)
{
    // (The hero face of 600 x 300 has no room left for its vectorscope above the correlation row.)
    struct Case { int w, h; bool hero; int sizeClass, left, right; float disc; bool lamp, corrCell, scope; };
    // The first two rows share one size and differ only in the hero flag, which lifts the class
    // from 1 to 2. The two 439 x 220 rows show that the flag does not lift class 0. A disc of -1
    // means the radius is not checked for that row.
    const Case cases[] = {
        { 600, 300, true, 2, 240, 300, 46.0f, true, true, false },
        { 600, 300, false, 1, 170, 185, 79.0f, true, true, true },
        { 439, 220, false, 0, 115, 145, -1.0f, false, false, true },
        { 439, 220, true, 0, 115, 145, -1.0f, false, false, true },
        { 1200, 480, true, 2, 305, 352, 108.0f, true, true, true },
    };

    for (const auto& c : cases)
    {
        const auto l = utilFaceLayout ({ 0, 0, c.w, c.h }, c.hero);
        EXPECT_EQ (l.sizeClass, c.sizeClass) << c.w << "x" << c.h;
        EXPECT_EQ (l.leftCard.getWidth(), c.left) << c.w << "x" << c.h;
        EXPECT_EQ (l.rightCard.getWidth(), c.right) << c.w << "x" << c.h;

        if (c.disc > 0.0f)
            EXPECT_FLOAT_EQ (l.discRadius, c.disc) << c.w << "x" << c.h;

        EXPECT_EQ (! l.lamp.isEmpty(), c.lamp) << c.w << "x" << c.h;
        EXPECT_EQ (! l.corrCell.isEmpty(), c.corrCell) << c.w << "x" << c.h;
        EXPECT_FALSE (l.corrBar.isEmpty()) << c.w << "x" << c.h;
        EXPECT_EQ (! l.scope.isEmpty(), c.scope) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (l.tickRadius - l.discRadius, c.sizeClass == 2 ? 16.0f : (c.sizeClass == 1 ? 12.0f : 9.0f));
        // The dial centre has to fall on a whole pixel and the radius has to give a whole-numbered
        // width, or the integer knob rectangle and the float centre compared next would drift
        // apart.
        EXPECT_EQ (l.dialKnob.getWidth(), (int) (2 * l.discRadius));
        EXPECT_EQ (l.dialKnob.getCentre().toFloat(), l.dialCentre);

        for (int t = 0; t < 5; ++t)
            EXPECT_FALSE (l.chip (t).isEmpty()) << c.w << "x" << c.h << " toggle " << t;
    }

    // The worked example: the dial of the 600 x 300 hero face and its gain cell.
    const auto l = utilFaceLayout ({ 0, 0, 600, 300 }, true);
    // The left card ends at 252 and the right one starts at 288, so the gap is 36 pixels wide and
    // its middle, 270, is the dial's centre. The knob, 92 pixels wide, therefore overlaps both
    // cards.
    EXPECT_EQ (l.leftCard, juce::Rectangle<int> (12, 10, 240, 280));
    EXPECT_EQ (l.rightCard, juce::Rectangle<int> (288, 10, 300, 280));
    EXPECT_FLOAT_EQ (l.ringRadius, 77.0f);
    EXPECT_EQ (l.dialCentre, juce::Point<float> (270.0f, 10.0f + 77.0f + 37.0f));
    // The cell starts 14 pixels below the ring's lowest point (124 + 77 = 201), at 215, and the
    // caption follows 2 pixels under the cell, at 239. Both are centred on the dial: 216 + 108 / 2
    // and 208 + 124 / 2 are 270.
    EXPECT_EQ (l.gainCell, juce::Rectangle<int> (216, 124 + 77 + 14, 108, 22));
    EXPECT_EQ (l.gainCaption, juce::Rectangle<int> (208, 124 + 77 + 14 + 22 + 2, 124, 14));
    EXPECT_EQ (l.chipDc.getX(), l.chipMono.getX());
    EXPECT_LT (l.chipDc.getY(), l.chipInvertLeft.getY());
    EXPECT_LT (l.chipInvertRight.getY(), l.chipMono.getY());
    EXPECT_LT (l.meterInLeft.getX(), l.meterInRight.getX());
    // Compares a right edge with a left edge, so the input pair must end before the output pair
    // begins, not merely start before it.
    EXPECT_LT (l.meterInRight.getRight(), l.meterOutLeft.getX());

    // A layout off the origin is the same layout moved.
    const auto moved = utilFaceLayout ({ 40, 30, 600, 300 }, true);
    // Two rectangles stand in for the whole layout: one is the correlation row, the other the
    // lamp. An offset added twice or left out would show in either.
    EXPECT_EQ (moved.corrBar, l.corrBar.translated (40, 30));
    EXPECT_EQ (moved.lamp, l.lamp.translated (40, 30));
}

TEST_F (DawFaceMetersUtility, TooSmallBoundsGiveNothing)
{
    struct Case { int w, h; bool empty; };
    // 212 x 92 is the smallest size that still gets a layout, and one pixel less on either side
    // empties it. The last row shows that height cannot make up for missing width.
    const Case cases[] = { { 212, 92, false }, { 211, 92, true }, { 212, 91, true }, { 100, 300, true } };

    for (const auto& c : cases)
    {
        UtilityGraph face;
        face.setHero (true);
        face.setSize (c.w, c.h);
        // The deck is filled so that an empty slot list can only come from the bounds, not from a
        // face with nothing to seat.
        facekit::fillDeck (face, { "gain_db", "width" }, {}, {});
        const auto l = face.layout();
        EXPECT_EQ (l.dialKnob.isEmpty(), c.empty) << c.w << "x" << c.h;
        EXPECT_EQ (l.leftCard.isEmpty(), c.empty) << c.w << "x" << c.h;
        EXPECT_EQ (face.faceSlots().isEmpty(), c.empty) << c.w << "x" << c.h;
        EXPECT_EQ (face.tooltipAt (l.dialCentre.toInt()).isEmpty(), c.empty) << c.w << "x" << c.h;

        if (c.empty)
            EXPECT_TRUE (facekit::paintedTexts (face).empty());
    }
}

TEST_F (DawFaceMetersUtility, DeckSeatsOnTheDialAndTheColumns)
{
    UtilityGraph face;
    face.setHero (true);
    face.setSize (600, 300);
    // Five keys go in with only four captions. "mono" is a toggle and gets no seat, which leaves
    // four slots, and "bass_mono_hz" has no caption of its own, so its key in capitals is expected
    // in its place.
    facekit::fillDeck (face, { "gain_db", "width", "mono", "balance", "bass_mono_hz" }, { "GAIN", "WIDTH", "MONO", "BAL" },
                       [] (const juce::String& key) { return key == "gain_db" ? juce::String ("-3.5 dB") : juce::String ("1.0"); });
    const auto l = face.layout();
    const auto slots = face.faceSlots();
    // This has to stop the test rather than just record a failure, since the slots are indexed
    // right after it.
    ASSERT_EQ (slots.size(), 4);

    EXPECT_EQ (slots[0].key, "gain_db");
    EXPECT_EQ (slots[0].knobArea, l.dialKnob);
    // The dial's slot has only a knob area. Its number and caption have their own cells in the
    // layout, so a value or caption area here would place the same text twice.
    EXPECT_TRUE (slots[0].valueArea.isEmpty());
    EXPECT_TRUE (slots[0].captionArea.isEmpty());

    struct Seat { int slot; const char* key; const char* caption; juce::Rectangle<int> column; };
    const Seat seats[] = { { 1, "width", "WIDTH", l.widthColumn }, { 2, "balance", "BAL", l.balanceColumn },
                           { 3, "bass_mono_hz", "BASS_MONO_HZ", l.bassColumn } };

    for (const auto& s : seats)
    {
        // The expected seat is built with the same helper from the column, so this checks which
        // column and sizes each key is given, not the arithmetic inside the helper.
        const auto expected = devicegraphs::faceColumn (s.key, s.caption, s.column, 44, 14, 22);
        EXPECT_EQ (slots[s.slot].key, s.key);
        EXPECT_EQ (slots[s.slot].caption, s.caption);
        EXPECT_EQ (slots[s.slot].knobArea, expected.knobArea) << s.key;
        EXPECT_EQ (slots[s.slot].valueArea, expected.valueArea) << s.key;
        EXPECT_TRUE (s.column.contains (slots[s.slot].knobArea)) << s.key;
    }

    // The size class picks the column sizes.
    face.setSize (439, 220);
    const auto small = face.faceSlots();
    ASSERT_EQ (small.size(), 4);
    EXPECT_EQ (small[1].knobArea, devicegraphs::faceColumn ("width", "WIDTH", face.layout().widthColumn, 34, 10, 14).knobArea);

    // With the deck shown the gain cell reads the box's text; the face draws no toggle chips.
    face.setSize (600, 300);
    auto texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, "-3.5 dB"), nullptr);
    EXPECT_EQ (facekit::find (texts, "BASS MONO"), nullptr);
    // Without the deck the face falls back on its own drawing: the chips appear, and the gain cell
    // shows the face's gain, still 0 here, instead of the box's "-3.5 dB".
    face.deckOn = false;
    texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, "BASS MONO"), nullptr);
    // The two escaped bytes are the UTF-8 form of one character, the slashed O. They go through
    // CharPointer_UTF8 because a plain char literal would not be read as UTF-8.
    EXPECT_NE (facekit::find (texts, juce::String (juce::CharPointer_UTF8 ("\xc3\x98 L"))), nullptr);
    EXPECT_NE (facekit::find (texts, "+0.0 dB"), nullptr);
}

TEST_F (DawFaceMetersUtility, LevelsHoldsAndTheRing)
{
    UtilityGraph face;
    // The arguments are input left, input right, output left and output right, and the level and
    // hold arrays use the same order, so index 3 below is the right output.
    face.setLevels (-20.0f, -22.0f, -10.0f, -12.0f);
    EXPECT_FLOAT_EQ (face.heldDb[0], -20.0f);

    for (int i = 1; i <= 5; ++i)
    {
        face.setLevels (-40.0f, -40.0f, -40.0f, -40.0f);
        // A hold falls by 0.4 dB for each call, not by elapsed time: after five calls -20 has
        // become -22. The raw level drops to -40 at once. The tolerance allows for the rounding of
        // repeated float subtraction.
        EXPECT_NEAR (face.heldDb[0], -20.0f - 0.4f * i, 1e-4f);
        EXPECT_NEAR (face.heldDb[3], -12.0f - 0.4f * i, 1e-4f);
        EXPECT_FLOAT_EQ (face.levelsDb[0], -40.0f);
    }

    face.setLevels (-5.0f, -40.0f, -40.0f, -40.0f);
    EXPECT_FLOAT_EQ (face.heldDb[0], -5.0f);   // a rise is taken at once

    struct Case { float out; juce::uint32 colour; bool ring; };
    // The rows sit on the colour limits. Red needs a level above -3, so -3.0 itself is already
    // amber; likewise -6.0 is already green and -12.0 already pale. The ring vanishes between
    // -47.7 and -47.8.
    const Case cases[] = { { -2.9f, 0xffe5564e, true }, { -3.0f, 0xffe8913a, true }, { -6.0f, 0xff9fcb53, true },
                           { -12.0f, 0xffe8ecef, true }, { -47.7f, 0xffe8ecef, true }, { -47.8f, 0xffe8ecef, false },
                           { -60.0f, 0xffe8ecef, false } };

    for (const auto& c : cases)
    {
        UtilityGraph f;
        // The right output is 10 dB lower, so a ring that followed the quieter channel or the mean
        // would fail: at -2.9 they give -12.9 and -7.9, neither of which is red.
        f.setLevels (-10.0f, -10.0f, c.out, c.out - 10.0f);
        EXPECT_EQ (f.ringFraction() > 0.0f, c.ring) << c.out;

        if (c.ring)
            EXPECT_EQ (f.ringColour().getARGB(), c.colour) << c.out;
    }

    // Switched off: every level -120, the correlation +1 and the lamp out.
    UtilityGraph off;
    // Levels, holds and the phase warning are first set while the face is on, so that there is
    // something to clear. The setters then run again after the switch, and these second calls are
    // the ones whose results are checked.
    off.setLevels (-1.0f, -1.0f, -1.0f, -1.0f);
    off.setCorr (-0.5f);
    off.enabled = false;
    off.setLevels (-1.0f, -1.0f, -1.0f, -1.0f);
    off.setCorr (-0.5f);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (off.levelsDb[i], -120.0f);
        // The hold has to drop straight to -120. The usual fall of 0.4 dB a call would have left
        // it at -1.4 here.
        EXPECT_EQ (off.heldDb[i], -120.0f);
    }

    EXPECT_EQ (off.corr, 1.0f);
    EXPECT_FALSE (off.phaseWarn);
    EXPECT_EQ (off.phaseHoldTicks, 0);
    EXPECT_EQ (off.ringFraction(), 0.0f);
}

// The warning ends only when two conditions are met: the count of calls has run out, and a later
// reading is clearly positive. Without the second, a correlation hovering around zero would make
// the lamp flicker.
TEST_F (DawFaceMetersUtility, PhaseWarningHoldsThenNeedsAClearReading)
{
    UtilityGraph face;
    face.setCorr (-0.2f);
    EXPECT_TRUE (face.phaseWarn);
    EXPECT_EQ (face.phaseHoldTicks, 18);
    // The readings include 0.0, which must not restart the count: only the negative reading before
    // the loop set it to 18. High readings such as 1.0 do not shorten it either.
    const float later[] = { 0.9f, 1.0f, 0.0f, 0.5f, 0.3f, 0.95f };

    for (int i = 0; i < 18; ++i)
    {
        face.setCorr (later[i % 6]);
        EXPECT_TRUE (face.phaseWarn) << i;
        // The count goes from 17 on the first pass to 0 on the last, and the lamp is still lit at
        // 0.
        EXPECT_EQ (face.phaseHoldTicks, 17 - i);
    }

    // The count is used up, yet 0.05 is too close to zero to clear the warning, while 0.2 is
    // enough.
    face.setCorr (0.05f);
    EXPECT_TRUE (face.phaseWarn);
    face.setCorr (0.2f);
    EXPECT_FALSE (face.phaseWarn);

    // Readings outside -1 to +1 are clamped before they are stored, so the text shows the limit
    // and not -3.00.
    face.setCorr (-3.0f);
    EXPECT_EQ (face.corr, -1.0f);
    EXPECT_EQ (face.corrText(), minus + "1.00");
    face.setCorr (0.456f);
    EXPECT_EQ (face.corrText(), "+0.46");
}

TEST_F (DawFaceMetersUtility, TextsOfThePeakDifferenceAndGain)
{
    UtilityGraph face;
    face.setSize (600, 300);
    // The louder held input is -47 exactly, and the difference is shown only for an input above
    // that, hence the dash even though the output is much louder.
    face.setLevels (-50.0f, -47.0f, -10.0f, -12.0f);
    EXPECT_EQ (face.deltaText(), dash);
    EXPECT_NE (facekit::find (facekit::paintedTexts (face), dash), nullptr);

    struct DeltaCase { float levels[4]; juce::String text; };
    // Each difference is the louder output minus the louder input. In the first row that is -24.5
    // - (-18) = -6.5; in the second, -3 - (-8) = +5.0. The last row lies just above the input
    // limit.
    const DeltaCase deltas[] = { { { -20.0f, -18.0f, -24.5f, -30.0f }, minus + "6.5 dB" },
                                 { { -8.0f, -9.0f, -3.0f, -4.0f }, "+5.0 dB" },
                                 { { -46.9f, -80.0f, -40.0f, -40.0f }, "+6.9 dB" } };

    for (const auto& c : deltas)
    {
        // A new face for each row, because holds carry over: on a shared face the second row's -8
        // input would still be held at -8.4 in the third and hide its -46.9.
        UtilityGraph f;
        f.setLevels (c.levels[0], c.levels[1], c.levels[2], c.levels[3]);
        EXPECT_EQ (f.deltaText(), c.text);
    }

    // The held input falls 0.4 dB a call: -47.4 is not above -47.
    face.setLevels (-60.0f, -60.0f, -30.0f, -30.0f);
    EXPECT_EQ (face.deltaText(), dash);

    struct GainCase { double gain; juce::String text; };
    const GainCase gains[] = { { -6.0, minus + "6.0 dB" }, { 0.0, "+0.0 dB" }, { 12.26, "+12.3 dB" } };

    for (const auto& c : gains)
    {
        face.gainDb = c.gain;
        EXPECT_NE (facekit::find (facekit::paintedTexts (face), c.text), nullptr) << c.gain;
    }
}

TEST_F (DawFaceMetersUtility, PixelsOfTheKnobRingAndLamp)
{
    UtilityGraph face;
    face.setHero (true);
    face.setSize (600, 300);
    const auto l = face.layout();
    // The knob's upper half between the cards (the hero face's cards reach under the dial).
    const auto knob = l.dialKnob.reduced (3).withTop (l.dialKnob.getY()).withHeight (l.dialKnob.getHeight() / 2)
                          .getIntersection ({ l.leftCard.getRight(), 0, l.rightCard.getX() - l.leftCard.getRight(), 300 });
    const juce::Colour amber (0xffe8913a), red (0xffe5564e);

    struct KnobCase { double gain; bool amberArc; };
    // A cut draws the arc in amber and a boost in the accent colour. Each row checks both colours,
    // so an arc drawn in the wrong one fails twice.
    const KnobCase knobs[] = { { -6.0, true }, { 6.0, false } };

    for (const auto& c : knobs)
    {
        face.gainDb = c.gain;
        const auto shot = facekit::paint (face);
        EXPECT_EQ (facekit::pixelsNear (shot.image, knob, amber, 30) > 10, c.amberArc) << c.gain;
        EXPECT_EQ (facekit::pixelsNear (shot.image, knob, PelPalette::accent, 30) > 10, ! c.amberArc) << c.gain;
    }

    face.gainDb = 0.0;

    // The output ring: red above -3 dB; nothing of it below -47.8 dB.
    face.setLevels (-6.0f, -6.0f, -1.0f, -2.0f);
    auto shot = facekit::paint (face);
    EXPECT_GT (facekit::pixelsNear (shot.image, ringSpot (l), red, 20), 5);

    // A second face is needed because the first still holds its -1 dB output peak, which would
    // fall by only 0.4 dB on the next call. The wider colour tolerance makes the zero count
    // stricter.
    UtilityGraph quiet;
    quiet.setHero (true);
    quiet.setSize (600, 300);
    quiet.setLevels (-60.0f, -60.0f, -50.0f, -50.0f);
    EXPECT_EQ (facekit::pixelsNear (facekit::paint (quiet).image, ringSpot (l), red, 60), 0);

    // The lamp turns red while PHASE is lit.
    EXPECT_EQ (facekit::pixelsNear (shot.image, l.lamp, red, 40), 0);
    face.setCorr (-0.4f);
    shot = facekit::paint (face);
    EXPECT_GT (facekit::pixelsNear (shot.image, l.lamp, red, 40), l.lamp.getWidth() * l.lamp.getHeight() / 3);
    EXPECT_NE (facekit::find (shot.texts, "PHASE"), nullptr);

    // Switched off, the lamp is unlit whatever the correlation was.
    face.enabled = false;
    // The negative reading is sent again after switching off, and it must not light the lamp. The
    // checks rule out both red and accent, so the lamp is dark although the text reads "MONO
    // SAFE".
    face.setCorr (-0.4f);
    shot = facekit::paint (face);
    EXPECT_EQ (facekit::pixelsNear (shot.image, l.lamp, red, 40), 0);
    EXPECT_EQ (facekit::pixelsNear (shot.image, l.lamp, PelPalette::accent, 40), 0);
    EXPECT_NE (facekit::find (shot.texts, "MONO SAFE"), nullptr);
}

TEST_F (DawFaceMetersUtility, MouseAndTipsOnlyInHeroForm)
{
    UtilityGraph face;
    face.setSize (1200, 480);
    // Both flags are filled in by reference. They start as true so that the false expected next
    // must have been written by the call.
    bool self = true, children = true;
    face.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    const auto l = face.layout();
    EXPECT_TRUE (face.tooltipAt (l.lamp.getCentre()).isEmpty());

    face.setHero (true);
    face.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
    // The layout is taken again because the hero flag changes it; points from the earlier one
    // could miss their zones.
    const auto h = face.layout();

    EXPECT_EQ (face.tooltipAt (h.lamp.getCentre()),
               "Mono safe\nLit while the output survives a mono fold-down: its correlation over the last third of a second "
               "is at or above 0. It turns red and reads PHASE when the two channels are fighting - usually one polarity "
               "key, or the width pushed too far - and holds for half a second.");

    const auto c = h.dialCentre.toInt();
    struct Tip { juce::Point<int> at; const char* title; };
    // The line break after a title keeps "In" apart from "In to out", and the two Gain and two
    // Correlation tips are told apart by their first words. Two points lie just outside what is
    // drawn, 3 pixels left of and 11 above the input meter and 3 below the correlation bar, so the
    // zones must reach past the drawing.
    const Tip tips[] = {
        { h.meterInLeft.getCentre(), "In\n" },
        { h.meterOutRight.getCentre(), "Out\n" },
        { { h.meterInLeft.getX() - 3, h.meterInLeft.getY() - 11 }, "In\n" },
        { h.deltaCell.getCentre(), "In to out\n" },
        { c, "Gain\nThe trim, plus" },
        { c.translated (0, -(int) h.ringRadius), "Output ring\n" },
        { h.gainCell.getCentre(), "Gain\nThe trim in dB." },
        { h.scope.getCentre(), "Vectorscope\n" },
        { h.corrBar.getCentre().translated (0, h.corrBar.getHeight() / 2 + 3), "Correlation\nHow much" },
        { h.corrCell.getCentre(), "Correlation\nThe correlation as a number." },
    };

    for (const auto& t : tips)
        EXPECT_TRUE (face.tooltipAt (t.at).startsWith (t.title)) << t.title << " at " << t.at.toString() << ": "
                                                                 << face.tooltipAt (t.at);

    // The face gives no tip of its own over a toggle chip.
    EXPECT_TRUE (face.tooltipAt (h.chipMono.getCentre()).isEmpty());

    // The grid covers the whole face in 21 rows of 39 points, including gaps between zones, where
    // both calls must agree as well. The steps are coarse to keep the run short.
    for (int y = 0; y < 480; y += 23)
        for (int x = 0; x < 1200; x += 31)
            EXPECT_EQ (face.zoneTipAt ({ x, y }), face.tooltipAt ({ x, y }));

    // The component's own tip is the one at the mouse's current position, wherever that is during
    // the run, so no fixed text can be expected here.
    EXPECT_EQ (face.getTooltip(), face.tooltipAt (face.getMouseXYRelative()));
}
