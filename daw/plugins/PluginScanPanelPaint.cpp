// Painting of the plug-in scan window: captions, the sources box, the status strip, the
// table header and rows, and the source and folder lines.
#include "daw/plugins/PluginScanPanel.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"

namespace
{
    const juce::Colour quarantineRed { 0xffb07070 };

    juce::Font boldFont (float height)      { return juce::Font (height, juce::Font::bold); }
}

// Counts come from allRows rather than viewRows, so typing in the filter leaves them unchanged.
// For failures the larger of the two lists is taken, not their sum, so a file present in both is
// not counted twice: 2 in failedFiles and 5 blacklisted give "5 FAILED".
juce::String PluginScanPanel::countsText() const
{
    const auto quarantined = (int) std::count_if (allRows.begin(), allRows.end(), [] (const Row& r) { return r.quarantined; });
    const auto failed = juce::jmax (scan.failedFiles.size(), knownList.getBlacklistedFiles().size());
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

    juce::String text;
    text << (int) allRows.size() << " KNOWN";
    if (quarantined > 0)
        text << dot << quarantined << " QUARANTINED";
    if (failed > 0)
        text << dot << failed << " FAILED";
    return text;
}

void PluginScanPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);

    g.setColour (PelPalette::textFaint);
    g.setFont (boldFont (10.0f));
    g.drawText ("SOURCES", sourcesCaption, juce::Justification::bottomLeft);
    g.drawText ("PLUG-INS", pluginsCaption, juce::Justification::bottomLeft);

    const auto box = sourcesBox.toFloat();
    g.setColour (PelPalette::deck);
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The shadow line starts and ends 2 px in, matching the corner radius, so it does not stick
    // out past the rounded corners.
    g.drawLine (box.getX() + 2.0f, box.getY() + 0.8f, box.getRight() - 2.0f, box.getY() + 0.8f, 1.2f);
    g.setColour (PelPalette::border);
    // The half-pixel inset puts the 1 px stroke on whole pixels inside the box; on the bare edge
    // it would be smeared over two.
    g.drawRoundedRectangle (box.reduced (0.5f), 2.0f, 1.0f);

    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (10.0f));
    // The counts share pluginsCaption with the "PLUG-INS" title, one aligned right and the other
    // left.
    g.drawText (countsText(), pluginsCaption, juce::Justification::bottomRight);

    paintStatusStrip (g);
    paintTableHeader (g);

    // The panel draws this message itself. The list box is a child and paints afterwards, so the
    // text shows only where the list leaves its background see-through.
    if (viewRows.empty())
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (12.0f));
        g.drawText (emptyTableText(), pluginList.getBounds(), juce::Justification::centred);
    }
}

juce::String PluginScanPanel::emptyTableText() const
{
    if (! viewRows.empty())
        return {};

    // An empty view has two causes: nothing is known at all, or rows exist in allRows and the
    // filter hides them.
    return allRows.empty() ? juce::String::fromUTF8 ("No plug-ins scanned yet \xe2\x80\x94 choose sources and press Scan")
                           : juce::String ("No plug-ins match the filter");
}

juce::String PluginScanPanel::statusStripText() const
{
    if (! scan.isScanning())
        return scan.statusText.isEmpty() ? juce::String ("READY") : scan.statusText;

    juce::String file;
    {
        // The name is copied under scanLock because the scan may replace it while the strip
        // repaints. The lock covers just the copy; the trimming below works on the local string.
        const juce::ScopedLock sl (scan.scanLock);
        file = scan.currentFile;
    }
    // Shortens a path to its last part, so "/usr/lib/vst3/Foo.vst3" shows as "Foo.vst3". A name
    // without a slash stays whole.
    if (file.contains ("/"))
        file = file.fromLastOccurrenceOf ("/", false, false);

    return "SCANNING  " + file;
}

void PluginScanPanel::paintStatusStrip (juce::Graphics& g)
{
    hw::lcdWell (g, statusStrip.toFloat(), 2.5f, 0.5f);

    const auto inner = statusStrip.reduced (3);
    const auto textArea = inner.withTrimmedLeft (7);

    if (scan.isScanning())
    {
        // One clamped reading of the progress feeds both the bar and the percentage, so the two
        // agree within a repaint. At 0.25 and an inner width of 200 px the bar is 50 px wide and
        // the label reads "25%".
        const auto done = juce::jlimit (0.0f, 1.0f, scan.progress.load());
        g.setColour (PelPalette::accent.withAlpha (0.22f));
        g.fillRect (inner.withWidth (juce::roundToInt (done * (float) inner.getWidth())));

        hw::lcdValue (g, statusStripText(), textArea, 10.5f, false, juce::Justification::centredLeft, PelPalette::lcdText);
        hw::lcdValue (g, juce::String (juce::roundToInt (done * 100.0f)) + "%", inner.withTrimmedRight (7), 10.5f, true,
                      juce::Justification::centredRight, PelPalette::lcdText);
    }
    else
    {
        hw::lcdValue (g, statusStripText(), textArea, 10.5f, scan.statusText.isNotEmpty(),
                      juce::Justification::centredLeft, PelPalette::lcdText);
    }
}

