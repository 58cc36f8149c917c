// Consolidating the selection, and takes with their comps, through the interpreter: the comp
// file is checked sample by sample (a named consolidate is tested headless:
// tests/core/CoreConsolidateTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/export/DawRenderToFile.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Engine.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/SourceFileReference.h"
#include "daw/app/StoredIds.h"
#include "engine/io/AudioFormats.h"

namespace consolidate_takes_tests_detail
{
    juce::AudioBuffer<float> constantLevel (float value, double seconds, double rate)
    {
        juce::AudioBuffer<float> b (1, (int) (seconds * rate));

        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, value);

        return b;
    }
}

using namespace consolidate_takes_tests_detail;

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
        const te::ClipPosition where { { {}, te::TimePosition::fromSeconds (seconds) }, {} };
        auto clip = track (trackIndex).insertWaveClip ("Take", takes[0], where, te::DeleteExistingClips::no);

        for (auto& f : takes)
            clip->addTake (f.getFullPathName());

        clip->setCurrentTake (0);
        view().rebuildClips();
        return *clip;
    }
};

TEST_F (AppConsolidateTakes, CompSegmentsAreCheckedAgainstTheTakesAndTheClip)
{
    juce::Array<juce::File> files;

    for (int i = 0; i < 3; ++i)
    {
        files.add (home().getChildFile ("take" + juce::String (i) + ".wav"));
        ASSERT_TRUE (qtest::audio::write (files[i], constantLevel (0.25f * (float) (i + 1), 4.0, 44100.0), 44100.0, 16));
    }

    auto& clip = clipWithTakes (0, files, 4.0);

    expectOk (run ("comp.set_segment", R"({"track":"Audio 1","clip":0,"start_s":1,"end_s":2,"take":1})"));
    EXPECT_TRUE (clip.isCurrentTakeComp());
    EXPECT_EQ (undoName(), "comp segment");

    // A range reaching before the clip's start works on what lies inside it.
    expectOk (run ("comp.set_segment", R"({"track":"Audio 1","clip":0,"start_s":-1,"end_s":0.5,"take":2})"));
    auto& comps = clip.getCompManager();
    const auto comp = comps.getCurrentCompState();
    juce::StringArray sections;

    for (auto section : comp)
        sections.add (juce::String ((int) section[te::IDs::takeIndex]) + "@" + juce::String (comps.getSectionTimes (section).getEnd().inSeconds(), 2));

    EXPECT_EQ (sections.joinIntoString (" "), "2@0.50 0@1.00 1@2.00 0@4.00");
    EXPECT_EQ (clip.getNumTakes (true), 4) << "the comp of the current take is edited, not a new one";

    struct Case { const char* args; const char* error; };
    const Case refusals[] = {
        { R"({"track":"Audio 1","clip":0,"start_s":1,"end_s":2,"take":3})",
          "comp.set_segment: take 3 is not one of the clip's 3 takes (0..2; the row after them is the comp itself)" },
        { R"({"track":"Audio 1","clip":0,"start_s":5,"end_s":6,"take":0})",
          "comp.set_segment: start_s and end_s are seconds from the clip's start (0..4.00 s for this clip), not the timeline's - "
          "5.00..6.00 lies outside it" },
        { R"({"track":"Audio 1","clip":0,"start_s":0,"end_s":0,"take":0})", "comp.set_segment: end_s must be after start_s" },
        { R"({"track":"Audio 1","clip":0,"start_s":0,"end_s":1})", "comp.set_segment needs start_s, end_s and take" },
        { R"({"track":"Audio 2","clip":0,"start_s":0,"end_s":1,"take":0})",
          "comp.set_segment: clip not found, or not an audio clip" },
    };

    for (const auto& c : refusals)
        EXPECT_EQ (errorOf (run ("comp.set_segment", c.args)), c.error) << c.args;

    EXPECT_EQ (errorOf (run ("take.delete_unused", R"({"track":"Audio 1","clip":0})")),
               juce::String::fromUTF8 ("the clip plays a COMP of its takes \xe2\x80\x94 the comp exists only as those takes until it is "
                                       "flattened. comp.flatten it first (that prints the comp to one file), then delete the unused takes"));

    // Two takes of the same file: only the later can be selected.
    addWave (1, 0.0, 4.0);
    auto& twin = wave (1, 0);
    twin.addTake (wav.getFullPathName());
    twin.addTake (wav.getFullPathName());
    EXPECT_EQ (errorOf (run ("take.select", R"({"track":"Audio 2","clip":0,"take":0})")),
               juce::String::fromUTF8 ("take 0 and take 1 are the same audio, and only the later one can be selected \xe2\x80\x94 select take 1"));
    expectOk (run ("take.select", R"({"track":"Audio 2","clip":0,"take":1})"));
    EXPECT_EQ (undoName(), "select take");
    EXPECT_EQ (errorOf (run ("take.select", R"({"track":"Audio 1","clip":5})")), "clip not found or has no takes");

    expectOk (run ("take.show", R"({"track":"Audio 2","clip":0,"on":true})"));
    EXPECT_TRUE (twin.isShowingTakes());
    expectOk (run ("take.delete_unused", R"({"track":"Audio 2","clip":0})"));
    EXPECT_FALSE (twin.hasAnyTakes());
    EXPECT_EQ (errorOf (run ("take.show", R"({"track":"Audio 2","clip":0})")), "clip not found or has no takes");
}

