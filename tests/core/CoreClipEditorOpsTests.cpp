// The audio clip editor's edits on a session with no window: each control maps to its clip
// command, which the session runs on the clip, and following the key sends the song's root
// when the file knows none.
#include "daw/core/ClipEditorOps.h"
#include "tests/support/CoreClipFixture.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/LoopInfo.h"

namespace core_clip_editor_ops_tests
{
    namespace te = tracktion::engine;
    namespace ops = dawcore::clipeditorops;

    class CoreClipEditorOps : public qtest::ClipSessionTest
    {
    protected:
        te::AudioClipBase& audio()
        {
            if (clip == nullptr)
                clip = dynamic_cast<te::AudioClipBase*> (addWave (0, 0.0, 4.0));
            return *clip;
        }

        /** Runs the editor's edit of the first clip on "Audio 1" as the window sends it; whether it applied. */
        bool editClip (const juce::String& control, const juce::var& value)
        {
            const auto command = ops::commandFor (&edit(), audio(), "Audio 1", 0, control, value, false);
            return command.has_value() && (bool) session->run (command->key, command->args)["ok"];
        }

        te::AudioClipBase* clip = nullptr;
    };
}

using namespace core_clip_editor_ops_tests;

TEST_F (CoreClipEditorOps, EachControlIsItsClipCommand)
{
    struct Case { const char* control; juce::var value; bool sameGesture; const char* key; const char* args; };
    const Case cases[] = {
        { "pitch", 3.0, false, "clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 3.0})" },
        { "gain", -6.0, true, "clip.gain", R"({"track": "Audio 1", "clip": 0, "same_gesture": true, "gain_db": -6.0})" },
        { "reverse", true, false, "clip.reverse", R"({"track": "Audio 1", "clip": 0, "reversed": true})" },
        { "warp", false, false, "clip.warp", R"({"track": "Audio 1", "clip": 0, "on": false})" },
        { "loop", true, false, "clip.loop", R"({"track": "Audio 1", "clip": 0, "on": true})" },
        { "auto_pitch", false, false, "clip.auto_pitch", R"({"track": "Audio 1", "clip": 0, "on": false})" },
    };

    for (const auto& c : cases)
    {
        const auto command = ops::commandFor (&edit(), audio(), "Audio 1", 0, c.control, c.value, c.sameGesture);
        ASSERT_TRUE (command.has_value()) << c.control;
        EXPECT_EQ (command->key, c.key) << c.control;
        EXPECT_EQ (juce::JSON::toString (command->args, true), juce::JSON::toString (juce::JSON::parse (c.args), true)) << c.control;
    }

    EXPECT_FALSE (ops::commandFor (&edit(), audio(), "Audio 1", 0, "volume", 1.0, false).has_value());

    EXPECT_TRUE (editClip ("gain", -6.0));
    EXPECT_NEAR (audio().getGainDB(), -6.0f, 1.0e-3);
    EXPECT_TRUE (editClip ("reverse", true));
    EXPECT_TRUE (audio().isReversed.get());
    EXPECT_FALSE (editClip ("volume", 1.0));
}

TEST_F (CoreClipEditorOps, FollowKeySendsTheSongsRootWhenTheFileKnowsNone)
{
    ASSERT_TRUE ((bool) run ("key.set", R"({"tonic": "A", "scale": "minor"})")["ok"]);
    ASSERT_LT (audio().getLoopInfo().getRootNote(), 0);

    // Off never sends a root.
    EXPECT_FALSE (ops::commandFor (&edit(), audio(), "Audio 1", 0, "auto_pitch", false, false)->args.hasProperty ("root_note"));
    editClip ("auto_pitch", false);
    EXPECT_LT (audio().getLoopInfo().getRootNote(), 0);

    EXPECT_EQ ((int) ops::commandFor (&edit(), audio(), "Audio 1", 0, "auto_pitch", true, false)->args["root_note"], 9);
    EXPECT_TRUE (editClip ("auto_pitch", true));
    EXPECT_TRUE (audio().autoPitch.get());
    EXPECT_EQ (audio().getLoopInfo().getRootNote() % 12, 9);
}

TEST_F (CoreClipEditorOps, AnOpenEditorsClipIsReportedByItsTrackAndIndexWhileItIsOnOne)
{
    const auto json = [] (const juce::var& v) { return juce::JSON::toString (v, true); };
    addWave (1, 0.0, 1.0);
    auto* second = addWave (1, 2.0, 3.0);

    EXPECT_EQ (json (ops::openEditorVar ("piano_roll", second)), R"({"kind": "piano_roll", "track": "Audio 2", "clip": 1})");
    EXPECT_TRUE (ops::openEditorVar ("step_grid", nullptr).isVoid());

    // A clip that left its track is reported no more, and one earlier on the track moves the index.
    juce::ReferenceCountedObjectPtr<te::Clip> held (second);
    track (1).getClips()[0]->removeFromParent();
    EXPECT_EQ (json (ops::openEditorVar ("step_grid", second)), R"({"kind": "step_grid", "track": "Audio 2", "clip": 0})");
    second->removeFromParent();
    EXPECT_TRUE (ops::openEditorVar ("piano_roll", held.get()).isVoid());
}
