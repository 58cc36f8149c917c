/*
 * Checks the synth's patch functions: reading a synth as switches, knobs and routes, writing such
 * a patch back, resetting to INIT and hashing the result. Tests that need a synth build a
 * SynthRig, then send it JSON through synthApplyPatch or call the switch and route functions
 * directly. The patch hash is the measure of whether the sound changed, so tests take it before a
 * step and compare it afterwards. A patch or switch write answers with a message when it refuses,
 * and with an empty string when it succeeds.
 */
#include "daw/content/SamplePacks.h"
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/SynthSwitches.h"

#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace synth_patch_test
{
    namespace te = tracktion::engine;

    // JSON::parse gives a void var for text it cannot read, so a slip in a test's JSON reaches the
    // function under test as an empty value and not as a parse error.
    juce::var parsed (const char* json)
    {
        return juce::JSON::parse (juce::String (json));
    }

    /** An edit with one track carrying a synth made the way every caller makes one. */
    struct SynthRig
    {
        SynthRig()
            : engine ("QuorvelSynthPatchTests"),
              edit (render_graph_test::makeEdit (engine, 1))
        {
            // A null result is not inserted, and casting a null pointer leaves synth null as well.
            plugin = dawsession::newSynth (*edit);
            if (plugin != nullptr)
                te::getAudioTracks (*edit)[0]->pluginList.insertPlugin (plugin, 0);
            synth = dynamic_cast<te::FourOscPlugin*> (plugin.get());
        }

        // Dereferences without a check, so the constructor must have found a synth.
        te::FourOscPlugin& s()     { return *synth; }

        // Returns the refusal's text, or an empty string on success. The edit's undo manager goes
        // along, so a test can take the write back, and changed, when given, collects the ids that
        // were written.
        juce::String apply (const char* json, dawsession::SynthPatchWrite options = {},
                            juce::StringArray* changed = nullptr)
        {
            return dawsession::synthApplyPatch (*synth, parsed (json), &edit->getUndoManager(), options, changed);
        }

        // Writes each route as source>target=depth in the order listed, so comparing two of these
        // arrays covers the order as well as the content.
        juce::StringArray routeTexts()
        {
            juce::StringArray out;
            for (auto& r : dawsession::synthModRoutes (*synth))
                out.add (r.source + ">" + r.target + "=" + juce::String (r.depth));
            return out;
        }

        // The order of these members matters: the edit is built on the engine, so the engine comes
        // first and is destroyed last, while the plugin reference, declared after both, is
        // released before them.
        te::Engine engine;
        std::unique_ptr<te::Edit> edit;
        te::Plugin::Ptr plugin;
        // Points at the object that plugin keeps alive and does not own it.
        te::FourOscPlugin* synth = nullptr;
    };
}

using namespace synth_patch_test;

class DawSynthPatch : public qtest::TempHomeTest {};

TEST_F (DawSynthPatch, NewSynthIsInitAndStampedInit)
{
    SynthRig rig;
    ASSERT_NE (rig.synth, nullptr);
    auto& s = rig.s();

    auto patch = dawsession::synthPatchVar (s);
    EXPECT_EQ (patch["set"]["osc1.wave"].toString(), "saw");
    for (auto* f : { "osc2.wave", "osc3.wave", "osc4.wave" })
        EXPECT_EQ (patch["set"][f].toString(), "off") << f;
    EXPECT_EQ (patch["set"]["filter.type"].toString(), "lp");
    // These counts pin the shape of a patch. A switch or knob added to it changes them, and can
    // change the hash of a sound that is otherwise the same.
    EXPECT_EQ (patch["set"].getDynamicObject()->getProperties().size(), 26);
    EXPECT_EQ (patch["knobs"].getDynamicObject()->getProperties().size(), 68);

    auto* routes = patch["routes"].getArray();
    ASSERT_NE (routes, nullptr);
    ASSERT_EQ (routes->size(), 10);
    EXPECT_EQ (routes->getFirst()["source"].toString() + ">" + routes->getFirst()["target"].toString(), "lfo1>fineTune1");
    EXPECT_EQ (routes->getLast()["source"].toString() + ">" + routes->getLast()["target"].toString(), "cc74>filterFreq");
    EXPECT_EQ ((double) routes->getFirst()["depth"], 0.15);

    EXPECT_EQ (s.state["vessomPresetName"].toString(), "INIT");
    EXPECT_EQ (s.state["vessomPresetRef"].toString(), "factory:INIT");
    // The hash stamped at creation equals that of the current sound, and accordingly no edit is
    // reported.
    EXPECT_EQ (s.state["vessomPresetHash"].toString(), dawsession::synthPatchHash (s));
    EXPECT_FALSE (dawsession::synthPatchEdited (s));

    auto cutoff = s.getKnob ("filterFreq");
    // The synchronous notification has the change take effect before the next line asks about it.
    cutoff->setParameter (80.0f, juce::sendNotificationSync);
    EXPECT_TRUE (dawsession::synthPatchEdited (s));
    // Being edited is a comparison and not a flag that sticks: with the cutoff back at its INIT
    // value the patch counts as unedited again.
    cutoff->setParameter (te::constants::fourOscFilterFreqTop, juce::sendNotificationSync);
    EXPECT_FALSE (dawsession::synthPatchEdited (s));
}

