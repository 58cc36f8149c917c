/*
 * Reads and writes the synth's discrete settings as named fields. synthSwitchesVar turns the
 * engine's cached values into an object of field names and values, and synthSetSwitches takes such
 * an object, checks each member, queues the writes and runs them only once the whole object has
 * passed. Both share the word tables in synthsw, which translate between words and the numbers or
 * bools held in the state. The synthswitch helpers stand beside this path: they map loose
 * spellings and knob ids to fields, and since synthSetSwitches does not call them, a caller
 * holding free text has to resolve it through fieldFor first.
 */
#include "SynthSwitches.h"

#include "daw/content/SamplePacks.h"
#include "engine/io/JsonWriter.h"

#include <cmath>
#include <functional>

namespace te = tracktion::engine;

namespace dawsession
{
namespace synthsw
{
    // In this table and the next three, an entry's position is the integer kept in the synth's
    // state, so "saw" is stored as 3. Reordering or inserting entries would change what already
    // stored values mean. The extern declarations in the header are what give these const arrays
    // external linkage.
    const juce::StringArray oscWaves { "off", "sin", "sqr", "saw", "tri", "noise" };
    const juce::StringArray filters { "off", "lp", "hp", "bp", "notch" };
    const juce::StringArray lfoWaves { "off", "sin", "tri", "saw_up", "saw_down", "sqr", "random" };
    const juce::StringArray voiceModes { "mono", "legato", "poly" };
    // This table and phases describe bool values: index 0 is the word for false and index 1 the
    // word for true. The reader indexes them with the bool, and the writer stores idx == 1.
    const juce::StringArray pitchMods { "stepped", "smooth" };
    const juce::StringArray phases { "free", "reset" };

    const juce::StringArray& fieldNames()
    {
        // Built on the first call, so it does not depend on the order in which namespace-scope
        // objects are initialised. A name added here becomes known to fieldFor and to the messages
        // only; synthSwitchesVar and synthSetSwitches each need a branch of their own for it.
        static const juce::StringArray names {
            "osc1.wave", "osc2.wave", "osc3.wave", "osc4.wave",
            "osc1.unison", "osc2.unison", "osc3.unison", "osc4.unison",
            "filter.type", "filter.slope", "amp.analog",
            "lfo1.wave", "lfo2.wave", "lfo1.sync", "lfo2.sync", "lfo1.beats", "lfo2.beats",
            "voice.mode", "voice.polyphony",
            "fx.drive", "fx.chorus", "fx.delay", "fx.reverb",
            "delay.beats", "pitch.mod", "voice.phase" };
        return names;
    }

    // Text goes through the aliases and then an exact lookup; a number has to be a whole index
    // inside the table. With oscWaves, "Square" becomes "sqr" and gives 2, 2.0 also gives 2, and
    // 2.5 or 6 gives -1. A bool is neither text nor number here, so it gives -1 too.
    int choice (const juce::var& value, const juce::StringArray& table)
    {
        // Left is the accepted spelling, right the table word. Left entries must be lower case
        // with underscores for spaces, because that is the form the input has when it is compared.
        static const char* const alias[][2] = {
            { "sine", "sin" }, { "square", "sqr" }, { "sawtooth", "saw" }, { "triangle", "tri" },
            { "nse", "noise" }, { "none", "off" }, { "lowpass", "lp" }, { "highpass", "hp" },
            { "bandpass", "bp" }, { "nt", "notch" },
            { "leg", "legato" }, { "s&h", "random" }, { "sample_and_hold", "random" },
            { "sw+", "saw_up" }, { "sw-", "saw_down" }, { "ramp_up", "saw_up" },
            { "ramp_down", "saw_down" }, { "low_pass", "lp" }, { "high_pass", "hp" },
            { "band_pass", "bp" } };

        if (value.isString())
        {
            auto text = value.toString().trim().toLowerCase().replace (" ", "_");
            // An alias applies only if its target is in this table, which lets one list serve
            // several tables. "sine" resolves for both wave tables, while "none" stays unchanged
            // for voiceModes, which has no "off", and so is not found.
            for (auto& a : alias)
                if (text == a[0] && table.contains (a[1]))
                {
                    text = a[1];
                    break;
                }
            return table.indexOf (text);
        }

        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            // The finite test comes first, so NaN and infinity drop out, and the range test
            // precedes the cast, so the conversion to int cannot overflow.
            auto d = (double) value;
            if (std::isfinite (d) && d == std::floor (d) && d >= 0.0 && d < (double) table.size())
                return (int) d;
        }

