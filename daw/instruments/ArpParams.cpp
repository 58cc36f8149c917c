// Checking and applying the arpeggiator's settings by name (the command and snapshot side).
#include "ArpPlugin.h"
#include "ArpPattern.h"

#include <cmath>

namespace tracktion::engine
{
namespace
{
    /** A number as the refusal texts write it: shortest general form, six significant digits. */
    juce::String arpNumberText (double v)
    {
        // Six digits, a sign, a point and an exponent fit well within 40 characters. 0.03125
        // prints in full, 8.0 as "8" and a third as "0.333333".
        char buffer[40];
        std::snprintf (buffer, sizeof (buffer), "%g", v);
        return buffer;
    }

    // A bool is not a number here, so true is refused for "octaves" and its like, and so is a text
    // such as "4".
    bool arpIsNumber (const juce::var& v)
    {
        return v.isInt() || v.isInt64() || v.isDouble();
    }

    juce::String arpQuoted (const juce::var& v)
    {
        return "\"" + v.toString() + "\"";
    }

    /** The shared range check; answers paramOk or paramRefused with the problem filled in. */
    int arpCheckNumber (const juce::String& name, const juce::var& value, double lo, double hi,
                        bool whole, juce::String& problem)
    {
        // The finite test is needed as well as the range: NaN compares false with both bounds and
        // would pass the check below.
        if (! arpIsNumber (value) || ! std::isfinite ((double) value))
        {
            problem = name + " takes a number from " + arpNumberText (lo) + " to " + arpNumberText (hi);
            return ArpPlugin::paramRefused;
        }

        auto v = (double) value;
        // The small slack admits a bound that arithmetic left a hair off, such as 0.04999999999
        // for 0.05. The value is judged here, not clamped.
        if (v < lo - 1e-9 || v > hi + 1e-9)
        {
            problem = name + " " + arpNumberText (v) + " is outside " + arpNumberText (lo) + ".." + arpNumberText (hi);
            return ArpPlugin::paramRefused;
        }

        // 3.0000001 passes as whole and 2.5 does not, so the setters' side rounds what was let
        // through.
        if (whole && std::abs (v - std::round (v)) > 1e-6)
        {
            problem = name + " takes a whole number";
            return ArpPlugin::paramRefused;
        }

        return ArpPlugin::paramOk;
    }

    /** A named choice: a text through its strict parser, or a whole number in range. */
    int arpCheckChoice (const juce::String& name, const juce::var& value, int (*parse) (const juce::String&, bool),
                        int count, const char* choices, juce::String& problem)
    {
        // A text goes to the parser and never on to the number check; a negative answer from the
        // parser means no such choice.
        if (value.isString())
        {
            if (parse (value.toString(), true) >= 0)
                return ArpPlugin::paramOk;

            problem = "no " + name + " " + arpQuoted (value) + " (one of: " + choices + ")";
            return ArpPlugin::paramRefused;
        }

        // The bounds are indices, so a count of 12 admits 0 to 11.
        return arpCheckNumber (name, value, 0, count - 1, true, problem);
    }

    // Accepts beats within a millionth of a known division, which leaves room for a shortened
    // fraction: against a nearest of 1/3, 0.333333 passes and 0.33 is refused with that nearest
    // rate named in the text.
    int arpCheckDivision (double beats, juce::String& problem)
    {
        auto nearest = arppat::nearestRate (beats);
        if (std::abs (beats - nearest) <= 1e-6)
            return ArpPlugin::paramOk;

        problem = "rate " + arpNumberText (beats) + " beats is not a division - the nearest is "
                    + arppat::rateLabel (beats) + " (" + arpNumberText (nearest) + " beats)";
        return ArpPlugin::paramRefused;
    }

    /** The beats a rate value names (a label or a number); false when it names none. */
    bool arpRateOf (const juce::var& v, double& beats)
    {
        if (v.isString())
            return arppat::parseRateLabel (v.toString(), beats);

        beats = (double) v;
        return true;
    }

    int arpStyleOf (const juce::var& v)
    {
        return v.isString() ? arppat::parseStyle (v.toString(), true) : (int) v;
    }

    int arpModifierOf (const juce::var& v)
    {
        return v.isString() ? arppat::parseRateModifier (v.toString()) : (int) v;
    }

    // Rounds rather than truncates, because the check lets 2.9999999 through as whole and a plain
    // cast would make it 2.
    int arpChoiceOf (const juce::var& v, int (*parse) (const juce::String&, bool))
    {
        return v.isString() ? parse (v.toString(), true) : juce::roundToInt ((double) v);
    }

