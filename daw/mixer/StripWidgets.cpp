// The strip keys, the power lamp, the flat knob look and the frozen-control tooltip.
#include "daw/mixer/StripWidgets.h"

#include "daw/look/PelPalette.h"

RibbonButton::RibbonButton (const juce::String& g, Mark m)
    : juce::Button ({}), glyph (g), mark (m), colour (PelPalette::accent)
{
    setWantsKeyboardFocus (false);
}

void RibbonButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);

    if (area.isEmpty())
        return;

    const bool on = getToggleState();
    const bool lit = on && ! hint;
    g.setColour (lit ? colour : PelPalette::panel.brighter (highlighted || down ? 0.12f : 0.0f));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on && hint ? colour : PelPalette::border);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    const auto ink = lit ? juce::Colours::black.withAlpha (0.85f)
                         : (mark == Mark::record ? colour : PelPalette::textDim).withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f);
    g.setColour (ink);

    if (mark == Mark::record)
    {
        const float d = std::min (7.0f, std::min (area.getWidth(), area.getHeight()) - 4.0f);

        if (d > 0.0f)
            g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (area.getCentre()));
    }
    else
    {
        g.setFont (juce::Font (glyphSize, juce::Font::bold));
        g.drawText (glyph, area, juce::Justification::centred, false);
    }
}

LampButton::LampButton (const juce::String& g)
    : juce::Button ({}), glyph (g), colour (PelPalette::accent)
{
    setWantsKeyboardFocus (false);
}

void LampButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();

    if (plate && (highlighted || down))
    {
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRoundedRectangle (area.reduced (0.5f), 3.0f);
    }

    const bool on = getToggleState();
    auto ink = on ? (onInk.isTransparent() ? (brightInk ? colour.brighter (0.4f) : colour) : onInk)
                  : (offInk.isTransparent() ? PelPalette::textFaint : offInk);

    if (! on && stripAlpha > 0.0f && stripAlpha < 1.0f)
        ink = ink.withMultipliedAlpha (std::min (1.0f / stripAlpha, 2.0f));

    g.setColour (ink);
    g.setFont (juce::Font (glyphSize));
    g.drawText (glyph, area, juce::Justification::centred, false);
}

void FlatKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);
    const float radius = std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f;

    if (radius <= 1.0f)
        return;

    const auto centre = bounds.getCentre();
    const auto tint = slider.getProperties().contains ("tint")
                          ? juce::Colour ((juce::uint32) (juce::int64) slider.getProperties()["tint"])
                          : PelPalette::accent;
    const float angle = startAngle + position * (endAngle - startAngle);

    g.setColour (PelPalette::deck);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));

    juce::Path track, value;
    track.addCentredArc (centre.x, centre.y, radius - 1.5f, radius - 1.5f, 0.0f, startAngle, endAngle, true);
    value.addCentredArc (centre.x, centre.y, radius - 1.5f, radius - 1.5f, 0.0f, startAngle, angle, true);
    g.setColour (PelPalette::border);
    g.strokePath (track, juce::PathStrokeType (2.0f));
    g.setColour (tint);
    g.strokePath (value, juce::PathStrokeType (2.0f));
    g.drawLine (juce::Line<float> (centre, centre.getPointOnCircumference (radius - 3.0f, angle)), 1.5f);
}

juce::String dawsession::frozenTip (const juce::String& frozenTrackName, const juce::String& what)
{
    return juce::String::fromUTF8 ("Frozen \xe2\x80\x94 ") + what + " is locked\n"
           + (frozenTrackName.startsWith ("bus:") ? "This track's group is frozen: it" : "This track is frozen: it")
           + " plays its freeze file, and a change here would be exported without being heard."
             " Unfreeze it (the snowflake key) to change it.";
}
