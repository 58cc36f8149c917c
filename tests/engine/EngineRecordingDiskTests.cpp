#include "EngineRecordingSupport.h"
#include "tests/support/MessageLoop.h"

#include "engine/io/RecordingThumbnailManager.h"
#include "engine/model/EngineConstants.h"

#include <thread>

using namespace engine_recording_test;

class EngineRecordingDisk : public EngineRecordingTest
{
protected:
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
    ASSERT_GT (te::constants::recordingFifoSeconds, 2.5);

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
    const auto held = seconds (te::constants::recordingFifoSeconds + 2.0);
    play (held);
    const int overruns = recorder().getNumOverruns();
    const auto lost = recorder().getNumSamplesLost();
    EXPECT_GT (overruns, 0);
    EXPECT_GT (lost, seconds (1.9));
    transport().getCurrentRecording()->getWriter().setHeld (false);
    ASSERT_TRUE (waitForWriter());
    play (seconds (1.0));
    transport().stop (false, false);

    ASSERT_EQ (warnings.size(), 1);
    EXPECT_EQ (warnings[0], te::EditRecording::getOverrunMessage (file, (double) lost / recRate));
    EXPECT_TRUE (warnings[0].contains (file.getFullPathName()));
    EXPECT_TRUE (warnings[0].contains (juce::String ((double) lost / recRate, 2) + " s"));

    // Full length; what was kept is in place, the lost span is silent.
    auto b = readFile (file);
    ASSERT_EQ (b.getNumSamples(), held + seconds (1.0));
    juce::int64 silent = 0, misplaced = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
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

    auto& in = instance (wave (0));
    ASSERT_TRUE (in.isRecording (track (0).itemID));
    const auto file = in.getRecordingFile (track (0).itemID);
    EXPECT_EQ (file, recordings().getChildFile ("Audio 1_1.wav"));

    auto& thumbs = engine->getRecordingThumbnailManager();
    auto thumb = thumbs.findThumbnailFor (file);
    ASSERT_NE (thumb, nullptr);
    EXPECT_DOUBLE_EQ (thumb->punchInTime.inSeconds(), 3.0);

    // The writer hands the thumbnail what it wrote; on a busy machine that may land a
    // moment after the FIFO is empty.
    auto lengthReaches = [&] (double seconds)
    {
        qtest::pumpUntil ([&] { return thumb->thumb->getTotalLength() >= seconds; }, 5000);
        return thumb->thumb->getTotalLength();
    };
    play (seconds (0.5));
    ASSERT_TRUE (waitForWriter());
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
    thumb = nullptr;
    EXPECT_EQ (thumbs.findThumbnailFor (file), nullptr);
}

TEST_F (EngineRecordingDisk, EightStereoInputsRecordWithoutAllocatingOnTheAudioThread)
{
    openDevice ({}, 16);
    ASSERT_EQ (dm().getNumWaveInDevices(), 8);
    for (int i = 0; i < 8; ++i)
        arm (wave (i), track (i % 2).itemID);

    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5) });
    transport().looping = true;
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    edit->setCountInMode (te::Edit::CountIn::none);
    play (recBlock);

    ASSERT_TRUE (transport().record (false));
    ASSERT_EQ (transport().getCurrentRecording()->getNumAudioRecorders(), 8);
    long allocations = 0;
    {
        qtest::ScopedAllocationCount count;
        play ((juce::int64) recBlock * 1000);
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0);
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
