/*
 * Drives recordings block by block on a test device and checks the files, clips and warnings they
 * leave. The path is the same throughout: arm an input onto a track, start the transport, play a
 * number of samples, stop, then read back the file and the track's clips. The running counter
 * deviceSample ties the two ends together, because a position in a take plus the counter at
 * punch-in gives the sample the input heard. Files are numbered per track, so a test that records
 * more than once depends on what earlier takes left in the recordings folder.
 */
#include "EngineRecordingSupport.h"

#include "engine/model/clips/SourceFileReference.h"
#include "engine/model/projects/ProjectManager.h"

using namespace engine_recording_test;

class EngineRecordingAudio : public EngineRecordingTest {};

TEST_F (EngineRecordingAudio, ATakeAfterAOneBarCountInHoldsWhatWasHeardFromThePunchIn)
{
    // Float files must match exactly. A 24-bit file may differ by one quantisation step, 1 / 2^23
    // = 1 / 8388608.
    struct Case { int bits; float tolerance; };
    const Case cases[] = { { 32, 0.0f }, { 24, 1.0f / 8388608.0f } };

    // Counts finished takes. It is raised after stop, so it gives both the number in the file name
    // and the clips expected on the track: 1, then 2.
    int take = 0;
    for (auto c : cases)
    {
        SCOPED_TRACE (c.bits);
        wave (0).setBitDepth (c.bits);
        // The arming outlasts a take, so the second pass only changes the bit depth.
        if (take == 0)
            arm (wave (0), track (0).itemID);
        edit->setCountInMode (te::Edit::CountIn::oneBar);
        transport().setPosition (te::TimePosition::fromSeconds (2.0));
        play (recBlock);

        ASSERT_TRUE (transport().record (false));
        // Read before another block is played, so it marks the first sample of the count-in and
        // not of the take.
        const auto recordAt = deviceSample;
        // A bar of 4/4 at 120 bpm is 2 s of count-in, then 2 s of take.
        play (seconds (4.0));
        transport().stop (false, false);
        ++take;

        auto file = recordings().getChildFile ("Audio 1_" + juce::String (take) + ".wav");
        ASSERT_TRUE (file.existsAsFile());
        double fileRate = 0;
        int fileBits = 0;
        auto b = readFile (file, &fileRate, &fileBits);
        EXPECT_EQ (fileRate, recRate);
        EXPECT_EQ (fileBits, c.bits);
        // Four seconds were played but only two are in the file: the count-in must not be written.
        ASSERT_EQ (b.getNumSamples(), seconds (2.0));
        ASSERT_EQ (b.getNumChannels(), 2);

        // Sample i of the file is compared with device sample recordAt + 2 s + i. A take that
        // began one sample early or late would mismatch nearly everywhere.
        const auto punchIn = recordAt + seconds (2.0);
        // Mismatches are counted, so a shifted take fails once with a total and not once per
        // sample.
        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (std::abs (b.getSample (ch, i) - heardSample (ch, punchIn + i)) > c.tolerance)
                    ++mismatches;
        EXPECT_EQ (mismatches, 0);

        auto clips = clipsOf (track (0));
        ASSERT_EQ (clips.size(), take);
        auto* clip = clips.getLast();
        EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getStart().inSeconds(), 2.0);
        EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getLength().inSeconds(), 2.0);
        EXPECT_EQ (sourceFileOf (*clip), file);
        // Puts the next take at the same place, so its clip is again expected at 2 s although the
        // previous one already lies there.
        transport().setPosition (te::TimePosition::fromSeconds (2.0));
    }

    // A file of the next number is stepped over and left as it was.
    auto blocker = recordings().getChildFile ("Audio 1_3.wav");
    // Takes 1 and 2 exist by now, so 3 is the next number and the new take has to go to 4.
    ASSERT_TRUE (blocker.replaceWithText ("not a take"));
    edit->setCountInMode (te::Edit::CountIn::none);
    ASSERT_TRUE (transport().record (false));
    play (seconds (0.5));
    transport().stop (false, false);
    EXPECT_EQ (blocker.loadFileAsString(), "not a take");
    EXPECT_TRUE (recordings().getChildFile ("Audio 1_4.wav").existsAsFile());
}