TEST_F (DawSynthPatch, ResetRemovesForeignRoutesAndIsIdempotent)
{
    SynthRig rig;
    auto& s = rig.s();
    const auto initRoutes = rig.routeTexts();
    const auto initHash = dawsession::synthPatchHash (s);

    // One change of each kind, a route that INIT does not have, a knob and two switches, so the
    // reset has to take back all three.
    ASSERT_TRUE (dawsession::synthSetModulation (s, "env1", s.getKnob ("pan2"), 0.5f, true));
    s.getKnob ("tune1")->setParameter (7.0f, juce::sendNotificationSync);
    ASSERT_EQ (dawsession::synthSetSwitches (s, parsed (R"({"fx.reverb":true,"osc3.wave":"tri"})"), nullptr, nullptr, true), "");
    EXPECT_NE (dawsession::synthPatchHash (s), initHash);

    dawsession::synthResetToInit (s);
    EXPECT_FALSE (dawsession::synthHasModulation (s, "env1", s.getKnob ("pan2")));
    EXPECT_EQ (rig.routeTexts(), initRoutes);
    const auto once = dawsession::synthPatchHash (s);
    // The second reset starts from a sound that is already INIT and must leave the hash alone; a
    // reset that piled up routes would show here.
    dawsession::synthResetToInit (s);
    EXPECT_EQ (dawsession::synthPatchHash (s), once);
    EXPECT_EQ (once, initHash);
}

TEST_F (DawSynthPatch, CreationStateHoldsItsPropertiesAndRoutesInOrder)
{
    auto v = dawsession::defaultSynthState();
    EXPECT_EQ (v.getType().toString(), "PLUGIN");
    const char* names[] = { "type", "ccRest", "filterType", "filterFreq", "bendSemitones", "lfoDepth1", "lfoRate1", "masterLevel" };
    ASSERT_EQ (v.getNumProperties(), 8);
    // Compared by index, so the order of the properties is part of the check and not only their
    // presence.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (v.getPropertyName (i).toString(), names[i]);
    EXPECT_EQ (v["type"].toString(), "4osc");
    EXPECT_EQ ((double) v["masterLevel"], (double) dawsession::newSynthLevelDb) << "a new synth stores its level";
    // The long decimal is a float value written out in full, which is why an exact comparison as
    // double can hold.
    EXPECT_EQ ((double) v["filterFreq"], 135.07623291015625);

    auto mm = v.getChildWithName ("MODMATRIX");
    ASSERT_EQ (mm.getNumChildren(), 10);
    for (auto item : mm)
        EXPECT_EQ (item.getType().toString(), "MODMATRIXITEM");
    // The stored order is not the listed one: here the cutoff route comes first and an LFO route
    // last, while the route list of a new synth starts with lfo1 and ends with cc74.
    EXPECT_EQ (mm.getChild (0)["modParam"].toString() + mm.getChild (0)["modItem"].toString(), "filterFreqcc74");
    EXPECT_EQ (mm.getChild (9)["modParam"].toString() + mm.getChild (9)["modItem"].toString(), "fineTune4lfo1");
    EXPECT_EQ ((double) mm.getChild (9)["modDepth"], 0.15);
}

