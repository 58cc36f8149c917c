// The instrument commands: choosing a MIDI track's built-in instrument, writing one knob or
// synth switch, a whole synth patch or one modulation route, and loading a sample
// instrument. The instruments do the work; the cases resolve the track, refuse with the
// exact texts before anything changes and open the named undo step.
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/SynthSwitches.h"
#include "daw/session/DawHostedParams.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace instrument_commands_detail
{
    using Call = dawcmd::Call;
    using namespace instrumentargs;
    namespace te = tracktion::engine;

    // Used only for what loadSample reports. Changing it alters the reply and the status text, not
    // how much of a sample is loaded, so it must agree with the length the sampler really keeps.
    constexpr double samplerHoldsSeconds = 60.0;

    // Null both when the track has no instrument and when it has one of another kind, because
    // dynamic_cast passes null through. Callers refuse on null.
    te::FourOscPlugin* synthOf (te::AudioTrack& track)
    {
        return dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (track));
    }

    juce::String switchFieldList()   { return dawsession::synthsw::fieldNames().joinIntoString (", "); }

    //==============================================================================
    juce::var setInstrument (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        // The text as typed is kept for the refusal, while the trimmed, lower-case word is
        // compared: " Drums " matches "drums". A blank or missing argument means "synth".
        const auto asked = call.strArg ("instrument");
        auto word = asked.trim().toLowerCase();

        if (word.isEmpty())
            word = "synth";

        if (! juce::StringArray { "synth", "4osc", "drums", "sampler" }.contains (word))
            return Call::fail ("\"" + asked + "\" is not a built-in instrument: track.set_instrument takes \"synth\" (the 4OSC), "
                               "\"drums\" or \"sampler\". A hosted instrument (one of available_plugins) goes on with plugin.add {track, name}");

        if (! dawsession::isMidiTrack (*track))
            return Call::fail (call.strArg ("track")
                               + utf8 (" is an audio track \xe2\x80\x94 an instrument goes on a MIDI track (track.add_midi / Ctrl+Shift+T); "
                                       "drop it in the empty space below the tracks for a new one"));

        // This must be read before setTrackInstrument puts something there. It decides the notice
        // below: a first instrument is announced as a track change, a replacement only as a device
        // change on that track.
        const bool hadInstrument = dawsession::trackInstrument (*track) != nullptr;
        call.beginStep ("set instrument");

        // The last argument is true only for a kit of exactly "gm"; any other text, or none, gives
        // false.
        if (dawsession::setTrackInstrument (*call.edit(), *track, word, call.strArg ("kit") == "gm") == nullptr)
            return Call::fail ("could not set instrument: " + word);

        if (! hadInstrument)
            call.host.tracksChanged();
        else
            call.host.devicesChanged (track->getName());

        auto reply = Call::ok();
        setKey (reply, "instrument", dawsession::trackInstrumentType (*track));
        return reply;
    }

    //==============================================================================
    /** The knob a `param` names: an id (ignoring case) wins at once; else the first of the
        display-name namesakes. Every id walked is collected. */
    struct KnobSearch
    {
        te::AutomatableParameter* found = nullptr;
        juce::StringArray ids, namesakes;
    };

    // A matching id ends the walk even after namesakes were met, and clears them so that setParam
    // doesn't take the request as ambiguous. Say two knobs with ids a1 and a2 are both displayed
    // as "Level": asking for "level" finds a1 and lists both, which setParam refuses, while "A2"
    // finds just that knob. The ids list is complete only when no id matched, which is the only
    // case where it is printed.
    KnobSearch findKnob (te::Plugin& instrument, const juce::String& param)
    {
        KnobSearch s;
        te::AutomatableParameter* firstNamesake = nullptr;

        for (auto* p : instrument.getAutomatableParameters())
        {
            s.ids.add (p->paramID);

            if (p->paramID.equalsIgnoreCase (param))
            {
                s.found = p;
                s.namesakes.clear();
                return s;
            }

            if (p->getParameterName().equalsIgnoreCase (param))
            {
                s.namesakes.add (p->paramID);

                if (firstNamesake == nullptr)
                    firstNamesake = p;
            }
        }

        s.found = firstNamesake;
        return s;
    }

    juce::var setKnob (Call& call, te::Plugin& instrument, te::AutomatableParameter& knob)
    {
        const auto range = knob.getValueRange();
        const auto rangeText = juce::String (range.getStart()) + ".." + juce::String (range.getEnd());
        const auto& id = knob.paramID;

        if (! call.hasArg ("value"))
            return Call::fail (id + " needs a value (" + rangeText + ")");

        double requested = 0.0;
        juce::String error;

        // The limits are deliberately wide: a value outside the knob's own range is not refused
        // but clamped further down, and the reply then carries "applied". The refusals here all
        // come before the undo step opens.
        if (! call.numArg ("value", -1.0e9, 1.0e9, requested, error))
            return Call::fail (id + ": " + error + " (it takes " + rangeText + ")");

        // NaN compares false with everything, so neither the clamp nor the tolerance test below
        // could be relied on to catch it.
        if (! std::isfinite (requested))
            return Call::fail ("value must be a number (" + id + " takes " + rangeText + ")");

        // jlimit needs its lower bound first, so the ends are ordered before use. On a 0..1 knob a
        // request of 1.5 is clamped to 1, and snapToLegalValue then moves the result to the
        // nearest step the knob allows, if it has steps.
        const auto low = std::min (range.getStart(), range.getEnd()), high = std::max (range.getStart(), range.getEnd());
        const auto value = knob.valueRange.snapToLegalValue (juce::jlimit (low, high, (float) requested));
        auto* hosted = dynamic_cast<te::ExternalPlugin*> (&instrument);

        call.beginStep ("set instrument param");

        // A parameter of an external plug-in is written through the helper that makes the change
        // undoable on the edit; a built-in instrument's knob is set directly.
        if (hosted != nullptr)
            dawsession::setHostedParamUndoable (*call.edit(), knob, value);
        else
            knob.setParameter (value, juce::sendNotification);

        const auto readBack = knob.getCurrentValue();
        auto reply = Call::ok();
        setKey (reply, "param", knob.getParameterName());
        setKey (reply, "id", id);
        setKey (reply, "value", readBack);

        // The tolerance grows with the request, so float rounding isn't reported as a change:
        // 0.0001 for a request of 0.5, but 0.2 for one of 2000. A request of 1.5 that reads back
        // as 1 differs by 0.5, so "applied" is added.
        if (std::abs ((double) readBack - requested) > 1.0e-4 * std::max (1.0, std::abs (requested)))
            setKey (reply, "applied", readBack);

        setKey (reply, "range", juce::Array<juce::var> { range.getStart(), high });
        setKey (reply, "reads", knob.getCurrentValueAsString());

        if (const auto unit = knob.getLabel(); unit.isNotEmpty())
            setKey (reply, "unit", unit);

        juce::String note;

        // Only built-in instruments are checked for an automation curve. The write still succeeds
        // when there is one; the reply just warns that the lane decides what sounds during
        // playback.
        if (hosted == nullptr)
            if (const int points = knob.getCurve().getNumPoints(); points > 0)
            {
                setKey (reply, "under_lane", "instrument." + id);
                note = "an automation lane drives this knob (instrument." + id + ", " + juce::String (points)
                     + " points): while the song plays the lane's value is what sounds. automation.clear {track, param} "
                       "removes it; automation.write changes it";
            }

        if (auto* synth = dynamic_cast<te::FourOscPlugin*> (&instrument))
        {
            // Writing a knob of an effect that is switched off also switches the effect on, since
            // the new value would otherwise not be heard. This happens inside the same undo step,
            // and the reply names the switch that moved.
            if (auto* power = dawsession::synthswitch::fxPowerFor (*synth, id); power != nullptr && ! power->get())
            {
                // A mix or distortion knob set to the bottom of its range asks for none of the
                // effect, so the power stays off. On a 0..1 range, distortion at 0 leaves it off
                // and 0.3 turns it on.
                const bool mixAtFloor = (id.endsWith ("Mix") || id == "distortion") && ! (value > range.getStart());

                if (! mixAtFloor)
                {
                    power->setValue (true, &call.edit()->getUndoManager());
                    setKey (reply, "switched_on", dawsession::synthswitch::fxPowerFieldFor (id));
                }
            }

            // oscOf counts from 0 and answers a negative number for a knob of no oscillator, while
            // the field names count from 1: 0 leads to "osc1.wave".
            if (const int osc = dawsession::synthswitch::oscOf (id); osc >= 0)
            {
                const auto n = juce::String (osc + 1);

                // This text replaces the lane warning when both apply, as the reply has one note.
                // The under_lane key set earlier still tells of the lane.
                if (dawsession::synthSwitchesVar (*synth).getProperty ("osc" + n + ".wave", {}).toString() == "off")
                    note = "oscillator " + n + " is OFF (osc" + n + ".wave: off) and renders silence: set osc" + n
                         + ".wave to sin | sqr | saw | tri | noise to hear it";
            }
        }

        if (note.isNotEmpty())
            setKey (reply, "note", note);

        return reply;
    }

    juce::var setSwitch (Call& call, te::FourOscPlugin& synth, const juce::String& field)
    {
        if (! call.hasArg ("value"))
            return Call::fail (field + " needs a value");

        auto* fields = new juce::DynamicObject();
        fields->setProperty (field, call.args["value"]);
        // The var takes ownership of the raw object and keeps it alive for both passes below.
        const juce::var one (fields);

        // A trial pass first: with no undo manager and the last argument false it only answers the
        // problem, if there is one. The real write follows after beginStep with the same fields,
        // so a refused value leaves neither a change nor an empty undo step.
        if (auto problem = dawsession::synthSetSwitches (synth, one, nullptr, nullptr, false); problem.isNotEmpty())
            return Call::fail (problem);

        call.beginStep ("set instrument switch");
        dawsession::synthSetSwitches (synth, one, &call.edit()->getUndoManager(), nullptr, true);

        auto reply = Call::ok();
        setKey (reply, "param", field);
        setKey (reply, "id", field);
        // The value is read back from the synth, so the reply shows the form the switch has stored
        // rather than the caller's spelling.
        setKey (reply, "value", dawsession::synthSwitchesVar (synth).getProperty (field, {}));
        setKey (reply, "switch", true);
        return reply;
    }

    juce::var setParam (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        auto* instrument = dawsession::trackInstrument (*track);

        if (instrument == nullptr)
            return Call::fail ("track has no instrument");

        const auto param = call.strArg ("param");

        if (param.isEmpty())
            return Call::fail ("param name required");

        // Knobs are searched before switches, so a word that fits both sets the knob.
        const auto search = findKnob (*instrument, param);

        // A single namesake is accepted as a convenience; two or more are refused, with their ids
        // listed, because picking the first would set a knob the caller may not have meant.
        if (search.found != nullptr && search.namesakes.size() >= 2)
            return Call::fail ("'" + param + "' names " + juce::String (search.namesakes.size()) + " knobs on this instrument ("
                               + search.namesakes.joinIntoString (", ") + utf8 (") \xe2\x80\x94 pass one of those ids"));

        if (search.found != nullptr)
            return setKnob (call, *instrument, *search.found);

        auto* synth = dynamic_cast<te::FourOscPlugin*> (instrument);
        // The field stays empty unless the instrument is a FourOscPlugin. That is what makes the
        // dereference of synth in the last line valid: a non-empty field implies a non-null synth.
        const auto field = synth != nullptr ? dawsession::synthswitch::fieldFor (param) : juce::String();

        if (field.isEmpty())
            return Call::fail ("no instrument param '" + param + "' (knobs: " + search.ids.joinIntoString (", ")
                               + (synth != nullptr ? "; switches: " + switchFieldList() : juce::String()) + ")");

        return setSwitch (call, *synth, field);
    }

    //==============================================================================
    juce::var setPatch (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        auto* synth = synthOf (*track);

        if (synth == nullptr)
            return Call::fail (utf8 ("track has no VESSOM synth \xe2\x80\x94 instrument.set_patch is the 4OSC synth's (a sampler is sampler.set)"));

        const auto presetName = call.strArg ("preset").trim();
        auto* patchObject = new juce::DynamicObject();
        // The var shares the object with patchObject, so the keys added afterwards are visible
        // through patch. It also owns the object, so patchObject must not outlive it.
        const juce::var patch (patchObject);

        for (auto* key : { "set", "knobs", "routes" })
            if (call.hasArg (key))
                patchObject->setProperty (key, call.args[key]);

        const bool clearRoutes = call.boolArg ("clear_routes", false);
        // Only keys the caller gave are copied, so an empty object means there is no patch. A
        // preset name or clear_routes is then enough on its own, but one of the three must be
        // there.
        const bool hasPatch = ! patchObject->getProperties().isEmpty();

        if (presetName.isEmpty() && ! hasPatch && ! clearRoutes)
            return Call::fail ("preset, set: { field: value }, knobs: { id: value } or routes: [ { source, target, depth } ] required "
                               "(switch fields: " + switchFieldList() + ")");

        vessompresets::Ref preset;

        if (presetName.isNotEmpty())
        {
            juce::String error;
            preset = vessompresets::find (presetName, error);

            // A failed lookup refreshes the preset list and tries once more, so a preset added
            // since the last refresh is found. The error is cleared first, and only the second
            // answer counts.
            if (error.isNotEmpty())
            {
                vessompresets::refresh();
                error = {};
                preset = vessompresets::find (presetName, error);
            }

            if (error.isNotEmpty())
                return Call::fail (error);

            const auto presetPatch = vessompresets::patchOf (preset, error);

            if (error.isNotEmpty())
                return Call::fail (error);

            // A trial of the preset against the synth with apply off, so a preset that doesn't fit
            // is refused before the undo step opens. Strict checking is for presets that are
            // neither the user's own nor a loose file.
            dawsession::SynthPatchWrite check;
            check.reset = true;
            check.strict = ! preset.user && ! preset.looseFile;
            check.apply = false;

            if (auto problem = dawsession::synthApplyPatch (*synth, presetPatch, nullptr, check, nullptr); problem.isNotEmpty())
                return Call::fail ("'" + preset.id() + "': " + problem);
        }

        // The same options serve twice: with apply off for this trial, then with apply on for the
        // write. Both passes therefore judge the patch under the same rules.
        dawsession::SynthPatchWrite write;
        write.clearRoutes = clearRoutes;
        write.apply = false;

        if (hasPatch)
            if (auto problem = dawsession::synthApplyPatch (*synth, patch, nullptr, write, nullptr); problem.isNotEmpty())
                return Call::fail (problem);

        call.beginStep ("set synth patch");
        auto* undo = &call.edit()->getUndoManager();

        // The preset goes in before the caller's patch, so fields given alongside a preset
        // override the preset's values. Swapping the two would lose them.
        if (presetName.isNotEmpty())
            if (auto problem = vessompresets::apply (*synth, preset, undo); problem.isNotEmpty())
                return Call::fail (problem);

        juce::StringArray written;

        if (hasPatch)
        {
            // When a patch is present, clear_routes travels with it in write.clearRoutes, so the
            // branch below is only for a request without a patch. The names of what was written
            // are collected for the reply.
            write.apply = true;
            dawsession::synthApplyPatch (*synth, patch, undo, write, &written);
        }
        else if (clearRoutes)
        {
            // Every route whose target can still be resolved is removed; one without a target is
            // passed over.
            for (auto& route : dawsession::synthModRoutes (*synth))
                if (auto target = dawsession::synthModTarget (*synth, route.target))
                    dawsession::synthClearModulation (*synth, route.source, target, false);

            // The plug-in's state is written to its value tree once, after the loop, instead of
            // after every route.
            synth->flushPluginStateToValueTree();
        }

        const auto knobIds = dawsession::synthKnobIds (*synth);
        juce::Array<juce::var> changed;

        // The written names are filtered to knob ids, so "changed" leaves out switch fields. A
        // preset alone collects no names and gives no "changed" key; the "synth" and
        // "synth_preset" keys describe the result in that case.
        for (auto& id : written)
            if (knobIds.contains (id))
                changed.add (id);

        auto reply = Call::ok();

        if (presetName.isNotEmpty())
            setKey (reply, "preset", preset.id());

        if (! changed.isEmpty())
            setKey (reply, "changed", changed);

        setKey (reply, "synth", dawsession::synthSwitchesVar (*synth));
        setKey (reply, "synth_preset", vessompresets::stampVar (*synth));
        return reply;
    }

    //==============================================================================
    juce::var setModulation (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        auto* synth = synthOf (*track);

        if (synth == nullptr)
            return Call::fail ("track '" + track->getName() + "' has no VESSOM (4OSC) synth to modulate");

        // The caller's word is resolved to the synth's own source id, and that id is what the
        // reply shows. An empty answer means the word is unknown.
        const auto source = dawsession::synthModSourceId (*synth, call.strArg ("source"));

        if (source.isEmpty())
            return Call::fail ("unknown modulation source '" + call.strArg ("source")
                               + "' (lfo1|lfo2|env1|env2|midiVelocity|midiNote|mpePressure|mpeTimbre|cc<n>)");

        const auto target = dawsession::synthModTarget (*synth, call.strArg ("target"));

        if (target == nullptr)
            return Call::fail ("no modulatable target '" + call.strArg ("target") + "' (targets: "
                               + dawsession::synthModTargetIds (*synth).joinIntoString (", ") + ")");

        const bool clear = call.boolArg ("clear", false);
        // 0.5 is used only for a new route given without a depth. If the route already exists, a
        // missing depth is refused below, so a repeated call can't quietly reset a route from,
        // say, 0.2 to 0.5. Clearing ignores depth altogether.
        double depth = 0.5;

        if (! clear)
        {
            if (call.hasArg ("depth"))
            {
                juce::String error;

                if (! call.numArg ("depth", -1.0, 1.0, depth, error))
                    return Call::fail ("instrument.set_modulation: " + error + " - depth is -1..1, a fraction of the target's whole range");
            }
            else if (dawsession::synthHasModulation (*synth, source, target))
            {
                return Call::fail ("route " + source + " -> " + target->paramID + " exists; pass depth to change it or clear:true");
            }
        }

        call.beginStep ("set synth modulation");

        if (clear)
            dawsession::synthClearModulation (*synth, source, target, true);
        else
            dawsession::synthSetModulation (*synth, source, target, (float) juce::jlimit (-1.0, 1.0, depth), true);

        auto reply = Call::ok();
        setKey (reply, "source", source);
        setKey (reply, "target", target->paramID);
        setKey (reply, "cleared", clear);
        // Read after the change, so the caller sees all the routes as they now stand and not just
        // the one it touched.
        setKey (reply, "mod_matrix", dawsession::synthModRoutesVar (*synth));
        return reply;
    }

    //==============================================================================
    juce::var loadSample (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        const auto path = call.strArg ("path");
        // A relative path is turned into an empty File, which never exists as a file, so it ends
        // in the same "sample not found" refusal. juce::File expects absolute paths, hence the
        // test before building one.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

        if (! file.existsAsFile())
            return Call::fail ("sample not found: " + path);

        if (! dawsession::isMidiTrack (*track))
            return Call::fail (track->getName() + utf8 (" is an audio track \xe2\x80\x94 a sample instrument goes on a MIDI track (track.add_midi)"));

        // When the track already has a sampler, -1 is passed; it lies outside 0..127, so it can't
        // be mistaken for a real note. Any other track starts from note 60. A root_note argument
        // replaces either value.
        int rootNote = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*track)) != nullptr ? -1 : 60;

        if (call.hasArg ("root_note"))
        {
            const auto asked = call.args["root_note"];
            const auto n = (double) asked;

            // The finite test comes first because NaN would pass both comparisons. The range is
            // tested before the fraction is cut: 60.7 gives 60, but 127.5 is refused.
            if (! std::isfinite (n) || n < 0 || n > 127)
                return Call::fail ("instrument.load_sample: root_note is 0-127 (got " + asked.toString() + ")");

            rootNote = (int) n;
        }

        call.beginStep ("load sample instrument");

        if (auto error = dawsession::loadSampleInstrument (*track, file, rootNote); error.isNotEmpty())
            return Call::fail (error);

        // Sent even when a sampler was already there, unlike setInstrument, which announces a
        // replacement as a device change.
        call.host.tracksChanged();

        auto reply = Call::ok();
        setKey (reply, "track", track->getName());
        setKey (reply, "instrument", dawsession::trackInstrumentType (*track));

        // The caller owns the reader that createReaderFor returns, hence the unique_ptr. The
        // sample is already loaded by now, so a null reader doesn't fail the command; the reply
        // just goes without the length details.
        std::unique_ptr<juce::AudioFormatReader> reader (call.session.engine().getAudioFormatManager().createReaderFor (file));

        // The sample rate is tested because it is the divisor below.
        if (reader != nullptr && reader->sampleRate > 0)
        {
            const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;

            // 3,969,000 samples at 44100 Hz are 90 s, so the reply gets truncated_to_s 60 and
            // source_s 90. A file of exactly 60 s gets neither key.
            if (seconds > samplerHoldsSeconds)
            {
                // Rounded to one decimal for the reply: 75.26 becomes 75.3.
                const auto tenths = std::round (seconds * 10.0) / 10.0;
                setKey (reply, "truncated_to_s", (int) samplerHoldsSeconds);
                setKey (reply, "source_s", tenths);
                call.host.status ("Loaded the first " + juce::String ((int) samplerHoldsSeconds) + " s of " + file.getFileName()
                                  + " (" + juce::String (seconds, 1) + utf8 (" s) \xe2\x80\x94 a sampler holds ")
                                  + juce::String ((int) samplerHoldsSeconds) + " s");
            }
        }

        return reply;
    }
}

namespace dawcmd
{
// The names are qualified in full here instead of through a using directive. Each number must stay
// unique in the table, as a later assignment to the same slot would replace the handler.
void registerInstrumentSessionCases (SessionCaseTable& table)
{
    table[10891] = instrument_commands_detail::setInstrument;
    table[10897] = instrument_commands_detail::setParam;
    table[10898] = instrument_commands_detail::setPatch;
    table[10899] = instrument_commands_detail::setModulation;
    table[10900] = instrument_commands_detail::loadSample;
}
}
