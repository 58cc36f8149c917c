// The mixer's own looks: the fader and pan ribbon, the knobs, the strip's keys and lamp, and
// the send labels beside the send knobs.
#include "daw/mixer/MixerLooks.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/StripPainters.h"
#include "daw/mixer/StripWidgets.h"

#include <cmath>

namespace mixerlooks
{
    juce::String levelText (double db)
    {
        const auto text = juce::String (db, 1);
        // The sign follows the rounded text, not the raw level: 0.04 prints "0.0" without a plus,
        // 3 prints "+3.0", and -0.04, which would round to "-0.0", loses its minus.
        return db >= 0.05 ? "+" + text : text == "-0.0" ? juce::String ("0.0") : text;
    }

    float dbPosition (double db)
    {
        // Linear in dB and clamped at both ends: 0 dB gives 60 / 66, about 0.91, and -27 dB gives
        // 0.5.
        return (float) juce::jlimit (0.0, 1.0, (db + 60.0) / 66.0);
    }

    juce::Colour tintOf (const juce::Component& c)
    {
        const auto& v = c.getProperties()["tint"];
        // The value goes through 64 bits because an opaque ARGB number does not fit a positive
        // signed int; the cut to 32 bits then keeps the same colour if it was stored as a negative
        // int.
        return v.isVoid() ? PelPalette::accent : juce::Colour ((juce::uint32) (juce::int64) v);
    }
}

namespace mixer_looks_detail
{
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        // The angle runs clockwise from twelve o'clock, as in JUCE's arcs: 0 is straight up and a
        // quarter turn points right. A pointer drawn with it therefore ends where strokeArc ends
        // for the same angle.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
float FaderLookAndFeel::capTop (double db, int sliderHeight)
{
    const float bottom = (float) sliderHeight;
    // The 17 px cap is centred on the rounded level row and then held inside the slider. At height
    // 200, 0 dB gives row 18 and top 9.5; -60 dB gives row 200, but the top stops at 183.
    const float ly = (float) juce::roundToInt (bottom - (float) sliderHeight * mixerlooks::dbPosition (db));
    // The top limit wins when the slider is shorter than the cap.
    return juce::jmax (0.0f, juce::jmin (ly - 8.5f, bottom - 17.0f));
}

int FaderLookAndFeel::thumbRow (double db, int sliderHeight)
{
    // The thumb's travel leaves 6 px free at each end. At height 200 it runs from row 194 at -60
    // dB to row 6 at +6 dB, and 0 dB lands on row 23.
    const float base = (float) sliderHeight - 6.0f;
    return juce::roundToInt (base - (float) (sliderHeight - 12) * mixerlooks::dbPosition (db));
}

void FaderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    const auto tint = mixerlooks::tintOf (slider);
    const bool hover = slider.isMouseOverOrDragging();
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;

