#pragma once

#include "FaceFramework.h"

#include <array>
#include <functional>
#include <vector>

/*  The multiband compressor's face: a spectrum field split into three coloured bands by two
    draggable crossovers, each band with a draggable threshold, a name word and a COMP/LIFT
    chip; three towers with each band's live gain change; the bands' knobs under their regions
    and the rest under the towers. The static picture is cached in an image per size, deck,
    enabled state, accent colour and pixel scale. */
namespace devicegraphs
{
    struct MbFaceLayout
    {
        juce::Rectangle<int> field, header, plot, towers;
        std::array<juce::Rectangle<int>, 3> bars, readouts, labels, deckCells;
        juce::Rectangle<int> deckAux;
        float smallFont = 7.5f;
        float mediumFont = 8.0f;
        float bigFont = 11.0f;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
        bool deckOn = false;
    };

    /** The face's rectangles for those bounds (hero and tapes change nothing here). */
    MbFaceLayout mbFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn, bool tapes);

    /** The band words: LOW, MID, HIGH. */
    const char* mbBandWord (int band);

    /** The band colours: LOW violet, MID blue, HIGH green. */
    juce::Colour mbBandColour (int band);

    /** A frequency as the crossover tags show it: "150 Hz", "2.0 kHz". */
    juce::String hzText (double hz);

    /** A gain change as the towers show it: "-3.3", "+2.0", "0.0" within ±0.05. */
    juce::String grText (float db);

    class MbFaceGraph : public juce::Component,
                        public KnobFace,
                        public MiniZoomable,
                        public juce::SettableTooltipClient,
                        public FaceZones
    {
    public:
        MbFaceGraph();

        struct Band
        {
            float thresholdDb = -24.0f;
            float ratio = 2.0f;
            float makeupDb = 0.0f;
            bool up = false;
        };

        std::function<void (int, double, bool)> onThreshold;
        std::function<void (int, double, bool)> onCrossover;
        std::function<void (int, bool)> onMode;
        std::function<void (bool)> onTapes;

        std::array<Band, 3> bands;
        float loCrossoverHz = 150.0f;
        float hiCrossoverHz = 2000.0f;
        bool enabled = true;
        bool hero = false;
        bool tapes = false;
        int dragBand = -1;
        int dragCrossover = -1;
        int quietTicks = 0;
        int hoverMode = -1;
        float dragStartY = 0.0f;
        float dragStartThresholdDb = -24.0f;
        juce::Image background;
        juce::String backgroundKey;
        std::array<float, 3> levelDb { -120.0f, -120.0f, -120.0f };
        std::array<float, 3> gainDb { 0.0f, 0.0f, 0.0f };
        juce::Array<float> spectrum;

        /** How often the static picture was drawn (the cache's misses). */
        int backgroundBuilds = 0;
        /** How often the whole picture (the static one with the live parts over it) was drawn;
            a paint with nothing changed since the last draws it as it is. */
        int pictureBuilds = 0;

        static constexpr int idleLimit = 2;

        /** One live sample: the three band levels (dB) and gain changes (dB), low to high. */
        void addSample (const std::array<float, 3>& levels, const std::array<float, 3>& gains);

        /** Sets the hero flag; a change clears the cache key and repaints. */
        void setHero (bool newHero);

        MbFaceLayout layout() const;
        juce::Rectangle<int> nameWord (const MbFaceLayout&, int band) const;
        juce::Rectangle<int> modeWord (const MbFaceLayout&, int band) const;
        int modeAt (const MbFaceLayout&, juce::Point<int> p) const;
        int thrHit (const MbFaceLayout&, juce::Point<float> p) const;
        /** The crossover (0 low, 1 high) whose grab holds the point, -1 for none. */
        int crossoverAt (const MbFaceLayout&, juce::Point<float> p) const;
        float crossoverX (const MbFaceLayout&, int which) const;
        float thresholdY (const MbFaceLayout&, int band) const;
        /** The band's x range on the plot: from its lower edge to its upper one. */
        juce::Range<float> bandRange (const MbFaceLayout&, int band) const;
        /** The key the static picture is cached under, at that pixel scale. */
        juce::String cacheKey (float scale) const;

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        juce::Array<FaceSlot> faceSlots() const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

        /** Draws the static picture into `background` at that scale (public for the bench). */
        void rebuildBackground (float scale);

    private:
        void paintBackground (juce::Graphics&, const MbFaceLayout&);
        void paintField (juce::Graphics&, const MbFaceLayout&);
        void paintTowers (juce::Graphics&, const MbFaceLayout&);

        /** Everything the live parts are drawn from, with the static picture's build. */
        std::vector<double> liveKey() const;

        std::vector<FaceTextRecorder::Item> backgroundTexts;
        juce::Image picture;                                   // the static picture with the live parts over it
        std::vector<double> pictureKey;
        std::vector<FaceTextRecorder::Item> pictureTexts;      // the live parts' texts, noted again at each paint
    };
}
