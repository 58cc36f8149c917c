// Arming tracks and recording takes on a headless session, through the engine's own audio
// device: the fake device (two inputs, driven block by block) feeds what the take records,
// and the take file holds what was fed; a take onto a disk that fills mid-take stops at the
// last whole write, stays as a clip of a whole file, and the host is told why; the take's
// look of the session's clock books a take no command started, and what a take held back
// (the MIDI arm of a focus change, the recording settings) follows as it ends.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/QueuedRegistrations.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/SteadyInput.h"

#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"
#include "engine/io/GuardedAudioReader.h"

#include "daw/core/PrefsOps.h"
#include "daw/core/RecordingOps.h"
#include "daw/core/project/SessionClock.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/AudioTakeRecorder.h"
#include "engine/recording/EditRecording.h"

namespace core_recording_tests
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0;

    /** "Audio 1" on a session whose engine plays through the fake device; the session opens
        its inputs the engine's way (the host has none of its own). */
    class CoreRecording : public qtest::SessionTest
    {
    protected:
        qtest::FakeAudioIODevice* fake = nullptr;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            fake = qtest::openFakeStereoInputDevice (engine->getDeviceManager().deviceManager, rate);
            ASSERT_NE (fake, nullptr);
            setTrackCount (1);
        }

        void TearDown() override
        {
            if (session != nullptr && session->edit() != nullptr)
                edit().getTransport().stop (true, false);

            qtest::SessionTest::TearDown();
        }

        /** Runs the device with every input at `level`, then waits for the take's writer. */
        void feed (double seconds, float level)
        {
            qtest::runWithSteadyInput (*fake, seconds, rate, level);
            auto& transport = edit().getTransport();

            EXPECT_TRUE (qtest::pumpUntil ([&]
            {
                auto* recording = transport.getCurrentRecording();
                return recording == nullptr || recording->getAudioRecorder (0).getFifo().peekNumSamples() == 0;
            }, 5000));
        }
    };
}

namespace core_recording_tests
{
    /** A session with the program's engine hooks, opened on "Song" on a small disk of its
        own (4 MB), recording "Audio 1" from the fake device. */
    class CoreRecordingDiskFull : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<qtest::SmallFileSystem> disk;
        std::unique_ptr<te::Engine> engine;
        qtest::KeepingHost host;
        std::unique_ptr<dawcore::Session> session;
        qtest::FakeAudioIODevice* fake = nullptr;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            disk = std::make_unique<qtest::SmallFileSystem> (home().getChildFile ("Small disk"), "4m");
            ASSERT_TRUE (disk->mounted) << "the test needs the right to mount a tmpfs";

            engine = std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelTests"),
                                                   std::make_unique<dawsession::DawUIBehaviour>(),
                                                   std::make_unique<dawsession::DawEngineBehaviour>());
            session = dawcore::Session::open (*engine, disk->mountPoint.getChildFile ("Song"), host);
            ASSERT_NE (session, nullptr);
            fake = qtest::openFakeStereoInputDevice (engine->getDeviceManager().deviceManager, rate);
            ASSERT_NE (fake, nullptr);
            session->edit()->ensureNumberOfAudioTracks (1);
            te::getAudioTracks (*session->edit())[0]->setName ("Audio 1");
        }

        void TearDown() override
        {
            if (session != nullptr && session->edit() != nullptr)
                session->edit()->getTransport().stop (true, false);

            session.reset();
            engine.reset();
            disk.reset();
            TempHomeTest::TearDown();
        }

        juce::var run (const char* key, const juce::String& args = "{}")
        {
            return session->run (key, juce::JSON::parse (args));
        }

        /** Runs the device for a while with a steady input, and lets the take's writer catch up. */
        void feed (double seconds)
        {
            qtest::runWithSteadyInput (*fake, seconds, rate);

            auto& transport = session->edit()->getTransport();
            qtest::pumpUntil ([&]
            {
                auto* recording = transport.getCurrentRecording();
                return recording == nullptr || recording->getAudioRecorder (0).getFifo().peekNumSamples() == 0;
            }, 5000);
        }
    };
}

