/*
 * Draws small controls straight from the rectangle and state passed in, keeping nothing between
 * calls. raisedButton() works out its colours first and hands the drawing to keptlayer, which may
 * copy an earlier picture; the lamp, the headphones and the title bar draw directly each time. The
 * two local helpers place one-pixel lines so that they stay inside the shape's edge.
 */
#include "daw/look/LookPainters.h"

#include "daw/look/KeptLayers.h"
#include "daw/look/PelPalette.h"

#include <algorithm>

namespace
{
    void insetOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        // A stroke is centred on its path, so the path moves in by half a pixel: for x = 10 and
        // width 20 it runs from 10.5 to 29.5 and the line covers 10 to 30. The limits at 0 keep
        // tiny rectangles from getting a negative size.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                                std::max (r.getHeight() - 1.0f, 0.0f), corner, 1.0f);
    }

    void topLine (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        // Starts and stops one corner radius in, where the top edge is straight.
        g.drawLine (r.getX() + corner, r.getY() + 0.8f, r.getRight() - corner, r.getY() + 0.8f, 1.0f);
    }
}

namespace hw
{

void raisedButton (juce::Graphics& g, juce::Rectangle<float> r, bool hover, bool down, bool on, float corner)
{
    if (r.isEmpty())
        return;

    using P = PelPalette;
    const bool pressed = down || on;
    juce::Colour top, bottom;

    // Pressed, the gradient starts darker at the top than at the bottom; hovering brightens both
    // ends and so changes the picture's key through them.
    if (pressed)
    {
        top = P::deck.darker (0.25f);
        bottom = P::deck;

        if (hover)
        {
            top = top.brighter (0.1f);
            bottom = bottom.brighter (0.07f);
        }
    }
    else
    {
        top = hover ? P::panelHi.brighter (0.1f) : P::panelHi;
        bottom = hover ? P::panel.brighter (0.06f) : P::panel;
    }

    // Kept as a picture per size and state (keptlayer): the gradient and the rounded edges
    // are the costly part of a panel of buttons.
    keptlayer::paintAround (g, r, 1.0f,
                            { 21.0, (double) corner, (double) top.getARGB(), (double) bottom.getARGB(), pressed ? 1.0 : 0.0,
                              (double) P::border.getARGB() },
                            [&] (juce::Graphics& lg)
                            {
                                // Whatever this lambda reads must show up in the key, or a button
                                // would get another state's picture. Hover needs no entry because
                                // it acts only through `top` and `bottom`, and paintAround() adds
                                // the rectangle.
                                lg.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
                                lg.fillRoundedRectangle (r, corner);
                                lg.setColour (pressed ? juce::Colours::black.withAlpha (0.35f) : juce::Colours::white.withAlpha (0.09f));
                                topLine (lg, r, corner);
                                lg.setColour (P::border);
                                insetOutline (lg, r, corner);
                            });
}

void ledSquare (juce::Graphics& g, juce::Rectangle<float> r, bool on, juce::Colour colour)
{
    if (on)
    {
        // The halos overlap, so their alphas build up towards the lamp: about 0.5 within 1.6 px (1
        // - 0.7 x 0.8 x 0.9), 0.28 out to 3.2 px and 0.1 out to 4.8 px. They need that much room
        // in the clip around `r`.
        const std::pair<float, float> halos[] = { { 1.6f, 0.3f }, { 3.2f, 0.2f }, { 4.8f, 0.1f } };

        for (auto [grow, alpha] : halos)
        {
            g.setColour (colour.withAlpha (alpha));
            const auto h = r.expanded (grow);
            g.fillRoundedRectangle (h.getX(), h.getY(), std::max (h.getWidth(), 0.0f), std::max (h.getHeight(), 0.0f), 3.5f);
        }

        g.setColour (colour);
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (r.getX() + 2.0f, r.getY() + 1.2f, r.getRight() - 2.0f, r.getY() + 1.2f, 1.0f);
        return;
    }

    g.setColour (juce::Colour (0xff1d2124));
    g.fillRoundedRectangle (r, 2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    insetOutline (g, r, 2.5f);
}

void headphones (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    if (r.isEmpty())
        return;

    juce::Path band;
    // Angles run clockwise from the top, so -90 to 90 degrees is the upper half: from (0.96, 8)
    // over (6, 2.96) to (11.04, 8).
    band.addCentredArc (6.0f, 8.0f, 5.04f, 5.04f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    juce::Path glyph;
    // Stroking replaces what the target path held, so the cups must be added after it.
    juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (glyph, band);
    // Each cup is 4 wide and centred on an end of the band: -1.04 + 2 = 0.96 and 9.04 + 2 = 11.04.
    glyph.addRoundedRectangle (-1.04f, 7.0f, 4.0f, 7.0f, 1.8f);
    glyph.addRoundedRectangle (9.04f, 7.0f, 4.0f, 7.0f, 1.8f);
    // The shape is built in units of its own and fitted at the end. One fill of the joined path
    // keeps a translucent colour even where band and cups overlap.
    glyph.applyTransform (glyph.getTransformToScaleToFit (r, true, juce::Justification::centred));
    g.setColour (colour);
    g.fillPath (glyph);
}

void titleBar (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool active, int leftInset, int rightInset)
{
    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return;

    g.setColour (juce::Colour (0xff1b1e20));
    g.fillRoundedRectangle ((float) r.getX() + 1.0f, (float) r.getY() + 1.0f, (float) std::max (r.getWidth() - 2, 0),
                            (float) std::max (r.getHeight() - 2, 0), 2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (r.getX() + 2, r.getBottom() - 1, std::max (r.getWidth() - 4, 0), 1);

    if (text.isEmpty())
        return;

    g.setColour (active ? PelPalette::text : PelPalette::textFaint);
    g.setFont (juce::Font (11.5f, juce::Font::bold).withExtraKerningFactor (0.06f));
    // A bar 200 wide with insets 10 and 40 leaves 150 for the caption, and a longer one ends in an
    // ellipsis. Insets wider than the bar give width 0.
    g.drawText (text.toUpperCase(), r.getX() + leftInset, r.getY(), std::max (r.getWidth() - leftInset - rightInset, 0), r.getHeight(),
                juce::Justification::centredLeft, true);
}

} // namespace hw
