// The launcher's capture preview in the arrangement: boxes from capture events (skipped,
// sorted, labelled), the repaints of growing ends and of a changed offset, the waveform
// segments of looping and plain boxes, and the window handing its running capture to the
// view; and the live takes' note rows and their cache.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"

namespace arrange_capture_tests
{
    dawsession::CaptureEvent event (const juce::String& track, int slot, double start, double end, double offset = 0.0)
    {
        dawsession::CaptureEvent e;
        e.track = track;
        e.slot = slot;
        e.start = start;
        e.end = end;
        e.offset = offset;
        return e;
    }
}

class AppArrangeCapture : public AppArrangeViewFixture
{
protected:
    void SetUp() override
    {
        AppArrangeViewFixture::SetUp();
        setBpm (120.0);
        edit().getSceneList().ensureNumberOfScenes (4);

        for (int t = 0; t < 2; ++t)
            track (t).getClipSlotList().ensureNumberOfSlots (4);
    }

    te::ClipSlot& slot (int t, int s)   { return *track (t).getClipSlotList().getSlot (s); }

    te::Clip& fillWave (int t, int s, const juce::String& name)
    {
        auto* clip = addWave (t, 0.0, 4.0, 0.0, name);
        EXPECT_TRUE (slot (t, s).setClip (clip));
        view().rebuildClips();
        return *slot (t, s).getClip();
    }
};

using namespace arrange_capture_tests;

//==============================================================================
TEST_F (AppArrangeCapture, BoxesFromEventsSortedLabelledAndSkipped)
{
    fillWave (0, 0, "");
    fillWave (0, 1, "Riff");
    fillWave (1, 0, "Pad");
    auto& v = makeView (1000, 600);
    v.ensureViewLen (32.0, false);      // the boxes' ends do not change the view's length

    v.setSessionCapturePreview ({ event ("Audio 2", 0, 0.0, 8.0), event ("Audio 1", 1, 4.0, 8.0), event ("Audio 1", 0, 0.0, 4.0),
                                  event ("Nope", 0, 0.0, 4.0), event ("Audio 1", 3, 0.0, 4.0), event ("Audio 1", 0, 6.0, 6.0),
                                  event ("Audio 1", -1, 0.0, 4.0) },
                                true);

    ASSERT_EQ (v.captureBoxes.size(), 3u) << "no lane, an empty slot, an empty range and a bad slot make no box";
    EXPECT_EQ (v.captureBoxes[0].key, "Audio 1:0:0.000000");
    EXPECT_EQ (v.captureBoxes[0].label, "Scene 1");
    EXPECT_EQ (v.captureBoxes[1].label, "Riff");
    EXPECT_EQ (v.captureBoxes[2].lane, 1);
    EXPECT_EQ (v.captureBoxes[2].label, "Pad");
    EXPECT_NEAR (v.captureBoxes[1].start, 2.0, 1e-9) << "beat 4 at 120 BPM";
    EXPECT_NEAR (v.captureBoxes[1].end, 4.0, 1e-9);
    EXPECT_TRUE (v.captureBoxes[0].isAudio);
    EXPECT_EQ (v.captureThumbnails.size(), 3u);

    // Boxes of one lane and start go by key.
    v.setSessionCapturePreview ({ event ("Audio 1", 1, 0.0, 4.0), event ("Audio 1", 0, 0.0, 4.0) }, true);
    ASSERT_EQ (v.captureBoxes.size(), 2u);
    EXPECT_EQ (v.captureBoxes[0].slot, 0);

    // Off: no boxes, no thumbnails, the playhead back to the transport's.
    v.setSessionCapturePreview ({}, false);
    EXPECT_TRUE (v.captureBoxes.empty());
    EXPECT_TRUE (v.captureThumbnails.empty());
    EXPECT_FALSE (v.capturePreviewBeats.has_value());
}

