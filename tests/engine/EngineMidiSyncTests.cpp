#include "EngineMidiSyncSupport.h"

using namespace midi_sync_test;

//==============================================================================
// Machine control

TEST_F (EngineMidiSync, MachineControlPlayAndStopGoOnlyToOutputsWithTheSwitchOn)
{
    follower->setSendingMMC (true);

    // Sysex to every device (7F): 06 = MMC command, 02 = play, 01 = stop.
    const std::vector<juce::uint8> play { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 };
    const std::vector<juce::uint8> stop { 0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7 };

    transport().play (false);
    run (deviceBlock * 4);
    EXPECT_TRUE (transport().isPlaying());
    transport().stop (false, false);                     // may send the stop
    transport().play (false);
    transport().stop (false, false, false);              // may not

    auto sent = follower->takeSentMessages();
    ASSERT_EQ (sent.size(), 3);
    EXPECT_EQ (bytesOf (sent[0]), play);
    EXPECT_EQ (bytesOf (sent[1]), stop);
    EXPECT_EQ (bytesOf (sent[2]), play);
    EXPECT_TRUE (bystander->takeSentMessages().isEmpty());
}

TEST_F (EngineMidiSync, MachineControlAndClockReachTheOutputInTheOrderTheyHappen)
{
    follower->setSendingMMC (true);
    follower->setSendingClock (true);
    setTempo (120.0);

    transport().play (false);       // machine control play, then the blocks' Start and clocks
    run (1500);                     // clocks at 0 and 1000
    transport().stop (false, false);
    run (deviceBlock);              // the clock's Stop comes with the next block

    std::vector<juce::uint8> firstBytes;
    for (auto& m : follower->takeSentMessages())
        firstBytes.push_back (m.getRawData()[0] == 0xf0 ? m.getRawData()[4] : m.getRawData()[0]);

    // 0x02 / 0x01: the machine control play and stop (their command byte).
    const std::vector<juce::uint8> expected { 0x02, startByte, clockByte, clockByte, 0x01, stopByte };
    EXPECT_EQ (firstBytes, expected);
}

TEST_F (EngineMidiSync, JustSendingMachineControlLeavesTheMachineToLead)
{
    struct Case { bool mmcOn; bool expectPlaying; int expectSent; };
    // With an output under machine control, play(true) only tells it to play; without one the
    // transport plays itself.
    const Case cases[] = { { true, false, 1 }, { false, true, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mmcOn);
        follower->setSendingMMC (c.mmcOn);
        transport().play (true);
        EXPECT_EQ (transport().isPlaying(), c.expectPlaying);
        EXPECT_EQ (follower->takeSentMessages().size(), c.expectSent);
        transport().stop (false, false, false);
    }
}

TEST_F (EngineMidiSync, ALocateWhileStoppedSendsTheTimecodeOfThePosition)
{
    follower->setSendingMMC (true);

    // 83.52 s at 25 fps: 1 min 23 s and 0.52 × 25 = 13 frames; the hours byte carries the
    // rate code of 25 fps (1) in bits 5-6: 0x20.
    transport().setPosition (te::TimePosition::fromSeconds (83.52));
    const std::vector<juce::uint8> locate { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x20, 1, 23, 13, 0, 0xf7 };

    auto sent = follower->takeSentMessages();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (bytesOf (sent[0]), locate);

    // While playing the position moves without a locate (the clock and timecode carry it).
    transport().play (false);
    follower->takeSentMessages();
    transport().setPosition (te::TimePosition::fromSeconds (3.0));
    EXPECT_TRUE (follower->takeSentMessages().isEmpty());
}

//==============================================================================
// MIDI clock

