#pragma once

#include "FaceFramework.h"

/*  The three-band compressor's face: LOW, MID and HIGH lanes, each with its name and range,
    a meter screen (the band going in, where its upward and downward sides begin, where it
    comes out), the UP, DOWN, THRESHOLD and GAIN cells and a readout of what the band does
    now; an IN/OUT/CHANGE column; and the knob deck along the bottom. Cells, meters and
    ranges are dragged; every edit leaves through `onEdit` with its parameter key. */
namespace devicegraphs
{
    struct OttFaceLayout
    {
        juce::Rectangle<int> lane[3];
        juce::Rectangle<int> name[3];
        juce::Rectangle<int> range[3];
        juce::Rectangle<int> meter[3];
        juce::Rectangle<int> gain[3];
        juce::Rectangle<int> column;
        juce::Rectangle<int> rows[3];
        juce::Rectangle<int> deck;
        juce::Rectangle<int> cells[3][4];
        int cellsBlockWidth[3] = { 0, 0, 0 };
        int knobSize = 0;
        int valueHeight = 0;
        int captionHeight = 0;
    };

    OttFaceLayout ottFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown);

    /** The upward and downward thresholds (dB) of band 0..2 at a threshold percent. */
    double ottUpThresholdDb (int band, double thresholdPct);
    double ottDownThresholdDb (int band, double thresholdPct);

    /** 0..1 across a meter for -90..0 dB. */
    double ottMeterPos (double db);

    juce::String ottHzText (double hz);
    juce::String ottDbText (double db);

    class OttFaceGraph : public juce::Component,
                         public KnobFace,
                         public MiniZoomable,
                         public juce::SettableTooltipClient,
                         public FaceZones,
                         public FaceControls
    {
    public:
        struct Band
        {
            double up = 1.0;
            double down = 1.0;
            double thresholdPct = 100.0;
            double gainDb = 0.0;
        };

        struct DragState
        {
            int kind = 0;       // 0 none, 1 cell, 2 threshold across the meter, 3 low crossover, 4 high
            int band = -1;
            int cell = -1;      // 0 UP, 1 DOWN, 2 THRESHOLD, 3 GAIN
            float pressX = 0.0f, pressY = 0.0f;
            double pressValue = 0.0;
            bool moved = false;
        };

        OttFaceGraph();

        std::function<void (const juce::String&, double, bool)> onEdit;
        bool hero = false;
        bool lit = true;
        Band bands[3];
        double depth = 1.0;
        double time = 1.0;
        double upwardPct = 100.0;
        double downwardPct = 100.0;
        float inGainDb = 0.0f;
        float outGainDb = 0.0f;
        float lowCrossover = 88.3f;
        float highCrossover = 2500.0f;
        float bandLevels[3] = { -120.0f, -120.0f, -120.0f };
        float bandChanges[3] = { 0.0f, 0.0f, 0.0f };
        DragState drag;

        void setParams (const Band (&newBands)[3], double depth, double time, double upwardPct, double downwardPct,
                        float inGainDb, float outGainDb);
        void setCrossovers (float lowHz, float highHz);
        void setLive (const float* levels, const float* changes);

        OttFaceLayout layout() const;
        DragState target (const OttFaceLayout&, juce::Point<float> p) const;
        juce::String rangeText (int band) const;
        juce::String cellValueText (int band, int cell) const;

        struct Row
        {
            juce::String caption, value;
        };

        void rowTexts (Row (&rows)[3]) const;
        juce::String paramOf (const DragState&) const;
        std::pair<double, double> rangeOf (const DragState&) const;
        double valueOf (const DragState&) const;
        void commit (const DragState&, double value, bool final);
        juce::String tooltipAt (juce::Point<int> p) const;

        juce::Array<FaceSlot> faceSlots() const override;
        juce::String deckValueFor (const juce::String& key, const juce::String& text) const override;
        std::vector<FaceControl> faceControls() override;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;

    private:
        void paintLane (juce::Graphics&, const OttFaceLayout&, int band) const;
        void paintColumn (juce::Graphics&, const OttFaceLayout&) const;
    };
}