TEST_F (DawSynthPatch, RefusalsLeaveTheSoundAsItWas)
{
    SynthRig rig;
    auto& s = rig.s();
    const auto knobIds = dawsession::synthKnobIds (s);
    ASSERT_EQ (knobIds.size(), 68);

    // Each row pairs a patch with the complete message it must return. Some mix good entries with
    // a bad one: tune1 set to 2 next to a voice.mode of "nope" must leave tune1 as it was, so a
    // refusal covers the whole patch and not just the entry at fault.
    const std::pair<const char*, juce::String> cases[] = {
        { R"({"knobs":{"Mix":0.5}})", "'Mix' names 3 knobs - pass one's id" },
        { R"({"set":{"lfo1.wave":"sawtooth"}})", "lfo1.wave: \"sawtooth\" is not one of its values (off|sin|tri|saw_up|saw_down|sqr|random)" },
        { R"({"set":{"osc5.wave":"saw"}})", "osc5.wave: this synth has oscillators osc1..osc4" },
        { R"({})", "nothing to set: give set, knobs or routes" },
        { R"({"preset":"X"})", "a patch has set, knobs and routes - not 'preset'" },
        { R"({"set":{"voice.mode":2}})", "voice.mode: 2 is not one of its values (poly|mono|legato)" },
        { R"({"set":{"lfo2.beats":9}})", "lfo2.beats: 9 is not one of its values (0.25..8 beats, on the steps 0.25|0.5|1|2|4|8)" },
        { R"({"set":{"delay.beats":"1"}})", "delay.beats: \"1\" is not one of its values (0.25..4 beats, in quarters)" },
        { R"({"set":{"pitch.mod":1}})", "pitch.mod: 1 is not one of its values (stepped|smooth)" },
        { R"({"set":{"fx.drive":"yes","fx.bogus":1}})", "fx.bogus: the FX switches are fx.drive, fx.chorus, fx.delay, fx.reverb" },
        { R"({"routes":[{"source":"bogus","target":"filterFreq","depth":0.5}]})",
          "no modulation source 'bogus' (lfo1, lfo2, env1, env2, midiVelocity, midiNote, mpePressure, mpeTimbre, cc<n>)" },
        { R"({"knobs":{}})", "knobs: { id: value, ... } (ids: " + knobIds.joinIntoString (", ") + ")" },
        { R"({"knobs":{"tune1":2},"set":{"osc1.wave":"saw","filter.type":"lp","voice.mode":"nope"}})",
          "voice.mode: \"nope\" is not one of its values (poly|mono|legato)" },
        { R"({"knobs":{"tune1":99}})", "tune1: 99 is outside -36..36" },
    };

    // Taken once before the loop, so a trace left by one refusal fails its own row and is not
    // accepted as the starting point of the next.
    const auto before = dawsession::synthPatchHash (s);
    for (auto& [json, message] : cases)
    {
        EXPECT_EQ (rig.apply (json), message) << json;
        EXPECT_EQ (dawsession::synthPatchHash (s), before) << json;
    }
    // The row with fx.bogus also asked for fx.drive in the same set, and that switch must still be
    // off.
    EXPECT_FALSE (s.distortionOnValue.get());
    EXPECT_TRUE (knobIds.joinIntoString (",").startsWith ("tune1,fineTune1,level1"));
    EXPECT_TRUE (knobIds.joinIntoString (",").endsWith ("chorusMix,legato,masterLevel"));
}

