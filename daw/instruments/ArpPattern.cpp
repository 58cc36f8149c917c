/*
 * Turns step numbers into notes for an arpeggiator and translates its settings to and from text.
 * Held notes go through stackPool, which shifts, snaps and stacks them into a pool; barOriginStep
 * and patternStep turn a raw step into a pattern step, and pickIndex maps that to a pool slot.
 * stepPlays and velocityFactor settle whether a step sounds and how loudly. Results follow from
 * the arguments, and the one thing reused between calls is the shuffle a caller may pass in. The
 * name tables, the scale masks and the Style enum depend on matching index orders.
 */
#include "ArpPattern.h"

#include <cmath>

namespace arppat
{
namespace
{
    const char* const styleNames[]  = { "up", "down", "updown", "random", "downup", "updown_inc", "converge",
                                        "diverge", "pinky_up", "thumb_up", "played", "chord" };
    const char* const styleLabels[] = { "Up", "Down", "Up-Down", "Random", "Down-Up", "Up & Down", "Converge",
                                        "Diverge", "Pinky", "Thumb", "Played", "Chord" };
    const char* const scaleNames[]  = { "off", "major", "minor", "dorian", "phrygian", "lydian", "mixolydian",
                                        "harmonic_minor", "pentatonic_major", "pentatonic_minor", "blues", "whole_tone" };
    const char* const scaleLabels[] = { "Off", "Major", "Minor", "Dorian", "Phrygian", "Lydian", "Mixolyd",
                                        "Harm Min", "Pent Maj", "Pent Min", "Blues", "Whole" };
    const char* const keyNames[]    = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const char* const retrigNames[] = { "off", "note", "bar" };
    const char* const divisionLabels[] = { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };
    const double divisionBeats[] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };
    const char* const modifierNames[] = { "straight", "dotted", "triplet" };

    constexpr int maskOf (std::initializer_list<int> classes)
    {
        int m = 0;
        for (auto c : classes)
            m |= 1 << c;
        return m;
    }

    // Row 0 holds all twelve classes, the value scaleMask reports for "off". Every row includes
    // class 0, so snap can find a match in each.
    const int scaleMasks[] = { 0xfff,
                               maskOf ({ 0, 2, 4, 5, 7, 9, 11 }), maskOf ({ 0, 2, 3, 5, 7, 8, 10 }),
                               maskOf ({ 0, 2, 3, 5, 7, 9, 10 }), maskOf ({ 0, 1, 3, 5, 7, 8, 10 }),
                               maskOf ({ 0, 2, 4, 6, 7, 9, 11 }), maskOf ({ 0, 2, 4, 5, 7, 9, 10 }),
                               maskOf ({ 0, 2, 3, 5, 7, 8, 11 }), maskOf ({ 0, 2, 4, 7, 9 }),
                               maskOf ({ 0, 3, 5, 7, 10 }), maskOf ({ 0, 3, 5, 6, 7, 10 }),
                               maskOf ({ 0, 2, 4, 6, 8, 10 }) };

    int clampIndex (int i, int count)           { return juce::jlimit (0, count - 1, i); }

    // The % operator keeps the sign of a, so step -1 in a cycle of 4 would give index -1; this
    // gives 3. n must be positive.
    int64_t floorMod (int64_t a, int64_t n)
    {
        auto r = a % n;
        return r < 0 ? r + n : r;
    }

    // Plain division would put steps -3 to 3 in one block of 4; rounding down gives -1 for step
    // -1, in agreement with floorMod.
    int64_t floorDiv (int64_t a, int64_t n)
    {
        auto q = a / n;
        return (a % n != 0 && ((a < 0) != (n < 0))) ? q - 1 : q;
    }

