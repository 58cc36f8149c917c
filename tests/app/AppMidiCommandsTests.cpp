// The OSC remote through the session window: the window's snapshot saying whether its remote
// listens, and a background window's command heard by the front window's bridge. Arming a
// MIDI track, the remote's ports and refusals and the control surface are the core's
// (tests/core/CoreMidiDevicesTests.cpp, tests/core/CoreMidiCommandsTests.cpp); on the fake
// audio device with two virtual MIDI inputs ("QIn 1", "QIn 2") and two virtual MIDI outputs
// ("QOut 1", "QOut 2").
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/app/AppMidiWindowFixture.h"
#include "tests/support/FreePorts.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    class AppMidiCommands : public AppMidiWindowTest
    {
    protected:
        te::AudioTrack* keys = nullptr;
        te::AudioTrack* vox = nullptr;
        dawprefs::Prefs savedPrefs;

        void SetUp() override
        {
            AppMidiWindowTest::SetUp();
            savedPrefs = dawprefs::live();
        }

        void TearDown() override
        {
            AppMidiWindowTest::TearDown();
            dawprefs::live() = savedPrefs;
        }

        /** A window on a song of "Vox" (audio) and "Keys" (MIDI), with or without the
            virtual MIDI ports. */
        void open (bool midiPorts, const juce::String& folder = "Song")
        {
            w = std::make_unique<DawComponent> (folderInHome (folder));
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, {}), nullptr);

            if (midiPorts)
            {
                dm().createVirtualMidiDevice ("QIn 1");
                dm().createVirtualMidiDevice ("QIn 2");
                dm().createVirtualMidiOutputDevice ("QOut 1");
                dm().createVirtualMidiOutputDevice ("QOut 2");
            }

            keepOnlyVoxAndKeys (*w, vox, keys);
        }

        static bool bridgeListensOn (DawComponent& window, int port)
        {
            return window.osc != nullptr && window.osc->getPort() == port;
        }
    };
}

TEST_F (AppMidiCommands, TheWindowsSnapshotSaysWhetherItsRemoteListens)
{
    open (true);
    const int port = qtest::freeUdpPort();
    ASSERT_GT (port, 0);
    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + juce::String (port) + "}")), "<ok>");
    EXPECT_TRUE (bridgeListensOn (*w, port));
    EXPECT_EQ (w->buildEditSnapshot (true)["osc"]["listening"], juce::var (true));

    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":false})")), "<ok>");
    EXPECT_EQ (w->buildEditSnapshot (true)["osc"]["listening"], juce::var (false));
}

TEST_F (AppMidiCommands, OscSetInABackgroundWindowHasTheFrontWindowListen)
{
    open (true, "Back");
    auto front = std::make_unique<DawComponent> (folderInHome ("Front"));
    ASSERT_EQ (DawComponent::frontProject, front.get());

    const int port = qtest::freeUdpPort();
    const auto reply = run ("osc.set", R"({"enabled":true,"port":)" + juce::String (port) + "}");
    EXPECT_EQ (errorOf (reply), "<ok>");
    EXPECT_EQ (reply["note"].toString(), "this project is in the background: the project on screen is the one that listens");
    EXPECT_EQ (dawsession::getOscConfig (w->getEngine()), std::make_pair (true, port));
    EXPECT_TRUE (bridgeListensOn (*front, port));
    EXPECT_FALSE (w->osc != nullptr && w->osc->isListening()) << "the background window never listens";

    front.reset();
}
