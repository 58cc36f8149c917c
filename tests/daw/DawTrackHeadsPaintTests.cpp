// The header column's painting: row colours and inks, the widget state each paint writes,
// and what a painted image must show.
#include "tests/support/TrackHeadsPaintFixture.h"

#include "daw/agent/AgentGlow.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/StripPainters.h"

#include "engine/model/AudioTrack.h"

#include <functional>

namespace track_heads_paint_tests
{
    using namespace track_heads_paint;

    /** Counts the repaints that reach the component it is installed on. */
    struct RepaintCounter : public juce::CachedComponentImage
    {
        // The component takes ownership of this object, but count refers to a variable of the
        // test. The object must be uninstalled before that variable goes out of scope.
        explicit RepaintCounter (int& countToUse) : count (countToUse) {}
        void paint (juce::Graphics&) override {}
        // Returning true lets JUCE carry on with the repaint as usual, so counting does not
        // swallow it. Whole and partial repaints both count.
        bool invalidateAll() override                          { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}
        int& count;
    };

    // The tolerance applies to each channel by itself, and alpha is ignored.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Sums the differences of the three channels, giving 0 for equal colours and 765 between black
    // and white. Alpha does not count.
    int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    class DawTrackHeadsPaint : public HeadColumnTest
    {
    protected:
        void TearDown() override
        {
            // The clock and the glow registry outlast a test, and the glow test's clock refers to
            // a local variable. Both are cleared here so that the next test starts with neither.
            feedclock::set ({});
            agentglow::Registry::global().forgetScope (nullptr);
            HeadColumnTest::TearDown();
        }

        /** The column's own paint (no children), and its glow pass when asked. */
        juce::Image paintOnly (bool overChildren = false)
        {
            // A new, cleared image per call, so nothing of an earlier paint can show through in a
            // comparison.
            juce::Image image (juce::Image::ARGB, column->getWidth(), column->getHeight(), true);
            juce::Graphics g (image);
            column->paint (g);
            if (overChildren)
                column->paintOverChildren (g);
            return image;
        }

        /** The box of the pixels in an area that differ from the colour in the area's left column. */
        static juce::Rectangle<int> inkBox (const juce::Image& image, juce::Rectangle<int> area)
        {
            // x1 keeps -1 while no ink has been found, which the return line turns into an empty
            // box. The large starting values for x0 and y0 give way to the first pixel that
            // counts.
            int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                // The reference is taken anew on each row, so shading from top to bottom does not
                // count as ink. The area's left column must therefore be free of ink itself.
                const auto plain = image.getPixelAt (area.getX(), y);
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (distance (image.getPixelAt (x, y), plain) > 60)
                    {
                        x0 = std::min (x0, x); x1 = std::max (x1, x);
                        y0 = std::min (y0, y); y1 = std::max (y1, y);
                    }
            }
            // Both ends are inclusive, hence the + 1: ink from x = 4 to x = 9 is 9 - 4 + 1 = 6
            // pixels wide.
            return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        }
    };
}

using namespace track_heads_paint_tests;

