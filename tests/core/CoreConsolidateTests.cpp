// Consolidating a named span of a track into one rendered file, and takes with their comps, on
// a headless session: the glued file and the comp file are checked sample by sample, and a
// failed render leaves nothing behind.
#include "tests/support/CoreClipFixture.h"
#include "tests/support/TakeClips.h"

#include "daw/app/StoredIds.h"
#include "daw/core/TakeCheck.h"
#include "daw/export/DawRenderToFile.h"

#include "engine/devices/DeviceManager.h"
#include "engine/io/AudioFormats.h"
#include "engine/model/Engine.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/ClipIdentifiers.h"

namespace core_consolidate_tests
{
    namespace te = tracktion::engine;

    using qtest::takes::constantLevel;

    // Fixture for the consolidate and comp tests below. Its helpers take a track index and, where
    // needed, a clip index in the track's current clip order, so an index can mean another clip
    // once a command has split or replaced clips.
    class CoreConsolidate : public qtest::ClipSessionTest
    {
    protected:
        // Worked out from the edit's own file at each call, so it is the folder beside the edit on
        // disk where the tests expect the glued files.
        juce::File imported()   { return edit().getEditFile().getParentDirectory().getChildFile ("Imported"); }

        // The clip at this index must be an audio clip: the cast's result is dereferenced straight
        // away, so a clip of another kind has no valid answer here.
        te::WaveAudioClip& wave (int trackIndex, int index)
        {
            return *dynamic_cast<te::WaveAudioClip*> (track (trackIndex).getClips()[index]);
        }

        te::WaveAudioClip& clipWithTakes (int trackIndex, const juce::Array<juce::File>& takes, double seconds)
        {
            return qtest::takes::clipWithTakes (track (trackIndex), takes, seconds);
        }
    };
}

using namespace core_consolidate_tests;

