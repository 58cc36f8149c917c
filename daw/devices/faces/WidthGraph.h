#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"
#include "StereoFaceLamp.h"

#include <array>
#include <functional>

/*  The width device's face: a stereo scope of the output over a faint ghost of the input in
    one of three views (polar sample, polar level, Lissajous), chosen by three keys, with the
    MONO SAFE / PHASE lamp; beside it the correlation meter, the width and stereoize-time
    faders (seats of the deck's knobs) and the stereoize switch's seat in the third head. The
    face edits nothing itself: the device box writes its fields and feeds it every tick. */
namespace devicegraphs
{
    struct WidthFaceLayout
    {
        juce::Rectangle<int> scope, scopeHead;
        std::array<juce::Rectangle<int>, 3> keys;
        juce::Rectangle<int> modeText, lamp, plot, labelL, labelR, panel;
        std::array<juce::Rectangle<int>, 3> heads, bars, values;
        juce::Rectangle<int> toggle;
        int sizeClass = 0;
    };

    WidthFaceLayout widthFaceLayout (juce::Rectangle<int> bounds, bool hero);

    class WidthGraph : public juce::Component,
                       public KnobFace,
                       public MiniZoomable,
                       public juce::SettableTooltipClient,
                       public FaceZones,
                       public FaceControls
    {
    public:
        WidthGraph();

        std::function<void (int)> onScopeMode;

        double width = 1.0;
        bool stereoize = false;
        double stereoizeMs = 6.0;
        bool enabled = true;
        bool hero = false;
        int scopeMode = 0;
        float corr = 1.0f;
        bool phaseLit = false;
        int phaseHold = 0;
        float outL[256] {};
        float outR[256] {};
        int outCount = 0;
        float inL[256] {};
        float inR[256] {};
        int inCount = 0;
        float inPeak = 0.0f;
        float outPeak = 0.0f;

        static constexpr int maxPoints = 256;
        static constexpr int levelBins = 31;

        /** The name of a scope view in capitals ("POLAR SAMPLE", "POLAR LEVEL", "LISSAJOUS"). */
        static juce::String viewName (int mode);

        /** The direction of a sample pair in the polar views: 0 straight up (mono), -pi/4 for
            the left alone, +pi/4 for the right alone. */
        static double sampleAngle (float left, float right);

        /** The polar-level bin (0..30) of a sample pair. */
        static int levelBin (float left, float right);

        /** The width written as a percentage change of the side ("-100%", "0%", "100%"). */
        static juce::String widthText (double width);

        WidthFaceLayout layout() const;
        int keyAt (juce::Point<int> p) const;
        juce::Rectangle<int> stereoizeSeat() const;

        /** The third head's text: "STEREOIZE", or "STEREO" when its room is too narrow. */
        juce::String stereoizeHead (const WidthFaceLayout&) const;

        void setGonio (const float* left, const float* right, int count);
        void setInput (const float* left, const float* right, int count, double sampleRate);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        juce::Array<FaceSlot> faceSlots() const override;
        void setLiveParam (const juce::String& key, double value) override;
        std::vector<FaceControl> faceControls() override;

        void paintKey (juce::Graphics&, juce::Rectangle<int> r, int key, float alpha);
        void paintLamp (juce::Graphics&, juce::Rectangle<int> r, float alpha, bool small);
        void paintScope (juce::Graphics&, const WidthFaceLayout&, float alpha);
        void paintPanel (juce::Graphics&, const WidthFaceLayout&, float alpha, bool small, bool large);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

    private:
        FaceFrame frame;

        void selectView (int key);
    };
}
