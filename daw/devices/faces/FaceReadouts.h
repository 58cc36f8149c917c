#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The heads-up readouts of the EQ-family faces (the card that follows a band's node, its
    outlined texts and toggle cells, the frequency, gain and note texts, the key strip along
    a plot's bottom), the band colours, and the faces' own band magnitude law: a band of a
    named shape as a cascade of at most eight biquad sections, each evaluated directly. */
namespace devicegraphs
{
    /** The colour of a band by index; any index wraps onto the six entries (-1 is entry 5). */
    juce::Colour dynBandColour (int index);

    /** The name of the nearest equal-tempered note ("C3" is MIDI note 60); empty for 0 Hz or less. */
    juce::String noteName (double hz);

    namespace hud
    {
        /** The layout of a readout card. */
        struct Stack
        {
            juce::Rectangle<int> card;
            juce::Rectangle<int> rows[2];
            juce::Rectangle<int> cells[6];
            int cellCount = 0;
            float rowFonts[2] = { 0.0f, 0.0f };
            float cellFont = 0.0f;
        };

        /** Places a card of two text rows (and, when `large`, a third row of up to six cells)
            beside an anchor inside a plot, keeping the key strip and the dB scale free. */
        Stack stackLayout (juce::Rectangle<int> plot, float anchorX, float anchorY, bool preferAbove, bool large,
                           const int* cellWidths, int cellCount, int width, int gap, float scale);

        /** The text with a one-pixel dark outline (nine draws, each noted). */
        void glyphs (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
                     float fontHeight, bool bold, juce::Justification);

        /** A toggle cell's text: `active` is the toggled state, `hot` the pointer over it. */
        void paintCell (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
                        bool active, bool hot, float fontHeight);

        /** The piano-key strip along the bottom of a plot. */
        void paintKeyboard (juce::Graphics&, juce::Rectangle<int> plot);

        juce::String freqLabel (double hz);
        juce::String gainLabel (double db);
        juce::String noteLabel (double hz, bool withCents);
    }

    /** One biquad section of a band's cascade. */
    struct EqCascadeSection
    {
        juce::String shape;
        double freq = 1000.0;
        double q = 0.7071067811865476;
        double gain = 0.0;
    };

    /** The sections of a band (1 to 8 used): steep "hpf" and "lpf" become Butterworth
        cascades of second-order sections, "tilt_shelf" a low and a high shelf. */
    int eqBandCascade (const juce::String& shape, double freq, double gain, double q, int slopeDbOct,
                       EqCascadeSection (&sections)[8]);

    /** One section's magnitude at f in dB, never below -120 dB. */
    double eqSectionMagDb (const juce::String& shape, double sampleRate, double f, double freq, double q, double gain);

    /** A band's magnitude at f in dB: the sum over its cascade. */
    double eqBandMagDb (const juce::String& shape, double freq, double gain, double q, int slopeDbOct,
                        double sampleRate, double f);
}