    // Searches outwards one semitone at a time, testing the lower note first, so a tie goes down:
    // in C major 61 has class 1, and class 0 is found before class 2, giving 60. The result may
    // lie outside 0..127.
    int snap (int pitch, int scaleIndex, int key)
    {
        if (scaleIndex <= 0)
            return pitch;

        auto mask = scaleMasks[juce::jmin (scaleIndex, numScales - 1)];
        auto c = (int) floorMod (pitch - key, 12);

        if ((mask >> c) & 1)
            return pitch;

        for (int d = 1; d <= 6; ++d)
        {
            if ((mask >> (int) floorMod (c - d, 12)) & 1)   return pitch - d;
            if ((mask >> (int) floorMod (c + d, 12)) & 1)   return pitch + d;
        }

        return pitch;
    }

    juce::String normalisedStyle (const juce::String& text)
    {
        return text.trim().toLowerCase().removeCharacters (" \t\r\n").replace ("-", "_").replace ("&", "and");
    }

    juce::String normalisedScale (const juce::String& text)
    {
        return text.trim().toLowerCase().replaceCharacters (" -", "__");
    }
}

const char* styleName (int i)       { return styleNames[clampIndex (i, numStyles)]; }
const char* styleLabel (int i)      { return styleLabels[clampIndex (i, numStyles)]; }
const char* scaleName (int i)       { return scaleNames[clampIndex (i, numScales)]; }
const char* scaleLabel (int i)      { return scaleLabels[clampIndex (i, numScales)]; }
int scaleMask (int i)               { return scaleMasks[clampIndex (i, numScales)]; }
// Keys wrap, so -1 is B, where the other lookups clamp to their first or last entry.
const char* keyName (int i)         { return keyNames[(int) floorMod (i, 12)]; }
const char* retrigName (int i)      { return retrigNames[clampIndex (i, numRetrigModes)]; }
const char* divisionLabel (int i)   { return divisionLabels[clampIndex (i, numDivisions)]; }
const char* modifierName (int i)    { return modifierNames[clampIndex (i, 3)]; }

double beatsForDivision (int division, int modifier)
{
    auto base = divisionBeats[clampIndex (division, numDivisions)];
    if (modifier == 1)  return base * 1.5;
    if (modifier >= 2)  return base * 2.0 / 3.0;
    return base;
}

// Tries every division with every modifier and keeps the closest. For 0.7 beats, 1/4 triplet
// (0.667) is 0.033 away and 1/8 dotted (0.75) is 0.05 away, so division 2, modifier 2 wins. The
// first one tried keeps a tie.
void divisionForBeats (double beats, int& division, int& modifier)
{
    // 1/16 straight remains the answer when no distance compares as smaller, as with a NaN.
    division = 4;
    modifier = 0;
    double best = 1e9;

    for (int d = 0; d < numDivisions; ++d)
        for (int m = 0; m < 3; ++m)
        {
            auto dist = std::abs (beats - beatsForDivision (d, m));
            if (dist < best)
            {
                best = dist;
                division = d;
                modifier = m;
            }
        }
}

double nearestRate (double beats)
{
    int d, m;
    divisionForBeats (beats, d, m);
    return beatsForDivision (d, m);
}

juce::String rateLabel (double beats)
{
    int d, m;
    divisionForBeats (beats, d, m);
    return juce::String (divisionLabel (d)) + (m == 1 ? "D" : m == 2 ? "T" : "");
}

// Exact names and labels are tried before the looser aliases and prefixes. An unknown text gives
// -1 when strict, and otherwise still a usable style.
int parseStyle (const juce::String& text, bool strict)
{
    auto t = normalisedStyle (text);

    for (int i = 0; i < numStyles; ++i)
        if (t == styleNames[i] || t == normalisedStyle (styleLabels[i]))
            return i;

    if (t.startsWith ("rand"))                          return random;
    if (t == "up_down" || t == "updown")                return updown;
    if (t == "down_up")                                 return downup;
    if (t == "upanddown" || t == "up_and_down")         return updownInc;
    if (t == "pinky")                                   return pinkyUp;
    if (t == "thumb")                                   return thumbUp;
    if (t == "asplayed" || t == "as_played")            return played;
    if (t == "down")                                    return down;

    if (strict)
        return -1;

    return t.startsWith ("down") ? down : up;
}

