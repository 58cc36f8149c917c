/*
 * Tests the stretch between the audio thread and the disk: heard samples enter a FIFO, a writer
 * empties it into the file, and the thumbnail is fed from what was written. The tests hold the
 * writer back, overfill the FIFO, fill a small disk or count allocations, then compare the file
 * with the input sample by sample. Reading deviceSample right after record succeeds gives the
 * offset for that comparison. The recorders and the writer are reached through the transport's
 * current recording, so their counters are read before the stop.
 */
#include "EngineRecordingSupport.h"
#include "tests/support/MessageLoop.h"

#include "engine/io/RecordingThumbnailManager.h"
#include "engine/model/EngineConstants.h"

#include <cerrno>
#include <cstring>
#include <thread>

using namespace engine_recording_test;

class EngineRecordingDisk : public EngineRecordingTest
{
protected:
    // Call this only between a successful record and the stop, while the transport has a current
    // recording.
    te::AudioTakeRecorder& recorder (int i = 0)     { return transport().getCurrentRecording()->getAudioRecorder (i); }

    void SetUp() override
    {
        EngineRecordingTest::SetUp();
        // Float files: what was heard comes back bit for bit.
        wave (0).setBitDepth (32);
    }

    /** Lets the writer catch up (bounded). */
    bool waitForWriter()
    {
        // 2000 tries of 5 ms give up after about ten seconds. Only the first recorder's FIFO is
        // watched, and an empty one means its samples were taken out, not that the thumbnail
        // already shows them.
        for (int i = 0; i < 2000; ++i)
        {
            if (recorder().getFifo().peekNumSamples() == 0)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }
};

TEST_F (EngineRecordingDisk, AWriterHeldBackLessThanTheFifoLosesNothing)
{
    arm (wave (0), track (0).itemID);
    ASSERT_TRUE (transport().record (false));
    const auto from = deviceSample;
    // The test plays 2.5 s in all, so with a FIFO longer than that nothing may be lost even if the
    // writer drained none of it before the stop.
    ASSERT_GT (te::constants::recordingFifoSeconds, 2.5);

    // From here the writer takes nothing out, so the next two seconds pile up in the FIFO.
    transport().getCurrentRecording()->getWriter().setHeld (true);
    play (seconds (2.0));
    transport().getCurrentRecording()->getWriter().setHeld (false);
    ASSERT_TRUE (waitForWriter());
    play (seconds (0.5));
    EXPECT_EQ (recorder().getNumOverruns(), 0);
    transport().stop (false, false);

    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    auto b = readFile (recordings().getChildFile ("Audio 1_1.wav"));
    ASSERT_EQ (b.getNumSamples(), seconds (2.5));
    int mismatches = 0;
    // Exact comparison works because the fixture records float files; an integer format would need
    // a tolerance.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            mismatches += b.getSample (ch, i) != heardSample (ch, from + i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
}

TEST_F (EngineRecordingDisk, AnOverrunIsCountedReportedAndWrittenAsSilenceInPlace)
{
    arm (wave (0), track (0).itemID);
    ASSERT_TRUE (transport().record (false));
    const auto from = deviceSample;
    const auto file = recordings().getChildFile ("Audio 1_1.wav");

    transport().getCurrentRecording()->getWriter().setHeld (true);
    // Two seconds more than the FIFO is meant to hold, so about that much must be lost. The check
    // below asks for just over 1.9 s, which leaves room for a FIFO slightly larger than its
    // nominal length.
    const auto held = seconds (te::constants::recordingFifoSeconds + 2.0);
    play (held);
    // Both counters are read while the recording exists and are used for the message and the
    // silence check after the stop.
    const int overruns = recorder().getNumOverruns();
    const auto lost = recorder().getNumSamplesLost();
    EXPECT_GT (overruns, 0);
    EXPECT_GT (lost, seconds (1.9));
    transport().getCurrentRecording()->getWriter().setHeld (false);
    // The FIFO must be empty before the last second is played, or new losses would come on top of
    // the number already read.
    ASSERT_TRUE (waitForWriter());
    play (seconds (1.0));
    transport().stop (false, false);

    // However many overruns were counted, they are told in one warning with their total length.
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_EQ (warnings[0], te::EditRecording::getOverrunMessage (file, (double) lost / recRate));
    EXPECT_TRUE (warnings[0].contains (file.getFullPathName()));
    EXPECT_TRUE (warnings[0].contains (juce::String ((double) lost / recRate, 2) + " s"));

    // Full length; what was kept is in place, the lost span is silent.
    auto b = readFile (file);
    // The lost span still takes up its place in the file, so the length is that of everything
    // played.
    ASSERT_EQ (b.getNumSamples(), held + seconds (1.0));
    juce::int64 silent = 0, misplaced = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // Silent means exactly zero in both channels. The count can equal the lost samples only
        // because the test input is not zero in both at once.
        const bool isSilent = b.getSample (0, i) == 0.0f && b.getSample (1, i) == 0.0f;
        if (isSilent)
            ++silent;
        else if (b.getSample (0, i) != heardSample (0, from + i) || b.getSample (1, i) != heardSample (1, from + i))
            ++misplaced;
    }
    EXPECT_EQ (silent, lost);
    EXPECT_EQ (misplaced, 0);
    // The tail after the gap is the input heard then.
    EXPECT_EQ (b.getSample (0, b.getNumSamples() - 1), heardSample (0, from + b.getNumSamples() - 1));
}

