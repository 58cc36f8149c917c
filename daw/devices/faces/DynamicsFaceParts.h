#pragma once

#include "FaceFramework.h"

/*  Pieces the dynamics faces share: their fonts, noted texts, the frame of the tape faces (the
    gate and the de-esser: word header, tape, column and deck) and the grab tolerance of a
    line dragged on a tape. */
namespace devicegraphs
{
    /** A face font of that height; bold or plain, with extra kerning when not 0. */
    juce::Font dynFaceFont (float height, bool bold, float kerning = 0.0f);

    /** Draws a text in the current font and colour and notes it to the face-text recorder. */
    void dynFaceText (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification);

    /** The frame of a tape face: header strip, tape and its plot, column, deck, and sizes. */
    struct DynTapeFrame
    {
        juce::Rectangle<int> inner, header, tape, tapePlot, column, deck;
        float wordFont = 8.0f;
        float smallFont = 7.5f;
        float numberFont = 15.0f;
        int gap = 4;
        int inset = 4;
        int wordSpace = 2;
        int knobSize = 0;
        int valueHeight = 0;
        int captionHeight = 0;
    };

    DynTapeFrame dynTapeFrame (juce::Rectangle<int> bounds, bool deckOn);

    /** The width a header word takes at the frame's word font. */
    int dynWordWidth (const DynTapeFrame&, const juce::String& word);

    /** How close to a tape line a point must be to grab it, for a face of that height. */
    float dynLineTolerance (int faceHeight);

    /** Whether a point grabs the line at `lineY` on a tape plot. */
    bool dynLineHit (juce::Rectangle<int> plot, juce::Point<float> p, float lineY, int faceHeight);

    /** One column per deck key across the deck (none for no keys or a deck of 19 px or less). */
    juce::Array<FaceSlot> dynDeckColumns (const KnobFace&, juce::Rectangle<int> deck, int knobSize,
                                          int captionHeight, int valueHeight);
}
