/*
 * Turns a synth's sound into a patch object and applies such an object back to a synth. Applying
 * has two phases: the checks resolve names to parameters and collect pending writes, and only when
 * all of them pass is the synth touched, so a refused patch changes nothing. Reading, hashing and
 * stamping share the same patch object, which is how a synth can tell whether its sound still
 * matches the preset it was stamped with.
 */
#include "SynthPatch.h"

#include "SynthInit.h"
#include "SynthRoutes.h"
#include "SynthSwitches.h"
#include "engine/io/JsonWriter.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawsession
{
namespace synth_patch_detail
{
    // Removes the noise of widening a float: 0.15f reads as about 0.150000006 and becomes 0.15.
    double roundTo4 (double v)      { return std::round (v * 10000.0) / 10000.0; }

    /** A number as messages show it: whole numbers without a decimal point. */
    juce::String numberText (double v)
    {
        // The size limit keeps the cast within the 64-bit range. 12.0 gives "12", while 0.5 and
        // infinities take the fallback below.
        if (std::isfinite (v) && v == std::floor (v) && std::abs (v) < 1.0e15)
            return juce::String ((juce::int64) v);
        return juce::String (v);
    }

    // Accepts numeric types only, so the text "0.5" and true are refused, not converted. out may
    // hold an infinity or NaN when the answer is false, so use it only after true.
    bool finiteNumber (const juce::var& v, double& out)
    {
        if (! (v.isInt() || v.isInt64() || v.isDouble()))
            return false;
        out = (double) v;
        return std::isfinite (out);
    }

    // A checked knob write held until the whole patch has passed; value is already clamped and
    // snapped.
    struct KnobWrite
    {
        te::AutomatableParameter::Ptr param;
        float value;
    };

    struct RouteWrite
    {
        juce::String source;
        te::AutomatableParameter::Ptr target;
        float depth;
    };

    /** Checks the "knobs" member, collecting the writes; answers "" or the first problem. */
    juce::String checkKnobs (te::FourOscPlugin& synth, const juce::var& knobs, const SynthPatchWrite& options,
                             std::vector<KnobWrite>& writes)
    {
        auto* obj = knobs.getDynamicObject();
        if (obj == nullptr || obj->getProperties().isEmpty())
            return "knobs: { id: value, ... } (ids: " + synthKnobIds (synth).joinIntoString (", ") + ")";

        const auto params = synth.getAutomatableParameters();

        for (auto& member : obj->getProperties())
        {
            const auto name = member.name.toString().trim();
            te::AutomatableParameter* param = nullptr;

            // Ids are tried before display names, ignoring letter case, so an id wins over another
            // knob's matching name.
            for (auto* p : params)
                if (p != nullptr && p->paramID.equalsIgnoreCase (name))
                {
                    param = p;
                    break;
                }

            if (param == nullptr)
            {
                juce::Array<te::AutomatableParameter*> named;
                for (auto* p : params)
                    if (p != nullptr && p->getParameterName().equalsIgnoreCase (name))
                        named.add (p);

                // A shared display name is an error even when not strict, since picking the first
                // would set an arbitrary knob.
                if (named.size() > 1)
                    return "'" + name + "' names " + juce::String (named.size()) + " knobs - pass one's id";

                if (named.isEmpty())
                {
                    if (options.strict)
                        return "no knob '" + name + "' (ids: " + synthKnobIds (synth).joinIntoString (", ") + ")";
                    if (options.unknownKnobs != nullptr)
                        options.unknownKnobs->addIfNotAlreadyThere (name);
                    // When not strict, an unknown knob is skipped and its value is not examined.
                    continue;
                }

                param = named.getFirst();
            }

            double value = 0.0;
            if (! finiteNumber (member.value, value))
                return name + ": " + tracktion::engine::json::toString (member.value, true) + " is not a number";

            // Strict mode allows a slack of 0.0001 for rounded values, and the clamp then removes
            // it: with a range of 0..1, 1.00005 is accepted and written as 1, while 1.01 is
            // refused. When not strict, 1.01 is also written as 1. The max keeps hi from falling
            // below lo, which jlimit requires.
            const auto& range = param->valueRange;
            const double lo = range.start, hi = std::max (range.start, range.end);
            if (options.strict && (value < lo - 0.0001 || value > hi + 0.0001))
                return name + ": " + numberText (value) + " is outside " + numberText (lo) + ".." + numberText (hi);

            const auto held = (float) juce::jlimit (lo, hi, value);
            writes.push_back ({ param, range.snapToLegalValue (held) });
        }

        return {};
    }

    /** Checks the "routes" member, collecting the writes; answers "" or the first problem. */
    juce::String checkRoutes (te::FourOscPlugin& synth, const juce::var& routes, const SynthPatchWrite& options,
                              std::vector<RouteWrite>& writes)
    {
        if (! routes.isArray())
            return "routes: [ { source, target, depth }, ... ]";

        // An empty array passes and collects nothing. Unlike unknown knobs, an unknown source or
        // target is an error whether or not the check is strict.
        for (auto& element : *routes.getArray())
        {
            const auto sourceText = element["source"].toString();
            const auto source = synthModSourceId (synth, sourceText);
            if (source.isEmpty())
                return "no modulation source '" + sourceText
                         + "' (lfo1, lfo2, env1, env2, midiVelocity, midiNote, mpePressure, mpeTimbre, cc<n>)";

            const auto targetText = element["target"].toString();
            auto target = synthModTarget (synth, targetText);
            if (target == nullptr)
                return "no modulatable target '" + targetText + "' (targets: "
                         + synthModTargetIds (synth).joinIntoString (", ") + ")";

            double depth = 0.0;
            if (! finiteNumber (element["depth"], depth))
                return "a route's depth is a number, -1..1 (" + source + " -> " + target->paramID + ")";
            if (options.strict && std::abs (depth) > 1.0001)
                return "a route's depth is -1..1 (" + source + " -> " + target->paramID + ": " + numberText (depth) + ")";

            // With strict off, a depth of 1.5 arrives here and becomes 1.
            writes.push_back ({ source, target, (float) juce::jlimit (-1.0, 1.0, depth) });
        }

        return {};
    }
}

juce::StringArray synthKnobIds (te::FourOscPlugin& synth)
{
    juce::StringArray ids;
    for (auto* p : synth.getAutomatableParameters())
        if (p != nullptr)
            ids.add (p->paramID);
    return ids;
}

juce::var synthPatchVar (te::FourOscPlugin& synth)
{
    using namespace synth_patch_detail;
    // The preset entry is dropped so that the patch describes the sound alone; otherwise stamping
    // a new name would alter the hash.
    auto set = synthSwitchesVar (synth);
    if (auto* o = set.getDynamicObject())
        o->removeProperty ("preset");

    auto* knobs = new juce::DynamicObject();
    // The unmodified value is the knob's own setting, so a moving LFO or controller does not leak
    // into the patch or its hash.
    for (auto* p : synth.getAutomatableParameters())
        if (p != nullptr)
            knobs->setProperty (p->paramID, roundTo4 (p->getUnmodifiedValue()));

    juce::Array<juce::var> routes;
    for (auto& r : synthModRoutes (synth))
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("source", r.source);
        o->setProperty ("target", r.target);
        o->setProperty ("depth", roundTo4 (r.depth));
        routes.add (juce::var (o));
    }

    auto* patch = new juce::DynamicObject();
    patch->setProperty ("set", set);
    patch->setProperty ("knobs", juce::var (knobs));
    patch->setProperty ("routes", routes);
    return juce::var (patch);
}

