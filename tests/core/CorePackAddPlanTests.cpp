// pack.add's planning with no window: its refusals through the session (one table), the calls
// it accepts, the rule that an overwrite never takes another sound's file, the file names and
// folders of the sounds it accepts as the browser reads them, and the tempo and key texts of
// those names.
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/session/DawNameTempoKey.h"
#include "tests/core/CorePackPlanFixture.h"

namespace core_pack_add_plan_tests
{
    /** n kick sounds of the preset, named Kick 1 .. Kick n. */
    juce::String kicks (int n)
    {
        // The numbers run from 1 to n, so the names are all different and a long list meets the
        // limit on sounds, not the refusal of two equal names.
        juce::StringArray all;

        for (int i = 1; i <= n; ++i)
            all.add ("{\"name\": \"Kick " + juce::String (i) + "\", \"kind\": \"kick\", \"preset\": \"SOFT KEYS\"}");

        return "[" + all.joinIntoString (", ") + "]";
    }

    /** A pack.add call of pack P with the sounds (a JSON array) and the extra fields. */
    juce::String addCall (const juce::String& sounds, const juce::String& extra = {})
    {
        // The extra fields are raw JSON text without a comma of their own: "\"overwrite\": true"
        // becomes {"pack": "P", "overwrite": true, "sounds": ...}, and an empty extra leaves no
        // stray comma behind.
        return "{\"pack\": \"P\", " + (extra.isNotEmpty() ? extra + ", " : juce::String()) + "\"sounds\": " + sounds + "}";
    }

    // Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
    class CorePackAddPlan : public core_pack_plan_fixture::PackPlanTest {};
}

using namespace core_pack_add_plan_tests;

