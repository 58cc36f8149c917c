/*
 * Paints a transport button from vector shapes and picks its colour from the toggle, hover,
 * pressed, pulse and enabled states. paintButton takes the colour from inkFor, then either hands
 * the metronome to drawSegmentCounter or draws the icon with drawIcon inside the rectangle from
 * iconArea. The icon, pulse and counter fields are plain values read at paint time, so code that
 * changes one must also call repaint() for it to show.
 */
#include "daw/transport/IconButton.h"

#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

IconButton::IconButton (Icon i) : juce::Button ({}), icon (i)
{
    // Both calls are needed: with the first alone, a click could still pass the keyboard focus on
    // to a parent that wants it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    // Without a handler a popup click falls through to the base class and counts as an ordinary
    // press.
    if (onRightClick != nullptr && e.mods.isPopupMenu())
    {
        onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

juce::Colour IconButton::inkFor (bool highlighted, bool down) const
{
    const bool isRecord = icon == Icon::record;
    const auto ink = isRecord ? juce::Colour (recordRed) : PelPalette::lcdText;
    const bool on = getToggleState();
    // A lit button has full ink. An unlit one rests at 0.7 alpha (record 0.75) and rises to 1.0
    // under the pointer, so on hover only the halo from paintButton tells the two apart.
    auto c = on ? ink : ink.withAlpha (highlighted ? 1.0f : (isRecord ? 0.75f : 0.7f));

    if (down)
        c = c.brighter (0.15f);

    // Between flashes the ink drops to 55 % of its alpha, and during the flash it is brightened
    // instead, so the beat reads as a blink.
    if (on && pulse)
        c = flash ? c.brighter (0.3f) : c.withMultipliedAlpha (0.55f);

    // This test stays last because it replaces whatever the states above have chosen.
    if (! isEnabled())
        c = PelPalette::textFaint.withAlpha (0.5f);

    return c;
}

juce::Rectangle<float> IconButton::iconArea() const
{
    // One pixel is left free on each side. The clamp gives a button narrower than 2 px an empty
    // rectangle instead of a negative size.
    const juce::Rectangle<float> r (1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f), std::max ((float) getHeight() - 2.0f, 0.0f));
    const float s = std::min (r.getWidth(), r.getHeight());
    const auto square = juce::Rectangle<float> (s, s).withCentre (r.getCentre());
    // Padding of 26 % on each side leaves 48 % of the square: a 28 x 28 button gives s = 26, pad =
    // 6.76 and side = 12.48.
    const float pad = 0.26f * s, side = std::max (s - 2.0f * pad, 0.0f);
    auto area = juce::Rectangle<float> (square.getX() + pad, square.getY() + pad, side, side);

    if (icon == Icon::punch)
    {
        // Punch needs room for two arrows, so it is wider than the square. In a 28 x 28 button
        // this is min (21.32, 23.71) = 21.32, centred, with the height unchanged.
        const float w = std::min (r.getWidth() * 0.82f, side * 1.9f);
        area = juce::Rectangle<float> (square.getCentreX() - w / 2.0f, area.getY(), w, side);
    }

    return area;
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = inkFor (highlighted, down);
    const juce::Rectangle<float> r (1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f), std::max ((float) getHeight() - 2.0f, 0.0f));

    if (icon == Icon::metronome && counterBeat >= 1)
    {
        // The counter applies its own alphas and pulse, so it gets the plain ink. Passing the
        // colour from inkFor would dim a pulsing beat twice, 0.55 x 0.55 = 0.30.
        drawSegmentCounter (g, r, isEnabled() ? PelPalette::lcdText : colour, highlighted);
        return;
    }

    const auto area = iconArea();

    // The lit halo; a disabled button shows only its faint icon.
    if (getToggleState() && isEnabled())
    {
        const auto ink = icon == Icon::record ? juce::Colour (recordRed) : PelPalette::lcdText;
        g.setColour (ink.withAlpha (flash ? 0.34f : 0.14f));
        // Two faint copies, one pixel to the left and right, go down before the icon so that only
        // their edges stand out around it.
        drawIcon (g, area.translated (-1.0f, 0.0f));
        drawIcon (g, area.translated (1.0f, 0.0f));
    }

    g.setColour (colour);
    drawIcon (g, area);
}

