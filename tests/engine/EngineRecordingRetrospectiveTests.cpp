/*
 * Plays known input through the fake device, asks the playback context to turn what the inputs
 * heard recently into clips, and checks the clips' times, contents and files. A test gives an
 * input a target, plays blocks with or without the transport running, then calls apply, which
 * leaves the new clips in made. The buffers belong to the playback context, so lengths and targets
 * are set before the blocks that should be kept. Audio is matched sample by sample against
 * heardSample through deviceSample, and MIDI is matched through the play head's position.
 */
#include "EngineRecordingSupport.h"

using namespace engine_recording_test;

// Gives every wave input a ten second buffer on top of the base fixture, whose SetUp must run
// first because it makes the engine, device and edit used here.
class EngineRecordingRetrospective : public EngineRecordingTest
{
protected:
    void SetUp() override
    {
        EngineRecordingTest::SetUp();
        // At 32 bits the file holds the float samples unchanged, so tests can compare them with
        // heardSample using != and no tolerance.
        wave (0).setBitDepth (32);
        for (int i = 0; i < dm().getNumWaveInDevices(); ++i)
            wave (i).setRetrospectiveLength (10.0);
        // Has to follow the loop above, so that the context's buffers are set up with the new
        // lengths before any block is played.
        context().refreshRetrospectiveBuffer();
    }

    // Allocates the context before dereferencing it, so a test may call this before the transport
    // has ever played.
    te::EditPlaybackContext& context()
    {
        transport().ensureContextAllocated();
        return *transport().getCurrentPlaybackContext();
    }

    // Unlike arm in the base class, this can leave the target unarmed, which is what separates the
    // two modes of apply. A failed ASSERT returns from this helper only; the calling test carries
    // on.
    void route (te::InputDevice& d, te::AudioTrack& t, bool armed)
    {
        d.setMonitorMode (te::InputDevice::MonitorMode::off);
        ASSERT_TRUE (instance (d).setTarget (t.itemID, false, nullptr).wasOk());
        instance (d).setRecordingEnabled (t.itemID, armed);
    }

    // Clears made first, so it holds clips from the latest call only. With armedOnly true, a
    // target that isn't armed for recording is passed over.
    juce::Result apply (bool armedOnly)
    {
        made.clear();
        return context().applyRetrospectiveRecord (made, armedOnly);
    }

    juce::Array<te::Clip*> made;
};

// Playing 12 s from 5 s ends at 17 s. The buffer keeps the last 10 s, so the clip runs from 7 s to
// 17 s and its first sample was heard 2 s (96000 samples) after playback began.
TEST_F (EngineRecordingRetrospective, TheLastSecondsHeardWhilePlayingEndWhereTheyWereHeard)
{
    route (wave (0), track (0), false);
    transport().setPosition (te::TimePosition::fromSeconds (5.0));
    transport().play (false);
    // No block runs between starting the transport and this line, so from is the device sample
    // heard at edit time 5 s.
    const auto from = deviceSample;
    play (seconds (12.0));

    auto r = apply (false);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    ASSERT_EQ (made.size(), 1);
    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = made[0];
    EXPECT_NEAR (clip->getEditTimeRange().getStart().inSeconds(), 7.0, 1.0e-9);
    EXPECT_NEAR (clip->getEditTimeRange().getEnd().inSeconds(), 17.0, 1.0e-9);

    auto b = readFile (sourceFileOf (*clip));
    ASSERT_EQ (b.getNumSamples(), seconds (10.0));
    // Neighbouring values of heardSample differ, so a take shifted by even one sample shows up as
    // mismatches.
    int mismatches = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        mismatches += b.getSample (0, i) != heardSample (0, from + seconds (2.0) + i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (sourceFileOf (*clip).getParentDirectory(), recordings());
}

// From 1 s, the first 2 s of input reach the loop end at 3 s; the third second plays 1 s to 2 s
// again. Only that last second becomes the clip, although the buffer has room for all three.
TEST_F (EngineRecordingRetrospective, ALoopWrapKeepsOnlyWhatCameAfterIt)
{
    route (wave (0), track (0), true);
    transport().setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) });
    transport().looping = true;
    transport().setPosition (te::TimePosition::fromSeconds (1.0));
    transport().play (false);
    play (seconds (3.0));

    ASSERT_TRUE (apply (true).wasOk());
    ASSERT_EQ (made.size(), 1);
    EXPECT_NEAR (made[0]->getEditTimeRange().getStart().inSeconds(), 1.0, 1.0e-9);
    EXPECT_NEAR (made[0]->getEditTimeRange().getEnd().inSeconds(), 2.0, 1.0e-9);
}

// The transport is never started, so the 3 s heard are laid out backwards from the position: 4 - 3
// = 1 s to 4 s.
TEST_F (EngineRecordingRetrospective, WhileStandingTheTakeEndsAtThePosition)
{
    route (wave (0), track (0), false);
    transport().setPosition (te::TimePosition::fromSeconds (4.0));
    play (seconds (3.0));

    ASSERT_TRUE (apply (false).wasOk());
    ASSERT_EQ (made.size(), 1);
    EXPECT_NEAR (made[0]->getEditTimeRange().getStart().inSeconds(), 1.0, 1.0e-9);
    EXPECT_NEAR (made[0]->getEditTimeRange().getEnd().inSeconds(), 4.0, 1.0e-9);
}

