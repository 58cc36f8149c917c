// sound.render's plans on a session with no window: what a valid request becomes (names,
// files, kinds, sources, timing, what a track copy leaves out), and the refusals in the
// assistant's own terms with the bounds that pass.
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "tests/core/CoreSoundFactoryFixture.h"

#include "daw/session/DawTurnState.h"
#include "engine/model/PluginManager.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

namespace core_sound_plan_tests
{
    /** n sounds of the preset, each given as the text. */
    juce::String soundsOf (int n, const juce::String& sound)
    {
        juce::StringArray all;

        for (int i = 0; i < n; ++i)
            all.add (sound);

        // The text goes in unchecked, so it may be an invalid sound: 2 and "5" give {"sounds": [5,
        // 5]}.
        return "{\"sounds\": [" + all.joinIntoString (", ") + "]}";
    }

    // Notes of 0.01 beat placed end to end. 513 of them end at beat 5.13, far below the length
    // limit, so a refusal can only be about their number.
    juce::String notesOf (int n)
    {
        juce::StringArray all;

        for (int i = 0; i < n; ++i)
            all.add ("{\"pitch\": 60, \"start_beat\": " + juce::String (i * 0.01) + ", \"length_beats\": 0.01}");

        return "[" + all.joinIntoString (", ") + "]";
    }
}

// Two ways in: plan() hands back the plans for a close look, while call() goes through the
// session's command and shows just the reply, whose ok and error the refusal cases read.
class CoreSoundFactoryPlans : public qtest::SongSoundFactoryTest
{
protected:
    /** Plans the request the way sound.render does, on a factory of the test's. */
    juce::String plan (const juce::String& args, std::vector<soundfactory::Plan>& plans)
    {
        // Answers the error text, which is empty when the request was accepted, and fills plans.
        return planAsRender (session->edit(), planFactory(), sessionTracks(), args, plans);
    }

    /** sound.render run by key, in an agent turn unless asked otherwise. */
    juce::var call (const juce::String& args, bool agentTurn = true)
    {
        // Set around this one run and then put to false, not to its earlier value, so the next
        // call starts outside a turn.
        dawsession::agentTurnActiveFlag() = agentTurn;
        // Malformed text parses to a void var, so the args must be valid JSON to reach the check a
        // case is meant for.
        auto reply = session->run ("sound.render", juce::JSON::parse (args));
        dawsession::agentTurnActiveFlag() = false;
        return reply;
    }

};