juce::String synthApplyPatch (te::FourOscPlugin& synth, const juce::var& patch, juce::UndoManager* undo,
                              const SynthPatchWrite& options, juce::StringArray* changed)
{
    using namespace synth_patch_detail;
    auto* obj = patch.getDynamicObject();
    if (obj == nullptr)
        return "a patch is { set?, knobs?, routes? }";

    // Unknown members are refused, so a misspelt "knob" gives a message and is not silently
    // ignored.
    for (auto& member : obj->getProperties())
    {
        const auto name = member.name.toString();
        if (name != "set" && name != "knobs" && name != "routes")
            return "a patch has set, knobs and routes - not '" + name + "'";
    }

    const auto set = obj->getProperty ("set");
    const auto knobs = obj->getProperty ("knobs");
    const auto routes = obj->getProperty ("routes");

    // The final false makes this a check only; the same function writes the switches at the end. A
    // missing member reads as void and is skipped.
    if (! set.isVoid())
        if (auto problem = synthSetSwitches (synth, set, nullptr, nullptr, false); problem.isNotEmpty())
            return problem;

    std::vector<KnobWrite> knobWrites;
    if (! knobs.isVoid())
        if (auto problem = checkKnobs (synth, knobs, options, knobWrites); problem.isNotEmpty())
            return problem;

    std::vector<RouteWrite> routeWrites;
    if (! routes.isVoid())
        if (auto problem = checkRoutes (synth, routes, options, routeWrites); problem.isNotEmpty())
            return problem;

    // An empty patch is accepted with reset, where returning to INIT is the work. clearRoutes
    // alone does not count.
    if (! options.reset && set.isVoid() && knobs.isVoid() && routes.isVoid())
        return "nothing to set: give set, knobs or routes";

    if (! options.apply)
        return {};

    if (options.reset)
    {
        synthResetToInit (synth);
        // INIT brings its own routes, so they are cleared when the patch supplies a list. With
        // reset, "routes": [] leaves no routes, while leaving routes out keeps INIT's unless
        // clearRoutes is set.
        if (! routes.isVoid() || options.clearRoutes)
            synthClearAllModulation (synth);
    }
    else if (options.clearRoutes)
    {
        synthClearAllModulation (synth);
    }

    for (auto& r : routeWrites)
        synthSetModulation (synth, r.source, r.target, r.depth, false);

    // Knobs are written after the reset so that the patch's values replace INIT's. If two keys
    // name the same knob, the later one stands.
    for (auto& k : knobWrites)
    {
        k.param->setParameter (k.value, juce::sendNotificationSync);
        if (changed != nullptr)
            changed->add (k.param->paramID);
    }

    if (! set.isVoid())
        synthSetSwitches (synth, set, undo, changed, true);

    // Brings the plugin's state tree up to date with the values just written to the live
    // parameters.
    synth.flushPluginStateToValueTree();
    return {};
}

