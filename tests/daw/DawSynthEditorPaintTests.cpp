/*
 * Checks what the synth editor draws, in two ways. The view's static helpers for curves, tags and
 * header areas are called directly, and their paths, fractions and texts are compared. Then the
 * whole view is painted into an image, which is searched for the colour of the traces. That search
 * allows a tolerance, since smoothed lines blend with what lies beneath them.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/instruments/SynthRoutes.h"
#include "daw/look/PelPalette.h"

using namespace instrument_editor_test;

namespace synth_editor_paint_test
{
    class DawSynthEditorPaint : public InstrumentEditorTest {};

    // Counts only the lineTo elements and not the opening move, so an open line through n points
    // gives n - 1.
    int synthPathSegments (const juce::Path& p)
    {
        int lines = 0;
        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo)
                ++lines;
        return lines;
    }

    /** Whether some pixel of the area is within `tolerance` of the colour in every channel. */
    bool synthHoldsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        // Clipping keeps getPixelAt inside the image; an area wholly outside becomes empty and
        // gives false.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // The channels are bytes that promote to int, so a difference can be negative
                // before abs is taken. Alpha is not compared.
                auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                    return true;
            }
        return false;
    }
}

using namespace synth_editor_paint_test;

TEST (DawSynthEditorPictures, CurvesAndTagsFollowTheirSettings)
{
    using V = VessomEditorView;
    const juce::Rectangle<float> screen (0, 0, 200, 40);

    struct Tag { int shape, voices; const char* text; };
    // The literals are split before the digit because a hex escape swallows every hex digit after
    // it: joined, the 3 would become part of the escape. A voice count above one adds the sign and
    // the number; with one voice the tag is the bare wave.
    for (auto c : { Tag { 0, 1, "OFF" }, Tag { 3, 3, "SAW \xc3\x97" "3" }, Tag { 3, 1, "SAW" }, Tag { 9, 1, "NSE" }, Tag { 5, 2, "NSE \xc3\x97" "2" } })
        EXPECT_EQ (V::oscTag (c.shape, c.voices), juce::String::fromUTF8 (c.text)) << c.shape;

    EXPECT_EQ (V::oscWavePath (0, 1, 0.5f, screen).toString(), V::oscWavePath (3, 1, 0.5f, screen).toString()) << "off draws a saw";
    // Pulse widths of 0.02 and 0.05 draw the same curve, so narrow pulses are held to a minimum,
    // while 0.3 still gives a curve of its own.
    EXPECT_EQ (V::oscWavePath (2, 1, 0.02f, screen).toString(), V::oscWavePath (2, 1, 0.05f, screen).toString());
    EXPECT_NE (V::oscWavePath (2, 1, 0.3f, screen).toString(), V::oscWavePath (2, 1, 0.05f, screen).toString());
    EXPECT_EQ (V::oscWavePath (5, 2, 0.5f, screen).toString(), V::oscWavePath (5, 2, 0.5f, screen).toString()) << "stable noise";
    // A curve has one segment for every two pixels, so 200 gives 100 and 5 gives 2; at a width of
    // 3, where halving would leave 1, there are still 2.
    EXPECT_EQ (synthPathSegments (V::oscWavePath (1, 1, 0.5f, { 0, 0, 5, 20 })), 2);
    EXPECT_EQ (synthPathSegments (V::filterPath (1, 12, 60.0f, 0.0f, { 0, 0, 3, 20 })), 2);
    EXPECT_EQ (synthPathSegments (V::oscWavePath (1, 1, 0.5f, screen)), 100);

    // The marker stops short of both edges: a cutoff of 135.07623 gives 0.98 and 0 gives 0.02.
    EXPECT_FLOAT_EQ (V::filterMarkerFraction (135.07623f), 0.98f);
    EXPECT_FLOAT_EQ (V::filterMarkerFraction (0.0f), 0.02f);
    // Fractions grow downwards from the top of the screen, so 0.04 is the peak and a value above
    // 0.5 is the curve falling away.
    EXPECT_FLOAT_EQ (V::filterFraction (1, 12, 100.0f, 0.0f), 0.04f) << "a resonant low-pass peaks at the top clamp";
    EXPECT_GT (V::filterFraction (1, 12, 100.0f, 0.3f), 0.5f) << "and falls after the cutoff";
    // For filter type 4 resonance has no effect: 100 and 0 agree at points on both sides of the
    // cutoff and at the cutoff itself.
    for (auto L : { -0.4f, -0.05f, 0.0f, 0.03f, 0.2f })
        EXPECT_FLOAT_EQ (V::filterFraction (4, 24, 100.0f, L), V::filterFraction (4, 24, 0.0f, L)) << L;
    EXPECT_FLOAT_EQ (V::filterFraction (0, 12, 100.0f, 0.0f), 0.35f);

    EXPECT_EQ (V::filterTag (9, 24), "NT 24");
    EXPECT_EQ (V::headerSubtitle(), juce::String::fromUTF8 ("4OSC \xc2\xb7 POLYSYNTH"));
    EXPECT_EQ (V::filterSubtitle(), juce::String::fromUTF8 ("CC74 \xe2\x86\x92 CUTOFF"));
    EXPECT_EQ (V::envTag(), juce::String::fromUTF8 ("A \xc2\xb7 D \xc2\xb7 S \xc2\xb7 R"));

    // The header's texts are placed by their widths in the view's own fonts.
    const juce::Rectangle<int> header (10, 10, 1220, 56);
    auto [title, subtitle] = V::headerTextAreas (header);
    auto titleWidth = V::headerTitleFont().getStringWidth ("VESSOM") + 10;
    EXPECT_EQ (title, juce::Rectangle<int> (10 + 26 + 12, 10, titleWidth, 56));
    EXPECT_EQ (subtitle, juce::Rectangle<int> (title.getRight(), 10, V::headerSubtitleFont().getStringWidth (V::headerSubtitle()) + 4, 56));
    auto [tightTitle, tightSubtitle] = V::headerTextAreas ({ 0, 0, 60, 56 });
    // The title begins 26 + 12 pixels in and another 12 stay free at the right, so a width of 60
    // leaves it 10 and the subtitle nothing.
    EXPECT_EQ (tightTitle.getWidth(), 60 - 24 - 26) << "a narrow header cuts the title";
    EXPECT_EQ (tightSubtitle.getWidth(), 0);

    juce::OwnedArray<V::Knob> none;
    EXPECT_TRUE (V::knobDeckCells (none, 0, -1, nullptr).isEmpty()) << "an empty group has no plate";
}

