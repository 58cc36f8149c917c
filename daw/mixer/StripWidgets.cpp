#include "daw/mixer/StripWidgets.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"

//==============================================================================
void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    downPosition = e.position;
    juce::Slider::mouseDown (e);
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isShiftDown())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    const auto fine = downPosition + (e.position - downPosition) * 0.2f;
    juce::Slider::mouseDrag (e.withNewPosition (fine));
}

bool FineSlider::hitTest (int x, int y)
{
    if (hitTestFunction != nullptr)
        return hitTestFunction ({ x, y });

    return juce::Slider::hitTest (x, y);
}

juce::String FineSlider::getTooltip()
{
    if (tooltipFunction != nullptr)
        return tooltipFunction();

    return juce::Slider::getTooltip();
}

//==============================================================================
RibbonButton::RibbonButton (const juce::String& g, Mark m)
    : juce::Button ({}), glyph (g), mark (m), colour (PelPalette::accent)
{
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (spokenKeyName (glyph, mark == Mark::record));
}

void RibbonButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A plain face until the strip's key looks are drawn: the glass key or a plate, lit in
    // the key colour, outlined while hinted.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const bool lit = getToggleState() && ! hint;

    if (glass)
    {
        hw::glassKey (g, area, highlighted, down, lit, colour, 3.0f);
    }
    else
    {
        auto face = lit ? colour : PelPalette::panel;

        if (highlighted || down)
            face = face.brighter (down ? 0.2f : 0.1f);

        g.setColour (face.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
        g.fillRoundedRectangle (area, 3.0f);
    }

    if (getToggleState() && hint)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }

    const auto ink = lit ? PelPalette::bg : (hint ? colour.withAlpha (0.7f) : PelPalette::textDim);
    g.setColour (ink.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));

    if (mark == Mark::record)
    {
        const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.22f;
        g.setColour (lit ? PelPalette::bg : colour);
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (area.getCentre()));
        return;
    }

    g.setFont (juce::Font (glyphSize, juce::Font::bold));
    g.drawText (glyph, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
LampButton::LampButton (const juce::String& g)
    : juce::Button ({}), glyph (g), colour (PelPalette::accent)
{
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (spokenKeyName (glyph, false));
}

void LampButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (plate && (highlighted || down))
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.07f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    }

    const bool on = getToggleState();
    auto ink = on ? (onInk.isTransparent() ? (brightInk ? colour.brighter (0.4f) : colour) : onInk)
                  : (offInk.isTransparent() ? PelPalette::textFaint : offInk);

    if (! on && stripAlpha > 0.0f && stripAlpha < 1.0f)
        ink = ink.withMultipliedAlpha (juce::jmin (1.0f, 1.0f / stripAlpha));

    g.setColour (ink);

    if (glyph == juce::String::fromUTF8 ("\xe2\x8f\xbb"))
    {
        // The power sign drawn, as the interface fonts may not carry it: an open ring and a bar.
        const float r = juce::jmin ((float) getHeight(), glyphSize) * 0.38f;
        const auto c = getLocalBounds().toFloat().getCentre();
        juce::Path sign;
        sign.addCentredArc (c.x, c.y, r, r, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
        sign.startNewSubPath (c.x, c.y - r * 1.25f);
        sign.lineTo (c.x, c.y - r * 0.15f);
        g.strokePath (sign, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    g.setFont (juce::Font (glyphSize));
    g.drawText (glyph, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
void DelayCellSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (onRightClick != nullptr)
            onRightClick();

        return;
    }

    CellSlider::mouseDown (e);
}

//==============================================================================
juce::String spokenKeyName (const juce::String& glyph, bool isRecord)
{
    if (isRecord)                                          return "Record arm";
    if (glyph == juce::String::fromUTF8 ("\xe2\x8f\xbb"))  return "Power";
    if (glyph == juce::String::fromUTF8 ("\xe2\x9d\x84"))  return "Freeze";
    if (glyph == "M")                                      return "Mute";
    if (glyph == "S")                                      return "Solo";
    if (glyph == "In" || glyph == "Auto" || glyph == "Off") return "Monitor " + glyph;
    return glyph;
}

//==============================================================================
void ChannelStrip::SendContent::paint (juce::Graphics& g)
{
    // Each knob's label to its right, until the send panel's own look is drawn.
    if (strip == nullptr)
        return;

    g.setFont (juce::Font (10.0f));
    g.setColour (PelPalette::textDim);

    for (int i = 0; i < strip->sendKnobs.size(); ++i)
    {
        const auto* knob = strip->sendKnobs[i];
        const auto label = i < strip->sendLabels.size() ? strip->sendLabels[i] : strip->sendTargets[i];
        const auto area = juce::Rectangle<int> (knob->getRight() + 2, knob->getY(), juce::jmax (0, getWidth() - knob->getRight() - 2), knob->getHeight());
        g.drawText (label, area, juce::Justification::centredLeft, true);
    }
}
