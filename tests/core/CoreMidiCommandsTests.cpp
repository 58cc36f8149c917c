// The MIDI commands on a headless session over the fake audio device with no MIDI port at all:
// arming a MIDI track, sync and a control surface's ports are refused (with the virtual ports
// they are the tests of tests/core/CoreMidiDevicesTests.cpp).
#include "tests/support/CoreSessionFixture.h"

#include "daw/session/DawBlankTrack.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"

namespace core_midi_commands_detail
{
    namespace te = tracktion::engine;

    /** A session of "Vox" (audio) and "Keys" (MIDI) on the fake audio device, no MIDI port
        added. */
    class CoreMidiCommands : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, {}), nullptr);
            setTrackCount (1);
            te::getAudioTracks (edit())[0]->setName ("Vox");
            ASSERT_NE (dawsession::appendNamedTrack (edit(), "Keys", "midi"), nullptr);
            edit().getTransport().ensureContextAllocated (true);
        }

        te::DeviceManager& dm()    { return engine->getDeviceManager(); }

        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }
    };
}

using namespace core_midi_commands_detail;

TEST_F (CoreMidiCommands, ArmingWithoutAnyMidiDeviceIsRefused)
{
    if (dm().getNumMidiInDevices() > 0)
        GTEST_SKIP() << "this machine has MIDI inputs of its own";

    EXPECT_EQ (errorOf (run ("midi_input.arm", R"({"track":"Keys"})")), "no MIDI input to arm (connect a MIDI device)");
    EXPECT_EQ (errorOf (run ("midi_input.arm", R"({"track":"Keys","on":false})")), "<ok>");
}

TEST_F (CoreMidiCommands, NoMidiOutputLeavesNothingToSyncOrBind)
{
    if (dm().getNumMidiOutDevices() > 0 || dm().getNumMidiInDevices() > 0)
        GTEST_SKIP() << "this machine has MIDI ports of its own";

    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"clock":true})")),
               "midi_sync.set: no MIDI output is connected, so there is nothing to send clock, timecode or MMC to");

    auto& manager = engine->getExternalControllerManager();
    const auto name = manager.addController ("Desk", te::SurfaceKind::mackieMCU).getName();
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","midi_in":"nope"})")),
               R"(control_surface.set: midi_in "nope" is not a connected MIDI input - none is connected)");
}