    // Both vertical modes place themselves from the slider's value and whole bounds through
    // dbPosition and ignore sliderPos, so the drawn level follows the mixer's dB scale whatever
    // mapping the slider itself has.
    if (style == juce::Slider::LinearVertical && faderOnMeter)
    {
        const auto b = slider.getLocalBounds();
        const float bx = (float) b.getX(), bw = (float) b.getWidth(), bh = (float) b.getHeight();
        const float bottom = (float) b.getBottom();
        const double value = slider.getValue();
        // Rounded exactly as in capTop, so line and cap share a centre in mid travel. Near the
        // ends the cap stops inside the slider while the line goes on to the edge.
        const float ly = (float) juce::roundToInt (bottom - bh * mixerlooks::dbPosition (value));
        const int cwi = juce::jmin (b.getWidth(), capWidth);
        const float cw = (float) cwi;
        const float cx = (float) (b.getX() + (b.getWidth() - cwi) / 2);

        // Painted from back to front: a dark band across the full width, the tint in the cap's
        // column only, then the 2 px white level line on top.
        g.setColour (black.withAlpha (0.45f));
        g.fillRect (bx, ly - 2.5f, bw, 5.0f);
        g.setColour (tint.withAlpha (hover ? 0.55f : 0.36f));
        g.fillRect (cx, ly - 2.5f, cw, 5.0f);
        g.setColour (white.withAlpha (hover ? 1.0f : 0.92f));
        g.fillRect (bx, ly - 1.0f, bw, 2.0f);

        const float cy = (float) b.getY() + capTop (value, b.getHeight());
        // The cap comes after the line and is nearly opaque, so the line does not run through the
        // number.
        g.setColour (black.withAlpha (0.94f));
        g.fillRoundedRectangle (cx, cy, cw, 17.0f, 3.0f);
        g.setGradientFill (juce::ColourGradient::vertical (white.withAlpha (hover ? 0.13f : 0.09f), cy, white.withAlpha (0.015f), cy + 17.0f));
        g.fillRoundedRectangle (cx, cy, cw, 17.0f, 3.0f);
        g.setColour (white.withAlpha (0.5f));
        g.drawLine (cx + 2.0f, cy + 0.5f, cx + cw - 2.0f, cy + 0.5f, 1.0f);
        g.setColour (white.withAlpha (0.16f));
        g.drawRoundedRectangle (cx + 0.5f, cy + 0.5f, juce::jmax (cw - 1.0f, 0.0f), 16.0f, 3.0f, 1.0f);

        const auto text = juce::String (value, 1);
        juce::Font font (10.5f, juce::Font::bold);

        // One step down in size when the number would come within 1.5 px of the cap's sides; the
        // text is drawn without an ellipsis.
        if (font.getStringWidthFloat (text) > cw - 3.0f)
            font = juce::Font (9.5f, juce::Font::bold);

        g.setColour (white);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (cx, cy, cw, 17.0f).toNearestInt(), juce::Justification::centred, false);
        return;
    }

    if (style == juce::Slider::LinearVertical)
    {
        const auto b = slider.getLocalBounds();
        const float by = (float) b.getY(), bh = (float) b.getHeight();
        const float top = by + 6.0f, base = by + bh - 6.0f;
        // thumbRow counts from the slider's top, and everything below hangs on this row: the fill
        // starts at it and the thumb is centred on it.
        const float ty = (float) (b.getY() + thumbRow (slider.getValue(), b.getHeight()));
        const float tx = (float) b.getRight() - 8.0f;

        g.setColour (black.withAlpha (0.62f));
        // The groove reaches 4 px past the thumb's travel at both ends.
        g.fillRoundedRectangle (tx - 3.5f, top - 4.0f, 7.0f, base - top + 8.0f, 3.0f);
        g.setColour (white.withAlpha (0.055f));
        g.drawRoundedRectangle (tx - 3.0f, top - 3.5f, 6.0f, juce::jmax (base - top + 7.0f, 0.0f), 3.0f, 1.0f);

        const float tb = base + 4.0f;
        // The fill runs from the thumb's row down to 2 px above the groove's end. At height 200
        // and 0 dB it starts at row 23 and is 173 px tall; at -60 dB only 2 px remain, and the
        // thumb covers them.
        const float held = juce::jlimit (top - 4.0f, tb, ty);
        const float fy = juce::jmin (tb - 2.0f, held);
        const float fh = juce::jmax (tb - 2.0f - held, 0.0f);

        if (fh > 1.0f)
        {
            const auto fill = hover ? tint.brighter (0.25f) : tint;
            g.setColour (fill.withAlpha (0.22f));
            g.fillRoundedRectangle (tx - 3.5f, fy, 7.0f, fh, 3.0f);
            g.setColour (fill.withAlpha (0.85f));
            g.fillRoundedRectangle (tx - 1.5f, fy, 3.0f, fh, 1.5f);
        }

        // The thumb is 17 by 14 px around the level point. Its shadow is drawn first, 1.5 px
        // lower, so that only the lower edge shows.
        const float thx = tx - 8.5f, thy = ty - 7.0f;
        g.setColour (black.withAlpha (0.55f));
        g.fillRoundedRectangle (thx, thy + 1.5f, 17.0f, 14.0f, 2.5f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (hover ? 0xfff2f6f8 : 0xffe4e9ec), thy,
                                                           juce::Colour (hover ? 0xff98a2a8 : 0xff8b959b), thy + 14.0f));
        g.fillRoundedRectangle (thx, thy, 17.0f, 14.0f, 2.5f);
        g.setColour (black.withAlpha (0.55f));
        // The dark grip line is centred on the thumb's row and so marks the exact level.
        g.fillRect (thx + 1.5f, thy + 6.5f, 14.0f, 1.0f);
        g.setColour (white.withAlpha (0.55f));
        g.drawLine (thx + 2.0f, thy + 0.8f, thx + 15.0f, thy + 0.8f, 1.0f);
        g.setColour (black.withAlpha (0.45f));
        g.drawRoundedRectangle (thx + 0.5f, thy + 0.5f, 16.0f, 13.0f, 2.5f, 1.0f);
        return;
    }

    if (style == juce::Slider::LinearHorizontal)
    {
        // Unlike the vertical faders, the ribbon uses the rectangle and sliderPos it is given, so
        // its handle follows the slider's own mapping.
        const float fx = (float) x, fw = (float) width;
        const float wy = (float) y + (float) height / 2.0f - 2.5f;
        g.setColour (black.withAlpha (0.55f));
        g.fillRoundedRectangle (fx, wy, fw, 5.0f, 2.5f);
        g.setColour (white.withAlpha (0.055f));
        g.drawRoundedRectangle (fx + 0.5f, wy + 0.5f, juce::jmax (fw - 1.0f, 0.0f), 4.0f, 2.5f, 1.0f);
        g.setColour (PelPalette::grid);
        g.fillRect (fx + fw / 2.0f - 0.5f, wy - 3.5f, 1.0f, 12.0f);

        // Half the handle's width is kept free at both ends: with x 0 and width 100 the centre
        // stays between 5 and 95. On a ribbon narrower than 10 px the left limit wins.
        const float at = juce::jmax (fx + 5.0f, juce::jmin (sliderPos, fx + fw - 5.0f));
        g.setColour (tint);
        g.fillRoundedRectangle (juce::Rectangle<float> (10.0f, 14.0f).withCentre ({ at, wy + 2.5f }), 2.0f);
        return;
    }

    PelvaronLookAndFeel::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

int FaderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE's usual slider layout insets the track by the thumb radius. Zero gives dragging the
    // full height, which is also the height the level line is drawn over.
    if (slider.getSliderStyle() == juce::Slider::LinearVertical && faderOnMeter)
        return 0;

    return PelvaronLookAndFeel::getSliderThumbRadius (slider);
}

//==============================================================================
void MixKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float,
                                           float, juce::Slider& slider)
{
    const juce::Rectangle<float> face ((float) x + 2.0f, (float) y + 2.0f, (float) juce::jmax (width - 4, 0),
                                       (float) juce::jmax (height - 4, 0));
    // The bipolar choice is this object's own field, so sliders that share one look share it too,
    // whereas the flat knob reads it from each slider. The two rotary angles are not used here.
    hw::knob (g, face, position, mixerlooks::tintOf (slider), slider.isEnabled(), bipolar ? 0.5f : 0.0f,
              slider.isMouseOverOrDragging());
}

void FlatKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float start, float end, juce::Slider& slider)
{
    using namespace mixer_looks_detail;

    const float bw = (float) juce::jmax (width - 2, 0), bh = (float) juce::jmax (height - 2, 0);
    const juce::Rectangle<float> face ((float) x + 1.0f, (float) y + 1.0f, bw, bh);
    const auto centre = face.getCentre();
    // The body takes the shorter side as its diameter, and the ring is stroked 2 px outside that
    // radius.
    const float r = juce::jmin (bw, bh) / 2.0f;
    const bool hover = slider.isMouseOverOrDragging();
    const auto tint = mixerlooks::tintOf (slider);
    // A missing property reads as false, so a plain slider gets an arc from its start and no
    // number.
    const bool bipolar = (bool) slider.getProperties()["bipolar"];
    const bool flatValue = (bool) slider.getProperties()["flatValue"];

    const auto body = juce::Colour (0xff2b3033);
    g.setColour (hover ? body.brighter (0.12f) : body);
    g.fillEllipse (face);
    g.setColour (juce::Colour (0xff15191a));
    g.drawEllipse (face.reduced (0.5f), 1.0f);

    g.setColour (juce::Colour (0xff20262a));
    strokeArc (g, centre, r + 2.0f, start, end);

    // The position maps linearly onto the angle range. With JUCE's default range of 1.2 pi to 2.8
    // pi, position 0.5 gives 2 pi, straight up, and 0.75 gives 2.4 pi.
    const float a = start + position * (end - start);
    g.setColour (hover ? tint.brighter (0.2f) : tint);

    if (bipolar)
    {
        const float middle = (start + end) / 2.0f;

        // The value may lie on either side of the middle, so the ends are sorted before stroking.
        // Within 0.02 radians, about one degree, nothing is drawn, as the rounded stroke ends
        // would leave a dot at the centre position.
        if (std::abs (a - middle) > 0.02f)
            strokeArc (g, centre, r + 2.0f, juce::jmin (middle, a), juce::jmax (middle, a));
    }
    else if (position > 0.001f)
    {
        strokeArc (g, centre, r + 2.0f, start, a);
    }

    // With a number on the knob, the pointer shrinks to a short mark near the rim so that it does
    // not cross the digits: for radius 12 it runs from 7.4 to 10. Otherwise it starts at the
    // centre.
    const float ri = flatValue ? r * 0.62f : 0.0f;
    g.setColour (position > 0.001f ? tint.interpolatedWith (juce::Colours::white, 0.35f) : PelPalette::textFaint);
    g.drawLine (juce::Line<float> (onCircle (centre, ri, a), onCircle (centre, r - 2.0f, a)), 1.8f);

    if (flatValue)
    {
        g.setColour (hover ? PelPalette::text : PelPalette::textDim);
        // The type grows with the knob but stays between 8 and 11: radius 12 gives 7.4 and is
        // raised to 8, radius 16 gives 9.9.
        g.setFont (juce::Font (juce::jlimit (8.0f, 11.0f, r * 0.62f), juce::Font::bold));
        // The slider formats its own value, so its text function and suffix apply here.
        g.drawText (slider.getTextFromValue (slider.getValue()), face, juce::Justification::centred, false);
    }
}