TEST_F (EngineRecordingAudio, ALoopbackLandsOnTheSampleItWasPlayedFrom)
{
    Options o;
    o.inputLatencySamples = 128;
    o.outputLatencySamples = 256;
    openDevice (o);
    edit->setCountInMode (te::Edit::CountIn::none);

    // A one-sample click at 0.25 s on the second track, played through the outputs.
    const int clickAt = (int) seconds (0.25);
    // At 48 kHz the click is sample 12000 of a one-second mono source that is otherwise silent, so
    // the loudest sample of the take shows where it landed.
    juce::AudioBuffer<float> click (1, (int) seconds (1.0));
    click.clear();
    click.setSample (0, clickAt, 0.5f);
    render_graph_test::addClip (track (1), render_graph_test::writeSource (home(), "click", click, recRate), 0.0, 1.0);

    // The device's output comes back into both inputs of the first stereo input 480
    // samples later: the reported latencies and 2 ms more that the device does not report.
    const int loopDelay = 128 + 256 + 96;
    // Holds the first output channel, indexed by absolute device sample. Both callbacks capture it
    // by reference, the output side appending and the input side reading 480 samples back.
    std::vector<float> line;
    feed = [&] (juce::AudioBuffer<float>& in, int n)
    {
        in.clear();
        for (int i = 0; i < n; ++i)
        {
            // For device sample 100 the index is -380, before anything was played, so the input is
            // silent. The delay must be at least one block long, since a block's own output is not
            // appended until it has been rendered.
            auto idx = deviceSample + i - loopDelay;
            auto v = idx >= 0 && idx < (juce::int64) line.size() ? line[(size_t) idx] : 0.0f;
            in.setSample (0, i, v);
            in.setSample (1, i, v);
        }
    };
    afterBlock = [&] (const juce::AudioBuffer<float>& out, int n)
    {
        for (int i = 0; i < n; ++i)
            line.push_back (out.getSample (0, i));
    };

    arm (wave (0), track (0).itemID);

    // The reported 128 + 256 samples are compensated in both cases. The remaining 96 are 2 ms at
    // 48 kHz: an adjustment of 2 ms removes them, and without it the click lies 96 samples late.
    struct Case { double adjustMs; int expectedOffset; };
    for (auto c : { Case { 2.0, 0 }, Case { 0.0, 96 } })
    {
        SCOPED_TRACE (c.adjustMs);
        wave (0).setRecordAdjustmentMs (c.adjustMs);
        transport().setPosition (te::TimePosition());
        // Makes the size equal to deviceSample, so the next output sample is appended at its own
        // index. It also wipes the click of the previous case, which could otherwise return in
        // this take.
        line.assign ((size_t) deviceSample, 0.0f);
        ASSERT_TRUE (transport().record (false));
        play (seconds (0.6));
        transport().stop (false, false);

        auto* clip = clipsOf (track (0)).getLast();
        ASSERT_NE (clip, nullptr);
        EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getStart().inSeconds(), 0.0);
        auto b = readFile (sourceFileOf (*clip));
        // The strict comparison keeps the first of equally loud samples. A silent take would leave
        // the peak at 0, which is why the level is checked before the position.
        auto peak = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, peak)))
                peak = i;
        EXPECT_GT (std::abs (b.getSample (0, peak)), 0.1f);
        EXPECT_EQ (peak, clickAt + c.expectedOffset);
    }
}

TEST_F (EngineRecordingAudio, ADiscardedTakeLeavesNoFileAndNoClip)
{
    arm (wave (0), track (0).itemID);
    ASSERT_TRUE (transport().record (false));
    play (seconds (0.5));
    // Checked before the stop, so that the missing file afterwards proves a deletion and not a
    // take that was never opened.
    EXPECT_TRUE (recordings().getChildFile ("Audio 1_1.wav").existsAsFile()) << "the file is open while recording";
    // The first argument is what discards the take; the tests that keep theirs pass false.
    transport().stop (true, false);

    EXPECT_FALSE (recordings().getChildFile ("Audio 1_1.wav").exists());
    EXPECT_EQ (track (0).getNumClips(), 0);
}

TEST_F (EngineRecordingAudio, OneUndoRemovesTheWholeTakeAndItsFilesStay)
{
    arm (wave (0), track (0).itemID);
    arm (wave (1), track (1).itemID);
    ASSERT_TRUE (transport().record (false));
    play (seconds (0.5));
    transport().stop (false, false);
    ASSERT_EQ (track (0).getNumClips(), 1);
    ASSERT_EQ (track (1).getNumClips(), 1);

    // A single undo has to clear both tracks, so the clips of all inputs stopped together must
    // belong to one undo step.
    edit->undo();
    EXPECT_EQ (track (0).getNumClips(), 0);
    EXPECT_EQ (track (1).getNumClips(), 0);
    EXPECT_TRUE (recordings().getChildFile ("Audio 1_1.wav").existsAsFile());
    EXPECT_TRUE (recordings().getChildFile ("Audio 2_1.wav").existsAsFile());
}

