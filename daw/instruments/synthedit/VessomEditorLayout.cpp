/*
 * Turns the boxes computed by resized() into bounds for the widgets and screens inside each
 * module. VessomModuleBox supplies the shared margins, title band and content height, and
 * vessomKnobRow spreads knobs over equal columns. Knob rows are generally reserved first or
 * clamped to the space left, so a shrinking box squeezes its screen and finally reaches zero
 * sizes, not negative ones. The methods read the area members, so those must be set before they
 * run.
 */
#include "VessomEditorView.h"

namespace
{
    /** The common measures of a module box. */
    struct VessomModuleBox
    {
        explicit VessomModuleBox (juce::Rectangle<int> b)
            : box (b), inner (juce::jmax (b.getWidth() - 16, 0)), avail (juce::jmax (b.getHeight() - 12, 0)),
              band (juce::jmin (avail, 21)), left (b.getX() + 8), top (b.getY() + band + 6), height (avail - band)
        {
        }

        juce::Rectangle<int> box;
        // The declaration order matters: members initialise in this order, and band needs avail,
        // while top and height need band. A box 268 high gives avail 256, band 21 and height 235.
        int inner, avail, band, left, top, height;

        /** A widget of the title band at x, centred on its slot shrunk to the box. */
        juce::Rectangle<int> bandSlot (int x, int w, int h) const
        {
            // The slot is cut 10 pixels short of the right edge, but the widget keeps its full
            // size. A slot that is too narrow therefore shifts the widget left by half the missing
            // width.
            auto slotWidth = juce::jmax (juce::jmin (box.getRight() - 10 - x, w), 0);
            return juce::Rectangle<int> (x, box.getY() + 3, slotWidth, h).withSizeKeepingCentre (w, h);
        }
    };

    /** Knobs as squares of size min(space, 70) − 28, centred in equal columns of a row. */
    void vessomKnobRow (const juce::OwnedArray<VessomEditorView::Knob>& knobs, int first, int count, int left, int width,
                        int rowTop, int rowHeight, int space)
    {
        auto sizeBase = juce::jmin (space, 70);
        auto size = juce::jmax (sizeBase - 28, 0);
        // Avoids a division by zero for an empty row.
        auto columns = juce::jmax (count, 1);
        auto columnWidth = width / columns;
        // The knob is centred as part of a block 26 pixels taller than itself, so it sits above
        // the middle. A row of 76 with ample space gives size 42 at an offset of 4.
        auto y = rowTop + (rowHeight - sizeBase + 2) / 2;

        for (int k = 0; k < count && first + k < knobs.size(); ++k)
            knobs[first + k]->slider.setBounds (left + columnWidth * k + (columnWidth - size) / 2, y, size, size);
    }
}

void VessomEditorView::placePower (Power& button, juce::Rectangle<int> box)
{
    VessomModuleBox m (box);
    button.setBounds (m.bandSlot (box.getX() + 10, 18, 18));
}

void VessomEditorView::layoutOsc (int i)
{
    auto& ui = osc[(size_t) i];
    VessomModuleBox m (oscArea[(size_t) i]);
    placePower (ui.power, m.box);
    ui.unison.setBounds (m.bandSlot (m.box.getRight() - 102, 92, 18));

    auto y = m.top, rest = m.height;
    // Hands out height from the top: returns the current y, then advances by h, clamped to what
    // remains. Once the box is used up, later parts get no height.
    auto take = [&] (int h) { auto got = juce::jlimit (0, juce::jmax (rest, 0), h); auto at = y; y += got; rest -= got; return at; };

    auto screenH = juce::jmin (juce::jmax (rest, 0), 56);
    oscScreen[(size_t) i] = { m.left, take (screenH), m.inner, screenH };
    take (4);
    auto waveH = juce::jmin (juce::jmax (rest, 0), 14);
    ui.wave.setBounds (m.left, take (waveH), m.inner, waveH);
    take (5);

    auto h1 = juce::jmin (juce::jmax (rest, 0), 76);
    // Read before take() reduces rest, because the knob size depends on the space available ahead
    // of the row. At height 235 the two rows see 156 and 77, so both get 42 pixel knobs.
    auto space1 = juce::jmax (rest, 0);
    vessomKnobRow (ui.knobs, 0, 4, m.left, m.inner, take (h1), h1, space1);
    take (3);
    auto h2 = juce::jmin (juce::jmax (rest, 0), 76);
    auto space2 = juce::jmax (rest, 0);
    vessomKnobRow (ui.knobs, 4, 3, m.left, m.inner, take (h2), h2, space2);
}

