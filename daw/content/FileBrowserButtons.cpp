/*
 * Paints the browser's buttons, all in the same manner: the toggle, hover, pressed or enabled
 * state picks a colour from the palette, and the text or shape is then drawn inside the button's
 * current bounds. The toggle state is only read here, so it has to be set elsewhere. The static
 * font methods take the state as an argument, so the font for a state can be asked for without a
 * button. Sizes that could turn negative in a very small button are held at zero.
 */
#include "daw/content/FileBrowserButtons.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"

namespace filebrowser
{
    juce::Font TabButton::font (float scale, bool selected)
    {
        return juce::Font (11.5f * scale, selected ? juce::Font::bold : juce::Font::plain);
    }

    void TabButton::paintButton (juce::Graphics& g, bool hovered, bool)
    {
        const bool selected = getToggleState();
        // Hovering strengthens whichever state the tab is in: a selected tab gets brighter than
        // the plain text colour, and an unselected one moves towards it.
        const auto colour = selected && hovered ? PelPalette::text.brighter (0.3f)
                          : selected            ? PelPalette::text
                          : hovered             ? PelPalette::text.withAlpha (0.75f)
                                                : PelPalette::textDim;
        g.setColour (colour);
        g.setFont (font (fontScale, selected));
        // The lowest 4 pixels are left out of the text area so that the title stays clear of the
        // bar.
        g.drawText (getButtonText(), 0, 0, getWidth(), juce::jmax (0, getHeight() - 4), juce::Justification::centred, true);

        if (selected)
        {
            const float w = (float) getWidth(), h = (float) getHeight();
            // With a height of 24, t is 3 and the bar runs from 21.5 to 23.5, under the middle 60
            // percent of the width. A button lower than 3 pixels makes the bar thinner.
            const float t = juce::jmin (h, 3.0f);
            g.setColour (PelPalette::accent);
            g.fillRoundedRectangle (w * 0.2f, h - t + 0.5f, juce::jmax (0.0f, w * 0.6f), juce::jmax (0.0f, t - 1.0f), 1.5f);
        }
    }

    juce::Font WordToggle::font (bool on)
    {
        return juce::Font (10.5f, on ? juce::Font::bold : juce::Font::plain);
    }

    void WordToggle::paintButton (juce::Graphics& g, bool hovered, bool)
    {
        const bool on = getToggleState();
        const auto colour = on && hovered ? PelPalette::accent.brighter (0.3f)
                          : on            ? PelPalette::accent
                          : hovered       ? PelPalette::textDim
                                          : PelPalette::textFaint.withAlpha (0.72f);
        g.setColour (colour);
        g.setFont (font (on));
        g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centredLeft, true);
    }

    void ClearButton::paintButton (juce::Graphics& g, bool hovered, bool)
    {
        // The cross has a fixed reach of 3.4 from the centre, so larger bounds widen the clickable
        // area but not the drawing.
        const auto c = getLocalBounds().toFloat().getCentre();
        g.setColour (hovered ? PelPalette::text : PelPalette::textFaint);
        g.drawLine (c.x - 3.4f, c.y - 3.4f, c.x + 3.4f, c.y + 3.4f, 1.3f);
        g.drawLine (c.x + 3.4f, c.y - 3.4f, c.x - 3.4f, c.y + 3.4f, 1.3f);
    }

    ActionRow::ActionRow (const juce::String& icon, const juce::String& label, bool isPlain)
        : juce::Button ({}), iconText (icon), plain (isPlain)
    {
        // The base class was given an empty name, so the label must be set here as the button
        // text, which paintButton reads.
        setButtonText (label);
    }

    void ActionRow::paintButton (juce::Graphics& g, bool hovered, bool pressed)
    {
        const bool enabled = isEnabled();

        // A disabled row shows no highlight, even with the mouse over it, and the colour choice
        // below ignores hovering for it too.
        if (enabled && (hovered || pressed))
        {
            g.setColour (PelPalette::panelHi.withAlpha (pressed ? 0.8f : 0.5f));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        }

        const auto colour = ! enabled ? PelPalette::textFaint
                          : plain     ? (hovered ? PelPalette::text : PelPalette::textDim)
                                      : (hovered ? PelPalette::accent.brighter (0.2f) : PelPalette::accent);
        g.setColour (colour);
        g.setFont (juce::Font (12.0f));
        g.drawText (iconText, 8, 0, 14, getHeight(), juce::Justification::centred, true);
        g.setFont (juce::Font (12.0f, plain ? juce::Font::plain : juce::Font::bold));
        // The label starts at 28, right of the icon, and ends 6 before the right edge: a width of
        // 200 leaves 166. At a width of 34 or less it becomes 0, never negative.
        g.drawText (getButtonText(), 28, 0, getWidth() - 28 > 6 ? getWidth() - 34 : 0, getHeight(),
                    juce::Justification::centredLeft, true);
    }
}

void FileBrowserPanel::CueButton::paintButton (juce::Graphics& g, bool hovered, bool)
{
    const bool on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (on ? PelPalette::accent.withAlpha (hovered ? 0.32f : 0.22f)
                    : (hovered ? PelPalette::panelHi : juce::Colour (0xff1e2124)));
    g.fillRoundedRectangle (bounds, 4.0f);

    // The glyph is inset by 5 at the left and right, 7 at the top and 3 at the bottom, so it sits
    // slightly below the middle.
    const juce::Rectangle<float> glyph (bounds.getX() + 5.0f, bounds.getY() + 7.0f, juce::jmax (0.0f, bounds.getWidth() - 10.0f),
                                        juce::jmax (0.0f, bounds.getHeight() - 10.0f));
    const auto colour = on ? (hovered ? PelPalette::accent.brighter (0.3f) : PelPalette::accent)
                           : (hovered ? PelPalette::text : PelPalette::textDim);
    hw::headphones (g, glyph, colour);
}
