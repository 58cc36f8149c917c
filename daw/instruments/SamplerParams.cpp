// The sampler's name interface: its 38 snake_case names, the check that refuses a name and
// value before anything changes, the setters with their clamps, and the rules that keep the
// play region and the loop consistent.
#include "SimplerPlugin.h"

namespace tracktion::engine
{

namespace
{
    /** Fixed ranges of the stored settings that have one (the parameters bring their own). */
    struct SamplerNameRange
    {
        const char* name;
        double lo, hi;
    };

    // Both bounds are allowed values. paramProblem refuses by this table while the setters below
    // clamp with limits of their own, so a changed range has to be changed in both places.
    constexpr SamplerNameRange samplerNameRanges[] = {
        { "start", 0.0, 1.0 }, { "end", 0.0, 1.0 }, { "loop_start", 0.0, 1.0 }, { "loop_end", 0.0, 1.0 },
        { "root_note", 0.0, 127.0 }, { "voices", 1.0, 32.0 }, { "loop_xfade", 0.0, 0.5 },
        { "warp_bpm", 0.0, 400.0 }, { "lfo_rate_beats", 0.0625, 16.0 },
    };

    /** A value's text, trimmed and lower-cased for the word tests. */
    juce::String samplerWordOf (const juce::var& v)
    {
        return v.toString().trim().toLowerCase();
    }

    bool samplerStartsWithAny (const juce::String& text, std::initializer_list<const char*> prefixes)
    {
        for (auto* p : prefixes)
            if (text.startsWith (p))
                return true;
        return false;
    }

    /** A bound without decimals when whole, else with exactly four. */
    juce::String samplerBoundText (double b)
    {
        // 127 reads "127" and 0.0625 reads "0.0625", but 0.5 reads "0.5000".
        return b == std::floor (b) ? juce::String ((juce::int64) b) : juce::String (b, 4);
    }

    // Unknown words fall back to 0, classic, here and likewise to 0 in the three functions below.
    // Refusing them is left to paramProblem.
    int samplerModeOf (const juce::String& w)
    {
        return w.startsWith ("one") ? 1 : w.startsWith ("slice") ? 2 : 0;
    }

    int samplerFilterOf (const juce::String& w)
    {
        if (samplerStartsWithAny (w, { "lp", "low" }))   return 1;
        if (samplerStartsWithAny (w, { "hp", "high" }))  return 2;
        if (samplerStartsWithAny (w, { "bp", "band" }))  return 3;
        return 0;
    }

    // "sine" matches none of these prefixes and so gets 0; shortening one of them to "s" would
    // catch it.
    int samplerShapeOf (const juce::String& w)
    {
        if (w.startsWith ("tri")) return 1;
        if (w.startsWith ("saw")) return 2;
        if (w.startsWith ("sq"))  return 3;
        if (samplerStartsWithAny (w, { "s&", "sh", "rand" })) return 4;
        return 0;
    }

    int samplerTargetOf (const juce::String& w)
    {
        if (w.startsWith ("pitch")) return 1;
        if (w.startsWith ("pan"))   return 2;
        if (w.startsWith ("vol"))   return 3;
        return 0;
    }

