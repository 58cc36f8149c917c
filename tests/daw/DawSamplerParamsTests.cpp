// The sampler's name interface: the refusal texts of the check, the setters with their
// clamps and side effects, the region and loop rules, and the sampler object.
#include "tests/support/SamplerFixture.h"

namespace te = tracktion::engine;
using namespace sampler_fixture;

using DawSamplerParams = AppSamplerFixture;

// Runs a table through the check and then the setter. The two have separate duties: paramProblem
// judges a value and changes nothing, setParamByName stores it, so a caller who wants a refusal
// has to ask the check first.
TEST_F (DawSamplerParams, TheCheckRefusesWithItsTextsAndTheSettersStoreWhatPasses)
{
    // problem is the expected refusal text, empty when the value passes. prop names the state
    // property to look at after the setter; with nullptr the setter isn't called, which is used
    // for refused values and for those the check lets through without a stored value to compare.
    struct Case { const char* name; juce::var value; const char* problem; const char* prop; juce::var stored; };
    // In value names, case, spaces, hyphens and underscores don't count: "One Shot", "oneshot" and
    // "one_shot" all store 1. Numbers are compared unrounded, so a root note of 127.5 is refused
    // although 127 is allowed. The flags take any value, and an unknown name passes as well,
    // because the check speaks about values; it is the setter that answers false for a name it
    // doesn't know.
    const Case cases[] = {
        { "mode", "One Shot", "", "playMode", 1 },
        { "mode", "oneshot", "", "playMode", 1 },
        { "mode", "one_shot", "", "playMode", 1 },
        { "mode", "slices", "", "playMode", 2 },
        { "mode", "classic", "", "playMode", 0 },
        { "mode", "loop", "mode is classic, one_shot or slice", nullptr, {} },
        { "filter_type", "lowpass", "", "filterType", 1 },
        { "filter_type", "High", "", "filterType", 2 },
        { "filter_type", "band-pass", "", "filterType", 3 },
        { "filter_type", "OFF", "", "filterType", 0 },
        { "filter_type", "notch", "filter_type is off, lp, hp or bp", nullptr, {} },
        { "lfo_shape", "s&h", "", "lfoShape", 4 },
        { "lfo_shape", "random", "", "lfoShape", 4 },
        { "lfo_shape", "sine", "", "lfoShape", 0 },
        { "lfo_shape", "sin", "lfo_shape is sine, triangle, saw, square or sh", nullptr, {} },
        { "lfo_target", "volume", "", "lfoTarget", 3 },
        { "lfo_target", "filter", "lfo_target is cutoff, pitch, pan or volume", nullptr, {} },
        { "voices", 0, "voices is 1..32 (got 0.000)", nullptr, {} },
        { "root_note", 200, "root_note is 0..127 (got 200.000)", nullptr, {} },
        { "root_note", 127.5, "root_note is 0..127 (got 127.500)", nullptr, {} },
        { "loop_xfade", 0.7, "loop_xfade is 0..0.5000 (got 0.700)", nullptr, {} },
        { "lfo_rate_hz", 55, "lfo_rate_hz is 0.0100..40 (got 55.000)", nullptr, {} },
        { "gain_db", 20, "gain_db is -24..12 (got 20.000)", nullptr, {} },
        { "detune_ct", 60, "detune_ct is -50..50 (got 60.000)", nullptr, {} },
        { "gain_db", -6, "", "gainDb", -6.0f },
        { "loop_on", "anything", "", nullptr, {} },
        { "warp_on", 77, "", nullptr, {} },
        { "reverse", "maybe", "", nullptr, {} },
        { "lfo_sync", -4, "", nullptr, {} },
        { "not_a_name", 1000, "", nullptr, {} },
    };

    for (auto& c : cases)
    {
        // The copy is taken anew for each row, since the rows share one sampler and earlier rows
        // have already stored their values.
        const auto before = sampler->state.createCopy();
        EXPECT_EQ (sampler->paramProblem (c.name, c.value), c.problem) << c.name << " " << c.value.toString();
        EXPECT_TRUE (sampler->state.isEquivalentTo (before)) << "the check changed " << c.name;

        if (c.prop != nullptr)
        {
            EXPECT_TRUE (sampler->setParamByName (c.name, c.value)) << c.name;
            EXPECT_EQ (sampler->state[c.prop], c.stored) << c.name << " " << c.value.toString();
        }
    }

    // The parser itself takes any text: what it does not know is the first value.
    sampler->setModeName ("slice");
    sampler->setModeName ("loop");
    EXPECT_EQ ((int) sampler->state["playMode"], 0);

    sampler->setLfoShapeName ("random");
    // An alias isn't stored as typed: "random" becomes index 4, which is shown under its one
    // listed name, "sh". The copy for the audio side holds the same index.
    EXPECT_EQ (sampler->getSamplerVar()["lfo_shape"].toString(), "sh");
    EXPECT_EQ (sampler->getAudioCopies().lfoShape.load(), 4);

    // A parameter added or removed changes this count. Unlike value names, parameter names have to
    // match exactly: a capital letter or a trailing space makes them unknown, and the setter then
    // returns false.
    EXPECT_EQ (te::SimplerPlugin::paramNames().size(), 38);
    EXPECT_TRUE (te::SimplerPlugin::isParamName ("warp_bpm"));
    EXPECT_FALSE (te::SimplerPlugin::isParamName ("Warp_bpm"));
    EXPECT_FALSE (te::SimplerPlugin::isParamName ("warp_bpm "));
    EXPECT_FALSE (sampler->setParamByName ("Gain_db", 3));
}

