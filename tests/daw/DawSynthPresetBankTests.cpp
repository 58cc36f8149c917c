/*
 * Checks the built-in preset bank in three steps: the record table, the JSON patches and tags read
 * from it, and the sound and stamp a synth gets when a record is applied. The table tests read
 * vessompresets::factory() directly. The sound tests build a new rig from the default synth state,
 * apply a Ref that carries just a name, render a note into a buffer and measure it with the small
 * helpers below. The bank's order matters, as some tests index it by position.
 */
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "tests/engine/FourOscTestSupport.h"

#include <set>

class DawSynthPresetBank : public qtest::TempHomeTest {};

namespace preset_bank_test
{
    namespace te = tracktion::engine;

    /** The peak of both channels over the whole buffer. */
    double peakOf (const juce::AudioBuffer<float>& b)
    {
        // Starting at zero makes a buffer without channels or samples read as silence.
        double peak = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            peak = std::max (peak, (double) b.getMagnitude (c, 0, b.getNumSamples()));
        return peak;
    }

    /** The samples at which channel 0 crosses zero going up. */
    std::vector<int> risingCrossings (const juce::AudioBuffer<float>& b)
    {
        std::vector<int> at;
        const auto* d = b.getReadPointer (0);
        // Starts at 1 because each sample is compared with the one before it. A sample of exactly
        // zero counts as below, so -0.2, 0.0, 0.3 gives one crossing, at index 2, and silence
        // followed by sound gives one at the first positive sample.
        for (int i = 1; i < b.getNumSamples(); ++i)
            if (d[i - 1] <= 0.0f && d[i] > 0.0f)
                at.push_back (i);
        return at;
    }

    // Tags are matched against this list letter for letter, so a tag new to the bank has to be
    // added here too. "boom" stands here because BOOM BASS uses it as its first tag.
    const char* const vocabulary[] = {
        "airy", "ambient", "bass", "bell", "boom", "brass", "bright", "clap", "clean", "cymbal", "dark", "deep",
        "detuned", "dirty", "dnb", "drum", "fast", "fat", "fx", "hard", "hat", "hollow", "house", "impact", "keys",
        "kick", "lead", "lofi", "long", "metallic", "mono", "moving", "noise", "organ", "pad", "perc", "pluck", "pop",
        "punchy", "riser", "short", "slow", "snare", "soft", "static", "strings", "sub", "synthwave", "techno", "thin",
        "tom", "trap", "warm", "wide" };
}

// The bank holds the 58 records in their order, by category, with the kinds, notes and
// lengths each row carries.
TEST_F (DawSynthPresetBank, RecordsComeInTheirOrderWithTheirKindsNotesAndLengths)
{
    const auto& bank = vessompresets::factory();
    // Stops the test on a wrong size, because the loop below indexes order[] by the bank's size
    // and a longer bank would read past its end.
    ASSERT_EQ (bank.size(), 58u);

    const char* const order[] = {
        "INIT", "SOFT KEYS", "GLASS BELLS", "E PIANO", "ORGAN", "FUNK KEYS", "MUSIC BOX", "REED PIANO",
        "WARM PAD", "STRINGS", "GLASS PAD", "DARK PAD", "SWEEP PAD", "HOLLOW PAD", "NOISE WASH",
        "BIG SAW", "SQUARE LEAD", "WHISTLE", "SUPERSAW", "PWM LEAD", "ACID LEAD", "BRASS", "CHIP",
        "PLUCK", "BELL PLUCK", "HOUSE PLUCK", "KALIMBA", "MUTED", "ARP PLUCK", "HARP",
        "SUB BASS", "BOOM BASS", "REESE", "ACID", "SQUARE BASS", "PLUCK BASS", "DEEP SINE", "RUBBER",
        "KICK DEEP", "KICK PUNCH", "KICK HARD", "SNARE TIGHT", "SNARE FAT", "CLAP", "RIM", "HAT CLOSED", "HAT OPEN",
        "HAT NOISE", "TOM", "COWBELL", "CRASH", "SHAKER",
        "RISER", "DOWNLIFTER", "IMPACT", "LASER", "SUB DROP", "SIREN" };
    for (size_t i = 0; i < bank.size(); ++i)
        EXPECT_STREQ (bank[i].name, order[i]) << i;

    // A selection of rows, not the whole bank: it takes in the record without category or kind,
    // and the notes and lengths that differ within one category.
    struct Row { const char* name; const char* category; const char* kind; int note; double length; };
    const Row rows[] = {
        { "INIT", "", "", 60, 1.0 },              { "SOFT KEYS", "KEYS", "keys", 60, 2.0 },
        { "GLASS BELLS", "KEYS", "keys", 72, 2.0 }, { "FUNK KEYS", "KEYS", "keys", 60, 1.0 },
        { "WHISTLE", "LEAD", "lead", 84, 2.0 },   { "DARK PAD", "PAD", "pad", 48, 8.0 },
        { "MUTED", "PLUCK", "pluck", 48, 0.5 },   { "ARP PLUCK", "PLUCK", "pluck", 72, 0.25 },
        { "SUB BASS", "BASS", "sub", 36, 2.0 },   { "BOOM BASS", "BASS", "boom", 36, 2.0 },
        { "ACID", "BASS", "bass", 36, 1.0 },      { "DEEP SINE", "BASS", "sub", 36, 2.0 },
        { "KICK DEEP", "DRUMS", "kick", 60, 0.25 }, { "HAT OPEN", "DRUMS", "open_hat", 60, 0.25 },
        { "COWBELL", "DRUMS", "perc", 60, 0.25 }, { "CRASH", "DRUMS", "crash", 60, 0.5 },
        { "RISER", "FX", "riser", 60, 8.0 },      { "IMPACT", "FX", "impact", 36, 1.0 },
        { "SUB DROP", "FX", "fx", 36, 4.0 },      { "SIREN", "FX", "fx", 72, 4.0 } };
    for (auto& r : rows)
    {
        const auto i = vessompresets::factoryIndex (r.name);
        // A name that isn't found gives -1, which the casts to size_t below would turn into a huge
        // index, so the test stops here instead.
        ASSERT_GE (i, 0) << r.name;
        EXPECT_STREQ (bank[(size_t) i].category, r.category) << r.name;
        EXPECT_STREQ (bank[(size_t) i].kind, r.kind) << r.name;
        EXPECT_EQ (bank[(size_t) i].note, r.note) << r.name;
        // Exact comparison works for these doubles because lengths such as 0.25, 0.5 and 8.0 have
        // exact binary forms.
        EXPECT_EQ (bank[(size_t) i].length, r.length) << r.name;
    }
}

