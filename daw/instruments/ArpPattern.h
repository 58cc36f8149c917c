#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The arpeggiator's vocabulary (styles, scales, keys, retrigger modes, rates) and its pattern
    law: which pool note sounds on which step. Everything here is pure and allocation-free
    (apart from the texts the label and parse helpers hand back), so the audio code, the lane
    picture and exports compute the same steps. */
namespace arppat
{
    constexpr int numStyles = 12;
    constexpr int numScales = 12;
    constexpr int numRetrigModes = 3;
    constexpr int numDivisions = 6;
    constexpr int maxPool = 128;

    enum Style { up = 0, down, updown, random, downup, updownInc, converge, diverge, pinkyUp, thumbUp, played, chord };

    const char* styleName (int);
    const char* styleLabel (int);
    const char* scaleName (int);
    const char* scaleLabel (int);
    /** The pitch classes above the key, bit 0 being the key itself. */
    int scaleMask (int);
    const char* keyName (int);
    const char* retrigName (int);
    const char* divisionLabel (int);
    /** "straight", "dotted", "triplet" for 0, 1, 2. */
    const char* modifierName (int);

    double beatsForDivision (int division, int modifier);
    /** The division and modifier of the legal rate nearest to the beats. */
    void divisionForBeats (double beats, int& division, int& modifier);
    double nearestRate (double beats);
    /** "1/16", "1/8D", "1/4T": the label of the nearest legal rate. */
    juce::String rateLabel (double beats);

    int parseStyle (const juce::String&, bool strict);
    int parseScale (const juce::String&, bool strict);
    int parseKey (const juce::String&, bool strict);
    int parseRetrig (const juce::String&, bool strict);
    bool parseRateLabel (const juce::String&, double& beats);
    int parseRateModifier (const juce::String&);

    /** The note shifted and snapped to the scale, not limited to 0..127. */
    int outPitchRaw (int note, int shift, int scaleIndex, int key);
    /** The held notes stacked over the octaves, shifted, snapped and without repeats; answers
        the pool size. sourceOut (may be null) receives each entry's held-note index. */
    int stackPool (const int* held, int count, int octaves, int shift, int scaleIndex, int key,
                   int* poolOut, int* sourceOut, int capacity);
    /** The pool index the pattern step plays. */
    int pickIndex (int n, int style, int64_t step, double rateBeats, int repeats, double beatsPerBar);

    /** The last shuffle the style random made (one per block of steps and pool size), kept
        by its caller so that the other steps of the block reuse it. */
    struct RandomOrder
    {
        int64_t block = 0;
        int size = 0;
        bool valid = false;
        int order[maxPool] {};
    };

    /** pickIndex, keeping the shuffle of the style random in `kept`: the same index. */
    int pickIndex (int n, int style, int64_t step, double rateBeats, int repeats, double beatsPerBar, RandomOrder& kept);

    /** The number of pattern steps in one shuffle of the style random. */
    int randomBlockLength (double rateBeats, int repeats, double beatsPerBar);
    /** The draw of a step, 0..1, compared against the chance. */
    double chanceDraw (int64_t step);
    bool stepPlays (int64_t step, double chance);
    /** Where step k starts, in beats, with swing 0.5..0.75 (the odd steps late). Inline: the
        audio code asks it for several steps of every block. */
    inline double stepStartBeats (int64_t step, double rateBeats, double swing)
    {
        auto r = juce::jmax (rateBeats, 0.03125);
        auto start = (double) step * r;
        if ((step & 1) != 0)
            start += (2.0 * swing - 1.0) * r;
        return start;
    }
    /** The first step at or after the start of the bar that holds step k. */
    int64_t barOriginStep (int64_t step, double rateBeats, double beatsPerBar, double barOriginBeats);
    /** Which pattern step step k plays, given the retrigger origin. */
    int64_t patternStep (int64_t step, int64_t origin, int repeats);
    /** The velocity factor 0.05..2 of a pattern step. */
    double velocityFactor (int n, int style, int64_t patternStep, double velDecay,
                           double rateBeats, int repeats, double beatsPerBar);
}
