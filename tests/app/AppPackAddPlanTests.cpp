// pack.add's planning through the session window: its refusals through the interpreter (one
// table), the calls it accepts, and the rule that an overwrite never takes another sound's
// file. (The file names, tempo and key texts of what it accepts are the core's tests.)
#include "tests/app/AppPackPlanFixture.h"

#include "daw/session/DawNameTempoKey.h"

namespace
{
namespace pack_add_plan_tests
{
    /** n kick sounds of the preset, named Kick 1 .. Kick n. */
    juce::String kicks (int n)
    {
        // The entries are collected first and joined afterwards, so no comma trails the last one
        // and the array stays valid JSON.
        juce::StringArray all;

        // Counting from 1 gives every entry its own name. kicks (17) therefore can't trip the
        // check for two sounds with one name, and only the count is left to refuse.
        for (int i = 1; i <= n; ++i)
            all.add ("{\"name\": \"Kick " + juce::String (i) + "\", \"kind\": \"kick\", \"preset\": \"SOFT KEYS\"}");

        return "[" + all.joinIntoString (", ") + "]";
    }

    /** A pack.add call of pack P with the sounds (a JSON array) and the extra fields. */
    juce::String addCall (const juce::String& sounds, const juce::String& extra = {})
    {
        // extra is raw JSON members without a trailing comma. Passing "overwrite": true gives
        // {"pack": "P", "overwrite": true, "sounds": [...]}; an empty extra must add no comma, or
        // the object would not parse.
        return "{\"pack\": \"P\", " + (extra.isNotEmpty() ? extra + ", " : juce::String()) + "\"sounds\": " + sounds + "}";
    }
}
}

// Adds nothing to the fixture and only gives these tests their own suite name. GoogleTest builds a
// new fixture object for each test, so rows or windows held in its members don't carry over from
// one test to the next.
class AppPackAddPlan : public app_pack_plan_fixture::PackPlanTest {};