using namespace core_recording_tests;

TEST_F (CoreRecordingDiskFull, ATakeOnADiskThatFillsStopsKeepsItsWholeWritesAndSaysSo)
{
    auto& transport = session->edit()->getTransport();
    auto& track = *te::getAudioTracks (*session->edit())[0];
    ASSERT_TRUE ((bool) run ("record.arm", R"({"track":"Audio 1"})")["armed"]);

    // Room for a second or so of the take once the project is on the disk.
    ASSERT_TRUE (disk->fill (400 * 1024));
    ASSERT_TRUE ((bool) run ("transport.record")["recording"]);

    double fed = 0.0;
    while (transport.isRecording() && fed < 25.0)
    {
        feed (0.25);
        fed += 0.25;
    }

    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! transport.isRecording(); }, 5000)) << "the recording stopped by itself";
    EXPECT_LT (fed, 10.0) << "it stopped when the disk filled, not at the end of what was played";

    // The take is a clip of a whole file: its header counts what it holds, to the file's end.
    ASSERT_EQ (track.getNumClips(), 1);
    auto* clip = dynamic_cast<te::WaveAudioClip*> (track.getClips()[0]);
    ASSERT_NE (clip, nullptr);
    const auto file = clip->getOriginalFile();
    ASSERT_TRUE (file.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto frames = reader->lengthInSamples;
    EXPECT_GT (frames, (juce::int64) (0.3 * rate));
    EXPECT_LT ((double) frames / rate, fed);
    EXPECT_EQ (te::GuardedAudioReader::framesInFile (file), frames) << "the header claims what the file holds";

    juce::MemoryBlock header;
    {
        std::unique_ptr<juce::AudioFormatWriter> empty (wav.createWriterFor (new juce::MemoryOutputStream (header, false), rate,
                                                                             reader->numChannels, (int) reader->bitsPerSample, {}, 0));
    }
    EXPECT_EQ (file.getSize(), (juce::int64) header.getSize() + frames * reader->numChannels * (reader->bitsPerSample / 8))
        << "nothing past what the header counts";

    juce::AudioBuffer<float> kept (2, (int) frames);
    ASSERT_TRUE (reader->read (&kept, 0, (int) frames, 0, true, true));
    EXPECT_NEAR (kept.getSample (0, (int) frames - 1), 0.5f, 1.0e-3f) << "the last frame kept is what was heard";
    EXPECT_NEAR (clip->getEditTimeRange().getLength().inSeconds(), (double) frames / rate, 1.0e-6);

    // The host is told why the take stopped and how much it keeps.
    const auto keptText = "the take keeps the " + juce::String ((double) frames / rate, 2) + " s written before";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return host.saw ("the disk is full"); }, 5000)) << host.statusText();
    EXPECT_TRUE (host.saw (keptText)) << host.statusText();
    EXPECT_TRUE (host.saw (file.getFileName())) << host.statusText();
}