// The source is noise, so a glue that is shifted by even one sample, or taken from the wrong span,
// can't match it by chance as a steady tone or level might.
TEST_F (CoreConsolidate, ConsolidateRendersTheRangeToTheSampleAndLeavesTheTrackAsItWas)
{
    // The file is written at the device's rate, with 44100 as the floor for a device that reports
    // less or nothing. The glued file is later expected at this same rate, so the samples can be
    // compared one to one.
    const auto rate = std::max (edit().engine.getDeviceManager().getSampleRate(), 44100.0);
    const auto source = home().getChildFile ("beat.wav");
    const auto audio = qtest::audio::noise (0.5f, 10.0, rate, 2, 7);
    ASSERT_TRUE (qtest::audio::write (source, audio, rate, 32));

    track (0).setName ("Drums");
    // The clip runs from 0 to 10 s with no offset, so a second on the timeline is the same second
    // in the source file. The comparison further down relies on that.
    const te::ClipPosition where { { {}, te::TimePosition::fromSeconds (10.0) }, {} };
    track (0).insertWaveClip ("Beat", source, where, te::DeleteExistingClips::no);

    // Muted, not isolated and routed into another track: heard all the same.
    track (0).getOutput().setOutputToTrack (&track (1));
    // Read before the command runs, so that the routing can be compared with itself afterwards.
    const auto routedTo = track (0).getOutput().getOutputName();
    track (0).setMute (true);

    expectOk (run ("clip.consolidate", R"({"track":"Drums","start_s":2,"end_s":6})"));
    // The range lies inside the clip, so it is cut at 2 s and at 6 s and only the middle piece is
    // replaced by the glued file.
    EXPECT_EQ (spans (0), "0.000-2.000 2.000-6.000 6.000-10.000");
    EXPECT_EQ (track (0).getClips()[1]->getName(), "Drums glued");
    EXPECT_EQ (undoName(), "consolidate");
    // Passing false asks for the track's own state, leaving out what the track it is routed into
    // would add.
    EXPECT_TRUE (track (0).isMuted (false));
    EXPECT_FALSE (track (0).isSoloIsolate (false));
    EXPECT_EQ (track (0).getOutput().getOutputName(), routedTo);

    const auto glued = imported().getChildFile ("Drums glued.wav");
    ASSERT_TRUE (glued.existsAsFile());
    double gluedRate = 0;
    const auto heard = qtest::audio::read (glued, &gluedRate);
    EXPECT_EQ (gluedRate, rate);
    // From 2 to 6 s is 4 s, which is 176400 samples at 44100: no tail is added and nothing is cut
    // short.
    ASSERT_EQ (heard.getNumSamples(), (int) (4.0 * rate));

    {
        // The sample buffer read above does not tell how the file stores its samples, so a reader
        // is opened on it for the bit depth and the float format.
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (glued));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
    }

    float worst = 0.0f;

    // Sample i of the glue is compared with the source 2 s later: at 44100, sample 0 is held
    // against sample 88200.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (heard.getSample (ch, i) - audio.getSample (ch, i + (int) (2.0 * rate))));

    // A 16-bit step is about 3.1e-5, so this limit also rules out a pass through 16 bits, as well
    // as a gain change or a fade at the edges.
    EXPECT_LT (worst, 1.0e-6f);

    // The second glue gets a number; a slash in the name becomes a legal file name.
    expectOk (run ("clip.consolidate", R"({"track":"Drums","start_s":6,"end_s":8})"));
    EXPECT_TRUE (imported().getChildFile ("Drums glued 2.wav").existsAsFile());

    // The rename changes both the name the command must be called with and the name its result
    // gets.
    track (0).setName ("Kick/Snare");
    expectOk (run ("clip.consolidate", R"({"track":"Kick/Snare","start_s":0,"end_s":1})"));
    // The slash is dropped from the file name only; the clip in the next check keeps the track's
    // name as it is written.
    EXPECT_TRUE (imported().getChildFile (juce::File::createLegalFileName ("Kick/Snare") + " glued.wav").existsAsFile());
    EXPECT_EQ (track (0).getClips()[0]->getName(), "Kick/Snare glued");

    struct Case { const char* args; const char* error; };
    // In order: half a range, a reversed range, an unknown track, and a range past the last clip,
    // which ends at 10 s.
    const Case refusals[] = {
        { R"({"track":"Kick/Snare","start_s":2})", "clip.consolidate needs end_s (with start_s; leave both out for the whole lane)" },
        { R"({"track":"Kick/Snare","start_s":6,"end_s":2})", "clip.consolidate: end_s must be after start_s (leave both out for the whole lane)" },
        { R"({"track":"Nope"})", "no such track: Nope" },
        { R"({"track":"Kick/Snare","start_s":40,"end_s":50})", "nothing to consolidate" },
    };

    for (const auto& c : refusals)
        EXPECT_EQ (errorOf (run ("clip.consolidate", c.args)), c.error) << c.args;

    // The same call without a range would otherwise take the whole lane, so the refusal comes from
    // the recording alone.
    host.taking = true;
    EXPECT_EQ (errorOf (run ("clip.consolidate", R"({"track":"Kick/Snare"})")),
               "stop recording first - this would throw away the take in progress");
    host.taking = false;
}

TEST_F (CoreConsolidate, AFailedConsolidateLeavesNoFileAndOneUndoGivesTheClipBack)
{
    track (0).setName ("Drums");
    addWave (0, 0.0, 4.0);
    track (0).getClips()[0]->setPosition ({ { {}, te::TimePosition::fromSeconds (4.0) }, {} });

    // The free space query is a global shared by the whole process, so it is put back right after
    // the command and before any check.
    const auto saved = dawsession::g_freeBytesQuery;
    dawsession::g_freeBytesQuery = [] (const juce::File&) { return (juce::int64) 0; };
    const auto error = errorOf (run ("clip.consolidate", R"({"track":"Drums","start_s":1,"end_s":3})"));
    dawsession::g_freeBytesQuery = saved;

    EXPECT_TRUE (error.startsWith ("consolidate failed: the disk is full: ")) << error;
    // An Imported folder that was never created also gives an empty list, so this holds whether or
    // not the command got as far as making it.
    EXPECT_TRUE (imported().findChildFiles (juce::File::findFiles, true).isEmpty());

    // A single undo has to restore the one clip from 0 to 4 s, with no cut left at 1 s or 3 s.
    edit().getUndoManager().undo();
    EXPECT_EQ (spans (0), "0.000-4.000");
}