// Works from the outside in: whole calls are planned and their paths compared, then the tempo and
// key texts inside those paths are checked alone, and last the reading of a finished name back
// into tempo and key.
TEST_F (CorePackAddPlan, FileNamesCarryKindNameKeyAndTempoAsTheBrowserReadsThem)
{

    // A rootNote of -1 means the sound carries no note. The kind is the one the plan settles on,
    // which need not be the word given: "KICK" becomes kick and "808" becomes boom.
    struct Case { const char* sound; const char* packPath; int rootNote; const char* kind; };
    // A name that already starts with the kind's word does not get it twice, so "Punchy" and "Kick
    // Punchy" both end as Kick_Punchy.wav. The note is added only when a pitched sound plays a
    // single one: pitch 36 gives 36 / 12 - 2 = octave 1, so C1, while 36 with 43 gives none, and
    // neither does a chord. A loop goes under Loops/ and carries its key, if given, and then its
    // tempo.
    const Case cases[] = {
        { R"({"name": "Punchy", "kind": "kick"})", "One Shots/Kicks/Kick_Punchy.wav", -1, "kick" },
        { R"({"name": "Kick Punchy", "kind": "KICK"})", "One Shots/Kicks/Kick_Punchy.wav", -1, "kick" },
        { R"({"name": "Deep", "kind": "bass", "notes": [{"pitch": 36}]})", "One Shots/Bass/Bass_Deep_C1.wav", 36, "bass" },
        { R"({"name": "Deep", "kind": "bass", "notes": [{"pitch": 36}, {"pitch": 43}]})", "One Shots/Bass/Bass_Deep.wav", -1, "bass" },
        { R"({"name": "Deep Rumble", "kind": "bass", "key": "A minor", "bpm": 120, "loop_beats": 4})",
          "Loops/Bass/Bass_Loop_Deep_Rumble_Am_120bpm.wav", -1, "bass" },
        { R"({"name": "Break", "kind": "drums", "bpm": 92.5, "loop_beats": 4})", "Loops/Drums/Drum_Loop_Break_92.5bpm.wav", -1, "drums" },
        { R"({"name": "Low", "kind": "808", "notes": [{"pitch": 42}]})", "One Shots/Bass/Boom_Low_F#1.wav", 42, "boom" },
        { R"({"name": "Dark", "kind": "pad", "key": "Bbm", "bpm": 100, "loop_beats": 8})", "Loops/Synths/Pad_Loop_Dark_Bbm_100bpm.wav", -1, "pad" },
        { R"({"name": "Rise", "kind": "riser", "bpm": 128, "loop_beats": 16})", "Loops/FX/Riser_Loop_Rise_128bpm.wav", -1, "riser" },
        { R"({"name": "Hat Open Tight", "kind": "open_hat"})", "One Shots/Hats/Hat_Open_Tight.wav", -1, "open_hat" },
        { R"({"name": "Hit", "kind": "chord", "notes": [{"pitch": 60}]})", "One Shots/Chords/Chord_Hit.wav", -1, "chord" },
    };

    for (const auto& c : cases)
    {
        // The table leaves the preset out to keep its rows short. The var shares its object with
        // the pointer, so setting the property there changes the sound that is planned below.
        auto sound = juce::JSON::parse (c.sound);
        sound.getDynamicObject()->setProperty ("preset", "SOFT KEYS");
        // The plans and the job are new for each case, so front() below is this case's sound and
        // not one kept from an earlier call.
        std::vector<soundfactory::Plan> plans;
        samplepacks::AddJob job;
        // This has to stop the test on a refusal, because front() on an empty list is undefined.
        ASSERT_EQ (planAdd (addCall ("[" + juce::JSON::toString (sound, true) + "]"), plans, job), juce::String()) << c.sound;
        const auto& entry = job.sounds.front();
        EXPECT_EQ (entry.packPath, c.packPath) << c.sound;
        EXPECT_EQ (entry.rootNote, c.rootNote) << c.sound;
        EXPECT_EQ (entry.kind, c.kind) << c.sound;
        EXPECT_EQ (juce::JSON::toString (entry.notes, true), juce::JSON::toString (samplepacks::notesVar (plans.front()), true));
    }

    // The texts the names are made of.
    const std::pair<double, const char*> tempos[] = { { 120.0, "120" }, { 92.5, "92.5" }, { 99.25, "99.25" },
                                                      { 120.0000001, "120" }, { 99.999, "100" } };
    // At most two decimals are kept and zeros at the end are dropped: 99.999 rounds to 100.00 and
    // is written "100", while 99.25 stays as it is.
    for (const auto& [bpm, text] : tempos)
        EXPECT_EQ (samplepacks::tempoText (bpm), text) << bpm;

    // The tonic counts semitones up from C, 0 to 11, with -1 for a text that is no key.
    struct Key { const char* text; const char* token; int tonic; bool minor; };
    // Case and outer spaces do not matter for the note's letter, and a note alone is major. The
    // token keeps the spelling it was given while the tonic wraps round: Cb is one below 0, so 11,
    // yet its token is Cbm and not Bm. The flat sign has to be a small b, so "aB" is no key.
    const Key keys[] = { { "a minor", "Am", 9, true }, { "F# major", "F#maj", 6, false }, { "Bbm", "Bbm", 10, true },
                         { "c", "Cmaj", 0, false }, { " Cb min ", "Cbm", 11, true }, { "H", "", -1, false },
                         { "A dorian", "", -1, false }, { "", "", -1, false }, { "aB", "", -1, false } };
    for (const auto& k : keys)
    {
        // A new key for each text, so a tonic from the row before cannot reach the checks of a
        // text that is no key.
        dawsession::MusicalKey key;
        EXPECT_EQ (samplepacks::keyToken (k.text, &key), k.token) << k.text;
        EXPECT_EQ (key.tonic, k.tonic) << k.text;
        EXPECT_EQ (key.minor, k.minor) << k.text;
    }

    // The browser's own readings decide; a key the name states where none was given is wrong too.
    struct Reading { const char* stem; bool loop; double bpm; const char* key; const char* message; };
    // An empty message means the name reads as intended. The expected key is given as a token, but
    // the message spells it as the browser would, so Cmaj appears as "C". A one-shot is wrong as
    // soon as its name shows a tempo, whatever bpm says, because the browser would take it for a
    // loop.
    const Reading readings[] = {
        { "Pad_Loop_Dark_Bbm_100bpm", true, 100.0, "Bbm", "" },
        { "Pad_Loop_Dark_Am_100bpm", true, 100.0, "", "its file's name (Pad_Loop_Dark_Am_100bpm.wav) reads as the key Am where none was given - rename it" },
        { "Pad_Loop_Dark_100bpm", true, 100.0, "Cm", "its file's name (Pad_Loop_Dark_100bpm.wav) reads as no key, not Cm - rename it" },
        { "Pad_Loop_Dark_Am_100bpm", true, 100.0, "Cmaj", "its file's name (Pad_Loop_Dark_Am_100bpm.wav) reads as the key Am, not C - rename it" },
        { "Pad_Loop_Dark", true, 100.0, "", "its file's name (Pad_Loop_Dark.wav) reads as no tempo, not 100 - rename it" },
        { "Kick_Punchy_128bpm", false, 0.0, "", "its file's name (Kick_Punchy_128bpm.wav) would read as a 128 BPM loop in the browser - rename it" },
        { "Kick_Punchy", false, 0.0, "", "" },
    };
    // The stem goes in without its extension; the messages add .wav themselves.
    for (const auto& r : readings)
        EXPECT_EQ (samplepacks::nameReadsWrong (r.stem, r.loop, r.bpm, r.key), r.message) << r.stem;
}

