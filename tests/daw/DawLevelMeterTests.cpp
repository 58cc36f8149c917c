// The shared level-meter painter drawn into images in its six looks: empty columns, the
// peak at the top of the scale, the RMS held under the peak, the column geometry, the hold
// marker and the clip lamp.
#include "daw/look/PelPalette.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/MeterLook.h"

#include <gtest/gtest.h>

namespace
{
    using Style = meterlook::Style;
    const Style allLooks[] = { Style::phosphor, Style::solid, Style::blocks, Style::dots, Style::scan, Style::mono };

    // The defaults describe an empty meter: -120 dB lies under the -60 dB foot of the scale, a
    // hold of -1000 draws no marker and clip 0 no lamp. With pad 6 at both ends, 300 px leave 288
    // for the 66 dB from -60 to +6.
    struct Levels
    {
        float peakL = -120.0f, peakR = -120.0f, rmsL = -120.0f, rmsR = -120.0f, hold = -1000.0f;
        int clip = 0, gap = 0, pad = 6;
    };

    class DawLevelMeter : public ::testing::Test
    {
    protected:
        // The look is one shared value that meter() overwrites, so without this the last look
        // drawn would carry over into later tests.
        void TearDown() override  { meterlook::current() = saved; }

        // Selects the look globally and leaves it selected, then paints with a 2 px margin on each
        // side. Probes therefore add 2 to a column or row of the meter. The margin also keeps the
        // image at least 4 by 4 when w or h is 0.
        static juce::Image meter (Style look, int w, int h, const Levels& l)
        {
            meterlook::current() = look;
            juce::Image image (juce::Image::ARGB, w + 4, h + 4, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            drawLevelMeter (g, { 2, 2, w, h }, l.peakL, l.peakR, l.rmsL, l.rmsR, l.hold, juce::Colours::transparentBlack, l.clip,
                            l.gap, l.pad);
            return image;
        }

        // Walks only the bounds of a, so both images must have the same size. Colours must match
        // exactly.
        static bool same (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        }

        static juce::String lookName (Style s)  { return juce::String ((int) s); }

        Style saved = meterlook::current();
    };
}

TEST_F (DawLevelMeter, SixtyDecibelsDownLeavesTheColumnsEmpty)
{
    for (auto look : allLooks)
    {
        SCOPED_TRACE (lookName (look).toStdString());
        Levels floor;
        Levels atSixty;
        atSixty.peakL = atSixty.peakR = atSixty.rmsL = atSixty.rmsR = -60.0f;
        Levels loud;
        loud.peakL = loud.peakR = loud.rmsL = loud.rmsR = -20.0f;

        const auto empty = meter (look, 20, 300, floor);
        EXPECT_TRUE (same (empty, meter (look, 20, 300, atSixty))) << "-60 dB shows only what an empty meter shows";
        EXPECT_FALSE (same (empty, meter (look, 20, 300, loud))) << "-20 dB lights the columns";
    }

    // Only the unlit cells, dots or lines show in those looks; the ladders show the bare well.
    const auto lcd = PelPalette::lcd;
    const auto probeY = 2 + 294 - 40;
    struct Case { Style look; bool unlitShapes; };
    for (auto c : { Case { Style::phosphor, false }, Case { Style::solid, false }, Case { Style::mono, false },
                    Case { Style::blocks, true }, Case { Style::dots, true }, Case { Style::scan, true } })
    {
        const auto image = meter (c.look, 20, 300, {});
        bool differs = false;
        // Twelve rows are scanned because a single one may fall into the gap between two shapes;
        // one differing pixel is enough.
        for (int y = probeY; y < probeY + 12; ++y)
            differs = differs || image.getPixelAt (2 + 4, y) != lcd;
        EXPECT_EQ (differs, c.unlitShapes) << lookName (c.look);
    }
}

TEST_F (DawLevelMeter, SixDecibelsUpReachesTheTopAndTurnsRedAboveZero)
{
    Levels l;
    l.peakL = l.peakR = l.rmsL = l.rmsR = 6.0f;
    const auto image = meter (Style::phosphor, 20, 300, l);
    const int x = 2 + 4;   // inside the left column's shapes (x + 1 to x + c - 2)

    // Segments: tops at bottom - 4 - 6k; with the area at y 2, the bottom is 296.
    EXPECT_EQ (image.getPixelAt (x, 2 + 22), juce::Colour (levelmeter::red)) << "the segment centred at 22 (above 0 dB)";
    EXPECT_EQ (image.getPixelAt (x, 2 + 28), juce::Colour (levelmeter::red)) << "the segment centred at 28 (above 0 dB at 32.2)";
    // This segment covers rows 32 to 35, so its top edge starts just above the 0 dB line at 32.2.
    // The centre decides its colour, and 34 is below the line.
    EXPECT_NE (image.getPixelAt (x, 2 + 34), juce::Colour (levelmeter::red)) << "the segment centred at 34 lies below 0 dB";
    EXPECT_NE (image.getPixelAt (x, 2 + 6), PelPalette::lcd) << "the peak line at y + pad";
    EXPECT_EQ (image.getPixelAt (x, 2 + 4), PelPalette::lcd) << "nothing above the peak";
}

TEST_F (DawLevelMeter, AnRmsAboveThePeakIsDrawnAtThePeak)
{
    for (auto look : allLooks)
    {
        // The two differ only in RMS, 0 dB against -20 dB: an RMS drawn past its peak would light
        // cells above -20 dB and break the match.
        Levels held, plain;
        held.peakL = held.peakR = -20.0f;
        held.rmsL = held.rmsR = 0.0f;
        plain.peakL = plain.peakR = plain.rmsL = plain.rmsR = -20.0f;
        EXPECT_TRUE (same (meter (look, 20, 300, held), meter (look, 20, 300, plain))) << lookName (look);
    }
}

TEST_F (DawLevelMeter, TheColumnsShareTheWidth)
{
    // Both widths give columns 5 px wide with 3 px lit inside. At 11 the right column starts at 6
    // and lights 7 to 9; at 12 it starts at 7 and lights 8 to 10, so the spare pixel goes to the
    // middle.
    struct Case { int width; std::vector<int> lit; };
    const Case cases[] = { { 11, { 1, 2, 3, 7, 8, 9 } }, { 12, { 1, 2, 3, 8, 9, 10 } } };

    for (auto& c : cases)
    {
        Levels l;
        l.peakL = l.peakR = l.rmsL = l.rmsR = 0.0f;
        const auto image = meter (Style::phosphor, c.width, 300, l);
        const int y = 2 + 294 - 2;   // the middle of the lowest segment

        for (int x = 1; x < c.width - 1; ++x)   // inside the well's outline
        {
            // Checked both ways: a lit pixel outside the list fails as much as an unlit one in it.
            const bool lit = std::find (c.lit.begin(), c.lit.end(), x) != c.lit.end();
            EXPECT_EQ (image.getPixelAt (2 + x, y) != PelPalette::lcd, lit) << "width " << c.width << ", x " << x;
        }
    }
}

TEST_F (DawLevelMeter, TheHoldMarkerAndTheClipLamp)
{
    // The cases differ by one field at a time where it matters: marker and lamp share a hold of
    // +0.5 dB and differ only in clip, while always has clip 1 and no hold.
    Levels none, marker, lamp, always;
    none.hold = -100.0f;
    marker.hold = lamp.hold = 0.5f;
    lamp.clip = -1;
    always.clip = 1;

    const auto base = meter (Style::phosphor, 20, 300, {});
    EXPECT_TRUE (same (base, meter (Style::phosphor, 20, 300, none))) << "a hold of -100 dB draws no marker";

    // +0.5 dB on 300 px with pad 6: 294 - 60.5 / 66 * 288 = 30.
    const auto held = meter (Style::phosphor, 20, 300, marker);
    const auto red = juce::Colour (levelmeter::red);
    EXPECT_EQ (held.getPixelAt (2 + 10, 2 + 30), red);
    EXPECT_EQ (held.getPixelAt (2 + 10, 2 + 31), red);
    EXPECT_NE (held.getPixelAt (2 + 10, 2 + 32), red);
    EXPECT_NE (held.getPixelAt (2 + 10, 2 + 2), red) << "no clip lamp with clip 0";

    const auto lit = meter (Style::phosphor, 20, 300, lamp);
    for (int y : { 1, 2, 3 })
        EXPECT_EQ (lit.getPixelAt (2 + 10, 2 + y), red) << "clip lamp row " << y;
    EXPECT_EQ (meter (Style::phosphor, 20, 300, always).getPixelAt (2 + 10, 2 + 2), red) << "clip 1 always lights it";

    Levels below = lamp;
    below.hold = -3.0f;
    const auto quiet = meter (Style::phosphor, 20, 300, below);
    EXPECT_NE (quiet.getPixelAt (2 + 10, 2 + 2), red) << "clip -1 lights the lamp only above 0 dB";
    // The area's top, 2, is passed in, so the result is already an image row: 296 - 57 / 66 * 288
    // = 47.3, row 47.
    const int hy = juce::roundToInt (levelmeter::yOfLevel (-3.0f, 2, 300, 6));
    EXPECT_GT (quiet.getPixelAt (2 + 10, hy).getBrightness(), 0.8f) << "a hold below 0 dB is a white marker";
    // A strong red is bright as well, so the brightness check alone would not tell the two markers
    // apart.
    EXPECT_NE (quiet.getPixelAt (2 + 10, hy), red);
}

TEST_F (DawLevelMeter, AnUnknownLookPaintsThePhosphorLadder)
{
    Levels l;
    // Unequal peaks with the RMS below both make the columns differ, so more of the painter's
    // drawing is compared than equal levels would show.
    l.peakL = -10.0f;
    l.peakR = -3.0f;
    l.rmsL = l.rmsR = -18.0f;
    const auto phosphor = meter (Style::phosphor, 20, 300, l);
    EXPECT_TRUE (same (phosphor, meter ((Style) 9, 20, 300, l)));
    EXPECT_FALSE (same (phosphor, meter (Style::solid, 20, 300, l)));
}

TEST_F (DawLevelMeter, EveryLookPaintsAnySize)
{
    Levels l;
    // The levels bring in the red segments, a marker above 0 dB and, through clip -1, the lamp, so
    // each size meets all of these parts.
    l.peakL = 3.0f;
    l.peakR = -8.0f;
    l.rmsL = -12.0f;
    l.rmsR = -30.0f;
    l.hold = 2.0f;
    l.clip = -1;

    for (auto look : allLooks)
        for (int w : { 0, 1, 12, 300 })
            for (int h : { 0, 1, 12, 300 })
                for (int gap : { 0, 3 })
                {
                    l.gap = gap;
                    const auto image = meter (look, w, h, l);
                    EXPECT_TRUE (image.isValid());
                }
}