int parseScale (const juce::String& text, bool strict)
{
    auto t = normalisedScale (text);

    for (int i = 0; i < numScales; ++i)
        if (t == scaleNames[i] || t == juce::String (scaleLabels[i]).toLowerCase().replaceCharacter (' ', '_'))
            return i;

    if (t == "aeolian" || t == "natural_minor")     return 2;
    if (t == "ionian")                              return 1;
    if (t == "none")                                return 0;

    // Empty text means off even when strict; -1 is kept for text that matches nothing.
    return strict && t.isNotEmpty() ? -1 : 0;
}

int parseKey (const juce::String& text, bool strict)
{
    auto t = text.trim();

    for (int i = 0; i < 12; ++i)
        if (t.equalsIgnoreCase (keyNames[i]))
            return i;

    // Flats are missing from the name table, so the natural is lowered by a semitone. Adding 11
    // instead of subtracting 1 avoids a negative class: Bb gives (11 + 11) % 12 = 10, Cb gives 11.
    if (t.length() == 2 && (t[1] == 'b' || t[1] == 'B'))
    {
        static const int naturals[] = { 9, 11, 0, 2, 4, 5, 7 };   // A .. G
        auto letter = juce::CharacterFunctions::toUpperCase (t[0]);
        if (letter >= 'A' && letter <= 'G')
            return (naturals[letter - 'A'] + 11) % 12;
    }

    // The length limit keeps the number within 64 bits, so a long run of digits cannot wrap round
    // to a value that passes.
    if (t.isNotEmpty() && t.containsOnly ("0123456789") && t.length() <= 18 && t.getLargeIntValue() <= 11)
        return t.getIntValue();

    if (strict)
        return -1;

    return juce::jlimit (0, 11, t.getIntValue());
}

int parseRetrig (const juce::String& text, bool strict)
{
    auto t = text.trim().toLowerCase();
    for (int i = 0; i < numRetrigModes; ++i)
        if (t == retrigNames[i])
            return i;
    return strict ? -1 : 0;
}

bool parseRateLabel (const juce::String& text, double& beats)
{
    auto t = text.trim().toLowerCase().removeCharacters (" \t\r\n");
    if (t.isEmpty())
        return false;

    // -1 records that no suffix was found, which later allows a bare number of beats.
    int modifier = -1;
    // The full words come first because they end in the short forms' letters: testing "d" first
    // would leave "1/8dotte", which matches no division.
    if (t.endsWith ("dotted"))          { t = t.dropLastCharacters (6); modifier = 1; }
    else if (t.endsWith ("triplet"))    { t = t.dropLastCharacters (7); modifier = 2; }
    else if (t.endsWith ("d"))          { t = t.dropLastCharacters (1); modifier = 1; }
    else if (t.endsWith ("t"))          { t = t.dropLastCharacters (1); modifier = 2; }

    for (int d = 0; d < numDivisions; ++d)
        if (t == divisionLabels[d])
        {
            beats = beatsForDivision (d, juce::jmax (0, modifier));
            return true;
        }

    if (modifier < 0 && t.isNotEmpty() && t.containsOnly ("0123456789."))
    {
        // A bare number is taken as beats without rounding to a legal rate, so "1" is one beat
        // while "1/1" is four.
        auto v = t.getDoubleValue();
        if (v > 0.0)
        {
            beats = v;
            return true;
        }
    }

    return false;
}

int parseRateModifier (const juce::String& text)
{
    auto t = text.trim().toLowerCase();
    if (t.isEmpty() || t.startsWith ("str"))    return 0;
    if (t.startsWith ("dot"))                   return 1;
    if (t.startsWith ("trip"))                  return 2;
    return -1;
}

int outPitchRaw (int note, int shift, int scaleIndex, int key)
{
    return snap (note + shift, scaleIndex, key);
}

