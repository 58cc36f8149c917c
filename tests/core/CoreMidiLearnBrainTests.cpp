// The assistant's MIDI requests on a headless session, through the real stand-in brain: it
// adds a MIDI track, arms it, routes its output, maps a controller to a parameter, listens for
// another and unmaps the first, each answered as the window answers it.
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_midi_learn_brain_tests
{
    // Plays a scripted brain's requests into a session that has a fake audio device and a virtual
    // MIDI input, then checks each reply by its id and the state left behind. Script, devices and
    // playback context are all set up before the errand runs.
    class CoreMidiLearnBrain : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>
    {
    protected:
        void TearDown() override
        {
            // Goes before the base TearDown, because the engine is still needed here to reach the
            // device manager.
            engine->getDeviceManager().deviceManager.closeAudioDevice();
            qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>::TearDown();
        }
    };
}

using core_midi_learn_brain_tests::CoreMidiLearnBrain;

TEST_F (CoreMidiLearnBrain, TheAssistantArmsRoutesAndMapsThroughItsRequests)
{
    // The replies are numbered from 1 in step order, so replyTo (4) answers midi_learn.map. The
    // listen names another parameter than the unmap after it, so both outcomes can be checked at
    // the end.
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_midi","args":{"name":"Keys"},"turn":1},
        {"daw_request":"midi_input.arm","args":{"track":"Keys"},"turn":1},
        {"daw_request":"midi_output.set","args":{"track":"Keys","device":"none"},"turn":1},
        {"daw_request":"midi_learn.map","args":{"track":"Keys","param":"pan","cc":10,"channel":3},"turn":1},
        {"daw_request":"midi_learn.listen","args":{"track":"Keys","param":"post_volume"},"turn":1},
        {"daw_request":"midi_learn.unmap","args":{"track":"Keys","param":"pan"},"turn":1}
    ]}}})");

    ASSERT_NE (qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager), nullptr);
    engine->getDeviceManager().createVirtualMidiDevice ("QIn 1");
    edit().getTransport().ensureContextAllocated (true);

    runErrandToEnd ("chat");

    for (int id = 1; id <= 6; ++id)
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ (replyTo (2)["armed"], juce::var (true));
    // The device "none" comes back as an empty name, not as the word that was sent.
    EXPECT_EQ (replyTo (3)["midi_output"].toString(), "");
    EXPECT_EQ ((int) replyTo (4)["channel"], 3);
    EXPECT_EQ (replyTo (5)["listening"], juce::var (true));
    // The listen is still waiting here: unmapping the pan did not end it.
    EXPECT_EQ (session->midiLearn().param, "post_volume");
    auto* keys = trackNamed ("Keys");
    ASSERT_NE (keys, nullptr);
    EXPECT_FALSE (edit().getParameterControlMappings().isParameterMapped (*keys->getVolumePlugin()->panParam));
}
