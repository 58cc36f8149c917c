// The instrument commands on a headless session: choosing a built-in instrument, one knob
// or switch, a whole synth patch, one modulation route and a sample instrument, with their
// exact refusals and one undo step each.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/SynthSwitches.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

namespace core_instrument_commands_tests
{
    using core_instrument_support::InstrumentSessionTest;
    namespace te = tracktion::engine;

    // Shared base for the tests below. They work on the MIDI track `keys` and on an audio track
    // named Bass, which serves for the refusals. Commands go in as a name plus a JSON text, and a
    // test then checks the reply as well as the state of the edit, since a reply alone would not
    // prove that anything was written.
    class CoreInstrumentCommands : public InstrumentSessionTest
    {
    protected:
        // Relies on track.set_instrument choosing the synth when no instrument is named. The undo
        // history is cleared last, so that undoName and canUndo in a test speak only of that
        // test's own commands and not of this setup. EXPECT_NE stands here because gtest's ASSERT
        // macros return without a value and cannot be used in a function that returns a reference.
        te::FourOscPlugin& synthOnKeys()
        {
            runOk ("track.set_instrument", R"({"track": "Keys"})");
            auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys));
            EXPECT_NE (synth, nullptr);
            edit().getUndoManager().clearUndoHistory();
            return *synth;
        }
    };

    TEST_F (CoreInstrumentCommands, SetInstrumentPutsTheBuiltInInstrumentOnAMidiTrack)
    {
        // With no "instrument" argument the command falls back to the synth, and the reply names
        // it by its type, "4osc", not by the argument word "synth".
        EXPECT_EQ (runOk ("track.set_instrument", R"({"track": "Keys"})")["instrument"].toString(), "4osc");

        // The spaces and the capital letter are deliberate: the instrument word has to match after
        // trimming and without regard to case.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "  Drums ", "kit": "gm"})");
        auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*keys));
        ASSERT_NE (kit, nullptr);
        EXPECT_EQ (kit->getNumSounds(), 14);
        EXPECT_EQ (undoName(), "set instrument");

        // The history was not cleared after the first command, so its step still lies below. A
        // single undo must take back just the swap to drums and leave the synth from the first
        // step in place.
        edit().getUndoManager().undo();
        EXPECT_NE (dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys)), nullptr) << "undo brings the synth back";

        // A kit word other than "gm" can go through without a refusal: "808" gives a sampler with
        // no sounds. The pointer is fetched again because the undo took the earlier kit off the
        // track.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "808"})");
        kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*keys));
        ASSERT_NE (kit, nullptr);
        EXPECT_EQ (kit->getNumSounds(), 0);

        // Three refusals with their full texts: an unknown instrument word, a track of the wrong
        // kind and a track name that does not exist. Changing a word in one of these messages
        // means changing it here too.
        EXPECT_EQ (errorOf (run ("track.set_instrument", R"({"track": "Keys", "instrument": "organ"})")),
                   "\"organ\" is not a built-in instrument: track.set_instrument takes \"synth\" (the 4OSC), \"drums\" or "
                   "\"sampler\". A hosted instrument (one of available_plugins) goes on with plugin.add {track, name}");
        // The bytes \xe2\x80\x94 are a long dash in UTF-8. juce::String's plain char pointer
        // constructor expects ASCII, so the text has to go through fromUTF8 to compare equal.
        EXPECT_EQ (errorOf (run ("track.set_instrument", R"({"track": "Bass"})")),
                   juce::String::fromUTF8 ("Bass is an audio track \xe2\x80\x94 an instrument goes on a MIDI track (track.add_midi / "
                                           "Ctrl+Shift+T); drop it in the empty space below the tracks for a new one"));
        EXPECT_EQ (errorOf (run ("track.set_instrument", R"({"track": "Nobody"})")), "no track Nobody");
    }

    TEST_F (CoreInstrumentCommands, TheStockKitSoundsOnTheTrackItWasAskedFor)
    {
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "gm"})");
        // Note 36 starts at time 0, so the hit falls in the first half of the 24000 rendered
        // samples, which is the stretch measured below.
        notesOn (*keys, { { 36, 0.0 } });
        const auto withKit = renderEdit (24000);
        EXPECT_GT (withKit.getMagnitude (0, 0, 12000), 0.05f) << "the kick sounds";

        // Leaving out "kit" gives an empty kit. The note from above is still on the track, so the
        // silence comes from the missing sound and not from a missing note. Here the whole render
        // is measured, because a late sound would be wrong as well.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
        EXPECT_LT (renderEdit (24000).getMagnitude (0, 0, 24000), 1.0e-6f) << "an empty kit is silent";
    }

    TEST_F (CoreInstrumentCommands, SetParamFindsAKnobByIdOrByOneName)
    {
        auto& synth = synthOnKeys();

        // A display name may stand for an id only while it fits one knob. "Mix" fits three, so
        // nothing is picked and the message lists the ids to choose from.
        EXPECT_EQ (errorOf (run ("instrument.set_param", R"({"track": "Keys", "param": "Mix", "value": 0.5})")),
                   juce::String::fromUTF8 ("'Mix' names 3 knobs on this instrument (reverbMix, delayMix, chorusMix) \xe2\x80\x94 pass one of those ids"));

        // 60 lies inside the range, so the reply has no "applied", which appears further down when
        // the value had to be changed. The reading follows from equal temperament: 440 * 2^((60 -
        // 69) / 12) = 261.6 Hz.
        auto reply = runOk ("instrument.set_param", R"({"track": "Keys", "param": "filterFreq", "value": 60})");
        EXPECT_FALSE (reply.hasProperty ("applied"));
        EXPECT_EQ (reply["unit"].toString(), "note") << "the cut-off counts in note numbers";
        EXPECT_EQ (reply["reads"].toString(), "261.6 Hz") << "and reads as the synth shows it";
        EXPECT_EQ (reply["range"].size(), 2);
        EXPECT_EQ (undoName(), "set instrument param");

        // One call tests two things: an id in the wrong case, and a value far above the range. 1e6
        // is not refused but pulled down to the upper bound, and "applied" then tells the caller
        // what was really set.
        reply = runOk ("instrument.set_param", R"({"track": "Keys", "param": "FILTERFREQ", "value": 1e6})");
        EXPECT_EQ (reply["id"].toString(), "filterFreq") << "an id matches whatever its letter case";
        // The bound is read from the parameter itself, so this check holds even if the range
        // changes.
        const auto top = synth.getAutomatableParameterByID ("filterFreq")->getValueRange().getEnd();
        EXPECT_FLOAT_EQ ((float) reply["value"], top) << "clamped into the range";
        EXPECT_FLOAT_EQ ((float) reply["applied"], top);
    }

    TEST_F (CoreInstrumentCommands, SetParamRefusesWithTheKnobsRangeWritten)
    {
        synthOnKeys();

        // The bounds are the single-precision range written as the framework writes a float.
        const struct { const char* id; const char* range; } rows[] { { "filterFreq", "0..135.076" },
                                                                     { "level1", "-100..0" },
                                                                     { "masterLevel", "-100..0" } };
        // The value is left out on purpose, as the refusal is where the range gets written. For
        // the first row the expected text is "filterFreq needs a value (0..135.076)".
        for (auto& row : rows)
            EXPECT_EQ (errorOf (run ("instrument.set_param", "{\"track\": \"Keys\", \"param\": \"" + juce::String (row.id) + "\"}")),
                       juce::String (row.id) + " needs a value (" + row.range + ")");
    }

    TEST_F (CoreInstrumentCommands, EffectKnobsSwitchTheirEffectOnUnlessAMixStaysAtItsFloor)
    {
        auto& synth = synthOnKeys();
        // A function and not a stored value, because the switch has to be read afresh after each
        // command.
        const auto reverbOn = [&synth] { return dawsession::synthSwitchesVar (synth)["fx.reverb"]; };
        ASSERT_FALSE ((bool) reverbOn());

        // A mix at the bottom of its range lets nothing of the effect through, so writing it must
        // not turn the effect on. The floor is taken from the parameter and not assumed to be 0.
        const auto floor = synth.getAutomatableParameterByID ("reverbMix")->getValueRange().getStart();
        auto reply = runOk ("instrument.set_param", "{\"track\": \"Keys\", \"param\": \"reverbMix\", \"value\": " + juce::String (floor) + "}");
        EXPECT_FALSE (reply.hasProperty ("switched_on"));
        EXPECT_FALSE ((bool) reverbOn());

        // The reverb has to be still off at this point, otherwise "switched_on" would prove
        // nothing. A knob that is not a mix turns its effect on, and the reply names the switch
        // that moved with it.
        reply = runOk ("instrument.set_param", R"({"track": "Keys", "param": "reverbSize", "value": 0.3})");
        EXPECT_EQ (reply["switched_on"].toString(), "fx.reverb");
        EXPECT_FALSE (reply.hasProperty ("unit")) << "an amount has no unit";
        EXPECT_EQ (reply["reads"].toString(), "0.300");
        EXPECT_TRUE ((bool) reverbOn());

        // waveShape2 is addressed like a knob but takes a word. The command hands it on to the
        // switch osc2.wave, answers with that name, and the undo step is named after a switch
        // instead of a param.
        reply = runOk ("instrument.set_param", R"({"track": "Keys", "param": "waveShape2", "value": "saw"})");
        EXPECT_TRUE ((bool) reply["switch"]);
        EXPECT_EQ (reply["param"].toString(), "osc2.wave");
        EXPECT_EQ (reply["value"].toString(), "saw");
        EXPECT_EQ (undoName(), "set instrument switch");
    }

    TEST_F (CoreInstrumentCommands, AnAutomatedKnobSaysItsLaneDrivesIt)
    {
        auto& synth = synthOnKeys();
        // The lane is built directly on the curve. Its two points are what the note in the reply
        // counts further down.
        auto& curve = synth.getAutomatableParameterByID ("filterFreq")->getCurve();
        curve.addPoint (te::TimePosition(), 0.2f, 0.0f, nullptr);
        curve.addPoint (te::TimePosition::fromSeconds (1.0), 0.8f, 0.0f, nullptr);

        // The write is accepted although a lane drives the knob. The caller learns this from
        // "under_lane", which holds the lane's name with the prefix "instrument.", and from the
        // note.
        const auto reply = runOk ("instrument.set_param", R"({"track": "Keys", "param": "filterFreq", "value": 70})");
        EXPECT_EQ (reply["under_lane"].toString(), "instrument.filterFreq");
        EXPECT_TRUE (reply["note"].toString().contains ("(instrument.filterFreq, 2 points)"));
    }

    TEST_F (CoreInstrumentCommands, AnUnknownParamListsWhatTheInstrumentHas)
    {
        synthOnKeys();
        auto error = errorOf (run ("instrument.set_param", R"({"track": "Keys", "param": "wobble", "value": 1})"));
        ASSERT_TRUE (error.startsWith ("no instrument param 'wobble' (knobs: "));
        // Cuts out the text between the two headings, so that only knob ids are counted and the
        // switch names are not.
        const auto knobs = error.fromFirstOccurrenceOf ("(knobs: ", false, false).upToFirstOccurrenceOf ("; switches: ", false, false);
        juce::StringArray knobIds;
        // addTokens splits at each single character of ", ", so "a, b" gives "a", an empty string
        // and "b". The empty ones must go before counting, or the number would be far above 68.
        knobIds.addTokens (knobs, ", ", {});
        knobIds.removeEmptyStrings();
        EXPECT_EQ (knobIds.size(), 68);
        // The expected list comes from the same function the application offers, so the order of
        // the names is checked too. The count of 26 is fixed separately, because a field lost from
        // that function would otherwise pass unnoticed. Adding a switch means changing that
        // number.
        EXPECT_TRUE (error.endsWith ("; switches: " + dawsession::synthsw::fieldNames().joinIntoString (", ") + ")"));
        EXPECT_EQ (dawsession::synthsw::fieldNames().size(), 26);

        // The sampler has no switches, and the message then drops that heading altogether instead
        // of showing an empty list.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "sampler"})");
        error = errorOf (run ("instrument.set_param", R"({"track": "Keys", "param": "wobble", "value": 1})"));
        EXPECT_TRUE (error.startsWith ("no instrument param 'wobble' (knobs: "));
        EXPECT_FALSE (error.contains ("switches"));
    }

    TEST_F (CoreInstrumentCommands, AHostedInstrumentsKnobIsOneUndoStepWithoutALane)
    {
        auto* hosted = hostTestPlugin (*keys, "QTestSynth");
        ASSERT_NE (hosted, nullptr);
        auto* knob = hosted->getAutomatableParameter (0).get();
        ASSERT_NE (knob, nullptr);
        // Hosting the plug-in may leave steps of its own in the history. Without this line the
        // canUndo check at the end could not show that the knob took exactly one step.
        edit().getUndoManager().clearUndoHistory();
        const auto before = knob->getCurrentValue();
        // Picks a target at least 0.25 away from the present value: 0.2 goes to 0.75 and 0.5 goes
        // to 0.25. With a target close to the old value, both the write and the undo would seem to
        // work even if nothing moved.
        const auto target = before < 0.5f ? 0.75f : 0.25f;

        const auto reply = runOk ("instrument.set_param", "{\"track\": \"Keys\", \"param\": \"" + knob->paramID + "\", \"value\": "
                                                              + juce::String (target) + "}");
        EXPECT_FALSE (reply.hasProperty ("under_lane"));
        EXPECT_NEAR (knob->getCurrentValue(), target, 1.0e-3f);
        EXPECT_EQ (undoName(), "set instrument param");
        // One undo has to restore the old value and also leave the history empty. Together these
        // show that the write was a single step.
        edit().getUndoManager().undo();
        EXPECT_NEAR (knob->getCurrentValue(), before, 1.0e-3f);
        EXPECT_FALSE (canUndo());
    }

    TEST_F (CoreInstrumentCommands, SetPatchChecksTheWholeSoundBeforeWritingAny)
    {
        auto& synth = synthOnKeys();

        // A patch that names no part of a sound is refused and leaves no undo step behind. The
        // switch fields in the message come from fieldNames, so they follow the code.
        EXPECT_EQ (errorOf (run ("instrument.set_patch", R"({"track": "Keys"})")),
                   "preset, set: { field: value }, knobs: { id: value } or routes: [ { source, target, depth } ] required (switch fields: "
                       + dawsession::synthsw::fieldNames().joinIntoString (", ") + ")");
        EXPECT_FALSE (canUndo());

        // Needs at least six factory presets. The name is pasted into the JSON text as it is, so
        // it must not contain a quote or a backslash.
        const auto factory = juce::String (vessompresets::factory()[5].name);
        // Two records of the sound before the refused call: a hash of the patch, and the preset
        // stamp, which is written out as text so that it can be compared.
        const auto hash = dawsession::synthPatchHash (synth);
        const auto stamp = juce::JSON::toString (vessompresets::stampVar (synth));
        // The preset is valid and only the knob is wrong, so a command that wrote as it went would
        // already have loaded the preset. Note the difference from instrument.set_param: there a
        // value above the range is clamped, here it refuses the whole patch.
        const auto refused = run ("instrument.set_patch", "{\"track\": \"Keys\", \"preset\": \"" + factory
                                                              + "\", \"knobs\": {\"filterFreq\": 100000}}");
        EXPECT_FALSE ((bool) refused["ok"]);
        EXPECT_EQ (dawsession::synthPatchHash (synth), hash);
        EXPECT_EQ (juce::JSON::toString (vessompresets::stampVar (synth)), stamp);
        EXPECT_FALSE (canUndo());

        EXPECT_TRUE (errorOf (run ("instrument.set_patch", R"({"track": "Keys", "preset": "No Such Sound"})")).startsWith ("no preset '"));

        // The same preset without the bad knob goes through, which shows that the knob caused the
        // refusal above. Straight after loading, the sound counts as not edited.
        const auto loaded = runOk ("instrument.set_patch", "{\"track\": \"Keys\", \"preset\": \"" + factory + "\"}");
        EXPECT_EQ (loaded["preset"].toString(), factory);
        EXPECT_TRUE (loaded["synth"].isObject());
        EXPECT_FALSE ((bool) loaded["synth_preset"]["edited"]);
        EXPECT_EQ (undoName(), "set synth patch");
    }

    TEST_F (CoreInstrumentCommands, ClearRoutesAloneRemovesEveryRoute)
    {
        auto& synth = synthOnKeys();
        // The starting sound can have routes of its own, so the count is taken first and the test
        // looks at the difference of two.
        const auto routes = dawsession::synthModRoutes (synth).size();
        runOk ("instrument.set_modulation", R"({"track": "Keys", "source": "lfo1", "target": "filterFreq", "depth": 0.4})");
        runOk ("instrument.set_modulation", R"({"track": "Keys", "source": "env2", "target": "level1"})");
        ASSERT_EQ (dawsession::synthModRoutes (synth).size(), routes + 2);

        // clear_routes is enough by itself to make a valid patch. The matrix must end up empty and
        // not merely back at its starting count, so routes that came with the sound go as well.
        const auto reply = runOk ("instrument.set_patch", R"({"track": "Keys", "clear_routes": true})");
        EXPECT_FALSE (reply.hasProperty ("changed"));
        EXPECT_TRUE (dawsession::synthModRoutes (synth).empty());

        // A counterpart to the reply above: "changed" appears when a knob was written and lists
        // its id.
        const auto knobs = runOk ("instrument.set_patch", R"({"track": "Keys", "knobs": {"filterFreq": 90}})");
        ASSERT_EQ (knobs["changed"].size(), 1);
        EXPECT_EQ (knobs["changed"][0].toString(), "filterFreq");
    }

    TEST_F (CoreInstrumentCommands, SetModulationWritesOneRoute)
    {
        auto& synth = synthOnKeys();
        // Gives the depth of the source's route to filterFreq. The fallback -99 lies far outside
        // the legal -1..1, so a missing route can never be taken for a real depth.
        const auto depthOf = [&synth] (const juce::String& source)
        {
            for (auto& route : dawsession::synthModRoutes (synth))
                if (route.source == source && route.target == "filterFreq")
                    return route.depth;
            return -99.0f;
        };

        // No depth is given and the route does not exist yet, so the command makes it with a
        // default depth, checked below as 0.5.
        const auto fresh = runOk ("instrument.set_modulation", R"({"track": "Keys", "source": "cc20", "target": "filterFreq"})");
        EXPECT_EQ (fresh["source"].toString(), "cc20");
        EXPECT_EQ (fresh["target"].toString(), "filterFreq");
        EXPECT_FALSE ((bool) fresh["cleared"]);
        EXPECT_TRUE (fresh["mod_matrix"].isArray());
        EXPECT_FLOAT_EQ (depthOf ("cc20"), 0.5f) << "a new route without depth";
        EXPECT_EQ (undoName(), "set synth modulation");

        // The INIT sound routes cc74 to the filter already.
        ASSERT_GT (depthOf ("cc74"), -2.0f);
        // The same call shape as for cc20, but this route exists. Falling back to the default
        // would silently overwrite the depth it has, so the command asks for a depth or for clear.
        EXPECT_EQ (errorOf (run ("instrument.set_modulation", R"({"track": "Keys", "source": "cc74", "target": "filterFreq"})")),
                   "route cc74 -> filterFreq exists; pass depth to change it or clear:true");
        // A depth that is no number is refused by the frame's argument check before the case;
        // one out of range by the case, with the number reader's text.
        EXPECT_EQ (errorOf (run ("instrument.set_modulation", R"({"track": "Keys", "source": "cc74", "target": "filterFreq", "depth": "x"})")),
                   "depth must be a number, got \"x\"");
        // 2 is a proper number but outside -1..1. Only the start and the end of the text are
        // compared, which leaves the number reader's wording in between free to change.
        const auto tooDeep = errorOf (run ("instrument.set_modulation", R"({"track": "Keys", "source": "cc74", "target": "filterFreq", "depth": 2})"));
        EXPECT_TRUE (tooDeep.startsWith ("instrument.set_modulation: depth")) << tooDeep;
        EXPECT_TRUE (tooDeep.endsWith (" - depth is -1..1, a fraction of the target's whole range")) << tooDeep;

        // The test never made this route. Clearing still succeeds and reports "cleared", so a
        // caller need not look first.
        const auto cleared = runOk ("instrument.set_modulation", R"({"track": "Keys", "source": "cc21", "target": "level2", "clear": true})");
        EXPECT_TRUE ((bool) cleared["cleared"]);

        // Leaves the change of depth as the only step. The undo must then bring back 0.5 and not
        // remove the route, which was made in an earlier step.
        edit().getUndoManager().clearUndoHistory();
        runOk ("instrument.set_modulation", R"({"track": "Keys", "source": "cc20", "target": "filterFreq", "depth": -0.25})");
        EXPECT_FLOAT_EQ (depthOf ("cc20"), -0.25f);
        edit().getUndoManager().undo();
        EXPECT_FLOAT_EQ (depthOf ("cc20"), 0.5f) << "one undo takes the depth back";
    }

    TEST_F (CoreInstrumentCommands, LoadSampleKeepsOrSetsTheRootNote)
    {
        // The file is never created. JSON::toString adds the quotes and escapes backslashes, which
        // a Windows path needs, while the refusal shows the path unescaped.
        const auto missing = home().getChildFile ("gone.wav").getFullPathName();
        EXPECT_EQ (errorOf (run ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + juce::JSON::toString (missing) + "}")),
                   "sample not found: " + missing);

        const auto tone = sineFile ("tone", 440.0, 0.5);
        auto reply = runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (tone) + ", \"root_note\": 48}");
        EXPECT_EQ (reply["instrument"].toString(), "sampler");
        EXPECT_EQ (undoName(), "load sample instrument");
        auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
        ASSERT_NE (sampler, nullptr);
        // Read from the sampler's own state, so this proves the value was stored and not just
        // accepted.
        EXPECT_EQ ((int) sampler->state[te::SimplerPlugin::rootNoteProp()], 48);

        // No root_note is passed this time. The 48 set before must survive a new sample and not
        // fall back to the default of 60 seen below.
        runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (sineFile ("other", 220.0, 0.5)) + "}");
        EXPECT_EQ ((int) sampler->state[te::SimplerPlugin::rootNoteProp()], 48) << "the sampler keeps its root note";

        // A track that has had no sampler before shows the default: without root_note a new one
        // starts at 60.
        auto* second = dawsession::appendNamedTrack (edit(), "Keys 2", "midi");
        ASSERT_NE (second, nullptr);
        runOk ("instrument.load_sample", "{\"track\": \"Keys 2\", \"path\": " + quoted (tone) + "}");
        auto* fresh = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*second));
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ ((int) fresh->state[te::SimplerPlugin::rootNoteProp()], 60);

        // The drum kit has no pads, so the sample has nowhere to go. The command must not replace
        // the kit with a sampler to make room.
        runOk ("track.set_instrument", R"({"track": "Keys 2", "instrument": "drums"})");
        EXPECT_TRUE (errorOf (run ("instrument.load_sample", "{\"track\": \"Keys 2\", \"path\": " + quoted (tone) + "}"))
                         .startsWith ("this track holds a drum kit with no pads yet")) << "the kit's own refusal comes back unchanged";

        // Unlike a knob value, a root note outside the MIDI range is refused and not clamped.
        EXPECT_EQ (errorOf (run ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (tone) + ", \"root_note\": 130}")),
                   "instrument.load_sample: root_note is 0-127 (got 130)");
        EXPECT_EQ (errorOf (run ("instrument.load_sample", "{\"track\": \"Bass\", \"path\": " + quoted (tone) + "}")),
                   juce::String::fromUTF8 ("Bass is an audio track \xe2\x80\x94 a sample instrument goes on a MIDI track (track.add_midi)"));
    }

    TEST_F (CoreInstrumentCommands, ALongFileLoadsItsFirstMinute)
    {
        const auto file = home().getChildFile ("long.wav");
        // 75 seconds at 8000 Hz make 600000 samples. The low rate keeps the file small while its
        // length still passes the one-minute limit.
        ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (110.0, 0.1f, 75.0, 8000.0), 8000.0));

        const auto reply = runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (file) + "}");
        // The reply gives both lengths: the 60 seconds that were kept and the full 75 of the
        // source. The second can be compared exactly, as 600000 / 8000 is 75 without a remainder.
        EXPECT_EQ ((int) reply["truncated_to_s"], 60);
        EXPECT_DOUBLE_EQ ((double) reply["source_s"], 75.0);
    }

    TEST_F (CoreInstrumentCommands, AReplacedInstrumentRefreshesTheDevicesAndAFirstOneRebuildsTheTracks)
    {
        // "none" asks for a MIDI track without an instrument. The assertion below guards this,
        // because the first row is only a first instrument if the track really starts empty.
        runOk ("track.add_midi", R"({"name": "Empty", "instrument": "none"})");
        auto* second = trackNamed ("Empty");
        ASSERT_NE (second, nullptr);
        ASSERT_EQ (dawsession::trackInstrument (*second), nullptr);

        struct Row { const char* args; int rebuilds, refreshes; };
        // The order of the rows matters, as they build on one another: the first puts an
        // instrument on the empty track, and the next two replace what the row before left there.
        // Moved to the top, the drums row would rebuild the tracks instead of refreshing the
        // devices.
        const Row rows[] = { { R"({"track": "Empty"})", 1, 0 },
                             { R"({"track": "Empty", "instrument": "drums"})", 0, 1 },
                             { R"({"track": "Empty", "instrument": "sampler"})", 0, 1 } };

        for (auto& row : rows)
        {
            // The host's counters keep running through the whole test, so they are noted before
            // each command and only the increase is compared.
            const int rebuilds = host.trackRebuilds, refreshes = host.deviceRefreshes;
            runOk ("track.set_instrument", row.args);
            EXPECT_EQ (host.trackRebuilds - rebuilds, row.rebuilds) << row.args;
            EXPECT_EQ (host.deviceRefreshes - refreshes, row.refreshes) << row.args;
        }

        // The track still holds the sampler from the last row, so a command that went through
        // would count as a replacement and raise this number.
        const int refreshes = host.deviceRefreshes;
        EXPECT_FALSE (errorOf (run ("track.set_instrument", R"({"track": "Empty", "instrument": "organ"})")) == "<ok>");
        EXPECT_EQ (host.deviceRefreshes, refreshes) << "a refusal refreshes nothing";
    }
}