// Hashes the patch as JSON text, so the rounding, the member order and the 15 digits all form part
// of the result. Changing one of them can make untouched synths with stored hashes count as
// edited.
juce::String synthPatchHash (te::FourOscPlugin& synth)
{
    auto patch = synthPatchVar (synth);
    if (auto* set = patch["set"].getDynamicObject())
    {
        // A synth with these options off hashes the same as one whose patch lacks the entries.
        if (set->getProperty ("pitch.mod").toString() == "stepped")
            set->removeProperty ("pitch.mod");
        if (set->getProperty ("voice.phase").toString() == "free")
            set->removeProperty ("voice.phase");
    }

    const auto text = tracktion::engine::json::toString (patch, true, 15);
    return juce::String::toHexString ((juce::int64) text.hashCode64());
}

// Compares sounds, not history: turning a knob and putting it back gives false again, and so does
// a change lost in rounding to four decimals.
bool synthPatchEdited (te::FourOscPlugin& synth)
{
    const auto stored = synth.state[synthstamp::hash].toString();
    return stored.isNotEmpty() && stored != synthPatchHash (synth);
}

// Call this after the sound is complete, since the hash is taken from the synth's present values.
void synthStampPreset (te::FourOscPlugin& synth, const juce::String& name, const juce::String& ref, juce::UndoManager* undo)
{
    synth.state.setProperty (synthstamp::name, name, undo);
    synth.state.setProperty (synthstamp::ref, ref, undo);
    synth.state.setProperty (synthstamp::hash, synthPatchHash (synth), undo);
}
}
