#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one stereo level-meter painter of the program: the chain view's meters, the mixer
    strips and the track heads all paint through it, in the look of `meterlook::current`.

    The scale runs from -60 dB at the bottom to +6 dB at the top, inset by `pad` px. A fully
    transparent `colour` stands for the accent colour. `clip` below 0 lights the clip lamp
    when `holdDb` is above 0, 0 never, any other value always. `gap` below 1 draws one shared
    well with the two columns 1 or 2 px apart; 1 or more two wells that far apart. A hold of
    -99 dB or below draws no marker. Message thread. */
void drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> area, float peakLeftDb, float peakRightDb, float rmsLeftDb,
                     float rmsRightDb, float holdDb, juce::Colour colour, int clip, int gap, int pad, bool withWells = true);

/** Only the wells `drawLevelMeter` draws first, for a painter that keeps them in a picture of
    what does not move and then draws the meter over them with `withWells` false. */
void drawLevelMeterWells (juce::Graphics& g, juce::Rectangle<int> area, int gap);

namespace levelmeter
{
    /** The y of a level on a meter of top `y`, height `h` and inset `pad`. */
    float yOfLevel (float db, int y, int h, int pad);

    /** The level at a y, the reverse of `yOfLevel`. */
    float levelAtY (float yPos, int y, int h, int pad);

    /** The zone colour of a level for the fill colour; `plain` when the meter's colour
        argument was transparent. */
    juce::Colour zoneColour (float db, juce::Colour fill, bool plain);

    inline constexpr juce::uint32 red = 0xffe0524c, amber = 0xffe8913a, green = 0xff9fd94f;

    /** A level as `drawLevelMeter` draws it, in steps of 0.05 dB (finer than a pixel), with
        one step for every level at or below the scale's floor, which draw nothing: two
        meters whose levels give the same steps look the same. */
    int levelStep (float db);

    /** The held marker's level in the same steps, with one step for no marker. */
    int heldStep (float db);
}