TEST_F (DawSynthPatch, SwitchWritesTakeAliasesAndSnapToTheirSteps)
{
    SynthRig rig;
    auto& s = rig.s();

    // The value is read through a function because the table is built before any write; calling
    // read after the write gives the new state, with ints and bools converted to double.
    struct Case { const char* json; std::function<double()> read; double expected; };
    // Halfway values fall differently by field. For lfo2.beats, 3 lies between the steps 2 and 4
    // and takes the lower, as 0.375 does between 0.25 and 0.5. For osc1.unison the even neighbour
    // wins, so 2.5 becomes 2 and 3.5 becomes 4. The delay goes to the nearest quarter: 1.1 to 1
    // and 2.4 to 2.5.
    const Case cases[] = {
        { R"({"osc1.wave":"Sawtooth"})", [&] { return s.oscParams[0]->waveShapeValue.get(); }, 3 },
        { R"({"OSC2.Wave":"Square"})", [&] { return s.oscParams[1]->waveShapeValue.get(); }, 2 },
        { R"({"filter.type":"Low Pass"})", [&] { return s.filterTypeValue.get(); }, 1 },
        { R"({"filter.type":2})", [&] { return s.filterTypeValue.get(); }, 2 },
        { R"({"voice.mode":"mono"})", [&] { return s.voiceModeValue.get(); }, 0 },
        { R"({"voice.mode":"poly"})", [&] { return s.voiceModeValue.get(); }, 2 },
        { R"({"lfo2.beats":3})", [&] { return s.lfoParams[1]->beatValue.get(); }, 2 },
        { R"({"lfo2.beats":0.375})", [&] { return s.lfoParams[1]->beatValue.get(); }, 0.25 },
        { R"({"lfo1.wave":"s&h"})", [&] { return s.lfoParams[0]->waveShapeValue.get(); }, 6 },
        { R"({"delay.beats":1.1})", [&] { return s.delayValue.get(); }, 1 },
        { R"({"delay.beats":2.4})", [&] { return s.delayValue.get(); }, 2.5 },
        { R"({"osc1.unison":2.5})", [&] { return s.oscParams[0]->voicesValue.get(); }, 2 },
        { R"({"osc1.unison":3.5})", [&] { return s.oscParams[0]->voicesValue.get(); }, 4 },
        { R"({"pitch.mod":true})", [&] { return s.pitchModSmoothValue.get(); }, 1 },
        { R"({"voice.phase":"reset"})", [&] { return s.phaseResetValue.get(); }, 1 },
        { R"({"fx.chorus":"on"})", [&] { return s.chorusOnValue.get(); }, 1 },
        { R"({"filter.slope":24})", [&] { return s.filterSlopeValue.get(); }, 24 },
        { R"({"voice.polyphony":8})", [&] { return s.voicesValue.get(); }, 8 },
    };

    for (auto& c : cases)
    {
        juce::StringArray changed;
        EXPECT_EQ (dawsession::synthSetSwitches (s, parsed (c.json), nullptr, &changed, true), "") << c.json;
        EXPECT_DOUBLE_EQ (c.read(), c.expected) << c.json;
        // The first row writes a saw to an oscillator that is already one and must still report
        // one entry, so changed names the fields written and not only those whose value differs.
        EXPECT_EQ (changed.size(), 1) << c.json;
    }

    // Reads what the loop left behind: the square comes from the second row and smooth from
    // writing true to pitch.mod. The preset's name stays INIT, as switch writes do not rename it.
    auto read = dawsession::synthSwitchesVar (s);
    EXPECT_EQ (read["osc2.wave"].toString(), "sqr");
    EXPECT_EQ (read["pitch.mod"].toString(), "smooth");
    EXPECT_EQ (read["preset"].toString(), "INIT");
    // Set directly on the value, without the name lookup; a wave number of 7 still reads back as
    // noise.
    s.oscParams[2]->waveShapeValue = 7;
    EXPECT_EQ (dawsession::synthSwitchesVar (s)["osc3.wave"].toString(), "noise");
}