TEST_F (DawTrackHeadsPaint, RowColoursInksAndTheWidgetStateAPaintWrites)
{
    // Dark ink goes on light colours and white ink on dark ones; the third pair shows that middle
    // grey still takes the dark ink.
    struct Ink { juce::uint32 on, ink; };
    for (auto& k : std::vector<Ink> { { 0xFFFFFFFF, 0xFF141618 }, { 0xFF202020, 0xFFFFFFFF }, { 0xFF808080, 0xFF141618 }, { 0xFF000000, 0xFFFFFFFF } })
        EXPECT_EQ (TrackHeadColumn::inkOn (juce::Colour (k.on)).getARGB(), k.ink) << juce::String::toHexString ((int) k.on);

    auto drums = addTrack ("bus:Drums", true);
    auto kick = addTrack ("Kick", false, 1);
    auto snare = addTrack ("Snare", false, 1);
    auto keys = addTrack ("bus:Keys", true);
    auto rhodes = addTrack ("Rhodes", false, 1);
    auto plain = addTrack ("Plain");
    auto off = addTrack ("Off");
    snare.track->setColour (juce::Colour (0xffd04a4a));
    keys.track->setColour (juce::Colour (0xff33aa55));
    off.track->setProcessing (false);
    auto& c = make ({ drums, kick, snare, keys, rhodes, plain, off }, { 60, 60, 60, 60, 60, 60, 60 });

    const auto drumsColour = PelPalette::trackColour (juce::String ("Drums").hashCode());
    // Drums has no colour set, so it gets one from its name without the "bus:" prefix. Kick takes
    // its group's colour, darkened; Snare has a colour of its own and keeps it. Rhodes follows the
    // green set on Keys in the same way as Kick. Off is not processing, so its colour is washed
    // out to a saturation of 0.15.
    const std::vector<juce::Colour> expected {
        drumsColour, drumsColour.darker (0.15f), juce::Colour (0xffd04a4a), juce::Colour (0xff33aa55),
        juce::Colour (0xff33aa55).darker (0.15f), plain.colour, off.colour.withSaturation (0.15f).withAlpha (1.0f),
    };
    for (int k = 0; k < (int) expected.size(); ++k)
        EXPECT_EQ (c.rowColour (k), expected[(size_t) k]) << k;
    EXPECT_NEAR (c.rowColour (6).getSaturation(), 0.15f, 0.01f);

    // One paint hands the colour to the widgets; a second paint of the same column repaints nothing.
    c.setVisible (true);
    // JUCE passes on repaints of visible components alone, so with a hidden column the counter
    // would stay at 0 and the second half of the test would prove nothing.
    int repaints = 0;
    c.setCachedComponentImage (new RepaintCounter (repaints));
    paintOnly();
    EXPECT_GT (repaints, 0);
    for (int k = 0; k < (int) expected.size(); ++k)
    {
        SCOPED_TRACE (k);
        auto& row = *c.rows[k];
        // The tint is read as a 64-bit number because an opaque ARGB value such as 0xffd04a4a does
        // not fit a signed 32-bit one.
        for (auto* cell : { (juce::Component*) &row.pan, (juce::Component*) &row.gain, (juce::Component*) &row.width })
            EXPECT_EQ ((juce::int64) cell->getProperties()["tint"], (juce::int64) expected[(size_t) k].getARGB());
        EXPECT_EQ (row.power.colour, expected[(size_t) k]);
        EXPECT_EQ (row.mute.colour, expected[(size_t) k]);
        const auto keyText = c.specs[k].isGroup ? PelPalette::text : inkOnStripSlab (expected[(size_t) k], 0.46f);
        EXPECT_EQ (row.findColour (juce::TextButton::textColourOffId), keyText);
    }

    // The second paint must find the values already in the widgets and leave them alone. If it set
    // them again, each paint would ask for another and the column would never come to rest.
    repaints = 0;
    paintOnly();
    EXPECT_EQ (repaints, 0) << "an unchanged column paints without scheduling another paint";
    // Takes the counter off while the variable it refers to still exists.
    c.setCachedComponentImage (nullptr);
}

