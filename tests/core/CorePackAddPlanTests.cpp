// pack.add's planning with no window: the file names and folders of the sounds it accepts,
// as the browser reads them, and the tempo and key texts of those names.
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/session/DawNameTempoKey.h"
#include "tests/core/CoreSoundFactoryFixture.h"

namespace
{
    /** A pack.add call of pack P with the sounds (a JSON array). */
    juce::String addCall (const juce::String& sounds)
    {
        return "{\"pack\": \"P\", \"sounds\": " + sounds + "}";
    }

    class CorePackAddPlan : public qtest::SoundFactorySessionTest
    {
    protected:
        void SetUp() override
        {
            SoundFactorySessionTest::SetUp();

        if (HasFatalFailure())
            return;

            ASSERT_EQ (samplepacks::create ("P", {}), juce::String());
        }

        void TearDown() override
        {
            SoundFactorySessionTest::TearDown();
            samplepacks::refresh();
        }

        /** Plans pack.add the way the interpreter does, without submitting anything. */
        juce::String planAdd (const juce::String& args, std::vector<soundfactory::Plan>& plans, samplepacks::AddJob& job)
        {
            auto context = packPlanContext (session->edit(), planFactory(), sessionTracks());
            return samplepacks::planAdd (juce::JSON::parse (args), context, plans, job);
        }
    };
}

TEST_F (CorePackAddPlan, FileNamesCarryKindNameKeyAndTempoAsTheBrowserReadsThem)
{

    struct Case { const char* sound; const char* packPath; int rootNote; const char* kind; };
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
        auto sound = juce::JSON::parse (c.sound);
        sound.getDynamicObject()->setProperty ("preset", "SOFT KEYS");
        std::vector<soundfactory::Plan> plans;
        samplepacks::AddJob job;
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
    for (const auto& [bpm, text] : tempos)
        EXPECT_EQ (samplepacks::tempoText (bpm), text) << bpm;

    struct Key { const char* text; const char* token; int tonic; bool minor; };
    const Key keys[] = { { "a minor", "Am", 9, true }, { "F# major", "F#maj", 6, false }, { "Bbm", "Bbm", 10, true },
                         { "c", "Cmaj", 0, false }, { " Cb min ", "Cbm", 11, true }, { "H", "", -1, false },
                         { "A dorian", "", -1, false }, { "", "", -1, false }, { "aB", "", -1, false } };
    for (const auto& k : keys)
    {
        dawsession::MusicalKey key;
        EXPECT_EQ (samplepacks::keyToken (k.text, &key), k.token) << k.text;
        EXPECT_EQ (key.tonic, k.tonic) << k.text;
        EXPECT_EQ (key.minor, k.minor) << k.text;
    }

    // The browser's own readings decide; a key the name states where none was given is wrong too.
    struct Reading { const char* stem; bool loop; double bpm; const char* key; const char* message; };
    const Reading readings[] = {
        { "Pad_Loop_Dark_Bbm_100bpm", true, 100.0, "Bbm", "" },
        { "Pad_Loop_Dark_Am_100bpm", true, 100.0, "", "its file's name (Pad_Loop_Dark_Am_100bpm.wav) reads as the key Am where none was given - rename it" },
        { "Pad_Loop_Dark_100bpm", true, 100.0, "Cm", "its file's name (Pad_Loop_Dark_100bpm.wav) reads as no key, not Cm - rename it" },
        { "Pad_Loop_Dark_Am_100bpm", true, 100.0, "Cmaj", "its file's name (Pad_Loop_Dark_Am_100bpm.wav) reads as the key Am, not C - rename it" },
        { "Pad_Loop_Dark", true, 100.0, "", "its file's name (Pad_Loop_Dark.wav) reads as no tempo, not 100 - rename it" },
        { "Kick_Punchy_128bpm", false, 0.0, "", "its file's name (Kick_Punchy_128bpm.wav) would read as a 128 BPM loop in the browser - rename it" },
        { "Kick_Punchy", false, 0.0, "", "" },
    };
    for (const auto& r : readings)
        EXPECT_EQ (samplepacks::nameReadsWrong (r.stem, r.loop, r.bpm, r.key), r.message) << r.stem;
}
