// The sampler object: its settings and parameters under their command names, in a fixed
// order, with the sample's name, length and missing state, its layers, warp and slices. Read
// on the message thread without holding the sample lock.
#include "SimplerPlugin.h"

#include <cmath>

namespace tracktion::engine
{

namespace
{
    /** The name at an index, or the first name for any index outside the list. */
    const char* simplerNameAt (std::initializer_list<const char*> names, int index)
    {
        return index > 0 && index < (int) names.size() ? *(names.begin() + index) : *names.begin();
    }

    double simplerRounded (double v, double steps)
    {
        // Multiplying by the steps per unit, rounding and dividing back leaves that many steps:
        // with 1000, 1.23456 becomes 1234.56, then 1235, then 1.235.
        return std::round (v * steps) / steps;
    }

    /** A stored path's file name without folder and extension. */
    juce::String simplerSampleName (const juce::String& path)
    {
        // Both separators are cut, so paths written on either kind of system work; a path lacking
        // one passes through that cut whole. "kits/kick.01.wav" leaves "kick.01.wav".
        auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        // Only the last dot ends the name, so "kick.01.wav" gives "kick.01".
        return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    }
}

// Builds the object from three sources: stored properties, current parameter values and the
// plugin's own getters. The keys "missing", "warp_bpm", "warped_length_s" and "slices" appear only
// when they apply, so a reader must take their absence as an answer.
juce::var SimplerPlugin::getSamplerVar() const
{
    // Reference-counted, and held by a bare pointer until the return wraps it in a var; a return
    // added in between would leak it.
    auto* o = new juce::DynamicObject();
    auto read = [this] (const juce::Identifier& id, const juce::var& fallback) { return state.getProperty (id, fallback); };
    // One index serves both arrays, so they must stay in the same order. The key is the
    // parameter's own ID, and the value goes out unrounded.
    auto param = [this, o] (ParamIndex i) { o->setProperty (params[(size_t) i]->paramID, (double) paramValues[(size_t) i].get()); };

    const auto path = read (sourceProp(), {}).toString();
    const auto length = getSampleLengthSeconds();
    o->setProperty ("sample", simplerSampleName (path));
    o->setProperty ("source", path);
    if (isSampleMissing())
        o->setProperty ("missing", true);
    o->setProperty ("length_s", simplerRounded (length, 1000.0));
    o->setProperty ("root_note", (int) read (rootNoteProp(), 60));
    // The list order is the meaning of the stored number: 2 reports "slice", while an unknown 7
    // reports "classic".
    o->setProperty ("mode", simplerNameAt ({ "classic", "one_shot", "slice" }, (int) read (modeProp(), 0)));
    o->setProperty ("loop_on", (bool) read (loopOnProp(), false));
    o->setProperty ("start", (double) read (startProp(), 0.0));
    o->setProperty ("end", (double) read (endProp(), 1.0));
    o->setProperty ("loop_start", getLoopStartFrac());
    o->setProperty ("loop_end", getLoopEndFrac());
    o->setProperty ("loop_xfade", (double) read (xfadeProp(), 0.05));
    o->setProperty ("voices", (int) read (voicesProp(), 8));
    o->setProperty ("gain_db", simplerRounded (paramValues[(size_t) pGain].get(), 10.0));
    // Properties keep the order they are set in, so this list also fixes their place in the
    // report.
    for (auto i : { pAttack, pDecay, pSustain, pRelease, pTranspose, pDetune, pGlide, pVelAmount })
        param (i);
    o->setProperty ("filter_type", simplerNameAt ({ "off", "lp", "hp", "bp" }, (int) read (filterTypeProp(), 0)));
    // The cast drops the fraction rather than rounding: 999.9 reports 999.
    o->setProperty ("cutoff_hz", (int) paramValues[(size_t) pCutoff].get());
    for (auto i : { pResonance, pDrive, pFilterEnv, pFAttack, pFDecay, pFSustain, pFRelease, pVelFilter, pKeyTrack })
        param (i);
    o->setProperty ("lfo_shape", simplerNameAt ({ "sine", "triangle", "saw", "square", "sh" }, (int) read (lfoShapeProp(), 0)));
    o->setProperty ("lfo_target", simplerNameAt ({ "cutoff", "pitch", "pan", "volume" }, (int) read (lfoTargetProp(), 0)));
    o->setProperty ("lfo_sync", (bool) read (lfoSyncProp(), false));
    param (pLfoRateHz);
    o->setProperty ("lfo_rate_beats", (double) read (lfoRateBeatsProp(), 1.0));
    param (pLfoAmount);
    o->setProperty ("warp_on", (bool) read (warpOnProp(), false));
    o->setProperty ("reverse", (bool) read (reverseProp(), false));
    o->setProperty ("slice_sensitivity", (double) read (sliceSensProp(), 0.5));
    o->setProperty ("layers", getLayersVar());

    // An unset tempo reads as 0, which leaves the key out.
    if (const auto bpm = (double) read (warpBpmProp(), 0.0); bpm > 0.0)
        o->setProperty ("warp_bpm", bpm);

    if (const auto warped = getWarpedLengthSeconds(); warped > 0.0)
        o->setProperty ("warped_length_s", simplerRounded (warped, 1000.0));

    if (const auto slices = getSlices(); ! slices.isEmpty())
    {
        juce::Array<juce::var> rows;
        for (int k = 0; k < slices.size(); ++k)
        {
            auto* row = new juce::DynamicObject();
            row->setProperty ("start", slices[k]);
            // Slice starts are fractions of the sample, scaled here by the unrounded length: 0.25
            // of a 2 s sample gives 0.5.
            row->setProperty ("start_s", simplerRounded (slices[k] * length, 1000.0));
            // Slices take consecutive notes from 36 up, so the third (k = 2) reports 38.
            row->setProperty ("note", 36 + k);
            rows.add (juce::var (row));
        }
        o->setProperty ("slices", rows);
    }

    return juce::var (o);
}

} // namespace tracktion::engine
