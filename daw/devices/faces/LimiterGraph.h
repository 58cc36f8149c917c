#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The limiter's face: the GAIN knob and the three style pads at the left, seven seconds of
    held input, output and reduction against the ceiling in the middle, the IN, GR and OUT
    meters and the loudness row at the right. A click on a pad picks the style; every other
    click goes to the device box behind (its knobs). */
namespace devicegraphs
{
    /** The readings of the meters and the loudness row. */
    struct LimHeroState
    {
        float grHold = 0.0f;     // held peak reduction, positive dB
        float loudness = -70.0f;
        double target = -14.0;
        int style = 0;
        bool showTarget = false;

        float inputSlowHold = -120.0f;   // the held input, falling slowly
        float outputHold = -120.0f;      // written by the owner; -120 when disabled
        float shortTermLoudness = -70.0f;  // written by the owner
    };

    struct LimFaceLayout
    {
        juce::Rectangle<int> leftColumn;
        std::array<juce::Rectangle<int>, 3> pads;
        juce::Rectangle<int> gainKnob, gainValue, gainCaption;
        juce::Rectangle<int> graph;
        juce::Rectangle<int> deck;
        juce::Rectangle<int> meterColumn;
        std::array<juce::Rectangle<int>, 3> meters;   // IN, GR, OUT
        juce::Rectangle<int> loudnessRow;
        float numberFont = 18.0f;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
        int sizeTier = 0;
    };

    LimFaceLayout limFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn, int deckCount);

    /** The pads' labels and styles from the top: CLEAN 0, LOUD 2, GLUE 1. */
    const char* limPadLabel (int pad);
    int limPadStyle (int pad);

    /** The y of a level on the graph's and meters' scale: +3 dB at the top, -18 at the bottom. */
    float limLevelY (float top, float height, double levelDb);

    /** How much of the reduction scale a gain change fills: 0 at 0 dB, 1 at -12 dB and beyond. */
    float limReductionFraction (double gainDb);

    /** The loudness number's text ("-INF" at -69 LUFS or below) and a level's ("-INF" at -99). */
    juce::String limLoudnessText (double lufs);
    juce::String limLevelText (double levelDb);

    void paintLimiterGraphBody (juce::Graphics&, juce::Rectangle<int> bounds, double ceiling, bool enabled,
                                const juce::Array<float>& input, const juce::Array<float>& gr,
                                const LimHeroState* state, bool hero, bool deckOn, int deckCount,
                                const juce::Array<float>* innerGr);

    class LimiterGraph : public juce::Component,
                         public KnobFace
    {
    public:
        LimiterGraph();

        std::function<void (int)> onStyle;

        double ceiling = -1.0;
        bool enabled = true;
        bool hero = false;
        float heldInputDb = -100.0f;
        LimHeroState heroState;
        juce::Array<float> grHistory;
        juce::Array<float> inputHistory;
        juce::Array<float> innerGrHistory;

        static constexpr int historyLength = 220;

        /** One live sample (30 a second): the input peak, the applied gain change and the
            envelope's gain reading, in dB. Always repaints. */
        void addSample (float inPeak, float gr, float envGr);

        /** The deck's knob count as the layout takes it. */
        int deckCount() const;
        LimFaceLayout layout() const;
        int padAt (juce::Point<int> p) const;

        juce::Array<FaceSlot> faceSlots() const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

    private:
        FaceFrame frame;
    };
}