    // These keys may stand among the parameters without being settings; paramsProblem passes over
    // them so that they are not listed as unknown.
    bool arpSkippedKey (const juce::Identifier& name)
    {
        return name.toString() == "track" || name.toString() == "on" || name.toString() == "same_gesture";
    }

    // These lists serve the refusal texts and nothing here parses them, so a choice added to a
    // parser must be added here by hand.
    const char* const arpStyleChoices = "up, down, updown, random, downup, updown_inc, converge, diverge, pinky_up, thumb_up, played, chord";
    const char* const arpScaleChoices = "off, major, minor, dorian, phrygian, lydian, mixolydian, harmonic_minor, pentatonic_major, pentatonic_minor, blues, whole_tone";
    const char* const arpKeyChoices = "C, C#, Db, D ... B, or 0..11";
    const char* const arpRetrigChoices = "off, note, bar";
}

// Judges one setting without changing anything. The problem text is filled in only with
// paramRefused; a read-only or unknown name leaves it as it was, and the caller decides what that
// means.
int ArpPlugin::checkParam (const juce::String& rawName, const juce::var& value, juce::String& problem)
{
    auto name = rawName.trim().toLowerCase();

    // Answered before the value is looked at, so whatever value comes with these names is accepted
    // and ignored.
    if (name == "bar_beats" || name == "bar_origin_beats")
        return paramReadOnly;

    // Both names are judged as "style", so a refusal of "pattern" speaks of style.
    if (name == "style" || name == "pattern")
        return arpCheckChoice ("style", value, arppat::parseStyle, arppat::numStyles, arpStyleChoices, problem);

    if (name == "scale")
        return arpCheckChoice ("scale", value, arppat::parseScale, arppat::numScales, arpScaleChoices, problem);

    if (name == "key")
        return arpCheckChoice ("key", value, arppat::parseKey, 12, arpKeyChoices, problem);

    if (name == "retrigger")
        return arpCheckChoice ("retrigger", value, arppat::parseRetrig, arppat::numRetrigModes, arpRetrigChoices, problem);

    if (name == "rate_beats" || name == "rate")
    {
        // A label skips the range check but not the division check. A number must pass both: it
        // can lie between 0.03125 and 8 and still be refused for falling between two divisions.
        double beats = 0;
        if (value.isString())
        {
            if (! arppat::parseRateLabel (value.toString(), beats))
            {
                problem = "no rate " + arpQuoted (value) + " (1/1 .. 1/32, D dotted, T triplet)";
                return paramRefused;
            }
        }
        else
        {
            if (arpCheckNumber (name, value, 0.03125, 8.0, false, problem) != paramOk)
                return paramRefused;
            beats = (double) value;
        }

        return arpCheckDivision (beats, problem);
    }

    if (name == "rate_modifier")
    {
        if (value.isString())
        {
            if (arppat::parseRateModifier (value.toString()) >= 0)
                return paramOk;

            problem = "no rate_modifier " + arpQuoted (value) + " (straight, dotted, triplet)";
            return paramRefused;
        }

        return arpCheckNumber (name, value, 0, 2, true, problem);
    }

    struct Range { const char* name; double lo, hi; bool whole; };
    // The bounds are inclusive. A name added here also needs a branch in setParamByName, which
    // would otherwise answer true and write nothing.
    static const Range ranges[] = { { "octaves", 1, 8, true },  { "gate", 0.05, 1, false },
                                    { "swing", 0.5, 0.75, false }, { "repeats", 1, 8, true },
                                    { "chance", 0, 1, false },  { "vel_decay", -1, 1, false },
                                    { "shift", -24, 24, true } };

    for (auto& r : ranges)
        if (name == r.name)
            return arpCheckNumber (name, value, r.lo, r.hi, r.whole, problem);

    if (name == "hold" || name == "bypassed")
    {
        // Whole numbers are taken as well, with anything but 0 meaning true; a fraction or the
        // text "true" is refused.
        if (value.isBool() || value.isInt() || value.isInt64())
            return paramOk;

        problem = name + " takes true or false";
        return paramRefused;
    }

    return paramUnknown;
}

// Checks a whole set before any of it is applied and gives the first problem found, or an empty
// text. Something that is not an object has no problem. Unknown names do not refuse the set; they
// are collected when the caller passes a list.
juce::String ArpPlugin::paramsProblem (const juce::var& params, juce::StringArray* unknownNames)
{
    auto* object = params.getDynamicObject();
    if (object == nullptr)
        return {};

    for (auto& p : object->getProperties())
    {
        if (arpSkippedKey (p.name))
            continue;

        juce::String problem;
        auto result = checkParam (p.name.toString(), p.value, problem);

        if (result == paramUnknown && unknownNames != nullptr)
            unknownNames->add (p.name.toString());

        if (result == paramRefused)
            return problem;
    }

    // The comparisons between settings come after the loop, when each value has passed on its own
    // and can be converted. Parsed styles are compared, so a name and the number of the same style
    // agree.
    if (object->hasProperty ("style") && object->hasProperty ("pattern")
         && arpStyleOf (object->getProperty ("style")) != arpStyleOf (object->getProperty ("pattern")))
        return "style and pattern name two styles - send one (pattern is the old name of style)";

    if (object->hasProperty ("rate_beats") && object->hasProperty ("rate"))
    {
        // Compared in beats, so a label and the number it stands for count as one rate.
        double a = 0, b = 0;
        arpRateOf (object->getProperty ("rate_beats"), a);
        arpRateOf (object->getProperty ("rate"), b);
        if (std::abs (a - b) > 1e-6)
            return "rate_beats and rate name two rates - send one";
    }

    // The settings are written one at a time, and a modifier reshapes the rate in force, so a rate
    // of "1/8D" sent with "triplet" would depend on which came first. If both rate keys are there
    // they have just been found equal, and either will do.
    if (object->hasProperty ("rate_modifier") && (object->hasProperty ("rate") || object->hasProperty ("rate_beats")))
    {
        double beats = 0;
        arpRateOf (object->getProperty (object->hasProperty ("rate") ? "rate" : "rate_beats"), beats);
        int division = 4, modifier = 0;
        arppat::divisionForBeats (beats, division, modifier);

        if (arpModifierOf (object->getProperty ("rate_modifier")) != modifier)
            return "rate_modifier and the rate disagree - send the rate alone (\"1/8D\" is dotted)";
    }

    return {};
}

// Checks again on its own, so a caller that skipped paramsProblem cannot write a bad value. False
// means refused or unknown, and the problem text is dropped; a read-only name answers true with
// nothing written.
bool ArpPlugin::setParamByName (const juce::String& rawName, const juce::var& value)
{
    auto name = rawName.trim().toLowerCase();
    juce::String problem;

    if (auto result = checkParam (name, value, problem); result != paramOk)
        return result == paramReadOnly;

    if (name == "style" || name == "pattern")
    {
        setStyleIndex (arpChoiceOf (value, arppat::parseStyle));
    }
    else if (name == "rate_beats" || name == "rate")
    {
        // The rate in force is the starting value; after the check above a label is known to parse
        // and replaces it.
        double beats = rateBeats.get();
        arpRateOf (value, beats);
        setRateBeats (beats);
    }
    else if (name == "rate_modifier")
    {
        // Keeps the division of the current rate and swaps its modifier: 1/8 sent "dotted" becomes
        // 1/8D, and sent "straight" it goes back to 1/8.
        int division = 4, modifier = 0;
        arppat::divisionForBeats (rateBeats.get(), division, modifier);
        auto newModifier = value.isString() ? arppat::parseRateModifier (value.toString()) : juce::roundToInt ((double) value);
        setRateBeats (arppat::beatsForDivision (division, newModifier));
    }
    else if (name == "octaves")     setOctaves (juce::roundToInt ((double) value));
    else if (name == "repeats")     setRepeats (juce::roundToInt ((double) value));
    else if (name == "shift")       setShift (juce::roundToInt ((double) value));
    else if (name == "gate")        setGate ((double) value);
    else if (name == "swing")       setSwing ((double) value);
    else if (name == "chance")      setChance ((double) value);
    else if (name == "vel_decay")   setVelDecay ((double) value);
    else if (name == "scale")       setScaleIndex (arpChoiceOf (value, arppat::parseScale));
    else if (name == "key")         setKey (arpChoiceOf (value, arppat::parseKey));
    else if (name == "retrigger")   setRetriggerIndex (arpChoiceOf (value, arppat::parseRetrig));
    else if (name == "hold")        setHold ((bool) value);
    else if (name == "bypassed")    setBypassed ((bool) value);

    return true;
}

// Lends the undo manager to the writes of this one call through writeUndo, which gets its former
// value back on return. A null pointer still fills the optional, so passing null differs from
// leaving it unset.
bool ArpPlugin::setParamByName (const juce::String& name, const juce::var& value, juce::UndoManager* undo)
{
    const juce::ScopedValueSetter<std::optional<juce::UndoManager*>> through (writeUndo, undo);
    return setParamByName (name, value);
}

} // namespace tracktion::engine