TEST_F (EngineMidiSync, TwentyFourClocksABeatLandOnTheSamplesOfTheirBeats)
{
    struct Case { double bpm; int block; };
    const Case cases[] = { { 120.0, deviceBlock }, { 90.0, deviceBlock }, { 90.0, 333 } };
    const int numSamples = (int) (2.0 * rate);
    follower->setSendingClock (true);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        SCOPED_TRACE (c.block);
        setTempo (c.bpm);
        playFor (0.0, numSamples, c.block);
        auto sent = follower->takeSentMessages();

        // Clock k at k / 24 beats of 60 / bpm seconds: 1000 samples apart at 120 bpm and
        // 48 kHz (96 in 2 s), 1333.3 at 90 (72 in 2 s).
        std::vector<juce::int64> expected;
        for (int k = 0;; ++k)
        {
            auto s = (juce::int64) std::llround (k * (60.0 / c.bpm) / 24.0 * rate);
            if (s >= numSamples)
                break;
            expected.push_back (s);
        }

        ASSERT_FALSE (sent.isEmpty());
        EXPECT_EQ (sent[0].getRawData()[0], startByte);
        EXPECT_EQ (samplesOf (withStatus (sent, clockByte)), expected);
        EXPECT_EQ ((int) expected.size(), c.bpm == 120.0 ? 96 : 72);

        transport().stop (false, false);
        run (deviceBlock);
        auto afterStop = follower->takeSentMessages();
        ASSERT_EQ (afterStop.size(), 1);
        EXPECT_EQ (afterStop[0].getRawData()[0], stopByte);
        EXPECT_TRUE (bystander->takeSentMessages().isEmpty());
    }
}

TEST_F (EngineMidiSync, AClockAcrossATempoChangeFollowsTheTempoMap)
{
    // 120 bpm for the first two beats (1 s), then 90: clocks 0..48 every 1000 samples, then
    // every 60 / 90 / 24 × 48000 = 1333.3 samples from sample 48000.
    edit->tempoSequence.getTempoAt (te::TimePosition()).setCurve (1.0f);
    edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (2.0), 90.0, 1.0f);
    follower->setSendingClock (true);
    transport().ensureContextAllocated (true);

    const int numSamples = (int) (2.0 * rate);
    playFor (0.0, numSamples);

    std::vector<juce::int64> expected;
    for (int k = 0; k <= 48; ++k)
        expected.push_back (k * 1000);
    for (int k = 1;; ++k)
    {
        auto s = 48000 + (juce::int64) std::llround (k * 60.0 / 90.0 / 24.0 * rate);
        if (s >= numSamples)
            break;
        expected.push_back (s);
    }

    EXPECT_EQ (samplesOf (withStatus (follower->takeSentMessages(), clockByte)), expected);
}