TEST_F (CoreRecording, AHeadlessSessionArmsAndRecordsATakeOfWhatTheDeviceHeard)
{
    const auto armed = ok ("record.arm", R"({"track":"Audio 1"})");
    EXPECT_TRUE ((bool) armed["armed"]);
    EXPECT_EQ (armed["track"].toString(), "Audio 1");
    EXPECT_EQ (host.armRedraws, 1) << "the host shows the arm";

    const auto started = ok ("transport.record");
    ASSERT_TRUE ((bool) started["recording"]) << juce::JSON::toString (started);
    EXPECT_EQ ((int) started["armed_tracks"], 1);
    EXPECT_FALSE (started.hasProperty ("note"));

    feed (0.5, 0.5f);
    feed (0.5, 0.25f);

    const auto stopped = ok ("transport.record");
    EXPECT_FALSE ((bool) stopped["recording"]);
    EXPECT_EQ (host.takeChecks, 1) << "the host checks the take once it stopped";

    auto& track = *trackNamed ("Audio 1");
    ASSERT_EQ (track.getNumClips(), 1);
    auto* clip = dynamic_cast<te::WaveAudioClip*> (track.getClips()[0]);
    ASSERT_NE (clip, nullptr);
    const auto file = clip->getOriginalFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.isAChildOf (folder)) << file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto frames = (int) reader->lengthInSamples;
    EXPECT_NEAR (frames / rate, 1.0, 0.05) << "a second was fed while recording";

    juce::AudioBuffer<float> take ((int) reader->numChannels, frames);
    ASSERT_TRUE (reader->read (&take, 0, frames, 0, true, true));
    const int tenth = (int) (0.1 * rate);

    for (int channel = 0; channel < take.getNumChannels(); ++channel)
    {
        const auto first = take.findMinMax (channel, tenth, tenth);
        const auto last = take.findMinMax (channel, frames - 2 * tenth, tenth);
        EXPECT_NEAR (first.getStart(), 0.5f, 1.0e-3f) << "channel " << channel;
        EXPECT_NEAR (first.getEnd(), 0.5f, 1.0e-3f) << "channel " << channel;
        EXPECT_NEAR (last.getStart(), 0.25f, 1.0e-3f) << "channel " << channel;
        EXPECT_NEAR (last.getEnd(), 0.25f, 1.0e-3f) << "channel " << channel;
    }
}

TEST_F (CoreRecording, ArmRepliesAndRefusalsOnTheSession)
{
    // No track named and no focus: nothing to arm.
    EXPECT_EQ (refused ("record.arm"), "no track selected");

    // The session's focus is the track a bare arm toggles.
    session->selection().focused = "Audio 1";
    EXPECT_TRUE ((bool) ok ("record.arm")["armed"]);
    EXPECT_FALSE ((bool) ok ("record.arm")["armed"]) << "a second bare arm disarms";
    EXPECT_FALSE ((bool) ok ("record.arm", R"({"track":"Audio 1","on":false})")["armed"]) << "a disarm stays a disarm";

    // A MIDI track arms through MIDI inputs; midi_input.arm refuses an audio track.
    EXPECT_TRUE (refused ("midi_input.arm", R"({"track":"Audio 1"})").contains ("is an audio track"));
    EXPECT_EQ (refused ("midi_input.arm", R"({"track":"Nope"})"), "no track Nope");

    // A loop take from a stop needs a loop longer than two seconds and punch off.
    auto& transport = edit().getTransport();
    transport.setLoopRange (te::TimeRange (te::TimePosition(), te::TimePosition::fromSeconds (1.0)));
    transport.looping = true;
    EXPECT_TRUE (refused ("transport.record").contains ("a loop take needs a loop longer than 2 seconds (this one is 1.00 s)"));
    edit().setPunchEnabled (true);
    EXPECT_TRUE (refused ("transport.record").contains ("Loop and Punch are both on"));
    EXPECT_FALSE (transport.isRecording());
}

TEST_F (CoreRecording, TheFollowingArmLetsGoOfATrackTheUserArms)
{
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    engine->getDeviceManager().createVirtualMidiDevice ("Keys In");

    auto& arms = session->recordArms();
    arms.implicitArmTrack = "Keys";
    arms.midiFollowPending = "Keys";
    EXPECT_FALSE ((bool) ok ("midi_input.arm", R"({"track":"Keys","on":false})")["armed"]);
    EXPECT_EQ (arms.implicitArmTrack, "Keys") << "a disarm by midi_input.arm leaves what following armed";
    EXPECT_EQ (arms.midiFollowPending, "");

    arms.midiFollowPending = "Keys";
    EXPECT_TRUE ((bool) ok ("record.arm", R"({"track":"Keys","on":true})")["armed"]);
    EXPECT_EQ (arms.implicitArmTrack, "") << "an explicit arm ends the follow-selection record";
    EXPECT_EQ (arms.midiFollowPending, "");
}