    /** Orders and clamps a pair of fractions into a span at least 0.0001 wide. */
    std::pair<double, double> samplerOrderedSpan (double a, double b)
    {
        // 0.8 and 0.2 give 0.2..0.8, so crossed bounds are swapped and not refused; 0.5 and 0.5
        // give 0.5..0.5001.
        a = juce::jlimit (0.0, 1.0, a);
        b = juce::jlimit (0.0, 1.0, b);
        const auto lo = std::min (a, b);
        return { lo, std::max ({ a, b, lo + 0.0001 }) };
    }
}

//==============================================================================
const juce::StringArray& SimplerPlugin::paramNames()
{
    // The order matters: setParamByName takes the first numParams names to be automatable
    // parameters and the rest to be stored settings. A new name has to go into its own group.
    static const juce::StringArray names {
        "gain_db", "attack_ms", "decay_ms", "sustain", "release_ms", "transpose_st", "detune_ct", "glide_ms",
        "vel_amount", "cutoff_hz", "resonance", "filter_drive", "filter_env", "f_attack_ms", "f_decay_ms",
        "f_sustain", "f_release_ms", "vel_filter", "key_track", "lfo_rate_hz", "lfo_amount",
        "mode", "loop_on", "root_note", "voices", "start", "end", "loop_start", "loop_end", "loop_xfade",
        "warp_on", "warp_bpm", "reverse", "filter_type", "lfo_shape", "lfo_target", "lfo_sync", "lfo_rate_beats"
    };
    return names;
}

bool SimplerPlugin::isParamName (const juce::String& name)
{
    // The false makes the match case-sensitive, so "Mode" is not a name.
    return paramNames().contains (name, false);
}

// Changes nothing and answers an empty text when the value is acceptable. It is stricter than the
// setters, which clamp numbers and turn unknown words into a default. A name it has no rule for
// also gets an empty text.
juce::String SimplerPlugin::paramProblem (const juce::String& name, const juce::var& value) const
{
    const auto word = samplerWordOf (value);

    // The default word of each choice must match exactly, while the others pass by prefix: "one"
    // and "one_shot" are both fine, "classical" is not.
    if (name == "mode" && ! (samplerStartsWithAny (word, { "one", "slice" }) || word == "classic"))
        return "mode is classic, one_shot or slice";
    if (name == "filter_type" && ! (samplerStartsWithAny (word, { "lp", "low", "hp", "high", "bp", "band" }) || word == "off"))
        return "filter_type is off, lp, hp or bp";
    if (name == "lfo_shape" && ! (samplerStartsWithAny (word, { "tri", "saw", "sq", "s&", "sh", "rand" }) || word == "sine"))
        return "lfo_shape is sine, triangle, saw, square or sh";
    if (name == "lfo_target" && ! (samplerStartsWithAny (word, { "pitch", "pan", "vol" }) || word == "cutoff"))
        return "lfo_target is cutoff, pitch, pan or volume";

    double lo = 0.0, hi = 0.0;
    bool ranged = false;

    for (auto& p : params)
        if (p->paramID == name)
        {
            lo = p->valueRange.start;
            // Keeps the upper bound from falling below the lower one.
            hi = std::max (lo, (double) p->valueRange.end);
            ranged = true;
        }

    // The table is consulted only when no live parameter has the name, so a parameter's own range
    // wins.
    if (! ranged)
        for (auto& r : samplerNameRanges)
            if (name == r.name)
            {
                lo = r.lo;
                hi = r.hi;
                ranged = true;
            }

    // Switches such as loop_on and the word settings checked above have no range and end here.
    if (! ranged)
        return {};

    const auto number = (double) value;
    // Written as a test for being inside, so a NaN fails it and is refused. A voices value of 40
    // gives "voices is 1..32 (got 40.000)".
    if (number >= lo && number <= hi)
        return {};

    return name + " is " + samplerBoundText (lo) + ".." + samplerBoundText (hi) + " (got " + juce::String (number, 3) + ")";
}

// False means that the name is unknown or its parameter is missing. The value is not judged here,
// so callers wanting a refusal ask paramProblem first.
bool SimplerPlugin::setParamByName (const juce::String& name, const juce::var& value)
{
    if (! isParamName (name))
        return false;

    // Writing one of these four while the filter is off also switches it to low-pass, whatever the
    // value. The filter's envelope times and velocity amount do not.
    if (filterType.get() == 0 && (name == "cutoff_hz" || name == "resonance" || name == "filter_drive" || name == "filter_env"))
        setFilterTypeName ("lp");

    for (auto& p : params)
        if (p->paramID == name)
        {
            p->setParameter ((float) (double) value, juce::sendNotification);
            return true;
        }

    // Without this the name would match no branch below and the call would report success with
    // nothing written.
    if (paramNames().indexOf (name) < numParams)
        return false;   // a parameter name whose parameter is missing

    const auto text = value.toString().trim();
    const auto number = (double) value;
    const auto flag = (bool) value;

    // A single bound is written together with its stored partner, and the pair is then ordered.
    // With the region at 0.2..0.5, a start of 0.8 gives 0.5..0.8.
    if (name == "mode")                 setModeName (text);
    else if (name == "loop_on")         setLoopOn (flag);
    else if (name == "root_note")       setRootNote ((int) value);
    else if (name == "voices")          setVoices ((int) value);
    else if (name == "start")           setRegion (number, endFrac.get());
    else if (name == "end")             setRegion (startFrac.get(), number);
    else if (name == "loop_start")      setLoopRegion (number, getLoopEndFrac());
    else if (name == "loop_end")        setLoopRegion (getLoopStartFrac(), number);
    else if (name == "loop_xfade")      setLoopXfade (number);
    else if (name == "warp_on")         setWarpOn (flag);
    else if (name == "warp_bpm")        setWarpBpm (number);
    else if (name == "reverse")         setReverse (flag);
    else if (name == "filter_type")     setFilterTypeName (text);
    else if (name == "lfo_shape")       setLfoShapeName (text);
    else if (name == "lfo_target")      setLfoTargetName (text);
    else if (name == "lfo_sync")        setLfoSync (flag);
    else if (name == "lfo_rate_beats")  setLfoRateBeats (number);

    return true;
}

bool SimplerPlugin::setParamByName (const juce::String& name, const juce::var& value, juce::UndoManager* um)
{
    auto* own = getUndoManager();

    if (um == own)
        return setParamByName (name, value);

    // The setters write through the cached values' undo manager: bind them to the one
    // asked for while this write runs, then back to the edit's.
    bindState (um);
    // Nothing may return between the two bindState calls, or later edits would go on writing
    // through the borrowed undo manager.
    const auto done = setParamByName (name, value);
    bindState (own);
    return done;
}

//==============================================================================
void SimplerPlugin::setModeName (const juce::String& t)        { playMode = samplerModeOf (t.trim().toLowerCase());    syncAtomicsFromCached(); }
// In each of these setters the stored value is written first, since the sync that follows works
// from it.
void SimplerPlugin::setFilterTypeName (const juce::String& t)  { filterType = samplerFilterOf (t.trim().toLowerCase()); syncAtomicsFromCached(); }
void SimplerPlugin::setLfoShapeName (const juce::String& t)    { lfoShape = samplerShapeOf (t.trim().toLowerCase());   syncAtomicsFromCached(); }
void SimplerPlugin::setLfoTargetName (const juce::String& t)   { lfoTarget = samplerTargetOf (t.trim().toLowerCase()); syncAtomicsFromCached(); }
void SimplerPlugin::setLoopOn (bool on)                        { loopOn = on;  syncAtomicsFromCached(); }
void SimplerPlugin::setLfoSync (bool on)                       { lfoSync = on; syncAtomicsFromCached(); }
void SimplerPlugin::setRootNote (int note)                     { rootNote = juce::jlimit (0, 127, note);      syncAtomicsFromCached(); }
// The upper limit here is maxVoices, whereas paramProblem uses the 32 in its table.
void SimplerPlugin::setVoices (int count)                      { voices = juce::jlimit (1, maxVoices, count); syncAtomicsFromCached(); }
void SimplerPlugin::setLoopXfade (double x)                    { loopXfade = juce::jlimit (0.0, 0.5, x);       syncAtomicsFromCached(); }
void SimplerPlugin::setLfoRateBeats (double b)                 { lfoRateBeats = juce::jlimit (0.0625, 16.0, b); syncAtomicsFromCached(); }

void SimplerPlugin::setWarpOn (bool on)
{
    // The rebuild comes last, so that it runs with the new switch already stored and synced.
    warpOn = on;
    syncAtomicsFromCached();
    rebuildWarpNow();
}

void SimplerPlugin::setReverse (bool on)
{
    reverse = on;
    // The audio is turned before the warp is rebuilt, so the rebuild works on the order that will
    // be played.
    applyOrientation();
    syncAtomicsFromCached();
    rebuildWarpNow();
    changed();
}

void SimplerPlugin::setRegion (double a, double b)       { writeSpan (startFrac, endFrac, a, b); }
void SimplerPlugin::setLoopRegion (double a, double b)   { writeSpan (loopStartFrac, loopEndFrac, a, b); }

// Shared by region and loop. Both bounds must be stored before the loop is clamped, because the
// clamp reads them back. Narrowing the region moves the stored loop for good: with a loop of
// 0.25..0.75, a region of 0.5..1 leaves 0.5..0.75, and widening it again does not bring 0.25 back.
void SimplerPlugin::writeSpan (juce::CachedValue<double>& first, juce::CachedValue<double>& second, double a, double b)
{
    const auto [lo, hi] = samplerOrderedSpan (a, b);
    first = lo;
    second = hi;
    clampLoopIntoRegion();
    syncAtomicsFromCached();
}

void SimplerPlugin::clampLoopIntoRegion()
{
    const auto s = startFrac.get();
    const auto e = std::max (s, endFrac.get());
    auto ls = juce::jlimit (s, e, loopStartFrac.get());
    auto le = juce::jlimit (s, e, loopEndFrac.get());

    // A loop wholly outside the region collapses onto its edge and is widened again inwards. With
    // region 0..0.2 and loop 0.25..0.75 both bounds become 0.2; the end cannot move past 0.2, so
    // the start steps back to 0.1999.
    if (le < ls + 0.0001)
    {
        le = std::min (ls + 0.0001, e);
        ls = std::max (std::min (le - 0.0001, ls), s);
    }

    // Writing only on a difference means a loop that already fits causes no change to the state or
    // the undo history.
    if (ls != loopStartFrac.get())
        loopStartFrac = ls;
    if (le != loopEndFrac.get())
        loopEndFrac = le;
}

// Clamps on reading without storing, so the answer lies within the region even when the stored
// loop does not. The inner max keeps jlimit's bounds in order should the stored end lie before the
// start.
double SimplerPlugin::getLoopStartFrac() const
{
    const auto s = startFrac.get();
    return juce::jlimit (s, std::max (s, endFrac.get()), loopStartFrac.get());
}

double SimplerPlugin::getLoopEndFrac() const
{
    // Starts from the clamped loop start, so the end returned never comes before the start
    // returned.
    const auto ls = getLoopStartFrac();
    return juce::jlimit (ls, std::max (endFrac.get(), ls), loopEndFrac.get());
}

} // namespace tracktion::engine
