#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/*  What the faces of the return devices (delay, reverb) share: the frame of a picture beside
    a column of four read-outs over an optional knob deck, the held live level, and the
    minus sign of their texts. */
namespace devicegraphs
{
    /** The frame of a return face for its bounds: the picture area on the left, the read-out
        column on the right, both `picH` high, and the deck band under them. */
    struct ReturnFaceFrame
    {
        int pad = 0, gap = 0, inset = 0, availW = 0, availH = 0, picH = 0, colW = 0, cardW = 0;
        juce::Rectangle<int> column, deckStrip;
        int deckKnob = 0, deckValueH = 0, deckCaptionH = 0;
    };

    ReturnFaceFrame returnFaceFrame (juce::Rectangle<int> bounds, bool deckShown);

    /** Four read-out rows from `top` in the column over `height`: a quarter each, the last
        taking what is left. */
    std::array<juce::Rectangle<int>, 4> returnFaceRows (const ReturnFaceFrame&, int top, int height);

    /** A held level after one tick: it jumps to the input when below -110 dB, then falls by
        1.8 dB per tick but never below the input. */
    float returnHeldDb (float held, float input) noexcept;

    /** The letter height of a face H pixels high (7.5 to 11). */
    float returnFaceLetter (int faceHeight) noexcept;

    /** The radius of a handle and the reach of its grab zone for a face H pixels high. */
    float returnHandleRadius (int faceHeight) noexcept;
    float returnHandleGrab (int faceHeight) noexcept;

    /** U+2212, the minus sign of the faces' texts. */
    juce::String returnMinus();

    /** Seconds with one decimal below 10 and rounded from 10 up, followed by " s". */
    juce::String returnSecondsText (double seconds);
}