TEST_F (CoreConsolidate, CompSegmentsAreCheckedAgainstTheTakesAndTheClip)
{
    juce::Array<juce::File> files;

    // The takes hold steady levels of 0.25, 0.5 and 0.75.
    for (int i = 0; i < 3; ++i)
    {
        files.add (home().getChildFile ("take" + juce::String (i) + ".wav"));
        ASSERT_TRUE (qtest::audio::write (files[i], constantLevel (0.25f * (float) (i + 1), 4.0, 44100.0), 44100.0, 16));
    }

    auto& clip = clipWithTakes (0, files, 4.0);

    // The clip has no comp yet, so this first segment also creates one and makes it the current
    // take.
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
    // Passing true counts comps too: three takes and one comp make four. A fifth would mean the
    // second call had started another comp.
    EXPECT_EQ (clip.getNumTakes (true), 4) << "the comp of the current take is edited, not a new one";

    struct Case { const char* args; const char* error; };
    // Take 3 is the comp's own row, just past the last real take, so it is the nearest index that
    // must be refused.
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
    // The same path is added twice on purpose, so takes 0 and 1 can't be told apart by their file.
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
    // Deleting the unused takes left none at all, so the clip that could show its takes a moment
    // ago is now refused.
    EXPECT_EQ (errorOf (run ("take.show", R"({"track":"Audio 2","clip":0})")), "clip not found or has no takes");
}

TEST_F (CoreConsolidate, TheCompRendersInTheBackgroundAndAFlattenWaitsForIt)
{
    // The takes are a minute long so that the flatten finds the comp still being rendered; the
    // pending reply checked below depends on that.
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
    // A repeat while the first flatten is waiting is refused, not queued a second time.
    EXPECT_EQ (errorOf (run ("comp.flatten", R"({"track":"Audio 1","clip":0})")), "clip not found or not a comp");

    // The path is taken before its file has to exist. The wait then pumps the message loop until
    // the render has put the file there.
    const auto compFile = clip.getOriginalFile();
    ASSERT_TRUE (qtest::pumpUntil ([&compFile] { return compFile.existsAsFile(); }, 20000));
    const auto comp = qtest::audio::read (compFile);
    ASSERT_EQ (comp.getNumSamples(), (int) (seconds * rate));

    struct Probe { double at; float value; };

    // One probe falls inside each section: take 0 up to 10 s, take 1 to 20 s, take 0 to 30 s, take
    // 2 to 40 s, then take 0 to the end.
    for (const auto p : { Probe { 5.0, 0.25f }, Probe { 15.0, 0.5f }, Probe { 25.0, 0.25f }, Probe { 35.0, 0.75f }, Probe { 55.0, 0.25f } })
        EXPECT_NEAR (comp.getSample (0, (int) (p.at * rate)), p.value, 1.0e-4f) << p.at;

    // The section edges land on the sample.
    EXPECT_NEAR (comp.getSample (0, (int) (10.0 * rate) - 1), 0.25f, 1.0e-4f);
    // At 44100 the edge at 10 s is sample 441000: the one before still has take 0's level and this
    // one already has take 1's in full, with no ramp between.
    EXPECT_NEAR (comp.getSample (0, (int) (10.0 * rate)), 0.5f, 1.0e-4f);
}

