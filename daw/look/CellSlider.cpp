// The drag-up-and-down value cell.
#include "daw/look/CellSlider.h"

#include "daw/look/PelPalette.h"

CellSlider::CellSlider()
{
    setSliderStyle (juce::Slider::LinearBarVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void CellSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || e.mods.isRightButtonDown())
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

    const double factor = e.mods.isShiftDown() ? 0.12 : 1.0;
    setValue (dragStartValue - e.getDistanceFromDragStartY() * dragSensitivity * factor, juce::sendNotificationSync);
}

void CellSlider::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;

    if (onDragEnd != nullptr)
        onDragEnd();
}

void CellSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isDoubleClickReturnEnabled())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}

void CellSlider::mouseEnter (const juce::MouseEvent&) { repaint(); }
void CellSlider::mouseExit (const juce::MouseEvent&)  { repaint(); }

void CellSlider::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    const bool hovered = isMouseOverOrDragging() || dragging;
    const bool lit = ! (isNeutral != nullptr && isNeutral (getValue()));
    auto litColour = PelPalette::accent;

    if (getProperties().contains ("tint"))
        litColour = juce::Colour ((juce::uint32) (juce::int64) getProperties()["tint"]).interpolatedWith (juce::Colours::white, 0.28f);

    auto ink = lit ? litColour : PelPalette::textDim;

    if (hovered)
        ink = ink.brighter (0.25f);

    if (caption.isNotEmpty() && area.getHeight() >= 22)
    {
        const int bandH = std::min (area.getHeight(), juce::roundToInt (captionFontSize + 2.0f));
        const auto band = area.removeFromBottom (bandH);
        g.setFont (juce::Font (captionFontSize));
        g.setColour (captionColour.isTransparent() ? PelPalette::textFaint : captionColour.withAlpha (hovered ? 1.0f : 0.85f));
        g.drawText (caption, band, juce::Justification::centredTop, false);
    }

    const auto text = getTextFromValue (getValue());
    g.setFont (juce::Font (valueFontSize));

    if (lit)
    {
        g.setColour (ink.withMultipliedAlpha (0.25f));
        g.drawText (text, area.translated (-1, 0), juce::Justification::centred, false);
        g.drawText (text, area.translated (1, 0), juce::Justification::centred, false);
    }

    g.setColour (ink);
    g.drawText (text, area, juce::Justification::centred, false);
}