TEST_F (EngineRecordingDisk, TheThumbnailOfATakeGrowsWhileRecordingAndIsReleasedAfter)
{
    arm (wave (0), track (0).itemID);
    transport().setPosition (te::TimePosition::fromSeconds (3.0));
    edit->setCountInMode (te::Edit::CountIn::none);
    ASSERT_TRUE (transport().record (false));

    // The input is asked per track, as the file and the recording state belong to its pairing with
    // a target track.
    auto& in = instance (wave (0));
    ASSERT_TRUE (in.isRecording (track (0).itemID));
    const auto file = in.getRecordingFile (track (0).itemID);
    EXPECT_EQ (file, recordings().getChildFile ("Audio 1_1.wav"));

    auto& thumbs = engine->getRecordingThumbnailManager();
    // This reference keeps the thumbnail findable after the stop, so it decides when the lookups
    // at the end succeed.
    auto thumb = thumbs.findThumbnailFor (file);
    ASSERT_NE (thumb, nullptr);
    EXPECT_DOUBLE_EQ (thumb->punchInTime.inSeconds(), 3.0);

    // The writer hands the thumbnail what it wrote; on a busy machine that may land a
    // moment after the FIFO is empty.
    auto lengthReaches = [&] (double seconds)
    {
        // A timeout is not an error here. The length reached is returned anyway, and the
        // comparison below then reports it.
        qtest::pumpUntil ([&] { return thumb->thumb->getTotalLength() >= seconds; }, 5000);
        return thumb->thumb->getTotalLength();
    };
    play (seconds (0.5));
    ASSERT_TRUE (waitForWriter());
    // Waiting for slightly less than 0.5 s avoids a timeout over rounding, and the later check
    // allows 0.02 s either way.
    const auto first = lengthReaches (0.49);
    play (seconds (0.5));
    ASSERT_TRUE (waitForWriter());
    const auto second = lengthReaches (0.99);
    EXPECT_NEAR (first, 0.5, 0.02);
    EXPECT_NEAR (second, 1.0, 0.02);

    transport().stop (false, false);
    EXPECT_FALSE (in.isRecording (track (0).itemID));
    EXPECT_EQ (in.getRecordingFile (track (0).itemID), juce::File());
    EXPECT_NE (thumbs.findThumbnailFor (file), nullptr) << "still held here";
    // Dropping the last reference is what releases the thumbnail. The lookup before it left
    // nothing behind, since its result was a temporary.
    thumb = nullptr;
    EXPECT_EQ (thumbs.findThumbnailFor (file), nullptr);
}

