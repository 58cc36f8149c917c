#pragma once

#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The face of the return delay: an echo ladder on the session's beat grid (each repeat's
    level at 1 kHz with a bright core at 8 kHz, ping-pong lanes, the first echo's handle for
    time and feedback with a note snap, onsets lighting their repeats) beside the REPEATS,
    TAIL, NOTE and TOP read-outs, over the knob deck. The repeat levels come from the chain
    engine's own loop law, so the ladder shows the tail the device plays. */
namespace devicegraphs
{
    struct DelayFaceLayout
    {
        juce::Rectangle<int> card, ladder, seat, column;
        std::array<juce::Rectangle<int>, 4> rows;
        juce::Rectangle<int> deckStrip;
        int deckKnob = 0, deckValueH = 0, deckCaptionH = 0;
    };

    DelayFaceLayout delayFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown);

    class DelayFaceGraph : public juce::Component,
                           public KnobFace,
                           public MiniZoomable,
                           public juce::SettableTooltipClient,
                           public FaceZones
    {
    public:
        DelayFaceGraph();
        ~DelayFaceGraph() override;

        std::function<void (const juce::String&, double, bool)> onParamEdit;
        std::function<void (bool)> onTapeView;

        bool hero = false;
        bool enabled = true;
        bool tapeView = false;
        bool pingPong = false;
        bool liveFlash = false;
        double delayMs = 250.0;
        double feedback = 0.25;
        double tone = 0.5;
        double mix = 0.3;
        double sampleRate = 48000.0;
        double tempoBpm = 0.0;
        std::array<int, 4> holdTicks {};
        int dragMode = 0;
        juce::Point<float> pressPos, dragPos;
        double pressFeedback = 0.25;
        double frozenSpanMs = 2000.0;
        std::array<float, 2> liveDb { -120.0f, -120.0f };
        static constexpr int ringSize = 48;
        std::array<double, ringSize> onsets {};
        int onsetNext = 0;
        int onsetCount = 0;
        double clockSec = 0.0;
        double lastOnsetSec = -1.0;

        /** The lanes and axis of the ladder for a layout. */
        struct Lanes
        {
            float letter = 7.5f;
            int L = 8, halfL = 4;
            int laneTop = 0, availRaw = 0, avail = 0, upH = 0, loTop = 0, loH = 0, m = 0, T = 0;
            float W = 3.0f, U = 0.0f, x0 = 0.0f;
            double spanMs = 1000.0;
            bool ping = false;

            /** The baseline of the upper (or only) lane. */
            int baseline() const noexcept;
            /** The height of the upper (or only) lane. */
            int upperHeight (bool ping) const noexcept { return ping ? upH : avail; }
        };

        void setParams (double delay, double newFeedback, double newTone, double newMix, bool isEnabled, bool ping);
        void setLive (float inDb, float wetDb);
        void setLiveParam (const juce::String& key, double value) override;

        DelayFaceLayout layout() const;
        Lanes lanes (const DelayFaceLayout&) const;
        juce::Rectangle<int> pingSeat() const;
        juce::Point<float> echoTop (const DelayFaceLayout&, int k) const;
        float tX (const DelayFaceLayout&, double ms) const;

        /** Whether the ladder is drawn (its lanes at least 16 high and its track 40 wide). */
        bool ladderShown (const DelayFaceLayout&) const;
        bool onHandle (const DelayFaceLayout&, juce::Point<float> p) const;

        /** Feedback in dB at float precision; -120 for 0.001 or less. */
        float feedbackDb() const;
        /** Repeats until the feedback alone has lowered the echo by 60 dB (at least 1). */
        int repeats() const;
        double barMs() const;
        /** The ladder's span in ms (frozen while the time is dragged). */
        double spanMs() const;
        double toneHz() const;
        float passDb (double freq) const;
        /** Repeat k's level in dB at a frequency (1 kHz for the bar, 8 kHz for its core). */
        double repeatDb (int k, double freq) const;
        /** The largest glow of repeat k over the recorded onsets (0 when none is due). */
        double glowOf (int k) const;

        std::array<std::pair<juce::String, juce::String>, 4> rowTexts() const;
        bool onGrid() const;
        juce::String noteText() const;

        /** The nearest note at the session tempo: its index in the note table and miss in
            per cent; false with no tempo. */
        bool nearestNote (int& index, double& missPercent) const;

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

        void paintLadder (juce::Graphics&, const DelayFaceLayout&);

    private:
        void edit (const juce::String& key, double value, bool commit);
    };
}
