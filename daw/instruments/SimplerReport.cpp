// The sampler's state report: its parameters and settings under their command names, read
// on the message thread without the sample lock.
#include "SimplerPlugin.h"

namespace tracktion::engine
{

namespace
{
    const char* simplerNameAt (std::initializer_list<const char*> names, int index)
    {
        const int i = juce::jlimit (0, (int) names.size() - 1, index);
        return *(names.begin() + i);
    }
}

juce::var SimplerPlugin::getSamplerVar() const
{
    auto* o = new juce::DynamicObject();

    for (auto& p : params)
        o->setProperty (p->paramID, p->getCurrentValue());

    auto read = [this] (const juce::Identifier& id, const juce::var& fallback) { return state.getProperty (id, fallback); };

    o->setProperty ("mode", simplerNameAt ({ "classic", "one_shot", "slice" }, (int) read (modeProp(), 0)));
    o->setProperty ("loop_on", (bool) read (loopOnProp(), false));
    o->setProperty ("root_note", juce::jlimit (0, 127, (int) read (rootNoteProp(), 60)));
    o->setProperty ("voices", juce::jlimit (1, maxVoices, (int) read (voicesProp(), 8)));
    o->setProperty ("start", (double) read (startProp(), 0.0));
    o->setProperty ("end", (double) read (endProp(), 1.0));
    o->setProperty ("loop_start", (double) read (loopStartProp(), 0.25));
    o->setProperty ("loop_end", (double) read (loopEndProp(), 0.75));
    o->setProperty ("loop_xfade", juce::jlimit (0.0, 0.5, (double) read (xfadeProp(), 0.05)));
    o->setProperty ("warp_on", (bool) read (warpOnProp(), false));
    o->setProperty ("warp_bpm", (double) read (warpBpmProp(), 0.0));
    o->setProperty ("reverse", (bool) read (reverseProp(), false));
    o->setProperty ("filter_type", simplerNameAt ({ "off", "lp", "hp", "bp" }, (int) read (filterTypeProp(), 0)));
    o->setProperty ("lfo_shape", simplerNameAt ({ "sine", "triangle", "saw", "square", "sh" }, (int) read (lfoShapeProp(), 0)));
    o->setProperty ("lfo_target", simplerNameAt ({ "cutoff", "pitch", "pan", "volume" }, (int) read (lfoTargetProp(), 0)));
    o->setProperty ("lfo_sync", (bool) read (lfoSyncProp(), false));
    o->setProperty ("lfo_rate_beats", juce::jlimit (0.0625, 16.0, (double) read (lfoRateBeatsProp(), 1.0)));

    o->setProperty ("source", read (sourceProp(), {}).toString());
    o->setProperty ("has_sample", hasSample());
    o->setProperty ("missing", isSampleMissing());
    o->setProperty ("length_s", getSampleLengthSeconds());
    o->setProperty ("warped_length_s", getWarpedLengthSeconds());
    o->setProperty ("layers", getLayersVar());
    return juce::var (o);
}

} // namespace tracktion::engine
