// The jam capture on a headless session: what the deck plays is written down as runs (split
// when a pad's settings change, ended on the beat a queued stop took effect) and printed into
// the arrangement after what its tracks already hold, through `launcher.capture` and the
// session's capture step, playing the engine through the fake device.
#include "daw/session/DawLauncherCapture.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include <algorithm>

namespace core_launcher_capture_tests
{
    namespace te = tracktion::engine;

    // Both arguments are positions on the beat line, so beats (60.0, 70.0) spans ten beats; the
    // second is an end, not a length.
    te::BeatRange beats (double from, double to)
    {
        return { te::BeatPosition::fromBeats (from), te::BeatPosition::fromBeats (to) };
    }

    /** Two channels ("Bass", "Keys") with four pads each, at 120 bpm, playing on a fake
        device that the test drives block by block. */
    class CoreLauncherCapture : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up has to come first: home() and edit() below belong to the session it
            // makes.
            qtest::SessionTest::SetUp();
            wav = qtest::sineFileIn (home(), "tone4s.wav", 4.0);
            setTrackCount (2);
            // A fixed 120 bpm makes one second two beats, so the four-second tone spans eight
            // beats and the beat figures in the tests are whole numbers.
            edit().tempoSequence.getTempo (0)->setBpm (120.0);
            track (0).setName ("Bass");
            track (1).setName ("Keys");
            edit().getSceneList().ensureNumberOfScenes (4);

            for (int t = 0; t < 2; ++t)
                track (t).getClipSlotList().ensureNumberOfSlots (4);

            // The set-up's own edits must not sit in the history, because some tests check
            // canUndo() to show that the capture changed nothing.
            edit().getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            // Playback stops while the session and its edit still exist; the device is closed
            // after that, and the session goes last.
            if (session != nullptr && session->edit() != nullptr)
                transport().stop (false, false);

            // A test that never called startPlaying() leaves `fake` null and has no device to
            // close.
            if (fake != nullptr)
                engine->getDeviceManager().deviceManager.closeAudioDevice();