// Keeps the caller's note order within each octave. With 60 and 72 held over two octaves, no shift
// and no scale, the first round adds 60 and 72 and the second skips 72 and adds 84; sourceOut is
// then 0, 1, 1. Both output arrays need room for capacity entries.
int stackPool (const int* held, int count, int octaves, int shift, int scaleIndex, int key,
               int* poolOut, int* sourceOut, int capacity)
{
    if (count < 1)
        return 0;

    int size = 0;
    bool seen[128] {};

    for (int k = 0; k < juce::jmax (1, octaves); ++k)
        for (int i = 0; i < count && size < capacity; ++i)
        {
            auto pitch = snap (held[i] + shift + 12 * k, scaleIndex, key);
            // The range test must precede the lookup in seen. Repeats are judged after snapping,
            // so in C major 60 and 61 share one entry, owned by whichever comes first.
            if (pitch < 0 || pitch > 127 || seen[pitch])
                continue;

            seen[pitch] = true;

            if (sourceOut != nullptr)
                sourceOut[size] = i;
            poolOut[size++] = pitch;
        }

    return size;
}

// Counts pattern steps, each lasting `repeats` raw steps: a bar of 4 beats at 0.25 has 16 raw
// steps, so 2 repeats give 8. The lower limits rule out division by zero and an empty block.
int randomBlockLength (double rateBeats, int repeats, double beatsPerBar)
{
    auto stepsPerBar = juce::jmax (1, (int) std::round (juce::jmax (beatsPerBar, 1e-6) / juce::jmax (rateBeats, 1e-6)));
    return juce::jmax (1, stepsPerBar / juce::jmax (repeats, 1));
}

int pickIndex (int n, int style, int64_t s, double rateBeats, int repeats, double beatsPerBar)
{
    RandomOrder once;
    return pickIndex (n, style, s, rateBeats, repeats, beatsPerBar, once);
}

int pickIndex (int n, int style, int64_t s, double rateBeats, int repeats, double beatsPerBar, RandomOrder& kept)
{
    // A pool of one would make the 2 * n - 2 cycles zero long. An empty pool also gets 0, so
    // callers must check for it themselves.
    if (n < 2)
        return 0;

    const int64_t nn = n;

    switch (style)
    {
        case down:
            return (int) (nn - 1 - floorMod (s, nn));

        // The end notes sound once per turn: four notes give 0 1 2 3 2 1.
        case updown:
        {
            auto h = floorMod (s, 2 * nn - 2);
            return (int) (h < nn ? h : 2 * nn - 2 - h);
        }

        case downup:
        {
            auto h = floorMod (s, 2 * nn - 2);
            return (int) (h < nn ? nn - 1 - h : h - nn + 1);
        }

        // The end notes sound twice, so three notes give 0 1 2 2 1 0.
        case updownInc:
        {
            auto h = floorMod (s, 2 * nn);
            return (int) (h < nn ? h : 2 * nn - 1 - h);
        }

        // Even positions climb from the bottom, odd ones descend from the top: five notes give 0 4
        // 1 3 2, and diverge plays that backwards.
        case converge:
        {
            auto r = floorMod (s, nn);
            return (int) (r % 2 == 0 ? r / 2 : nn - 1 - (r - 1) / 2);
        }

        case diverge:
        {
            auto d = nn - 1 - floorMod (s, nn);
            return (int) (d % 2 == 0 ? d / 2 : nn - 1 - (d - 1) / 2);
        }

        // Odd steps return to the top note while even steps walk the rest: four notes give 0 3 1 3
        // 2 3.
        case pinkyUp:
        {
            auto h = floorMod (s, 2 * nn - 2);
            return (int) (h % 2 != 0 ? nn - 1 : (h / 2) % (nn - 1));
        }

        case thumbUp:
        {
            auto h = floorMod (s, 2 * nn - 2);
            return (int) (h % 2 != 0 ? 0 : (h / 2) % (nn - 1) + 1);
        }

        case random:
        {
            const int m = juce::jmin (n, maxPool);
            const int64_t c = randomBlockLength (rateBeats, repeats, beatsPerBar);
            auto q = floorDiv (s, c);

            // The shuffle depends on the block of steps and the pool size alone.
            if (! kept.valid || kept.block != q || kept.size != m)
            {
                auto* p = kept.order;
                for (int i = 0; i < m; ++i)
                    p[i] = i;

                // Seeding from the block number gives a block the same order whenever it is played
                // again. Unsigned arithmetic wraps by definition, also for negative blocks.
                auto seed = (uint32_t) ((uint32_t) (uint64_t) q * 16777619u + 0x9E3779B9u);

                // Swapping each slot with itself or a lower one keeps the order a permutation, so
                // no note repeats until the pool is used up.
                for (int i = m; i >= 2; --i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    auto j = (int) (seed % (uint32_t) i);
                    std::swap (p[i - 1], p[j]);
                }

                kept.block = q;
                kept.size = m;
                kept.valid = true;
            }

            // A block longer than the pool runs through the order again, and a shorter one leaves
            // notes out.
            return kept.order[floorMod (s, c) % m];
        }

        // Up, played and chord count through the pool as it was filled, so a rising line depends
        // on the order of the held notes.
        default:
            return (int) floorMod (s, nn);
    }
}

