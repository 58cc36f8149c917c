/*
 * Turns vertical mouse drags into value changes and draws the value as a glowing number with an
 * optional caption. A press records the starting value and sets `dragging`, drags compute the
 * value from that start, and the release ends the gesture; drag and release do nothing unless an
 * accepted press came first. The same flag keeps the cell highlighted when the pointer leaves it
 * during a drag.
 */
#include "CellSlider.h"

#include "KnobBehaviour.h"
#include "PelPalette.h"

CellSlider::CellSlider()
{
    setSliderStyle (juce::Slider::LinearBarVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setScrollWheelEnabled (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void CellSlider::mouseDown (const juce::MouseEvent& e)
{
    // Such a press never sets `dragging`, so the drag and release that follow it are ignored as
    // well.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;

    dragStartValue = getValue();
    dragging = true;

    if (onDragStart != nullptr)
        onDragStart();
}

void CellSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const double scale = e.mods.isShiftDown() ? 0.12 : 1.0;
    // The new value comes from the start of the drag and not from the last value, so rounding to
    // the interval does not add up. Upward movement is negative, hence the minus: 20 pixels up at
    // 0.1 per pixel adds 2, or 0.24 with Shift.
    setValue (dragStartValue - (double) e.getDistanceFromDragStartY() * dragSensitivity * scale, juce::sendNotificationSync);
}

void CellSlider::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    // Cleared before the callback, so `isDragging` is already false inside onDragEnd.
    dragging = false;

    if (onDragEnd != nullptr)
        onDragEnd();
}

void CellSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A cell that takes typed values opens its type-in box; Alt-double-click resets it.
    if ((bool) getProperties()["typeIn"] && ! e.mods.isAltDown())
    {
        dragging = false;
        hw::openTypeIn (*this);
        return;
    }

    if (isDoubleClickReturnEnabled())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}

void CellSlider::mouseEnter (const juce::MouseEvent&)  { repaint(); }
void CellSlider::mouseExit (const juce::MouseEvent&)   { repaint(); }

void CellSlider::paint (juce::Graphics& g)
{
    const bool hovered = isMouseOver() || dragging;
    const bool lit = ! (isNeutral != nullptr && isNeutral (getValue()));
    auto litColour = PelPalette::accent;

    // Read through a 64-bit integer because an opaque ARGB value does not fit a signed 32-bit one.
    if (getProperties().contains ("tint"))
        litColour = juce::Colour ((juce::uint32) (juce::int64) getProperties()["tint"]).interpolatedWith (juce::Colours::white, 0.28f);

    auto textColour = lit ? litColour : PelPalette::textDim;

    if (hovered)
        textColour = textColour.brighter (0.25f);

    auto area = getLocalBounds();

    // Below 22 pixels the caption is dropped and the number gets the whole height.
    if (caption.isNotEmpty() && getHeight() >= 22)
    {
        const auto band = area.removeFromBottom (juce::jmin (juce::roundToInt (captionFontSize + 2.0f), area.getHeight()));
        g.setFont (juce::Font (captionFontSize));
        g.setColour (captionColour.isTransparent() ? PelPalette::textFaint
                                                   : captionColour.withAlpha (hovered ? 1.0f : 0.85f));
        g.drawText (caption, band, juce::Justification::centredTop, false);
    }

    const auto text = getTextFromValue (getValue());
    g.setFont (juce::Font (valueFontSize));

    // Two quarter-strength copies, one pixel to either side, make the glow around a lit number.
    if (lit)
    {
        g.setColour (textColour.withMultipliedAlpha (0.25f));
        g.drawText (text, area.translated (-1, 0), juce::Justification::centred, false);
        g.drawText (text, area.translated (1, 0), juce::Justification::centred, false);
    }

    g.setColour (textColour);
    g.drawText (text, area, juce::Justification::centred, false);
}