TEST_F (AppPackAddPlan, RefusalsNameTheSoundAndWhatIsWrong)
{
    using namespace pack_add_plan_tests;
    auto w = openSong();
    // The table's 'punchy' case needs this row: it differs from the listed name only in case and
    // must still count as taken.
    addRows (R"([{"name": "Punchy", "kind": "kick", "file": "One Shots/Kicks/Kick_Punchy.wav"}])");
    putFile ("One Shots/Kicks/Kick_Punchy.wav");

    // Sounds are numbered from 1 in the errors. Refusals of the call as a whole, such as too many
    // sounds or a bad overwrite, don't carry this prefix.
    const juce::String p = "pack.add: sound 1: ";
    // Supplies a preset to every one-sound case, so a missing source can't be the reason for the
    // refusal. fields is raw JSON placed after it and must not be empty, because the comma is
    // already there.
    const auto one = [] (const juce::String& fields) { return "[{\"preset\": \"SOFT KEYS\", " + fields + "}]"; };

    // turn goes to errorOf as its last argument, and cases that leave it out get true. The one
    // false case sends the same arguments as the case before it and gets a different error, so
    // that refusal comes ahead of the check for the pack's name.
    struct Case { juce::String args; juce::String error; bool turn = true; };
    // Each case must fail on exactly the check it names, so the rest of its call has to pass
    // whatever is checked earlier. The pair Punchy and Kick Punchy sends overwrite: true for this
    // reason: otherwise sound 1 would already be refused over the sound in the pack. Both become
    // Kick_Punchy.wav, since a name that starts with its kind doesn't get the kind twice.
    const Case cases[] = {
        { addCall (kicks (17)), "pack.add: 17 sounds in one call: the most is 16 - send them in several calls" },
        { addCall ("[{\"name\": \"Kick\", \"kind\": \"kick\", \"preset\": \"SOFT KEYS\"}, "
                   "{\"name\": \"kick\", \"kind\": \"kick\", \"preset\": \"SOFT KEYS\"}]"),
          "pack.add: sound 2: two sounds in this call are called 'kick'" },
        { addCall (one (R"("name": "A", "kind": "kicks")")),
          p + "kind 'kicks' is not one (kinds: " + samplepacks::kindList() + ")" },
        { addCall (one (R"("name": "A", "kind": "drums")")),
          p + "kind 'drums' is a whole beat - give loop_beats (a single hit is kick, snare, hat ...)" },
        { addCall (one (R"("name": "A", "kind": "kick", "tail": "cut")")),
          p + "tail is a loop's (give loop_beats) - a one-shot ends in a fade" },
        { addCall (one (R"("name": "A", "kind": "pad", "key": "Am")")),
          p + "key is a loop's - a one-shot of a pitched kind carries the note it was played at" },
        { addCall (one (R"("name": "A", "kind": "pad", "loop_beats": 4.5, "bpm": 120)")),
          p + "a pack's loop is whole beats (loop_beats 4.5)" },
        { addCall (one (R"("name": "A", "kind": "pad", "loop_beats": 4, "bpm": 39.9)")),
          p + "a pack's loop is 40-220 BPM - what a file's name can carry (bpm 39.9)" },
        { addCall (one (R"("name": "A", "kind": "pad", "loop_beats": 4, "bpm": 220.1)")),
          p + "a pack's loop is 40-220 BPM - what a file's name can carry (bpm 220.1)" },
        { addCall (one (R"("name": "A", "kind": "pad", "loop_beats": 4, "bpm": 120, "key": "H minor")")),
          p + "key 'H minor' is not a key (A minor, F# major, Bbm ...)" },
        { addCall (one (R"("name": "Pad Am", "kind": "pad", "notes": [{"pitch": 60}])")),
          p + "its file's name (Pad_Am_C3.wav) would read as the key Am in the browser - rename it" },
        { addCall (one (R"("name": "Groove 90bpm", "kind": "drums", "loop_beats": 4, "bpm": 120)")),
          p + "its file's name (Drum_Loop_Groove_90bpm_120bpm.wav) reads as 90 BPM, not 120 - rename it" },
        { addCall ("[{\"name\": \"Punchy\", \"kind\": \"kick\", \"preset\": \"SOFT KEYS\"}, "
                   "{\"name\": \"Kick Punchy\", \"kind\": \"kick\", \"preset\": \"SOFT KEYS\"}]", "\"overwrite\": true"),
          "pack.add: sound 2: 'Kick Punchy' would be the same file as another sound of this call (Kick_Punchy.wav)" },
        { addCall (one (R"("name": "punchy", "kind": "kick")")),
          p + "the pack P already has a sound called 'punchy' - another name, or overwrite: true to replace it" },
        { addCall (one (R"("name": "A", "kind": "kick")"), "\"overwrite\": \"yes\""), "pack.add: overwrite is true or false" },
        { addCall ("[]"), "pack.add: sounds: [ { name, kind, preset | patch | track, notes?, loop_beats?, ... } ] required - "
                          "one entry a sound, up to 16 (kinds: " + samplepacks::kindList() + ")" },
        { addCall (one (R"("name": 5, "kind": "kick")")), p + "name is text" },
        { addCall (one (R"("name": "A", "kind": "kick", "foo": 1)")),
          p + "no field 'foo' (a sound has name, preset, patch, track, notes, bpm, loop_beats, start_s, end_s, tail_s, kind)" },
        { R"({"sounds": []})", "pack.add: pack: the pack's name (pack.create makes one, pack.list says what there is)" },
        { R"({"sounds": []})", "ask the engineer to add sounds to a sample pack - it renders and finishes them", false },
        { R"({"pack": "Nope", "sounds": []})", "pack.add: no pack 'Nope' (packs: P)" },
    };

    // Whole messages are compared, so a change of wording in the planner has to be made here too.
    // EXPECT lets the remaining cases run after a mismatch, and the printed arguments tell which
    // one failed.
    for (const auto& c : cases)
        EXPECT_EQ (errorOf (*w, "pack.add", c.args, c.turn), c.error) << c.args;

    EXPECT_TRUE (w->soundJobs.empty()) << "a refused call submits nothing";
    // One refused case names this file's sound with overwrite: true, so the bytes show that
    // permission to overwrite touches nothing when the call is refused.
    EXPECT_EQ (pack.getChildFile ("One Shots/Kicks/Kick_Punchy.wav").loadFileAsString(), "old bytes");
}

