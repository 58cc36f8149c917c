#pragma once

#include <juce_graphics/juce_graphics.h>

/** The meter records of the chain view's gutter meters and boxes, and the delta chip of the
    boxes' title bars. */
namespace chainmeters
{
    /** One box's or gutter's levels at its tap, as the view's timer moves them: levels rise
        at once and fall by at most 1.1 dB a tick; -120 dB without a tap. */
    struct Ballistics
    {
        float peakL = -120.0f, peakR = -120.0f, rmsL = -120.0f, rmsR = -120.0f;
        /** The higher peak, held for 1500 ms. */
        float peakHold = -120.0f;
        /** The level change the device makes, smoothed. */
        float delta = 0.0f;
        /** The millisecond counter at which the hold was set; 0 while meters are off. */
        juce::uint32 holdAtMs = 0;
    };

    /** What a tap slot of the chain engine reads: peak left and right, RMS left and right
        (dB) and the level change against the boundary before it. */
    struct TapReading
    {
        float peakL = -120.0f, peakR = -120.0f, rmsL = -120.0f, rmsR = -120.0f;
        float delta = 0.0f;
    };

    /** Moves a record one timer tick towards a reading. While feeding, each level rises at
        once and falls by at most 1.1 dB, the delta moves 15 % of the way and the peak hold
        takes the higher peak when it reaches the hold or the hold is older than 1500 ms;
        otherwise the record takes the reading as it is with a hold time of 0. */
    void follow (Ballistics&, const TapReading&, bool feeding, juce::uint32 nowMs);

    /** The chip's text: the delta with one decimal, "+" in front from 0.05 dB up; "—"
        without a value. */
    juce::String deltaChipText (float delta, bool hasValue);

    /** Paints one delta chip: a dark plate (none for an empty rectangle) and the delta as LCD
        text, or a faint dash without a value. */
    void drawDeltaChip (juce::Graphics&, juce::Rectangle<int> area, const Ballistics&, bool hasValue);
}
