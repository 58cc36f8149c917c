// Arming, takes, count-in, punch, the retrospective capture and the click, through the commands
// of a headless session on the fake audio device (two stereo inputs, driven block by block):
// the replies, the status lines the host is shown, the edit, the take files and what the
// device plays out.
#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawOpenReports.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/io/AudioFormats.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace core_recording_commands_tests
{
    namespace te = tracktion::engine;

    constexpr double deviceRate = 48000.0;
    // At 48000 samples a second a block of 480 lasts 10 ms, so one second of feeding is 100
    // blocks.
    constexpr int deviceBlock = 480;

    /** A host whose inputs are open as told, counting how often it was asked to open them. */
    struct InputsHost : qtest::KeepingHost
    {
        std::optional<bool> openInputs() override
        {
            // Counted before the answer is given, so a request shows up even while the inputs are
            // told to be closed.
            ++inputOpens;
            return inputsOpen;
        }

        int inputOpens = 0;
    };

    /** "Vox" and "Bass" (audio) and "Keys" (MIDI) on a session playing through the fake device
        with four input channels, the host's inputs open. */
    class CoreRecordingCommands : public qtest::SessionTestWith<InputsHost>
    {
    protected:
        qtest::FakeAudioIODevice* fake = nullptr;
        // The edit owns the tracks; these pointers hold only as long as it stays open.
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* bass = nullptr;
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            qtest::SessionTestWith<InputsHost>::SetUp();

            // A fatal assertion in the base SetUp only returns from that function, so without this
            // check the code below would go on with a session that may not be there.
            if (HasFatalFailure())
                return;

            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = deviceRate;
            o.blockSize = deviceBlock;
            o.numInputChannels = 4;
            fake = qtest::openFakeAudioDevice (dm().deviceManager, o);
            ASSERT_NE (fake, nullptr);

            auto& e = edit();
            vox = dawsession::addBlankAudioTrack (e, "Vox", nullptr);
            bass = dawsession::addBlankAudioTrack (e, "Bass", nullptr);
            keys = dawsession::appendNamedTrack (e, "Keys", "midi");
            // Allocated again after the device was opened and the tracks were made, so the
            // playback context has input instances for recordsFor and the commands to find.
            e.getTransport().ensureContextAllocated (true);
            host.inputsOpen = true;
            // Making the tracks must not count as history: tests below read the name of the newest
            // step.
            e.getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            // SetUp may have stopped before there was a session or an edit, and TearDown runs all
            // the same.
            if (session != nullptr && session->edit() != nullptr)
            {
                session->turns().active() = false;
                // The first argument discards a take that is still running, so a test that ended
                // early lands no clip while the session is being taken down.
                transport().stop (true, false);
            }

            qtest::SessionTestWith<InputsHost>::TearDown();
        }

        te::DeviceManager& dm()           { return engine->getDeviceManager(); }
        te::TransportControl& transport() { return edit().getTransport(); }

        static juce::String errorOf (const juce::var& reply)
        {
            // A marker stands for success, so a refusal with an empty error text can't be mistaken
            // for a command that worked.
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        bool recordsFor (te::AudioTrack& track)
        {
            // Looks at the track's first input only; a track without one counts as not recording.
            auto* input = edit().getEditInputDevices().getInputInstance (track, 0);
            return input != nullptr && input->isRecordingEnabled (track.itemID);
        }

        /** Runs the device for a while with every input channel holding a constant level. */
        void feed (double seconds, float level)
        {
            auto& in = fake->getInputBuffer();

            // The input buffer is filled once, before the run, and the blocks that follow read the
            // same level from it.
            for (int c = 0; c < in.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (in.getWritePointer (c), level, in.getNumSamples());

            fake->processSamples ((int64_t) (seconds * deviceRate));
        }

        /** Runs the device; answers the largest output magnitude of channel 0. */
        float loudestOut (double seconds)
        {
            float peak = 0.0f;

            // Steps block by block, unlike feed, because the peak has to be taken from the output
            // buffer after each block. For one second that is 100 looks at 480 samples.
            for (int64_t done = 0; done < (int64_t) (seconds * deviceRate); done += deviceBlock)
            {
                fake->processBlock (deviceBlock);
                peak = std::max (peak, fake->getOutputBuffer().getMagnitude (0, 0, deviceBlock));
            }

            return peak;
        }

        te::WaveAudioClip* firstWave (te::AudioTrack& track)
        {
            // Clips of other kinds are passed over, and a track without a wave clip gives null,
            // which the tests use to wait for a take to land.
            for (auto* clip : track.getClips())
                if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                    return wave;

            return nullptr;
        }
    };
}

using namespace core_recording_commands_tests;

TEST_F (CoreRecordingCommands, ArmTogglesTheFocusedTrackAndCountsArmedAudioTracks)
{
    session->selection().focused.clear();
    EXPECT_EQ (errorOf (run ("record.arm")), "no track selected");

    session->selection().focused = "Vox";
    // Emptied so that the check for silence below sees only what this arm says.
    host.lines.clear();
    auto reply = run ("record.arm");
    EXPECT_EQ (reply["track"].toString(), "Vox");
    EXPECT_TRUE ((bool) reply["armed"]);
    EXPECT_TRUE (recordsFor (*vox));
    EXPECT_GT (host.inputOpens, 0) << "an arm opens the host's inputs";
    EXPECT_TRUE (host.lines.isEmpty()) << "one armed track says nothing: " << host.statusText();

    reply = run ("record.arm", R"({"track":"Bass"})");
    EXPECT_TRUE ((bool) reply["armed"]);
    // The lines were empty after the first arm, so the joined text is the message of the second
    // alone. The dash is given as UTF-8 bytes and has to pass through fromUTF8 to be read as one
    // character.
    EXPECT_EQ (host.lines.joinIntoString (" | "), juce::String::fromUTF8 ("armed Bass \xe2\x80\x94 2 tracks are now armed"));

    // With no track named, the command goes by the focus, which is still Vox although Bass was
    // armed last, so this switches Vox off.
    reply = run ("record.arm");
    EXPECT_FALSE ((bool) reply["armed"]);
    EXPECT_FALSE (recordsFor (*vox));

    // A disarm never opens the audio inputs.
    host.inputsOpen = false;
    // The earlier arms raised the count, so it starts again from zero for the disarm.
    host.inputOpens = 0;
    reply = run ("record.arm", R"({"track":"Bass","on":false})");
    EXPECT_FALSE ((bool) reply["armed"]);
    EXPECT_EQ (host.inputOpens, 0);
    EXPECT_FALSE (recordsFor (*bass));
}

TEST_F (CoreRecordingCommands, AMidiTrackArmsThroughItsMidiInputs)
{
    EXPECT_EQ (errorOf (run ("record.arm", R"({"track":"Keys"})")), "no MIDI input to arm (connect a MIDI device)");

    dm().createVirtualMidiDevice ("Keys A");
    // The context was allocated before the virtual device existed and has to be made again to
    // include it.
    transport().ensureContextAllocated (true);
    // Set by hand to the state that following the focus leaves behind, so the explicit arm has
    // something to end.
    session->recordArms().implicitArmTrack = "Keys";
    auto reply = run ("record.arm", R"({"track":"Keys"})");
    EXPECT_TRUE ((bool) reply["armed"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ (session->recordArms().implicitArmTrack, "") << "an explicit arm ends the follow-selection record";

    reply = run ("transport.record");
    EXPECT_EQ ((int) reply["armed_tracks"], 1);
    // The same command ends the take it started, so the arm is toggled off with no recording
    // running.
    run ("transport.record");
    reply = run ("record.arm", R"({"track":"Keys"})");
    EXPECT_FALSE ((bool) reply["armed"]);
}

TEST_F (CoreRecordingCommands, LoopTakesFromAStopAreCheckedFirst)
{
    transport().looping = true;
    edit().setPunchEnabled (true);
    // Four seconds is above the two-second minimum for a loop take, so the clash of Loop and Punch
    // is the only reason left to refuse.
    transport().setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (4.0) });

    const auto stem = juce::String ("the take did not start: Loop and Punch are both on, and from a stop a take is one or the other - ");
    EXPECT_EQ (errorOf (run ("transport.record")), stem + "switch one off, or start playback and press Record while it plays");
    // While a turn is active the same refusal also names the command that switches punch off, so
    // the two texts differ after the shared stem.
    session->turns().active() = true;
    EXPECT_EQ (errorOf (run ("transport.record")),
               stem + "switch one off (record.punch {on: false}, or the loop), or start playback and press Record while it plays");
    session->turns().active() = false;

    // While playing, the same call starts the take.
    transport().play (false);
    // Loop and Punch are both still on: the clash counts only for a take begun from a stop.
    auto reply = run ("transport.record");
    EXPECT_TRUE ((bool) reply["recording"]) << juce::JSON::toString (reply, true);
    run ("transport.record");
    // Ending the take is not enough for the next case, which needs the transport at a stop, where
    // the loop check applies.
    transport().stop (false, false);

    edit().setPunchEnabled (false);
    // With punch off the length is what remains to refuse: 1.5 is under 2, and the reply prints it
    // with two decimals as 1.50.
    transport().setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (1.5) });
    EXPECT_EQ (errorOf (run ("transport.record")), "the take did not start: a loop take needs a loop longer than 2 seconds (this one is 1.50 s)");
}

