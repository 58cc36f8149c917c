#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The workstation's look-and-feel. This form carries the palette's colours into the
    framework's colour ids; the drawing of the console's own widgets comes with the rest of
    the look. */
class PelvaronLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PelvaronLookAndFeel();

    /** Sets the framework colour ids from the current palette (again after each theme
        change); does not repaint. */
    void applyPalette();
};
