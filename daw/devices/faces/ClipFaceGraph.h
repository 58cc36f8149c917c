#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <functional>
#include <utility>

/*  The clipper's face: the oversampling keys, the knee plot with its draggable node (up and
    down for the ceiling, sideways for the softness) and the last live levels as dots, a
    synthetic scope through the same law, and the SHAVE, WON and PEAK OUT read-outs. Edits
    leave through the callbacks the device box installs. */
namespace devicegraphs
{
    struct ClipFaceLayout
    {
        juce::Rectangle<int> card, keyRow, offKey, doubleKey, knee, scope, column, shaveRow, wonRow, peakRow, deck;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
    };

    ClipFaceLayout clipFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The clipper's law on an amplitude (sign kept): hard below softness 0, else a parabolic
        knee from (1 - s)·c to (1 + s)·c; held within ±1 when oversampled. */
    double clipFaceLaw (double x, double clipDb, double softness, int oversample);

    class ClipFaceGraph : public juce::Component,
                          public KnobFace,
                          public MiniZoomable,
                          public juce::SettableTooltipClient,
                          public FaceZones
    {
    public:
        ClipFaceGraph();

        std::function<void (double, bool)> onClip;
        std::function<void (double, bool)> onSoftness;
        std::function<void (int)> onOversample;
        std::function<void (bool)> onScopeView;

        double clipDb = 0.0;
        double softness = 0.0;
        int oversample = 1;
        int clipEchoSkips = 0;
        int softnessEchoSkips = 0;
        int ticks = 0;
        int quietTicks = 0;
        int inHoldTicks = 0;
        int outHoldTicks = 0;
        bool hero = false;
        bool enabled = true;
        bool scopeView = false;
        bool inHit = false;
        int dragMode = 0;   // 0 none, 1 pressed on the node, 2 clip drag, 3 softness drag
        juce::Point<float> dragStart;
        juce::Point<float> dragLast;
        double dragStartClipDb = 0.0;
        double dragStartSoftness = 0.0;
        float inAvgDb = -120.0f;
        float outAvgDb = -120.0f;
        float heldInDb = -120.0f;
        float heldOutDb = -120.0f;
        float hitMax = 0.0f;
        float lastShave = 0.0f;
        juce::Array<std::pair<float, float>> dots;
        juce::Array<float> inAvgHistory;
        juce::Array<float> outAvgHistory;

        static constexpr int dotCount = 20;
        static constexpr int averageLength = 45;
        static constexpr int holdTicks = 45;
        static constexpr int idleLimit = 21;

        /** The feed's settings; ignored for the ceiling and softness while the node is held,
            and for up to eight stale values after a deck move. */
        void setParams (double newClipDb, double newSoftness, int newOversample, bool newEnabled);

        /** One live sample: input peak, gain change, input and output RMS levels, in dB. */
        void addSample (float in, float gain, float inAvg, float outAvg);

        ClipFaceLayout layout() const;

        /** The knee plot's area inside the knee rectangle, and its font size r. */
        juce::Rectangle<float> plotArea (const ClipFaceLayout&) const;
        float labelSize() const;
        juce::Point<float> nodePos (const ClipFaceLayout&) const;
        float nodeRadius() const;
        float grabRadius() const;
        bool onNode (juce::Point<float> p) const;

        std::vector<std::pair<juce::String, juce::String>> rowTexts() const;
        static juce::String dbText (float value);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        void paintKeys (juce::Graphics&, const ClipFaceLayout&);
        void paintKnee (juce::Graphics&, const ClipFaceLayout&);
        void paintScope (juce::Graphics&, const ClipFaceLayout&);
        void paintColumn (juce::Graphics&, const ClipFaceLayout&);

        juce::Array<FaceSlot> faceSlots() const override;
        void setLiveParam (const juce::String& key, double value) override;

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

        float alpha() const { return enabled ? 1.0f : 0.45f; }
    };
}