        return -1;
    }

    // Three results are needed because "false" and "not a flag" must stay apart: flagField refuses
    // 0 but writes false for -1. Numbers count only when exactly 1 or 0, and the text "1" is not a
    // flag.
    int flag (const juce::var& value)
    {
        if (value.isBool())
            return (bool) value ? 1 : -1;

        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            auto d = (double) value;
            return d == 1.0 ? 1 : (d == 0.0 ? -1 : 0);
        }

        if (value.isString())
        {
            auto t = value.toString().trim().toLowerCase();
            if (t == "on" || t == "true" || t == "yes")   return 1;
            if (t == "off" || t == "false" || t == "no")  return -1;
        }

        return 0;
    }
}

namespace synthswitch
{
    // Tries the exact field name first, then strips separators and matches the squeezed text in
    // three passes: a trailing digit, a digit after the "osc" or "lfo" prefix, and a fixed list of
    // whole words.
    juce::String fieldFor (const juce::String& name)
    {
        auto d = name.trim().toLowerCase();
        if (synthsw::fieldNames().contains (d))
            return d;

        auto s = d.removeCharacters (" _-.");

        // The digit is at the end: "LFO Wave 2" is squeezed to "lfowave2", splits into "lfowave"
        // and "2", and gives "lfo2.wave". The digit also decides between meanings: "voices 2" is
        // the unison of oscillator 2, while plain "voices" reaches the list below and means
        // polyphony.
        if (s.isNotEmpty() && juce::CharacterFunctions::isDigit (s.getLastCharacter()))
        {
            auto n = juce::String::charToString (s.getLastCharacter());
            auto t = s.dropLastCharacters (1);
            if (t == "waveshape" || t == "wave" || t == "oscwave" || t == "shape")          return "osc" + n + ".wave";
            if (t == "voices" || t == "unison" || t == "uni" || t == "oscunison")           return "osc" + n + ".unison";
            if (t == "lfowaveshape" || t == "lfowave" || t == "lfoshape")                    return "lfo" + n + ".wave";
            if (t == "lfosync")                                                             return "lfo" + n + ".sync";
            if (t == "lfobeat" || t == "lfobeats")                                          return "lfo" + n + ".beats";
        }

        // Here the digit follows the prefix: "Osc 2 Wave" becomes "osc2wave", whose fourth
        // character is the 2. The minimum lengths are those of "osc2wave" and "osc2unison", so
        // "oscwave" and "oscunison" without a number do not match.
        const auto fourth = s.length() >= 4 ? juce::String::charToString (s[3]) : juce::String();
        if (s.startsWith ("osc") && s.length() >= 8 && (s.endsWith ("wave") || s.endsWith ("waveshape")))
            return "osc" + fourth + ".wave";
        if (s.startsWith ("osc") && s.length() >= 10 && s.endsWith ("unison"))
            return "osc" + fourth + ".unison";
        if (s.startsWith ("lfo") && s.length() >= 8 && (s.endsWith ("wave") || s.endsWith ("waveshape")))
            return "lfo" + fourth + ".wave";

        // Whole-word matches on squeezed text, so the left entries contain no spaces, dots, dashes
        // or underscores. "delay" alone means the delay time; the on/off switch needs "delayon" or
        // "fxdelay".
        static const char* const named[][2] = {
            { "filtertype", "filter.type" }, { "filterslope", "filter.slope" }, { "slope", "filter.slope" },
            { "voicemode", "voice.mode" }, { "mode", "voice.mode" },
            { "voices", "voice.polyphony" }, { "polyphony", "voice.polyphony" }, { "voicepolyphony", "voice.polyphony" },
            { "ampanalog", "amp.analog" }, { "analog", "amp.analog" },
            { "distortionon", "fx.drive" }, { "driveon", "fx.drive" }, { "fxdrive", "fx.drive" }, { "fxdistortion", "fx.drive" },
            { "choruson", "fx.chorus" }, { "fxchorus", "fx.chorus" },
            { "delayon", "fx.delay" }, { "fxdelay", "fx.delay" },
            { "reverbon", "fx.reverb" }, { "fxreverb", "fx.reverb" },
            { "delay", "delay.beats" }, { "delaytime", "delay.beats" }, { "delaybeats", "delay.beats" },
            { "pitchmod", "pitch.mod" }, { "pitchmodsmooth", "pitch.mod" }, { "pitchmodulation", "pitch.mod" },
            { "smoothpitch", "pitch.mod" },
            { "voicephase", "voice.phase" }, { "phasereset", "voice.phase" }, { "phase", "voice.phase" },
            { "oscphase", "voice.phase" } };

        for (auto& n : named)
            if (s == n[0])
                return n[1];

        return {};
    }

