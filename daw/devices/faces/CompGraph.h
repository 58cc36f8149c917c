#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

/*  The compressor's face: the character and channel words, the static law with its threshold
    dot, seven seconds of input, output and reduction with the threshold bar, the reduction
    number with input and output ladders, and the knob deck. The threshold is dragged on the
    law's dot or the history's bar, the wheel sets the ratio, a word picks the character or
    the channel; every edit leaves through the callbacks the device box installs. */
namespace devicegraphs
{
    /** The six character words by style index: CLEAN, PUNCH, SMOOTH, GLUE, VOCAL, MASTERING. */
    const juce::StringArray& compCharacterWords();

    /** Readers of a compressor's chain entry; `half` is the channel mode. */
    int compFaceStyle (const juce::var& params);
    double compFaceMix (const juce::var& params, const juce::String& half);
    double compFaceKnee (const juce::var& params, const juce::String& half);
    bool compFaceReadsSide (const juce::var& params, const juce::String& half);

    /** The compressor face's layout, computed from the bounds and flags wherever it is used. */
    struct CompFaceLayout
    {
        juce::Rectangle<int> header;
        juce::Rectangle<int> characterWords[6];
        juce::Rectangle<int> stereoWord, midWord, sideWord;
        juce::Rectangle<int> lawCard, lawPlot;
        juce::Rectangle<int> historyCard, historyPlot;
        juce::Rectangle<int> meterCard;
        juce::Rectangle<int> grCaption, grValue;
        juce::Rectangle<int> inLadder, outLadder;
        juce::Rectangle<int> inCaption, outCaption;
        juce::Rectangle<int> deck;
        float wordFont = 0.0f;
        float numberFont = 18.0f;
        float smallFont = 8.0f;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
    };

    CompFaceLayout compFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The level a compressor at those settings puts out for an input level (dB). */
    double compFaceLawOut (const juce::var& params, const juce::String& half, double threshold, double ratio,
                           double makeup, double inputDb);

    /** Everything of the face but the screen, the deck and the drag tag. */
    void paintCompFaceBody (juce::Graphics&, juce::Rectangle<int> bounds, const juce::var& params, double threshold,
                            double ratio, double makeup, bool enabled, const juce::String& mode, int character,
                            const juce::Array<float>& grMain, const juce::Array<float>& grSide,
                            const juce::Array<float>& input, bool hero, bool deckOn, int hoverWord);

    class CompGraph : public juce::Component,
                      public KnobFace,
                      public MiniZoomable,
                      public juce::SettableTooltipClient,
                      public FaceZones,
                      private juce::Timer
    {
    public:
        CompGraph();

        std::function<void (double, bool)> onThreshold;
        std::function<void (double, bool)> onRatio;
        std::function<void (int)> onCharacter;
        std::function<void (juce::String)> onMode;
        std::function<void (bool)> onScopeView;

        juce::var params;
        double threshold = -18.0;
        double ratio = 4.0;
        double makeup = 0.0;
        juce::String mode { "stereo" };
        int character = 0;
        int hoverWord = -1;
        bool enabled = true;
        bool hero = false;
        bool dragging = false;
        bool dragOnHistory = false;
        bool scopeView = false;
        juce::Point<float> dragStart;
        double dragStartThreshold = -18.0;
        float heldInputDb = -100.0f;
        juce::Array<float> grHistory;
        juce::Array<float> grSideHistory;
        juce::Array<float> inputHistory;

        /** How many samples each history keeps. */
        static constexpr int historyLength = 220;

        /** One live sample of the feed (30 a second). */
        void addSample (float inMain, float grMain, float grSide, float inSide);

        CompFaceLayout layout() const;
        int wordAt (juce::Point<int> p) const;
        juce::Point<float> handlePos (bool onHistory) const;
        bool lineHit (juce::Point<float> p) const;
        juce::String tooltipAt (juce::Point<int> p) const;

        /** The distance below which a point grabs the law's dot. */
        float grabRadius() const;

        /** Whether a wheel run is still waiting for its final ratio edit. */
        bool wheelRunning() const { return isTimerRunning(); }

        juce::Array<FaceSlot> faceSlots() const override;
        void setLiveParam (const juce::String& key, double value) override;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool hitTest (int x, int y) override;

    private:
        FaceFrame frame;

        void timerCallback() override;
        bool onGrabDot (juce::Point<float> p) const;

        /** When the last wheel step of a run came (the run ends 350 ms after it). */
        double lastWheelMs = 0.0;
    };
}
