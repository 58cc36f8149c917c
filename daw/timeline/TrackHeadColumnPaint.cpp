// The header column's painting in its plain form: the row cards with their colour and name,
// the master row, the footer and the add-track prompt of an empty column.
#include "daw/timeline/TrackHeadColumn.h"

#include "daw/look/PelPalette.h"

void TrackHeadColumn::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);

    const auto paintRow = [&] (int i)
    {
        const auto card = cardRect (i);

        if (card.isEmpty())
            return;

        const auto& spec = specs.getReference (i);
        g.setColour (PelPalette::panel);
        g.fillRoundedRectangle (card.toFloat(), 4.0f);
        g.setColour (spec.colour);
        g.fillRect (card.withWidth (4).reduced (0, 2));

        const auto bar = nameBarRect (i).withHeight (std::min (card.getHeight(), 19));

        if (renamingId != spec.id && ! bar.isEmpty())
        {
            g.setColour (PelPalette::text);
            g.setFont (juce::Font (spec.isGroup ? 10.5f : 11.5f, juce::Font::bold));
            g.drawText (spec.name, bar, juce::Justification::centredLeft, true);
        }

        const auto meter = meterRectFor (i);

        if (! meter.isEmpty() && i < rows.size())
        {
            g.setColour (PelPalette::lcd);
            g.fillRect (meter);
            const float level = juce::jlimit (0.0f, 1.0f, (std::max (rows[i]->peakL, rows[i]->peakR) + 60.0f) / 60.0f);
            g.setColour (PelPalette::accent);
            g.fillRect (meter.withTrimmedTop (juce::roundToInt ((float) meter.getHeight() * (1.0f - level))));
        }
    };

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (scrollArea.getBounds());

        for (int i = 0; i < specs.size() && i < layout.firstPinned(); ++i)
            paintRow (i);
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (pinnedArea.getBounds());

        for (int i = layout.firstPinned(); i < specs.size(); ++i)
            paintRow (i);
    }

    // The master row.
    const juce::Rectangle<int> master { 2, layout.lanesBottom + 1, std::max (getWidth() - 4, 0), std::max (layout.masterHeight - 5, 0) };
    g.setColour (PelPalette::panelHi);
    g.fillRoundedRectangle (master.toFloat(), 4.0f);
    g.setColour (PelPalette::text);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText ("Master", master.withTrimmedLeft (26).withHeight (std::min (master.getHeight(), 19)), juce::Justification::centredLeft, true);

    // The footer.
    if (footerCellSize() > 0)
    {
        g.setColour (PelPalette::deck);
        g.fillRoundedRectangle (cornerCell().toFloat(), 3.0f);
        g.fillRoundedRectangle (fitWidthButton().toFloat(), 3.0f);
        g.fillRoundedRectangle (fitHeightButton().toFloat(), 3.0f);
        g.setColour (PelPalette::textDim);
        g.setFont (juce::Font (10.0f));
        g.drawText ("GRID " + cornerLabel, cornerCell().reduced (4, 0), juce::Justification::centredLeft, true);
        g.drawText ("W", fitWidthButton(), juce::Justification::centred, false);
        g.drawText ("H", fitHeightButton(), juce::Justification::centred, false);
    }

    if (specs.isEmpty())
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (11.0f));
        g.drawText ("Add a track", 0, layout.lanesTop + 22, getWidth(), 54, juce::Justification::centred, false);
    }
}
