#pragma once

#include "FaceFramework.h"

#include <array>

/*  Pieces the three-band faces share (the multiband compressor and the band saturation): the
    level axis of their plot, the crossover grab and its drag limits, the band a point's
    frequency falls in, the spectrum's band weights, the plot's grid with its labels, a
    crossover's line and tag, the band word chip, the deck split by band prefix and the key
    their static picture is cached under. */
namespace devicegraphs
{
    /** The y of a level on a band plot: 0 dB at the top, -60 dB (and below) at the bottom. */
    float bandLevelY (juce::Rectangle<float> plot, double db);

    /** How close to a line on the plot a point must be to grab it. */
    float bandGrabTolerance (juce::Rectangle<int> plot);

    /** The crossover (0 low, 1 high) whose grab holds the point inside the plot, -1 for none;
        the low one is tried first. */
    int bandCrossoverAt (juce::Rectangle<int> plot, juce::Point<float> p, float lowX, float highX);

    /** The band (0 LOW, 1 MID, 2 HIGH) of the frequency under an x on the plot. */
    int bandAtX (juce::Rectangle<int> plot, float x, double lowHz, double highHz);

    /** A crossover dragged to an x: the frequency there held to its limits against the other
        crossover (the low one 30 Hz .. min(0.75 high, 4 kHz), the high one max(1.333 low,
        200 Hz) .. 16 kHz; the lower limit wins when they cross). */
    float bandCrossoverDragged (juce::Rectangle<int> plot, int which, float x, float lowHz, float highHz);

    /** The weights of LOW, MID and HIGH at a frequency: smooth steps 0.7 octaves wide. */
    std::array<float, 3> bandWeights (double hz, double lowHz, double highHz);

    /** The plot's screen, frequency and level grid and its labels, drawn at that strength. */
    void paintBandPlotGrid (juce::Graphics&, juce::Rectangle<int> plot, float smallFont, float alpha);

    /** A crossover's line over the plot (brighter while dragged) and its frequency tag near the
        plot's bottom. */
    void paintBandCrossover (juce::Graphics&, juce::Rectangle<int> plot, float x, const juce::String& text, bool dragged,
                             float smallFont, float alpha);

    /** A band word chip: the rounded box (filled brighter when hovered, outlined) and its word. */
    void paintBandChip (juce::Graphics&, juce::Rectangle<int> word, const juce::String& text, juce::Colour colour,
                        bool hovered, float mediumFont, float alpha);

    /** The deck's slots: the keys `prefix + name` of each band (in the names' order) in that
        band's cell, every key without a band prefix in the other cell, one column per key. */
    juce::Array<FaceSlot> bandDeckSlots (const KnobFace&, std::initializer_list<const char*> names,
                                         const std::array<juce::Rectangle<int>, 3>& bandCells,
                                         juce::Rectangle<int> otherCell, int knob, int captionHeight, int valueHeight);

    /** The key a band face's static picture is cached under. */
    juce::String bandFaceCacheKey (juce::Rectangle<int> bounds, bool enabled, const KnobFace&, float scale);
}
