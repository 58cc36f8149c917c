/*
 * Paints a small glyph button and splits its mouse input between pressing and opening a menu. On
 * each paint, the button's state picks a colour, an optional rounded plate goes behind, and the
 * glyph is drawn in whatever colour the context then holds. The glyph code works in fractions of
 * the box it is given, while most line widths and a few shapes are fixed in pixels, so proportions
 * shift with size. Press and release apply the same menu test, which keeps a menu click away from
 * the base button at both ends.
 */
#include "daw/window/ViewToggle.h"

#include "daw/look/PelPalette.h"

ViewToggle::ViewToggle (const juce::String& name, Glyph g, bool togglesOnClick)
    : juce::Button (name), glyph (g)
{
    setTooltip (name);
    // With false, a click leaves the toggle state alone, yet the glyph still shows the accent if
    // the owner sets that state itself.
    setClickingTogglesState (togglesOnClick);
}

juce::Colour ViewToggle::glyphColour (bool enabled, bool on, bool highlighted)
{
    // The order decides: a switch that is on but disabled draws dimmed grey, and one that is on
    // keeps the accent while hovered.
    if (! enabled)
        return juce::Colour (offGrey).withMultipliedAlpha (0.45f);

    if (on)
        return PelPalette::accent;

    return highlighted ? PelPalette::textFaint : juce::Colour (offGrey);
}

void ViewToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    // A disabled button gets neither the plate nor a hover colour, whatever flags the caller
    // passes.
    highlighted = highlighted && enabled;
    down = down && enabled;

    // Two insets of 2 pixels per side: a 24 x 24 button has a 20 x 20 plate and a 16 x 16 glyph
    // box. The inner margin also takes the half stroke width that outlines on the box edge spill
    // over.
    auto face = getLocalBounds().toFloat().reduced (2.0f);
    face.setSize (juce::jmax (0.0f, face.getWidth()), juce::jmax (0.0f, face.getHeight()));

    if (highlighted || down)
    {
        // Pressed wins over hovered when both hold, giving the stronger plate.
        g.setColour (PelPalette::panelHi.withAlpha (down ? 0.75f : 0.45f));
        g.fillRoundedRectangle (face, 5.0f);
    }

    // Must come after the plate, which leaves its own colour set; drawGlyph sets none.
    g.setColour (glyphColour (enabled, getToggleState(), highlighted));
    auto box = face.reduced (2.0f);
    box.setSize (juce::jmax (0.0f, box.getWidth()), juce::jmax (0.0f, box.getHeight()));
    drawGlyph (g, box, glyph);
}

void ViewToggle::mouseDown (const juce::MouseEvent& e)
{
    // The base class never sees this press, so the button does not go down or toggle. Without
    // onMenu, a right click falls through as an ordinary press.
    if (menuClick (e))
    {
        onMenu();
        return;
    }

    juce::Button::mouseDown (e);
}

void ViewToggle::mouseUp (const juce::MouseEvent& e)
{
    // The menu already ran on the press; its release is swallowed here.
    if (menuClick (e))
        return;

    juce::Button::mouseUp (e);
}

namespace viewtoggle_detail
{
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;

    void strokeIt (juce::Graphics& g, const juce::Path& p, float width)
    {
        g.strokePath (p, juce::PathStrokeType (width, curved, rounded));
    }

    // Appends to the path, so earlier sub-paths stay. Closing matters for stroked outlines, which
    // would otherwise lack their last edge.
    void polygon (juce::Path& p, std::initializer_list<juce::Point<float>> points, bool close)
    {
        bool first = true;

        for (auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);

            first = false;
        }

        if (close)
            p.closeSubPath();
    }

    void disc (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }

    /** A full-width bar `height` high, centred on y. */
    void bar (juce::Graphics& g, float x, float y, float w, float height)
    {
        // The corner radius is half the height, so the ends are round; height 1.6 at y 10 covers
        // 9.2 to 10.8.
        g.fillRoundedRectangle (x, y - height * 0.5f, w, height, height * 0.5f);
    }
}

