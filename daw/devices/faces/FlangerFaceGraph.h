#pragma once

#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The flanger's face: the comb response of this moment, worked out from the settings and the
    engine's modulation phase (left channel filled, right a thin line, the faint ends of the
    sweep), the feedback dial with a line of advice, and the read of the teeth, first notch,
    spacing, period, wet level and tempo. In hero form the comb takes delay and depth drags and
    a double-click snaps the rate to a note value. What does not move is painted once into a
    cached picture. */
namespace devicegraphs
{
    struct FlangerFaceLayout
    {
        juce::Rectangle<int> combCard, dialCard, readCard, combHead, combScreen, deckStrip, deckArea;
        juce::Rectangle<int> dialDisc, feedbackCell, feedbackCaption, adviceLine, readHead, teethCell, teethCaption;
        std::array<juce::Rectangle<int>, 5> cells;
        std::array<juce::Rectangle<int>, 5> cellCaptions;
        int cellCount = 0;
        juce::Point<float> dialCentre;
        float dialInnerRadius = 0.0f;
        float dialRadius = 0.0f;
        int deckKnob = 0;
        int sizeClass = 0;
    };

    FlangerFaceLayout flangerFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The advice for a flat comb at that feedback and mix: more feedback, or a higher or lower mix. */
    juce::String flaFlatAdvice (double feedback, double mix);

    class FlangerFaceGraph : public juce::Component,
                             public KnobFace,
                             public juce::SettableTooltipClient,
                             public FaceZones
    {
    public:
        FlangerFaceGraph();
        ~FlangerFaceGraph() override;

        std::function<void (const juce::String&, double, bool)> onParamEdit;

        bool hero = false;
        bool enabled = true;
        bool liveShown = false;
        double rateHz = 0.5;
        double depth = 0.6;
        double delayMs = 3.0;
        double feedback = 0.0;
        double mix = 0.5;
        double stereoDeg = 0.0;
        double lfoPhase = 0.0;
        double tempoBpm = 0.0;
        double sampleRate = 48000.0;
        float wetHeldDb = -120.0f;
        int idleTicks = 0;
        int silentTicks = 15;
        int dragMode = 0;
        juce::Point<float> dragPos;
        juce::Point<float> pressPos;
        double pressDelayMs = 3.0;
        double pressDepth = 0.6;
        juce::Image background;
        juce::String backgroundKey;

        struct CombRead
        {
            double spanDb = 0.0;
            double firstNotchHz = 0.0;
            double spacingHz = 0.0;
        };

        void setHero (bool shouldBeHero);

        /** The chain entry's settings as the owner's timer writes them: depth and delay only
            while no drag is under way; repaints only when `enabled` changed. */
        void setParams (double rate, double newDepth, double delay, double newFeedback, double newMix, double stereo,
                        bool isEnabled);

        FlangerFaceLayout layout() const;

        /** The comb's level in dB at a frequency for a delay in ms (the face's feedback and mix). */
        double responseDb (double hz, double delay) const;
        CombRead readCurve (double delay) const;

        /** The plot of the comb screen: also the drag and tip zone. */
        juce::Rectangle<float> plotRect (const FlangerFaceLayout&) const;

        juce::Path curveFor (juce::Rectangle<float> plot, double delay, int n) const;
        void envelopeFor (juce::Rectangle<float> plot, double delay, juce::Path& upper, juce::Path& lower, juce::Path* band) const;

        /** The delays now, left and right, and the ends of the sweep (ms). */
        double minimumDelayMs() const;
        double instantDelayMs (bool right) const;
        std::pair<double, double> sweepEnds() const;

        static juce::String hzText (double hz);
        static juce::String feedbackText (double feedback);

        /** The live input of one timer tick: the modulation phase and the wet peak (dB). */
        void setLive (float phase, float wetDb);
        void repaintLive();

        /** The texts of the read-out cells (NOTCH 1, SPACING, PERIOD, WET, TEMPO) for a read. */
        std::array<juce::String, 5> cellTexts (const CombRead&) const;
        juce::String adviceText (const CombRead&) const;

        static void headText (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text,
                              juce::Justification justification, juce::Colour colour, float fontSize);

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

        void paintComb (juce::Graphics&, const FlangerFaceLayout&, float alpha, const CombRead&);
        void paintDial (juce::Graphics&, const FlangerFaceLayout&, float alpha, const CombRead&);
        void paintColumn (juce::Graphics&, const FlangerFaceLayout&, const CombRead&);
        void rebuildBackground (const FlangerFaceLayout&, float scale);

        /** The key of the cached picture for a layout at a display scale. */
        juce::String backgroundKeyFor (const FlangerFaceLayout&, float scale) const;
    };
}