            qtest::SessionTest::TearDown();
        }

        te::AudioTrack& track (int i)       { return *te::getAudioTracks (edit())[i]; }
        te::TransportControl& transport()   { return edit().getTransport(); }
        dawcore::DeckPlay& deck()           { return session->deck(); }
        te::ClipSlot& slot (int t, int s)   { return *track (t).getClipSlotList().getSlot (s); }
        // The slot must hold a clip: getClip() is dereferenced unchecked, so fill the pad before
        // asking for its handle.
        std::shared_ptr<te::LaunchHandle> handle (int t, int s) { return slot (t, s).getClip()->getLaunchHandle(); }
        juce::String undoName()             { return edit().getUndoManager().getUndoDescription(); }

        /** A MIDI pad of that many beats with a note on every beat. */
        te::Clip& fillMidi (int t, int s, double length = 16.0)
        {
            // The clip is made on the track and then handed to the slot, after which it no longer
            // counts among the track's arrangement clips. The tests that count or print those
            // clips rely on this.
            auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (beats (0.0, length)));
            auto* midi = dynamic_cast<te::MidiClip*> (clip.get());
            for (int b = 0; b < (int) length; ++b)
                midi->getSequence().addNote (60, te::BeatPosition::fromBeats (b), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
            EXPECT_TRUE (slot (t, s).setClip (clip.get()));
            // Callers get the clip as the slot holds it, which is the one that launches and whose
            // settings the capture reads.
            return *slot (t, s).getClip();
        }

        /** A wave pad of the fixture's four-second tone. */
        te::Clip& fillWave (int t, int s)
        {
            // Starts at zero with no offset; four seconds at 120 bpm makes this pad eight beats
            // long.
            const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }, {} };
            auto clip = track (t).insertWaveClip ("Tone", wav, where, te::DeleteExistingClips::no);
            EXPECT_TRUE (slot (t, s).setClip (clip.get()));
            return *slot (t, s).getClip();
        }

        void startPlaying()
        {
            // The device is opened before the playback context is allocated, and playback starts
            // from beat 0 whatever position was set before. An ASSERT here leaves only this
            // helper, so the calling test runs on after a failure.
            fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, {});
            ASSERT_NE (fake, nullptr);
            transport().ensureContextAllocated();
            ASSERT_NE (transport().getCurrentPlaybackContext(), nullptr);
            transport().setPosition (te::TimePosition());
            transport().play (false);
        }

        double beatNow()
        {
            // Without a context or a sync point the answer is 0, which lets ticksUntilBeat() keep
            // ticking until the engine has reported a position.
            auto* context = transport().getCurrentPlaybackContext();
            const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
            return sync ? sync->beat.inBeats() : 0.0;
        }

        /** One session tick: three blocks of the device, then the capture step. */
        void tick()
        {
            // Time moves only when a block is processed, so a test decides exactly how far
            // playback gets between two capture steps.
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE (fake->processBlock());

            // The capture step sees the deck only here, once per three blocks. A change made
            // between ticks is therefore noticed at the next poll, and a measured end is only as
            // fine as a tick.
            session->pollDeckCapture();
        }

        void ticksUntilBeat (double beat)
        {
            // Returns after the first tick at or past `beat`, so the playhead usually lands a
            // little beyond it. The guard ends the loop if the transport stalls; it reports
            // nothing itself, leaving the test's next check to fail.
            for (int guard = 0; beatNow() < beat && guard < 20000; ++guard)
                tick();
        }

        /** The monotonic beat at which edit beat `beat` will play (no loop in between). */
        te::MonotonicBeat monotonicAt (double beat)
        {
            // Adds the distance still to play to the current monotonic beat: if the sync point
            // pairs edit beat 30 with monotonic beat 130, edit beat 32 gives 132. It needs a
            // running context that already has a sync point.
            const auto sync = transport().getCurrentPlaybackContext()->getSyncPoint();
            return { sync->monotonicBeat.v + te::BeatDuration::fromBeats (beat - sync->beat.inBeats()) };
        }

        /** The arrangement clips of a track, as "start-end" in beats, in time order. */
        juce::String printed (int t)
        {
            juce::StringArray out;
            // Only arrangement clips are listed, not pads. They are sorted on a copy, so the
            // result does not depend on the order in which the track keeps them.
            auto clips = track (t).getClips();
            std::vector<te::Clip*> sorted (clips.begin(), clips.end());
            std::sort (sorted.begin(), sorted.end(), [] (auto* a, auto* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });

            for (auto* clip : sorted)
            {
                const auto range = edit().tempoSequence.toBeats (clip->getEditTimeRange());
                out.add (juce::String (range.getStart().inBeats(), 3) + "-" + juce::String (range.getEnd().inBeats(), 3));
            }

            return out.joinIntoString (" ");
        }

        /** Where a printed clip's content begins, in beats (its start less its offset). */
        double contentOrigin (const te::Clip& clip)
        {
            // A clip that starts on beat 152 with its content two beats in has its origin on beat
            // 150. Trimming the front of a clip moves start and offset together, so this value
            // stays put when the content keeps its place.
            const auto position = clip.getPosition();
            return edit().tempoSequence.toBeats (position.getStart() - position.getOffset()).inBeats();
        }

        juce::File wav;
        // Null until startPlaying() runs, which is what TearDown() tests. The pointer is only
        // borrowed; closing the device manager's device ends its use.
        qtest::FakeAudioIODevice* fake = nullptr;
    };
}

using namespace core_launcher_capture_tests;

