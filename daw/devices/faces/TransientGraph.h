#pragma once

#include "FaceFramework.h"

/*  The transient shaper's face: the device's gain envelope over 0.9 s (the attack burst and
    the sustain body, scaled by the attack and sustain amounts) against the neutral envelope,
    a HIT lamp that glows after each detected transient, and the two values. With the deck
    shown the attack and sustain knobs stand left and right of the picture and any other knob
    in a deck under it. The face takes no mouse input; the device box writes its fields and
    feeds it every tick. */
namespace devicegraphs
{
    struct TransFaceLayout
    {
        juce::Rectangle<int> graph;
        juce::Rectangle<int> lampRow;
        juce::Rectangle<int> attackSlot;
        juce::Rectangle<int> sustainSlot;
        juce::Rectangle<int> deck;
        int sizeClass = 0;
    };

    TransFaceLayout transFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown);

    /** The envelope at normalised time t (0..1 over 0.9 s) for attack and sustain in dB. */
    double transEnvelope (double t, double attackDb, double sustainDb);

    /** Pixels per envelope unit in a graph of that height. */
    double transScale (int graphHeight, double attackDb, double sustainDb);

    /** The lamp's glow (0..1) from the hit history, oldest first. */
    double transHitGlow (const juce::Array<float>& history);

    void paintTransGraphBody (juce::Graphics&, juce::Rectangle<int> bounds, double attackDb, double sustainDb,
                              bool lit, bool hero, bool deckShown, const juce::Array<float>& history);

    class TransientGraph : public juce::Component,
                           public KnobFace
    {
    public:
        TransientGraph();

        double attack = 0.0;
        double sustain = 0.0;
        bool lit = true;
        bool hero = false;
        juce::Array<float> hitHistory;

        static constexpr int historyLength = 220;

        /** One tick of the feed: the peak level, the shaping gain and the block's largest
            transient amount (0..1); only the amount is kept. */
        void addSample (float levelDb, float gainDb, float amount);

        TransFaceLayout layout() const;

        juce::Array<FaceSlot> faceSlots() const override;
        void paint (juce::Graphics&) override;
    };
}