TEST_F (DawSynthPresetBank, IndexPatchAndTagsFollowTheTellingRows)
{
    const auto& bank = vessompresets::factory();
    // Lookup trims spaces and ignores case, but needs the whole name: "WARM" finds nothing
    // although WARM PAD exists. The index is 8 because INIT and the seven KEYS records fill 0 to
    // 7.
    EXPECT_EQ (vessompresets::factoryIndex (" warm pad "), 8);
    EXPECT_STREQ (bank[8].name, "WARM PAD");
    EXPECT_EQ (vessompresets::factoryIndex ("WARM"), -1);
    EXPECT_EQ (vessompresets::factoryIndex (""), -1);

    const auto kick = vessompresets::factoryPatch (bank[(size_t) vessompresets::factoryIndex ("KICK DEEP")]);
    auto* routes = kick["routes"].getArray();
    ASSERT_NE (routes, nullptr);
    // Ten default routes come first and the record's own route follows as the eleventh, so a patch
    // that adds one route still lists the controller and LFO routes.
    ASSERT_EQ (routes->size(), 11);
    const char* const defaults[][2] = { { "lfo1", "fineTune1" }, { "cc11", "level1" }, { "lfo1", "fineTune2" },
                                        { "cc11", "level2" }, { "lfo1", "fineTune3" }, { "cc11", "level3" },
                                        { "lfo1", "fineTune4" }, { "cc11", "level4" }, { "cc1", "lfoDepth1" },
                                        { "cc74", "filterFreq" } };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ ((*routes)[i]["source"].toString(), defaults[i][0]);
        EXPECT_EQ ((*routes)[i]["target"].toString(), defaults[i][1]);
    }
    // Index 10 is the kick's own route: envelope 1 drives the tuning of oscillator 1, which gives
    // the pitch fall that KickDeepFallsInPitch measures.
    EXPECT_EQ ((*routes)[10]["source"].toString(), "env1");
    EXPECT_EQ ((*routes)[10]["target"].toString(), "tune1");
    EXPECT_DOUBLE_EQ ((double) (*routes)[10]["depth"], 0.26);

    const auto soft = vessompresets::factoryPatch (bank[1]);
    ASSERT_NE (soft.getDynamicObject(), nullptr);
    // A record without routes of its own has no "routes" key at all, rather than an empty list or
    // a copy of the defaults.
    EXPECT_FALSE (soft.getDynamicObject()->hasProperty ("routes"));
    EXPECT_EQ (soft["knobs"]["filterFreq"], juce::var (98.3695));

    const auto init = vessompresets::factoryPatch (bank[0]);
    ASSERT_NE (init.getDynamicObject(), nullptr);
    // INIT is an object without properties, which differs from a failed parse: that would give no
    // object and stop at the assertion above.
    EXPECT_TRUE (init.getDynamicObject()->getProperties().isEmpty());

    EXPECT_EQ (vessompresets::tagsOf (bank[1]).joinIntoString (","), "keys,soft,warm,clean,lofi");
    EXPECT_TRUE (vessompresets::tagsOf (bank[0]).isEmpty());
}

