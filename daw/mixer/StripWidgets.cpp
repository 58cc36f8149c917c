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

//==============================================================================
LampButton::LampButton (const juce::String& g)
    : juce::Button ({}), glyph (g), colour (PelPalette::accent)
{
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (spokenKeyName (glyph, false));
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