void VessomEditorView::layoutFilter()
{
    VessomModuleBox m (filterArea);
    placePower (filterPower, m.box);

    // The knob area is fixed to the bottom and the screen gets what is left. A height of 179 gives
    // 88 for knobs, 14 for the selectors, 68 for the screen and gaps of 4 and 5.
    auto areaH = juce::jmax (juce::jmin (m.height, 88), 0);
    auto areaTop = m.top + m.height - areaH;
    auto above = juce::jmax (m.height - areaH, 0);
    auto rowsH = juce::jmin (above, 14);
    auto screenSpace = juce::jmax (above - rowsH - 5, 0);
    auto screenH = juce::jmax (screenSpace - 4, 0);
    filterScreen = { m.left, m.top, m.inner, screenH };

    auto rowsY = m.top + screenH + juce::jmin (4, screenSpace);
    auto typeW = m.inner * 58 / 100;
    auto gap = juce::jmin (10, m.inner - typeW);
    filterType.setBounds (m.left, rowsY, typeW, rowsH);
    filterSlope.setBounds (m.left + typeW + gap, rowsY, juce::jmax (m.inner - typeW - gap, 0), rowsH);

    auto firstColumn = m.inner * 24 / 100;
    if (filterKnobs.size() > 0)
        filterKnobs[0]->slider.setBounds (m.left + (firstColumn - 54) / 2, areaTop + (areaH - 80) / 2, 54, 54);

    // The first knob has its own wider column; the four equal columns hold knobs 1 to 4.
    auto columnWidth = (m.inner - firstColumn) / 4;
    for (int k = 1; k < filterKnobs.size(); ++k)
        filterKnobs[k]->slider.setBounds (m.left + firstColumn + columnWidth * (k - 1) + (columnWidth - 42) / 2,
                                          areaTop + (areaH - 68) / 2, 42, 42);
}

void VessomEditorView::layoutEnv (juce::OwnedArray<Knob>& knobs, juce::Rectangle<int> box)
{
    VessomModuleBox m (box);
    // The array's address tells which envelope this is, so callers must pass the member itself. It
    // selects the screen to set, and only the filter envelope has a power button.
    auto isFilter = &knobs == &filterEnvKnobs;
    if (isFilter)
        placePower (filterEnvPower, box);

    auto rowH = juce::jmax (juce::jmin (m.height, 76), 0);
    auto rowTop = m.top + m.height - rowH;
    auto above = m.height - rowH;
    juce::Rectangle<int> screen (m.left, m.top, m.inner, above < 6 ? 0 : above - 5);
    (isFilter ? filterEnvScreen : ampEnvScreen) = screen;

    vessomKnobRow (knobs, 0, knobs.size(), m.left, m.inner, rowTop, rowH, juce::jmax (m.height, 0));
}

void VessomEditorView::layoutLfo (int i)
{
    auto& ui = lfo[(size_t) i];
    VessomModuleBox m (lfoArea[(size_t) i]);
    placePower (ui.power, m.box);
    ui.sync.setBounds (m.bandSlot (m.box.getRight() - 56, 46, 17));

    auto rowH = juce::jmax (juce::jmin (m.height, 76), 0);
    auto rowTop = m.top + m.height - rowH;
    // At height 161 the row takes 76 and a gap 4, leaving 81: 60 for the screen, a gap of 6 and 15
    // for the shape selector.
    auto above = juce::jmax (m.height - rowH - 4, 0);
    auto shapeH = juce::jmin (above, 15);
    ui.shape.setBounds (m.left, m.top + above - shapeH, m.inner, shapeH);
    lfoScreen[(size_t) i] = { m.left, m.top, m.inner, juce::jmax (above - shapeH - 6, 0) };

    vessomKnobRow (ui.knobs, 0, ui.knobs.size(), m.left, m.inner, rowTop, rowH, juce::jmax (m.height, 0));
    // An empty cell switches off the click and tooltip in mouseUp() and getTooltip(), so no stale
    // hit area survives a new layout.
    ui.beatCell = {};
}

void VessomEditorView::layoutFx()
{
    for (int j = 0; j < 4; ++j)
    {
        VessomModuleBox m (fxArea[(size_t) j]);
        placePower (fx[(size_t) j].power, m.box);

        juce::Array<juce::Slider*> sliders;
        // The delay time slider lives outside the knobs array, so it is added first to take the
        // leftmost column and count towards the column width.
        if (j == 2)
            sliders.add (&delayTime.slider);
        for (auto* k : fx[(size_t) j].knobs)
            sliders.add (&k->slider);

        auto row = m.avail < 19 ? 0 : juce::jmin (m.avail - 19, 76);
        // Centres a 68 pixel block in the bottom row. A box 112 high has avail 100 and row 76,
        // which puts the knobs 34 below its top.
        auto y = m.box.getY() + m.avail - row + 6 + (row - 68) / 2;
        auto columnWidth = m.inner / juce::jmax (sliders.size(), 1);

        for (int k = 0; k < sliders.size(); ++k)
            sliders[k]->setBounds (m.left + columnWidth * k + (columnWidth - 42) / 2, y, 42, 42);
    }
}