TEST_F (DawTrackHeadsPaint, TheDropLineThePromptTheFooterAndTheGroupGutter)
{
    layout.lanesTop = 20;
    auto& c = make ({ addTrack ("Kick"), addTrack ("Snare"), addTrack ("Bass") }, { 120, 120, 120 });
    // Stacked from 20 in steps of 120, the third row spans 260 to 380, so y = 320 picks up Bass.
    // Dropping at 150, in the upper half of the second row, gives index 1.
    press ({ 60, 320 });
    drag ({ 60, 320 }, { 60, 150 });
    ASSERT_EQ (c.dropIndex, 1);
    auto image = paintOnly();
    // The line is two pixels thick and straddles the row's top edge: lineY and lineY + 1 are
    // accent, the pixel above is not.
    const int lineY = layout.top (1) - 1;
    EXPECT_EQ (image.getPixelAt (2, lineY), PelPalette::accent);
    EXPECT_EQ (image.getPixelAt (100, lineY + 1), PelPalette::accent);
    EXPECT_NE (image.getPixelAt (100, lineY - 1), PelPalette::accent);
    // Ends the drag, so that the later paints are free of the drop line.
    release ({ 60, 320 }, { 60, 150 });

    // Return rows and plain tracks only: no gutter, the cards reach width - 4.
    const int cardY = layout.top (0) + 60;
    EXPECT_NE (paintOnly().getPixelAt (c.getWidth() - 3, cardY), PelPalette::bg);
    // With a group in the column the cards give way on the right: the pixel 3 from the edge is
    // background, while the one 13 from the edge still belongs to the card.
    auto& grouped = make ({ addTrack ("bus:G", true), addTrack ("M", false, 1) }, { 120, 120 });
    EXPECT_EQ (paintOnly().getPixelAt (grouped.getWidth() - 3, layout.top (1) + 60), PelPalette::bg);
    EXPECT_NE (paintOnly().getPixelAt (grouped.getWidth() - 13, layout.top (1) + 60), PelPalette::bg);

    // An empty column: the prompt needs 100 px of lane area; the master row and footer remain.
    for (int bottom : { 99 + 20, 300 })
    {
        SCOPED_TRACE (bottom);
        // The lanes begin at 20, so a bottom of 119 leaves 99 px and no prompt, while 300 leaves
        // 280 px and shows it.
        layout.lanesBottom = bottom;
        make ({}, {});
        const auto empty = paintOnly();
        bool prompt = false;
        for (int y = layout.lanesTop; y < layout.lanesBottom; ++y)
            for (int x = 2; x < empty.getWidth(); ++x)
                prompt = prompt || empty.getPixelAt (x, y) != PelPalette::bg;
        EXPECT_EQ (prompt, bottom >= 120);
        EXPECT_NE (empty.getPixelAt (100, layout.lanesBottom + 30), PelPalette::bg) << "the master card";
        EXPECT_NE (empty.getPixelAt (100, column->footerTop() + 5), PelPalette::bg) << "the footer";
    }

    // A footer of 12 px or less stays empty; a narrow grid cell still leaves the fit buttons.
    layout.lanesBottom = 300;
    struct Footer { int height, width; bool drawn, grid; };
    for (auto& f : std::vector<Footer> { { 12, 200, false, false }, { 13, 200, true, false }, { 30, 200, true, true }, { 30, 80, true, false } })
    {
        SCOPED_TRACE (juce::String (f.height) + " " + juce::String (f.width));
        make ({ addTrack ("Kick") }, { 120 }, f.width);
        // The height under test is made by ending the column that many pixels below the footer's
        // top.
        column->setSize (f.width, column->footerTop() + f.height);
        const auto shot = paintOnly();
        const int F = column->footerTop();
        bool any = false;
        for (int y = F; y < shot.getHeight(); ++y)
            for (int x = 2; x < shot.getWidth(); ++x)
                any = any || shot.getPixelAt (x, y) != PelPalette::bg;
        EXPECT_EQ (any, f.drawn);
        // The grid cell and the fit buttons are probed from 30 px on; for the two lower footers it
        // is enough to know whether anything was drawn.
        if (f.height >= 30)
        {
            EXPECT_EQ (shot.getPixelAt (column->cornerCell().getCentreX(), column->cornerCell().getCentreY()) == PelPalette::lcd, f.grid);
            EXPECT_NE (shot.getPixelAt (column->fitWidthButton().getX() + 3, column->fitWidthButton().getCentreY()), PelPalette::panel);
            EXPECT_NE (shot.getPixelAt (column->fitHeightButton().getX() + 3, column->fitHeightButton().getCentreY()), PelPalette::panel);
        }
    }
}