    juce::String fxPowerFieldFor (const juce::String& paramId)
    {
        if (paramId.startsWith ("distortion"))  return "fx.drive";
        if (paramId.startsWith ("reverb"))      return "fx.reverb";
        if (paramId.startsWith ("delay"))       return "fx.delay";
        if (paramId.startsWith ("chorus"))      return "fx.chorus";
        return {};
    }

    // The pointer refers to a member of the synth, so it must not outlive it. Going through
    // fxPowerFieldFor keeps the rule for which knob belongs to which effect in one place.
    juce::CachedValue<bool>* fxPowerFor (te::FourOscPlugin& synth, const juce::String& paramId)
    {
        auto field = fxPowerFieldFor (paramId);
        if (field == "fx.drive")   return &synth.distortionOnValue;
        if (field == "fx.reverb")  return &synth.reverbOnValue;
        if (field == "fx.delay")   return &synth.delayOnValue;
        if (field == "fx.chorus")  return &synth.chorusOnValue;
        return nullptr;
    }

    // A knob id matches when it is a stem plus exactly one character, compared with case. The
    // length test keeps "tune" from matching longer ids that start with it. "fineTune2" gives 1,
    // while "tune5" matches its stem but gives -1 because 5 is outside 1 to 4.
    int oscOf (const juce::String& paramId)
    {
        for (auto* stem : { "tune", "fineTune", "level", "pulseWidth", "detune", "spread", "pan" })
        {
            juce::String st (stem);
            if (paramId.length() == st.length() + 1 && paramId.startsWith (st))
            {
                auto n = (int) paramId.getLastCharacter() - '0';
                return n >= 1 && n <= 4 ? n - 1 : -1;
            }
        }
        return -1;
    }
}

//==============================================================================
namespace synth_switches_detail
{
    // Clamps a stored integer so that the lookup yields a real word. A stored 9 reads as "noise"
    // in the six-entry oscWaves, where indexing a StringArray out of range would yield an empty
    // string.
    int heldIndex (int value, const juce::StringArray& table)
    {
        return juce::jlimit (0, table.size() - 1, value);
    }

    // Removes the digits that appear when a float is widened to double: a float 0.1 becomes
    // 0.100000001 and is reported as 0.1.
    double roundTo3 (double v)      { return std::round (v * 1000.0) / 1000.0; }

    // Bools and numeric text are refused, although a var would convert both. out is left alone for
    // those types, so callers read it only after a true result.
    bool isPlainNumber (const juce::var& v, double& out)
    {
        if (! (v.isInt() || v.isInt64() || v.isDouble()))
            return false;
        out = (double) v;
        return std::isfinite (out);
    }

    juce::String refused (const juce::String& d, const juce::var& v, const juce::String& allowed)
    {
        return d + ": " + tracktion::engine::json::toString (v, true) + " is not one of its values (" + allowed + ")";
    }