TEST_F (DawSynthPatch, PatchWritesKnobsRoutesAndSwitchesUnderOneUndo)
{
    SynthRig rig;
    auto& s = rig.s();
    const auto before = dawsession::synthPatchHash (s);

    juce::StringArray changed;
    auto& um = rig.edit->getUndoManager();
    // The transaction opened here gathers the knob, route and switch writes, so the single undo
    // below takes them all back.
    um.beginNewTransaction ("set synth patch");
    // The write is strict by default, yet a resonance of 100.00005 and a depth of 1.00005 pass and
    // are held to 100 and 1. So tiny an overshoot is forgiven, while a tune1 of 99 is refused. A
    // tune2 of 12.4 is rounded to a whole 12.
    ASSERT_EQ (rig.apply (R"({"set":{"fx.delay":true,"osc2.wave":"tri"},"knobs":{"level":-6,"tune2":12.4,"filterResonance":100.00005},
                             "routes":[{"source":"Mod Wheel","target":"filter_cutoff","depth":1.00005}]})", {}, &changed), "");
    // Knobs are named before switches, although set comes first in the JSON, and the alias "level"
    // appears under its real id. The route is not listed.
    EXPECT_EQ (changed.joinIntoString (","), "masterLevel,tune2,filterResonance,fx.delay,osc2.wave");
    EXPECT_FLOAT_EQ (s.getKnob ("masterLevel")->getCurrentBaseValue(), -6.0f);
    EXPECT_FLOAT_EQ (s.getKnob ("tune2")->getCurrentBaseValue(), 12.0f);
    EXPECT_FLOAT_EQ (s.getKnob ("filterResonance")->getCurrentBaseValue(), 100.0f);
    // The eight fixed sources take indices 0 to 7 and the controllers follow from 8, so 8 + 1 is
    // controller 1, the mod wheel.
    EXPECT_FLOAT_EQ (s.getModulationDepth (8 + 1, s.getKnob ("filterFreq").get()), 1.0f);
    EXPECT_TRUE (s.delayOnValue.get());
    EXPECT_NE (dawsession::synthPatchHash (s), before);

    um.beginNewTransaction();
    um.undo();
    EXPECT_EQ (dawsession::synthPatchHash (s), before);
    EXPECT_FALSE (s.delayOnValue.get());

    // A dry run changes nothing.
    dawsession::SynthPatchWrite dry;
    dry.apply = false;
    // The empty answer means that the patch was checked and accepted, though nothing was written.
    EXPECT_EQ (rig.apply (R"({"knobs":{"tune1":5},"set":{"fx.drive":true},"routes":[{"source":"env1","target":"pan1","depth":0.3}]})", dry), "");
    EXPECT_EQ (dawsession::synthPatchHash (s), before);

    // Lenient: held to the range, unknown knobs listed.
    juce::StringArray unknown;
    dawsession::SynthPatchWrite lenient;
    lenient.strict = false;
    lenient.unknownKnobs = &unknown;
    // A sustain of 5000 is held to 100 and not refused. With its spaces trimmed " wobble " is the
    // same name as "wobble", so the unknown knob is listed once.
    EXPECT_EQ (rig.apply (R"({"knobs":{"ampSustain":5000," wobble ":1,"wobble":2}})", lenient), "");
    EXPECT_FLOAT_EQ (s.getKnob ("ampSustain")->getCurrentBaseValue(), 100.0f);
    EXPECT_EQ (unknown.joinIntoString (","), "wobble");

    // Reset with an empty route list leaves no route; without routes keeps the INIT ones.
    dawsession::SynthPatchWrite reset;
    reset.reset = true;
    EXPECT_EQ (rig.apply (R"({"routes":[]})", reset), "");
    EXPECT_TRUE (dawsession::synthModRoutes (s).empty());
    // Without a reset an empty patch is refused as having nothing to set; here the reset alone is
    // enough to do.
    EXPECT_EQ (rig.apply (R"({})", reset), "");
    EXPECT_EQ (dawsession::synthModRoutes (s).size(), 10u);
    // The lenient write above left the sustain at 100, so 80 shows that a reset also covers knobs
    // the patch does not mention.
    EXPECT_FLOAT_EQ (s.getKnob ("ampSustain")->getCurrentBaseValue(), 80.0f);
}

TEST_F (DawSynthPatch, HashLeavesOutVoiceOptionsAtTheirOffValues)
{
    // Two separate synths, so that equal hashes show the result depends on the sound and not on
    // the instance.
    SynthRig a, b;
    const auto text = juce::JSON::toString (dawsession::synthPatchVar (a.s()), true, 15);
    // The readable patch does carry the option at its off value; only the hash leaves it out.
    EXPECT_TRUE (text.contains ("\"pitch.mod\""));

    const auto stepped = dawsession::synthPatchHash (a.s());
    EXPECT_EQ (stepped, dawsession::synthPatchHash (b.s()));

    // The hash is of the patch without the two off values.
    auto patch = dawsession::synthPatchVar (a.s());
    // The var refers to a shared object, so removing a property here changes the text made from
    // patch below.
    patch["set"].getDynamicObject()->removeProperty ("pitch.mod");
    patch["set"].getDynamicObject()->removeProperty ("voice.phase");
    // Spells out the form of the hash: one line of JSON with up to 15 decimals, its hashCode64
    // written as hex. Any change to this form means that a hash stored earlier in vessomPresetHash
    // no longer matches an unchanged sound.
    EXPECT_EQ (stepped, juce::String::toHexString ((juce::int64) juce::JSON::toString (patch, true, 15).hashCode64()));

    ASSERT_EQ (dawsession::synthSetSwitches (a.s(), parsed (R"({"pitch.mod":"smooth"})"), nullptr, nullptr, true), "");
    EXPECT_NE (dawsession::synthPatchHash (a.s()), stepped);
    // Writing the off value explicitly must give the same hash as never having touched the option.
    ASSERT_EQ (dawsession::synthSetSwitches (a.s(), parsed (R"({"pitch.mod":"stepped"})"), nullptr, nullptr, true), "");
    EXPECT_EQ (dawsession::synthPatchHash (a.s()), stepped);

    // Differences below the fourth decimal do not count.
    a.s().getKnob ("pan3")->setParameter (0.00002f, juce::sendNotificationSync);
    // A pan of 0.00002 rounds to 0 at four decimals, so the hash is that of the untouched patch.
    EXPECT_EQ (dawsession::synthPatchHash (a.s()), stepped);
}