TEST_F (DawSamplerParams, SettersClampOrderAndKeepTheLoopInsideTheRegion)
{
    auto& um = edit->getUndoManager();
    // Reads the stored property as a double, so whole numbers and fractions can be compared in one
    // way.
    auto read = [this] (const char* prop) { return (double) sampler->state[prop]; };

    // The setter pulls a value into 1 to 32, where the check refuses it with a text: 0 is stored
    // as 1 and 64 as 32.
    sampler->setVoices (0);
    EXPECT_EQ (read ("voices"), 1);
    sampler->setVoices (64);
    EXPECT_EQ (read ("voices"), 32);
    EXPECT_EQ (sampler->getAudioCopies().voices.load(), 32);

    // A filter parameter switches an unfiltered sampler to low-pass; another type stays.
    sampler->setParamByName ("cutoff_hz", 800);
    EXPECT_EQ (read ("filterType"), 1);
    // The stored cutoff and the automatable parameter have to agree, so the parameter's current
    // value is looked at too.
    EXPECT_FLOAT_EQ (sampler->getParam (te::SimplerPlugin::pCutoff)->getCurrentValue(), 800.0f);
    sampler->setFilterTypeName ("hp");
    sampler->setParamByName ("resonance", 0.5);
    EXPECT_EQ (read ("filterType"), 2);

    // A start beyond the end swaps the two: with the end at 0.5, a start of 0.9 gives the region
    // 0.5 to 0.9.
    sampler->setParamByName ("end", 0.5);
    sampler->setParamByName ("start", 0.9);
    EXPECT_DOUBLE_EQ (read ("startFrac"), 0.5);
    EXPECT_DOUBLE_EQ (read ("endFrac"), 0.9);

    // A region is at least 0.0001 wide, and the width is added at the end, so the stored end can
    // pass 1. The copy used for playing is limited to 1.0, which keeps it inside the file.
    sampler->setRegion (1.0, 1.0);
    EXPECT_DOUBLE_EQ (read ("startFrac"), 1.0);
    EXPECT_DOUBLE_EQ (read ("endFrac"), 1.0001);
    EXPECT_DOUBLE_EQ (sampler->getAudioCopies().endFrac.load(), 1.0);

    sampler->setRegion (0.0, 1.0);
    sampler->setLoopRegion (0.6, 0.4);
    EXPECT_DOUBLE_EQ (read ("loopStartFrac"), 0.4);
    EXPECT_DOUBLE_EQ (read ("loopEndFrac"), 0.6);

    // Moving the region takes the loop along. Both ends, 0.1 and 0.2, lie before the new start and
    // are pulled up to 0.5; the least width then puts the loop end at 0.5001.
    sampler->setLoopRegion (0.1, 0.2);
    sampler->setRegion (0.5, 1.0);
    EXPECT_DOUBLE_EQ (read ("loopStartFrac"), 0.5);
    EXPECT_NEAR (read ("loopEndFrac"), 0.5001, 1.0e-12);

    // "loop_end" keeps the loop start as played.
    sampler->setParamByName ("loop_end", 0.8);
    EXPECT_DOUBLE_EQ (read ("loopStartFrac"), 0.5);
    EXPECT_DOUBLE_EQ (read ("loopEndFrac"), 0.8);

    // Writing what is stored adds no undo step; each changed value does.
    struct Write { const char* name; juce::var value; };
    // These are the values that the lines above have left in the state: 32 voices from the clamped
    // 64, start 0.5 from the last region, and so on. A change to those lines has to be carried
    // over to this table.
    const Write writes[] = { { "voices", 32 }, { "start", 0.5 }, { "loop_end", 0.8 }, { "filter_type", "hp" },
                             { "cutoff_hz", 800 }, { "mode", "classic" }, { "loop_on", false } };
    // The last two rows need a stored value to repeat, so loop and mode are written once before
    // the loop starts counting.
    sampler->setLoopOn (false);
    sampler->setModeName ("classic");
    for (auto& w : writes)
    {
        // A new transaction starts the count afresh, so an action recorded by the write shows up
        // as a difference.
        um.beginNewTransaction();
        const auto steps = um.getNumActionsInCurrentTransaction();
        sampler->setParamByName (w.name, w.value);
        EXPECT_EQ (um.getNumActionsInCurrentTransaction(), steps) << w.name;
    }

    um.beginNewTransaction();
    sampler->setParamByName ("voices", 4);
    EXPECT_GT (um.getNumActionsInCurrentTransaction(), 0);
    um.undo();
    EXPECT_EQ (read ("voices"), 32);
    // Undo changes the state without going through setVoices, so the audio copy has to follow the
    // state itself. If just the setter updated it, 4 voices would still be played here.
    EXPECT_EQ (sampler->getAudioCopies().voices.load(), 32);
}

