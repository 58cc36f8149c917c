#pragma once

#include "daw/session/DawTrackPalette.h"
#include "daw/window/DawComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The track menu's colour item: the swatch grid inside the menu. A pick hands its colour
    on and closes every open menu; the item never triggers the menu by itself. */
class DawComponent::PaletteMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    PaletteMenuItem (juce::Colour start, std::function<void (juce::Colour)> pickHandler)
        : juce::PopupMenu::CustomComponent (false), palette (start, 0), onPick (std::move (pickHandler))
    {
        palette.setSize (paletteWidth, paletteHeight);
        palette.onPick = [this] (juce::Colour colour, bool)
        {
            if (onPick != nullptr)
                onPick (colour);

            juce::PopupMenu::dismissAllActiveMenus();
        };
        addAndMakeVisible (palette);
    }

    void getIdealSize (int& width, int& height) override
    {
        width = paletteWidth;
        height = paletteHeight;
    }

    void resized() override   { palette.setCentrePosition (getLocalBounds().getCentre()); }

    static constexpr int paletteWidth = 396, paletteHeight = 182;
    TrackColourPalette palette;
    std::function<void (juce::Colour)> onPick;
};
