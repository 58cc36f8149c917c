// The plans a valid sound.render request becomes, on a session with no window: names, files,
// kinds, sources, timing, and what a track copy leaves out.
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "tests/core/CoreSoundFactoryFixture.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

class CoreSoundFactoryPlans : public qtest::SoundFactorySessionTest
{
protected:
    /** "Audio 1" (no instrument) and "Keys" (a synth) on the session. */
    void SetUp() override
    {
        SoundFactorySessionTest::SetUp();

        if (HasFatalFailure())
            return;

        auto& edit = *session->edit();
        edit.ensureNumberOfAudioTracks (1);
        te::getAudioTracks (edit)[0]->setName ("Audio 1");
        keys = dawsession::addInstrumentTrack (edit, "Keys", true);
        ASSERT_NE (keys, nullptr);
    }

    /** Plans the request the way sound.render does, on a factory of the test's. */
    juce::String plan (const juce::String& args, std::vector<soundfactory::Plan>& plans)
    {
        return planAsRender (session->edit(), planFactory(), sessionTracks(), args, plans);
    }

    te::AudioTrack* keys = nullptr;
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
        EXPECT_DOUBLE_EQ (only.bpm, 100.0);
        ASSERT_EQ (only.notes.size(), 1u);
        EXPECT_EQ (only.notes[0].pitch, 60);
        EXPECT_DOUBLE_EQ (only.notes[0].startBeat, 0.0);
        EXPECT_DOUBLE_EQ (only.notes[0].lengthBeats, 1.0);
        EXPECT_EQ (only.notes[0].velocity, 100);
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
        EXPECT_EQ (plans[1].name, "bass 2");
        EXPECT_EQ (plans[0].file.getFileName(), "20261220-041500-7-01-bass.wav");
        EXPECT_EQ (plans[1].file.getFileName(), "20261220-041500-7-02-bass-2.wav");
        EXPECT_EQ (plans[2].file.getFileName(), "20261220-041500-7-03-sound.wav");
        EXPECT_EQ (plans[3].file.getFileName(), "20261220-041500-7-04-deep-bass.wav");
        EXPECT_EQ (plans[0].file.getParentDirectory(), soundfactory::rendersDir());
        EXPECT_EQ (plans[0].kind, "boom");
        EXPECT_EQ (plans[1].notes[0].velocity, 100);
        EXPECT_EQ (plans[1].notes[0].pitch, 40);

        for (const auto& p : plans)
            EXPECT_TRUE (soundfactory::isRenderName (p.file.getFileName())) << p.file.getFileName();
    }

    struct SlugCase { const char* name; const char* slug; };
    for (const auto& c : { SlugCase { "  Deep  Bass!! ", "deep-bass" }, SlugCase { "***", "sound" }, SlugCase { "Ünïcode Pad", "n-code-pad" },
                           SlugCase { "A-B--C", "a-b-c" } })
        EXPECT_EQ (soundfactory::slug (juce::String::fromUTF8 (c.name)), c.slug) << c.name;

    EXPECT_EQ (soundfactory::slug (juce::String::repeatedString ("ab ", 30)).length(), 40);
}

TEST_F (CoreSoundFactoryPlans, TrackCopiesAreReducedAndPatchesAreOnlyTriedOnTheSpareSynth)
{
    auto& edit = *session->edit();
    ASSERT_NE (keys, nullptr);

    // Two clips, the later one muted: the span still reaches its end.
    addClip (*keys, 1.0, 3.0);
    auto* muted = addClip (*keys, 4.0, 6.5);
    ASSERT_NE (muted, nullptr);
    muted->setMuted (true);

    // A hosted effect after the synth is left out of the copy.
    keys->pluginList.insertPlugin (hostedState ("Space Echo", "/nowhere/Space Echo.vst3"), -1);
    auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys));
    ASSERT_NE (synth, nullptr);
    const auto songPatch = juce::JSON::toString (dawsession::synthPatchVar (*synth));

    std::vector<soundfactory::Plan> plans;
    ASSERT_EQ (plan (R"({"sounds": [{"track": "Keys"},
                                        {"track": "Keys", "notes": [{"pitch": 48}], "patch": {"knobs": {"masterLevel": -20}}},
                                        {"patch": {"knobs": {"ampRelease": 0.1}}, "loop_beats": 4}]})", plans), "");
    ASSERT_EQ (plans.size(), 3u);

    const auto& range = plans[0];
    EXPECT_EQ (range.source, "track");
    EXPECT_EQ (range.name, "Keys");
    EXPECT_TRUE (range.fromTrack);
    EXPECT_TRUE (range.isRange);
    EXPECT_DOUBLE_EQ (range.startS, 1.0);
    EXPECT_DOUBLE_EQ (range.endS, 6.5);
    EXPECT_TRUE (range.notes.empty());
    EXPECT_TRUE (range.tempoState.isValid());
    EXPECT_EQ (range.snapshot.clips.size(), 1) << "muted clips count for the span, but are not played";
    EXPECT_TRUE (range.leftOut.contains ("Space Echo"));
    EXPECT_TRUE (range.trackPatch.isObject());
    EXPECT_EQ (range.snapshot.kind, "midi");
    EXPECT_TRUE (range.snapshot.sends.empty());
    EXPECT_TRUE (range.snapshot.outputTarget.isEmpty());

    for (const auto& state : range.snapshot.pluginStates)
        EXPECT_NE (state[te::IDs::type].toString(), juce::String (te::ExternalPlugin::xmlTypeName));

    const auto& notes = plans[1];
    EXPECT_FALSE (notes.isRange);
    EXPECT_TRUE (notes.snapshot.clips.isEmpty()) << "notes play against the instrument, not the clips";
    EXPECT_TRUE (notes.patch.isObject());
    EXPECT_EQ (notes.name, "Keys 2");

    const auto& patchOnly = plans[2];
    EXPECT_EQ (patchOnly.source, "patch");
    EXPECT_EQ (patchOnly.name, "patch");
    EXPECT_DOUBLE_EQ (patchOnly.loopBeats, 4.0);

    // The song's synth is as it was.
    EXPECT_EQ (juce::JSON::toString (dawsession::synthPatchVar (*synth)), songPatch);
    EXPECT_EQ (te::getAudioTracks (edit).size(), 2);
}
