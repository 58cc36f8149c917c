#pragma once

#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The three-band saturation device's face: the live spectrum going in and each band's
    spectrum coming out, the harmonics each band adds drawn where they land, each band's knee
    (the level its curve starts to bend at) and the two crossovers as draggable lines, a name,
    a clickable character word and a THD figure per band, the IN and OUT meters, and the deck
    grouped by band. The static picture is cached in an image; each band's analysis is cached
    under its own key. The device box writes the fields and feeds `setLive` every tick; edits
    leave through the callbacks. */
namespace devicegraphs
{
    struct SatFaceLayout
    {
        juce::Rectangle<int> field, wordRow, thdRow, plot, meterCard;
        juce::Rectangle<int> inBar, outBar, inValue, outValue, inCaption, outCaption;
        juce::Rectangle<int> lowDeck, midDeck, highDeck, otherDeck;
        float smallFont = 8.0f;
        float mediumFont = 9.0f;
        float bigFont = 14.0f;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
        int tier = 0;
        bool deckOn = false;
    };

    /** The face's rectangles for those bounds (the cards flag changes nothing here). */
    SatFaceLayout satFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn, bool cards);

    class SatFaceGraph : public juce::Component,
                         public KnobFace,
                         public MiniZoomable,
                         public juce::SettableTooltipClient,
                         public FaceZones
    {
    public:
        SatFaceGraph();

        struct Band
        {
            float drive = 0.0f;
            float mix = 1.0f;
            float output = 0.0f;
            int character = 0;
        };

        std::array<Band, 3> bands;
        float mix = 1.0f;
        float loCrossoverHz = 150.0f;
        float hiCrossoverHz = 2000.0f;
        bool enabled = true;
        bool hero = false;
        bool cards = false;
        int kneeDragBand = -1;
        int crossoverDrag = -1;
        int quietUpdates = 0;
        int hoverWord = -1;
        float dragStartY = 0.0f;
        float dragStartDrive = 0.0f;
        juce::Image background;
        juce::String backgroundKey;

        /** LOW, MID, HIGH band levels, the device's input peak and output peak (dB). */
        std::array<float, 5> held { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };
        std::array<std::array<float, 6>, 3> harmonics {};
        std::array<float, 3> thd {};
        std::array<float, 3> bandGain {};
        std::array<int, 3> recomputeKey { -1, -1, -1 };
        std::array<float, 3> recomputeMixKey { -1.0f, -1.0f, -1.0f };

        /** The live input spectrum (dB), bins evenly spaced in log frequency, 20 Hz to 20 kHz. */
        juce::Array<float> spectrum;

        /** How often the static picture was drawn and the band analysis run (cache misses). */
        int backgroundBuilds = 0;
        int bandAnalyses = 0;

        std::function<void (int band, double driveDb, bool final)> onBandDrive;
        std::function<void (int which, double hz, bool final)> onCrossover;
        std::function<void (int band, int character)> onBandCurve;
        std::function<void (bool)> onCards;

        /** One live update: the three band levels, the device's input and output peaks (dB). */
        void setLive (const float* bandLevels, float inDb, float outDb);

        /** Sets the hero flag; a change clears the background key and repaints. */
        void setHero (bool newHero);

        SatFaceLayout layout() const;

        juce::Array<FaceSlot> faceSlots() const override;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        juce::String tooltipAt (juce::Point<int> p) const;
        int wordAt (const SatFaceLayout&, juce::Point<int> p) const;
        int kneeHit (const SatFaceLayout&, juce::Point<float> p) const;
        /** The crossover (0 low, 1 high) whose handle holds the point, -1 for none. */
        int crossoverAt (const SatFaceLayout&, juce::Point<float> p) const;
        juce::Rectangle<int> nameWord (const SatFaceLayout&, int band) const;
        juce::Rectangle<int> curveWord (const SatFaceLayout&, int band) const;
        /** The band's THD zone: the THD row from its name word to its THD end. */
        juce::Rectangle<int> thdZone (const SatFaceLayout&, int band) const;
        float crossoverX (const SatFaceLayout&, int which) const;
        float kneeY (const SatFaceLayout&, int band) const;
        /** The band's x range on the plot: from its lower edge to its upper one. */
        juce::Range<float> bandSpan (const SatFaceLayout&, int band) const;
        /** The key the static picture is cached under, at that pixel scale. */
        juce::String cacheKey (float scale) const;

        /** Recomputes the band's gain, harmonics and THD when its keys changed. */
        void refreshBand (int band);
        void rebuildBackground (const SatFaceLayout&, float scale);
        void paintField (juce::Graphics&, const SatFaceLayout&, float alpha) const;
        void paintMeters (juce::Graphics&, const SatFaceLayout&, float alpha) const;

        /** A frequency as the crossover tags show it: "150 Hz", "2.0 kHz". */
        static juce::String hzText (double hz);

        /** A band's THD as its row shows it: one decimal below 10 %, else whole. */
        static juce::String thdText (float ratio);

        void paint (juce::Graphics&) override;
        bool hitTest (int x, int y) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
    };
}