// Sets no colour itself, which lets paintButton use it for the halo and for the icon. The shapes
// are fractions of r, with minimum stroke widths that keep small icons readable.
void IconButton::drawIcon (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;
    juce::Path p;

    switch (icon)
    {
        case Icon::returnToStart:
            g.fillRect (juce::Rectangle<float> (x, y, 0.2f * w, h));
            p.addTriangle (x + w, y, x + w, y + h, x + 0.32f * w, y + h / 2.0f);
            g.fillPath (p);
            break;

        case Icon::play:
            p.addTriangle (x, y, x, y + h, x + w, y + h / 2.0f);
            g.fillPath (p);
            break;

        case Icon::pause:
            g.fillRect (juce::Rectangle<float> (x, y, 0.3f * w, h));
            g.fillRect (juce::Rectangle<float> (x + w - 0.3f * w, y, 0.3f * w, h));
            break;

        case Icon::stop:
        {
            const float i = 0.04f * w;
            g.fillRoundedRectangle (x + i, y + i, std::max (w - 2.0f * i, 0.0f), std::max (h - 2.0f * i, 0.0f), 1.5f);
            break;
        }

        case Icon::record:
            g.fillEllipse (r);
            break;

        case Icon::loop:
        {
            const float cx = x + w / 2.0f, cy = y + h / 2.0f, rx = 0.42f * w, ry = 0.42f * h;
            // The angles run clockwise from the top in radians, 54 to 351 degrees, which leaves a
            // gap of 63 degrees for the arrow head.
            p.addCentredArc (cx, cy, rx, ry, 0.0f, 0.9424779f, 6.126106f, true);
            g.strokePath (p, juce::PathStrokeType (std::max (0.16f * h, 1.4f), joint, cap));
            // The factors are the sine and negated cosine of 351 degrees, so the head sits where
            // the arc ends. Changing the arc's end angle means changing both.
            const juce::Point<float> tip (cx - 0.15643436f * rx, cy - 0.98768836f * ry);
            const float a = 0.17f * w;
            juce::Path head;
            head.addTriangle (tip.x - 0.2f * a, tip.y - a, tip.x + a, tip.y - 0.1f * a, tip.x - 0.4f * a, tip.y + 0.5f * a);
            g.fillPath (head);
            break;
        }

        case Icon::punch:
        {
            const float m = y + h / 2.0f, v = 0.28f * h;
            p.startNewSubPath (x + 0.37f * w, y);
            p.lineTo (x + 0.37f * w, y + h);
            p.startNewSubPath (x + 0.63f * w, y);
            p.lineTo (x + 0.63f * w, y + h);
            p.startNewSubPath (x, m);
            p.lineTo (x + 0.27f * w, m);
            p.startNewSubPath (x + 0.27f * w - v, m - v);
            p.lineTo (x + 0.27f * w, m);
            p.lineTo (x + 0.27f * w - v, m + v);
            p.startNewSubPath (x + w, m);
            p.lineTo (x + 0.73f * w, m);
            p.startNewSubPath (x + 0.73f * w + v, m - v);
            p.lineTo (x + 0.73f * w, m);
            p.lineTo (x + 0.73f * w + v, m + v);
            // All lines go into one path and are stroked once, so translucent ink does not build
            // up where they cross.
            g.strokePath (p, juce::PathStrokeType (std::max (0.13f * h, 1.3f), joint, cap));
            break;
        }

        case Icon::metronome:
        {
            const float t = std::max (0.14f * h, 1.4f);
            p.startNewSubPath (x + 0.14f * w, y + h);
            p.lineTo (x + w / 2.0f, y);
            p.lineTo (x + w - 0.14f * w, y + h);
            p.closeSubPath();
            p.startNewSubPath (x + w / 2.0f, y + h - 0.1f * h);
            p.lineTo (x + 0.8f * w, y + 0.26f * h);
            g.strokePath (p, juce::PathStrokeType (t, joint, cap));
            break;
        }
    }
}

void IconButton::drawSegmentCounter (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, bool highlighted) const
{
    const int n = std::max (counterBeats, 1);
    const float padY = 0.1f * r.getHeight(), uh = std::max (r.getHeight() - 2.0f * padY, 0.0f), uw = std::max (r.getWidth() - 2.0f, 0.0f);
    // The width is shared out with 1.5 px between cells. For r 64 px wide and four beats, uw = 62,
    // cell = (62 - 4.5) / 4 = 14.375 and pitch = 15.875; the dot is also limited by the height.
    const float cell = (uw - (float) (n - 1) * 1.5f) / (float) n, d = std::min (uh, cell), pitch = cell + 1.5f;
    const bool on = getToggleState();

    for (int j = 0; j < n; ++j)
    {
        const juce::Rectangle<float> dot (r.getX() + 1.0f + pitch * (float) j + cell / 2.0f - d / 2.0f, r.getY() + padY + uh / 2.0f - d / 2.0f, d, d);

        if (! on)
        {
            g.setColour (c.withAlpha (highlighted ? 0.34f : 0.2f));
            g.drawEllipse (dot, 1.2f);
            continue;
        }

        // counterBeat counts from 1 and j from 0. A beat number beyond the dots fills none of them
        // strongly.
        if (j == counterBeat - 1)
        {
            g.setColour (pulse && ! flash ? c.withMultipliedAlpha (0.55f) : c);
            g.fillEllipse (dot);
            g.setColour (PelPalette::lcd.withAlpha (0.95f));
            g.setFont (juce::Font (0.66f * d, juce::Font::bold));
            g.drawText (juce::String (counterBeat), dot, juce::Justification::centred, false);
        }
        else
        {
            g.setColour (c.withAlpha (0.16f));
            g.fillEllipse (dot);
        }
    }
}
