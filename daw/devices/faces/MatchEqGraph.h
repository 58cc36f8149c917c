#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The match EQ's face: a read-only picture of the equalisation the assistant matched, the
    summed response of its bands over the live spectrum, with a card naming the biggest move
    and the number of bands. It takes no mouse input. */
namespace devicegraphs
{
    /** Where the match EQ face draws, from its bounds and hero flag. */
    struct MatchEqFaceLayout
    {
        juce::Rectangle<int> card;     // empty without a card
        juce::Rectangle<int> plot;     // empty when too small to draw anything but the screen
        int textInset = 0;
        bool wide = false;
    };

    MatchEqFaceLayout matchEqFaceLayout (juce::Rectangle<int> bounds, bool hero);

    class MatchEqGraph : public juce::Component
    {
    public:
        struct Band
        {
            double freq = 1000.0;
            double gain = 0.0;
            double q = 0.7;
        };

        MatchEqGraph();
        ~MatchEqGraph() override;

        juce::Array<Band> bands;
        juce::Array<float> backdrop;
        bool enabled = true;
        bool hero = false;

        /** Copies the bands and repaints, every call. */
        void setBands (const juce::Array<Band>& newBands, bool isEnabled);

        /** Copies and repaints only when the spectrum differs from the one held. */
        void setBackdrop (const juce::Array<float>& spectrum);

        /** The band with the largest gain (the earlier on a tie); 0 dB at 1000 Hz without one. */
        Band biggestMove() const;

        void paint (juce::Graphics&) override;
    };
}