TEST_F (DawSynthPatch, SwitchNamesFlagsAndNumbers)
{
    // Case, spaces and separators do not matter, and a number picks the oscillator or LFO wherever
    // it stands, so "Wave 2" is osc2.wave. Plain "voices" means the polyphony, while "voices3" is
    // the unison of oscillator 3. A name that belongs to a knob, such as "cutoff", gives an empty
    // string.
    const std::pair<const char*, const char*> spellings[] = {
        { "Wave 2", "osc2.wave" }, { "voices", "voice.polyphony" }, { "voices3", "osc3.unison" },
        { "LFO sync 1", "lfo1.sync" }, { "osc2wave", "osc2.wave" }, { "OSC1.Wave", "osc1.wave" },
        { "Filter_Type", "filter.type" }, { "delay time", "delay.beats" }, { "lfo2waveshape", "lfo2.wave" },
        { "phase reset", "voice.phase" }, { "fx distortion", "fx.drive" }, { "cutoff", "" } };
    for (auto& [in, out] : spellings)
        EXPECT_EQ (dawsession::synthswitch::fieldFor (in), out) << in;

    // The result counts from zero, with -1 for no oscillator: "level3" gives 2. There is no fifth
    // oscillator, and "level33" must not be read as a 3 with something after it.
    EXPECT_EQ (dawsession::synthswitch::oscOf ("level3"), 2);
    EXPECT_EQ (dawsession::synthswitch::oscOf ("tune1"), 0);
    EXPECT_EQ (dawsession::synthswitch::oscOf ("level5"), -1);
    EXPECT_EQ (dawsession::synthswitch::oscOf ("level33"), -1);
    // The lookup goes from an effect's knob to the switch that powers it; the effect's bare name
    // is not such a knob and gives an empty string.
    EXPECT_EQ (dawsession::synthswitch::fxPowerFieldFor ("reverbMix"), "fx.reverb");
    EXPECT_EQ (dawsession::synthswitch::fxPowerFieldFor ("Reverb"), "");

    // There are three answers: 1 for on, -1 for off and 0 for something that is not a flag. The
    // number 2 belongs to the last group and does not count as true.
    const std::pair<juce::var, int> flags[] = {
        { "On", 1 }, { true, 1 }, { 1, 1 }, { "no", -1 }, { false, -1 }, { 0, -1 }, { "maybe", 0 }, { 2, 0 } };
    for (auto& [v, f] : flags)
        EXPECT_EQ (dawsession::synthsw::flag (v), f) << v.toString();

    // The -7 shows whether out was touched. A string is refused without writing to it, but
    // infinity is refused after being stored there, so a caller must go by the returned bool and
    // not by out.
    double out = -7.0;
    EXPECT_FALSE (samplepacks::isNumber ("1", out));
    EXPECT_EQ (out, -7.0);
    EXPECT_TRUE (samplepacks::isNumber (juce::var ((juce::int64) 3), out));
    EXPECT_EQ (out, 3.0);
    EXPECT_FALSE (samplepacks::isNumber (std::numeric_limits<double>::infinity(), out));
    EXPECT_TRUE (std::isinf (out));
}