// Hashes the step number instead of advancing a generator, so a step gets the same draw on each
// pass, whatever the order of calls.
double chanceDraw (int64_t step)
{
    auto x = (uint32_t) ((uint64_t) step * 0x9E3779B9u);
    // Zero would stay zero through the mixing below and give the lowest possible draw.
    if (step == 0)
        x = 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return (double) x / 4294967296.0;
}

bool stepPlays (int64_t step, double chance)
{
    if (chance >= 0.999)    return true;
    if (chance <= 0.001)    return false;
    return chance > chanceDraw (step);
}

// At 0.75 beats a step, step 6 starts on beat 4.5, in the bar that begins on beat 4 (4-beat bars,
// origin 0). 4 / 0.75 is 5.33, so the answer is step 6.
int64_t barOriginStep (int64_t step, double rateBeats, double beatsPerBar, double barOriginBeats)
{
    auto r = juce::jmax (rateBeats, 1e-6);
    auto b = juce::jmax (beatsPerBar, 1e-6);
    auto barStart = std::floor (((double) step * r - barOriginBeats) / b) * b + barOriginBeats;
    // The small allowance stops a quotient that rounding leaves just above a whole number from
    // moving the origin one step late.
    return (int64_t) std::ceil (barStart / r - 1e-9);
}

// With 2 repeats and origin 0, steps 6 and 7 both give 3, and steps -2 and -1 both give -1.
int64_t patternStep (int64_t step, int64_t origin, int repeats)
{
    return floorDiv (step - origin, juce::jmax (repeats, 1));
}

// Ramps from 1 to 1 + velDecay over one cycle of the style, then starts again: four notes going up
// with -0.5 get 1, 0.83, 0.67 and 0.5.
double velocityFactor (int n, int style, int64_t ps, double velDecay, double rateBeats, int repeats, double beatsPerBar)
{
    if (std::abs (velDecay) < 1e-6 || n < 2 || style == chord)
        return 1.0;

    int64_t len;
    // These lengths must match the cycles in pickIndex, or the ramp would restart in the middle of
    // a pattern.
    switch (style)
    {
        case updown: case downup: case pinkyUp: case thumbUp:   len = 2 * n - 2; break;
        case updownInc:                                         len = 2 * n; break;
        case random:                                            len = randomBlockLength (rateBeats, repeats, beatsPerBar); break;
        default:                                                len = n; break;
    }

    // A random block can be one step long, and the ramp would then divide by zero.
    if (len < 2)
        return 1.0;

    auto t = (double) floorMod (ps, len) / (double) (len - 1);
    return juce::jlimit (0.05, 2.0, 1.0 + velDecay * t);
}
}