TEST_F (DawTrackHeadsPaint, FoldTrianglesSendLabelsTheRenamedNameAndTheGlow)
{
    layout.foldedGroups = { "Drums" };
    auto& c = make ({ addTrack ("bus:Drums", true), addTrack ("Short"), addTrack ("Open") }, { 120, 24, 120 });
    auto image = paintOnly();

    // The fold zone: right-pointing 6 x 8 when folded, down-pointing 8 x 6 when open.
    struct Fold { int row; bool folded; };
    // Row 0 counts as folded because its group is in foldedGroups, row 1 because it is just 24 px
    // high. Row 2 is neither.
    for (auto& f : std::vector<Fold> { { 0, true }, { 1, true }, { 2, false } })
    {
        SCOPED_TRACE (f.row);
        const int W = std::max (c.getWidth() - 4 + c.groupInset(), 0);
        // The fold zone's middle works out at W - 18 + 2 + 9 = W - 7 across and half the name bar
        // down. The probe area reaches 8 and 7 px to either side, enough for both triangles.
        const int cx = W - 18 + 2 + 9, cy = layout.top (f.row) + 1 + c.nameBarHeight (f.row) / 2;
        const auto box = inkBox (image, { cx - 8, cy - 7, 16, 14 });
        ASSERT_FALSE (box.isEmpty());
        const int w = box.getWidth(), h = box.getHeight();
        // One extra pixel each way is allowed for smoothed edges. Width and height change places
        // between the two states, so the size alone tells them apart.
        EXPECT_TRUE (f.folded ? (w >= 6 && w <= 7 && h >= 8 && h <= 9) : (w >= 8 && w <= 9 && h >= 6 && h <= 7))
            << w << " x " << h;
    }

    // Send labels: "−∞" dimmed at -60 dB, the value in the return's colour at -6 dB.
    make ({ addTrack ("Lead") }, { 300 });
    column->setSendTargets ({ "return:Verb" }, { "A" });
    column->relayout();
    auto& knob = *column->rows[0]->sends[0];
    ASSERT_TRUE (knob.isVisible());
    // The knob's bounds are relative to its parent, while the image is in the column's
    // coordinates.
    const auto area = column->getLocalArea (knob.getParentComponent(), knob.getBounds());
    // The label is drawn by the column below the knob and may be wider than it, so the strip
    // reaches 16 px further on both sides.
    const auto labels = juce::Rectangle<int> (area.getX() - 16, area.getBottom() + 2, area.getWidth() + 32, 11);
    const auto returnColour = PelPalette::trackColour (juce::String ("return:Verb").hashCode());
    const auto count = [&] (const juce::Image& shot, const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        for (int y = labels.getY(); y < labels.getBottom(); ++y)
            for (int x = labels.getX(); x < labels.getRight(); ++x)
                n += test (shot.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    const auto coloured = [&] (juce::Colour px) { return near (px, returnColour, 40); };
    const auto grey = [&] (juce::Colour px) { return px.getSaturation() < 0.15f && px.getBrightness() > 0.35f; };
    knob.setValue (-60.0, juce::dontSendNotification);
    const auto silent = paintOnly();
    knob.setValue (-6.0, juce::dontSendNotification);
    const auto loud = paintOnly();
    // The two shots differ in the knob's value alone. The margin of 3 pixels keeps a few stray
    // edge pixels from passing as a label.
    EXPECT_GT (count (loud, coloured), count (silent, coloured) + 3) << "the value in the return's colour";
    EXPECT_GT (count (silent, grey), count (loud, grey) + 3) << "the silent value dimmed";

    // The name under inline rename is not drawn.
    const auto bar = column->nameBarRect (0).withTrimmedBottom (4);   // above the bar's base line
    // The name has to be seen first; otherwise an empty bar during the rename would prove nothing.
    EXPECT_FALSE (inkBox (paintOnly(), bar).isEmpty());
    ASSERT_TRUE (column->startRename ("Lead"));
    EXPECT_TRUE (inkBox (paintOnly(), bar).isEmpty());
    column->renameField.setVisible (false);

    // The glow: full 100 ms after a touch, gone at 1400 ms.
    juce::uint32 now = 1000000;
    feedclock::set ([&now] { return now; });
    make ({ addTrack ("Kick"), addTrack ("Bass") }, { 120, 120 });
    const auto plainShot = paintOnly (true);
    agentglow::Registry::global().touch ("track:Bass", nullptr);
    now += 100;
    const auto lit = paintOnly (true);
    // Probes just outside the second card, where a change between the shots comes from the glow.
    const int below = column->cardRect (1).getBottom() + 1;
    const auto before = plainShot.getPixelAt (100, below), glowPixel = lit.getPixelAt (100, below);
    const auto orange = juce::Colour (0xffe8913a);
    EXPECT_LT (distance (glowPixel, orange) + 40, distance (before, orange)) << "orange blended over what lies there";
    EXPECT_GT (glowPixel.getRed(), glowPixel.getBlue() + 20);
    // 100 + 1300 = 1400 ms after the touch. The pixel must equal the one before exactly, so not
    // even a faint rest of the glow may remain.
    now += 1300;
    EXPECT_EQ (paintOnly (true).getPixelAt (100, below), before);
}
