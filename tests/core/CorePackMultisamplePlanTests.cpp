// pack.multisample's planning and its case on a session with no window: the refusals of its
// arguments (one table), the zones and render plans of an accepted call, an existing
// instrument (a manifest row or only its folder), and its whole road, rendered in the
// background as the session window has it rendered, into the pack.
#include "tests/core/CorePackPlanFixture.h"

// Checks pack.multisample at two depths: the fixture's errorOf and run send the command through
// the session and read its reply, while planMulti calls the planner directly and hands back the
// plans and the job. Each test starts with the empty pack P that the fixture creates, so a test
// that needs a name already taken adds it before the first call. The background host only counts
// the jobs it is handed until its rendering pointer names the session; the last test sets that
// pointer to get real files.
class CorePackMultisamplePlan : public core_pack_plan_fixture::PackPlanTest {};

TEST_F (CorePackMultisamplePlan, RefusalsNameTheArgumentAndItsBounds)
{
    // Two names are taken in two ways: 'Warm Keys' by a manifest row and 'Folder Only' by a bare
    // directory. The cases below ask for 'warm keys' in lower case, so the clash has to be found
    // whatever the case.
    addRows ("[]", R"([{"name": "Warm Keys", "folder": "Instruments/Warm Keys", "zones": []}])");
    ASSERT_TRUE (pack.getChildFile ("Instruments/Folder Only").createDirectory().wasOk());

    const juce::String p = "pack.multisample: ";
    // Builds a call that is valid apart from the fields put in, so the error can only come from
    // those fields.
    const auto call = [] (const juce::String& fields)
    {
        return "{\"pack\": \"P\", \"name\": \"Glass\", \"preset\": \"SOFT KEYS\"" + (fields.isNotEmpty() ? ", " + fields : juce::String())
             + "}";
    };

    // turn says whether the command runs inside an agent turn. Only the last case switches it off,
    // with the same arguments as the case before it, to show that the refusal outside a turn comes
    // ahead of the argument checks.
    struct Case { juce::String args; juce::String error; bool turn = true; };
    // The zone count is (hi - lo) / step, rounded down, plus one: 127 / 7 gives 18, so 19 zones,
    // and 48 / 3 gives 16, so 17, one too many. With both lo_note and velocity wrong, the error
    // names lo_note, so a call reports one fault at a time.
    const Case cases[] = {
        { call (R"("root": 60)"), p + "no field 'root' (pack.multisample takes pack, name, preset, patch, track, lo_note, hi_note, "
                                      "step_semitones, length_beats, velocity, bpm, tail_s, overwrite)" },
        { call (R"("lo_note": 60.5)"), p + "lo_note is a whole number, 0..127" },
        { call (R"("hi_note": 128)"), p + "hi_note is a whole number, 0..127" },
        { call (R"("velocity": 0)"), p + "velocity is a whole number, 1..127" },
        { call (R"("step_semitones": "4")"), p + "step_semitones is a whole number, 1..24" },
        { call (R"("lo_note": -1, "velocity": 0)"), p + "lo_note is a whole number, 0..127" },
        { call (R"("length_beats": 0)"), p + "length_beats is how long each zone's note is held (more than 0)" },
        { call (R"("length_beats": "4")"), p + "length_beats is how long each zone's note is held (more than 0)" },
        { call (R"("overwrite": "yes")"), p + "overwrite is true or false" },
        { call (R"("lo_note": 60, "hi_note": 59)"), p + "hi_note is below lo_note" },
        { call (R"("lo_note": 0, "hi_note": 127, "step_semitones": 7)"),
          p + "19 zones (0..127 every 7 semitones): a Sampler holds 16 - widen step_semitones or narrow the range" },
        { call (R"("lo_note": 36, "hi_note": 84, "step_semitones": 3)"),
          p + "17 zones (36..84 every 3 semitones): a Sampler holds 16 - widen step_semitones or narrow the range" },
        { R"({"pack": "P", "name": "warm keys", "preset": "SOFT KEYS"})",
          p + "the pack P already has an instrument called 'warm keys' - another name, or overwrite: true to replace it" },
        { R"({"pack": "P", "name": "Folder Only", "preset": "SOFT KEYS", "overwrite": false})",
          p + "the pack P already has an instrument called 'Folder Only' - another name, or overwrite: true to replace it" },
        { R"({"pack": "P", "name": "Glass", "track": "Nope"})", p + "no track 'Nope'" },
        { R"({"pack": "P", "name": "Glass"})",
          p + "needs a source - preset: a VESSOM preset's name, patch: { set, knobs, routes }, or track: a track's name" },
        { R"({"pack": "P", "name": 3, "preset": "SOFT KEYS"})", p + "name: the instrument's name" },
        { R"({"pack": "P", "name": "a/b", "preset": "SOFT KEYS"})",
          p + "an instrument's name becomes a file's name: no / \\ : * ? \" < > | and no leading dot" },
        { R"({"name": "Glass", "preset": "SOFT KEYS"})", p + "pack: the pack's name" },
        { R"({"name": "Glass", "preset": "SOFT KEYS"})", "ask the engineer to add sounds to a sample pack - it renders and finishes them", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (errorOf ("pack.multisample", c.args, c.turn), c.error) << c.args;

    // The host notes a job in this map as soon as renderSounds is called, so an empty map means no
    // case got that far.
    EXPECT_TRUE (background.jobs.empty()) << "a refused call submits nothing";
    EXPECT_FALSE (pack.getChildFile ("Instruments/Glass").exists()) << "planning writes nothing";
}

TEST_F (CorePackMultisamplePlan, EveryZoneIsOneNoteAtItsRootWithTheCallsLengthAndVelocity)
{
    // The row makes the name taken, so the call below is accepted only because it passes
    // overwrite: true.
    addRows ("[]", R"([{"name": "Warm Keys", "folder": "Instruments/Warm Keys", "zones": []}])");

    std::vector<soundfactory::Plan> plans;
    samplepacks::MultiJob job;
    const juce::String args = R"({"pack": "p", "name": " warm keys ", "preset": "SOFT KEYS", "lo_note": 48, "hi_note": 62,
                                  "step_semitones": 4, "length_beats": 0.5, "velocity": 90.0, "bpm": 100, "tail_s": 1.5,
                                  "overwrite": true})";
    // An empty string means the call was accepted. The test stops here otherwise, as the checks
    // below index into the plans.
    ASSERT_EQ (planMulti (args, plans, job), juce::String());

    EXPECT_TRUE (job.overwriteAllowed);
    // The name is trimmed but keeps the case of the call, not that of the manifest row it
    // replaces; the pack, asked for as 'p', still resolves to P's folder.
    EXPECT_EQ (job.instrumentName, "warm keys");
    EXPECT_EQ (job.packDir, pack);
    EXPECT_EQ (job.folderPath, "Instruments/warm keys");
    // The folder keeps the space in the name, while the file name turns it into an underscore.
    EXPECT_EQ (job.presetPath, "Instruments/warm keys/warm_keys.vessom");
    EXPECT_EQ (job.sourceText, "preset:SOFT KEYS");
    // Roots climb by 4 from 48 and stop at 60, because the next one, 64, would pass hi_note 62.
    ASSERT_EQ (job.zones.size(), 4u);
    ASSERT_EQ (plans.size(), 4u);

    const int roots[] = { 48, 52, 56, 60 };
    const char* names[] = { "warm keys C2", "warm keys E2", "warm keys G#2", "warm keys C3" };

    for (size_t k = 0; k < plans.size(); ++k)
    {
        const auto& plan = plans[k];
        EXPECT_EQ (job.zones[k].rootNote, roots[k]);
        EXPECT_EQ (plan.name, names[k]);
        EXPECT_TRUE (plan.wantPatch) << k;
        EXPECT_EQ (plan.preset, "SOFT KEYS");
        EXPECT_EQ (plan.bpm, 100.0);
        EXPECT_EQ (plan.tailS, 1.5);
        ASSERT_EQ (plan.notes.size(), 1u);
        EXPECT_EQ (plan.notes[0].pitch, roots[k]);
        EXPECT_EQ (plan.notes[0].startBeat, 0.0);
        EXPECT_EQ (plan.notes[0].lengthBeats, 0.5);
        // The call gave 90.0: a number with nothing after the point counts as whole, unlike the
        // 60.5 refused above.
        EXPECT_EQ (plan.notes[0].velocity, 90);
    }

    // The edges of the range: one zone over every key, and 16 zones exactly.
    struct Range { const char* fields; size_t zones; int lastRoot, lastLo; };
    // A zone begins halfway from the root below: roots 112 and 120 meet at 116, and 80 and 84 at
    // 82. The row without fields rests on the defaults, which give 13 zones up to root 84.
    const Range ranges[] = { { R"("lo_note": 60, "hi_note": 60, )", 1, 60, 0 },
                             { R"("lo_note": 0, "hi_note": 127, "step_semitones": 8, )", 16, 120, 116 },
                             { "", 13, 84, 82 } };

    for (const auto& r : ranges)
    {
        std::vector<soundfactory::Plan> rangePlans;
        samplepacks::MultiJob rangeJob;
        // Each fields text ends with a comma because velocity follows it. The source is a patch
        // here instead of a preset, which is what sourceText reports below.
        const auto args = juce::String (R"({"pack": "P", "name": "Glass", "patch": {"knobs": {"ampRelease": 0.1}}, )") + r.fields + R"("velocity": 127})";
        ASSERT_EQ (planMulti (args, rangePlans, rangeJob), juce::String()) << args;
        ASSERT_EQ (rangeJob.zones.size(), r.zones) << r.fields;
        EXPECT_EQ (rangePlans.size(), r.zones);
        EXPECT_EQ (rangeJob.zones.back().rootNote, r.lastRoot);
        EXPECT_EQ (rangeJob.zones.back().loNote, r.lastLo);
        // The top zone reaches key 127 even when its root is 60, so no key above the last root is
        // left silent.
        EXPECT_EQ (rangeJob.zones.back().hiNote, 127);
        EXPECT_EQ (rangeJob.sourceText, "patch");
        EXPECT_EQ (rangePlans.front().notes[0].lengthBeats, 4.0) << "length_beats defaults to 4";
        EXPECT_EQ (rangePlans.front().notes[0].velocity, 127);
    }
}