TEST_F (EngineMidiSync, PlayingFromALocateSendsTheSongPositionAndContinues)
{
    follower->setSendingClock (true);
    setTempo (120.0);

    struct Case
    {
        double from;        // where playback starts
        int pointer;        // the first sixteenth at or after it
    };
    // 120 bpm: a sixteenth is 0.125 s. 1.0 s is sixteenth 8 exactly; 5.3 s is 42.4, so the
    // clock picks up at 43 (5.375 s = sample 258000).
    const Case cases[] = { { 1.0, 8 }, { 5.3, 43 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        playFor (c.from, deviceBlock * 20);
        auto sent = follower->takeSentMessages();

        ASSERT_GE (sent.size(), 3);
        const std::vector<juce::uint8> pointer { songPositionByte, (juce::uint8) (c.pointer & 0x7f), (juce::uint8) (c.pointer >> 7) };
        EXPECT_EQ (bytesOf (sent[0]), pointer);
        EXPECT_EQ (sent[1].getRawData()[0], continueByte);
        EXPECT_EQ (sent[2].getRawData()[0], clockByte);
        EXPECT_EQ ((juce::int64) sent[2].getTimeStamp(), (juce::int64) c.pointer * 6 * 1000);

        transport().stop (false, false);
        run (deviceBlock);
    }
}

TEST_F (EngineMidiSync, ALocateWhilePlayingStopsPointsAndContinues)
{
    follower->setSendingClock (true);
    setTempo (120.0);
    playFor (0.0, deviceBlock * 10);
    follower->takeSentMessages();

    // 10.0 s is sixteenth 80 (80 = 0x50: one byte).
    transport().setPosition (te::TimePosition::fromSeconds (10.0));
    run (deviceBlock * 4);
    auto sent = follower->takeSentMessages();

    ASSERT_GE (sent.size(), 4);
    EXPECT_EQ (sent[0].getRawData()[0], stopByte);
    EXPECT_EQ (bytesOf (sent[1]), (std::vector<juce::uint8> { songPositionByte, 80, 0 }));
    EXPECT_EQ (sent[2].getRawData()[0], continueByte);
    EXPECT_EQ ((juce::int64) sent[3].getTimeStamp(), (juce::int64) (10.0 * rate));
    // Every clock after the jump is one of the new place's: 2048 samples hold 3 (at 0, 1000, 2000).
    EXPECT_EQ (withStatus (sent, clockByte).size(), 3);
}

TEST_F (EngineMidiSync, AClockSwitchedOnWhilePlayingPicksUpAtTheNextSixteenth)
{
    setTempo (120.0);
    playFor (0.0, 14400);
    EXPECT_TRUE (follower->takeSentMessages().isEmpty());

    // The next block starts at 0.3 s: beat 0.6, sixteenth 2.4, so the clock picks up at
    // sixteenth 3 (0.375 s, sample 18000).
    follower->setSendingClock (true);
    run (deviceBlock * 10);
    auto sent = follower->takeSentMessages();

    ASSERT_GE (sent.size(), 3);
    EXPECT_EQ (bytesOf (sent[0]), (std::vector<juce::uint8> { songPositionByte, 3, 0 }));
    EXPECT_EQ (sent[1].getRawData()[0], continueByte);
    EXPECT_EQ ((juce::int64) sent[2].getTimeStamp(), 18000);

    // Switched off while playing, the output hears a Stop and then nothing more.
    follower->setSendingClock (false);
    run (deviceBlock * 10);
    sent = follower->takeSentMessages();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0].getRawData()[0], stopByte);
}

TEST_F (EngineMidiSync, PlaybackEndingWithItsContextStillStopsTheClock)
{
    follower->setSendingClock (true);
    setTempo (120.0);
    playFor (0.0, deviceBlock * 4);
    follower->takeSentMessages();

    // No block plays after this to notice the end: the stop goes out as the context goes.
    transport().freePlaybackContext();
    auto sent = follower->takeSentMessages();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0].getRawData()[0], stopByte);
}

TEST_F (EngineMidiSync, ALoopWrapSendsTheSongPositionOfTheLoopStart)
{
    follower->setSendingClock (true);
    setTempo (120.0);
    transport().setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (2.0) });
    transport().looping = true;

    // From 1 s for 1.5 s: the loop's second (48 clocks), then half of it again (24).
    playFor (1.0, (int) (1.5 * rate));
    auto sent = follower->takeSentMessages();

    auto pointers = withStatus (sent, songPositionByte);
    ASSERT_EQ (pointers.size(), 2);               // the start, and the wrap
    EXPECT_EQ (bytesOf (pointers[1]), (std::vector<juce::uint8> { songPositionByte, 8, 0 }));
    EXPECT_EQ ((juce::int64) pointers[1].getTimeStamp(), (juce::int64) rate);
    EXPECT_EQ (withStatus (sent, continueByte).size(), 1);
    EXPECT_TRUE (withStatus (sent, stopByte).isEmpty());
    EXPECT_EQ (withStatus (sent, clockByte).size(), 72);
}