TEST_F (EngineRecordingAudio, MergeModesMeetTheClipsAlreadyThere)
{
    // The pairs are the start and end of the clips left after recording from 1 to 2 s over an old
    // clip from 0 to 4 s. Overlay keeps the old clip whole, replace cuts it into 0 to 1 and 2 to 4
    // around the take, and noRecording leaves it alone and writes no file.
    struct Case { int mode; std::vector<std::pair<double, double>> expected; bool recorded; };
    const Case cases[] = {
        { te::WaveInputDevice::overlayMerge, { { 0.0, 4.0 }, { 1.0, 2.0 } }, true },
        { te::WaveInputDevice::replaceMerge, { { 0.0, 1.0 }, { 1.0, 2.0 }, { 2.0, 4.0 } }, true },
        { te::WaveInputDevice::noRecording,  { { 0.0, 4.0 } }, false },
    };

    auto old = render_graph_test::writeSource (home(), "old", render_graph_test::dc (0.25f, (int) seconds (4.0)), recRate);
    arm (wave (0), track (0).itemID);
    edit->setCountInMode (te::Edit::CountIn::none);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Iterates over a copy, because removing a clip changes the track's own list.
        for (auto* clip : juce::Array<te::Clip*> (track (0).getClips()))
            clip->removeFromParent();
        // Restarts the numbering at 1, so the file check at the end of the pass speaks for this
        // mode only.
        recordings().deleteRecursively();
        render_graph_test::addClip (track (0), old, 0.0, 4.0);
        wave (0).setMergeMode (c.mode);

        transport().setPosition (te::TimePosition::fromSeconds (1.0));
        // Has to succeed for noRecording as well: the transport runs, but no take comes of it.
        ASSERT_TRUE (transport().record (false, true));
        play (seconds (1.0));
        transport().stop (false, false);

        auto clips = clipsOf (track (0));
        ASSERT_EQ (clips.size(), (int) c.expected.size());
        for (int i = 0; i < clips.size(); ++i)
        {
            EXPECT_NEAR (clips[i]->getEditTimeRange().getStart().inSeconds(), c.expected[(size_t) i].first, 1.0e-9);
            EXPECT_NEAR (clips[i]->getEditTimeRange().getEnd().inSeconds(), c.expected[(size_t) i].second, 1.0e-9);
        }
        EXPECT_EQ (recordings().getChildFile ("Audio 1_1.wav").existsAsFile(), c.recorded);
    }
}

TEST_F (EngineRecordingAudio, ATakeThatCannotBeMadeIsRefusedAndTheOtherInputsRecord)
{
    // A file where the recordings folder should be.
    ASSERT_TRUE (recordings().replaceWithText ("in the way"));
    // Sends the second input's file outside the blocked folder, so only the first input fails.
    wave (1).setFilenameMask ("%projectdir%/elsewhere/%track%_%take%");
    arm (wave (0), track (0).itemID);
    arm (wave (1), track (1).itemID);

    // Still true with one input refused, since the other one can record.
    ASSERT_TRUE (transport().record (false));
    play (seconds (0.5));
    transport().stop (false, false);

    EXPECT_EQ (track (0).getNumClips(), 0);
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains (recordings().getChildFile ("Audio 1_1.wav").getFullPathName())) << warnings[0];
    EXPECT_EQ (recordings().loadFileAsString(), "in the way");

    ASSERT_EQ (track (1).getNumClips(), 1);
    EXPECT_TRUE (home().getChildFile ("elsewhere/Audio 2_1.wav").existsAsFile());
}

TEST_F (EngineRecordingAudio, EachTakeIsALibraryItemOfTheEditsProject)
{
    auto& pm = engine->getProjectManager();
    auto project = pm.addProjectToList (home().getChildFile ("Song.qproj"), true);
    ASSERT_NE (project, nullptr);
    auto editItem = project->createNewEdit();
    ASSERT_NE (editItem, nullptr);
    // Ties the edit to an item of the project, which is how a take finds the project it is to be
    // listed in.
    edit->setProjectItemID (editItem->getID());

    arm (wave (0), track (0).itemID);
    ASSERT_TRUE (transport().record (false));
    play (seconds (0.25));
    transport().stop (false, false);

    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = track (0).getClips()[0];
    te::SourceFileReference ref (*edit, clip->state, te::IDs::source);
    // The clip must name its source by project item and not by file path, or the ID looked up next
    // would mean nothing.
    ASSERT_TRUE (ref.isUsingProjectReference()) << ref.getSource();
    auto item = project->getProjectItemForID (ref.getSourceProjectItemID());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getSourceFile(), recordings().getChildFile ("Audio 1_1.wav"));
    EXPECT_EQ (item->getCategory(), te::ProjectItem::Category::recorded);
}