TEST_F (CoreRecordingCommands, ATakeHoldsTheInputAndTheCheckRunsAtTheStop)
{
    // Nothing armed: it rolls all the same, and says so.
    auto reply = run ("transport.record");
    EXPECT_TRUE ((bool) reply["recording"]);
    EXPECT_EQ ((int) reply["armed_tracks"], 0);
    EXPECT_EQ (reply["note"].toString(), "the transport is rolling in record with NO track armed: nothing is being captured "
                                         "(record.arm {track}, then record again)");
    reply = run ("transport.record");
    EXPECT_FALSE ((bool) reply["recording"]);
    // The roll with nothing armed moved the position on; the real take starts from zero again.
    transport().setPosition (te::TimePosition());

    // Armed, with the inputs at a steady level: the take holds that level.
    ASSERT_TRUE ((bool) run ("record.arm", R"({"track":"Vox"})")["armed"]);
    reply = run ("transport.record");
    ASSERT_TRUE ((bool) reply["recording"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ ((int) reply["armed_tracks"], 1);
    EXPECT_EQ (reply["note"], juce::var());
    feed (1.0, 0.25f);
    // Read before the stop, so the wait below is for the check of this take and not for one
    // counted earlier.
    const int checks = host.takeChecks;
    reply = run ("transport.record");
    EXPECT_FALSE ((bool) reply["recording"]);
    // The clip and the check may arrive through the message loop after the reply, so the test
    // pumps it for up to five seconds.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return firstWave (*vox) != nullptr && host.takeChecks > checks; }, 5000))
        << "the take lands and is checked";

    const auto file = firstWave (*vox)->getOriginalFile();
    EXPECT_TRUE (file.getParentDirectory().getFileName() == "recordings" || file.getFullPathName().contains ("recordings"))
        << file.getFullPathName();
    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    // More than 24000 frames also makes the read below fit: it starts at the middle, at 12000 or
    // later, and takes 4800, which ends before the file does.
    ASSERT_GT (reader->lengthInSamples, (juce::int64) (0.5 * deviceRate));
    juce::AudioBuffer<float> audio ((int) reader->numChannels, 4800);
    reader->read (&audio, 0, 4800, reader->lengthInSamples / 2, true, true);
    EXPECT_NEAR (audio.getSample (0, 100), 0.25f, 1.0e-4f);
    EXPECT_NEAR (audio.getSample (0, 4000), 0.25f, 1.0e-4f);
    EXPECT_TRUE (session->knownTakes().contains (file.getFullPathName())) << "the check noted the take";

    // A silent take is named once recording stops, also when the plain stop ends it.
    transport().setPosition (te::TimePosition::fromSeconds (5.0));
    // Vox is still armed from above, and at five seconds this take lies clear of the first one,
    // which is about a second long.
    ASSERT_TRUE ((bool) run ("transport.record")["recording"]);
    feed (1.0, 0.0f);
    run ("transport.stop");
    EXPECT_TRUE (qtest::pumpUntil ([this]
    {
        return host.saw (juce::String::fromUTF8 ("\xe2\x9a\xa0 the take on Vox is SILENT (check the input + gain)"));
    }, 5000)) << host.statusText();
}

TEST_F (CoreRecordingCommands, CountInAndPunchSwitches)
{
    // A missing bars argument has its own message, apart from the one for a value out of range.
    EXPECT_EQ (errorOf (run ("record.count_in")), "record.count_in needs bars: 0 | 1 | 2");

    // The rows run in order and the mode carries over: after 2 sets twoBar, the refused 3 and 1.5
    // must leave it there. The 1.5 is refused, not cut down to 1.
    const struct { const char* args; const char* error; te::Edit::CountIn mode; } cases[] = {
        { R"({"bars":2})", "<ok>", te::Edit::CountIn::twoBar },
        { R"({"bars":3})", "count-in bars must be 0, 1 or 2", te::Edit::CountIn::twoBar },
        { R"({"bars":1.5})", "count-in bars must be 0, 1 or 2", te::Edit::CountIn::twoBar },
        { R"({"bars":1})", "<ok>", te::Edit::CountIn::oneBar },
        { R"({"bars":0})", "<ok>", te::Edit::CountIn::none },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("record.count_in", c.args)), c.error) << c.args;
        EXPECT_EQ (edit().getCountInMode(), c.mode) << c.args;
    }

    const bool was = edit().isPunchEnabled();
    EXPECT_EQ ((bool) run ("record.punch")["on"], ! was);
    EXPECT_EQ (edit().isPunchEnabled(), ! was);
    // If punch began off, the toggle has just switched it on and this switches it off; if it began
    // on, it is already off and an explicit off must not toggle it back.
    EXPECT_FALSE ((bool) run ("record.punch", R"({"on":false})")["on"]);
    EXPECT_FALSE (edit().isPunchEnabled());
}

