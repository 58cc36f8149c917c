#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small square view switch that draws a glyph instead of text. Its name is also its
    tooltip. A popup-menu click (right button, or with ctrl) runs `onMenu` instead of
    pressing the button when `onMenu` is set. */
class ViewToggle : public juce::Button
{
public:
    enum class Glyph
    {
        browser = 0, chat, mixer, dock, launcher, follow, automation, draw, reenable, arm, tempo, tooltips
    };

    /** A switch named (and tipped) `name`; `togglesOnClick` false makes a plain push button. */
    ViewToggle (const juce::String& name, Glyph glyph, bool togglesOnClick = true);

    const Glyph glyph;
    std::function<void()> onMenu;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Draws the glyph into the box in the graphics context's current colour. */
    static void drawGlyph (juce::Graphics&, juce::Rectangle<float> box, Glyph);
    /** The glyph's colour: dimmed grey when disabled, the accent when on, faint text when
        highlighted, else grey. */
    static juce::Colour glyphColour (bool enabled, bool on, bool highlighted);

    /** The grey of a glyph that is neither on nor highlighted. */
    static constexpr juce::uint32 offGrey = 0xff6f767b;

private:
    bool menuClick (const juce::MouseEvent& e) const  { return onMenu != nullptr && e.mods.isPopupMenu(); }
    JUCE_DECLARE_NON_COPYABLE (ViewToggle)
};
