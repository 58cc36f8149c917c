/*
 * Presents the synth's modulation depths as a list of routes and edits them by text id. Typed text
 * passes through synthModSourceId() and synthModTarget(), which turn spellings into a source id
 * and a parameter; the set, clear and has functions take those and check the pair with one shared
 * guard. The name tables serve both directions, display and lookup, so changing a display name
 * also changes what can be typed.
 */
#include "SynthRoutes.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawsession
{
namespace synth_routes_detail
{
    /** The source number of an id, or -1 when the engine knows no such source. */
    int sourceIndex (const juce::String& id)
    {
        auto s = te::FourOscPlugin::idToModulationSource (id);
        return s >= 0 && s < te::FourOscPlugin::numModulationSources ? s : -1;
    }

    // The null test must come before the engine is asked about the target. Setting, clearing and
    // querying all pass through here, so they refuse the same pairs.
    bool usable (te::FourOscPlugin& synth, int source, const SynthParam& target)
    {
        return source >= 0 && target != nullptr && synth.isModulationTarget (target.get());
    }

    // Takes the number at the end of the text and holds it to 0..127: "CC 74" gives "cc74",
    // "cc200" gives "cc127", and text without a final number gives "cc0".
    juce::String controllerId (const juce::String& text)
    {
        return "cc" + juce::String (juce::jlimit (0, 127, text.getTrailingIntValue()));
    }

    // Each pair is an id and its display name. Names must be upper case and free of _, # and -,
    // because synthModSourceId() compares them with text changed that way.
    const char* const knownSources[][2] = {
        { "lfo1", "LFO 1" }, { "lfo2", "LFO 2" }, { "env1", "MOD ENV 1" }, { "env2", "MOD ENV 2" },
        { "mpePressure", "PRESSURE" }, { "mpeTimbre", "TIMBRE" }, { "midiNote", "NOTE" },
        { "midiVelocity", "VELOCITY" }, { "cc1", "MOD WHEEL" }, { "cc2", "BREATH" },
        { "cc7", "CC 7 VOLUME" }, { "cc10", "CC 10 PAN" }, { "cc11", "EXPRESSION" },
        { "cc64", "SUSTAIN" }, { "cc71", "CC 71 RESO" }, { "cc74", "CC 74 CUTOFF" } };
}

juce::ReferenceCountedArray<te::AutomatableParameter> synthModTargets (te::FourOscPlugin& synth)
{
    return synth.getModulationTargets();
}

juce::StringArray synthModTargetIds (te::FourOscPlugin& synth)
{
    juce::StringArray ids;
    for (auto* p : synth.getModulationTargets())
        ids.add (p->paramID);
    return ids;
}

std::vector<SynthModRoute> synthModRoutes (te::FourOscPlugin& synth)
{
    std::vector<SynthModRoute> routes;
    for (auto* p : synth.getModulationTargets())
    {
        auto depths = synth.getModulationDepths (p);
        // The depths are indexed by source number. A value below -1 means there is no route, so a
        // route with depth 0 is still listed.
        for (int s = 0; s < te::FourOscPlugin::numModulationSources; ++s)
            if (depths[(size_t) s] >= -1.0f)
                routes.push_back ({ te::FourOscPlugin::modulationSourceToID (s), p->paramID, depths[(size_t) s] });
    }
    return routes;
}

juce::var synthModRoutesVar (te::FourOscPlugin& synth)
{
    juce::Array<juce::var> list;
    for (auto& r : synthModRoutes (synth))
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("source", r.source);
        o->setProperty ("source_name", synthModSourceName (r.source));
        o->setProperty ("target", r.target);
        o->setProperty ("target_name", synthModTargetName (r.target));
        // Rounds to three decimals after widening to double, so a float 0.1, which widens to about
        // 0.1000000015, is written as 0.1.
        o->setProperty ("depth", std::nearbyint ((double) r.depth * 1000.0) / 1000.0);
        list.add (juce::var (o));
    }
    return list;
}

juce::var synthModTargetsVar (te::FourOscPlugin& synth)
{
    juce::Array<juce::var> list;
    for (auto& id : synthModTargetIds (synth))
        list.add (id);
    return list;
}

// Controllers outside the table get a plain name, "cc20" becoming "CC 20"; other unknown ids are
// put in upper case.
juce::String synthModSourceName (const juce::String& id)
{
    for (auto& k : synth_routes_detail::knownSources)
        if (id == k[0])
            return k[1];
    if (id.startsWith ("cc"))
        return "CC " + id.substring (2);
    return id.toUpperCase();
}