TEST_F (AppPackAddPlan, AcceptedCallsAndTheirEdges)
{
    using namespace pack_add_plan_tests;
    auto w = openSong();

    // The limits themselves pass: 16 sounds, 4.0000005 beats as 4, 40 and 220 BPM.
    const juce::String accepted[] = {
        addCall (kicks (16)),
        addCall (R"([{"name": "A", "kind": "pad", "preset": "SOFT KEYS", "loop_beats": 4.0000005, "bpm": 40}])"),
        addCall (R"([{"name": "A", "kind": "pad", "preset": "SOFT KEYS", "loop_beats": 2, "bpm": 220, "tail": "cut"}])"),
    };

    for (const auto& args : accepted)
    {
        // Fresh for each call, so the sizes compared below belong to this call alone: 16 and 16
        // for the first, 1 and 1 for the others.
        std::vector<soundfactory::Plan> plans;
        samplepacks::AddJob job;
        // An empty string from planAdd means the call was accepted.
        EXPECT_EQ (planAdd (*w, args, plans, job), juce::String()) << args;
        EXPECT_EQ (job.sounds.size(), plans.size()) << args;
    }

    std::vector<soundfactory::Plan> plans;
    samplepacks::AddJob job;
    const auto wide = addCall (R"([{"name": " Wide ", "kind": "pad", "preset": "SOFT KEYS", "loop_beats": 4.0000005,
                                    "bpm": 40, "tail": "cut", "key": "f# major"}])");
    // ASSERT rather than EXPECT: a refused call could leave both lists empty, and front() on an
    // empty list is undefined.
    ASSERT_EQ (planAdd (*w, wide, plans, job), juce::String());
    const auto& loop = job.sounds.front();
    EXPECT_EQ (loop.name, "Wide");
    EXPECT_EQ (plans.front().name, "Wide");
    EXPECT_TRUE (loop.loop);
    // 4.0000005 becomes a whole 4, while the table above has 4.5 refused: only a tiny deviation is
    // forgiven.
    EXPECT_EQ (loop.loopBeats, 4);
    EXPECT_EQ (loop.bpm, 40.0);
    // "cut" has to reach both the job and the plan, so each is checked.
    EXPECT_FALSE (loop.wrapTail);
    EXPECT_FALSE (plans.front().loopTail) << "the plan's tail follows \"cut\"";
    EXPECT_EQ (loop.key, "F#maj");
    // F# lies six semitones above C, counting C as 0.
    EXPECT_EQ (loop.keyTonic, 6);
    // The name is built from kind, Loop, the trimmed name, the normalised key and the tempo. The
    // preset below shares the same stem.
    EXPECT_EQ (loop.packPath, "Loops/Synths/Pad_Loop_Wide_F#maj_40bpm.wav");
    EXPECT_EQ (loop.presetPath, "Presets/Pad_Loop_Wide_F#maj_40bpm.vessom");
    EXPECT_EQ (loop.wavFile, pack.getChildFile (loop.packPath));
    EXPECT_EQ (loop.presetFile, pack.getChildFile (loop.presetPath));
    EXPECT_EQ (loop.source, "preset:SOFT KEYS");
    EXPECT_TRUE (plans.front().wantPatch);
    EXPECT_FALSE (job.overwriteAllowed);
    EXPECT_EQ (job.packDir, pack);
    EXPECT_FALSE (loop.written);

    // An accepted call is submitted to the window's factory and answered with its ticket.
    const auto reply = run (*w, "pack.add", addCall (R"([{"name": "Punchy", "kind": "kick", "preset": "SOFT KEYS",
                                                          "notes": [{"pitch": 36, "length_beats": 0.25}], "tail_s": 0.2}])"));
    // The text is compared whole, so the order of the properties counts. The ticket is 1 because
    // the four planAdd calls above used none up.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "deferred": "sound", "rendering": true, "ticket": 1})");
    EXPECT_EQ (w->soundJobs.count (1), 1u);
}

TEST_F (AppPackAddPlan, AnOverwriteNeverTakesAnotherSoundsFile)
{
    using namespace pack_add_plan_tests;
    auto w = openSong();
    // Here the row is called Kick Punchy, not Punchy. A new kick called Punchy has a different
    // name but leads to the same file.
    addRows (R"([{"name": "Kick Punchy", "kind": "kick", "file": "One Shots/Kicks/Kick_Punchy.wav"}])");
    const auto taken = putFile ("One Shots/Kicks/Kick_Punchy.wav", "Kick Punchy's bytes");
    const auto unlisted = putFile ("One Shots/Kicks/Kick_Loose.wav");
    // Listing the folder as well as reading the bytes also catches a file added, renamed or
    // removed beside the taken one.
    const auto before = fileNames (taken.getParentDirectory());

    const auto punchy = R"([{"name": "Punchy", "kind": "kick", "preset": "SOFT KEYS"}])";
    const juce::String refusal = "pack.add: sound 1: 'Punchy' would be the same file as the sound 'Kick Punchy' in the pack "
                                 "(Kick_Punchy.wav)";

    // The flag makes no difference: overwrite covers a sound's own file, never one that another
    // entry names.
    for (auto* overwrite : { "\"overwrite\": true", "\"overwrite\": false" })
        EXPECT_EQ (errorOf (*w, "pack.add", addCall (punchy, overwrite)), refusal) << overwrite;

    EXPECT_EQ (taken.loadFileAsString(), "Kick Punchy's bytes");
    EXPECT_EQ (fileNames (taken.getParentDirectory()), before);
    EXPECT_TRUE (w->soundJobs.empty());

    // The sound of that name itself may be replaced with overwrite, and so may a file no entry names.
    const auto loose = R"([{"name": "Loose", "kind": "kick", "preset": "SOFT KEYS"}])";
    // No row lists Kick_Loose.wav, yet its presence on disk is enough to refuse a call without
    // overwrite.
    EXPECT_EQ (errorOf (*w, "pack.add", addCall (loose)),
               "pack.add: sound 1: One Shots/Kicks/Kick_Loose.wav is already in the pack - another name, or overwrite: true to "
               "replace it");

    // The lower-case name still matches the entry Kick Punchy, so this counts as replacing that
    // sound and not as taking another's file.
    for (auto* sounds : { R"([{"name": "kick punchy", "kind": "kick", "preset": "SOFT KEYS"}])", loose })
    {
        std::vector<soundfactory::Plan> plans;
        samplepacks::AddJob job;
        EXPECT_EQ (planAdd (*w, addCall (sounds, "\"overwrite\": true"), plans, job), juce::String()) << sounds;
        EXPECT_TRUE (job.overwriteAllowed);
    }

    EXPECT_EQ (unlisted.loadFileAsString(), "old bytes") << "planning writes nothing";
}
