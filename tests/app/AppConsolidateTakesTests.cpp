// Consolidating the selection and from a clip's menu, and the assistant's source following the
// chosen take, through the session window (a named consolidate and the takes and comps are
// tested headless: tests/core/CoreConsolidateTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/export/DawRenderToFile.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Engine.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/SourceFileReference.h"
#include "daw/app/StoredIds.h"
#include "engine/io/AudioFormats.h"
#include "tests/support/TakeClips.h"

using qtest::takes::constantLevel;

class AppConsolidateTakes : public AppClipFixture
{
protected:
    juce::File imported()       { return edit().getEditFile().getParentDirectory().getChildFile ("Imported"); }

    te::WaveAudioClip& wave (int trackIndex, int index)
    {
        return *dynamic_cast<te::WaveAudioClip*> (track (trackIndex).getClips()[index]);
    }

    /** A clip on the track playing the first of the files, holding each file as a take. */
    te::WaveAudioClip& clipWithTakes (int trackIndex, const juce::Array<juce::File>& takes, double seconds)
    {
        auto& clip = qtest::takes::clipWithTakes (track (trackIndex), takes, seconds);
        view().rebuildClips();
        return clip;
    }
};

TEST_F (AppConsolidateTakes, TheSelectionGluesEveryLaneAndTheClipMenuGluesItsTargets)
{
    addWave (0, 0.0, 4.0);
    addWave (0, 4.0, 8.0);
    addWave (1, 1.0, 3.0);

    // The assistant's bare call with nothing selected is told how to name it.
    EXPECT_EQ (errorOf (runAsAgent ("clip.consolidate")),
               "clip.consolidate: nothing is selected to consolidate - name it: { track, start_s?, end_s? }");

    view().timeSelection = { true, 2.0, 6.0, 0, 1 };
    expectOk (run ("clip.consolidate"));
    EXPECT_EQ (spans (0), "0.000-2.000 2.000-6.000 6.000-8.000");
    EXPECT_EQ (spans (1), "1.000-2.000 2.000-3.000");
    EXPECT_EQ (track (0).getClips()[1]->getName(), "Audio 1 glued");
    EXPECT_EQ (track (1).getClips()[1]->getName(), "Audio 2 glued");
    EXPECT_FALSE (view().timeSelection.active);
    EXPECT_EQ (undoName(), "consolidate selection");

    // The clip menu with no selection glues the clicked clip alone, and says so.
    view().consolidateAt (0, track (0).getClips()[2]);
    EXPECT_EQ (w->statusText, "consolidated 1 clip");
    EXPECT_EQ (track (0).getClips()[2]->getName(), "Audio 1 glued");

    view().consolidateAt (1, track (0).getClips()[0]);
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("nothing to consolidate \xe2\x80\x94 the track changed while the menu was open"));
}

TEST_F (AppConsolidateTakes, TheAssistantsSourceFollowsTheChosenTakeOnlyWhenItWasATake)
{
    juce::Array<juce::File> files;
    const auto recordings = home().getChildFile ("Song/recordings");
    ASSERT_TRUE (recordings.createDirectory());

    for (int i = 0; i < 2; ++i)
    {
        files.add (recordings.getChildFile ("Audio 1 take " + juce::String (i + 1) + ".wav"));
        ASSERT_TRUE (qtest::audio::write (files[i], constantLevel (0.25f * (float) (i + 1), 2.0, 44100.0), 44100.0, 16));
    }

    clipWithTakes (0, files, 2.0);
    auto& lane = track (0);
    const auto sourceOf = [&] { return lane.state[storedids::brainSource].toString(); };

    // The source is the first take: choosing the second makes the second the source.
    lane.state.setProperty (storedids::brainSource, files[0].getFullPathName(), nullptr);
    expectOk (run ("take.select", R"({"track":"Audio 1","clip":0,"take":1})"));
    EXPECT_EQ (sourceOf(), files[1].getFullPathName());

    // An imported (not recorded) source stays as it is.
    const auto imported = home().getChildFile ("mix.wav");
    ASSERT_TRUE (qtest::audio::write (imported, constantLevel (0.1f, 2.0, 44100.0), 44100.0, 16));
    lane.state.setProperty (storedids::brainSource, imported.getFullPathName(), nullptr);
    expectOk (run ("take.select", R"({"track":"Audio 1","clip":0,"take":0})"));
    EXPECT_EQ (sourceOf(), imported.getFullPathName());

    // A take source that a clip still plays stays too.
    lane.state.setProperty (storedids::brainSource, files[0].getFullPathName(), nullptr);
    w->followTakeChoice ("Audio 1");
    EXPECT_EQ (sourceOf(), files[0].getFullPathName());
    w->followTakeChoice ("No Such Track");
}
