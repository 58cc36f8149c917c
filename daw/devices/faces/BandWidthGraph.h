#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"
#include "StereoFaceLamp.h"

#include "daw/devices/DeviceChainDesign.h"

#include <functional>

/*  The band width device's face: the band card (its edges in the head, the lens over the live
    spectrum with two edge grips in the zoom view, the ruler of the eight named bands and the
    edge readouts), the width dial between the cards, and the stereo card (the band's
    vectorscope, its correlation bar and read-out and the MONO SAFE / PHASE lamp). Small boxes
    get a compact layout with one card and no lens. Band picks and lens drags leave through
    the callbacks; the chain view's timer feeds the values. */
namespace devicegraphs
{
    /** The ruler's band edges, 20 Hz to 20 kHz: the engine's own table. */
    inline constexpr const double (&kBwFaceEdges)[9] = bandwidthspec::kEdgesHz;

    extern const char* const kBwFaceLong[8];
    extern const char* const kBwFaceShort[8];

    struct BwFaceLayout
    {
        juce::Rectangle<int> bandCard, stereoCard, bandHead, chooserSeat, lens, ruler, loCell, hiCell, loCaption,
            hiCaption, dial, widthCell, widthCaption, stereoHead, scope, corrBar, corrCell, lamp;
        juce::Point<float> dialCentre;
        float dialRadius = 0.0f;
        float scaleRadius = 0.0f;
        int tier = 0;
    };

    BwFaceLayout bwFaceLayout (juce::Rectangle<int> bounds, bool hero);

    /** The share (0..1) of the 20 Hz..20 kHz log axis at a frequency; 0 below 20 Hz. */
    double bwFaceFrac (double hz);

    /** A frequency as the face writes it: "150", "2.0K", "12.5K", "20K". */
    juce::String bwFaceFreq (double hz);

    class BandWidthGraph : public juce::Component,
                           public KnobFace,
                           public MiniZoomable,
                           public juce::SettableTooltipClient,
                           public FaceZones
    {
    public:
        BandWidthGraph();

        std::function<void (double, double, bool)> onEdges;
        std::function<void (const juce::String&)> onPreset;

        double width = 1.0;
        double loHz = 2000.0;
        double hiHz = 4000.0;
        double sampleRate = 48000.0;
        double dragSpan = 2.0;
        double dragRatio = 1.0;
        juce::String band { "presence" };
        bool enabled = true;
        bool hero = false;
        int dragMode = 0;   // 0 none, 1 moving the band, 2 low grip, 3 high grip
        int hoverGrip = -1;
        int hoverPreset = -1;
        juce::Array<float> backdrop;
        float scopeLeft[256] {};
        float scopeRight[256] {};
        int scopeCount = 0;
        float correlation = 1.0f;
        bool phaseLatch = false;
        int phaseHoldTicks = 0;

        static constexpr int maxPoints = 256;

        BwFaceLayout layout() const;
        juce::Rectangle<int> comboSeat() const;

        /** 0..7 for the named bands, -1 for "custom" or any other text. */
        int bandIndex() const;
        juce::String bandLabel() const;
        juce::String headLine() const;
        juce::String corrText() const;

        /** The ruler segment (0..7) under a point, -1 outside them. */
        int presetAt (const BwFaceLayout&, juce::Point<int> p) const;

        /** The lens grip (0 low, 1 high) within 7 pixels of a point, -1 for none. */
        int gripAt (const BwFaceLayout&, juce::Point<int> p) const;

        void applyBandDrag (const BwFaceLayout&, juce::Point<float> p, bool final);

        void setBand (const juce::String& newBand, double lo, double hi);
        void setGonio (const float* left, const float* right, int count, float corr);
        void setBackdrop (const juce::Array<float>& spectrum);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        juce::Array<FaceSlot> faceSlots() const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

    private:
        FaceFrame frame;
        FaceLayer dialLayer;

        float lensX (const juce::Rectangle<int>& lens, double hz) const;
        void headText (juce::Graphics&, juce::Rectangle<int>, const juce::String&, juce::Justification, juce::Colour, float size);
        void capText (juce::Graphics&, juce::Rectangle<int>, const juce::String&, bool compact);
        void paintLens (juce::Graphics&, const BwFaceLayout&, float a);
        void paintRuler (juce::Graphics&, const BwFaceLayout&, float a, int index);
        void paintDial (juce::Graphics&, const BwFaceLayout&, float a);
        void paintScope (juce::Graphics&, const BwFaceLayout&, float a);
        void paintCorrBar (juce::Graphics&, juce::Rectangle<int>, bool compact);
        void paintLamp (juce::Graphics&, juce::Rectangle<int>, bool compact, float a);
    };
}