TEST_F (EngineMidiSync, TheAudioCallbackDoesNotAllocateWhileSendingSync)
{
    follower->setSendingClock (true);
    follower->flipSendingTimecode();
    setTempo (120.0);
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.0) });
    transport().looping = true;
    transport().play (false);
    run (deviceBlock);

    long allocations = 0;
    {
        transport_test::ScopedAllocationCount counter;
        for (int b = 0; b < 200; ++b)
            fake->processBlock (b % 3 == 0 ? 300 : deviceBlock);
        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0);

    // 512 + 67 × 300 + 133 × 512 = 88708 samples played. The loop's ends are whole clocks
    // apart (1000 samples), so a clock goes out every 1000 of them: 89. Playing from 0 runs
    // into the loop's end at 48000, then wraps every 24000: song positions at 48000 and 72000.
    auto sent = follower->takeSentMessages();
    EXPECT_EQ (withStatus (sent, clockByte).size(), 89);
    EXPECT_EQ (withStatus (sent, songPositionByte).size(), 2);
    EXPECT_EQ (follower->getNumDroppedMessages(), 0);
}

//==============================================================================
// MIDI timecode

TEST_F (EngineMidiSync, TimecodeSendsAFullFrameThenAHundredQuarterFramesASecond)
{
    follower->flipSendingTimecode();
    const int numSamples = (int) (2.0 * rate);
    playFor (0.0, numSamples);
    auto sent = follower->takeSentMessages();

    // 25 fps, four quarter frames a frame: one every 48000 / 100 = 480 samples.
    auto quarterFrames = withStatus (sent, quarterFrameByte);
    int inFirst = 0, inSecond = 0;
    for (auto s : samplesOf (quarterFrames))
        (s < (juce::int64) rate ? inFirst : inSecond)++;

    EXPECT_EQ (inFirst, 100);
    EXPECT_EQ (inSecond, 100);
    EXPECT_EQ ((juce::int64) quarterFrames[7].getTimeStamp(), 7 * 480);

    // The full frame at the start: 00:00:00:00 with the 25 fps code in the hours byte.
    ASSERT_TRUE (sent[0].isFullFrame());
    EXPECT_EQ (bytesOf (sent[0]), (std::vector<juce::uint8> { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x20, 0, 0, 0, 0xf7 }));
    EXPECT_TRUE (bystander->takeSentMessages().isEmpty());
}

TEST_F (EngineMidiSync, EightQuarterFramesSpellTheTimeOfTheirFirst)
{
    follower->flipSendingTimecode();
    // From 1:02:03 + 10 frames (3723.4 s): the first whole group of eight starts on an even
    // frame; each spells the time of the frame where it starts.
    const double from = 3723.4;
    playFor (from, (int) (0.5 * rate));
    auto quarterFrames = withStatus (follower->takeSentMessages(), quarterFrameByte);

    int checked = 0;
    for (int i = 0; i + 8 <= quarterFrames.size(); ++i)
    {
        if (quarterFrames[i].getQuarterFrameSequenceNumber() != 0)
            continue;

        int v[8];
        for (int p = 0; p < 8; ++p)
        {
            ASSERT_EQ (quarterFrames[i + p].getQuarterFrameSequenceNumber(), p);
            v[p] = quarterFrames[i + p].getQuarterFrameValue();
        }

        auto frames = v[0] | (v[1] << 4), seconds = v[2] | (v[3] << 4), minutes = v[4] | (v[5] << 4);
        auto hours = v[6] | ((v[7] & 1) << 4);
        EXPECT_EQ (v[7] >> 1, 1);      // 25 fps

        // The frame where the group's first quarter frame went out, from its sample.
        auto frameAt = (juce::int64) std::floor ((double) (juce::int64) quarterFrames[i].getTimeStamp() / rate * 25.0 + 1.0e-6);
        EXPECT_EQ (((hours * 60 + minutes) * 60 + seconds) * 25 + frames, frameAt);
        EXPECT_EQ (frameAt % 2, 0);
        i += 7;
        ++checked;
    }

    EXPECT_GE (checked, 5);
}