//==============================================================================
void RibbonButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    // A key that is on with hint set is only softly on: it keeps the unlit plate and shows its
    // state through the ink alone.
    const bool soft = on && hint;
    const bool lit = on && ! soft;
    const bool enabled = isEnabled();
    const auto f = getLocalBounds().toFloat().reduced (1.0f);

    // A disabled key has no body at all, just its faint mark.
    if (enabled)
    {
        if (glass)
        {
            hw::glassKey (g, f, highlighted, down, lit, colour, 2.5f);
        }
        else
        {
            hw::plateKey (g, f, highlighted, down, lit, 2.5f);

            // The glass painter receives the colour itself; the plate painter does not, so a lit
            // plate gets its colour as a wash over the finished key.
            if (lit)
            {
                g.setColour (colour.withAlpha (0.34f));
                g.fillRoundedRectangle (f, 2.5f);
            }
        }
    }

    // The first match wins: disabled beats on, and on beats the pointer. Hovering therefore
    // changes the ink only on a key that is enabled and off.
    const auto ink = ! enabled              ? PelPalette::textFaint.withAlpha (0.34f)
                   : soft                   ? colour.withAlpha (0.85f)
                   : lit                    ? colour.brighter (0.6f)
                   : (highlighted || down)  ? PelPalette::accent.brighter (0.3f)
                                            : juce::Colour (0xffedf1f4);

    if (mark == Mark::record)
    {
        // The disc follows the key's height within 6 to 9 px: a 16 px button leaves 14 px after
        // the inset and gets a 7 px disc.
        const float d = juce::jlimit (6.0f, 9.0f, f.getHeight() - 7.0f);
        const auto disc = juce::Rectangle<float> (d, d).withCentre (f.getCentre());
        const float dx = disc.getX(), dy = disc.getY();
        // The ring is inset by half its stroke, about 0.75 px on each side, so its outer edge
        // matches the size of the filled disc.
        const float inner = juce::jmax (d - 1.5f, 0.0f);

        if (enabled)
        {
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawEllipse (dx + 0.75f, dy + 1.75f, inner, inner, lit ? 1.7f : 1.6f);
        }

        // Off and softly on both show an open ring; only a lit key gets the filled disc, over a
        // halo 2.5 px wider all round.
        if (! lit)
        {
            g.setColour (ink);
            g.drawEllipse (dx + 0.75f, dy + 0.75f, inner, inner, 1.6f);
        }
        else
        {
            g.setColour (colour.withAlpha (0.35f));
            g.fillEllipse (dx - 2.5f, dy - 2.5f, d + 5.0f, d + 5.0f);
            g.setColour (ink);
            g.fillEllipse (disc);
        }

        // The record mark takes the place of the glyph, so the text below is skipped.
        return;
    }

    g.setFont (juce::Font (glyphSize, juce::Font::bold));

    if (enabled)
    {
        // A dark copy 1 px lower keeps the glyph legible on the key; a disabled key has no body
        // and gets none.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawText (glyph, getLocalBounds().translated (0, 1), juce::Justification::centred, false);
    }

    g.setColour (ink);
    g.drawText (glyph, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
namespace mixer_looks_detail
{
    /** The lamp's glyph; the power sign is drawn, as the interface fonts may not carry it. */
    void lampGlyph (juce::Graphics& g, const LampButton& lamp, juce::Point<float> offset, bool bold)
    {
        // Draws in the colour the caller has already set; the offset lets paintButton stack
        // shifted copies for the halo.
        const auto bounds = lamp.getLocalBounds().toFloat() + offset;

        if (hw::isPowerSign (lamp.glyph))
        {
            hw::powerSign (g, bounds, juce::jmin (bounds.getHeight(), lamp.glyphSize) * 0.38f, bold ? 1.7f : 1.3f);
            return;
        }

        g.setFont (juce::Font (lamp.glyphSize, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (lamp.glyph, bounds, juce::Justification::centred, false);
    }
}

juce::Colour LampButton::unlitInk() const
{
    // Dividing by the strip's opacity cancels its dimming: at 0.8 an opaque ink gets alpha 0.69,
    // which the strip brings back to 0.55. The lower limit of 0.34 caps the boost at about 2.9
    // times and rules out division by zero.
    const float k = 1.0f / juce::jlimit (0.34f, 1.0f, stripAlpha);
    const auto base = offInk.isTransparent() ? PelPalette::textFaint : offInk;
    return base.withAlpha (juce::jmin (1.0f, base.getFloatAlpha() * 0.55f * k));
}

juce::Colour LampButton::litInk() const
{
    // A transparent ink means "not set". One that is set is used as it stands, without the
    // adjustment for the slab.
    if (! onInk.isTransparent())
        return onInk;

    return brightInk ? inkOnStripSlab (colour.withMultipliedBrightness (1.34f), 0.58f) : inkOnStripSlab (colour, 0.46f);
}

void LampButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    auto ink = on ? litInk() : unlitInk();

    // Pressing beats hovering, and both raise brightness and opacity. An unlit ink at alpha 0.55
    // goes to 0.85 under the pointer and to full when pressed.
    if (down)
        ink = ink.brighter (0.55f).withAlpha (juce::jmin (1.0f, ink.getFloatAlpha() * 1.85f));
    else if (highlighted)
        ink = ink.brighter (0.35f).withAlpha (juce::jmin (1.0f, ink.getFloatAlpha() * 1.55f));

    if ((highlighted || down) && plate)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.11f : 0.06f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 2.5f);
    }

    // A lamp with its own lit ink stays flat: the glow belongs to the ink derived from colour.
    const bool glow = on && onInk.isTransparent();

    if (glow)
    {
        const auto centre = getLocalBounds().toFloat().getCentre();
        const float radius = (float) juce::jmin (getWidth(), getHeight()) / 2.0f;
        // The gradient fades to nothing at the same radius as the ellipse, so the glow has no
        // visible rim.
        g.setGradientFill (juce::ColourGradient (ink.withAlpha (0.32f), centre, ink.withAlpha (0.0f),
                                                 centre.translated (radius, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));

        g.setColour (ink.withMultipliedAlpha (0.18f));

        // Four faint copies, each 0.8 px off in one direction, make a soft edge; the sharp glyph
        // must come after them.
        for (auto offset : { juce::Point<float> (-0.8f, 0.0f), { 0.8f, 0.0f }, { 0.0f, -0.8f }, { 0.0f, 0.8f } })
            mixer_looks_detail::lampGlyph (g, *this, offset, on);
    }

    // The colour has to be set again, as the glow leaves its own fill behind.
    g.setColour (ink);
    mixer_looks_detail::lampGlyph (g, *this, {}, on);
}

//==============================================================================
void ChannelStrip::SendContent::paint (juce::Graphics& g)
{
    if (strip == nullptr)
        return;

    const bool wide = strip->widthMode == 2;
    g.setFont (juce::Font (wide ? 9.5f : 10.5f, juce::Font::bold));

    // Stops at the shorter list, so a knob without a target, or a target without a knob, is not
    // painted.
    for (int j = 0; j < strip->sendKnobs.size() && j < strip->sendTargets.size(); ++j)
    {
        const auto& target = strip->sendTargets[j];
        // A wide strip has room for the target's full name; a narrower one uses the short label
        // and falls back to the name when that is empty.
        const auto label = wide || strip->sendLabels[j].isEmpty() ? target : strip->sendLabels[j];
        const auto k = strip->sendKnobs[j]->getBounds();
        // A held send's colour wins. Otherwise the colour comes from a hash of the target's name,
        // so sends to the same name match from strip to strip.
        g.setColour (strip->heldSends.contains (target) ? ChannelStrip::heldByHandColour
                                                        : PelPalette::trackColour (target.hashCode()).withAlpha (0.9f));

        // Odd knobs have their label on the left and even ones on the right, so this depends on
        // the layout leaving room on that side. With width 60, an even knob ending at 22 gets its
        // label from 25 to 58.
        if (j % 2 == 1)
            g.drawText (label, juce::Rectangle<int> (0, k.getY(), k.getX() - 3, k.getHeight()), juce::Justification::centredRight, true);
        else
            g.drawText (label, juce::Rectangle<int> (k.getRight() + 3, k.getY(), getWidth() - k.getRight() - 5, k.getHeight()),
                        juce::Justification::centredLeft, true);
    }
}