void PluginScanPanel::paintTableHeader (juce::Graphics& g)
{
    g.setColour (PelPalette::grid.withAlpha (0.7f));
    g.fillRect (tableHeader.getX(), tableHeader.getBottom() - 1, tableHeader.getWidth(), 1);

    // Rows call the same columnWidths with their own width, so headings and cells line up as long
    // as the header and the list rows are equally wide.
    const auto widths = columnWidths (tableHeader.getWidth());
    const char* labels[] = { "NAME", "FORMAT", "MANUFACTURER" };
    int x = tableHeader.getX();
    g.setFont (boldFont (9.5f));

    for (int column = 0; column < 3; ++column)
    {
        auto area = juce::Rectangle<int> (x, tableHeader.getY(), widths[(size_t) column], tableHeader.getHeight());
        // x moves on by the full column width before the first column is inset, so the 10 px inset
        // shifts only "NAME" and not the columns after it. The rows start their names at the same
        // 10 px.
        x += widths[(size_t) column];

        if (column == 0)
            area.removeFromLeft (10);

        const bool hovered = hoverColumn == column;
        // The sorted column is one step brighter than the others, and hovering adds one more step.
        // A hovered unsorted column therefore has the colour of a resting sorted one; the triangle
        // tells them apart.
        g.setColour (column == sortColumn ? (hovered ? PelPalette::text : PelPalette::textDim)
                                          : (hovered ? PelPalette::textDim : PelPalette::textFaint));

        juce::String label (labels[column]);
        if (column == sortColumn)
            label << juce::String::fromUTF8 (sortAscending ? "  \xe2\x96\xb4" : "  \xe2\x96\xbe");

        g.drawText (label, area, juce::Justification::centredLeft);
    }
}

void PluginScanPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for a row past the end of the list, so the index is checked before
    // viewRows is read.
    if (! juce::isPositiveAndBelow (rowNumber, (int) viewRows.size()))
        return;

    const auto& row = viewRows[(size_t) rowNumber];

    if (selected)
    {
        g.fillAll (PelPalette::accent.withAlpha (0.16f));
        g.setColour (PelPalette::accent);
        g.fillRect (0, 0, 2, height);
    }
    else if (rowNumber == hoverRow)
    {
        g.fillAll (PelPalette::panelHi.withAlpha (0.55f));
    }

    const auto widths = columnWidths (width);
    const bool badge = row.quarantined || row.isNew;

    // Quarantine red wins over the selection colour, so a selected row still shows its state. The
    // badge follows the same priority: a row that is both quarantined and new says "QUARANTINED".
    g.setColour (row.quarantined ? quarantineRed : selected ? PelPalette::text : PelPalette::textDim);
    g.setFont (juce::Font (12.5f));
    // Room for the badge is taken off the name's width so that the two cannot overlap. With a 300
    // px column a badged name gets 300 - 10 - 78 - 4 = 208 px and ends at 218, while the badge
    // starts at 222. Very narrow columns are held at zero width.
    g.drawText (row.description.name, 10, 0, juce::jmax (0, widths[0] - 10 - (badge ? 78 : 0) - 4), height,
                juce::Justification::centredLeft, true);

    if (badge)
    {
        // In a column narrower than 78 px the badge shrinks to the column, which keeps its left
        // edge from going below 0.
        const int boxWidth = juce::jmin (78, widths[0]);
        g.setColour (row.quarantined ? quarantineRed : PelPalette::accent);
        g.setFont (boldFont (8.5f));
        g.drawText (row.quarantined ? "QUARANTINED" : "NEW", widths[0] - boxWidth, 0, boxWidth, height,
                    juce::Justification::centredRight, false);
    }

    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (11.0f));
    g.drawText (row.description.pluginFormatName, widths[0], 0, widths[1], height, juce::Justification::centredLeft, false);
    g.drawText (row.description.manufacturerName, widths[0] + widths[1], 0, juce::jmax (0, widths[2] - 8), height,
                juce::Justification::centredLeft, true);
}

void PluginScanPanel::SourceRow::paint (juce::Graphics& g)
{
    const float factor = isEnabled() ? 1.0f : 0.45f;
    const auto h = (float) getHeight();

    // Subtracting half of the 11 px lamp centres it vertically: a 24 px row puts its top at 6.5.
    hw::ledSquare (g, { 2.0f, h * 0.5f - 5.5f, 11.0f, 11.0f }, on, PelPalette::accent.withMultipliedAlpha (factor));

    auto area = getLocalBounds().withTrimmedLeft (24);
    g.setColour ((on ? PelPalette::text : PelPalette::textDim).withMultipliedAlpha (factor));
    g.setFont (boldFont (10.5f));
    g.drawText (title, area, juce::Justification::centredLeft, false);

    g.setColour (PelPalette::textFaint.withMultipliedAlpha (factor));
    g.setFont (juce::Font (10.0f));
    g.drawText (detail, area, juce::Justification::centredRight, true);
}

void PluginScanPanel::FolderRow::paint (juce::Graphics& g)
{
    const float factor = isEnabled() ? 1.0f : 0.45f;

    g.setColour (PelPalette::textDim.withMultipliedAlpha (factor));
    g.setFont (juce::Font (11.0f));
    // The path starts at 24 px, in line with the source titles, and stops 24 px before the right
    // edge. In a 300 px row it ends at 276 and the cross takes 278 to 300.
    g.drawText (path, 24, 0, juce::jmax (0, getWidth() - 48), getHeight(), juce::Justification::centredLeft, true);

    g.setColour ((removeHot ? quarantineRed : PelPalette::textFaint).withMultipliedAlpha (factor));
    g.setFont (boldFont (12.0f));
    g.drawText (juce::String::fromUTF8 ("\xc3\x97"), getWidth() - 22, 0, 22, getHeight(), juce::Justification::centred, false);
}
