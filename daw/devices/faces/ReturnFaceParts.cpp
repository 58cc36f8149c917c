/*
 * Turns a face's bounds, levels and times into the sizes, rows, held values and texts that a
 * return face draws with; each result comes from the arguments alone, with nothing kept between
 * calls.
 */
#include "ReturnFaceParts.h"

#include <cmath>

namespace devicegraphs
{

ReturnFaceFrame returnFaceFrame (juce::Rectangle<int> b, bool deckShown)
{
    ReturnFaceFrame f;
    const auto h = b.getHeight();
    f.pad = juce::jlimit (6, 12, juce::roundToInt (0.03 * h));
    f.gap = juce::jlimit (4, 10, juce::roundToInt (0.022 * h));
    f.inset = juce::jlimit (4, 10, juce::roundToInt (0.03 * h));
    f.availW = juce::jmax (0, b.getWidth() - 2 * f.pad);
    f.availH = juce::jmax (0, h - 2 * f.pad);
    f.picH = f.availH;

    if (deckShown)
    {
        f.deckKnob = juce::jlimit (26, 72, juce::roundToInt (0.15 * h));
        f.deckValueH = juce::jlimit (16, 30, juce::roundToInt (0.06 * h));
        f.deckCaptionH = juce::jlimit (10, 18, juce::roundToInt (0.04 * h));
        // The strip never takes more than the height inside the padding. At h = 400 it is 60 + 24
        // + 16 + 4 = 104 of 376 pixels.
        const auto deckH = juce::jmin (f.availH, f.deckKnob + f.deckValueH + f.deckCaptionH + 4);
        f.picH = f.availH - deckH;
        f.deckStrip = { b.getX() + f.pad, b.getY() + f.pad + f.picH, f.availW, deckH };
        // The gap comes off after the strip is placed, so it opens between picture and deck: at h
        // = 400, 272 becomes 263.
        f.picH -= juce::jmin (f.picH, f.gap);
    }

    f.colW = juce::jmin (juce::jmax (70, juce::roundToInt (0.4 * h)), f.availW / 4, 200);
    f.column = { b.getX() + f.pad + f.availW - f.colW, b.getY() + f.pad, f.colW, f.picH };
    f.cardW = (f.availW - f.colW) - juce::jmin (f.availW - f.colW, f.gap);
    return f;
}

std::array<juce::Rectangle<int>, 4> returnFaceRows (const ReturnFaceFrame& f, int top, int height)
{
    std::array<juce::Rectangle<int>, 4> rows;
    const auto x = f.column.getX() + f.inset / 2;
    const auto w = juce::jmax (0, f.colW - 2 * (f.inset / 2));
    const auto q = juce::jmax (0, height) / 4;
    auto left = juce::jmax (0, height);
    auto y = top;

    for (int i = 0; i < 4; ++i)
    {
        // The last row absorbs the rounding: a height of 103 gives 25, 25, 25 and 28.
        const auto rh = i == 3 ? left : juce::jmin (q, left);
        rows[(size_t) i] = { x, y, w, rh };
        y += rh;
        left -= rh;
    }

    return rows;
}

float returnHeldDb (float held, float input) noexcept
{
    const auto from = held < -110.0f ? input : held;
    // From -20 dB with -50 dB coming in, one tick gives -21.8 dB.
    return juce::jmax (from - 1.8f, input);
}

float returnFaceLetter (int faceHeight) noexcept
{
    return juce::jlimit (7.5f, 11.0f, (float) faceHeight * 0.024f);
}

float returnHandleRadius (int faceHeight) noexcept
{
    return juce::jlimit (4.0f, 8.0f, (float) faceHeight * 0.016f);
}

float returnHandleGrab (int faceHeight) noexcept
{
    // At the smallest radius, 4, the product is 7.2, so the floor of 8 pixels applies.
    return juce::jmax (8.0f, 1.8f * returnHandleRadius (faceHeight));
}

juce::String returnMinus()
{
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
}

juce::String returnSecondsText (double s)
{
    // The test runs before rounding, so 9.96 reads "10.0 s" while 10 reads "10 s".
    return (s < 10.0 ? juce::String (s, 1) : juce::String (juce::roundToInt (s))) + " s";
}
}
