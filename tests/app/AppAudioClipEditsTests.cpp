// The edits of the arrangement's selection inside audio clips through the session window: the
// fades on a time selection, the crop to it and the bare reverse of the selected clip. Gain,
// normalise, warp markers and the warp-map text, the loop switch and clip effects are tested
// headless (tests/core/CoreAudioClipEditsTests.cpp), as are named fades, a MIDI clip's loop,
// adding a file and moving a clip to a slot (tests/core/CoreClipCommandsTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawClipEdits.h"

#include "engine/model/clips/AudioClipBase.h"

class AppAudioClipEdits : public AppClipFixture
{
protected:
    te::AudioClipBase& audioClip (int trackIndex, int index)
    {
        return *dynamic_cast<te::AudioClipBase*> (track (trackIndex).getClips()[index]);
    }
};

TEST_F (AppAudioClipEdits, FadesOnTheSelectionRunFromEachClipsEdgesToTheSelections)
{
    addWave (0, 0.0, 4.0);
    addWave (1, 1.5, 2.5);
    view().timeSelection = { true, 1.0, 3.0, 0, 1 };
    expectOk (run ("clip.fade"));

    auto& outer = audioClip (0, 0);
    EXPECT_NEAR (outer.getFadeIn().inSeconds(), 1.0, 1e-9);
    EXPECT_NEAR (outer.getFadeOut().inSeconds(), 1.0, 1e-9);

    // The selection covers both sides of the inner clip: they keep 10 ms.
    auto& inner = audioClip (1, 0);
    EXPECT_NEAR (inner.getFadeIn().inSeconds(), 0.01, 1e-9);
    EXPECT_NEAR (inner.getFadeOut().inSeconds(), 0.01, 1e-9);
    EXPECT_EQ (undoName(), "create fades");
}

TEST_F (AppAudioClipEdits, CropCutsClipsBackToTheRange)
{
    addWave (0, 0.0, 3.0);
    addWave (0, 2.0, 5.0);
    addWave (0, 7.0, 11.0);

    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Audio 1","start_s":8,"end_s":4})")), "clip.crop: end_s must be after start_s");
    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Audio 1","start_s":20,"end_s":30})")), "no clip in that range");
    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Nowhere","start_s":1,"end_s":2})")), "no such track: Nowhere");
    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Audio 1","start_s":1})")), "clip.crop: end_s is missing (seconds on the timeline)");

    expectOk (run ("clip.crop", R"({"track":"Audio 1","start_s":4,"end_s":8})"));
    EXPECT_EQ (spans (0), "0.000-3.000 4.000-5.000 7.000-8.000");
    EXPECT_EQ (undoName(), "crop clips");
    EXPECT_NEAR (track (0).getClips()[1]->getOffset().inSeconds(), 2.0, 1e-9) << "the cropped clip plays on from where it was";

    // The bare form crops to the selection; with nothing selected the assistant is told how to name it.
    EXPECT_EQ (errorOf (runAsAgent ("clip.crop")), "clip.crop: nothing is highlighted to crop to - name it: { track, start_s, end_s }");
    view().timeSelection = { true, 0.5, 2.5, 0, 0 };
    expectOk (run ("clip.crop"));
    EXPECT_EQ (spans (0), "0.500-2.500 4.000-5.000 7.000-8.000");
}

TEST_F (AppAudioClipEdits, TheBareReverseFlipsTheSelectedClipAndTakesItsGrooveOff)
{
    addWave (0, 0.0, 4.0);
    EXPECT_EQ (errorOf (runAsAgent ("clip.reverse")), "clip.reverse: no audio clip is selected - name it: { track, clip, reversed? }");

    auto* clip = &audioClip (0, 0);
    clip->state.setProperty (dawsession::kGrooveNameProp, "Swing", nullptr);
    clip->state.setProperty (dawsession::kGrooveBaseProp, "", nullptr);
    view().reselect (clip);
    expectOk (run ("clip.reverse"));
    EXPECT_TRUE (clip->isReversed.get());
    EXPECT_FALSE (clip->state.hasProperty (dawsession::kGrooveNameProp));
    EXPECT_EQ (w->statusText, "groove off (a reversed clip renders instead of warping)");
    ASSERT_NE (view().selectedBox, nullptr);
    EXPECT_EQ (view().selectedBox->clip, clip) << "the clip stays selected";

    expectOk (run ("clip.reverse"));
    EXPECT_FALSE (clip->isReversed.get());
}