TEST_F (EngineRecordingDisk, ATakeOntoAFullDiskKeepsWhatWasWrittenWholeAndSaysWhatWasLost)
{
    SmallFileSystem disk (home().getChildFile ("small disk"), "1m");
    if (! disk.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here";

    auto editFile = disk.mountPoint.getChildFile ("session.tracktionedit");
    // Moves the edit's file onto the small disk, and the recordings folder with it. It must be set
    // before record, which opens the file.
    edit->editFileRetriever = [editFile] { return editFile; };
    arm (wave (0), track (0).itemID);

    // Float stereo: 384 kB a second, so the megabyte fills in under three seconds.
    ASSERT_TRUE (transport().record (false));
    const auto from = deviceSample;
    play (seconds (4.0));
    transport().stop (false, false);

    const auto file = disk.mountPoint.getChildFile ("recordings/Audio 1_1.wav");
    ASSERT_TRUE (file.existsAsFile());
    auto b = readFile (file);
    // A megabyte at 384 kB a second is about 2.7 s. The file system needs some of it for itself,
    // so the bounds are wide.
    EXPECT_GT (b.getNumSamples(), seconds (2.0));
    EXPECT_LT (b.getNumSamples(), seconds (3.0));

    // The file is whole: its header tells the samples it holds, and they are what was heard.
    juce::MemoryBlock header;
    {
        // An empty file of the same format gives the header size without hard-coding it. The inner
        // scope ends the writer first, so the block is complete when its size is read.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::MemoryOutputStream (header, false), recRate, 2, 32, {}, 0));
    }
    // A frame is 8 bytes, two channels of 4-byte floats, so 120000 frames must give the header
    // plus 960000 bytes.
    EXPECT_EQ (file.getSize(), (juce::int64) header.getSize() + (juce::int64) b.getNumSamples() * 8) << "no data past what the header counts";
    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            mismatches += b.getSample (ch, i) != heardSample (ch, from + i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);

    // The clip holds what the file holds, and the failure is told once, naming the file.
    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = track (0).getClips()[0];
    // The clip must be as long as the shortened file and not the four seconds played, or it would
    // reach past its source.
    EXPECT_NEAR (clip->getEditTimeRange().getLength().inSeconds(), (double) b.getNumSamples() / recRate, 1.0e-9);
    EXPECT_EQ (sourceFileOf (*clip), file);

    ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
    // Kept and lost add up to the four seconds played: a file of 2.6 s is reported with 1.4 s
    // lost.
    const double kept = (double) b.getNumSamples() / recRate;
    // The system's own error text is asked for here too, so the comparison holds whatever its
    // wording.
    EXPECT_EQ (warnings[0], te::EditRecording::getWriteFailureMessage (file, "the disk is full: " + juce::String (std::strerror (ENOSPC)),
                                                                       kept, 4.0 - kept));
}

namespace
{
    /** The loudest sample a recording thumbnail shows between two source times. */
    float thumbnailPeakIn (te::RecordingThumbnailManager::Thumbnail& t, double from, double to)
    {
        // Reads channel 0 only. Both extremes count, because a peak may lie on either side of
        // zero.
        float lo = 0, hi = 0;
        t.thumb->getApproximateMinMax (from, to, 0, lo, hi);
        return std::max (std::abs (lo), std::abs (hi));
    }
}

TEST_F (EngineRecordingDisk, TheThumbnailDrawsEachPassWhereItLiesAfterThePunchIn)
{
    // Each expected entry is a start, an end and a peak level in thumbnail time. In the loop case
    // the first pass fills 0 to 2 s at 0.25, then the last half second redraws 0 to 0.5 s at 0.75
    // and the length stays 2. The ranges stop 0.05 s short of a level change, so a coarse
    // thumbnail step does not mix two levels.
    struct Case { const char* name; bool looping, punch; double start, playFor;
                  std::vector<std::tuple<double, double, float>> expected; double length; };
    // The input is 0.25 loud during the first two seconds of the take and 0.75 after.
    const Case cases[] = {
        // The second pass over the loop 1–3 s draws over the first from the thumbnail's start.
        { "a later loop pass", true, false, 1.0, 2.5, { { 0.0, 0.45, 0.75f }, { 0.55, 1.95, 0.25f } }, 2.0 },
        // Punched in at 1 s from a punch-in at 0 s: silence first, then what the loop range heard.
        { "punch", false, true, 0.0, 2.5, { { 0.0, 0.95, 0.0f }, { 1.05, 1.95, 0.25f }, { 2.05, 2.45, 0.75f } }, 2.5 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        arm (wave (0), track (0).itemID);
        transport().setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) });
        transport().looping = c.looping;
        edit->setPunchEnabled (c.punch);
        transport().setPosition (te::TimePosition::fromSeconds (c.start));

        ASSERT_TRUE (transport().record (false));
        const auto from = deviceSample;
        const auto loudAfter = seconds (2.0);
        // Set after record but before the next block, so the first block of the take already
        // carries the test level.
        feed = [&] (juce::AudioBuffer<float>& in, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                const float v = deviceSample + i - from < loudAfter ? 0.25f : 0.75f;
                // The alternating sign gives a block the same peak above and below zero, so any
                // short stretch shows the full level.
                for (int ch = 0; ch < in.getNumChannels(); ++ch)
                    in.setSample (ch, i, (i % 2) == 0 ? v : -v);
            }
        };

        auto thumb = engine->getRecordingThumbnailManager().findThumbnailFor (instance (wave (0)).getRecordingFile (track (0).itemID));
        ASSERT_NE (thumb, nullptr);
        EXPECT_DOUBLE_EQ (thumb->punchInTime.inSeconds(), c.start);

        play (seconds (c.playFor));
        ASSERT_TRUE (waitForWriter());
        // The writer hands the thumbnail what it wrote a moment after the FIFO is empty.
        auto& loud = *std::max_element (c.expected.begin(), c.expected.end(),
                                        [] (auto& a, auto& b) { return std::get<2> (a) < std::get<2> (b); });
        // It may hand it in more than one piece: wait for the loud part and for the whole length.
        qtest::pumpUntil ([&] { return thumbnailPeakIn (*thumb, std::get<0> (loud), std::get<1> (loud)) > 0.7f
                                       && thumb->thumb->getTotalLength() >= c.length - 0.02; }, 5000);

        for (auto& [t0, t1, level] : c.expected)
            EXPECT_NEAR (thumbnailPeakIn (*thumb, t0, t1), level, 0.01f) << t0 << " to " << t1 << " s";
        EXPECT_NEAR (thumb->thumb->getTotalLength(), c.length, 0.02);

        // Discards the take, so no clip or file of this case is left for the next one.
        transport().stop (true, false);
        // The callback refers to locals of this pass, so it must be gone before they are.
        feed = nullptr;
        edit->setPunchEnabled (false);
    }
}

