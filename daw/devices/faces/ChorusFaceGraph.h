#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The chorus's face: the three mode keys (I, II, I+II), each line's delay over the last 3.5
    seconds and the next half second (left channel solid, right fainter), the in-and-out lane,
    and the DETUNE, RATE, CORR and LIFT readouts. The lines are the chain engine's own
    (`choruslaw::kLines`), so the face draws the delays the chorus plays. */
namespace devicegraphs
{
    struct ChorusFaceLayout
    {
        juce::Rectangle<int> mainCard, keyRow;
        std::array<juce::Rectangle<int>, 3> keys;
        juce::Rectangle<int> plot, lane, columnCard;
        std::array<juce::Rectangle<int>, 4> cells;
        juce::Rectangle<int> deck;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
    };

    ChorusFaceLayout chorusFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    class ChorusFaceGraph : public juce::Component,
                            public KnobFace,
                            public MiniZoomable,
                            public juce::SettableTooltipClient,
                            public FaceZones,
                            public FaceControls
    {
    public:
        ChorusFaceGraph();
        ~ChorusFaceGraph() override;

        std::function<void (int)> onMode;

        int mode = 0;
        int stereoHoldTicks = 0;
        int idleTicks = 0;
        double stereo = 1.0;
        double clockSeconds = 0.0;
        float correlation = 1.0f;
        bool hero = false;
        bool enabled = true;
        juce::Array<float> inputHistory;
        juce::Array<float> outputHistory;

        static constexpr int historyLength = 120;
        static constexpr int quietLimit = 15;

        static const char* modeWord (int mode);

        /** A line's delay in ms at clock time t; the right channel is half a cycle on. */
        static double lineDelayMs (int line, double t, bool right);

        /** Whether a line (0 or 1) is lit in the present mode. */
        bool lineLit (int line) const { return mode == 2 || mode == line; }

        ChorusFaceLayout layout() const;

        struct Row
        {
            juce::String caption, value;
        };

        std::array<Row, 4> rowTexts() const;

        /** How much louder the output history is than the input history, in dB. */
        double liftDb() const;

        /** The chain's settings; the stereo amount is held for a while after a knob edit. */
        void setParams (int newMode, double newStereo, bool isEnabled);

        /** One live tick: the chorus clock, the wet peak, the input and output levels (dB) and
            the output's correlation. */
        void setLive (double clock, double wetPeakDb, double inDb, double outDb, double corr);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        std::vector<FaceControl> faceControls() override;

        juce::Array<FaceSlot> faceSlots() const override;
        void setLiveParam (const juce::String& key, double value) override;
        juce::String deckValueFor (const juce::String& key, const juce::String& text) const override;
        juce::String deckCaptionFor (const juce::String& key, const juce::String& caption) const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

    private:
        FaceFrame frame;

        int keyAt (const ChorusFaceLayout&, juce::Point<int> p) const;
        void pickMode (int m);
        void paintKeys (juce::Graphics&, const ChorusFaceLayout&, float a);
        void paintPlot (juce::Graphics&, const ChorusFaceLayout&, float a);
        void paintLane (juce::Graphics&, const ChorusFaceLayout&, float a);
    };
}