TEST_F (CoreRecording, TheClickCountInAndPunchSwitches)
{
    const auto click = ok ("metronome.set", R"({"on":true})");
    EXPECT_TRUE ((bool) click["on"]);
    EXPECT_TRUE (edit().clickTrackEnabled.get());

    const auto only = ok ("metronome.set_record_only", R"({"on":true})");
    EXPECT_TRUE ((bool) only["record_only"]);
    EXPECT_TRUE (only["note"].toString().contains ("silent in plain playback"));

    EXPECT_TRUE ((bool) ok ("metronome.set")["on"] == false) << "a bare switch toggles it off";
    EXPECT_TRUE ((bool) ok ("metronome.set")["on"]);
    EXPECT_FALSE (edit().clickTrackRecordingOnly.get()) << "a toggled click that comes on is heard";

    EXPECT_TRUE (refused ("metronome.set_rhythm", R"({"rhythm":"nope"})").startsWith ("rhythm must be one of "));
    EXPECT_TRUE (refused ("record.count_in").contains ("bars: 0 | 1 | 2"));
    EXPECT_EQ (refused ("record.count_in", R"({"bars":3})"), "count-in bars must be 0, 1 or 2");
    ok ("record.count_in", R"({"bars":2})");
    EXPECT_EQ (edit().getCountInMode(), te::Edit::CountIn::twoBar);

    EXPECT_TRUE ((bool) ok ("record.punch", R"({"on":true})")["on"]);
    EXPECT_TRUE (edit().isPunchEnabled());
    EXPECT_FALSE ((bool) ok ("record.punch")["on"]);
}

TEST_F (CoreRecording, TransportClickAndArmRepliesSayWhatIsHeard)
{
    namespace rec = dawcore::recordingops;
    setTrackCount (2);
    auto& e = edit();

    EXPECT_EQ (juce::JSON::toString (rec::takeReply (&e), true), R"({"ok": true, "recording": false, "armed_tracks": 0})");

    // Rolling in record with nothing armed: the note says nothing is captured.
    e.getTransport().ensureContextAllocated (true);
    ASSERT_TRUE (e.getTransport().record (false, true));
    EXPECT_EQ (juce::JSON::toString (rec::takeReply (&e), true),
               R"j({"ok": true, "recording": true, "armed_tracks": 0, "note": "the transport is rolling in record with NO track armed: )j"
               R"j(nothing is being captured (record.arm {track}, then record again)"})j");
    e.getTransport().stop (true, false);

    e.clickTrackEnabled = true;
    e.clickTrackRecordingOnly = false;
    EXPECT_EQ (juce::JSON::toString (rec::clickReply (&e), true), R"({"ok": true, "on": true, "record_only": false})");
    e.clickTrackRecordingOnly = true;
    EXPECT_EQ (rec::clickReply (&e)["note"].toString(),
               "the click is on and set to sound only while recording: it is silent in plain playback "
               "(metronome.set_record_only {on: false} to hear it)");
    e.clickTrackEnabled = false;
    EXPECT_FALSE (rec::clickReply (&e).hasProperty ("note"));

    auto& track = *te::getAudioTracks (e)[1];
    EXPECT_EQ (juce::JSON::toString (rec::armReply (track, true), true), R"({"ok": true, "track": "Audio 2", "armed": true})");
}

