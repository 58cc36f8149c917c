/*
 * Draws the preset bar, a step arrow at each end and the preset name between them, and turns
 * clicks into calls to onStep or onOpen. It changes no preset itself: name, edited and open
 * describe the state to draw. halfAt() and nameArea() decide what lies under the pointer for
 * hover, clicks and tooltip alike.
 */
#include "VessomEditorView.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

using Bar = VessomEditorView::PresetBar;

juce::Font Bar::nameFont()   { return editkit::boldFont (13.0f); }

int Bar::halfAt (juce::Point<int> p) const
{
    // Each arrow is 30 pixels wide. In a bar narrower than 60 they would overlap and the left one
    // wins: at a width of 40, x from 0 to 29 is back and 30 to 39 is forward.
    const int w = getWidth(), half = juce::jmin (w, 30);
    if (p.y < 0 || p.y >= getHeight() || p.x < 0 || p.x >= w)
        return 0;
    if (p.x < half)
        return -1;
    if (p.x >= w - half)
        return 1;
    return 0;
}

juce::Rectangle<int> Bar::nameArea() const
{
    const int w = getWidth();
    // Empty below 60 pixels, so in a narrow bar a click can step but not open the pane.
    return w < 60 ? juce::Rectangle<int>() : juce::Rectangle<int> (30, 0, w - 60, getHeight());
}

juce::Rectangle<float> Bar::dotArea (const juce::String& shown) const
{
    auto area = nameArea().toFloat();
    // The dot's centre lies 8 pixels after the centred text, but at least 5 from the right edge of
    // the name area. For a 300-pixel bar and text 100 wide that is 150 + 50 + 8 = 208.
    auto x = juce::jmin (area.getCentreX() + nameFont().getStringWidthFloat (shown) * 0.5f + 8.0f, area.getRight() - 5.0f);
    return { x - 2.0f, area.getCentreY() - 2.0f, 4.0f, 4.0f };
}

void Bar::setName (const juce::String& newName)
{
    if (name != newName)
    {
        name = newName;
        repaint();
    }
}

void Bar::hoverAt (juce::Point<int> p)
{
    auto half = halfAt (p);
    // halfAt() also returns 0 for points outside the bar, so the name area has to be tested as
    // well.
    auto onName = half == 0 && nameArea().contains (p);
    if (half != hoverHalf || onName != hoverName)
    {
        hoverHalf = half;
        hoverName = onName;
        repaint();
    }
}

void Bar::mouseMove (const juce::MouseEvent& e)    { hoverAt (e.getPosition()); }
void Bar::mouseEnter (const juce::MouseEvent& e)   { hoverAt (e.getPosition()); }

void Bar::mouseExit (const juce::MouseEvent&)
{
    if (hoverHalf != 0 || hoverName)
    {
        hoverHalf = 0;
        hoverName = false;
        repaint();
    }
}

void Bar::mouseUp (const juce::MouseEvent& e)
{
    // The release point alone decides, wherever the press was. A release outside the bar matches
    // neither an arrow nor the name and does nothing.
    hoverHalf = halfAt (e.getPosition());
    if (hoverHalf != 0)
    {
        if (onStep)
            onStep (hoverHalf);
    }
    else if (nameArea().contains (e.getPosition()) && onOpen)
    {
        onOpen();
    }
}

juce::String Bar::getTooltip()   { return tipFor (halfAt (getMouseXYRelative())); }

juce::String Bar::tipFor (int half)
{
    switch (half)
    {
        case -1: return "Previous preset\nThe one before this in the list shown. Loading it is a single undo.";
        case 1:  return "Next preset\nThe one after this in the list shown. Loading it is a single undo.";
        default: break;
    }

    return "Preset\nClick to browse the factory bank and the presets you have saved. A dot after the name means the patch has "
           "been edited since it was loaded or saved.";
}

void Bar::paint (juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    const float w = b.getWidth();
    g.setColour (PelPalette::lcd);
    g.fillRoundedRectangle (b, 2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (2.5f, 1.0f, w - 2.5f, 1.0f, 1.6f);
    g.setColour (juce::Colour (0xff060808));
    g.drawRoundedRectangle (b.reduced (0.5f), 2.5f, 1.0f);

    const int half = juce::jmin (getWidth(), 30);
    g.setFont (editkit::boldFont (11.0f));
    g.setColour (juce::Colour (0xffe8ecef).withAlpha (hoverHalf == -1 ? 0.9f : 0.55f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x97\x80"), 0, 0, half, getHeight(), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xffe8ecef).withAlpha (hoverHalf == 1 ? 0.9f : 0.55f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x96\xb6"), getWidth() - half, 0, half, getHeight(), juce::Justification::centred, false);

    // Ends the painting here, so the arrows remain visible while both the name and the edited dot
    // are left out.
    if (hidesName && hidesName())
        return;

    // The upper-case text is also what dotArea() measures; passing the original name would put the
    // dot in the wrong place.
    auto shown = name.toUpperCase();
    auto colour = (hoverName || open) ? PelPalette::accent.brighter (0.35f) : juce::Colours::transparentBlack;
    hw::lcdValue (g, shown, nameArea(), 13.0f, true, juce::Justification::centred, colour);

    if (edited)
    {
        g.setColour (juce::Colour (0xffe8ecef));
        g.fillEllipse (dotArea (shown));
    }
}
