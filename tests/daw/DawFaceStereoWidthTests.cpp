// The width device's face: its layout in the three size classes, the scope keys and what a
// small box lets through, the panel's texts and colours, the polar views' directions, the
// tips, the deck seats, the live samples and the lamp rule the device box runs every tick.
#include "daw/devices/faces/WidthGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace devicegraphs;

    class DawFaceStereoWidth : public qtest::TempHomeTest {};

    using WidthRect = juce::Rectangle<int>;

    /** How near a painted pixel is to a colour (largest channel difference). */
    int widthColourDistance (juce::Colour a, juce::Colour b)
    {
        // The unsigned channel bytes become int before the subtraction, so the difference can be
        // negative until abs is taken. Alpha plays no part.
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    /** The nearest a pixel around a point (3 x 3) comes to a colour. */
    int widthNearestMatch (const juce::Image& image, juce::Point<int> at, juce::Colour colour)
    {
        // 255 is the largest difference a channel can have, so any pixel read can only lower it.
        int best = 255;

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = juce::jmin (best, widthColourDistance (image.getPixelAt (at.x + dx, at.y + dy), colour));

        return best;
    }

    /** The owner's tick: the lamp rule on the correlation it read for the device's slot. */
    void widthOwnerTick (WidthGraph& face, float correlation)
    {
        // The correlation is stored first, because the rule reads it from the face and then
        // updates the lamp and its hold in place. The face never steps the lamp by itself in these
        // tests.
        face.corr = correlation;
        phaseLampStep (face.corr, face.phaseLit, face.phaseHold);
    }
}

TEST_F (DawFaceStereoWidth, LayoutsMatchTheWorkedExamples)
{
    // 440 x 220 is the smallest box that gets the middle class, so these numbers show the layout
    // at its tightest.
    const auto a = widthFaceLayout ({ 0, 0, 440, 220 }, false);
    EXPECT_EQ (a.sizeClass, 1);
    EXPECT_EQ (a.scope, WidthRect (8, 6, 246, 208));
    // The keys are 27 wide with gaps of 2: 18 + 27 + 2 = 47, and again to 76.
    const int keyX[] = { 18, 47, 76 };

    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (a.keys[(size_t) k], WidthRect (keyX[k], 13, 27, 18)) << k;
        // The panel is 170 wide. Less 8 on either side, 154 remain, which makes three columns of
        // 51. Head, bar and value share a column, and the 30 pixel bar starts 10 in, at 280 for
        // the first.
        EXPECT_EQ (a.heads[(size_t) k], WidthRect (270 + 51 * k, 12, 51, 18)) << k;
        EXPECT_EQ (a.bars[(size_t) k], WidthRect (280 + 51 * k, 36, 30, 146)) << k;
        EXPECT_EQ (a.values[(size_t) k], WidthRect (270 + 51 * k, 188, 51, 20)) << k;
    }

    // The mode text takes what the keys and the lamp leave: it starts 8 after the last key's end
    // at 103 and stops 6 before the lamp at 188.
    EXPECT_EQ (a.modeText, WidthRect (111, 12, 71, 20));
    EXPECT_EQ (a.lamp, WidthRect (188, 13, 56, 18));
    EXPECT_EQ (a.plot, WidthRect (18, 36, 226, 158));
    EXPECT_EQ (a.panel, WidthRect (262, 6, 170, 208));
    // The toggle starts at 270 + 2 x 51 = 372, the left edge of the third head, so that head's
    // text has to fit in what is left beside it.
    EXPECT_EQ (a.toggle, WidthRect (372, 13, 16, 16));
    // The labels sit right below the plot, 36 + 158 = 194, and line up with its left and right
    // edges.
    EXPECT_EQ (a.labelL, WidthRect (18, 194, 24, 14));
    EXPECT_EQ (a.labelR, WidthRect (220, 194, 24, 14));

    const auto b = widthFaceLayout ({ 0, 0, 600, 300 }, true);
    EXPECT_EQ (b.sizeClass, 2);
    EXPECT_EQ (b.scope, WidthRect (12, 10, 394, 280));

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (b.keys[(size_t) k], WidthRect (22 + 38 * k, 17, 36, 24)) << k;

    // The lamp is a fifth of the 374 pixels inside the scope, rounded down to 74, and ends with
    // the plot at 396.
    EXPECT_EQ (b.lamp, WidthRect (322, 17, 74, 24));
    EXPECT_EQ (b.plot, WidthRect (22, 46, 374, 220));
    EXPECT_EQ (b.toggle, WidthRect (526, 17, 22, 22));

    // The seat the box lays its stereoize toggle on, and a layout off the origin.
    WidthGraph face;
    face.setSize (440, 220);
    EXPECT_EQ (face.stereoizeSeat(), a.toggle);
    // The layout must carry the origin of its bounds into each part. A rectangle worked out from
    // zero would be right in the test above and wrong in a box that sits elsewhere.
    EXPECT_EQ (widthFaceLayout ({ 30, 40, 440, 220 }, false).plot, a.plot.translated (30, 40));
}