TEST_F (CoreRecording, AHeadlessSessionChecksItsTakeAfterEachStop)
{
    // A silent take stopped by transport.record, a sounding one stopped by transport.stop, and
    // a silent one the engine's transport stopped by itself: each is checked as the stop
    // lands, or as the session's watch sees the take gone, with nothing but the session to do it.
    ok ("record.arm", R"({"track":"Audio 1"})");
    const auto silent = juce::String::fromUTF8 ("\xe2\x9a\xa0 the take on Audio 1 is SILENT (check the input + gain)");

    struct Case { const char* name; const char* stop; float level; bool silentLine; };
    const Case cases[] = { { "silent, stopped by record", "transport.record", 0.0f, true },
                           { "sounding, stopped by stop", "transport.stop", 0.5f, false },
                           { "silent, stopped by the transport itself", nullptr, 0.0f, true } };
    auto& track = *trackNamed ("Audio 1");
    double from = 0.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each take where no earlier one lies.
        edit().getTransport().setPosition (te::TimePosition::fromSeconds (from));
        from += 2.0;
        host.lines.clear();
        qtest::clearQueuedRegistrations (*session);
        const int checks = host.takeChecks;

        const int clips = track.getNumClips();
        ASSERT_TRUE ((bool) ok ("transport.record")["recording"]);
        feed (0.5, c.level);

        if (c.stop != nullptr)
            ok (c.stop);
        else
            edit().getTransport().stop (false, false);

        ASSERT_FALSE (edit().getTransport().isRecording());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return track.getNumClips() > clips; }, 5000));
        auto* clip = dynamic_cast<te::WaveAudioClip*> (track.getClips().getLast());
        ASSERT_NE (clip, nullptr);
        const auto file = clip->getOriginalFile();

        if (c.stop == nullptr)
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->knownTakes().contains (file.getFullPathName()); }, 5000))
                << "the watch checks the take once it sees it gone";

        EXPECT_EQ (host.takeChecks, checks + (c.stop != nullptr ? 1 : 0)) << "the host hears of a stop it made through a command";
        EXPECT_TRUE (session->knownTakes().contains (file.getFullPathName())) << "the take is known once checked";
        EXPECT_EQ (host.saw (silent), c.silentLine) << host.statusText();
        const auto registered = qtest::queuedRegistrations (*session);
        ASSERT_EQ (registered.size(), 1) << "the new take is the track's source for the brain";
        EXPECT_TRUE (registered[0].startsWith ("Audio 1 " + file.getFullPathName() + " replace")) << registered[0];
    }
}

TEST_F (CoreRecording, TheMidiArmFollowsTheFocusAndAWaitingTrackIsArmedOnceAnInputAppears)
{
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    auto* vox = dawsession::appendNamedTrack (edit(), "Vox", "audio");
    auto* pads = dawsession::appendNamedTrack (edit(), "Pads", "midi");
    ASSERT_NE (keys, nullptr);
    ASSERT_NE (vox, nullptr);
    ASSERT_NE (pads, nullptr);
    auto& arms = session->recordArms();

    dawcore::recordingops::followFocus (*session, "Vox");
    EXPECT_TRUE (arms.midiFollowPending.isEmpty()) << "an audio track is not followed";

    // No MIDI input exists here: the track waits for the input watch.
    dawcore::recordingops::followFocus (*session, "Keys");
    EXPECT_EQ (arms.midiFollowPending, "Keys");
    EXPECT_TRUE (arms.implicitArmTrack.isEmpty());
    EXPECT_FALSE (dawcore::recordingops::followInputs (*session, "Keys")) << "still no input";

    // An input appears: the waiting track is armed on it, given the input.
    engine->getDeviceManager().createVirtualMidiDevice ("Keys In");
    EXPECT_FALSE (dawcore::recordingops::followInputs (*session, "Vox")) << "only the focused track that waits";
    ASSERT_TRUE (dawcore::recordingops::followInputs (*session, "Keys"));
    EXPECT_EQ (arms.implicitArmTrack, "Keys");
    EXPECT_TRUE (arms.midiFollowPending.isEmpty());
    EXPECT_TRUE (arms.assignedInput) << "following gave it the input it lacked";
    EXPECT_TRUE (dawsession::isTrackMidiArmed (edit(), *keys));

    // The focus moves on to another MIDI track: it takes the arm over.
    dawcore::recordingops::followFocus (*session, "Pads");
    EXPECT_EQ (arms.implicitArmTrack, "Pads");
    EXPECT_TRUE (dawsession::isTrackMidiArmed (edit(), *pads));
    EXPECT_FALSE (dawsession::isTrackMidiArmed (edit(), *keys)) << "the track following armed before is let go";
}

