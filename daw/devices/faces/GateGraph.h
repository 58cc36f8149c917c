#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The gate's face: the four character words, four seconds of tape (the level the gate heard,
    lit where it was open, the attenuation in red from the top) with the draggable threshold
    and close lines, the open lamp with the attenuation read-out, and the law box with the gain
    a steady level gets. The character's law values are read from the engine's table. */
namespace devicegraphs
{
    struct GateFaceLayout
    {
        juce::Rectangle<int> header;
        std::array<juce::Rectangle<int>, 4> words;
        juce::Rectangle<int> tape, tapePlot, column, stateCell, numberRow, captionRow, lawBox, deck;
        float wordFont = 8.0f;
        float smallFont = 7.5f;
        float labelFont = 8.0f;
        float numberFont = 15.0f;
        int knobSize = 0;
        int valueHeight = 0;
        int captionHeight = 0;
    };

    GateFaceLayout gateFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The character words: CLASSIC, CLEAN, VOCAL, GUITAR. */
    const char* gateWord (int index);

    class GateGraph : public juce::Component,
                      public KnobFace,
                      public MiniZoomable,
                      public juce::SettableTooltipClient,
                      public FaceZones,
                      public FaceControls
    {
    public:
        GateGraph();

        std::function<void (double, bool)> onThreshold;
        std::function<void (double, bool)> onHysteresis;
        std::function<void (int)> onCharacter;

        float frozenFloor = 0.0f;
        double thresholdDb = -40.0;
        double ratio = 4.0;
        double hysteresisDb = 0.0;
        double rangeDb = -80.0;
        int character = 0;
        int hoverWord = -1;
        double tempoBpm = 0.0;
        double transportSeconds = 0.0;
        bool enabled = true;
        bool hero = false;
        bool tapeView = false;
        bool open = false;
        bool draggingThreshold = false;
        bool draggingClose = false;
        float dragStartY = 0.0f;
        double dragStartThresholdDb = -40.0;
        double dragStartHysteresisDb = 0.0;
        int idleTicks = 0;
        float flash = 0.0f;
        float heldLevelDb = -100.0f;
        juce::Array<float> levelHistory;
        juce::Array<float> attenuationHistory;
        juce::Array<bool> openHistory;

        static constexpr int historyLength = 120;
        static constexpr int idleLimit = 121;

        /** The feed's settings: the threshold not while its line is dragged, the hysteresis not
            while the close line is; repaints only when the character changed. */
        void setParams (double threshold, double newRatio, double hysteresis, double range, int newCharacter);

        /** One live sample: the level heard, the gate's gain (dB), whether it is open and
            whether it opened in this block. */
        void addSample (float level, float gain, bool isOpen, bool openCue);

        GateFaceLayout layout() const;
        int wordAt (juce::Point<int> p) const;

        /** The character's law values from the engine's table (32-bit floats). */
        float lawOffset() const;
        float ownHysteresis() const;
        float gainCeiling() const;

        double closeLevel() const;
        float scaleFloor() const;
        float levelY (const GateFaceLayout&, double levelDb) const;
        double gainAt (double levelDb) const;

        bool closeHit (const GateFaceLayout&, juce::Point<float> p) const;
        bool thresholdHit (const GateFaceLayout&, juce::Point<float> p) const;

        /** The law box's input axis start (dB) and gain axis floor (dB). */
        double lawInputStart() const;
        double lawGainFloor() const;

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

        int clampedCharacter() const { return juce::jlimit (0, 3, character); }
        bool lineHitAt (const GateFaceLayout&, juce::Point<float> p, double levelDb) const;
        void pickCharacter (int index);
        void paintTape (juce::Graphics&, const GateFaceLayout&);
        void paintColumn (juce::Graphics&, const GateFaceLayout&);
    };
}