// The refusals are met one after another, each by removing the cause of the one before: the
// setting, then the playback context, then the routed input.
TEST_F (CoreRecordingCommands, RetrospectiveTurnsWhatWasHeardIntoClips)
{
    auto& storage = engine->getPropertyStorage();
    storage.setProperty (te::SettingID::retrospectiveRecord, 0);
    // Without a context there are no active devices, but the setting is checked first, so this
    // shows only once the buffer is switched on.
    transport().freePlaybackContext();
    EXPECT_EQ (errorOf (run ("record.retrospective")), "retrospective record is off (Preferences > Recording > Retrospective buffer)");

    storage.setProperty (te::SettingID::retrospectiveRecord, 10);
    EXPECT_EQ (errorOf (run ("record.retrospective")), "no active audio devices");

    transport().ensureContextAllocated (true);
    EXPECT_EQ (errorOf (run ("record.retrospective")), "retrospective: route an input to a track first (track head > Audio input)");

    // The setting was written straight to the storage, so the wave inputs are given the matching
    // ten-second length here.
    for (int i = 0; i < dm().getNumWaveInDevices(); ++i)
        dm().getWaveInDevice (i)->setRetrospectiveLength (10.0);

    ASSERT_TRUE (dawsession::ensureTrackHasWaveInput (edit(), *vox));
    // Allocated again so that the input just routed to Vox is part of what plays.
    transport().ensureContextAllocated (true);
    transport().play (false);
    // Two seconds more than the buffer holds, so the capture has to drop the oldest part and give
    // a clip of 10 seconds, not 12.
    feed (12.0, 0.25f);

    host.lines.clear();
    const auto reply = run ("record.retrospective");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ ((int) reply["clips"], 1);
    EXPECT_EQ ((int) reply["seconds"], 10);
    EXPECT_EQ (juce::JSON::toString (reply["tracks"], true), R"(["Vox"])");
    EXPECT_TRUE (qtest::pumpUntil ([this] { return host.saw ("Captured the last 10 s onto Vox"); }, 5000)) << host.statusText();
    // Holds because SetUp cleared the history: the capture is the newest step and can be undone by
    // this name.
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "retrospective record");
    auto* clip = firstWave (*vox);
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getPosition().getLength().inSeconds(), 10.0, 0.05);
}