TEST_F (CoreRecording, TheSessionsClockBooksATakeNoCommandStartedAsTheWindowsTimerDoes)
{
    // A take the transport runs with no command (no watch of its own): the session's clock
    // notes it as it begins, checks it once after it ended, and not again.
    session->clock()->stop();
    ok ("record.arm", R"({"track":"Audio 1"})");
    auto& look = session->takeLook();
    auto& transport = edit().getTransport();
    auto& track = *trackNamed ("Audio 1");

    transport.record (false, true);
    ASSERT_TRUE (transport.isRecording());
    EXPECT_FALSE (look.seenRunning);
    session->clock()->tick();
    EXPECT_TRUE (look.seenRunning);
    EXPECT_TRUE (look.noted) << "the takes on the tracks were noted as it began";

    feed (0.5, 0.0f);
    transport.stop (false, false);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return track.getNumClips() == 1; }, 5000));
    const auto file = dynamic_cast<te::WaveAudioClip*> (track.getClips()[0])->getOriginalFile();
    EXPECT_FALSE (session->knownTakes().contains (file.getFullPathName())) << "not checked before the clock looks";

    session->clock()->tick();
    const auto silent = juce::String::fromUTF8 ("\xe2\x9a\xa0 the take on Audio 1 is SILENT (check the input + gain)");
    EXPECT_TRUE (session->knownTakes().contains (file.getFullPathName()));
    EXPECT_TRUE (host.saw (silent)) << host.statusText();
    EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1) << "the take is the track's source for the brain";
    EXPECT_EQ (host.takeChecks, 0) << "no stop of the session's ended it";
    EXPECT_FALSE (look.seenRunning);
    EXPECT_FALSE (look.noted);

    host.lines.clear();
    session->clock()->tick();
    session->clock()->tick();
    EXPECT_FALSE (host.saw (silent)) << "checked once";
    EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1);
}

TEST_F (CoreRecording, WhatATakeHoldsBackFollowsAsItEnds)
{
    // The focus moved to a MIDI track and the recording settings changed while a take runs:
    // both wait for its end, then the track is armed and the settings applied, with nothing
    // but the session to do it.
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    engine->getDeviceManager().createVirtualMidiDevice ("Keys In");
    host.focus = "Keys";
    auto& arms = session->recordArms();
    auto& look = session->takeLook();

    ASSERT_TRUE ((bool) ok ("transport.record")["recording"]);
    dawcore::recordingops::focusMoved (*session, "Keys");
    EXPECT_TRUE (arms.followOwed);
    EXPECT_FALSE (dawsession::isTrackMidiArmed (edit(), *keys)) << "not during the take";
    EXPECT_FALSE (dawcore::prefsops::applyToSession (*session));
    EXPECT_TRUE (look.recordPrefsOwed);

    ok ("transport.stop");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! arms.followOwed && ! look.recordPrefsOwed; }, 5000))
        << "the take's last look follows";
    EXPECT_TRUE (dawsession::isTrackMidiArmed (edit(), *keys));
    EXPECT_EQ (arms.implicitArmTrack, "Keys");

    // Outside a take both happen at once.
    EXPECT_TRUE (dawcore::prefsops::applyToSession (*session));
    EXPECT_FALSE (look.recordPrefsOwed);
    dawcore::recordingops::focusMoved (*session, "Audio 1");
    EXPECT_FALSE (arms.followOwed);
}