TEST_F (AppArrangeCapture, GrowingEndsRepaintStripsAndAMovedOffsetEverything)
{
    fillWave (0, 0, "Riff");
    auto& v = makeView (1000, 600);
    v.ensureViewLen (32.0, false);      // the boxes' ends do not change the view's length
    std::vector<juce::Rectangle<int>> log;
    v.repaintLog = &log;

    v.setSessionCapturePreview ({ event ("Audio 1", 0, 0.0, 4.0) }, true);
    ASSERT_EQ (v.captureBoxes.size(), 1u);
    EXPECT_NE (std::find (log.begin(), log.end(), v.getLocalBounds()), log.end()) << "switched on: everything";
    const double length = std::max (v.viewLen, 1.0);

    // The same event, later end: the strip between the ends and the overview strip, no more.
    log.clear();
    v.playheadX = 100;
    v.setSessionCapturePreview ({ event ("Audio 1", 0, 0.0, 6.0) }, true);
    const int x0 = v.timeToX (2.0, length) - 4, x1 = v.timeToX (3.0, length) + 4;
    const std::vector<juce::Rectangle<int>> expected { { x0, v.laneTop (0), std::max (x1 - x0, 8), v.laneH (0) },
                                                       { 4, 4, v.getWidth() - 8, 28 } };
    EXPECT_EQ (log, expected);
    EXPECT_EQ (v.playheadX, 100);

    // The track gains a clip where the capture would land: the offset moves, all repaints.
    log.clear();
    addWave (0, 0.0, 4.0);
    v.rebuildClips();
    v.setSessionCapturePreview ({ event ("Audio 1", 0, 0.0, 6.0) }, true);
    ASSERT_TRUE (v.capturePreviewBeats.has_value());
    EXPECT_GT (*v.capturePreviewBeats, 0.0);
    EXPECT_NE (std::find (log.begin(), log.end(), v.getLocalBounds()), log.end());
    EXPECT_EQ (v.playheadX, -1);
    v.repaintLog = nullptr;
}

TEST_F (AppArrangeCapture, LoopingBoxesRepeatTheirWaveformPlainOnesStartAtThePlayedOffset)
{
    auto& riff = dynamic_cast<te::AudioClipBase&> (fillWave (0, 0, "Riff"));
    auto info = riff.getLoopInfo();
    info.setNumBeats (8.0);     // the 4 s file: 8 beats
    riff.setLoopInfo (info);
    auto& v = makeView (1000, 600);
    v.ensureViewLen (32.0, false);      // the boxes' ends do not change the view's length
    const double length = std::max (v.viewLen, 1.0);

    // Not looping, two beats into the clip: one segment from 1 s of source.
    v.setSessionCapturePreview ({ event ("Audio 1", 0, 0.0, 8.0, 2.0) }, true);
    ASSERT_EQ (v.captureBoxes.size(), 1u);
    auto box = v.captureBoxes[0];
    EXPECT_FALSE (box.looping);
    EXPECT_NEAR (box.sourceStart, 1.0, 1e-9);
    const auto r = v.sessionCaptureRect (box);
    auto segments = v.captureSegments (box, ArrangeView::waveBand (r, { r.getX() + 2, r.getRight() - 2 }), v.getLocalBounds(), length);
    ASSERT_EQ (segments.size(), 1u);
    const int sx0 = v.timeToX (box.start, length), sx1 = v.timeToX (box.start + box.repeatLength, length);
    EXPECT_NEAR (segments[0].t0, 1.0 + 3.0 * (segments[0].area.getX() - sx0) / (sx1 - sx0), 1e-9) << "from the played offset";

    // Looping over 2 beats (1 s), played from one beat into the loop: repeats every second,
    // the first starting half a second before the box.
    riff.setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    v.setSessionCapturePreview ({ event ("Audio 1", 0, 0.0, 8.0, 1.0) }, true);
    box = v.captureBoxes[0];
    ASSERT_TRUE (box.looping);
    EXPECT_NEAR (box.repeatLength, 1.0, 1e-9);
    EXPECT_NEAR (box.repeatOffset, 0.5, 1e-9);
    EXPECT_NEAR (box.sourceLength, 1.0, 1e-9);
    segments = v.captureSegments (box, ArrangeView::waveBand (r, { r.getX() + 2, r.getRight() - 2 }), v.getLocalBounds(), length);
    ASSERT_EQ (segments.size(), 5u) << "half a repeat, then three whole ones, then half again";
    EXPECT_NEAR (segments[1].t0, 0.0, 0.04);
    EXPECT_NEAR (segments[1].t1, 1.0, 0.04);
    EXPECT_NEAR (segments[0].t0, 0.5, 0.1) << "half way into the loop";
}

