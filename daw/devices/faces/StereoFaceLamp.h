#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The MONO SAFE / PHASE lamp of the stereo faces: it lights on a negative correlation, stays
    lit for 18 ticks after the last negative reading and goes out only on a later reading
    above +0.1; between 0 and 0.1 it keeps its state. */
namespace devicegraphs
{
    constexpr int phaseLampHoldTicks = 18;

    /** One tick of the lamp with the tick's correlation; answers whether the lamp is lit. */
    inline bool phaseLampStep (float corr, bool& lit, int& hold)
    {
        if (corr < 0.0f)
        {
            lit = true;
            hold = phaseLampHoldTicks;
        }
        else if (hold > 0)
        {
            --hold;
        }
        else if (corr > 0.1f)
        {
            lit = false;
        }

        return lit;
    }

    /** The lamp: red while PHASE is lit, else the accent (dark when the device is off), with
        "PHASE" or the safe word in it, bold at the height with that extra kerning; the word is
        noted to the face-text recorder. */
    void paintPhaseLamp (juce::Graphics&, juce::Rectangle<int> area, bool phase, bool enabled, float alpha,
                         float fontHeight, float kerning = 0.14f, const juce::String& safeWord = "MONO SAFE");

    /** A tick without a reading (no monitor slot): the hold runs out, then the lamp clears. */
    inline bool phaseLampIdle (bool& lit, int& hold)
    {
        if (hold > 0)
            --hold;
        else
            lit = false;

        return lit;
    }
}
