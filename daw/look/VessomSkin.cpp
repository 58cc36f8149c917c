/*
 * Paints the flat parts of the skin straight onto the Graphics it is handed and keeps nothing
 * between calls. Each function works from the back to the front: chip and panel fill their shape
 * before drawing edges on it, and phosphorStroke lays its widest pass first, so reordering the
 * steps would bury the finer ones.
 */
#include "VessomSkin.h"

namespace vessomskin
{
void chip (juce::Graphics& g, juce::Rectangle<float> r, bool hover, bool lit, float radius)
{
    // An empty or negative area draws nothing, which also keeps the gradient's two ends apart.
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    juce::Colour top, bottom;

    if (lit)
    {
        top = juce::Colour (0xff14171a);
        bottom = juce::Colour (0xff1d2125);
    }
    else
    {
        top = juce::Colour (0xff24282d);
        bottom = juce::Colour (0xff191d20);

        if (hover)
        {
            top = top.brighter (0.08f);
            bottom = bottom.brighter (0.05f);
        }
    }

    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);

    g.setColour (lit ? juce::Colours::black.withAlpha (0.35f) : juce::Colours::white.withAlpha (0.06f));
    // The line stops one radius short of each side, so it stays off the rounded corners.
    g.drawLine (r.getX() + radius, r.getY() + 0.8f, r.getRight() - radius, r.getY() + 0.8f, 1.0f);

    g.setColour (juce::Colour (0xff0a0b0c));
    // Half a pixel of inset keeps the one-pixel outline inside r.
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

void panel (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e2226), 0.0f, r.getY(),
                                             juce::Colour (0xff15181b), 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);

    g.setColour (juce::Colours::white.withAlpha (0.055f));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawLine (r.getX() + radius, r.getY() + 0.8f, r.getRight() - radius, r.getY() + 0.8f, 1.0f);
}
}

namespace hw
{
void phosphorStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    auto stroke = [&] (juce::Colour c, float w)
    {
        g.setColour (c);
        g.strokePath (path, juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // A width of 2 gives passes of 6.4, 3.8 and 2 pixels.
    stroke (colour.withMultipliedAlpha (0.1f), width * 3.2f);
    stroke (colour.withMultipliedAlpha (0.26f), width * 1.9f);
    stroke (colour.brighter (0.1f), width);
}
}