TEST_F (AppArrangeCapture, TheWindowHandsItsRunningCaptureToTheViewAndTheEndClearsIt)
{
    w->stopSessionTimer();
    fillWave (0, 0, "Riff");
    auto* fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, {});
    ASSERT_NE (fake, nullptr);
    qtest::pumpFor (20);   // lets the opened device's posted change messages run; nothing is asserted on them
    auto& transport = edit().getTransport();
    transport.ensureContextAllocated();
    transport.setPosition (te::TimePosition());
    transport.play (false);
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    expectOk (run ("launcher.capture"));

    for (int guard = 0; guard < 4000 && w->captureRuns.empty(); ++guard)
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (fake->processBlock());
        w->pollLauncherCapture();
    }

    ASSERT_EQ (w->captureRuns.size(), 1u);
    for (int i = 0; i < 30; ++i)
    {
        ASSERT_TRUE (fake->processBlock());
        w->pollLauncherCapture();
    }

    ASSERT_EQ (view().captureBoxes.size(), 1u) << "the running run";
    EXPECT_EQ (view().captureBoxes[0].label, "Riff");
    EXPECT_TRUE (view().capturePreviewBeats.has_value());

    transport.stop (false, false);
    w->finishLauncherCapture();
    EXPECT_TRUE (view().captureBoxes.empty());
    EXPECT_FALSE (view().capturePreviewBeats.has_value());
}

TEST_F (AppArrangeCapture, LiveNoteRowsAndTheCacheWhileStopped)
{
    livemidi::Take take;
    EXPECT_EQ (ArrangeView::liveNoteRows (take), std::make_pair (60, 72));
    take.notes.push_back ({ 0.0, 0.5, 1, 0, false });
    EXPECT_EQ (ArrangeView::liveNoteRows (take), std::make_pair (0, 2));
    take.notes = { { 0.0, 0.5, 1, 127, false } };
    EXPECT_EQ (ArrangeView::liveNoteRows (take), std::make_pair (125, 127));
    take.notes = { { 0.0, 0.5, 1, 60, false }, { 0.0, 0.5, 1, 64, true } };
    EXPECT_EQ (ArrangeView::liveNoteRows (take), std::make_pair (58, 66));

    addWave (0, 2.0, 4.0);
    auto& v = makeView (1000, 600);
    v.ensureViewLen (32.0, false);      // the boxes' ends do not change the view's length
    EXPECT_TRUE (v.laneHasClipIn (track (0), 3.0, 5.0));
    EXPECT_FALSE (v.laneHasClipIn (track (0), 4.0, 5.0)) << "touching is not overlapping";
    EXPECT_FALSE (v.laneHasClipIn (track (1), 0.0, 10.0));

    // Not recording: the tick empties the cache.
    v.liveNoteCache[track (0).itemID.getRawID()] = { 60, 72, 0 };
    v.timerCallback();
    EXPECT_TRUE (v.liveNoteCache.empty());
}