TEST_F (DawSynthPatch, RouteSpellingsNamesAndWriters)
{
    SynthRig rig;
    auto& s = rig.s();

    // A controller number past the end of the range is held to it, so "cc300" gives cc127. Text
    // that matches no source gives an empty id, as "CC5" and the empty string do.
    const std::pair<const char*, const char*> sources[] = {
        { "mod_wheel", "cc1" }, { "Mod Wheel", "cc1" }, { "MODWHEEL", "cc1" }, { "CC#74", "cc74" },
        { "cc74", "cc74" }, { "cc300", "cc127" }, { "CC5", "" }, { "velocity", "midiVelocity" },
        { "Envelope 1", "env1" }, { "lfo2", "lfo2" }, { "CC 20", "cc20" }, { "", "" } };
    for (auto& [in, out] : sources)
        EXPECT_EQ (dawsession::synthModSourceId (s, in), out) << in;

    for (auto* t : { "filter_cutoff", "FILTER CUTOFF", "FilterFreq" })
    {
        auto p = dawsession::synthModTarget (s, t);
        ASSERT_NE (p, nullptr) << t;
        EXPECT_EQ (p->paramID, "filterFreq");
    }
    for (auto* t : { "Tune 1", "osc_1_tune" })
    {
        auto p = dawsession::synthModTarget (s, t);
        ASSERT_NE (p, nullptr) << t;
        EXPECT_EQ (p->paramID, "tune1");
    }
    // The master level is a knob but not a modulation target, so the lookup gives null and the
    // writer below refuses it too.
    EXPECT_EQ (dawsession::synthModTarget (s, "masterLevel"), nullptr);

    const std::pair<const char*, const char*> names[] = {
        { "pulseWidth3", "OSC 3 PW" }, { "lfoDepth2", "LFO 2 DEPTH" }, { "modSustain1", "MOD ENV 1 S" },
        { "masterLevel", "MASTERLEVEL" }, { "filterFreq", "FILTER CUTOFF" } };
    // Numbered ids get a readable name with their number inside it, whereas masterLevel comes back
    // merely in capitals.
    for (auto& [id, name] : names)
        EXPECT_EQ (dawsession::synthModTargetName (id), name) << id;
    EXPECT_EQ (dawsession::synthModSourceName ("cc20"), "CC 20");
    EXPECT_EQ (dawsession::synthModSourceName ("cc74"), "CC 74 CUTOFF");

    auto pan1 = s.getKnob ("pan1");
    ASSERT_TRUE (dawsession::synthSetModulation (s, "env2", pan1, 1.7f, true));
    // The depth of 1.7 is held to 1. Index 3 is env2, counting lfo1 as 0.
    EXPECT_FLOAT_EQ (s.getModulationDepth (3, pan1.get()), 1.0f);

    // Taken after the env2 route was added, so the comparison covers only the two refused writes.
    const auto routesBefore = rig.routeTexts();
    EXPECT_FALSE (dawsession::synthSetModulation (s, "lfo1", s.getKnob ("masterLevel"), 0.5f, true));
    // The writer does not clamp a controller number: cc200 is refused here, while the name lookup
    // turns "cc300" into cc127.
    EXPECT_FALSE (dawsession::synthSetModulation (s, "cc200", pan1, 0.5f, true));
    EXPECT_FALSE (dawsession::synthHasModulation (s, "lfo1", s.getKnob ("masterLevel")));
    EXPECT_EQ (rig.routeTexts(), routesBefore);

    ASSERT_TRUE (dawsession::synthSetModulation (s, "lfo2", pan1, 0.1500001f, true));
    auto listed = dawsession::synthModRoutesVar (s);
    // Without this flag the checks inside the loop would pass unnoticed if the route were not
    // listed at all.
    bool found = false;
    for (auto& r : *listed.getArray())
        if (r["source"] == "lfo2" && r["target"] == "pan1")
        {
            found = true;
            // The list rounds the depth, so 0.1500001 comes back as 0.15 and can be compared
            // exactly.
            EXPECT_EQ ((double) r["depth"], 0.15);
            EXPECT_EQ (r["source_name"].toString(), "LFO 2");
            EXPECT_EQ (r["target_name"].toString(), "OSC 1 PAN");
        }
    EXPECT_TRUE (found);

    ASSERT_TRUE (dawsession::synthSetModulation (s, "cc11", s.getKnob ("fineTune1"), 0.5f, false));
    const auto texts = rig.routeTexts();
    // Both routes feed the same knob, and the LFO is listed ahead of the controller.
    EXPECT_LT (texts.indexOf ("lfo1>fineTune1=0.15"), texts.indexOf ("cc11>fineTune1=0.5"));

    ASSERT_TRUE (dawsession::synthClearModulation (s, "env2", pan1, true));
    EXPECT_FALSE (dawsession::synthHasModulation (s, "env2", pan1));
}
