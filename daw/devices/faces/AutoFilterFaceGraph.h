#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The auto filter's face: the filter (type and slope keys, the live response over the band the
    cutoff can travel, a node to drag for cutoff and resonance), the LFO (shape and sync keys, one
    cycle of the wave with each channel's position) and four seconds of the trigger's level and
    the follower. The response and the wave come from the chain engine's own laws
    (`DeviceChain::autoFilterQ`, `DeviceChain::autoFilterLfo`), so the face draws what the
    device plays. */
namespace devicegraphs
{
    struct AutoFilterFaceLayout
    {
        juce::Rectangle<int> filterCard, lfoCard, envCard;
        juce::Rectangle<int> typeKeys, slopeKeys, shapeKeys, syncKeys, triggerRow;
        juce::Rectangle<int> filterPlot, lfoPlot, envPlot;
        juce::Rectangle<int> filterDeck, lfoDeck, envDeck;
        int deckKnob = 0;
        int deckValueH = 0;
        int deckCaptionH = 0;
    };

    AutoFilterFaceLayout autoFilterFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The filter's level in dB at a frequency: one or two sections by the slope, each with the
        device's own Q, blended by the mix. */
    double afMagDb (double hz, double cutoffHz, int filterType, int slope, double resonance, double mix, double sampleRate);

    class AutoFilterFaceGraph : public juce::Component,
                                public KnobFace,
                                public MiniZoomable,
                                public juce::SettableTooltipClient,
                                public FaceZones
    {
    public:
        AutoFilterFaceGraph();
        ~AutoFilterFaceGraph() override;

        std::function<void (const juce::String&, double, bool)> onParamEdit;
        std::function<void()> onSlotsChanged;

        bool hero = false;
        bool enabled = true;
        bool hasKey = false;
        bool lfoSync = false;
        bool liveSeen = false;
        int filterType = 0;
        int slopeDbOct = 12;
        int lfoShape = 0;
        int lfoRateNote = 8;
        double cutoffHz = 1000.0;
        double resonance = 0.3;
        double lfoAmountOct = 1.0;
        double lfoRateHz = 0.5;
        double lfoPhaseDeg = 0.0;
        double lfoStereoDeg = 0.0;
        double envAmountOct = 0.0;
        double mix = 1.0;
        double tempoBpm = 0.0;
        double sampleRate = 48000.0;
        float liveCutoffL = 1000.0f;
        float liveCutoffR = 1000.0f;
        float lfoPhase = 0.0f;
        float envValue = 0.0f;
        std::array<float, 120> levelRing {};
        std::array<float, 120> envRing {};
        int ringWrite = 0;
        int ringCount = 0;
        int idleTicks = 0;
        int silentTicks = 15;
        int dragMode = 0;
        juce::Point<float> dragPos;
        juce::Point<float> pressPos;
        double pressCutoffHz = 1000.0;
        double pressResonance = 0.3;

        static constexpr int ringSize = 120;

        AutoFilterFaceLayout layout() const;

        /** The seat of the owner's trigger selector. */
        juce::Rectangle<int> comboSeat() const { return layout().triggerRow; }

        void setParams (int type, int slope, double cutoff, double newResonance, double lfoAmount, int shape, bool sync,
                        double rateHz, int rateNote, double phaseDeg, double stereoDeg, double envAmount, double newMix,
                        bool keyed, bool isEnabled);

        /** One live tick: each channel's cutoff now, the LFO phase, the follower and the trigger level (dB). */
        void setLive (float cutoffL, float cutoffR, float phase, float follower, float levelDb);

        /** The band the cutoff can travel, low and high (Hz). */
        std::pair<double, double> travelBand() const;

        /** The response's level at a frequency for a cutoff, with the face's settings. */
        double responseDb (double hz, double cutoff) const;
        juce::Path curveFor (juce::Rectangle<float> plot, double cutoff, int n) const;
        juce::Point<float> nodePoint (const AutoFilterFaceLayout&) const;
        bool nodeHit (const AutoFilterFaceLayout&, juce::Point<float> p) const;

        /** The label of the fourth type key for a key row that wide. */
        static const char* typeWord (int type, int rowWidth);
        static juce::String hzText (double hz);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        juce::Array<FaceSlot> faceSlots() const override;
        void setLiveParam (const juce::String& key, double value) override;
        juce::String deckValueFor (const juce::String& key, const juce::String& text) const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

        void paintFilter (juce::Graphics&, const AutoFilterFaceLayout&, float alpha);
        void paintLfo (juce::Graphics&, const AutoFilterFaceLayout&, float alpha);
        void paintEnv (juce::Graphics&, const AutoFilterFaceLayout&, float alpha);
        void paintKeys (juce::Graphics&, juce::Rectangle<int> area, const juce::StringArray& labels, int count, int selected,
                        bool icons, float alpha);
        void small (juce::Graphics&, const juce::String& text, float x, float y, float width, juce::Justification,
                    juce::Colour colour);

    private:
        FaceFrame frame;

        bool inKeyRows (const AutoFilterFaceLayout&, juce::Point<int> p) const;
        void report (const juce::String& key, double value, bool commit);
    };
}