// Each row breaks one rule and has to get exactly that rule's text, so the table also fixes which
// check speaks first when several could.
TEST_F (CorePackAddPlan, RefusalsNameTheSoundAndWhatIsWrong)
{
    // The pack needs a sound of its own before the table runs: the row makes the name "punchy"
    // taken, and the file's bytes show at the end that no refusal touched it.
    addRows (R"([{"name": "Punchy", "kind": "kick", "file": "One Shots/Kicks/Kick_Punchy.wav"}])");
    putFile ("One Shots/Kicks/Kick_Punchy.wav");

    const juce::String p = "pack.add: sound 1: ";
    // Wraps the fields of one sound into an array and supplies the preset, so a row is not refused
    // for lacking a source before its own mistake is reached.
    const auto one = [] (const juce::String& fields) { return "[{\"preset\": \"SOFT KEYS\", " + fields + "}]"; };

    // turn says whether the call is made within an agent's turn. The same empty call is tried both
    // ways, since outside a turn the answer is a hint to ask the engineer and not the missing
    // field.
    struct Case { juce::String args; juce::String error; bool turn = true; };
    // Names are compared without regard to case, so "Kick" and "kick" clash. The row with Punchy
    // and Kick Punchy passes overwrite, or the Punchy already in the pack would be refused first
    // and hide the clash within the call. 39.9 and 220.1 lie just outside the tempo range whose
    // ends the next test accepts. The pack is looked up before the sounds are, which is why an
    // empty list still gets the pack's message.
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

    // The arguments are printed with a failure, as the rows have no names of their own.
    for (const auto& c : cases)
        EXPECT_EQ (errorOf ("pack.add", c.args, c.turn), c.error) << c.args;

    // Checked once after the whole table, so a single row that got through to the factory would
    // show here.
    EXPECT_TRUE (background.jobs.empty()) << "a refused call submits nothing";
    EXPECT_EQ (pack.getChildFile ("One Shots/Kicks/Kick_Punchy.wav").loadFileAsString(), "old bytes");
}

// First the calls on the edge of each limit, planned without the session; then one loop followed
// through every field of its job; last a call through the session, to see what is answered.
TEST_F (CorePackAddPlan, AcceptedCallsAndTheirEdges)
{

    // The limits themselves pass: 16 sounds, 4.0000005 beats as 4, 40 and 220 BPM.
    const juce::String accepted[] = {
        addCall (kicks (16)),
        addCall (R"([{"name": "A", "kind": "pad", "preset": "SOFT KEYS", "loop_beats": 4.0000005, "bpm": 40}])"),
        addCall (R"([{"name": "A", "kind": "pad", "preset": "SOFT KEYS", "loop_beats": 2, "bpm": 220, "tail": "cut"}])"),
    };

    // A job's sounds and the plans run side by side, one plan for each sound, so their counts have
    // to agree.
    for (const auto& args : accepted)
    {
        std::vector<soundfactory::Plan> plans;
        samplepacks::AddJob job;
        EXPECT_EQ (planAdd (args, plans, job), juce::String()) << args;
        EXPECT_EQ (job.sounds.size(), plans.size()) << args;
    }

    std::vector<soundfactory::Plan> plans;
    samplepacks::AddJob job;
    // Everything here needs tidying at once: spaces around the name, a beat count a hair above 4,
    // a key in small letters and a tail that is cut.
    const auto wide = addCall (R"([{"name": " Wide ", "kind": "pad", "preset": "SOFT KEYS", "loop_beats": 4.0000005,
                                    "bpm": 40, "tail": "cut", "key": "f# major"}])");
    ASSERT_EQ (planAdd (wide, plans, job), juce::String());
    const auto& loop = job.sounds.front();
    // The trimmed name has to be in both the job and the plan, since each keeps a copy.
    EXPECT_EQ (loop.name, "Wide");
    EXPECT_EQ (plans.front().name, "Wide");
    EXPECT_TRUE (loop.loop);
    // 4.0000005 is close enough to a whole number to be taken as 4 beats; 4.5 is refused in the
    // table above.
    EXPECT_EQ (loop.loopBeats, 4);
    EXPECT_EQ (loop.bpm, 40.0);
    // "cut" is held twice, in the job and in the plan, and the two have to agree or the sound
    // would be rendered one way and recorded the other.
    EXPECT_FALSE (loop.wrapTail);
    EXPECT_FALSE (plans.front().loopTail) << "the plan's tail follows \"cut\"";
    // The small "f# major" comes out as the token used in names; F is 5 semitones above C, so F#
    // is 6.
    EXPECT_EQ (loop.key, "F#maj");
    EXPECT_EQ (loop.keyTonic, 6);
    // The kind chooses the folder Loops/Synths and the word Pad; then come Loop, the name, the key
    // and the tempo. The preset takes the same stem with another folder and extension, so the two
    // can be matched by name.
    EXPECT_EQ (loop.packPath, "Loops/Synths/Pad_Loop_Wide_F#maj_40bpm.wav");
    EXPECT_EQ (loop.presetPath, "Presets/Pad_Loop_Wide_F#maj_40bpm.vessom");
    // The full files are the relative paths set under the pack's folder. The relative ones are
    // what a manifest can hold, as they still fit when the pack is moved.
    EXPECT_EQ (loop.wavFile, pack.getChildFile (loop.packPath));
    EXPECT_EQ (loop.presetFile, pack.getChildFile (loop.presetPath));
    EXPECT_EQ (loop.source, "preset:SOFT KEYS");
    EXPECT_TRUE (plans.front().wantPatch);
    EXPECT_FALSE (job.overwriteAllowed);
    EXPECT_EQ (job.packDir, pack);
    // Planning only fills the job in, so no sound counts as written yet.
    EXPECT_FALSE (loop.written);

    // An accepted call is handed to the host's factory and answered with its ticket.
    const auto reply = run ("pack.add", addCall (R"([{"name": "Punchy", "kind": "kick", "preset": "SOFT KEYS",
                                                          "notes": [{"pitch": 36, "length_beats": 0.25}], "tail_s": 0.2}])"));
    // The calls above were only planned and took no ticket, so the first one that goes through the
    // session gets number 1.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "deferred": "sound", "rendering": true, "ticket": 1})");
    // The jobs are kept by ticket, so the number in the reply is the one to look the job up by.
    EXPECT_EQ (background.jobs.count (1), 1u);
}

