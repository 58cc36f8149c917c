#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>

/*  The tilt equaliser's face: the response of its two opposed shelves over the incoming
    spectrum, a pivot marker dragged along the frequency axis, the curve dragged up and down
    to tilt, the TILT and PIVOT cells dragged vertically, two energy orbs at the curve's ends
    and, with a deck, the output knob in the bottom right corner. The device box writes the
    fields every tick; edits go out through `onChange`. */
namespace devicegraphs
{
    struct TiltFaceLayout
    {
        juce::Rectangle<int> plot;
        juce::Rectangle<int> tiltValue;
        juce::Rectangle<int> pivotValue;
        juce::Rectangle<int> tiltCaption;
        juce::Rectangle<int> pivotCaption;
        juce::Rectangle<int> deckCell;
        int tier = 0;
        float zeroY = 0.0f;   // y of 0 dB
        float dbSpan = 0.0f;  // pixels for 8 dB
    };

    TiltFaceLayout tiltFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The text of the PIVOT cell: from 1000 Hz kilohertz with one decimal and "K", below it
        the whole hertz. */
    juce::String tiltPivotText (double pivotHz);

    class TiltGraph : public juce::Component,
                      public MiniZoomable,
                      public KnobFace
    {
    public:
        enum Zone { none = 0, curveZone = 1, pivotZone = 2, tiltCellZone = 3, pivotCellZone = 4 };

        TiltGraph();

        double sampleRate = 48000.0;
        std::function<void (double tiltDb, double pivotHz, bool final)> onChange;
        double tiltDb = 0.0;
        double pivotHz = 1000.0;
        double outputDb = 0.0;
        bool enabled = true;
        bool hero = false;
        int dragZone = 0;
        int hoverZone = 0;
        juce::Point<float> dragStart;
        double dragStartTiltDb = 0.0;
        double dragStartPivotHz = 1000.0;
        double dragSide = 1.0;
        juce::Array<float> spectrum;

        TiltFaceLayout layout() const;

        /** The low and the high shelf, each b0, b1, b2, a1, a2. */
        void shelfCoeffs (std::array<double, 5>& low, std::array<double, 5>& high) const;

        /** The curve's level in dB at a frequency. */
        double curveDbAt (double hz) const;

        /** The y of a level on the layout's scale (held to ±8 dB). */
        static float levelY (const TiltFaceLayout& l, double db);

        int zoneAt (juce::Point<float> p) const;

        juce::Array<FaceSlot> faceSlots() const override;
        void paint (juce::Graphics&) override;
        bool hitTest (int x, int y) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        FaceFrame frame;

        double curveDbWith (const std::array<double, 5>& low, const std::array<double, 5>& high, double hz) const;
        float curveYAt (const TiltFaceLayout& l, double hz) const;
        void sendChange (bool final);
    };
}