TEST_F (DawSamplerParams, TheSamplerObjectListsItsKeysInOrderWithTheirShownValues)
{
    auto fresh = sampler->getSamplerVar();
    auto* o = fresh.getDynamicObject();
    ASSERT_NE (o, nullptr);

    // A DynamicObject keeps its properties in the order they were set, so comparing the two lists
    // pins the order as well as the names. "missing" and "slices" aren't listed, as a fresh
    // sampler has neither.
    const juce::StringArray order {
        "sample", "source", "length_s", "root_note", "mode", "loop_on", "start", "end", "loop_start", "loop_end",
        "loop_xfade", "voices", "gain_db", "attack_ms", "decay_ms", "sustain", "release_ms", "transpose_st",
        "detune_ct", "glide_ms", "vel_amount", "filter_type", "cutoff_hz", "resonance", "filter_drive", "filter_env",
        "f_attack_ms", "f_decay_ms", "f_sustain", "f_release_ms", "vel_filter", "key_track", "lfo_shape",
        "lfo_target", "lfo_sync", "lfo_rate_hz", "lfo_rate_beats", "lfo_amount", "warp_on", "reverse",
        "slice_sensitivity", "layers"
    };
    juce::StringArray keys;
    for (auto& p : o->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys, order);

    EXPECT_EQ (fresh["sample"].toString(), "");
    EXPECT_EQ ((double) fresh["length_s"], 0.0);
    EXPECT_EQ (fresh["mode"].toString(), "classic");
    EXPECT_DOUBLE_EQ ((double) fresh["loop_start"], 0.25);
    EXPECT_DOUBLE_EQ ((double) fresh["loop_end"], 0.75);
    // The cutoff is shown as a whole number and cut, not rounded: 20000 here, and 1234 for the
    // stored 1234.9 below.
    EXPECT_TRUE (fresh["cutoff_hz"].isInt());
    EXPECT_EQ ((int) fresh["cutoff_hz"], 20000);
    EXPECT_EQ (fresh["filter_type"].toString(), "off");
    EXPECT_EQ (fresh["lfo_shape"].toString(), "sine");
    EXPECT_EQ (fresh["lfo_target"].toString(), "cutoff");
    EXPECT_TRUE (fresh["layers"].isArray());
    EXPECT_EQ (fresh["layers"].size(), 0);

    // Stored values outside their lists or the region show as played.
    set ("filterType", 7);
    set ("playMode", 9);
    // These values are written straight into the state, past the setters and their clamps. The
    // stored loop of 0.1 to 0.9 reaches beyond the region, so the object shows the part inside it,
    // 0.4 to 0.6.
    set ("startFrac", 0.4);
    set ("endFrac", 0.6);
    set ("loopStartFrac", 0.1);
    set ("loopEndFrac", 0.9);
    set ("gainDb", -3.04f);
    set ("cutoffHz", 1234.9f);
    auto shown = sampler->getSamplerVar();
    EXPECT_EQ (shown["filter_type"].toString(), "off");
    EXPECT_EQ (sampler->getAudioCopies().filterType.load(), 3);
    EXPECT_EQ (shown["mode"].toString(), "classic");
    EXPECT_DOUBLE_EQ ((double) shown["loop_start"], 0.4);
    EXPECT_DOUBLE_EQ ((double) shown["loop_end"], 0.6);
    EXPECT_DOUBLE_EQ ((double) shown["gain_db"], -3.0);
    EXPECT_EQ ((int) shown["cutoff_hz"], 1234);

    // A loaded sample names itself; a missing one says so.
    load (writeTone ("Kick One.wav", 440.0, 1.5));
    // The shown name is the file's name without its extension. The key "missing" is left out while
    // the file is there, so a reader has to treat its absence as false.
    auto loaded = sampler->getSamplerVar();
    EXPECT_EQ (loaded["sample"].toString(), "Kick One");
    EXPECT_DOUBLE_EQ ((double) loaded["length_s"], 1.5);
    EXPECT_FALSE (loaded.hasProperty ("missing"));
    load (home().getChildFile ("gone.wav"));
    EXPECT_TRUE ((bool) sampler->getSamplerVar()["missing"]);
}
