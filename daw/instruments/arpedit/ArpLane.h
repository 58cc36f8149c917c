#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The arpeggio lane picture: which note the arpeggiator sounds on each step of the next one
    or two bars, drawn by the same pattern law as the device, so the picture shows what will
    sound and what an export renders. Used by the arpeggiator editor (full, with a playhead)
    and by the device chain's arpeggiator box (compact). Knows no editor type. */
namespace arplane
{
    /** The settings the picture is drawn from. */
    struct Params
    {
        int style = 0;
        double rateBeats = 0.25;
        int octaves = 1;
        double gate = 0.8;
        double swing = 0.5;
        int repeats = 1;
        double chance = 1.0;
        double velDecay = 0.0;
        int shift = 0;
        int scale = 0;
        int key = 0;
        int retrigger = 0;
        double beatsPerBar = 4.0;
        double barOriginBeats = 0.0;
    };

    /** Reads the arpeggiator's parameter object; a missing key keeps its default. */
    Params fromVar (const juce::var& arpVar);

    /** What a picture is made of, in the order it is drawn. The painter and the tests both
        walk the same geometry through this. */
    struct Sink
    {
        virtual ~Sink() = default;
        /** The background over the whole area. */
        virtual void background (juce::Rectangle<int>) {}
        virtual void gridLine (float x, float top, float bottom, bool barLine) = 0;
        virtual void guide (float y, float left, float right) = 0;
        virtual void bar (juce::Rectangle<float> r, float alpha) = 0;
        virtual void playhead (float x, float top, float bottom) = 0;
    };

    /** Walks the picture of the held notes (or the demonstration chord) into the sink.
        `playingStep` is the step the device plays, or -1. */
    void walk (Sink&, juce::Rectangle<int> area, const Params&, const juce::Array<int>& heldNotes,
               int64_t playingStep, bool compact, int topInset);

    /** Draws the picture. */
    void paint (juce::Graphics&, juce::Rectangle<int> area, const Params&, const juce::Array<int>& heldNotes,
                int64_t playingStep, bool compact, int topInset);
}