TEST_F (EngineRecordingDisk, EightStereoInputsRecordWithoutAllocatingOnTheAudioThread)
{
    // Sixteen input channels make the eight stereo inputs asserted next.
    openDevice ({}, 16);
    ASSERT_EQ (dm().getNumWaveInDevices(), 8);
    // The inputs alternate between the two tracks, so four record onto each at once.
    for (int i = 0; i < 8; ++i)
        arm (wave (i), track (i % 2).itemID);

    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5) });
    transport().looping = true;
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    edit->setCountInMode (te::Edit::CountIn::none);
    // Run before recording and outside the count, so work done only for a first block is not
    // counted.
    play (recBlock);

    ASSERT_TRUE (transport().record (false));
    ASSERT_EQ (transport().getCurrentRecording()->getNumAudioRecorders(), 8);
    long allocations = 0;
    {
        // The scope covers playing alone. The number is copied out before it closes, so
        // allocations made by the checks are left out.
        qtest::ScopedAllocationCount count;
        play ((juce::int64) recBlock * 1000);
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0);
    // Ends the recording while the transport plays on. The call itself may allocate; the four
    // blocks after it may not.
    transport().stopRecording (false);
    {
        qtest::ScopedAllocationCount count;
        play (recBlock * 4);
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0);
    transport().stop (false, false);

    // Every input made its looped clip on its track.
    EXPECT_EQ (track (0).getNumClips() + track (1).getNumClips(), 8);
}