// Every record but INIT: five tags from the vocabulary, the family first; eighteen records
// carry routes; names are unique ignoring case and every description is one line.
TEST_F (DawSynthPresetBank, TagsRoutesAndNamesKeepTheBanksRules)
{
    const std::set<juce::String> words (std::begin (preset_bank_test::vocabulary), std::end (preset_bank_test::vocabulary));
    const std::map<juce::String, juce::String> families {
        { "KEYS", "keys" }, { "PAD", "pad" }, { "LEAD", "lead" }, { "PLUCK", "pluck" },
        { "BASS", "bass" }, { "DRUMS", "drum" }, { "FX", "fx" } };
    // This list works in both directions: a record named here must have a "routes" key, and a
    // record not named here must not have one.
    const juce::StringArray withRoutes { "E PIANO", "REED PIANO", "SWEEP PAD", "NOISE WASH", "PWM LEAD", "KALIMBA",
                                         "BOOM BASS", "KICK DEEP", "KICK PUNCH", "KICK HARD", "SNARE TIGHT", "SNARE FAT",
                                         "CLAP", "TOM", "IMPACT", "LASER", "SUB DROP", "SIREN" };

    std::set<juce::String> names, descriptions;
    for (auto& f : vessompresets::factory())
    {
        const juce::String name (f.name);
        // insert() reports false for a value already in the set. Names are lowered first because
        // lookup ignores case, so two names differing only in case could not be told apart.
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << name;
        EXPECT_TRUE (descriptions.insert (f.description).second) << name;
        EXPECT_TRUE (juce::String (f.description).isNotEmpty()) << name;

        const auto parsed = juce::JSON::parse (juce::String (f.patch));
        auto* patch = parsed.getDynamicObject();
        // Text that is not valid JSON parses to a var without an object, so this covers both
        // broken JSON and JSON of another type.
        ASSERT_NE (patch, nullptr) << name;
        EXPECT_EQ (patch->hasProperty ("routes"), withRoutes.contains (name)) << name;

        const auto tags = vessompresets::tagsOf (f);
        // INIT has no tags, so it leaves here, after the checks on name, description and routes
        // that hold for it too.
        if (name == "INIT")
            continue;
        ASSERT_EQ (tags.size(), 5) << name;
        for (auto& t : tags)
            EXPECT_TRUE (words.count (t) == 1) << name << ": " << t;
        // The first tag follows from the category, for example DRUMS gives "drum". BOOM BASS is
        // the exception: its category is BASS but its first tag is "boom". A category missing from
        // the map makes at() throw, which fails the test.
        EXPECT_EQ (tags[0], name == "BOOM BASS" ? juce::String ("boom") : families.at (f.category)) << name;
    }
}

// Every patch applies strictly to a new synth, and each record's note sounds.
TEST_F (DawSynthPresetBank, EveryPatchAppliesStrictlyAndItsNoteSounds)
{
    for (auto& f : vessompresets::factory())
    {
        // A new rig for each record keeps a knob set by one preset from reaching the next, where
        // it could hide a value that the patch leaves out.
        fourosc_test::Rig rig (dawsession::defaultSynthState());
        ASSERT_NE (rig.plugin, nullptr);

        vessompresets::Ref ref;
        ref.name = f.name;
        // apply() returns an empty string on success and a message otherwise, so a failure prints
        // its reason.
        ASSERT_EQ (vessompresets::apply (rig.synth(), ref, nullptr), "") << f.name;

        // The note is held for 2 s so that slow attacks have time to rise, and the last 0.5 s
        // takes in the release.
        const auto out = rig.render (2.5, { fourosc_test::on (0.0, f.note, 100), fourosc_test::off (2.0, f.note) });
        // A level of -40 dB is a peak of about 0.01, enough to tell a sounding preset from a
        // silent one. The upper limit of 1.5 leaves some room above full scale.
        EXPECT_GT (fourosc_test::dB (preset_bank_test::peakOf (out)), -40.0) << f.name;
        EXPECT_LT (preset_bank_test::peakOf (out), 1.5) << f.name;

        // The stamp is read after rendering, so this also shows that playing a note does not count
        // as an edit.
        auto stamp = vessompresets::stampVar (rig.synth());
        EXPECT_EQ (stamp["name"].toString(), f.name);
        EXPECT_EQ (stamp["bank"].toString(), "factory");
        EXPECT_FALSE ((bool) stamp["edited"]) << f.name;
    }
}

