#pragma once

#include "FaceFramework.h"

#include <array>
#include <vector>

/*  The dynamic EQ's face: every "dynamic_eq" entry of a chain is one band, and one face shows
    them all. A head of numbered band chips and the ANALYZER, PIANO, CUT and LIFT words; a plot
    of each band's static range and its live move over the spectrum, their sum, a level bar
    and threshold tick per band and the numbered nodes, with a readout card beside the
    selected node; and a foot of five cells for the selected band. Gestures, the band menu and
    the controls hand every edit to the owner through the callbacks. Message thread only (the
    filter law's design cache is unlocked). */
namespace devicegraphs
{
    /** The foot cells' captions, left to right. */
    extern const char* const kDynEqCellWords[5];

    struct DynEqFaceLayout
    {
        juce::Rectangle<int> head, plot, foot;
        juce::Rectangle<int> analyzerWord, pianoWord, cutWord, liftWord;
        juce::Rectangle<int> chips[6];
        juce::Rectangle<int> footCells[5];
        float headFont = 8.0f;
    };

    DynEqFaceLayout dynEqFaceLayout (juce::Rectangle<int> bounds, int bandCount);

    class DynEqGraph : public juce::Component,
                       public MiniZoomable,
                       public juce::SettableTooltipClient,
                       public FaceZones,
                       public FaceControls
    {
    public:
        struct Band
        {
            int index = 0;
            double freq = 1000.0;
            double q = 1.0;
            double gain = 0.0;
            double threshold = -24.0;
            double attack = 20.0;
            double release = 120.0;
            bool enabled = true;
            float liveGain = 0.0f;
            float liveLevel = -120.0f;
        };

        struct Readout
        {
            juce::Rectangle<int> card, freqRow, gainRow, soloCell;
            float rowFonts[2] = { 0.0f, 0.0f };
            float cellFont = 0.0f;
        };

        /** Foot cell to parameter semantic (0 q, 1 threshold, 2 gain, 3 attack, 4 release). */
        static constexpr int kCellSem[5] = { 1, 2, 0, 3, 4 };

        /** A semantic's chain key, range, double-click value and control step. */
        static juce::String paramKey (int semantic);
        static std::pair<double, double> semanticRange (int semantic);
        static double semanticDefault (int semantic);
        static double semanticStep (int semantic);

        DynEqGraph();
        ~DynEqGraph() override;

        double sampleRate = 48000.0;
        std::function<void (int, double, double, bool)> onMove;
        std::function<void (int, double, bool)> onQ;
        std::function<void (int)> onSelect;
        std::function<void (double)> onAdd;
        std::function<void (int)> onRemove;
        std::function<void (int, bool)> onEnable;
        std::function<void (int, juce::String, double, bool)> onParam;
        std::function<void (int, double, double, bool)> onSolo;

        juce::Array<Band> bands;
        juce::Array<float> backdrop;
        int selected = 0;
        bool dragging = false, dragMoved = false;
        float dragStartY = 0.0f;
        double dragStartGain = 0.0;
        juce::Point<float> dragStart;
        bool hideSpectrum = false, showPiano = false;
        juce::Point<float> hover { -10000.0f, -10000.0f };
        bool mouseInside = false;
        int soloBand = -1;
        int cellDrag = 0;
        float cellStartY = 0.0f;
        double cellStartValue = 0.0;

        void setBands (const juce::Array<Band>& newBands, int newSelected);

        DynEqFaceLayout layout() const { return dynEqFaceLayout (getLocalBounds(), bands.size()); }
        juce::Rectangle<int> plotRect() const { return layout().plot; }
        bool readoutsFit() const;
        Readout layoutReadout (const Band&, bool large) const;
        void buildCurve (double freq, double q, double gain, juce::Path& line, juce::Path* fill) const;

        /** The band (array position) whose `index` is `selected`; -1 for none. */
        int selectedPos() const { return positionOf (selected); }
        int positionOf (int index) const;

        /** The gain a band shows now: its live gain held between 0 and its range, 0 when off. */
        static double currentGain (const Band&);

        float xOfFreq (double hz) const;
        float yOfGain (double db) const;
        float yOfLevel (double db) const;
        juce::Point<float> nodeAt (const Band& b) const { return { xOfFreq (b.freq), yOfGain (b.gain) }; }

        /** The drawn sum at a frequency: every enabled band at its present gain, in dB. */
        double sumAt (double hz) const;

        std::array<std::pair<juce::String, juce::String>, 5> footCellTexts() const;

        int nearestNode (juce::Point<float> p) const;
        void applyDrag (juce::Point<float> p, bool commit, bool snapToNote);
        void commitCell (int band, int semantic, double value, bool commit);
        std::pair<double, double> qRange() const;
        void armSolo (int band);
        void releaseSolo();

        /** The band menu of a node, and its answer applied (index and state as the menu opened). */
        juce::PopupMenu bandMenu (int nodePosition) const;
        void applyBandMenu (int result, int index, bool enabled);
        void showBandMenu (int nodePosition, juce::Point<int> screenPoint);

        juce::String tooltipAt (juce::Point<int> p) const;

        std::vector<FaceControl> faceControls() override;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void visibilityChanged() override;
        void parentHierarchyChanged() override;
        void paint (juce::Graphics&) override;

        void paintHead (juce::Graphics&) const;
        void paintFoot (juce::Graphics&) const;
        void paintReadout (juce::Graphics&, const Band&) const;

    private:
        /** Each band's static curve, by array position, redrawn only when its frequency, q,
            range, the sample rate or the plot changes (edits, not live moves). */
        struct StaticCurve
        {
            double freq = 0.0, q = 0.0, gain = 0.0, rate = 0.0;
            juce::Rectangle<int> plot;
            juce::Path line;
        };

        std::vector<StaticCurve> staticCurves;

        const juce::Path& staticCurve (int position);
        void pointerAt (juce::Point<float> p);
        double cellDragValue (float y) const;
        int cellAt (juce::Point<int> p) const;
        bool pointerCounts() const { return ! dragging && cellDrag == 0; }
    };
}
