#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The three-band imager's face: the stage, a top-down half disc seen from the listening
    position with frequency running outwards (one wedge per band whose half-angle is its
    width, the two crossover rings, and the live spectrum scattered as grains by each band's
    measured correlation); beside it per band a width knob ringed by the band's correlation,
    its value, name and lamp, the two split cells and a twelve-second correlation history.
    Wedge, ring and split-cell drags report through the callbacks; the owner feeds the rest. */
namespace devicegraphs
{
    struct ImagerFaceLayout
    {
        juce::Rectangle<int> stageCard, stageHead, stage, sideCard, sideHead;
        std::array<juce::Rectangle<int>, 3> knobs, widthCells, bandLabels, lamps;
        juce::Rectangle<int> loSplit, hiSplit, loSplitCaption, hiSplitCaption, history;
        juce::Point<float> centre;
        float radius = 0.0f;
        float knobRadius = 0.0f;
        float ringRadius = 0.0f;
        int sizeClass = 0;
    };

    ImagerFaceLayout imagerFaceLayout (juce::Rectangle<int> bounds, bool hero);

    /** The stage's radial share (0.1..1) of a frequency; 0.1 below 20 Hz. */
    double imagerStagePos (double hz);

    /** The frequency at a distance from the stage's centre (the inverse of the radial share). */
    double imagerStageFreq (double distance, double radius);

    /** A split frequency as its cells write it: "150", "2.0K", "12K". */
    juce::String imagerSplitText (double hz);

    class ImagerGraph : public juce::Component,
                        public KnobFace,
                        public MiniZoomable,
                        public juce::SettableTooltipClient,
                        public FaceZones
    {
    public:
        ImagerGraph();

        static constexpr const char* kImgWidthKey[3] = { "width_low", "width_mid", "width_high" };
        static constexpr const char* kImgBandShort[3] = { "LO", "MID", "HI" };
        static constexpr const char* kImgBandLong[3] = { "LOW", "MID", "HIGH" };
        static constexpr int historyLength = 360;

        /** The band colours, low to high. */
        static juce::Colour bandColour (int band);

        std::function<void (int, double, bool)> onWidthEdit;
        std::function<void (int, double, bool)> onCrossoverEdit;

        double widths[3] { 1.0, 1.0, 1.0 };
        double loHz = 150.0;
        double hiHz = 2000.0;
        float bandCorr[3] { 1.0f, 1.0f, 1.0f };
        bool phaseLit[3] {};
        int phaseHold[3] {};
        float corrHistory[3][historyLength] {};
        int historyPos = 0;
        int historyCount = 0;
        int tickCount = 0;
        int wedgeDrag = -1;
        int ringDrag = -1;
        int cellDrag = -1;
        int hoverWedge = -1;
        int hoverRing = -1;
        int hoverCell = -1;
        float pressAngle = 0.0f;
        double pressWidth = 1.0;
        float pressX = 0.0f;
        double pressHz = 150.0;
        bool enabled = true;
        bool hero = false;
        juce::Array<float> backdrop;
        juce::Image background;
        juce::String backgroundKey;

        ImagerFaceLayout layout() const;

        /** The band (0..2) of a frequency by the two splits. */
        int bandOf (double hz) const;

        /** The wedge edge angle (radians from straight ahead) of a band. */
        double edgeAngle (int band) const;

        /** What the stage holds at a point: answers false outside the stage zone; else sets
            `ring` (0, 1 or -1), `wedge` (the band whose edge is there, or -1) and `band` (the
            band at the pointer's distance). */
        bool stageZone (const ImagerFaceLayout&, juce::Point<float> p, int& ring, int& wedge, int& band) const;

        /** The split cell (0 low, 1 high) at a point, -1 for none. */
        int splitAt (const ImagerFaceLayout&, juce::Point<float> p) const;

        /** The key the stage background is cached under for a layout and a pixel scale. */
        juce::String stageKey (const ImagerFaceLayout&, float scale) const;

        void setHero (bool);
        void setParams (double widthLow, double widthMid, double widthHigh, bool newEnabled);
        void setCrossovers (double lo, double hi);
        void setCorr (const float* corr3);
        void setBackdrop (const juce::Array<float>& values);

        void applyDrag (const ImagerFaceLayout&, juce::Point<float> p, bool commit);
        void applyCellDrag (juce::Point<float> p, bool commit);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        juce::Array<FaceSlot> faceSlots() const override;

        static void headText (juce::Graphics&, juce::Rectangle<int>, const juce::String&, juce::Justification,
                              juce::Colour, float fontSize);
        /** The stage's live part: grains, wedges, crossover rings and their cells, the centre. */
        void paintStage (juce::Graphics&, const ImagerFaceLayout&, float alpha);
        void paintStageBack (juce::Graphics&, const ImagerFaceLayout&, float alpha);
        void paintCorrTrack (juce::Graphics&, const ImagerFaceLayout&, juce::Point<float> centre);
        void paintCorrValue (juce::Graphics&, const ImagerFaceLayout&, juce::Point<float> centre, float corr, float alpha);
        void paintLamp (juce::Graphics&, juce::Rectangle<int>, bool lit, float alpha, bool small);
        void paintHistoryBack (juce::Graphics&, const ImagerFaceLayout&);
        void paintHistory (juce::Graphics&, const ImagerFaceLayout&, float alpha);

        /** What the still parts kept in the frame's image show. */
        juce::String stillKey (const ImagerFaceLayout&) const;

        /** How often the frame with the still parts was drawn afresh. */
        int stillBuilds() const { return frame.builds; }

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
        juce::Rectangle<int> backgroundDrawn;   // where the stage picture holds something
        std::vector<FaceTextRecorder::Item> backgroundTexts, stillTexts;   // the texts in the kept pictures
        size_t stillStageTexts = 0;   // how many of `stillTexts` the stage card holds

        double clampSplit (int which, double hz) const;
        void keepStageBack (const ImagerFaceLayout&, float alpha, float scale);
        void drawStageBack (juce::Graphics&, float scale, float opacity) const;
        void paintStill (juce::Graphics&, const ImagerFaceLayout&, float alpha, float scale);
    };
}
