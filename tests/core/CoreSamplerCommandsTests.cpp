// The sampler sound and layer commands on a headless session: a plain kit's sounds by
// index or note, a promoted drum rack's pads by note, the workstation sampler's parameters,
// warp tempo and layers, each checked before anything changes.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

namespace core_sampler_commands_tests
{
    using core_instrument_support::InstrumentSessionTest;
    namespace te = tracktion::engine;

    // Both helpers build the instrument on the Keys track by running the commands themselves and
    // then empty the undo history. After them canUndo() and undoName() speak only of what the test
    // ran, so a refused command must leave canUndo() false.
    class CoreSamplerCommands : public InstrumentSessionTest
    {
    protected:
        /** "Keys" as an empty kit with sounds on the notes given (sines of rising pitch). */
        te::SamplerPlugin& kitWith (std::initializer_list<int> notes)
        {
            // The kit starts empty and sounds are appended in the order of the notes. With { 36,
            // 38 }, note 36 is sound 0 and note 38 is sound 1, and the tests address them by those
            // indexes.
            runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
            int i = 0;
            // i is raised before it multiplies, so the first pad is a 220 Hz sine and the second
            // 440 Hz. The file is named after its note, and that name becomes the sound's: "pad36"
            // is what remove_sound answers later.
            for (int note : notes)
                runOk ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": " + juce::String (note) + ", \"path\": "
                                                + quoted (sineFile ("pad" + juce::String (note), 220.0 * ++i, 1.0)) + "}");
            edit().getUndoManager().clearUndoHistory();
            return *dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*keys));
        }

        // The sample can arrive after the command has answered, so this pumps until hasSample()
        // holds and gives up after the 5000 limit. The checks are EXPECT_ because gtest's ASSERT_
        // macros only compile in functions that return void.
        te::SimplerPlugin& samplerOnKeys (double seconds = 1.0)
        {
            runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (sineFile ("tone", 440.0, seconds)) + "}");
            auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
            EXPECT_NE (sampler, nullptr);
            EXPECT_TRUE (qtest::pumpUntil ([sampler] { return sampler->hasSample(); }, 5000));
            // Loading the sample is an undo step of its own; left in place, it would make the
            // canUndo() checks after a refusal fail.
            edit().getUndoManager().clearUndoHistory();
            return *sampler;
        }
    };

    TEST_F (CoreSamplerCommands, SetSoundChecksEveryRangeBeforeChangingAnything)
    {
        auto& kit = kitWith ({ 36, 38 });

        // The pan of 0.5 is valid and only the gain is out of range. A command that wrote each
        // value as it checked it would leave the pan at 0.5, so the pan is read back as well as
        // the gain.
        EXPECT_EQ (errorOf (run ("sampler.set_sound", R"({"track": "Keys", "note": 36, "pan": 0.5, "gain_db": 13})")),
                   "sampler.set_sound: gain_db is -24..12 (got 13.00) - nothing was changed");
        EXPECT_EQ (kit.getSoundPan (0), 0.0f);
        EXPECT_EQ (kit.getSoundGainDb (0), 0.0f);
        EXPECT_FALSE (canUndo());

        // Two calls on purpose: the first sets level and pan, the second gives only a tune. The
        // second reply must still carry -6 dB and -0.5, which shows that values not given are kept
        // rather than reset to zero.
        runOk ("sampler.set_sound", R"({"track": "Keys", "note": 36, "gain_db": -6, "pan": -0.5})");
        const auto tuned = runOk ("sampler.set_sound", R"({"track": "Keys", "note": 36, "tune": 3})");

        // The answer is the pad as it now stands: its level and pan kept, its tune set.
        EXPECT_EQ ((int) tuned["sound"], 0);
        EXPECT_EQ ((int) tuned["note"], 36);
        EXPECT_EQ ((double) tuned["gain_db"], -6.0);
        EXPECT_EQ ((double) tuned["pan"], -0.5);
        EXPECT_EQ ((double) tuned["tune"], 3.0);
        EXPECT_EQ ((int) tuned["choke"], 0);
        // On a plain kit the reply has no "chain" property at all, not an empty one.
        EXPECT_FALSE (tuned.hasProperty ("chain")) << juce::JSON::toString (tuned, true);
        EXPECT_EQ (kit.getSoundGainDb (0), -6.0f) << "only tune changes";
        EXPECT_EQ (kit.getSoundPan (0), -0.5f);
        EXPECT_EQ (kit.getSoundFineTune (0), 3.0f);
        EXPECT_EQ (undoName(), "balance kit sound");

        // index wins over note; an index past the last sound finds none
        runOk ("sampler.set_sound", R"({"track": "Keys", "index": 1, "note": 36, "choke": 2})");
        // Index 1 and note 36 name different sounds, as note 36 is sound 0. The choke group lands
        // on sound 1 and sound 0 stays at 0, so the index decided.
        EXPECT_EQ (kit.getSoundChokeGroup (1), 2);
        EXPECT_EQ (kit.getSoundChokeGroup (0), 0);
        // Note 36 does exist, so falling back on it would succeed. The refusal shows that an index
        // past the end is not rescued by a valid note; with two sounds the valid indexes are 0 and
        // 1.
        EXPECT_EQ (errorOf (run ("sampler.set_sound", R"({"track": "Keys", "index": 2, "note": 36, "choke": 1})")),
                   "no pad at that index/note (sounds: 0..1)");
    }

    TEST_F (CoreSamplerCommands, ABalancedKitSoundIsHeardAtItsNewLevel)
    {
        // Renders the same note before and after the command and compares peaks, so the new level
        // is proved in the audio and not just in the kit's stored value.
        kitWith ({ 36 });
        notesOn (*keys, { { 36, 0.0 } });
        // The peak is taken on channel 0 over samples 2000 to 9999 of the 12000 rendered, which
        // leaves out the start and the end of the render. Both measurements must use the same
        // window for their ratio to mean anything.
        const auto before = renderEdit (12000).getMagnitude (0, 2000, 8000);
        runOk ("sampler.set_sound", R"({"track": "Keys", "note": 36, "gain_db": -6})");
        const auto after = renderEdit (12000).getMagnitude (0, 2000, 8000);
        // Guards the division below: with a silent first render the ratio would mean nothing, so
        // the test stops here.
        ASSERT_GT (before, 0.05f);
        // -6 dB is a factor of 10^(-6/20), about 0.501, so a ratio from roughly 0.491 to 0.511
        // passes.
        EXPECT_NEAR (after / before, juce::Decibels::decibelsToGain (-6.0f), 0.01f);
    }

    TEST_F (CoreSamplerCommands, ReplaceAndRemoveSoundAnswerWhatTheyDid)
    {
        auto& kit = kitWith ({ 36, 38 });
        // The file name carries a space and capitals because the sound takes its name from it,
        // without the extension; both the reply and the kit must show "Fat Snare".
        const auto snare = sineFile ("Fat Snare", 330.0, 0.5);
        auto reply = runOk ("sampler.replace_sound", "{\"track\": \"Keys\", \"note\": 38, \"path\": " + quoted (snare) + "}");
        // The sound is swapped in place: note 38 was sound 1 before and still is, so indexes held
        // by a caller stay valid after a replace.
        EXPECT_EQ ((int) reply["sound"], 1);
        EXPECT_EQ ((int) reply["note"], 38);
        EXPECT_EQ (reply["name"].toString(), "Fat Snare");
        EXPECT_EQ (kit.getSoundName (1), "Fat Snare");
        EXPECT_EQ (undoName(), "swap pad sample");

        reply = runOk ("sampler.remove_sound", R"({"track": "Keys", "note": 36})");
        EXPECT_EQ (reply["removed"].toString(), "pad36");
        EXPECT_EQ ((int) reply["pads"], 1);
        // The count in the message is the kit's present size, 1 after the removal above, not the 2
        // it began with.
        EXPECT_EQ (errorOf (run ("sampler.remove_sound", R"({"track": "Keys", "note": 40})")), "no pad at that index/note (the kit has 1 pads)");
    }

    TEST_F (CoreSamplerCommands, APromotedRackAddressesPadsByNoteOnly)
    {
        kitWith ({ 36, 38 });
        runOk ("drum_rack.promote", R"({"track": "Keys"})");
        // The tests below mean something only if the promotion took place, so a missing rack
        // instance ends the test.
        ASSERT_NE (dawsession::drumRackInstance (*keys), nullptr);

        // One argument string serves three commands: gain_db is there for set_sound and path for
        // replace_sound. Both are valid, so the index is what gets refused.
        const auto path = quoted (sineFile ("swap", 500.0, 0.5));
        for (auto* key : { "sampler.set_sound", "sampler.replace_sound", "sampler.remove_sound" })
            EXPECT_EQ (errorOf (run (key, "{\"track\": \"Keys\", \"index\": 0, \"gain_db\": -3, \"path\": " + path + "}")),
                       "a promoted drum rack addresses pads by note") << key;

        // The same command that took an index on a plain kit now finds the pad by note. Note 37
        // further down lies between the two pads and has none, so the lookup is by exact note and
        // not by the nearest pad.
        const auto pad = runOk ("sampler.set_sound", R"({"track": "Keys", "note": 38, "gain_db": -3, "choke": 3})");
        EXPECT_EQ ((int) pad["note"], 38);
        EXPECT_EQ ((double) pad["gain_db"], -3.0);
        EXPECT_EQ ((int) pad["choke"], 3);
        EXPECT_EQ (errorOf (run ("sampler.set_sound", R"({"track": "Keys", "note": 37, "gain_db": -3})")), "no pad at note 37");
        // The first add takes the free note 40 and the second, with identical arguments, is
        // refused. A rack holds one pad for a note, and adding never replaces what is there.
        EXPECT_EQ ((int) runOk ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": 40, \"path\": " + path + "}")["note"], 40);
        EXPECT_EQ (errorOf (run ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": 40, \"path\": " + path + "}")),
                   "note 40 already has a pad - use sampler.replace_sound to swap it");
        // Removing the same note twice shows that the pad is really gone: the second call gets the
        // refusal for an empty note.
        runOk ("sampler.remove_sound", R"({"track": "Keys", "note": 36})");
        EXPECT_EQ (errorOf (run ("sampler.remove_sound", R"({"track": "Keys", "note": 36})")), "no pad at note 36");
    }

    TEST_F (CoreSamplerCommands, AddSoundNeedsAKeyzoneSampler)
    {
        // With no instrument named, this leaves Keys without a keyzone sampler, which is the state
        // the refusals below start from.
        runOk ("track.set_instrument", R"({"track": "Keys"})");
        const auto path = quoted (sineFile ("hit", 300.0, 0.3));
        // The escaped bytes are the UTF-8 form of a dash. They have to go through fromUTF8,
        // because a juce::String built straight from a char literal expects plain ASCII.
        EXPECT_EQ (errorOf (run ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": 36, \"path\": " + path + "}")),
                   juce::String::fromUTF8 ("track has no keyzone sampler \xe2\x80\x94 use track.set_instrument {instrument:\"drums\"} for a kit, "
                                           "or instrument.load_sample for a pitched sampler"));
        // The track still has no keyzone sampler, yet the missing note is what gets reported, so
        // the arguments are checked before the track. The same goes for the missing file in the
        // next check.
        EXPECT_EQ (errorOf (run ("sampler.add_sound", "{\"track\": \"Keys\", \"path\": " + path + "}")),
                   "sampler.add_sound needs note (0-127): the pad's MIDI note");
        EXPECT_EQ (errorOf (run ("sampler.add_sound", R"({"track": "Keys", "note": 36, "path": "/nowhere/hit.wav"})")),
                   "sample not found: /nowhere/hit.wav");
    }

    TEST_F (CoreSamplerCommands, SamplerSetRefusesWhatItCannotWrite)
    {
        samplerOnKeys();
        // A juce::var holding "yes" converts to true when read as a bool, so the command has to
        // look at the value's type to refuse it. Only a real true or false passes.
        EXPECT_EQ (errorOf (run ("sampler.set", R"({"track": "Keys", "param": "enabled", "value": "yes"})")),
                   "sampler.set enabled: value is true or false");
        // The expected text is built from paramNames(), so it follows that list. "enabled" is
        // appended by hand because it is handled apart from the listed parameters.
        EXPECT_EQ (errorOf (run ("sampler.set", R"({"track": "Keys", "param": "wobble", "value": 1})")),
                   "unknown sampler param: wobble (params: " + te::SimplerPlugin::paramNames().joinIntoString (", ") + ", enabled)");
        // Pins the size of the list: adding or dropping a parameter must change this number too,
        // which the message check above would not notice by itself.
        EXPECT_EQ (te::SimplerPlugin::paramNames().size(), 38);
        EXPECT_EQ (errorOf (run ("sampler.set", R"({"track": "Keys", "param": "gain_db"})")), "missing value");
        // Covers the three refusals above at once: none of them may have opened an undo step.
        EXPECT_FALSE (canUndo());

        // "enabled" answers differently from the listed parameters: its new state stands at the
        // top of the reply and its undo step is "sampler off". A listed parameter answers with a
        // "sampler" object, and its undo step names the parameter.
        auto reply = runOk ("sampler.set", R"({"track": "Keys", "param": "enabled", "value": false})");
        EXPECT_FALSE ((bool) reply["enabled"]);
        EXPECT_EQ (undoName(), "sampler off");

        reply = runOk ("sampler.set", R"({"track": "Keys", "param": "gain_db", "value": -4})");
        EXPECT_EQ (undoName(), "set sampler gain_db");
        EXPECT_TRUE (reply["sampler"].isObject());
    }

    TEST_F (CoreSamplerCommands, WarpNeedsAKnownTempo)
    {
        auto& sampler = samplerOnKeys();
        // Cuts the one-second sample to a region of about 5 ms. The file is called "tone", with no
        // BPM in its name, and such a short region is no whole number of bars, so there is nothing
        // to work a tempo out from.
        runOk ("sampler.set", R"({"track": "Keys", "param": "end", "value": 0.005})");
        // Setting the end is an undo step too; it is cleared so that canUndo() below speaks of
        // warp_on alone.
        edit().getUndoManager().clearUndoHistory();
        // A ValueTree is a handle to shared data, so a plain copy would follow any change and
        // always compare equal. createCopy() makes the separate tree the comparison needs.
        const auto before = sampler.state.createCopy();

        EXPECT_EQ (errorOf (run ("sampler.set", R"({"track": "Keys", "param": "warp_on", "value": true})")),
                   "sampler.set warp_on: the sample's tempo is not known (no BPM in its name, and its length is no whole number of "
                   "bars) - give it with sampler.set {param: \"warp_bpm\", value: <bpm>} first");
        EXPECT_TRUE (sampler.state.isEquivalentTo (before));
        EXPECT_FALSE (canUndo());

        // A two-second region is one bar at 120 bpm: warp_bpm 0 takes the guessed tempo.
        auto& whole = samplerOnKeys (2.0);
        // One bar of four beats in two seconds gives 4 * 60 / 2 = 120 bpm. The stored value is
        // that guess and not the 0 that was passed in.
        runOk ("sampler.set", R"({"track": "Keys", "param": "warp_bpm", "value": 0})");
        EXPECT_NEAR ((double) whole.state[te::SimplerPlugin::warpBpmProp()], 120.0, 0.01);
    }

    TEST_F (CoreSamplerCommands, ANoteOnAPlainKitPromotesItAndSetsThatPad)
    {
        kitWith ({ 36, 38 });
        // The note makes the command address a pad, which a plain kit does not offer as a sampler
        // of its own. The kit is therefore promoted first, and then the sampler of pad 38 takes
        // the value.
        runOk ("sampler.set", R"({"track": "Keys", "note": 38, "param": "gain_db", "value": -9})");
        ASSERT_NE (dawsession::drumRackInstance (*keys), nullptr);
        auto* pad = dawsession::padSimpler (*keys, 38);
        ASSERT_NE (pad, nullptr);
        EXPECT_DOUBLE_EQ ((double) pad->state[te::SimplerPlugin::gainDbProp()], -9.0);

        // One command made two undo steps. The first undo takes back the gain, leaving "promote
        // drum kit" on top with the rack still there; the second takes back the promotion.
        edit().getUndoManager().undo();
        EXPECT_EQ (undoName(), "promote drum kit");
        edit().getUndoManager().undo();
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr) << "the promotion is its own step";
    }

    TEST_F (CoreSamplerCommands, LayersTakeTheirRootNoteFromTheirZone)
    {
        auto& sampler = samplerOnKeys();
        const auto layer = quoted (sineFile ("layer", 330.0, 0.5));

        // The zone 48..59 gives root note 48, its lowest note. The second layer names no zone and
        // gets 60. An explicit root_note is given in neither case.
        runOk ("sampler.add_layer", "{\"track\": \"Keys\", \"path\": " + layer + ", \"lo_note\": 48, \"hi_note\": 59}");
        runOk ("sampler.add_layer", "{\"track\": \"Keys\", \"path\": " + layer + "}");
        auto layers = sampler.getLayersVar();
        ASSERT_EQ (layers.size(), 2);
        EXPECT_EQ ((int) layers[0]["root_note"], 48);
        EXPECT_EQ ((int) layers[1]["root_note"], 60);
        EXPECT_EQ (undoName(), "add sample layer");

        // remove_layer has no need of a gain, yet one that is given is still range-checked, before
        // the layer is removed. That both layers survive shows below, where index 1 can still be
        // set.
        EXPECT_EQ (errorOf (run ("sampler.remove_layer", R"({"track": "Keys", "index": 0, "gain_db": 20})")),
                   "gain_db is -24..12 (got 20.00) - nothing was changed");
        EXPECT_EQ (errorOf (run ("sampler.set_layer", R"({"track": "Keys"})")), "missing index");
        runOk ("sampler.set_layer", R"({"track": "Keys", "index": 1, "gain_db": -6})");
        EXPECT_EQ (undoName(), "set sample layer");
        // The reply lists the layers that remain: one of the two.
        EXPECT_EQ (runOk ("sampler.remove_layer", R"({"track": "Keys", "index": 0})")["layers"].size(), 1);
        EXPECT_EQ (undoName(), "remove sample layer");
    }

    TEST_F (CoreSamplerCommands, CropNeedsASample)
    {
        // A sampler instrument with no sample loaded is refused like a track that has none, so
        // crop needs the sample and not just the instrument.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "sampler"})");
        EXPECT_EQ (errorOf (run ("sampler.crop", R"({"track": "Keys"})")), "no sampler instrument with a sample on this track");

        samplerOnKeys();
        // Gives the crop something to cut away: the region now ends before the sample does. The
        // crop answers with the path of a file, which must exist by the time the reply comes back.
        runOk ("sampler.set", R"({"track": "Keys", "param": "end", "value": 0.5})");
        const auto reply = runOk ("sampler.crop", R"({"track": "Keys"})");
        EXPECT_TRUE (juce::File (reply["path"].toString()).existsAsFile());
        EXPECT_EQ (undoName(), "crop sample");
    }

    TEST_F (CoreSamplerCommands, TheSamplersKnobsAnswerInTheirUnits)
    {
        samplerOnKeys();

        // Each knob answers the unit its value counts in and the text it shows; a 0..1 amount
        // has no unit.
        const struct { const char* param; double value; const char* unit; const char* reads; } rows[] {
            { "gain_db", -6.0, "dB", "-6.0 dB" },         { "cutoff_hz", 1000.0, "Hz", "1000 Hz" },
            { "attack_ms", 12.5, "ms", "12.5 ms" },        { "transpose_st", -12.0, "st", "-12 st" },
            { "detune_ct", 7.0, "ct", "7 ct" },            { "lfo_rate_hz", 2.5, "Hz", "2.50 Hz" },
            { "filter_drive", 6.0, "dB", "6.0 dB" },       { "resonance", 0.3, "", "0.300" },
        };

        for (const auto& row : rows)
        {
            // The value goes in as a plain JSON number. The text in the reply carries the unit and
            // its own number of decimals, such as "1000 Hz" but "2.50 Hz".
            const auto reply = runOk ("instrument.set_param", "{\"track\": \"Keys\", \"param\": \"" + juce::String (row.param)
                                                                  + "\", \"value\": " + juce::String (row.value) + "}");
            EXPECT_EQ (reply["unit"].toString(), row.unit) << row.param;
            // A missing property reads as an empty string, so the check above cannot tell an
            // absent unit from an empty one. This one can: for resonance the property must not be
            // there at all.
            EXPECT_EQ (reply.hasProperty ("unit"), juce::String (row.unit).isNotEmpty()) << row.param;
            EXPECT_EQ (reply["reads"].toString(), row.reads) << row.param;
        }
    }
}
