#pragma once

#include <juce_core/juce_core.h>

/** The meter records of the chain view's gutter meters and boxes. */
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
}