//==============================================================================
TEST_F (CoreLauncherCapture, TheFingerprintNamesTheClipAndTheSettingsItHoldsInAFixedOrder)
{
    auto& pad = fillWave (0, 0);
    // Read before the properties are stripped, as the expected fingerprints below all begin with
    // it.
    const auto id = pad.itemID.toString();

    // Only the id, then "gain" before "source": the fingerprint still lists source first.
    for (int i = pad.state.getNumProperties(); --i >= 0;)
        if (pad.state.getPropertyName (i) != juce::Identifier ("id"))
            pad.state.removeProperty (pad.state.getPropertyName (i), nullptr);

    ASSERT_EQ (pad.state.getNumProperties(), 1);
    EXPECT_EQ (dawsession::captureFingerprint (pad), id);

    // Set in the opposite order to the one expected, so a fingerprint that merely walked the
    // properties as stored would fail.
    pad.state.setProperty ("gain", 0.5, nullptr);
    pad.state.setProperty ("source", "tone.wav", nullptr);
    pad.state.setProperty ("colour", "ff00ff00", nullptr);     // not a setting that prints
    EXPECT_EQ (dawsession::captureFingerprint (pad), id + "|source=tone.wav|gain=0.5");

    // Again set out of order: isReversed is added last but is listed before the loop length, and
    // `true` is written as 1.
    pad.state.setProperty ("pelvaronLoopLenBeats", 8, nullptr);
    pad.state.setProperty ("isReversed", true, nullptr);
    EXPECT_EQ (dawsession::captureFingerprint (pad), id + "|source=tone.wav|gain=0.5|isReversed=1|pelvaronLoopLenBeats=8");
}