// "Punchy" and "Kick Punchy" are two names for one file. Permission to overwrite covers the sound
// that is named in the call, not a different one that happens to own the file.
TEST_F (CorePackAddPlan, AnOverwriteNeverTakesAnotherSoundsFile)
{
    addRows (R"([{"name": "Kick Punchy", "kind": "kick", "file": "One Shots/Kicks/Kick_Punchy.wav"}])");
    // Bytes of its own, different from the default ones, so a swap with the other file would be
    // noticed.
    const auto taken = putFile ("One Shots/Kicks/Kick_Punchy.wav", "Kick Punchy's bytes");
    // This file lies in the pack's folder with no row in the manifest, so no sound owns it.
    const auto unlisted = putFile ("One Shots/Kicks/Kick_Loose.wav");
    const auto before = fileNames (taken.getParentDirectory());

    const auto punchy = R"([{"name": "Punchy", "kind": "kick", "preset": "SOFT KEYS"}])";
    const juce::String refusal = "pack.add: sound 1: 'Punchy' would be the same file as the sound 'Kick Punchy' in the pack "
                                 "(Kick_Punchy.wav)";

    // The refusal is the same with either value, so the clash is not something that overwrite
    // could settle.
    for (auto* overwrite : { "\"overwrite\": true", "\"overwrite\": false" })
        EXPECT_EQ (errorOf ("pack.add", addCall (punchy, overwrite)), refusal) << overwrite;

    EXPECT_EQ (taken.loadFileAsString(), "Kick Punchy's bytes");
    // The folder's names are compared too, so a new or temporary file beside the old one would be
    // noticed even with the bytes unchanged.
    EXPECT_EQ (fileNames (taken.getParentDirectory()), before);
    EXPECT_TRUE (background.jobs.empty());

    // The sound of that name itself may be replaced with overwrite, and so may a file no entry names.
    const auto loose = R"([{"name": "Loose", "kind": "kick", "preset": "SOFT KEYS"}])";
    // No sound is called "Loose", so the refusal gives the file's path here instead of a sound's
    // name.
    EXPECT_EQ (errorOf ("pack.add", addCall (loose)),
               "pack.add: sound 1: One Shots/Kicks/Kick_Loose.wav is already in the pack - another name, or overwrite: true to "
               "replace it");

    // The first name differs from the entry only in case, so it is the same sound and may replace
    // its own file; the second takes the file that no sound owns.
    for (auto* sounds : { R"([{"name": "kick punchy", "kind": "kick", "preset": "SOFT KEYS"}])", loose })
    {
        std::vector<soundfactory::Plan> plans;
        samplepacks::AddJob job;
        EXPECT_EQ (planAdd (addCall (sounds, "\"overwrite\": true"), plans, job), juce::String()) << sounds;
        EXPECT_TRUE (job.overwriteAllowed);
    }

    // Both calls were accepted with overwrite, yet only planned, so the old file still has to be
    // there.
    EXPECT_EQ (unlisted.loadFileAsString(), "old bytes") << "planning writes nothing";
}