TEST_F (CoreSoundFactoryPlans, PlansCarryTheirNamesFilesKindsAndTiming)
{

    // Only a preset: one C3 of one beat at the song's tempo, named after the preset.
    {
        std::vector<soundfactory::Plan> plans;
        ASSERT_EQ (plan (R"({"sounds": [{"preset": "SOFT KEYS"}]})", plans), "");
        ASSERT_EQ (plans.size(), 1u);
        const auto& only = plans[0];
        EXPECT_EQ (only.name, "SOFT KEYS");
        EXPECT_EQ (only.source, "preset");
        EXPECT_EQ (only.preset, "SOFT KEYS");
        EXPECT_TRUE (only.presetPatch.isObject());
        EXPECT_TRUE (only.presetStrict);
        // The request names no bpm, so this figure comes from the song.
        EXPECT_DOUBLE_EQ (only.bpm, 100.0);
        ASSERT_EQ (only.notes.size(), 1u);
        EXPECT_EQ (only.notes[0].pitch, 60);
        EXPECT_DOUBLE_EQ (only.notes[0].startBeat, 0.0);
        EXPECT_DOUBLE_EQ (only.notes[0].lengthBeats, 1.0);
        EXPECT_EQ (only.notes[0].velocity, 100);
        // The tail used when tail_s is left out. A request may set it from 0 to 30.
        EXPECT_DOUBLE_EQ (only.tailS, 10.0);
    }

    // Names unique ignoring case, file names from the stamp, the number and the slug.
    {
        std::vector<soundfactory::Plan> plans;
        ASSERT_EQ (plan (R"({"sounds": [{"preset": "SOFT KEYS", "name": "Bass", "kind": "808"},
                                            {"preset": "SOFT KEYS", "name": "bass", "notes": [{"pitch": 40, "velocity": 100.9}]},
                                            {"preset": "SOFT KEYS", "name": "?!*"},
                                            {"preset": "SOFT KEYS", "name": "Deep  Bass!!"}]})", plans), "");
        ASSERT_EQ (plans.size(), 4u);
        EXPECT_EQ (plans[0].name, "Bass");
        // The second name keeps its own small letters and gets a number, because "Bass" is taken
        // already.
        EXPECT_EQ (plans[1].name, "bass 2");
        EXPECT_EQ (plans[0].file.getFileName(), "20261220-041500-7-01-bass.wav");
        // The two digits before the slug are the sound's place in the request. The slug comes from
        // the name after it was made unique, hence bass-2.
        EXPECT_EQ (plans[1].file.getFileName(), "20261220-041500-7-02-bass-2.wav");
        // Nothing in "?!*" can stand in a slug, so the fallback word is used.
        EXPECT_EQ (plans[2].file.getFileName(), "20261220-041500-7-03-sound.wav");
        EXPECT_EQ (plans[3].file.getFileName(), "20261220-041500-7-04-deep-bass.wav");
        EXPECT_EQ (plans[0].file.getParentDirectory(), soundfactory::rendersDir());
        // The request said "808": the plan holds the name of the kind that word stands for.
        EXPECT_EQ (plans[0].kind, "boom");
        // A velocity of 100.9 is cut to 100, not rounded to 101. A fractional pitch, by contrast,
        // is refused, as a later test shows.
        EXPECT_EQ (plans[1].notes[0].velocity, 100);
        EXPECT_EQ (plans[1].notes[0].pitch, 40);

        // The names planned here must also be recognised by isRenderName, so a change to the
        // naming has to be made on both sides.
        for (const auto& p : plans)
            EXPECT_TRUE (soundfactory::isRenderName (p.file.getFileName())) << p.file.getFileName();
    }

    // A run of other characters becomes one dash, and none is kept at either end. Letters outside
    // ASCII count as such characters: in "Ünïcode Pad" the first is dropped and the second becomes
    // the dash in n-code.
    struct SlugCase { const char* name; const char* slug; };
    for (const auto& c : { SlugCase { "  Deep  Bass!! ", "deep-bass" }, SlugCase { "***", "sound" }, SlugCase { "Ünïcode Pad", "n-code-pad" },
                           SlugCase { "A-B--C", "a-b-c" } })
        EXPECT_EQ (soundfactory::slug (juce::String::fromUTF8 (c.name)), c.slug) << c.name;

    // The 90 characters would give a slug of 89, which is cut to 40.
    EXPECT_EQ (soundfactory::slug (juce::String::repeatedString ("ab ", 30)).length(), 40);
}