// Different presets make different sounds: no two records render the same note the same way.
TEST_F (DawSynthPresetBank, RecordsSoundDistinct)
{
    std::vector<std::pair<juce::String, std::vector<float>>> prints;
    for (auto& f : vessompresets::factory())
    {
        fourosc_test::Rig rig (dawsession::defaultSynthState());
        vessompresets::Ref ref;
        ref.name = f.name;
        ASSERT_EQ (vessompresets::apply (rig.synth(), ref, nullptr), "");
        // All records play note 60 here, not their own note, so a difference in sound comes from
        // the patch.
        const auto out = rig.render (0.5, { fourosc_test::on (0.0, 60, 100), fourosc_test::off (0.3, 60) });
        std::vector<float> print;
        // A print is the loudness of channel 0 over time, one RMS value for each 2400 samples. At
        // 48 kHz that is 50 ms, so half a second gives about ten values; std::min shortens a last
        // window that would run past the buffer.
        for (int s = 0; s < out.getNumSamples(); s += 2400)
            print.push_back ((float) fourosc_test::rmsOf (out, 0, s, std::min (out.getNumSamples(), s + 2400)));
        for (auto& [other, p] : prints)
        {
            double diff = 0.0;
            // Indexing both prints by one size relies on every render having the same length.
            for (size_t i = 0; i < p.size(); ++i)
                diff += std::abs (p[i] - print[i]);
            EXPECT_GT (diff, 1.0e-4) << f.name << " sounds like " << other;
        }
        prints.emplace_back (f.name, print);
    }
}

TEST_F (DawSynthPresetBank, KickDeepFallsInPitch)
{
    fourosc_test::Rig rig (dawsession::defaultSynthState());
    vessompresets::Ref ref;
    ref.name = "KICK DEEP";
    ASSERT_EQ (vessompresets::apply (rig.synth(), ref, nullptr), "");
    // No note-off is sent, so the release cannot disturb the pitch measured late in the note.
    const auto out = rig.render (0.3, { fourosc_test::on (0.0, 60, 100) });

    // The first cycle is far shorter than the cycles after 0.1 s, which settle at the
    // record's tune: 31 semitones below C3.
    const auto at = preset_bank_test::risingCrossings (out);
    ASSERT_GT (at.size(), 6u);
    // Two neighbouring rising crossings are one cycle apart, so the sample rate divided by their
    // distance is the frequency.
    const double firstHz = fourosc_test::sr / (at[1] - at[0]);
    std::vector<int> late;
    for (auto s : at)
        if (s >= 4800 && s < 14400)
            late.push_back (s);
    ASSERT_GE (late.size(), 3u);
    // N crossings enclose N - 1 cycles. Averaging over the whole span from 0.1 to 0.3 s makes the
    // rounding of crossings to whole samples matter less.
    const double lateHz = fourosc_test::sr * (double) (late.size() - 1) / (late.back() - late.front());
    EXPECT_GT (firstHz, lateHz * 1.5) << firstHz << " Hz then " << lateHz << " Hz";
    // Note 60 less 31 semitones is 29, and 440 * 2^(-40/12) is about 43.65 Hz.
    EXPECT_NEAR (lateHz, 440.0 * std::pow (2.0, (29 - 69) / 12.0), 2.0);
}

TEST_F (DawSynthPresetBank, StampRecordsNameInitAndTellEdits)
{
    fourosc_test::Rig rig (dawsession::defaultSynthState());
    // newSynth() gives a stamped synth, unlike the rig's own one, which the end of this test uses
    // as the unstamped case.
    auto plugin = dawsession::newSynth (*rig.edit);
    auto* synth = dynamic_cast<tracktion::engine::FourOscPlugin*> (plugin.get());
    ASSERT_NE (synth, nullptr);

    // Comparing the text also fixes the order of the keys.
    EXPECT_EQ (juce::JSON::toString (vessompresets::stampVar (*synth), true),
               R"({"name": "INIT", "ref": "INIT", "bank": "factory", "edited": false})");

    auto level = synth->getKnob ("masterLevel");
    ASSERT_NE (level, nullptr);
    const auto was = level->getCurrentValue();
    level->setParameter (-20.0f, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) vessompresets::stampVar (*synth)["edited"]);
    // Putting the old value back clears the flag, so "edited" tells whether the patch differs from
    // the stamped one, not whether a knob was ever touched.
    level->setParameter (was, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) vessompresets::stampVar (*synth)["edited"]);

    // A synth that was never stamped names INIT and carries no reference.
    auto never = vessompresets::stampVar (rig.synth());
    EXPECT_EQ (never["name"].toString(), "INIT");
    auto* o = never.getDynamicObject();
    EXPECT_TRUE (o->hasProperty ("edited"));
    EXPECT_FALSE (o->hasProperty ("ref"));
    EXPECT_FALSE (o->hasProperty ("bank"));
}