TEST_F (EngineRecordingRetrospective, FailuresSayWhy)
{
    // The message is searched for in lower-cased error text, so it must itself be lower case.
    struct Case { const char* name; bool routed, armed, armedOnly, heard; const char* message; };
    const Case cases[] = {
        { "nothing routed",        false, false, false, true,  "no inputs are assigned" },
        { "armed only, unarmed",   true,  false, true,  true,  "no inputs are assigned" },
        { "just started",          true,  true,  false, false, "buffers are empty" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one edit, so the target left by the previous case has to go before the
        // next one starts.
        instance (wave (0)).removeAllTargets (nullptr);
        if (c.routed)
            route (wave (0), track (0), c.armed);

        // A fresh context: its buffers hold nothing until blocks are heard.
        transport().ensureContextAllocated (true);
        context().refreshRetrospectiveBuffer();
        if (c.heard)
            play (seconds (1.0));

        auto r = apply (c.armedOnly);
        EXPECT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().toLowerCase().contains (c.message)) << r.getErrorMessage();
        EXPECT_TRUE (made.isEmpty());
        EXPECT_EQ (track (0).getNumClips(), 0);
    }
}

// Both inputs are routed and hear the same second, so the length is the only thing that can keep
// the second track empty. Apply still succeeds on the first input alone.
TEST_F (EngineRecordingRetrospective, OnlyEnabledInputsWithALengthKeepABuffer)
{
    wave (1).setRetrospectiveLength (0.0);
    context().refreshRetrospectiveBuffer();
    route (wave (0), track (0), false);
    route (wave (1), track (1), false);
    play (seconds (1.0));

    ASSERT_TRUE (apply (false).wasOk());
    EXPECT_EQ (track (0).getNumClips(), 1);
    EXPECT_EQ (track (1).getNumClips(), 0) << "a length of 0 keeps nothing";
}

TEST_F (EngineRecordingRetrospective, WhatAMidiInputPlayedBecomesAClipAtItsEditTimes)
{
    auto& keys = dm().createVirtualMidiDevice ("retrospective keys");
    keys.setRetrospectiveLength (10.0);
    route (keys, track (1), false);
    transport().setPosition (te::TimePosition::fromSeconds (2.0));
    transport().play (false);

    // Each message carries a stamp from before the last block was written, so it lands
    // exactly where the next block starts however long the test takes to send it.
    auto stampedEarly = [] (juce::MidiMessage m) { m.setTimeStamp (1.0e-6); return m; };
    play (seconds (0.5));
    // The play head counts samples, so dividing by the rate gives seconds. Read between blocks, it
    // is the edit time at which the next block starts.
    const double onAt = (double) context().getPlayHead().getPosition() / recRate;
    keys.handleIncomingMidiMessage (stampedEarly (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90)));
    play (seconds (0.25));
    const double offAt = (double) context().getPlayHead().getPosition() / recRate;
    keys.handleIncomingMidiMessage (stampedEarly (juce::MidiMessage::noteOff (1, 62)));
    play (seconds (0.25));

    ASSERT_TRUE (apply (false).wasOk());
    ASSERT_EQ (track (1).getNumClips(), 1);
    auto* clip = dynamic_cast<te::MidiClip*> (track (1).getClips()[0]);
    ASSERT_NE (clip, nullptr);
    ASSERT_EQ (clip->getSequence().getNumNotes(), 1);
    auto* n = clip->getSequence().getNotes()[0];
    // Note beats are relative to the clip's content, so the content's start beat is added before
    // the tempo sequence converts them to edit time.
    const auto content = clip->getContentStartBeat().inBeats();
    auto start = edit->tempoSequence.toTime (te::BeatPosition::fromBeats (n->getStartBeat().inBeats() + content)).inSeconds();
    auto end = edit->tempoSequence.toTime (te::BeatPosition::fromBeats (n->getEndBeat().inBeats() + content)).inSeconds();
    EXPECT_NEAR (start, onAt, 1.0 / recRate);
    EXPECT_NEAR (end, offAt, 1.0 / recRate);
    EXPECT_EQ (n->getNoteNumber(), 62);
}

