#pragma once

#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The face of the return reverb: the decay time by frequency with a handle at 1 kHz, the
    tail's colour with the tone over the track's spectrum with a handle at 10 kHz, and the
    LOWS, MIDS, TOP and WASH read-outs, over the knob deck. The curves come from the chain
    engine's reverb laws (its decay model and its tone table), so the face draws the tail the
    device plays. */
namespace devicegraphs
{
    struct RevFaceLayout
    {
        juce::Rectangle<int> curveCard, curvePlot, toneCard, tonePlot, column;
        std::array<juce::Rectangle<int>, 4> rows;
        juce::Rectangle<int> deckStrip;
        int deckKnob = 0, deckValueH = 0, deckCaptionH = 0;
    };

    RevFaceLayout revFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown);

    /** The level change in dB of the reverb's tone pair at a frequency (float precision). */
    double revToneDb (double freq, double tone, double sampleRate);
    /** The tone pair plus the reverb's fixed output voicing, in dB (float precision). */
    double revColourDb (double freq, double tone, double sampleRate);
    /** "FLAT", or the signed whole dB of the tone pair at 10 kHz. */
    juce::String revToneText (double tone, double sampleRate);

    class RevFaceGraph : public juce::Component,
                         public KnobFace,
                         public MiniZoomable,
                         public juce::SettableTooltipClient,
                         public FaceZones
    {
    public:
        RevFaceGraph();
        ~RevFaceGraph() override;

        std::function<void (const juce::String&, double, bool)> onParamEdit;
        std::function<void (bool)> onTapeView;
        std::function<void()> onPowerToggle;

        bool hero = false;
        bool enabled = true;
        bool tapeView = false;
        double decayS = 1.8;
        double preDelayMs = 20.0;
        double tone = 0.5;
        double mix = 1.0;
        double sampleRate = 48000.0;
        std::array<int, 4> holdTicks {};
        std::array<float, 2> liveDb { -120.0f, -120.0f };
        static constexpr int washTicks = 90;
        std::array<bool, washTicks> washRing {};
        int washNext = 0;
        juce::Array<float> backdrop;
        int dragNode = 0;
        float pressY = 0.0f;
        double pressDecayS = 1.8;
        double pressTone = 0.5;
        bool dragMoved = false;
        double dragTopS = 0.0;

        static constexpr int curvePoints = 81;
        mutable juce::String curveKey;
        mutable std::array<float, curvePoints> colourCurve {};
        mutable std::array<float, curvePoints> neutralCurve {};
        mutable std::array<double, curvePoints> t60Curve {};
        mutable double t60Max = 1.0;
        /** How many times the curve cache was rebuilt. */
        mutable int curveBuilds = 0;

        void setParams (double decay, double preDelay, double newTone, double newMix, bool isEnabled);
        void setSampleRate (double rate);
        void setBackdrop (const juce::Array<float>& levels);
        void setLive (float inDb, float wetDb);
        void setLiveParam (const juce::String& key, double value) override;

        RevFaceLayout layout() const;
        void refreshCurves() const;
        void markCurvesStale() { curveKey.clear(); }

        /** The top of the decay plot's time axis (frozen while a handle is held). */
        double timeTop() const;
        juce::Point<float> decayHandle (const RevFaceLayout&) const;
        juce::Point<float> toneHandle (const RevFaceLayout&) const;
        int nodeAt (juce::Point<float> p) const;

        /** The tone whose tone pair reads that level at 10 kHz, by bisection on 0..1. */
        double toneForLevel (double wantedDb) const;

        std::array<std::pair<juce::String, juce::String>, 4> rowTexts() const;
        double washShare() const;

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        juce::Array<FaceSlot> faceSlots() const override;
        juce::String deckValueFor (const juce::String& key, const juce::String& text) const override;

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        void paintCurve (juce::Graphics&, const RevFaceLayout&);
        void paintTone (juce::Graphics&, const RevFaceLayout&);

    private:
        void edit (const juce::String& key, double value, bool commit);
    };
}