TEST_F (CoreLauncherCapture, SamplesAndRunsFollowTheLaunchAndTheSettings)
{
    // A sample is what was played from the capture start on.
    struct SampleCase { double from, to, captureStart; bool some; double start, offset; };
    // The offset is how far into the launch the sample begins. Played from 0 with the capture
    // starting at 4, it starts at 4 with offset 4; launched at 6, it starts at 6 with offset 0.
    // The third row leaves only 0.0000005 beats after the capture start, too little to count, and
    // the last ended before it.
    const SampleCase samples[] = {
        { 0.0, 10.0, 4.0, true, 4.0, 4.0 },
        { 6.0, 10.0, 4.0, true, 6.0, 0.0 },
        { 0.0, 4.0000005, 4.0, false, 0, 0 },
        { 0.0, 3.0, 4.0, false, 0, 0 },
    };

    for (const auto& c : samples)
    {
        const auto s = dawsession::captureEventFromPlayedRange ("Bass", 2, beats (c.from, c.to), c.captureStart);
        // Fatal on a mismatch, with the range in the message, since the rows carry no name of
        // their own.
        ASSERT_EQ (s.has_value(), c.some) << c.from << ".." << c.to;
        if (s)
        {
            EXPECT_EQ (s->track, "Bass");
            EXPECT_EQ (s->slot, 2);
            EXPECT_DOUBLE_EQ (s->start, c.start);
            EXPECT_DOUBLE_EQ (s->end, c.to);
            EXPECT_DOUBLE_EQ (s->offset, c.offset);
            // -1 stands for no queued stop. The settings are still unset too, as a sample knows
            // only the range; beginCaptureRun() adds the clip's state.
            EXPECT_DOUBLE_EQ (s->queuedStop, -1.0);
            EXPECT_FALSE (s->clipState.isValid());
        }
    }

    auto& pad = fillWave (0, 0);
    const auto sample = [] (double start, double end, double offset)
    {
        return dawsession::CaptureEvent { "Bass", 0, start, end, offset };
    };

    struct GrowCase { const char* what; dawsession::CaptureEvent next; float gainDb; bool finished; double runStart, runEnd, runOffset; };
    // The run in progress is 4 to 8 with offset 4, so its origin, start less offset, is 0. A
    // sample with the same origin and a later end extends it. A start of 9 with offset 0 has
    // origin 9, a new launch; an end of 7 has gone backwards from 8, also a new launch. New
    // settings keep the origin but cut at 8, giving 8 to 9 with offset 8.
    const GrowCase cases[] = {
        { "the same launch grows", sample (4.0, 9.0, 4.0), 0.0f, false, 4.0, 9.0, 4.0 },
        { "another origin is a relaunch", sample (9.0, 9.5, 0.0), 0.0f, true, 9.0, 9.5, 0.0 },
        { "an end before the run's is a relaunch", sample (4.0, 7.0, 4.0), 0.0f, true, 4.0, 7.0, 4.0 },
        { "new settings split at the run's end", sample (4.0, 9.0, 4.0), -6.0f, true, 8.0, 9.0, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The pad is shared by all cases, so its gain goes back to 0 dB before each run begins;
        // otherwise the last case's settings would leak into any case added after it.
        dynamic_cast<te::AudioClipBase&> (pad).setGainDB (0.0f);
        auto run = dawsession::beginCaptureRun (sample (4.0, 8.0, 4.0), pad);
        ASSERT_EQ (run.fingerprint, dawsession::captureFingerprint (pad));
        ASSERT_TRUE (run.clipState.isEquivalentTo (pad.state));

        // Changed after the run took its settings and before it grows: only a gain other than 0 dB
        // makes the fingerprints differ.
        dynamic_cast<te::AudioClipBase&> (pad).setGainDB (c.gainDb);
        dawsession::CaptureEvent finished;
        // True means the old run was closed into `finished` and `run` now holds its successor;
        // false means `run` was extended in place.
        EXPECT_EQ (dawsession::growCaptureRun (run, c.next, pad, finished), c.finished);
        EXPECT_DOUBLE_EQ (run.start, c.runStart);
        EXPECT_DOUBLE_EQ (run.end, c.runEnd);
        EXPECT_DOUBLE_EQ (run.offset, c.runOffset);
        EXPECT_EQ (run.fingerprint, dawsession::captureFingerprint (pad));

        if (c.finished)
        {
            // Whatever closed it, the finished piece keeps the range it had already reached; the
            // new sample never stretches or shortens it.
            EXPECT_DOUBLE_EQ (finished.start, 4.0);
            EXPECT_DOUBLE_EQ (finished.end, 8.0);
            // Each piece prints with the settings it played with.
            EXPECT_EQ (finished.clipState.getProperty ("gain") == run.clipState.getProperty ("gain"), c.gainDb == 0.0f);
        }
    }
}

TEST_F (CoreLauncherCapture, AQueuedStopIsTheEditBeatOfItsMonotonicBeat)
{
    // A handle that was never played has nothing queued, so the run keeps its -1.
    te::LaunchHandle h;
    dawsession::CaptureEvent run { "Bass", 0, 0.0, 1.0 };
    dawsession::noteQueuedStop (run, h);
    EXPECT_DOUBLE_EQ (run.queuedStop, -1.0);

    // Played from edit beat 8 at monotonic beat 108, for two beats.
    h.play (std::nullopt);
    // Pairs monotonic beat 108 with edit beat 8, a distance of 100. The stop queued at monotonic
    // 132 below must therefore come out as edit beat 32.
    h.advance ({ { { te::BeatPosition::fromBeats (108.0) }, te::BeatPosition::fromBeats (8.0) },
                 { { te::BeatPosition::fromBeats (110.0) }, te::BeatPosition::fromBeats (10.0) } });
    h.stop (te::MonotonicBeat { te::BeatPosition::fromBeats (132.0) });
    dawsession::noteQueuedStop (run, h);
    EXPECT_NEAR (run.queuedStop, 32.0, 1.0e-9);

    // The queued play takes the place of the queued stop, so noteQueuedStop() has to clear the 32
    // it noted before, not just leave the run alone.
    h.play (te::MonotonicBeat { te::BeatPosition::fromBeats (140.0) });     // a queued play is no stop
    dawsession::noteQueuedStop (run, h);
    EXPECT_DOUBLE_EQ (run.queuedStop, -1.0);
}

TEST_F (CoreLauncherCapture, ThePrintLandsAfterTheTracksMaterialInWholeBarsAndSkipsGoneTracks)
{
    auto& pad = fillMidi (0, 0, 8.0);
    // Bass holds arrangement material up to beat 70; Keys holds none.
    track (0).insertMIDIClip ("held", edit().tempoSequence.toTime (beats (60.0, 70.0)));

    // `run` begins before the held material ends and must move; `late` begins past it and fits as
    // it is. `gone` names a track the edit does not have, and `empty` has no length.
    const dawsession::CaptureEvent run { "Bass", 0, 0.0, 8.0, 0.0, pad.state.createCopy() };
    const dawsession::CaptureEvent late { "Bass", 0, 80.0, 84.0, 2.0, pad.state.createCopy() };
    const dawsession::CaptureEvent gone { "Drums", 0, 0.0, 8.0, 0.0, pad.state.createCopy() };
    const dawsession::CaptureEvent empty { "Bass", 0, 3.0, 3.0 };

    // Bass is occupied up to beat 70 and the run starts at 0, so a gap of 70 is needed; rounded up
    // to bars of four it is 72. The run on the absent track adds nothing.
    EXPECT_DOUBLE_EQ (dawsession::captureAppendDeltaBeats (edit(), { run, gone }), 72.0);
    // Starting at 80, past the material's end at 70, it needs no shift.
    EXPECT_DOUBLE_EQ (dawsession::captureAppendDeltaBeats (edit(), { late }), 0.0);
    // It starts at 3, well inside the occupied stretch, yet asks for no shift because it will not
    // be printed.
    EXPECT_DOUBLE_EQ (dawsession::captureAppendDeltaBeats (edit(), { empty }), 0.0);
    EXPECT_DOUBLE_EQ (dawsession::captureAppendDeltaBeats (edit(), { { "Keys", 0, 0.0, 8.0 } }), 0.0);

    // In 3/4 the gap rounds to whole bars of three.
    edit().tempoSequence.getTimeSig (0)->setNumerator (3);
    // The gap of 70 rounds up to 24 bars of three, again 72.
    EXPECT_DOUBLE_EQ (dawsession::captureAppendDeltaBeats (edit(), { run }), 72.0);
    // From beat 1 the gap is 69, exactly 23 bars of three, so nothing is added by the rounding.
    EXPECT_DOUBLE_EQ (dawsession::captureAppendDeltaBeats (edit(), { { "Bass", 0, 1.0, 2.0 } }), 69.0);
    edit().tempoSequence.getTimeSig (0)->setNumerator (4);

    // Two clips are placed, for `run` and `late`; the other two are skipped without stopping the
    // print.
    EXPECT_EQ (dawsession::materializeCapture (edit(), { run, gone, empty, late }), 1 + 1);
    // One shift serves the whole print, so the distances within the jam are kept: `run` needs 72,
    // and `late` moves with it from 80 to 152 although it would have fitted alone.
    EXPECT_EQ (printed (0), "60.000-70.000 72.000-80.000 152.000-156.000");

    // The late run began 2 beats into its pad: its content keeps its place.
    for (auto* clip : track (0).getClips())
        if (std::abs (edit().tempoSequence.toBeats (clip->getPosition().getStart()).inBeats() - 152.0) < 1.0e-6)
            EXPECT_NEAR (contentOrigin (*clip), 150.0, 1.0e-6);

    EXPECT_NE (track (0).getClips().getLast()->itemID, pad.itemID) << "a copy with its own id";
}

//==============================================================================
TEST_F (CoreLauncherCapture, APadPlayingBeforeTheCaptureBeginsPrintsFromTheCaptureStartWithItsContentInPlace)
{
    // Long enough that the pad cannot reach its end before beat 12, where the test stops.
    fillMidi (0, 0, 64.0);
    startPlaying();
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    ticksUntilBeat (5.0);
    // Read before the capture is switched on: it is the beat where the content began, against
    // which the offsets are checked later.
    const double playedFrom = handle (0, 0)->getPlayedRange()->getStart().inBeats();

    // Without an "on" argument the command toggles, here from off to on. Comparing the JSON text
    // pins the order of the reply's keys as well.
    EXPECT_EQ (juce::JSON::toString (run ("launcher.capture"), true), R"({"ok": true, "capture": true})");
    const double captureStart = deck().captureStartBeat;
    EXPECT_GT (captureStart, 5.0);
    ticksUntilBeat (12.0);

    // The pad was launched before the capture, yet one open run exists, cut to begin at the
    // capture start.
    ASSERT_EQ (deck().captureRuns.size(), 1u);
    const auto& open = deck().captureRuns.begin()->second;
    EXPECT_DOUBLE_EQ (open.start, captureStart);
    EXPECT_NEAR (open.offset, captureStart - playedFrom, 1.0e-9);

    transport().stop (false, false);
    // The transport no longer runs, so no tick is needed; this one poll closes the open run,
    // prints it and switches the capture off.
    session->pollDeckCapture();       // stopped with something captured: printed

    EXPECT_FALSE (deck().capture);
    ASSERT_EQ (track (0).getClips().size(), 1);
    auto* clip = track (0).getClips()[0];
    // The track held no arrangement clips, so the print needs no shift and lands on the very beats
    // that were played.
    EXPECT_NEAR (edit().tempoSequence.toBeats (clip->getPosition().getStart()).inBeats(), captureStart, 1.0e-6);
    EXPECT_NEAR (contentOrigin (*clip), playedFrom, 1.0e-6);
    EXPECT_EQ (undoName(), "session record");
    // A print empties both lists, so the next capture cannot print this jam again.
    EXPECT_TRUE (deck().captureRuns.empty() && deck().captureEvents.empty());
}

TEST_F (CoreLauncherCapture, AGainChangeSplitsTheRunAndARelaunchStartsANewOne)
{
    auto& pad = fillWave (0, 0);
    startPlaying();
    // An explicit "on" sets the state instead of toggling it. The capture is on before the launch
    // here, so the run starts with the pad itself.
    run ("launcher.capture", R"({"on": true})");
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    ticksUntilBeat (3.0);

    dynamic_cast<te::AudioClipBase&> (pad).setGainDB (-6.0f);
    ASSERT_EQ (deck().captureRuns.size(), 1u);
    // The end measured by the last poll, read before the next tick because that is where the split
    // has to fall: the new gain was first seen after it.
    const double seenAt = deck().captureRuns.begin()->second.end;
    tick();
    ASSERT_EQ (deck().captureEvents.size(), 1u) << "the piece before the change is finished";
    EXPECT_DOUBLE_EQ (deck().captureEvents[0].end, seenAt);
    EXPECT_DOUBLE_EQ (deck().captureRuns.begin()->second.start, seenAt);

    ticksUntilBeat (5.0);
    // A second launch of a playing pad moves its origin, which closes the piece that began at the
    // gain change.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));     // again, at once
    ticksUntilBeat (7.0);
    ASSERT_EQ (deck().captureEvents.size(), 2u) << "the relaunch finished the second piece";
    EXPECT_GE (deck().captureRuns.begin()->second.start, 5.0);
    EXPECT_DOUBLE_EQ (deck().captureRuns.begin()->second.offset, 0.0) << "relaunched after the capture began";

    const auto reply = run ("launcher.capture", R"({"on": false})");
    // Two finished pieces plus the run still open when the capture was switched off, which is
    // closed and printed with them.
    EXPECT_EQ ((int) reply["placed"], 3);
    EXPECT_TRUE (host.saw ("jam captured: 3 clip(s) added to the arrangement")) << host.statusText();

    auto clips = track (0).getClips();
    std::vector<te::Clip*> sorted (clips.begin(), clips.end());
    std::sort (sorted.begin(), sorted.end(), [] (auto* a, auto* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });
    ASSERT_EQ (sorted.size(), 3u);
    EXPECT_NEAR (edit().tempoSequence.toBeats (sorted[0]->getPosition().getEnd()).inBeats(), seenAt, 1.0e-6);
    EXPECT_NEAR (edit().tempoSequence.toBeats (sorted[1]->getPosition().getStart()).inBeats(), seenAt, 1.0e-6) << "the pieces butt";
    // Each printed clip has the gain its piece was played with, although the pad itself is at -6
    // dB by the time of the print.
    EXPECT_NEAR (dynamic_cast<te::AudioClipBase*> (sorted[0])->getGainDB(), 0.0f, 1.0e-4);
    EXPECT_NEAR (dynamic_cast<te::AudioClipBase*> (sorted[1])->getGainDB(), -6.0f, 1.0e-4);
    EXPECT_EQ (undoName(), "session record");
}

TEST_F (CoreLauncherCapture, AQueuedStopEndsTheRunOnItsBeatUnlessItLiesPastTheMeasuredEnd)
{
    // Both pads outlast beat 33, so a run can end here only because of a stop.
    fillMidi (0, 0, 64.0);
    fillMidi (1, 0, 64.0);
    startPlaying();
    run ("launcher.capture");
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    ASSERT_TRUE (dawsession::launchSlot (track (1), 0, true, std::nullopt));
    ticksUntilBeat (30.0);

    // Bass stops on beat 32, between two ticks; Keys has a stop queued for 40 but is
    // stopped at once near 31, so the queued beat is no longer where it ended.
    ASSERT_TRUE (dawsession::stopSlot (track (0), 0, monotonicAt (32.0)));
    ASSERT_TRUE (dawsession::stopSlot (track (1), 0, monotonicAt (40.0)));
    ticksUntilBeat (31.0);
    // The stop was queued in monotonic beats but is stored as an edit beat. Runs are keyed by
    // track name and slot index.
    ASSERT_DOUBLE_EQ (deck().captureRuns.at ({ "Keys", 0 }).queuedStop, 40.0);
    // An empty position means at once, so the pad ends near beat 31 while its run has already
    // noted 40.
    handle (1, 0)->stop (std::nullopt);
    ticksUntilBeat (33.0);

    // Both runs have moved from the open runs to the finished events, since each pad was seen to
    // have stopped by beat 33.
    ASSERT_EQ (deck().captureEvents.size(), 2u);
    for (const auto& e : deck().captureEvents)
    {
        // The end is exactly 32, taken from the queued stop, where the measured end would depend
        // on where a tick fell.
        if (e.track == "Bass")
            EXPECT_DOUBLE_EQ (e.end, 32.0);
        else
            EXPECT_LT (e.end, 32.0) << "the queued stop at 40 lies more than a beat past the end";
    }
}

TEST_F (CoreLauncherCapture, StoppingBeforeAnythingPlayedPrintsNothingAndTheStartFollowsThePlayhead)
{
    startPlaying();
    EXPECT_EQ (juce::JSON::toString (run ("launcher.capture"), true), R"({"ok": true, "capture": true})");
    // The text holds a character outside ASCII, so it has to go through fromUTF8() to match the
    // status text.
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("session record armed \xe2\x80\x94 the arrangement is recording live"))) << host.statusText();
    ticksUntilBeat (2.0);
    transport().stop (false, false);
    transport().setPosition (edit().tempoSequence.toTime (te::BeatPosition::fromBeats (6.0)));
    // Stopped with nothing captured, the poll neither prints nor disarms; it moves the capture
    // start to where the playhead now stands.
    session->pollDeckCapture();

    EXPECT_TRUE (deck().capture);
    EXPECT_NEAR (deck().captureStartBeat, 6.0, 1.0e-9);
    EXPECT_FALSE (edit().getUndoManager().canUndo());

    // The same state asked for again changes nothing; off with nothing played says so.
    EXPECT_EQ (juce::JSON::toString (run ("launcher.capture", R"({"on": true})"), true), R"({"ok": true, "capture": true})");
    EXPECT_NEAR (deck().captureStartBeat, 6.0, 1.0e-9);
    // Switching off from on reports how many clips were placed, even when that is 0. The next
    // request finds the capture already off, and its reply has no "placed" at all.
    EXPECT_EQ (juce::JSON::toString (run ("launcher.capture"), true), R"({"ok": true, "placed": 0, "capture": false})");
    EXPECT_TRUE (host.saw ("session record off (nothing played)")) << host.statusText();
    EXPECT_EQ (juce::JSON::toString (run ("launcher.capture", R"({"on": false})"), true), R"({"ok": true, "capture": false})");
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_EQ (track (0).getClips().size(), 0);
}

