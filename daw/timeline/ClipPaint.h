#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The coloured band at the top of a clip, shared by the arrangement's clip boxes, its live
    takes and capture previews, and the launcher's channel pictures. Both painters take the
    clip's whole rectangle, draw the band at its top and leave the context as they found it. */
namespace clippaint
{
/** Colour of a take that is being recorded, and of its dot and label. */
constexpr juce::uint32 takeBandColour = 0xFFE5484D;
constexpr juce::uint32 takeInkColour = 0xFF140606;

/** The ink of a clip's waveform, notes and steps from its lane colour: duller and darker
    on a selected track (saturation x 0.4, brightness x 0.42), else x 1.1 and x 0.22. */
juce::Colour ink (juce::Colour laneColour, bool selectedTrack);

/** A clip's outline in the colour: a line along its top, and a line down each side whose
    bit is set in edgeMarks (bit 0 the left edge, bit 1 the right), where clips abut. */
void outline (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, int edgeMarks);

/** Height of the band of an area this tall: 0 below 10 px (nothing is drawn), the whole
    area below 21 px, else 14 px. */
int bandHeight (int areaHeight) noexcept;

/** The fonts of the name and of the detail on a band of that height. */
juce::Font nameFont (int bandHeight);
juce::Font detailFont (int bandHeight);

/** An ordinary clip's band. edgeMarks: bit 0 marks the left edge, bit 1 the right edge;
    rightReserve and leftInset are kept free of text (below 0 counts as 0); detail is a
    smaller text drawn right-aligned when it fits beside the name (empty for none). */
void titleBand (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour,
                const juce::String& name, bool selected, float cornerSize, int rightReserve,
                int edgeMarks, const juce::String& detail, int leftInset);

/** The red band of a take being recorded, with its dot and label. */
void takeBand (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, bool leftEdgeMark);
} // namespace clippaint