    // Picks the step at the smallest linear distance. The comparison is strict and the steps
    // ascend, so a tie keeps the lower one: 3.0 lies 1 away from both 2 and 4 and gives 2.
    float snapBeats (double v)
    {
        double best = 0.25;
        for (double c : { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 })
            if (std::abs (v - c) < std::abs (v - best))
                best = c;
        return (float) best;
    }
}

juce::var synthSwitchesVar (te::FourOscPlugin& synth)
{
    using namespace synth_switches_detail;
    // The returned var takes shared ownership of this object, so nothing here deletes it.
    // Properties keep the order in which they are set, which is why wave and unison run in
    // separate loops: that reproduces the order of fieldNames.
    auto* o = new juce::DynamicObject();
    // Limited to the four oscillators and two LFOs that have field names, and to what the engine
    // reports, so the indexing below stays within both.
    const int numOsc = juce::jmin (4, synth.getNumOscillators());
    const int numLfo = juce::jmin (2, synth.getNumLfos());

    for (int i = 0; i < numOsc; ++i)
        o->setProperty ("osc" + juce::String (i + 1) + ".wave",
                        synthsw::oscWaves[heldIndex (synth.oscParams[(size_t) i]->waveShapeValue.get(), synthsw::oscWaves)]);
    for (int i = 0; i < numOsc; ++i)
        o->setProperty ("osc" + juce::String (i + 1) + ".unison", synth.oscParams[(size_t) i]->voicesValue.get());

    o->setProperty ("filter.type", synthsw::filters[heldIndex (synth.filterTypeValue.get(), synthsw::filters)]);
    // Any stored slope other than 24 is reported as 12, so the result is one of the two values
    // synthSetSwitches accepts.
    o->setProperty ("filter.slope", synth.filterSlopeValue.get() == 24 ? 24 : 12);
    o->setProperty ("amp.analog", synth.ampAnalogValue.get());

    for (int i = 0; i < numLfo; ++i)
        o->setProperty ("lfo" + juce::String (i + 1) + ".wave",
                        synthsw::lfoWaves[heldIndex (synth.lfoParams[(size_t) i]->waveShapeValue.get(), synthsw::lfoWaves)]);
    for (int i = 0; i < numLfo; ++i)
        o->setProperty ("lfo" + juce::String (i + 1) + ".sync", synth.lfoParams[(size_t) i]->syncValue.get());
    for (int i = 0; i < numLfo; ++i)
        o->setProperty ("lfo" + juce::String (i + 1) + ".beats", roundTo3 (synth.lfoParams[(size_t) i]->beatValue.get()));

    o->setProperty ("voice.mode", synthsw::voiceModes[heldIndex (synth.voiceModeValue.get(), synthsw::voiceModes)]);
    o->setProperty ("voice.polyphony", synth.voicesValue.get());
    o->setProperty ("fx.drive", synth.distortionOnValue.get());
    o->setProperty ("fx.chorus", synth.chorusOnValue.get());
    o->setProperty ("fx.delay", synth.delayOnValue.get());
    o->setProperty ("fx.reverb", synth.reverbOnValue.get());
    o->setProperty ("delay.beats", roundTo3 (synth.delayValue.get()));
    o->setProperty ("pitch.mod", synthsw::pitchMods[synth.pitchModSmoothValue.get() ? 1 : 0]);
    o->setProperty ("voice.phase", synthsw::phases[synth.phaseResetValue.get() ? 1 : 0]);

    // The name is read straight from the state tree. "preset" is output only: passed to
    // synthSetSwitches it is refused as an unknown switch.
    auto preset = synth.state.getProperty ("vessomPresetName");
    o->setProperty ("preset", preset.isVoid() ? juce::String ("INIT") : preset.toString());
    return juce::var (o);
}