TEST_F (CoreConsolidate, TheSelectionGluesEveryLaneAndASelectedClipIsGluedAlone)
{
    // The two clips on the first lane meet at 4 s, inside the selection, so its glue has to join
    // pieces of both.
    addWave (0, 0.0, 4.0);
    addWave (0, 4.0, 8.0);
    addWave (1, 1.0, 3.0);

    // The assistant's bare call with nothing selected is told how to name it.
    EXPECT_EQ (errorOf (runAsAgent ("clip.consolidate")),
               "clip.consolidate: nothing is selected to consolidate - name it: { track, start_s?, end_s? }");

    auto& selection = session->arrangeSelection();
    // Active, from 2 to 6 s, over tracks 0 to 1.
    selection.time = { true, 2.0, 6.0, 0, 1 };
    expectOk (run ("clip.consolidate"));
    EXPECT_EQ (spans (0), "0.000-2.000 2.000-6.000 6.000-8.000");
    // The second lane's clip ends at 3 s, so its glue stops there and is not padded out to the
    // selection's end at 6 s.
    EXPECT_EQ (spans (1), "1.000-2.000 2.000-3.000");
    EXPECT_EQ (track (0).getClips()[1]->getName(), "Audio 1 glued");
    EXPECT_EQ (track (1).getClips()[1]->getName(), "Audio 2 glued");
    // The next part needs the time selection gone, since it consolidates by the selected clip.
    EXPECT_FALSE (selection.time.active);
    EXPECT_EQ (undoName(), "consolidate selection");

    // No time selection: the selected clip is glued alone, said, and the glued clip selected.
    selection.clips.select (track (0).getClips()[2]);
    expectOk (run ("clip.consolidate"));
    EXPECT_TRUE (host.saw ("consolidated 1 clip")) << host.statusText();
    EXPECT_EQ (undoName(), "consolidate clips");
    // The count stays at three because the glued clip takes the place of the selected one.
    ASSERT_EQ (track (0).getClips().size(), 3);
    // The original clip was replaced, so the selection has to name the new clip for later commands
    // to act on it.
    auto* glued = selection.clips.first (edit());
    ASSERT_NE (glued, nullptr);
    EXPECT_EQ (glued->getName(), "Audio 1 glued");
    EXPECT_NEAR (glued->getPosition().getStart().inSeconds(), 6.0, 1e-9);
}

TEST_F (CoreConsolidate, TheAssistantsSourceFollowsTheChosenTakeOnlyWhenItWasATake)
{
    juce::Array<juce::File> files;
    // The takes lie in the project's recordings folder, unlike the imported file used further
    // down, which lies outside it.
    const auto recordings = folder.getChildFile ("recordings");
    ASSERT_TRUE (recordings.createDirectory());

    for (int i = 0; i < 2; ++i)
    {
        // File names count takes from 1 while the command counts from 0, so take 1 in the call
        // below is the file "Audio 1 take 2.wav".
        files.add (recordings.getChildFile ("Audio 1 take " + juce::String (i + 1) + ".wav"));
        ASSERT_TRUE (qtest::audio::write (files[i], constantLevel (0.25f * (float) (i + 1), 2.0, 44100.0), 44100.0, 16));
    }

    clipWithTakes (0, files, 2.0);
    auto& lane = track (0);
    // Reads the property afresh at each call, so every check sees what the last command left.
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

    // A take source that a clip still plays stays too, and a track no id names is left alone.
    lane.state.setProperty (storedids::brainSource, files[0].getFullPathName(), nullptr);
    // The clip plays take 0 again after the last select, so the source is still in use and
    // following the choice must not move it.
    dawcore::takecheck::followChoice (*session, "Audio 1");
    EXPECT_EQ (sourceOf(), files[0].getFullPathName());
    dawcore::takecheck::followChoice (*session, "No Such Track");
    EXPECT_EQ (sourceOf(), files[0].getFullPathName());
}
