#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The product's brand mark: flat in one colour, or as a lit glass object with glow, halo,
    sheen and reflection (the splash's). The pictures are decoded once and kept. */
namespace hw
{
    /** The decoded mark picture (480 × 422; only its alpha is used). */
    const juce::Image& quorvelMark();

    /** The mark fitted into the area (centred, proportions kept) and filled in one colour. */
    void drawQuorvelMark (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

    /** The lit glass mark fitted into the area; the splash passes the accent as tint and the
        LCD text colour as light. Falls back to the flat mark when a mask does not decode. */
    void drawQuorvelGlassMark (juce::Graphics&, juce::Rectangle<float> area, juce::Colour tint, juce::Colour light);

    namespace brandmark
    {
        /** The glass face (false) or the full silhouette (true) of the mark, 474 × 416. */
        const juce::Image& glassMask (bool solid);

        /** The box radius of each of the three blur passes for a blur radius in pixels. */
        int blurBoxRadius (float radiusPixels);

        /** How far the top sheen is moved up for a fitted mark P.width wide. */
        float sheenOffset (float fittedWidth);

        /** Fills a blurred copy of the mask (drawn with the transform) over the area with the
            graphics' current colour or gradient. */
        void fillBlurredMask (juce::Graphics&, const juce::Image& mask, const juce::AffineTransform&,
                              juce::Rectangle<float> area, float radius);
    }
}