TEST_F (CoreLauncherCapture, TwoPadsPlayedPrintTwoClipsAndADeletedTrackIsSkipped)
{
    setTrackCount (3);
    // The names are set again after the track count changes, as runs find their track by name when
    // they are printed.
    track (0).setName ("Bass");
    track (1).setName ("Keys");
    track (2).setName ("Lead");
    track (2).getClipSlotList().ensureNumberOfSlots (4);
    fillMidi (0, 0);
    fillMidi (1, 1);
    fillMidi (2, 0);
    edit().getUndoManager().clearUndoHistory();

    // A deck launched from the stopped transport: the capture starts where the deck parks.
    run ("launcher.capture");
    transport().setPosition (edit().tempoSequence.toTime (te::BeatPosition::fromBeats (5.0)));
    // Launches now wait for a bar line, which is what makes the deck park on beat 4 below and not
    // on beat 5.
    edit().getLaunchQuantisation().type = te::LaunchQType::bar;
    // This opens the device but also rewinds to beat 0, so the transport is stopped and put back
    // on beat 5 before the poll takes that as the capture start.
    startPlaying();
    transport().stop (false, false);
    transport().setPosition (edit().tempoSequence.toTime (te::BeatPosition::fromBeats (5.0)));
    session->pollDeckCapture();
    ASSERT_TRUE ((bool) run ("transport.play_clips")["ok"]);
    // Beat 5 lies in the bar from 4 to 8, so launching from there parks on 4, and the capture
    // start goes back with it.
    EXPECT_NEAR (deck().captureStartBeat, 4.0, 1.0e-9) << "parked on the bar";

    ticksUntilBeat (8.0);
    ASSERT_EQ (deck().captureRuns.size(), 3u);
    // Deleted while its run is still open, so the run outlives its track and has to be passed over
    // when printing. It is the last track, so indices 0 and 1 still mean Bass and Keys.
    edit().deleteTrack (&track (2));

    const auto reply = run ("launcher.capture");
    EXPECT_EQ ((int) reply["placed"], 2);
    EXPECT_TRUE (host.saw ("jam captured: 2 clip(s) added to the arrangement")) << host.statusText();
    // Only the start is compared, since the end depends on the tick at which the capture was
    // switched off.
    EXPECT_EQ (printed (0).upToFirstOccurrenceOf ("-", false, false), "4.000");
    EXPECT_EQ (printed (1).upToFirstOccurrenceOf ("-", false, false), "4.000");
    EXPECT_EQ (undoName(), "session record");
    edit().getUndoManager().undo();
    EXPECT_EQ (track (0).getClips().size() + track (1).getClips().size(), 0) << "one undo step takes the print back";
}
