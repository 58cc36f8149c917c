#pragma once

#include "FaceFramework.h"

#include <array>
#include <functional>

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
    /** The same for a word that stays at its address (a face's fixed words), measured once per
        word size. */
    int dynWordWidth (const DynTapeFrame&, const char* word);

    /** How close to a tape line a point must be to grab it, for a face of that height. */
    float dynLineTolerance (int faceHeight);

    /** Whether a point grabs the line at `lineY` on a tape plot. */
    bool dynLineHit (juce::Rectangle<int> plot, juce::Point<float> p, float lineY, int faceHeight);

    /** Copies the frame's rectangles and sizes into a tape face's layout. */
    template <typename Layout>
    void dynTakeFrame (Layout& l, const DynTapeFrame& f)
    {
        l.header = f.header;
        l.wordFont = f.wordFont;
        l.tape = f.tape;
        l.tapePlot = f.tapePlot;
        l.column = f.column;
        l.deck = f.deck;
        l.knobSize = f.knobSize;
        l.valueHeight = f.valueHeight;
        l.captionHeight = f.captionHeight;
        l.smallFont = f.smallFont;
        l.numberFont = f.numberFont;
    }

    /** Lays the column's read-out rows from its top: the number row, the caption row, a gap,
        and the law box in the rest. */
    template <typename Layout>
    void dynTakeColumnRows (Layout& l, juce::Rectangle<int> col, int gap)
    {
        l.numberRow = col.removeFromTop (juce::jmin (juce::roundToInt (1.15 * l.numberFont), col.getHeight()));
        l.captionRow = col.removeFromTop (juce::jmin (juce::jmax (juce::roundToInt (1.5 * l.smallFont), 10), col.getHeight()));
        col.removeFromTop (juce::jmin (col.getHeight(), gap));
        l.lawBox = col;
    }

    /** The index of the word rectangle holding the point, -1 for none. */
    int dynWordAt (const std::array<juce::Rectangle<int>, 4>& words, juce::Point<int> p);

    /** The tape's level as filled runs: samples 0..n-1 (oldest first, the newest ending at the
        plot's right edge, each plot width / 120 wide) of equal class form one path from the
        bottom up to each sample's y in flat steps; each run is filled in its class's colour. */
    void dynPaintLevelRuns (juce::Graphics&, juce::Rectangle<float> plot, int n, const std::function<int (int)>& classOf,
                            const std::function<float (int)>& yOf, const std::function<juce::Colour (int)>& colourOf);

    /** The threshold across a tape plot: a bar in the accent colour and its grab dot at the right. */
    void dynPaintThresholdLine (juce::Graphics&, juce::Rectangle<float> plot, float y, int faceHeight, float alpha);

    /** Where a tape line's grab dot sits in from the plot's edge. */
    float dynGrabDotInset (juce::Rectangle<float> plot);

    /** The device now in a law box: a halo and a dot in the accent colour. */
    void dynPaintNowDot (juce::Graphics&, juce::Point<float> at, int faceHeight);

    /** One column per deck key across the deck (none for no keys or a deck of 19 px or less). */
    juce::Array<FaceSlot> dynDeckColumns (const KnobFace&, juce::Rectangle<int> deck, int knobSize,
                                          int captionHeight, int valueHeight);
}