void ViewToggle::drawGlyph (juce::Graphics& g, juce::Rectangle<float> box, Glyph which)
{
    using namespace viewtoggle_detail;
    const float x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    // Maps box fractions to pixels: in a 16 x 16 box at (4, 4), (.5, .38) becomes (12, 10.08).
    auto at = [&] (float fx, float fy) { return juce::Point<float> (x + fx * w, y + fy * h); };

    switch (which)
    {
        case Glyph::browser:
        {
            juce::Path p;
            polygon (p, { at (0, .24f), at (.38f, .24f), at (.5f, .38f), at (1, .38f), at (1, .84f), at (0, .84f) }, true);
            strokeIt (g, p, 1.5f);
            break;
        }
        case Glyph::chat:
        {
            juce::Path bubble;
            bubble.addRoundedRectangle (x + .06f * w, y + .12f * h, .88f * w, .52f * h, .26f * h);
            strokeIt (g, bubble, 1.4f);
            juce::Path tail;
            // The tail starts at .6, above the bubble's lower edge at .64, so the two join without
            // a gap.
            polygon (tail, { at (.22f, .6f), at (.22f, .92f), at (.44f, .62f) }, true);
            g.fillPath (tail);
            juce::Path star;
            polygon (star, { at (.5f, .15f), at (.575f, .31f), at (.75f, .38f), at (.575f, .45f), at (.5f, .61f),
                             at (.425f, .45f), at (.25f, .38f), at (.425f, .31f) }, true);
            g.fillPath (star);
            break;
        }
        case Glyph::mixer:
        {
            // Paired by index: the knob at .7 of the width sits on the row at .18 of the height.
            const float rows[] = { .18f, .5f, .82f }, knobs[] = { .7f, .28f, .52f };

            for (int i = 0; i < 3; ++i)
            {
                bar (g, x, y + rows[i] * h, w, 1.6f);
                disc (g, at (knobs[i], rows[i]), 4.6f);
            }
            break;
        }
        case Glyph::dock:
        {
            juce::Path frame;
            frame.addRoundedRectangle (x + .06f * w, y + .15f * h, .88f * w, .7f * h, 2.0f);
            strokeIt (g, frame, 1.4f);
            // Taken from the width alone, so the knob stays a circle in a box that is not square.
            const float r = .15f * w;
            juce::Path knob;
            knob.addEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (at (.34f, .5f)));
            knob.startNewSubPath (at (.34f, .5f));
            knob.lineTo (at (.34f, .5f).translated (0, -r));
            strokeIt (g, knob, 1.4f);
            juce::Path fader;
            fader.startNewSubPath (at (.68f, .3f));
            fader.lineTo (at (.68f, .7f));
            strokeIt (g, fader, 1.4f);
            g.fillRoundedRectangle (x + .58f * w, y + .4f * h, .2f * w, .09f * h, 1.0f);
            break;
        }
        case Glyph::launcher:
        {
            // Two slots of .46 leave a gap of .08 of the height: 1.28 pixels at height 16.
            const float colW = .4f * w, slotH = .46f * h;
            const juce::Rectangle<float> upper (x, y, colW, slotH), lower (x, y + h - slotH, colW, slotH);

            for (auto slot : { upper, lower })
            {
                juce::Path p;
                p.addRoundedRectangle (slot, 1.5f);
                strokeIt (g, p, 1.2f);
            }

            auto in = [&] (float fx, float fy) { return juce::Point<float> (upper.getX() + fx * colW, upper.getY() + fy * slotH); };
            juce::Path play;
            polygon (play, { in (.22f, .18f), in (.22f, .82f), in (.85f, .5f) }, true);
            g.fillPath (play);
            const float left = x + colW + .14f * w;

            for (float row : { .1f, .44f, .78f })
                bar (g, left, y + row * h, x + w - left, 1.6f);
            break;
        }
        case Glyph::follow:
        {
            bar (g, x, y + .5f * h, .5f * w, 2.0f);
            juce::Path head;
            // The head overlaps the shaft, which runs on to .5, and is 10 pixels tall at any box
            // size.
            polygon (head, { at (.44f, .5f).translated (0, -5), at (.44f, .5f).translated (0, 5), at (.7f, .5f) }, true);
            g.fillPath (head);
            g.fillRect (x + .84f * w - 1.1f, y + .06f * h, 2.2f, .88f * h);
            break;
        }
        case Glyph::automation:
        {
            juce::Path p;
            polygon (p, { at (0, .76f), at (.42f, .2f), at (1, .46f) }, false);
            strokeIt (g, p, 1.8f);

            for (auto pt : { at (0, .76f), at (.42f, .2f), at (1, .46f) })
                disc (g, pt, 4.0f);
            break;
        }
        case Glyph::draw:
        {
            juce::Path pencil;
            polygon (pencil, { at (.781f, .094f), at (.906f, .219f), at (.531f, .594f), at (.297f, .719f), at (.422f, .484f) }, true);
            strokeIt (g, pencil, 1.5f);
            juce::Path tip;
            // Reuses the pencil outline's last three points, so both must change together.
            polygon (tip, { at (.531f, .594f), at (.297f, .719f), at (.422f, .484f) }, true);
            g.fillPath (tip);
            g.drawLine (juce::Line<float> (at (.422f, .484f), at (.531f, .594f)), 1.3f);
            juce::Path wave;
            wave.startNewSubPath (at (.125f, .891f));
            wave.cubicTo (at (.25f, .797f), at (.375f, .797f), at (.5f, .891f));
            wave.cubicTo (at (.594f, .953f), at (.719f, .922f), at (.875f, .844f));
            strokeIt (g, wave, 1.4f);
            break;
        }
        case Glyph::reenable:
        {
            juce::Path arc;
            // Angles run clockwise from the top in radians. The end is a full turn less 0.3,
            // leaving a 0.9 opening around the top.
            arc.addCentredArc (x + .5f * w, y + .5f * h, .34f * w, .34f * h, 0.0f, 0.6f, 5.9831853f, true);
            strokeIt (g, arc, 1.7f);
            juce::Path head;
            polygon (head, { at (.8f, .26f), at (.99f, .4f), at (.76f, .5f) }, true);
            g.fillPath (head);
            break;
        }
        case Glyph::arm:
        {
            juce::Path ring;
            // Fixed pixels: the stroke's inner edge is 8.8 across, so the 5 pixel disc keeps a 1.9
            // gap all round.
            ring.addEllipse (juce::Rectangle<float> (10.4f, 10.4f).withCentre (box.getCentre()));
            strokeIt (g, ring, 1.6f);
            disc (g, box.getCentre(), 5.0f);
            break;
        }
        case Glyph::tempo:
        {
            g.fillRoundedRectangle (x + .34f * w - 0.8f, y + .06f * h, 1.6f, .6f * h, 0.8f);
            g.fillEllipse (x + .04f * w, y + .54f * h, .32f * w, .26f * h);

            for (float row : { .28f, .46f })
                g.fillRoundedRectangle (x + .52f * w, y + row * h - 0.9f, .4f * w, 1.8f, 0.9f);
            break;
        }
        case Glyph::tooltips:
        {
            juce::Path hook;
            // Both radii use the width, keeping the curve circular. The lines that follow continue
            // from the arc's end, so its direction matters.
            hook.addCentredArc (x + .5f * w, y + .26f * h, .27f * w, .27f * w, 0.0f, -1.7278761f, 1.8849558f, true);
            hook.lineTo (at (.5f, .62f));
            hook.lineTo (at (.5f, .7f));
            strokeIt (g, hook, 1.5f);
            // Shifted down by its own radius, so the dot's top edge lies at .84 of the height,
            // clear of the hook.
            disc (g, at (.5f, .84f).translated (0, 0.95f), 1.9f);
            break;
        }
    }
}
