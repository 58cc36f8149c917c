#include "daw/look/PelvaronLookAndFeel.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

PelvaronLookAndFeel::PelvaronLookAndFeel()
{
    applyPalette();
}

void PelvaronLookAndFeel::applyPalette()
{
    using P = PelPalette;

    setColour (juce::ResizableWindow::backgroundColourId, P::bg);
    setColour (juce::Slider::textBoxTextColourId, P::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, P::textDim);
    setColour (juce::TextButton::textColourOffId, P::textDim);
    setColour (juce::TextButton::buttonColourId, P::panelHi);
    setColour (juce::TextButton::buttonOnColourId, P::accent);
    setColour (juce::TextEditor::highlightColourId, P::accent.withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, P::accent);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfa17191b));
    setColour (juce::PopupMenu::textColourId, P::text);
    setColour (juce::PopupMenu::headerTextColourId, P::textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff33383c));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff1b1e20));
    setColour (juce::AlertWindow::textColourId, P::text);
    setColour (juce::AlertWindow::outlineColourId, P::border);
    setColour (juce::DocumentWindow::textColourId, P::text);
    setColour (juce::TooltipWindow::textColourId, P::lcdText);
}

float PelvaronLookAndFeel::arcOrigin (const juce::Slider& slider)
{
    return (bool) slider.getProperties().getWithDefault ("bipolar", false) ? 0.5f : 0.0f;
}

void PelvaronLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider& slider)
{
    auto side = (float) juce::jmin (width, height);
    auto r = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).withSizeKeepingCentre (side, side);
    hw::knob (g, r, sliderPos, PelPalette::accent, slider.isEnabled(), arcOrigin (slider), slider.isMouseOverOrDragging());
}