TEST_F (DawFaceStereoWidth, SizeClassesAtTheirEdges)
{
    struct Case { int w, h; bool hero; int sizeClass; };
    // The limits are 440 x 220 for class 1 and 560 wide for class 2, both included. Class 2 also
    // needs hero form: 560 pixels without it stay at class 1, and so does a hero box of 559.
    const Case cases[] = {
        { 439, 300, false, 0 }, { 440, 219, false, 0 }, { 440, 220, false, 1 }, { 440, 220, true, 1 },
        { 560, 220, true, 2 },  { 559, 220, true, 1 },  { 560, 220, false, 1 }, { 1200, 480, true, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (widthFaceLayout ({ 0, 0, c.w, c.h }, c.hero).sizeClass, c.sizeClass) << c.w << "x" << c.h;

    const auto small = widthFaceLayout ({ 0, 0, 439, 300 }, false);
    EXPECT_GE (small.panel.getWidth(), 132);
    EXPECT_EQ (small.scopeHead.getHeight(), 16);
    EXPECT_EQ (small.keys[0].getWidth(), 21);
    EXPECT_EQ (small.keys[0].getHeight(), 14);
    EXPECT_EQ (small.lamp.getWidth(), 57);   // 285 inside the scope's pads: a fifth of it
    EXPECT_EQ (widthFaceLayout ({ 0, 0, 300, 160 }, false).lamp.getWidth(), 56);   // under 280: 56

    // A head row with no room left squeezes the lamp to nothing, never below.
    const auto tiny = widthFaceLayout ({ 0, 0, 150, 60 }, false);
    EXPECT_GE (tiny.lamp.getWidth(), 0);
    EXPECT_GE (tiny.modeText.getWidth(), 0);
    EXPECT_LE (tiny.lamp.getWidth(), 56);
}

TEST_F (DawFaceStereoWidth, KeysPickTheViewAndSmallBoxesLetOtherClicksThrough)
{
    WidthGraph face;
    face.setSize (440, 220);
    std::vector<int> told;
    // Collects each view the face reports, so that repeated reports can be counted and not only
    // the last one seen.
    face.onScopeMode = [&] (int mode) { told.push_back (mode); };
    int zooms = 0;
    face.onZoom = [&] { ++zooms; };
    const auto l = face.layout();

    const auto repaints = facekit::countRepaints (face);
    const int base = *repaints;   // installing the counter repaints once
    // A new face shows view 0, so this click picks the view that is already on.
    facekit::click (face, l.keys[0].getCentre().toFloat());
    EXPECT_EQ (*repaints, base);   // the key already active: told again, no repaint
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told.back(), 0);

    facekit::click (face, l.keys[2].getCentre().toFloat());
    EXPECT_EQ (face.scopeMode, 2);
    // A real change of view costs exactly one repaint.
    EXPECT_EQ (*repaints, base + 1);
    EXPECT_EQ (told.back(), 2);
    // The counter sits in the face's cached image slot. Taking it out here ends the counting
    // before the hit tests.
    face.setCachedComponentImage (nullptr);

    // Not hero: only the keys take the mouse; a click or double-click elsewhere reaches the box.
    struct Probe { juce::Point<int> at; bool small, hero; };
    // The two flags are the answers of hitTest outside and in hero form. Only the key takes the
    // mouse in both.
    const Probe probes[] = {
        { l.keys[1].getCentre(), true, true }, { l.plot.getCentre(), false, true },
        { l.lamp.getCentre(), false, true },   { l.toggle.getCentre(), false, true },
        { l.panel.getCentre(), false, true },
    };

    for (const auto& p : probes)
    {
        // The hero flag can change without a new layout, because a box 440 wide is class 1 either
        // way and the points stay right.
        face.hero = false;
        EXPECT_EQ (face.hitTest (p.at.x, p.at.y), p.small) << p.at.toString();
        face.hero = true;
        EXPECT_EQ (face.hitTest (p.at.x, p.at.y), p.hero) << p.at.toString();
    }

    // In hero form a double-click outside the keys asks for the zoom; on a key it does not.
    face.hero = true;
    facekit::doubleClick (face, l.plot.getCentre().toFloat());
    EXPECT_EQ (zooms, 1);
    facekit::doubleClick (face, l.keys[1].getCentre().toFloat());
    // The count stays at 1, since a double-click on a key belongs to the key.
    EXPECT_EQ (zooms, 1);
    facekit::click (face, l.plot.getCentre().toFloat());
    EXPECT_EQ (told.size(), 2u);   // outside the keys a press does nothing
}

TEST_F (DawFaceStereoWidth, ControlsNameTheViewsAndSelectThem)
{
    WidthGraph face;
    face.setSize (440, 220);
    // Starting on the middle view shows that ", on" follows the state and is not fixed to the
    // first key.
    face.scopeMode = 1;
    std::vector<int> told;
    face.onScopeMode = [&] (int mode) { told.push_back (mode); };

    auto controls = face.faceControls();
    ASSERT_EQ (controls.size(), 3u);
    EXPECT_EQ (controls[0].name, "Scope view: polar sample");
    EXPECT_EQ (controls[1].name, "Scope view: polar level, on");
    EXPECT_EQ (controls[2].name, "Scope view: lissajous");

    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ (controls[k].area, face.layout().keys[k]);
        // The names already say everything about the keys, so the controls carry no help text.
        EXPECT_TRUE (controls[k].help.isEmpty());
    }

    // Pressing the control takes the same path as a click on the key: the view changes and the
    // owner is told once.
    controls[2].press();
    EXPECT_EQ (face.scopeMode, 2);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0], 2);
    // The list is asked for again because the names are made when it is built; the copy held above
    // still has the old ones.
    EXPECT_EQ (face.faceControls()[2].name, "Scope view: lissajous, on");
}

