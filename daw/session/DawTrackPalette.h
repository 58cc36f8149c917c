#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DawComponent;

/** The colour palette that pops up for a lane: 70 track colours in five rows of 14, a row of
    seven skin colours and, for a lane in a group, a strip that applies the pick to the whole
    group. A click on a swatch hands its colour (with the strip's state) to the pick callback
    and dismisses the call-out box around the palette. */
class TrackColourPalette : public juce::Component
{
public:
    TrackColourPalette (juce::Colour current, int familyCount);

    static constexpr int swatches = 77, perRow = 14, trackSwatches = 70;
    /** The colour of swatch 0 … 76 (row by row; 70 … 76 are the skin colours). */
    static juce::Colour swatchColour (int index);
    /** The swatch's square (24 × 24). */
    static juce::Rectangle<int> swatchBounds (int index);

    /** The swatch under the point, -1 for none. */
    int swatchAt (juce::Point<int>) const;
    /** The point lies on the apply-to-family strip (shown for a family of two or more). */
    bool onFamilyStrip (juce::Point<int>) const;

    /** The apply-to-family strip's text ("✓ " while on); empty without a family of two. */
    juce::String stripText() const;

    std::function<void (juce::Colour, bool applyToFamily)> onPick;

    juce::Colour current;
    int familyCount = 0;
    bool applyToFamily = false;
    int hovered = -1;
    bool stripHovered = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

namespace dawsession
{
    /** Opens the palette for the lane at the mouse (counted as skipped in the no-dialog mode). */
    void chooseTrackColour (DawComponent&, const juce::String& name);
    /** What a pick does: the whole family when asked (joining the open step), else the
        selection when the lane is one of several selected ("recolour tracks"), else the
        lane alone ("recolour track"). */
    void applyPickedColour (DawComponent&, const juce::String& name, const juce::StringArray& family, juce::Colour colour,
                            bool applyToFamily);
}