// Slot 1 is the target so that slot 0 can show that no neighbouring slot is filled. The target
// starts out unarmed, which apply (false) accepts.
TEST_F (EngineRecordingRetrospective, ALauncherSlotTargetGetsTheBufferedAudioAsItsClip)
{
    auto& list = track (0).getClipSlotList();
    list.ensureNumberOfSlots (2);
    auto& slot = *list.getSlot (1);
    wave (0).setMonitorMode (te::InputDevice::MonitorMode::off);
    ASSERT_TRUE (instance (wave (0)).setTarget (slot.itemID, false, nullptr).wasOk());

    transport().setPosition (te::TimePosition::fromSeconds (5.0));
    transport().play (false);
    const auto from = deviceSample;
    play (seconds (12.0));

    auto r = apply (false);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    ASSERT_EQ (made.size(), 1);
    auto* clip = dynamic_cast<te::WaveAudioClip*> (slot.getClip());
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (made[0], clip);
    EXPECT_EQ (track (0).getNumClips(), 0) << "the arrangement is left alone";
    EXPECT_EQ (list.getSlot (0)->getClip(), nullptr);
    EXPECT_NEAR (clip->getEditTimeRange().getLength().inSeconds(), 10.0, 1.0e-9);

    const auto file = sourceFileOf (*clip);
    EXPECT_EQ (file.getParentDirectory(), recordings());
    EXPECT_TRUE (file.getFileName().startsWith ("Audio 1")) << "named after the slot's track";
    auto b = readFile (file);
    ASSERT_EQ (b.getNumChannels(), 2);
    ASSERT_EQ (b.getNumSamples(), seconds (10.0));
    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            mismatches += b.getSample (ch, i) != heardSample (ch, from + seconds (2.0) + i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);

    // Armed only: the slot's unarmed destination does not count; armed, it does.
    made.clear();
    EXPECT_TRUE (apply (true).failed());
    // No block is played after the first apply, so this second take shows that applying leaves the
    // buffered audio available.
    instance (wave (0)).setRecordingEnabled (slot.itemID, true);
    ASSERT_TRUE (apply (true).wasOk());
    ASSERT_NE (dynamic_cast<te::WaveAudioClip*> (slot.getClip()), nullptr);
    EXPECT_NE (sourceFileOf (*slot.getClip()), file) << "a second retrospective take replaces the slot's clip";
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (EngineRecordingRetrospective, ATakeTheDiskHasNoRoomForLeavesNoFileAndNoClip)
{
    SmallFileSystem disk (home().getChildFile ("small disk"), "1m");
    if (! disk.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here";

    // Takes go to a recordings folder beside the edit file, so moving the edit onto the small disk
    // makes the write run out of space there.
    auto editFile = disk.mountPoint.getChildFile ("session.tracktionedit");
    edit->editFileRetriever = [editFile] { return editFile; };
    route (wave (0), track (0), false);
    transport().play (false);
    play (seconds (12.0));

    // Ten seconds of float stereo need 3.8 MB; the disk has one.
    auto r = apply (false);
    EXPECT_TRUE (r.failed());
    const auto file = disk.mountPoint.getChildFile ("recordings/Audio 1_1.wav");
    // The message has to name both the file and the system's reason, and nothing of the partly
    // written take may remain.
    EXPECT_TRUE (r.getErrorMessage().contains (file.getFullPathName())) << r.getErrorMessage();
    EXPECT_TRUE (r.getErrorMessage().contains (std::strerror (ENOSPC))) << r.getErrorMessage();
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (made.isEmpty());
    EXPECT_EQ (track (0).getNumClips(), 0);
}

TEST_F (EngineRecordingRetrospective, ALauncherSlotTargetGetsWhatAMidiInputPlayedAsItsClip)
{
    auto& keys = dm().createVirtualMidiDevice ("retrospective slot keys");
    keys.setRetrospectiveLength (10.0);
    auto& list = track (1).getClipSlotList();
    list.ensureNumberOfSlots (1);
    auto& slot = *list.getSlot (0);
    keys.setMonitorMode (te::InputDevice::MonitorMode::off);
    ASSERT_TRUE (instance (keys).setTarget (slot.itemID, false, nullptr).wasOk());
    transport().setPosition (te::TimePosition::fromSeconds (2.0));
    transport().play (false);

    auto stampedEarly = [] (juce::MidiMessage m) { m.setTimeStamp (1.0e-6); return m; };
    play (seconds (0.5));
    keys.handleIncomingMidiMessage (stampedEarly (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80)));
    keys.handleIncomingMidiMessage (stampedEarly (juce::MidiMessage::controllerEvent (1, 64, 127)));
    play (seconds (0.25));
    keys.handleIncomingMidiMessage (stampedEarly (juce::MidiMessage::noteOff (1, 64)));
    play (seconds (0.25));

    ASSERT_TRUE (apply (false).wasOk());
    auto* clip = dynamic_cast<te::MidiClip*> (slot.getClip());
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (made.size(), 1);
    EXPECT_EQ (track (1).getNumClips(), 0) << "the arrangement is left alone";
    ASSERT_EQ (clip->getSequence().getNumNotes(), 1);
    EXPECT_EQ (clip->getSequence().getNotes()[0]->getNoteNumber(), 64);
    ASSERT_EQ (clip->getSequence().getNumControllerEvents(), 1);
    EXPECT_EQ (clip->getSequence().getControllerEvents()[0]->getType(), 64);
    // Controller values are stored with 14 bits, so the 7-bit 127 is shifted up by seven to 16256.
    EXPECT_EQ (clip->getSequence().getControllerEvents()[0]->getControllerValue(), 127 << 7);
}
