// The "@" completion list over the composer: the offered track names with their colour
// swatches; a press on a row completes the mention with that name.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

void EngineerPanel::MentionPopup::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    hw::glassCard (g, getLocalBounds().toFloat(), 3.0f, 0.08f);
    g.setFont (juce::Font (12.0f, juce::Font::bold));

    if (! names.isEmpty())
    {
        g.setColour (PelPalette::accent.withAlpha (0.14f));
        g.fillRect (1, 1, w - 2, juce::jmin (h - 2, 20));
    }

    for (int i = 0; i < names.size(); ++i)
    {
        const int top = 1 + 20 * i;
        const auto c = colours[i];
        g.setColour (c.isTransparent() ? PelPalette::textFaint : c);
        g.fillRect (8, top + 7, 7, 7);
        g.setColour (i == 0 ? PelPalette::text : PelPalette::textDim);
        g.drawText (names[i], 21, top, w - 22, 20, juce::Justification::centredLeft, true);
    }
}

void EngineerPanel::MentionPopup::mouseDown (const juce::MouseEvent& e)
{
    const int row = (e.y - 1) / 20;

    if (panel != nullptr && e.y >= 1 && row < names.size())
        panel->acceptMention (row);
}