TEST_F (AppArrangeCapture, ALiveMidiTakeIsFilledThinnerOverAClipItMergesWithAndRepaintsOnNewRows)
{
    livemidi::takes().clear();
    auto& keys = w->getEngine().getDeviceManager().createVirtualMidiDevice ("arrange live keys");
    auto* input = edit().getEditInputDevices().getInstanceForDevice (keys);
    ASSERT_NE (input, nullptr);
    ASSERT_TRUE (input->setTarget (track (0).itemID, false, nullptr).wasOk());
    input->setRecordingEnabled (track (0).itemID, true);
    edit().getEditInputDevices().recordingStarted (te::TimePosition::fromSeconds (2.0));
    input->getDestination (track (0).itemID)->recordingNow = true;     // as the edit's recording marks it
    ASSERT_TRUE (input->isRecording (track (0).itemID));

    const auto queue = [&] (juce::MidiMessage m, double t)
    {
        m.setTimeStamp (t);
        ASSERT_TRUE (input->getRecordingNotes (track (0).itemID)->push (m));
    };

    auto& v = makeView (1000, 600);
    v.ensureViewLen (32.0, false);
    const double length = std::max (v.viewLen, 1.0);
    queue (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 2.5);

    const auto drawTake = [&] (double now)
    {
        auto image = render (v);
        juce::Graphics g (image);
        EXPECT_TRUE (v.drawLiveMidiTake (g, 0, *input, length, now));
        return image;
    };

    // Not merging over anything: the unselected fill at full strength.
    const auto base = v.clipLaneColour (0);
    const auto fill = base.withSaturation (base.getSaturation() * 0.78f).withBrightness (base.getBrightness() * 0.84f);
    auto image = drawTake (6.0);
    // Below the held note's row, where a clip's sine shows its ink.
    const int probeX = v.timeToX (5.5, length), probeY = v.laneTop (0) + 17 + (v.laneH (0) - 21) / 2 + 15;
    EXPECT_TRUE (near (image.getPixelAt (probeX, probeY), fill, 2)) << image.getPixelAt (probeX, probeY).toString();

    // Over a clip of a merging input (merge on, replace off): at alpha 0.45.
    ASSERT_TRUE (keys.isMergingRecordings());
    ASSERT_FALSE (keys.isReplacingExistingClips());
    auto* under = addWave (0, 4.0, 8.0);
    v.rebuildClips();
    ASSERT_TRUE (qtest::pumpUntil ([&] { auto& b = boxOf (v, under); return b.thumbnail != nullptr && b.thumbnail->hasFinishedLoading(); }, 20000));
    image = drawTake (6.5);
    EXPECT_FALSE (near (image.getPixelAt (probeX, probeY), fill, 2)) << "thinner, the clip shows through";

    // The timer's poll repaints the take's lane only when its rows or start change (needs a
    // playback context).
    edit().getTransport().ensureContextAllocated();
    ASSERT_NE (edit().getTransport().getCurrentPlaybackContext(), nullptr);
    std::vector<juce::Rectangle<int>> log;
    v.repaintLog = &log;
    v.setFrozenPlayhead (7.0);
    v.pollLiveMidiTakes();
    EXPECT_EQ (log.size(), 1u);
    v.pollLiveMidiTakes();
    EXPECT_EQ (log.size(), 1u) << "nothing new";
    queue (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 7.0);
    v.pollLiveMidiTakes();
    EXPECT_EQ (log.size(), 1u) << "the same rows";
    queue (juce::MidiMessage::noteOn (1, 80, (juce::uint8) 100), 7.0);
    v.pollLiveMidiTakes();
    ASSERT_EQ (log.size(), 2u) << "higher rows";
    EXPECT_EQ (log[1].getY(), v.laneTop (0));
    EXPECT_EQ (log[1].getHeight(), v.laneH (0));
    const auto& cached = v.liveNoteCache[track (0).itemID.getRawID()];
    EXPECT_EQ (cached[0], 62);
    EXPECT_EQ (cached[1], 82);
    EXPECT_EQ (cached[2], 2000);
    v.repaintLog = nullptr;
    v.setFrozenPlayhead (std::nullopt);

    // A held note runs to now, or, when it starts after now, to the take's end.
    drawTake (9.0);                                         // the take has reached 9 s
    queue (juce::MidiMessage::noteOn (1, 90, (juce::uint8) 100), 8.5);
    image = drawTake (8.0);
    const auto ink = base.withSaturation (base.getSaturation() * 1.1f).withBrightness (base.getBrightness() * 0.22f);
    const auto rowY = [&] (int note)     // the middle of a note's row: rows 62 to 92 now
    {
        const double span = 30.0, usable = (v.laneH (0) - 3) - 14 - 4;
        return juce::roundToInt (v.laneTop (0) + 2 + 14 + 2 + (1.0 - (note - 62) / span) * usable);
    };
    const int lateX = v.timeToX (8.75, length);
    EXPECT_TRUE (near (image.getPixelAt (lateX, rowY (90)), ink, 3)) << image.getPixelAt (lateX, rowY (90)).toString();
    EXPECT_FALSE (near (image.getPixelAt (lateX, rowY (80)), ink, 3)) << "a note held from before now ends at now";
    EXPECT_TRUE (near (image.getPixelAt (v.timeToX (7.75, length), rowY (80)), ink, 3));

    input->getDestination (track (0).itemID)->recordingNow = false;
    edit().getEditInputDevices().recordingStopped();
    livemidi::takes().clear();
}
