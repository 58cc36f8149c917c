// Inputs through the session window, on the fake audio device (two stereo inputs) and two
// virtual MIDI inputs: the window's inputs open once for a command, and a take holds them.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/app/AppMidiWindowFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    // A window on the project "Song" with a fake device and two tracks, "Vox" and "Keys". Commands
    // go in by key and come back as replies, which errorOf() turns into text to compare.
    class AppInputsCommands : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* keys = nullptr;

        // The window comes first, because the device manager that the fake device and the MIDI
        // inputs are added to belongs to its engine. The tracks are cut down last, which also
        // fills vox and keys.
        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            openDevice (4);     // two stereo inputs
            dm().createVirtualMidiDevice ("Keys A");
            dm().createVirtualMidiDevice ("Keys B");

            keepOnlyVoxAndKeys (*w, vox, keys);
        }

        // The turn flag is shared between tests, so it is cleared here in case a test left it on.
        // The window closes before the base class deals with the home folder it works in.
        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
        }

        te::DeviceManager& dm() { return w->getEngine().getDeviceManager(); }

        // This returns void because ASSERT_NE can be used only in functions that do.
        void openDevice (int inputs)
        {
            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = inputs;
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, o), nullptr);
        }

        te::Edit& edit() { return *w->getEdit(); }

        juce::var run (const char* key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        // Success reads "<ok>", so one EXPECT_EQ checks the outcome and prints the command's own
        // error when it differs.
        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        /** The status line shows the text (once the posted status has been shown). */
        bool shows (const juce::String& text)
        {
            // Gives false after two seconds without the text; the caller then prints what the line
            // did show.
            return qtest::pumpUntil ([&] { return w->statusText == text; }, 2000);
        }

        // The name is asked of the device manager, so the tests don't depend on how it names the
        // fake device's channels.
        juce::String firstWaveInput() { return dm().getWaveInDevice (0)->getName(); }
    };
}

TEST_F (AppInputsCommands, TheWindowsInputsOpenOnceAndATakeHoldsThem)
{
    // Cleared by hand, so that only the command can be what sets it again.
    w->inputsOpened = false;
    const auto first = firstWaveInput();
    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Vox","input":")" + first + R"("})")), "<ok>");
    EXPECT_TRUE (w->inputsOpened) << "the command opened the window's inputs";
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), first);
    EXPECT_TRUE (shows ("input: " + first)) << w->statusText;

    // The flag alone stands for a running take; nothing is recorded. The configure command must
    // then be refused with this exact text, since changing the inputs would lose the take.
    w->takeFlag = true;
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":0})")),
               "stop recording first - this would throw away the take in progress");
    // Lowered again so that the window doesn't close with a take marked as running.
    w->takeFlag = false;
}