TEST_F (AppConsolidateTakes, TheCompRendersInTheBackgroundAndAFlattenWaitsForIt)
{
    constexpr double seconds = 60.0, rate = 44100.0;
    juce::Array<juce::File> files;

    for (int i = 0; i < 3; ++i)
    {
        files.add (home().getChildFile ("long" + juce::String (i) + ".wav"));
        ASSERT_TRUE (qtest::audio::write (files[i], constantLevel (0.25f * (float) (i + 1), seconds, rate), rate, 16));
    }

    auto& clip = clipWithTakes (0, files, seconds);
    expectOk (run ("comp.set_segment", R"({"track":"Audio 1","clip":0,"start_s":10,"end_s":20,"take":1})"));
    expectOk (run ("comp.set_segment", R"({"track":"Audio 1","clip":0,"start_s":30,"end_s":40,"take":2})"));

    const auto reply = run ("comp.flatten", R"({"track":"Audio 1","clip":0})");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["pending"]);
    EXPECT_EQ (reply["note"].toString(), "the comp is still being rendered: the flatten lands by itself when that has finished (a moment). "
                                          "Until then the clip keeps its takes. A flatten removes the unused takes itself - "
                                          "take.delete_unused is not needed after it");
    EXPECT_EQ (errorOf (run ("comp.flatten", R"({"track":"Audio 1","clip":0})")), "clip not found or not a comp");

    const auto compFile = clip.getOriginalFile();
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (! compFile.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        qtest::pumpFor (20);

    ASSERT_TRUE (compFile.existsAsFile());
    const auto comp = qtest::audio::read (compFile);
    ASSERT_EQ (comp.getNumSamples(), (int) (seconds * rate));

    struct Probe { double at; float value; };

    for (const auto p : { Probe { 5.0, 0.25f }, Probe { 15.0, 0.5f }, Probe { 25.0, 0.25f }, Probe { 35.0, 0.75f }, Probe { 55.0, 0.25f } })
        EXPECT_NEAR (comp.getSample (0, (int) (p.at * rate)), p.value, 1.0e-4f) << p.at;

    // The section edges land on the sample.
    EXPECT_NEAR (comp.getSample (0, (int) (10.0 * rate) - 1), 0.25f, 1.0e-4f);
    EXPECT_NEAR (comp.getSample (0, (int) (10.0 * rate)), 0.5f, 1.0e-4f);
}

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
