/*
 * Drives the small controls of the two instrument editors one at a time: a test builds a widget,
 * gives it bounds and callbacks, sends it mouse events or paints it into an image, then reads back
 * callback counts, hit areas, state and pixels. Bounds come before events and painting, because
 * the hit areas follow from the widget's size. A click ends in a callback and the owner holds the
 * result, so the tests also check that the row's selection and the button's toggle state stay put
 * after a click.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/look/PelPalette.h"

#include <type_traits>

using namespace instrument_editor_test;

// The tests below reach the row, chip and power button through one editor's name or the other's.
// That covers both editors while the names mean the same type; a separate copy made for one editor
// stops the build here.
static_assert (std::is_same_v<VessomEditorView::Chip, ArpEditorView::Chip>, "one chip for both editors");
static_assert (std::is_same_v<VessomEditorView::SegRow, ArpEditorView::SegRow>, "one row for both editors");
static_assert (std::is_same_v<VessomEditorView::Power, ArpEditorView::Power>, "one power button for both editors");

namespace editor_widgets_test
{
    juce::Image paintedWidget (juce::Component& c)   { return painted (c); }

    // Any alpha above 0 counts, so even a faint antialiased edge makes this true. An image of no
    // size gives false.
    bool widgetAnyPixel (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    }

    // True when one pixel of the area matches on all three channels, each within the tolerance.
    // The alpha floor of 200 keeps faint, blended edge pixels from passing as the colour.
    bool widgetHoldsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        // Clipped to the image first; an area wholly outside becomes empty and the answer is
        // false.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - colour.getBlue()) <= tolerance && p.getAlpha() > 200)
                    return true;
            }
        return false;
    }
}

using namespace editor_widgets_test;

TEST (DawInstrumentEditorWidgets, StepperHalvesLimitsAndNarrowWidths)
{
    VessomEditorView::Stepper s;
    s.minimum = 1;
    s.maximum = 8;
    int value = 1, writes = 0;
    // The stepper holds no number of its own: it asks the reader and hands changes to the writer.
    // The test can therefore set value to 8 behind its back further down, and the next click has
    // to respect the maximum.
    s.reader = [&value] { return value; };
    s.writer = [&] (int v) { value = v; ++writes; };
    s.setBounds (0, 0, 112, 20);

    // The block of 62 px sits at the right end, so in 112 px it starts at x 50. This is the inside
    // of its minus half, one pixel in from the border. Finding textFaint here also shows that the
    // area lies on the image, which gives the missing textDim below its meaning.
    auto minus = juce::Rectangle<int> (112 - 62 + 1, 1, 15, 18);
    auto atMinimum = paintedWidget (s);
    EXPECT_FALSE (s.minusEnabled());
    EXPECT_TRUE (widgetHoldsNear (atMinimum, minus, PelPalette::textFaint, 6));
    EXPECT_FALSE (widgetHoldsNear (atMinimum, minus, PelPalette::textDim, 6));
    clickAt (s, minus.getCentre());
    EXPECT_EQ (writes, 0);
    clickAt (s, { 105, 10 });
    EXPECT_EQ (value, 2) << "one click moves by exactly one";

    value = 8;
    clickAt (s, { 105, 10 });
    EXPECT_EQ (writes, 1) << "no write past the maximum";

    // The halves are 17 px wide at each end of the block: at 112 px, x 50 to 66 is minus and 95 to
    // 111 plus. At 30 px they would overlap from x 13 on, and minus wins there, so 16 answers -1
    // and 17 answers 1.
    struct Hit { int width, x, half; };
    const Hit hits[] = { { 112, 50, -1 }, { 112, 66, -1 }, { 112, 67, 0 }, { 112, 95, 1 }, { 112, 111, 1 }, { 112, 20, 0 },
                         { 50, 0, -1 }, { 50, 16, -1 }, { 50, 17, 0 }, { 50, 33, 1 },
                         { 30, 15, -1 }, { 30, 16, -1 }, { 30, 17, 1 }, { 30, 29, 1 } };
    for (auto h : hits)
    {
        s.setSize (h.width, 20);
        EXPECT_EQ (s.halfAt ({ h.x, 10 }), h.half) << h.width << " @ " << h.x;
        EXPECT_EQ (s.blockWidth(), juce::jmin (h.width, 62));
    }
    // Two halves of 17 px need 34 px, more than the 30 there are, so the display between them
    // shrinks to nothing instead of getting a negative width.
    s.setSize (30, 20);
    EXPECT_EQ (s.lcdArea().getWidth(), 0.0f);
    EXPECT_EQ (s.halfAt ({ 5, 30 }), 0) << "outside";

    // Without a reader or writer the stepper must still answer: it shows 0 and offers neither
    // direction.
    VessomEditorView::Stepper bare;
    bare.setBounds (0, 0, 112, 20);
    EXPECT_EQ (bare.shownValue(), 0);
    EXPECT_FALSE (bare.minusEnabled());
    EXPECT_FALSE (bare.plusEnabled());
}

TEST (DawInstrumentEditorWidgets, RowsChipsAndCellsFireOnlyOnAReleaseInside)
{
    // The same row and chip serve both editors, so one table covers both.
    VessomEditorView::SegRow synthRow;
    ArpEditorView::SegRow arpRow { -1 };
    EXPECT_EQ (synthRow.selected, 0);
    EXPECT_EQ (arpRow.selected, -1);
    EXPECT_EQ (arpRow.fontSize, 9.0f);

    ArpEditorView::SegRow empty;
    empty.setBounds (0, 0, 90, 20);
    EXPECT_FALSE (widgetAnyPixel (paintedWidget (empty))) << "no labels, nothing drawn";

    // With a single label each x lands on segment 0, even -5 and 200 outside the row: the index is
    // clamped, not refused.
    ArpEditorView::SegRow one;
    one.labels = { "ONLY" };
    one.setBounds (0, 0, 90, 20);
    for (auto x : { -5, 0, 45, 89, 200 })
        EXPECT_EQ (one.segmentAt (x), 0) << x;

    VessomEditorView::SegRow row;
    row.labels = { "A", "B", "C" };
    row.tips = { "tip A", "", "tip C" };
    row.rowTip = "row";
    row.setBounds (0, 0, 90, 20);
    // An empty tip falls back to the row's tip, and so does hovering no segment (-1).
    struct Tip { int hovered; const char* tip; };
    for (auto t : { Tip { 0, "tip A" }, Tip { 1, "row" }, Tip { 2, "tip C" }, Tip { -1, "row" } })
    {
        row.hovered = t.hovered;
        EXPECT_EQ (row.getTooltip(), t.tip) << t.hovered;
    }

    int picked = -1, clicks = 0, steps = 0;
    row.onPick = [&picked] (int i) { picked = i; };
    VessomEditorView::Chip chip;
    chip.setBounds (0, 0, 60, 20);
    chip.onClick = [&clicks] { ++clicks; };
    ArpEditorView::CycleCell cell;
    cell.setBounds (0, 0, 96, 30);
    cell.onStep = [&steps] (int d) { steps += d; };

    // Each press starts inside and each release lands just outside: y 40 below a row of 20, x 70
    // past a chip of 60, y -3 above the cell. No callback may run.
    pressRelease (row, { 40, 10 }, { 40, 40 });
    pressRelease (chip, { 10, 10 }, { 70, 10 });
    pressRelease (cell, { 10, 10 }, { 10, -3 });
    EXPECT_EQ (picked, -1);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (steps, 0);

    // Three labels share 90 px, 30 each, so x 65 falls in segment 2. In the cell x 10 lies in the
    // left half and steps by -1.
    clickAt (row, { 65, 10 });
    clickAt (chip, { 30, 10 });
    clickAt (cell, { 10, 10 });
    EXPECT_EQ (picked, 2);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (steps, -1);
    EXPECT_EQ (row.selected, 0) << "the owner selects, not the row";
}

TEST (DawInstrumentEditorWidgets, ADisabledCellIsInertAndVeiled)
{
    ArpEditorView::CycleCell cell;
    cell.valueText = "C";
    cell.label = "KEY";
    cell.setBounds (0, 0, 96, 30);
    int steps = 0;
    cell.onStep = [&steps] (int d) { steps += d; };

    // x 80 lies in the right half of 96 px, so the hovered side is 1.
    cell.mouseMove (eventAt (cell, { 80, 10 }));
    EXPECT_EQ (cell.hoveredSide, 1);
    auto enabled = paintedWidget (cell);
    EXPECT_EQ (cell.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    cell.setEnabled (false);
    // The same move again: a disabled cell must drop the hover it had, not just ignore new ones.
    cell.mouseMove (eventAt (cell, { 80, 10 }));
    EXPECT_EQ (cell.hoveredSide, 0);
    clickAt (cell, { 80, 10 });
    EXPECT_EQ (steps, 0);
    EXPECT_EQ (cell.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    auto veiled = paintedWidget (cell);
    // Pixel (4, 4) lies in the left half, away from the side hovered in the first picture.
    auto before = enabled.getPixelAt (4, 4), after = veiled.getPixelAt (4, 4);
    EXPECT_GT (after.getAlpha(), before.getAlpha()) << "the veil lies over the cell";
    auto lcd = PelPalette::lcd;
    EXPECT_LE (std::abs (after.getRed() - lcd.getRed()), 8);
    EXPECT_LE (std::abs (after.getGreen() - lcd.getGreen()), 8);

    // At 10 px high no room is left for the value, and its area has to stop at height 0.
    cell.setSize (96, 10);
    EXPECT_EQ (cell.valueArea().getHeight(), 0);
}

TEST (DawInstrumentEditorWidgets, APowerButtonDoesNotFlipItself)
{
    ArpEditorView::Power power;
    EXPECT_FALSE (power.getClickingTogglesState());
    EXPECT_EQ (power.getTooltip(), "Device on / off");
    int clicks = 0;
    // The click must reach the owner while the toggle state stays as it was. If the button flipped
    // itself, it could show a state the device does not have.
    power.onClick = [&clicks] { ++clicks; };
    clickButton (power);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (power.getToggleState());
}