juce::String synthModTargetName (const juce::String& id)
{
    static const char* const exact[][2] = {
        { "filterFreq", "FILTER CUTOFF" }, { "filterResonance", "FILTER RESO" },
        { "filterAmount", "FILTER ENV AMT" }, { "filterKey", "FILTER KEY TRK" },
        { "filterVelocity", "FILTER VELO" }, { "filterAttack", "FILT ENV A" },
        { "filterDecay", "FILT ENV D" }, { "filterSustain", "FILT ENV S" },
        { "filterRelease", "FILT ENV R" }, { "ampAttack", "AMP ENV A" }, { "ampDecay", "AMP ENV D" },
        { "ampSustain", "AMP ENV S" }, { "ampRelease", "AMP ENV R" }, { "ampVelocity", "AMP VELO" } };

    for (auto& e : exact)
        if (id == e[0])
            return e[1];

    // Splits the final number off the id: "tune2" gives the stem "tune" and n "2", hence "OSC 2
    // TUNE", and "modAttack1" becomes "MOD ENV 1 A". The length test ends the loop on an id made
    // of digits only.
    int digits = 0;
    while (digits < id.length() && juce::CharacterFunctions::isDigit (id[id.length() - 1 - digits]))
        ++digits;
    const auto stem = id.dropLastCharacters (digits);
    const auto n = juce::String (digits > 0 ? id.getTrailingIntValue() : 0);

    static const char* const osc[][2] = {
        { "tune", "TUNE" }, { "fineTune", "FINE" }, { "level", "LEVEL" }, { "pulseWidth", "PW" },
        { "detune", "DETUNE" }, { "spread", "SPREAD" }, { "pan", "PAN" } };
    for (auto& o : osc)
        if (stem == o[0])
            return "OSC " + n + " " + o[1];

    if (stem == "lfoRate")   return "LFO " + n + " RATE";
    if (stem == "lfoDepth")  return "LFO " + n + " DEPTH";

    static const char* const env[][2] = {
        { "modAttack", "A" }, { "modDecay", "D" }, { "modSustain", "S" }, { "modRelease", "R" } };
    for (auto& e : env)
        if (stem == e[0])
            return "MOD ENV " + n + " " + e[1];

    return id.toUpperCase();
}

juce::String synthModSourceId (te::FourOscPlugin&, const juce::String& text)
{
    using namespace synth_routes_detail;
    const auto t = text.trim();
    if (t.isEmpty())
        return {};

    // An id the engine knows is taken before any spelling is tried. Controller ids are rebuilt so
    // that case and range come out uniform, "CC7" as "cc7".
    if (te::FourOscPlugin::idToModulationSource (t) >= 0)
        return t.startsWithIgnoreCase ("cc") ? controllerId (t) : t;

    // Both character lists must have the same length, as each character is replaced by the one at
    // its position. "mod_wheel" becomes "MOD WHEEL" and finds cc1.
    const auto u = t.toUpperCase().replaceCharacters ("_#-", "   ");
    for (auto& k : knownSources)
        if (u == k[1] || u == juce::String (k[0]).toUpperCase())
            return k[0];

    static const char* const spellings[][2] = {
        { "ENVELOPE 1", "env1" }, { "MODENV 1", "env1" }, { "MOD ENV1", "env1" },
        { "ENVELOPE 2", "env2" }, { "MODENV 2", "env2" }, { "MOD ENV2", "env2" },
        { "LFO1", "lfo1" }, { "LFO2", "lfo2" }, { "MODWHEEL", "cc1" }, { "MOD", "cc1" },
        { "VEL", "midiVelocity" }, { "MIDI VELOCITY", "midiVelocity" },
        { "MIDI NOTE", "midiNote" }, { "NOTE NUMBER", "midiNote" }, { "KEY", "midiNote" },
        { "AFTERTOUCH", "mpePressure" }, { "MPE PRESSURE", "mpePressure" },
        { "MPE TIMBRE", "mpeTimbre" }, { "SLIDE", "mpeTimbre" } };
    for (auto& s : spellings)
        if (u == s[0])
            return s[1];

    // Comes after the tables and takes any controller by number: "CC#20" has become "CC 20" and
    // gives "cc20".
    if (u.startsWith ("CC "))
        return controllerId (u);

    return {};
}

SynthParam synthModTarget (te::FourOscPlugin& synth, const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return {};

    // Only the display name is compared with underscores read as spaces, so "filter_cutoff" finds
    // filterFreq; ids and parameter names are compared as typed. The first match in parameter
    // order wins.
    const auto spaced = t.replace ("_", " ");
    for (auto* p : synth.getModulationTargets())
        if (p->paramID.equalsIgnoreCase (t) || p->getParameterName().equalsIgnoreCase (t)
             || synthModTargetName (p->paramID).equalsIgnoreCase (spaced))
            return p;

    return {};
}

bool synthSetModulation (te::FourOscPlugin& synth, const juce::String& sourceId, SynthParam target, float depth, bool flush)
{
    using namespace synth_routes_detail;
    auto source = sourceIndex (sourceId);
    if (! usable (synth, source, target))
        return false;

    synth.setModulationDepth (source, target.get(), juce::jlimit (-1.0f, 1.0f, depth));
    // A caller changing several routes can pass false and flush once at the end; until then the
    // state tree does not show the change.
    if (flush)
        synth.flushPluginStateToValueTree();
    return true;
}

// True means that the source and target are valid, not that a route was there to remove.
bool synthClearModulation (te::FourOscPlugin& synth, const juce::String& sourceId, SynthParam target, bool flush)
{
    using namespace synth_routes_detail;
    auto source = sourceIndex (sourceId);
    if (! usable (synth, source, target))
        return false;

    synth.clearModulation (source, target.get());
    if (flush)
        synth.flushPluginStateToValueTree();
    return true;
}

bool synthHasModulation (te::FourOscPlugin& synth, const juce::String& sourceId, SynthParam target)
{
    using namespace synth_routes_detail;
    auto source = sourceIndex (sourceId);
    return usable (synth, source, target) && synth.isModulated (source, target.get());
}

void synthClearAllModulation (te::FourOscPlugin& synth)
{
    const auto targets = synth.getModulationTargets();
    // The loop walks a copy of the routes, so clearing them does not disturb it. The state tree is
    // left behind until the caller flushes.
    for (auto& r : synthModRoutes (synth))
    {
        auto source = synth_routes_detail::sourceIndex (r.source);
        if (source < 0)
            continue;
        for (auto* p : targets)
            if (p->paramID == r.target)
                synth.clearModulation (source, p);
    }
}
}