TEST_F (CoreSoundFactoryPlans, TrackCopiesAreReducedAndPatchesAreOnlyTriedOnTheSpareSynth)
{
    auto& edit = *session->edit();
    ASSERT_NE (keys, nullptr);

    // Two clips, the later one muted: the span still reaches its end.
    addClip (*keys, 1.0, 3.0);
    // Starts at 4.0 and ends at 6.5, past the end of the clip that is heard, so the two possible
    // spans differ: 1.0 to 3.0 without it, 1.0 to 6.5 with it.
    auto* muted = addClip (*keys, 4.0, 6.5);
    ASSERT_NE (muted, nullptr);
    muted->setMuted (true);

    // A hosted effect after the synth is left out of the copy.
    keys->pluginList.insertPlugin (hostedState ("Space Echo", "/nowhere/Space Echo.vst3"), -1);
    // The hosted effect was added at the end of the list, and the track's instrument must still be
    // found as the built-in synth.
    auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys));
    ASSERT_NE (synth, nullptr);
    // Kept as text before any planning, for the comparison at the end of the test.
    const auto songPatch = juce::JSON::toString (dawsession::synthPatchVar (*synth));

    std::vector<soundfactory::Plan> plans;
    ASSERT_EQ (plan (R"({"sounds": [{"track": "Keys"},
                                        {"track": "Keys", "notes": [{"pitch": 48}], "patch": {"knobs": {"masterLevel": -20}}},
                                        {"patch": {"knobs": {"ampRelease": 0.1}}, "loop_beats": 4}]})", plans), "");
    ASSERT_EQ (plans.size(), 3u);

    // With neither notes nor start_s and end_s given, the sound is the whole stretch of the
    // track's clips.
    const auto& range = plans[0];
    EXPECT_EQ (range.source, "track");
    EXPECT_EQ (range.name, "Keys");
    EXPECT_TRUE (range.fromTrack);
    EXPECT_TRUE (range.isRange);
    EXPECT_DOUBLE_EQ (range.startS, 1.0);
    EXPECT_DOUBLE_EQ (range.endS, 6.5);
    // Empty because the copied clips carry the music. The default single C3 is for sounds without
    // a part of their own.
    EXPECT_TRUE (range.notes.empty());
    EXPECT_TRUE (range.tempoState.isValid());
    EXPECT_EQ (range.snapshot.clips.size(), 1) << "muted clips count for the span, but are not played";
    EXPECT_TRUE (range.leftOut.contains ("Space Echo"));
    EXPECT_TRUE (range.trackPatch.isObject());
    EXPECT_EQ (range.snapshot.kind, "midi");
    EXPECT_TRUE (range.snapshot.sends.empty());
    EXPECT_TRUE (range.snapshot.outputTarget.isEmpty());

    // Checked by type and not by name, so no hosted plug-in at all may be among the copied states.
    for (const auto& state : range.snapshot.pluginStates)
        EXPECT_NE (state[te::IDs::type].toString(), juce::String (te::ExternalPlugin::xmlTypeName));

    const auto& notes = plans[1];
    EXPECT_FALSE (notes.isRange);
    EXPECT_TRUE (notes.snapshot.clips.isEmpty()) << "notes play against the instrument, not the clips";
    EXPECT_TRUE (notes.patch.isObject());
    // A name taken from the track goes through the same numbering as a given one, and the first
    // sound already has "Keys".
    EXPECT_EQ (notes.name, "Keys 2");

    const auto& patchOnly = plans[2];
    EXPECT_EQ (patchOnly.source, "patch");
    // With no name, preset or track to borrow from, the source word serves as the name.
    EXPECT_EQ (patchOnly.name, "patch");
    EXPECT_DOUBLE_EQ (patchOnly.loopBeats, 4.0);

    // The song's synth is as it was.
    EXPECT_EQ (juce::JSON::toString (dawsession::synthPatchVar (*synth)), songPatch);
    // Still just "Audio 1" and "Keys": planning left no working track in the song.
    EXPECT_EQ (te::getAudioTracks (edit).size(), 2);
}