TEST_F (CoreRecordingCommands, TheClickSwitchesAndItsSound)
{
    // Off and set to recording only, the state in which merely switching the click on would leave
    // it unheard in playback.
    edit().clickTrackEnabled = false;
    edit().clickTrackRecordingOnly = true;

    auto reply = run ("metronome.set");
    EXPECT_TRUE ((bool) reply["on"]);
    EXPECT_FALSE ((bool) reply["record_only"]) << "a toggled click is heard";

    run ("metronome.set_record_only", R"({"on":true})");
    // An explicit on leaves the recording-only switch as it is, unlike the bare toggle above, and
    // the note tells the caller why nothing will sound.
    reply = run ("metronome.set", R"({"on":true})");
    EXPECT_TRUE ((bool) reply["record_only"]);
    EXPECT_EQ (reply["note"].toString(), "the click is on and set to sound only while recording: it is silent in plain playback "
                                         "(metronome.set_record_only {on: false} to hear it)");
    // Toggled back off here, which the listening at the end relies on: with it on, the click would
    // be silent in plain playback.
    EXPECT_FALSE ((bool) run ("metronome.set_record_only")["record_only"]);

    // Names must match in case: 1/8t and Wood are refused, while 1/8T and wood are accepted below.
    EXPECT_EQ (errorOf (run ("metronome.set_rhythm", R"({"rhythm":"1/8t"})")),
               "rhythm must be one of auto, bar, 1/2, 1/2T, 1/4, 1/4T, 1/8, 1/8T, 1/16, 1/16T");
    EXPECT_EQ (errorOf (run ("metronome.set_sound", R"({"sound":"Wood"})")), "sound must be one of classic, click, wood");

    auto* click = dawsession::ensureMetronome (edit());
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (errorOf (run ("metronome.set_sound", R"({"sound":"wood"})")), "<ok>");
    EXPECT_EQ (click->getSound(), "wood");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "metronome sound");
    EXPECT_EQ (errorOf (run ("metronome.set_rhythm", R"({"rhythm":"1/8T"})")), "<ok>");
    EXPECT_EQ (click->getRhythm(), "1/8T");
    // The rhythm was the last change, so one undo brings back the auto it held before.
    edit().getUndoManager().undo();
    EXPECT_EQ (click->getRhythm(), "auto");

    // Played through the device: the click sounds on the output while on, not when off.
    transport().ensureContextAllocated (true);
    transport().play (false);
    EXPECT_GT (loudestOut (1.0), 0.05f);
    run ("metronome.set", R"({"on":false})");
    transport().stop (false, false);
    // Back to the start, so the second listen runs from time zero with nothing changed but the
    // click.
    transport().setPosition (te::TimePosition());
    transport().play (false);
    // The limit is close to zero instead of exactly zero, and far below the 0.05 the sounding
    // click has to exceed.
    EXPECT_LT (loudestOut (1.0), 1.0e-6f);
}