TEST_F (CorePackMultisamplePlan, TheWholeRoadLeavesTheInstrumentInThePack)
{
    // Must be set before the command runs: both the factory and the rendering are then taken from
    // the session. Left null, the host would only count the job and the wait below would run out.
    background.rendering = session.get();

    // Sent outside an agent turn, yet accepted, since it names its pack. With the default step,
    // 60..64 gives two roots, 60 and 64.
    const auto started = run ("pack.multisample", R"({"pack": "P", "name": "Warm Keys", "preset": "SOFT KEYS", "lo_note": 60,
                                                      "hi_note": 64, "length_beats": 0.5, "tail_s": 0.3})", false);
    ASSERT_EQ (started["deferred"].toString(), "sound") << juce::JSON::toString (started, true);
    const int ticket = started["ticket"];
    // The ticket is open while the sound is being made and is gone once the pack has it, which the
    // same count after the wait shows.
    EXPECT_EQ (session->soundTickets().jobs.count (ticket), 1u);

    ASSERT_TRUE (qtest::pumpUntil ([this] { return background.saw ("added to the sample pack P"); }, 120000))
        << background.lines.joinIntoString (" | ");
    EXPECT_EQ (session->soundTickets().jobs.count (ticket), 0u);

    const auto folder = pack.getChildFile ("Instruments/Warm Keys");
    // The whole listing is compared, so a leftover working file in the folder would fail the test
    // too.
    EXPECT_EQ (fileNames (folder).joinIntoString (" "), "Warm_Keys.vessom Warm_Keys_C3.wav Warm_Keys_E3.wav");

    juce::String error;
    // Read back from the pack's folder, so this checks what was saved and not what the job held in
    // memory.
    const auto manifest = samplepacks::readManifest (pack, error);
    ASSERT_EQ (manifest["instruments"].size(), 1) << error;
    const auto& entry = manifest["instruments"][0];
    EXPECT_EQ (entry["name"].toString(), "Warm Keys");
    EXPECT_EQ (entry["folder"].toString(), "Instruments/Warm Keys");
    EXPECT_EQ (entry["preset"].toString(), "Instruments/Warm Keys/Warm_Keys.vessom");
    EXPECT_EQ (entry["source"].toString(), "preset:SOFT KEYS");
    ASSERT_EQ (entry["zones"].size(), 2);
    EXPECT_EQ (entry["zones"][0]["file"].toString(), "Instruments/Warm Keys/Warm_Keys_C3.wav");
    // Zones are stored from the lowest root up, so the second one is E3.
    EXPECT_EQ ((int) entry["zones"][1]["root_note"], 64);
    EXPECT_GT ((double) entry["zones"][0]["length_s"], 0.0);
    // Adding an instrument does not mark the pack as finished.
    EXPECT_FALSE (manifest.hasProperty ("finished"));
}