TEST_F (DawFaceStereoWidth, PanelTextsFollowTheValues)
{
    struct Case { double width; const char* text; };
    // The text is the distance from 1 in per cent, rounded: 1.004 is 0.4 and reads 0%, 1.02 reads
    // 2%, and 0.5 reads -50%. Zero has no sign, and positive values get no plus.
    const Case widths[] = { { 0.0, "-100%" }, { 1.0, "0%" }, { 2.0, "100%" }, { 1.004, "0%" }, { 1.02, "2%" }, { 1.5, "50%" }, { 0.5, "-50%" } };

    for (const auto& c : widths)
        EXPECT_EQ (WidthGraph::widthText (c.width), c.text) << c.width;

    WidthGraph face;
    face.setSize (440, 220);
    face.width = 0.0;
    // A reading outside the range of a correlation is limited when shown, so 1.3 appears as 1.00.
    face.corr = 1.3f;
    face.stereoizeMs = 12.5;
    auto texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, "-100%"), nullptr);
    EXPECT_NE (facekit::find (texts, "1.00"), nullptr);
    EXPECT_NE (facekit::find (texts, "12.5ms"), nullptr);
    EXPECT_NE (facekit::find (texts, "POLAR SAMPLE"), nullptr);
    EXPECT_NE (facekit::find (texts, "MONO SAFE"), nullptr);
    EXPECT_NE (facekit::find (texts, "L"), nullptr);
    EXPECT_NE (facekit::find (texts, "R"), nullptr);
    // The literal is split before the 1 on purpose. A hex escape takes every hex digit that
    // follows, so in one piece the 1 would become part of the last byte.
    EXPECT_NE (facekit::find (texts, juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1"))), nullptr);

    // The direction labels belong to the polar views, so the lissajous view has to drop both.
    face.scopeMode = 2;
    face.corr = -0.25f;
    texts = facekit::paintedTexts (face);
    EXPECT_EQ (facekit::find (texts, "L"), nullptr);
    EXPECT_EQ (facekit::find (texts, "R"), nullptr);
    EXPECT_NE (facekit::find (texts, "LISSAJOUS"), nullptr);
    EXPECT_NE (facekit::find (texts, "-0.25"), nullptr);

    // The third head reads STEREO wherever its room is narrower than STEREOIZE in the head font.
    struct Size { int w, h; bool hero; };
    const Size sizes[] = { { 439, 300, false }, { 440, 220, false }, { 600, 300, true }, { 1200, 480, true } };
    bool sawShort = false;

    for (const auto& s : sizes)
    {
        face.setSize (s.w, s.h);
        face.hero = s.hero;
        const auto l = face.layout();
        // The test measures with the face's own head font, which means the size per class, bold
        // and the extra spacing. If that font changes in the face, it has to change here as well,
        // or the expected word will be wrong.
        const float headSize = l.sizeClass == 0 ? 8.0f : (l.sizeClass == 2 ? 10.5f : 9.0f);
        juce::Font font (headSize, juce::Font::bold);
        font.setExtraKerningFactor (0.1f);
        // The room runs from 2 pixels after the toggle to the end of the head. At 440 x 220 that
        // is 423 - 388 - 2 = 33.
        const int room = l.heads[2].getRight() - l.toggle.getRight() - 2;
        const juce::String expected = room < (int) std::ceil (font.getStringWidthFloat ("STEREOIZE")) ? "STEREO" : "STEREOIZE";
        sawShort = sawShort || expected == "STEREO";
        texts = facekit::paintedTexts (face);
        EXPECT_NE (facekit::find (texts, expected), nullptr) << s.w << "x" << s.h;
        // One of the two words and never both, which also shows that the count compares whole
        // texts: STEREOIZE isn't counted as STEREO.
        EXPECT_EQ (facekit::count (texts, "STEREO") + facekit::count (texts, "STEREOIZE"), 1) << s.w << "x" << s.h;
    }

    EXPECT_TRUE (sawShort);   // the small class's 27-pixel room never holds the long head
}

TEST_F (DawFaceStereoWidth, StereoizeIsIdleUntilTheWidthPassesOne)
{
    WidthGraph face;
    face.setSize (440, 220);
    face.stereoize = true;
    face.stereoizeMs = 20.0;   // the fill runs the whole bar
    const auto l = face.layout();
    // Three quarters of the way down the third bar, at 397, 145 here. The fill runs the whole bar,
    // so this pixel shows the fill's colour.
    const auto probe = juce::Point<int> (l.bars[2].getCentreX(), l.bars[2].getY() + l.bars[2].getHeight() * 3 / 4);

    struct Case { double width; bool idle; juce::Colour colour; };
    // Exactly 1.0 still counts as idle, and 1.01 is enough to wake it. The last case goes back
    // below 1 to show that the state follows the width and doesn't stick.
    const Case cases[] = { { 1.0, true, PelPalette::textFaint }, { 1.01, false, juce::Colour (0xffe8913a) },
                           { 0.5, true, PelPalette::textFaint } };

    for (const auto& c : cases)
    {
        face.width = c.width;
        const auto painted = facekit::paint (face);
        EXPECT_EQ (facekit::find (painted.texts, "IDLE") != nullptr, c.idle) << c.width;
        // The fill is a flat colour, so a difference of 6 is enough here.
        EXPECT_LE (widthColourDistance (painted.image.getPixelAt (probe.x, probe.y), c.colour), 6) << c.width;
    }

    // Never IDLE in the small class, and never with stereoize off.
    face.width = 1.0;
    // Width 1.0 with stereoize on is the idle case from above, so only the size class can be what
    // hides the word.
    face.setSize (439, 300);
    EXPECT_EQ (facekit::find (facekit::paintedTexts (face), "IDLE"), nullptr);
    face.setSize (440, 220);
    face.stereoize = false;
    EXPECT_EQ (facekit::find (facekit::paintedTexts (face), "IDLE"), nullptr);
}

TEST_F (DawFaceStereoWidth, PolarDirectionsAndLevelBins)
{
    struct Case { float l, r; int bin; double angle; };
    // 45 degrees, the direction of a sample that sounds in one channel alone.
    const double q = juce::MathConstants<double>::pi / 4.0;
    // Angles run from -90 to +90 degrees, and the 31 bins spread over them: bin = (angle + 90) /
    // 180 x 30. Straight up gives 15, and the two ends give 0 and 30. Turning both signs of a mono
    // sample leaves it at 15, since directions below the horizontal fold up.
    const Case cases[] = {
        { 1.0f, 0.0f, 8, -q },   // left alone: -45 degrees, 7.5 rounds to the even 8
        { 0.0f, 1.0f, 22, q },   // right alone: +45 degrees, 22.5 rounds to the even 22
        { 0.7f, 0.7f, 15, 0.0 }, // mono, straight up
        { -0.7f, -0.7f, 15, 0.0 },
        { 0.5f, -0.5f, 0, -2.0 * q },  // anti-phase lies on the horizontal
        { -0.5f, 0.5f, 30, 2.0 * q },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (WidthGraph::levelBin (c.l, c.r), c.bin) << c.l << "," << c.r;
        EXPECT_NEAR (WidthGraph::sampleAngle (c.l, c.r), c.angle, 1e-6) << c.l << "," << c.r;
    }

    // A left-only output sample at full scale (level 0.707) sits on the left diagonal.
    WidthGraph face;
    face.setSize (440, 220);
    const float left[] = { 1.0f }, right[] = { 0.0f };
    face.setGonio (left, right, 1);
    const auto plot = face.layout().plot.toFloat();
    // This repeats the face's own geometry. In this box the plot is 226 x 158, so the radius is
    // the smaller of 109 and 154, and the centre of the fan is at 131, 193.
    const float radius = juce::jmin (plot.getWidth() / 2.0f - 4.0f, plot.getHeight() - 4.0f);
    const float cx = plot.getCentreX(), cy = plot.getBottom() - 1.0f;
    const auto along = [&] (float share, float sign)
    {
        // A level of 0.707 at 45 degrees moves 0.707 x 0.707 = 0.5 of the radius both sideways and
        // up. That is why a share of 0.5 finds the dot, at about 76, 138.
        return juce::Point<float> (cx + sign * share * radius, cy - share * radius).roundToInt();
    };
    const juce::Colour ink (0xffe8ecef);
    auto painted = facekit::paint (face);
    EXPECT_LE (widthNearestMatch (painted.image, along (0.5f, -1.0f), ink), 40);
    // The mirrored point must stay dark; ink there would mean that the channels are swapped.
    EXPECT_GT (widthNearestMatch (painted.image, along (0.5f, 1.0f), ink), 60);
    EXPECT_GT (widthNearestMatch (painted.image, along (0.25f, -1.0f), ink), 60);   // a dot, not a line

    // In the polar-level view it is a line from the centre in the direction of its bin (8).
    face.scopeMode = 1;
    painted = facekit::paint (face);
    // This turns the bin back into an angle: 8 / 30 x 2 - 1 = -0.467 of 90 degrees, which is -42.
    // The line is drawn along its bin and so misses the true -45 a little.
    const float binAngle = (8.0f / 30.0f * 2.0f - 1.0f) * juce::MathConstants<float>::halfPi;
    const auto onLine = [&] (float share)
    {
        // The line is as long as the sample's level, so a share counts along 0.707 of the radius,
        // about 77 pixels here.
        const float d = share * radius * std::sqrt (0.5f);
        return juce::Point<float> (cx + d * std::sin (binAngle), cy - d * std::cos (binAngle)).roundToInt();
    };
    EXPECT_LE (widthNearestMatch (painted.image, onLine (0.4f), ink), 60);
    // Two points far apart are both lit, which tells a line from the single dot of the other view.
    EXPECT_LE (widthNearestMatch (painted.image, onLine (0.8f), ink), 60);
    EXPECT_GT (widthNearestMatch (painted.image, along (0.25f, 1.0f), ink), 60);
}

TEST_F (DawFaceStereoWidth, TipsInEveryZoneHeroOrNot)
{
    WidthGraph face;
    face.setSize (440, 220);
    const auto l = face.layout();
    struct Case { juce::Point<int> at; const char* start; };
    // Each case gives the start of the tip for a point. An empty string means that the point must
    // have no tip at all.
    const Case cases[] = {
        { l.keys[2].getCentre(), "Scope: lissajous\nPolar sample: each sample a dot" },
        { l.toggle.getCentre(), "Stereoize on / off\nSwitches Stereoize in or out." },
        { l.lamp.getCentre(), "Mono safe / Phase\nRed (PHASE) while the output's correlation over the last third of a "
                              "second is below 0: the sound cancels there when the mix is folded to mono." },
        { l.plot.getCentre(), "Scope\nThe output, lit; the input, a faint ghost under it." },
        { l.bars[0].getCentre(), "Correlation\n+1 is mono, 0 two unrelated channels, -1 out of phase." },
        { l.bars[1].getCentre(), "Width\nThe side's level: -100 % is mono" },
        { l.values[2].getCentre(), "Stereoize\nAbove 0 % width" },
        { { 2, 2 }, "" },
    };

    for (const bool hero : { false, true })
    {
        face.hero = hero;

        for (const auto& c : cases)
        {
            const auto tip = face.tooltipAt (c.at);
            // Every text starts with an empty string, so the empty case needs its own check, or
            // any tip would pass it.
            EXPECT_TRUE (juce::String (c.start).isEmpty() ? tip.isEmpty() : tip.startsWith (c.start)) << tip;
            // The two ways to ask for a tip have to agree at each point, in hero form and outside
            // it.
            EXPECT_EQ (face.zoneTipAt (c.at), tip);
        }
    }

    EXPECT_EQ (face.tooltipAt (l.lamp.getCentre()),
               "Mono safe / Phase\nRed (PHASE) while the output's correlation over the last third of a second is below 0: "
               "the sound cancels there when the mix is folded to mono.");
}

TEST_F (DawFaceStereoWidth, DeckSeatsAndLiveParams)
{
    WidthGraph face;
    face.setSize (600, 300);
    face.hero = true;
    // The stereoize switch is in the deck but gets no seat, as it has its own toggle. It comes
    // first here to show that leaving it out doesn't shift the captions: WIDE still belongs to
    // width.
    facekit::fillDeck (face, { "stereoize", "width", "stereoize_ms" }, { "ON", "WIDE", "TIME" },
                       [] (const juce::String&) { return juce::String ("x"); });
    const auto slots = face.faceSlots();
    const auto l = face.layout();
    ASSERT_EQ (slots.size(), 2);
    EXPECT_EQ (slots[0].key, "width");
    EXPECT_EQ (slots[0].caption, "WIDE");
    // The bars serve as knob areas, so a drag on the width or time bar turns that parameter.
    EXPECT_EQ (slots[0].knobArea, l.bars[1]);
    EXPECT_EQ (slots[1].key, "stereoize_ms");
    EXPECT_EQ (slots[1].knobArea, l.bars[2]);

    for (const auto& s : slots)
    {
        // Only the knob area is given; the empty rectangles leave the deck no place for a value or
        // caption.
        EXPECT_TRUE (s.valueArea.isEmpty());
        EXPECT_TRUE (s.captionArea.isEmpty());
    }

    // A key may carry a prefix up to a dot, and the name after it decides. Plain names work too,
    // and a name the face doesn't show, such as mix, changes neither value.
    face.setLiveParam ("b2.stereoize_ms", 9.0);
    face.setLiveParam ("width", 1.5);
    face.setLiveParam ("mix", 0.2);
    EXPECT_EQ (face.stereoizeMs, 9.0);
    EXPECT_EQ (face.width, 1.5);
}

TEST_F (DawFaceStereoWidth, LampRuleHoldsPhaseAndClearsAboveOneTenth)
{
    WidthGraph face;
    face.setSize (440, 220);
    // Any reading below 0 lights the lamp at once, however small.
    widthOwnerTick (face, -0.01f);
    EXPECT_TRUE (face.phaseLit);

    // The hold lasts 18 ticks, even with readings that are well clear. The next tick is the first
    // that may turn the lamp off.
    for (int i = 0; i < 18; ++i)
    {
        widthOwnerTick (face, 0.5f);
        EXPECT_TRUE (face.phaseLit) << i;
    }

    widthOwnerTick (face, 0.5f);
    EXPECT_FALSE (face.phaseLit);

    // After the hold, 0.05 keeps the lamp red until a reading above 0.1.
    widthOwnerTick (face, -0.3f);

    // Thirty ticks are well past the hold of 18, so only the reading itself can be keeping the
    // lamp red.
    for (int i = 0; i < 30; ++i)
        widthOwnerTick (face, 0.05f);

    EXPECT_TRUE (face.phaseLit);
    EXPECT_NE (facekit::find (facekit::paintedTexts (face), "PHASE"), nullptr);
    // Exactly 0.1 isn't enough, since the reading has to be above it. The gap between 0 and 0.1
    // keeps the lamp from flickering when the correlation hovers around zero.
    widthOwnerTick (face, 0.1f);
    EXPECT_TRUE (face.phaseLit);
    widthOwnerTick (face, 0.11f);
    EXPECT_FALSE (face.phaseLit);
    EXPECT_NE (facekit::find (facekit::paintedTexts (face), "MONO SAFE"), nullptr);

    // Without a monitor slot the hold runs out and the lamp clears.
    widthOwnerTick (face, -0.5f);

    // With no reading to go by, the idle step only counts the hold down. It answers true for the
    // same 18 ticks and false on the one after.
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE (phaseLampIdle (face.phaseLit, face.phaseHold));

    EXPECT_FALSE (phaseLampIdle (face.phaseLit, face.phaseHold));
}

TEST_F (DawFaceStereoWidth, LampIsRedWhilePhaseAndAccentWhileMonoSafe)
{
    WidthGraph face;
    face.setSize (440, 220);
    const auto lamp = face.layout().lamp;
    // Near the corner, at 191, 15, the probe reads the lamp's fill and not its caption.
    const auto probe = juce::Point<int> (lamp.getX() + 3, lamp.getY() + 2);

    struct Case { bool lit, enabled; juce::Colour colour; };
    // In the last case the lamp is lit and the face is disabled, and the dark colour wins.
    const Case cases[] = { { true, true, juce::Colour (0xffe5564e) }, { false, true, PelPalette::accent },
                           { true, false, juce::Colour (0xff1a1e21) } };

    for (const auto& c : cases)
    {
        // The lamp's state is written directly, so this test checks the drawing apart from the
        // rule that sets it.
        face.phaseLit = c.lit;
        face.enabled = c.enabled;
        const auto pixel = facekit::paint (face).image.getPixelAt (probe.x, probe.y);
        EXPECT_LE (widthColourDistance (pixel, c.colour), 24) << c.lit << c.enabled << " " << pixel.toDisplayString (true);
    }
}

TEST_F (DawFaceStereoWidth, LiveSamplesAndTheirPeaks)
{
    WidthGraph face;
    face.setSize (440, 220);
    std::vector<float> left (3000), right (3000);

    // A ramp from 0 to 0.499 that starts again every 500 samples, with the right channel inverted.
    // A sample's value tells its position, which the checks below rely on.
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.001f * (float) (i % 500);
        right[i] = -left[i];
    }

    const auto repaints = facekit::countRepaints (face);
    const int base = *repaints;
    face.setGonio (left.data(), right.data(), 300);
    EXPECT_EQ (face.outCount, 256);
    // The peak tells which samples were kept: the first 256 end at 0.255, while the last 256 of
    // the 300 would have given 0.299.
    EXPECT_FLOAT_EQ (face.outPeak, 0.255f);
    EXPECT_EQ (*repaints, base + 1);

    // A quieter block lets the peak decay by 0.94 per call; a louder one takes its peak.
    const float quiet[] = { 0.1f, -0.05f };
    face.setGonio (quiet, quiet, 2);
    EXPECT_EQ (face.outCount, 2);
    // The block's own peak of 0.1 is below the decayed 0.2397, so the decayed one stands.
    EXPECT_FLOAT_EQ (face.outPeak, 0.255f * 0.94f);
    const float loud[] = { 0.0f, -0.9f };
    face.setGonio (loud, quiet, 2);
    // The loudest sample is negative, so the peak must be taken from absolute values.
    EXPECT_FLOAT_EQ (face.outPeak, 0.9f);
    face.setGonio (loud, quiet, 0);
    // An empty block clears the samples, and the peak still decays as for any other call, to
    // 0.846.
    EXPECT_EQ (face.outCount, 0);
    EXPECT_FLOAT_EQ (face.outPeak, 0.9f * 0.94f);

    // The input: every eighth sample of at most 2048, without a repaint of its own.
    const int before = *repaints;
    face.setInput (left.data(), right.data(), 3000, 48000.0);
    // 3000 samples are cut to 2048, and 2048 / 8 = 256, so entry 255 comes from sample 2040.
    EXPECT_EQ (face.inCount, 256);
    EXPECT_FLOAT_EQ (face.inL[1], left[8]);
    EXPECT_FLOAT_EQ (face.inR[255], right[2040]);
    // The ramp itself reaches 0.499, but the samples read are multiples of 8, and among those
    // 0.496 is the largest. A peak over all samples would fail here.
    EXPECT_FLOAT_EQ (face.inPeak, left[496]);   // the largest of the eighth samples
    face.setInput (left.data(), right.data(), 17, 48000.0);
    // Of 17 samples, those at 0, 8 and 16 are read, so a part step at the end still counts. Their
    // largest value is 0.016, and the peak therefore only decays.
    EXPECT_EQ (face.inCount, 3);
    EXPECT_FLOAT_EQ (face.inPeak, left[496] * 0.94f);
    face.setInput (left.data(), right.data(), 0, 48000.0);
    EXPECT_EQ (face.inCount, 0);
    // None of the three input calls repainted. The input is drawn with the next output block, so
    // each tick costs one repaint and not two.
    EXPECT_EQ (*repaints, before);
    face.setCachedComponentImage (nullptr);
}