TEST_F (CoreSoundFactoryPlans, RefusalsSayInTheAssistantsTermsWhatIsWrong)
{
    auto& edit = *session->edit();

    // A track whose instrument is a hosted plug-in the engine knows as an instrument.
    auto* hosted = dawsession::addInstrumentTrack (edit, "Hosted", false);
    ASSERT_NE (hosted, nullptr);
    juce::PluginDescription description;
    description.name = "Big Synth";
    // The known-plug-in entry and the state inserted below use the same identifier, which ties the
    // two together.
    description.fileOrIdentifier = "/nowhere/Big Synth.vst3";
    description.pluginFormatName = "VST3";
    description.isInstrument = true;
    engine->getPluginManager().knownPluginList.addType (description);
    hosted->pluginList.insertPlugin (hostedState ("Big Synth", description.fileOrIdentifier), 0);
    // Confirms the setup. Without a hosted instrument here, the "Hosted" case would be refused for
    // another reason.
    ASSERT_NE (dynamic_cast<te::ExternalPlugin*> (dawsession::trackInstrument (*hosted)), nullptr);

    // Starts the errors about one entry. Errors about the whole call, such as too many sounds or
    // too many seconds, name no sound.
    const juce::String p = "sound.render: sound 1: ";
    // 40 beats at 120 bpm last 20 s, within the 60 s a sound may take. Sixteen of them are an
    // allowed number of sounds but add up to 320 s, so only the limit for the whole call is
    // broken.
    const auto twenty = R"({"preset": "SOFT KEYS", "loop_beats": 40, "bpm": 120})";
    // Must match the order in which the message lists the fields, so a new field of a sound has to
    // be added here too.
    const juce::String keyList = "name, preset, patch, track, notes, bpm, loop_beats, start_s, end_s, tail_s, kind";

    // Most cases break one rule just past its edge: 17 sounds against 16, 513 notes against 512,
    // or 122 beats at 120 bpm, which is 61.0 s against 60. The case of "Keys" without clips relies
    // on this test adding none.
    struct Case { juce::String args; juce::String error; };
    const Case cases[] = {
        { "{}", "sound.render: sounds: [ { preset | patch | track, notes?, ... } ] required" },
        { R"({"sounds": []})", "sound.render: sounds: [ { preset | patch | track, notes?, ... } ] required - one entry a sound, up to 16" },
        { core_sound_plan_tests::soundsOf (17, "5"), "sound.render: 17 sounds in one call: the most is 16 - send them in several calls" },
        { R"({"sounds": [5]})", p + "an object { preset | patch | track, notes?, ... }" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "foo": 1}]})", p + "no field 'foo' (a sound has " + keyList + ")" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "name": 3}]})", p + "name is a name (text)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "track": "Keys"}]})",
          p + "give one source - a preset or a track, not both (a patch may be laid over either)" },
        { R"({"sounds": [{"name": "x"}]})",
          p + "needs a source - preset: a VESSOM preset's name, patch: { set, knobs, routes }, or track: a track's name" },
        { R"({"sounds": [{"track": "Nope"}]})", p + "no track 'Nope'" },
        { R"({"sounds": [{"track": "Audio 1"}]})",
          p + "'Audio 1' has no instrument - a track of audio is already measured by the engine's own tools (analyze_stem, "
              "describe_region); sound.render renders an INSTRUMENT track" },
        { R"({"sounds": [{"track": "Hosted"}]})",
          p + "the instrument on 'Hosted' is a hosted plug-in (Big Synth) - it is not built a second time here; track.bounce prints "
              "that track" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": "120"}]})", p + "bpm is a tempo, 20..400" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 19.9}]})", p + "bpm is a tempo, 20..400" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 400.1}]})", p + "bpm is a tempo, 20..400" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "tail_s": -0.1}]})", p + "tail_s is the most to keep after the last note, 0..30 seconds" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "notes": []}]})",
          p + "notes: [ { pitch, start_beat?, length_beats?, velocity? } ] (leave notes out for one C3)" },
        { "{\"sounds\": [{\"preset\": \"SOFT KEYS\", \"notes\": " + core_sound_plan_tests::notesOf (513) + "}]}",
          p + "513 notes - the most a sound takes is 512" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "notes": [{"pitch": 60.5}]}]})",
          p + "every note needs a pitch (a whole MIDI note number, 0-127)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "notes": [{"pitch": 128}]}]})", p + "pitch 128 is off the keyboard (0-127; 60 is middle C)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "start_s": 1}]})", p + "start_s / end_s are a range of a TRACK's own part" },
        { R"({"sounds": [{"track": "Keys", "start_s": 1}]})", p + "a range of the song is start_s AND end_s, in seconds" },
        { R"({"sounds": [{"track": "Keys"}]})",
          p + "'Keys' has no clips to play - give notes: [ { pitch, ... } ] to hear its instrument" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "loop_beats": 122, "bpm": 120}]})",
          p + "61.0 s - a sound is at most 60 s (a longer stretch of a track is track.bounce, or session.export)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "kind": ""}]})",
          p + "kind '' is not a kind of sound (" + samplepacks::kindList() + ")" },
        { core_sound_plan_tests::soundsOf (16, twenty), "sound.render: " + juce::String (320.0) + " s of sound in one call: the most is 300 s" },
    };

    for (const auto& c : cases)
    {
        const auto reply = call (c.args);
        EXPECT_FALSE ((bool) reply["ok"]) << c.args;
        // The whole text is compared, so any rewording of a refusal has to be repeated in the
        // table.
        EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
    }

    // The bounds themselves pass.
    for (const auto* args : { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 20}]})", R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 400}]})",
                              R"({"sounds": [{"preset": "SOFT KEYS", "tail_s": 0}]})", R"({"sounds": [{"preset": "SOFT KEYS", "tail_s": 30}]})" })
    {
        // These go through plan(), where an empty answer means accepted. They pair with the
        // refused 19.9, 400.1 and -0.1 above, which shows that the limits themselves are included.
        std::vector<soundfactory::Plan> plans;
        EXPECT_EQ (plan (args, plans), "") << args;
    }
}