TEST_F (DawSynthEditorPaint, PaintsTheModulesWithTheirFixedColoursAndTexts)
{
    auto v = synthEditor();
    EXPECT_EQ (v->matrix.getNumRoutes(), (int) dawsession::synthModRoutes (*synth).size());
    EXPECT_EQ (VessomEditorView::matrixSubtitle (v->matrix.getNumRoutes()), "10 ROUTES");

    auto image = painted (*v);
    // The gap is 8 pixels wide, so 4 past the module's right edge is its middle, clear of both
    // borders.
    auto gapX = v->oscArea[0].getRight() + 4;
    EXPECT_EQ (v->oscArea[1].getX() - v->oscArea[0].getRight(), 8);
    EXPECT_EQ (image.getPixelAt (gapX, v->oscArea[0].getCentreY()), PelPalette::bg);

    // The lit oscillator draws its trace; an envelope with fewer than four knobs draws none.
    auto trace = PelPalette::accent.brighter (0.35f);
    EXPECT_TRUE (synthHoldsColour (image, v->oscScreen[0], trace, 24));
    EXPECT_TRUE (synthHoldsColour (image, v->filterEnvScreen, trace, 24));

    auto deck = VessomEditorView::knobDeckCells (v->osc[0].knobs, 0, 4, nullptr);
    EXPECT_FALSE (deck.isEmpty());
    EXPECT_TRUE (v->oscArea[0].contains (deck));

    // The trace was found above, so the envelope had its four knobs; one fewer must make the same
    // search fail. That also shows that the tolerance of 24 does not match the frame or the tag by
    // mistake.
    v->filterEnvKnobs.removeLast();
    auto without = painted (*v);
    EXPECT_FALSE (synthHoldsColour (without, v->filterEnvScreen, trace, 24)) << "frame, screen and tag only";
}
