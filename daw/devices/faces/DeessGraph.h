#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The de-esser's face: the mode words (ALLROUND, VOCAL) and band words (SPLIT, WIDE), four
    seconds of the band's level lit where it was cut and amber where VOCAL let a crossing pass,
    the cut from the top with the Range dashed and the draggable threshold, the cut read-out and
    the law box with the cut a steady band level gets. */
namespace devicegraphs
{
    struct DeessFaceLayout
    {
        juce::Rectangle<int> header;
        std::array<juce::Rectangle<int>, 4> words;   // ALLROUND, VOCAL, SPLIT, WIDE
        juce::Rectangle<int> tape, tapePlot, column, numberRow, captionRow, lawBox, deck;
        float wordFont = 8.0f;
        float numberFont = 15.0f;
        float smallFont = 7.5f;
        int knobSize = 0;
        int valueHeight = 0;
        int captionHeight = 0;
    };

    DeessFaceLayout deessFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The header words by index: ALLROUND, VOCAL, SPLIT, WIDE. */
    const char* deessWord (int index);

    /** How a tape sample is drawn: cut (over 0.3 dB), held (VOCAL let a crossing pass), plain. */
    enum class DeessSampleClass { plain, cut, held };

    DeessSampleClass deessSampleClass (float cut, float level, double thresholdDb, int mode);

    /** The depth the Range is drawn at, 0..24 dB. */
    double deessRangeDepth (double rangeDb);

    /** The law box's corner: the threshold, at most -0.5 dBFS. */
    double deessLawCorner (double thresholdDb);

    class DeessGraph : public juce::Component,
                       public KnobFace,
                       public MiniZoomable,
                       public juce::SettableTooltipClient,
                       public FaceZones,
                       public FaceControls
    {
    public:
        DeessGraph();

        std::function<void (double, bool)> onThreshold;
        std::function<void (int)> onMode;
        std::function<void (bool)> onWide;

        double thresholdDb = -20.0;
        double rangeDb = -6.0;
        int mode = 0;
        int hoverWord = -1;
        bool wide = false;
        bool enabled = true;
        bool hero = false;
        bool dragging = false;
        float dragStartY = 0.0f;
        double dragStartThresholdDb = -20.0;
        int idleTicks = 0;
        juce::Array<float> cutHistory;
        juce::Array<float> levelHistory;

        static constexpr int historyLength = 120;
        static constexpr int idleLimit = 121;

        /** The feed's settings (the band frequency is taken and ignored); the threshold not
            during a drag. Repaints only when `enabled` changed. */
        void setParams (double freqHz, double threshold, double range, bool newWide, int newMode, bool newEnabled);

        /** One live sample: the gain (dB) and the band's detector level (dB). */
        void setLive (float gain, float level);

        DeessFaceLayout layout() const;
        int wordAt (juce::Point<int> p) const;
        float levelY (const DeessFaceLayout&, double levelDb) const;
        bool thresholdHit (const DeessFaceLayout&, juce::Point<float> p) const;

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        std::vector<FaceControl> faceControls() override;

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

        void pickWord (int word);
        void paintTape (juce::Graphics&, const DeessFaceLayout&);
        void paintColumn (juce::Graphics&, const DeessFaceLayout&);
    };
}