juce::String synthSetSwitches (te::FourOscPlugin& synth, const juce::var& fields,
                               juce::UndoManager* undo, juce::StringArray* changed, bool apply)
{
    using namespace synth_switches_detail;
    auto* obj = fields.getDynamicObject();

    if (obj == nullptr || obj->getProperties().isEmpty())
        return "set: { field: value, ... } required (fields: " + synthsw::fieldNames().joinIntoString (", ") + ")";

    // Accepted values are queued here rather than written at once. A bad last member therefore
    // leaves the synth untouched, even though earlier members passed.
    std::vector<std::function<void()>> writes;
    juce::StringArray accepted;

    // Each closure copies the value and refers to the synth's cached value, and all of them run
    // before this function returns. The final false sends the write through the caller's undo
    // manager instead of the one bound to the value.
    auto intWrite = [&] (juce::CachedValue<int>& cv, int v)      { writes.push_back ([&cv, v, undo] { writeSynthValue (cv, v, undo, false); }); };
    auto boolWrite = [&] (juce::CachedValue<bool>& cv, bool v)   { writes.push_back ([&cv, v, undo] { writeSynthValue (cv, v, undo, false); }); };
    auto floatWrite = [&] (juce::CachedValue<float>& cv, float v) { writes.push_back ([&cv, v, undo] { writeSynthValue (cv, v, undo, false); }); };

    auto flagField = [&] (const juce::String& d, const juce::var& v, juce::CachedValue<bool>& cv) -> juce::String
    {
        auto f = synthsw::flag (v);
        if (f == 0)
            return refused (d, v, "true|false");
        boolWrite (cv, f > 0);
        return {};
    };

    for (auto& member : obj->getProperties())
    {
        // Names are trimmed and lower-cased, then split at the first dot: "Osc1.Wave" gives c =
        // "osc1" and b = "wave". Keys that differ only in case are separate members, so both are
        // queued and the later one wins.
        const auto d = member.name.toString().trim().toLowerCase();
        const auto c = d.upToFirstOccurrenceOf (".", false, false);
        const auto b = d.fromFirstOccurrenceOf (".", false, false);
        const auto& v = member.value;
        juce::String problem;
        double number = 0.0;

        if (c.startsWith ("osc") && c.length() == 4)
        {
            // A character that is not a digit lands outside 1 to 4 and is refused by the same test
            // as osc0 or osc9, before it can index oscParams.
            const int n = (int) c.getLastCharacter() - '0';
            if (n < 1 || n > juce::jmin (4, synth.getNumOscillators()))
                return d + ": this synth has oscillators osc1..osc4";
            auto& osc = *synth.oscParams[(size_t) (n - 1)];

            if (b == "wave")
            {
                auto idx = synthsw::choice (v, synthsw::oscWaves);
                if (idx < 0)
                    return refused (d, v, synthsw::oscWaves.joinIntoString ("|"));
                intWrite (osc.waveShapeValue, idx);
            }
            else if (b == "unison")
            {
                // The range is checked before rounding, so 0.9 is refused rather than rounded up
                // to 1, and 7.6 becomes 8. The rounded result cannot leave 1 to 8.
                if (! isPlainNumber (v, number) || number < 1.0 || number > 8.0)
                    return refused (d, v, "1..8");
                intWrite (osc.voicesValue, (int) std::nearbyint (number));
            }
            else
            {
                return d + ": an oscillator has .wave and .unison (its knobs are instrument.set_param)";
            }
        }
        else if (c.startsWith ("lfo") && c.length() == 4)
        {
            const int n = (int) c.getLastCharacter() - '0';
            if (n < 1 || n > juce::jmin (2, synth.getNumLfos()))
                return d + ": this synth has lfo1 and lfo2";
            auto& lfo = *synth.lfoParams[(size_t) (n - 1)];

            if (b == "wave")
            {
                auto idx = synthsw::choice (v, synthsw::lfoWaves);
                if (idx < 0)
                    return refused (d, v, synthsw::lfoWaves.joinIntoString ("|"));
                intWrite (lfo.waveShapeValue, idx);
            }
            else if (b == "sync")
            {
                problem = flagField (d, v, lfo.syncValue);
            }
            else if (b == "beats")
            {
                if (! isPlainNumber (v, number))
                    return refused (d, v, "0.25|0.5|1|2|4|8 beats");
                // The small margins admit values that miss a limit only by float error. Anything
                // between the limits is accepted and moved to the nearest step, so 3.1 is stored
                // as 4.
                if (number < 0.249999 || number > 8.000001)
                    return refused (d, v, "0.25..8 beats, on the steps 0.25|0.5|1|2|4|8");
                floatWrite (lfo.beatValue, snapBeats (number));
            }
            else
            {
                return d + ": an LFO has .wave, .sync and .beats (rate and depth are instrument.set_param)";
            }
        }
        else if (d == "filter.type")
        {
            auto idx = synthsw::choice (v, synthsw::filters);
            if (idx < 0)
                return refused (d, v, synthsw::filters.joinIntoString ("|"));
            intWrite (synth.filterTypeValue, idx);
        }
        else if (d == "filter.slope")
        {
            if (! isPlainNumber (v, number) || (number != 12.0 && number != 24.0))
                return refused (d, v, "12|24 dB/oct");
            intWrite (synth.filterSlopeValue, (int) number);
        }
        else if (d == "voice.mode")
        {
            // Only words are accepted. choice would also take an index, so numbers are turned away
            // before it is called.
            auto idx = v.isString() ? synthsw::choice (v, synthsw::voiceModes) : -1;
            if (idx < 0)
                return refused (d, v, "poly|mono|legato");
            intWrite (synth.voiceModeValue, idx);
        }
        else if (d == "voice.polyphony")
        {
            if (! isPlainNumber (v, number) || number < 1.0 || number > 32.0)
                return refused (d, v, "1..32 voices");
            intWrite (synth.voicesValue, (int) std::nearbyint (number));
        }
        else if (d == "pitch.mod" || d == "voice.phase")
        {
            // Takes a bool or one of the two words, without aliases: for pitch.mod both true and
            // "smooth" store true. Numbers leave idx at -1 and are refused.
            const auto& table = d == "pitch.mod" ? synthsw::pitchMods : synthsw::phases;
            int idx = -1;
            if (v.isBool())
                idx = (bool) v ? 1 : 0;
            else if (v.isString())
                idx = table.indexOf (v.toString().trim().toLowerCase());
            if (idx < 0)
                return refused (d, v, table.joinIntoString ("|"));
            boolWrite (d == "pitch.mod" ? synth.pitchModSmoothValue : synth.phaseResetValue, idx == 1);
        }
        else if (d == "delay.beats")
        {
            if (! samplepacks::isNumber (v, number) || number < 0.249999 || number > 4.000001)
                return refused (d, v, "0.25..4 beats, in quarters");
            // Rounds to quarter beats: 1.3 * 4 is 5.2, which rounds to 5 and gives 1.25. The clamp
            // holds the result to the stated limits.
            floatWrite (synth.delayValue, (float) juce::jlimit (0.25, 4.0, std::nearbyint (number * 4.0) / 4.0));
        }
        else if (d == "amp.analog")
        {
            problem = flagField (d, v, synth.ampAnalogValue);
        }
        else if (c == "fx")
        {
            if (b == "drive")        problem = flagField (d, v, synth.distortionOnValue);
            else if (b == "chorus")  problem = flagField (d, v, synth.chorusOnValue);
            else if (b == "delay")   problem = flagField (d, v, synth.delayOnValue);
            else if (b == "reverb")  problem = flagField (d, v, synth.reverbOnValue);
            else                     return d + ": the FX switches are fx.drive, fx.chorus, fx.delay, fx.reverb";
        }
        else
        {
            return "no synth switch '" + d + "' (fields: " + synthsw::fieldNames().joinIntoString (", ")
                     + "; a KNOB is instrument.set_param)";
        }

        // flagField hands its message back through problem, whereas the other branches return
        // directly. Leaving here keeps the field out of accepted.
        if (problem.isNotEmpty())
            return problem;

        accepted.add (d);
    }

    // With apply false the call is a dry run: it gives the same messages and the same list of
    // names, but no write.
    if (apply)
        for (auto& w : writes)
            w();

    // Appends without clearing, so a caller can collect over several calls. A field is listed even
    // if its value was already held, because writeSynthValue skips such a write without reporting
    // it.
    if (changed != nullptr)
        changed->addArray (accepted);

    return {};
}
}
