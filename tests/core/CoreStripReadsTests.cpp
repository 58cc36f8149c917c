// What a channel strip's routing rows show and offer, read from a headless session on the fake
// audio device (four inputs, two outputs) and a virtual MIDI input: the outputs a track may
// choose, its input source and channel as the rows name them, and its monitor mode.
#include "daw/core/StripReads.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/TransportControl.h"

namespace core_strip_reads_tests
{
    namespace te = tracktion::engine;
    namespace reads = dawcore::stripreads;

    /** "Kick" and "Snare" (audio), "Bass" (MIDI) and the group bus "bus:Drums". */
    class CoreStripReads : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = 4;
            o.numOutputChannels = 2;
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, o), nullptr);
            dm().createVirtualMidiDevice ("QKeys");

            for (auto* name : { "Kick", "Snare" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);

            dawsession::appendNamedTrack (edit(), "Bass", "midi");
            dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr);
            edit().getTransport().ensureContextAllocated (true);
            host.inputsOpen = true;
        }

        te::DeviceManager& dm() { return engine->getDeviceManager(); }

        /** The choices as "value=label" with "|" before each that starts a section. */
        juce::String choices (const juce::String& name)
        {
            juce::StringArray out;

            for (const auto& c : reads::trackOutputChoices (*session, name))
                out.add ((c.startsSection ? "|" : "") + c.value + "=" + c.label);

            return out.joinIntoString (" ");
        }
    };
}

using namespace core_strip_reads_tests;

TEST_F (CoreStripReads, ATrackMayPlayIntoTheMasterGroupsOtherTracksSendsOnlyAndDevices)
{
    juce::StringArray devices;
    bool first = true;

    for (const auto& out : dawsession::listAudioOutputs (*engine))
    {
        devices.add ((first ? "|" : "") + ("ext:" + out.id) + "=" + out.name);
        first = false;
    }

    ASSERT_FALSE (devices.isEmpty()) << "the fake device has outputs";
    const auto tail = " |sends_only=Sends Only " + devices.joinIntoString (" ");

    EXPECT_EQ (choices ("Kick"), "master=Master |Drums=DRUMS |track:Snare=Snare track:Bass=Bass" + tail);

    // A track that already plays into Kick is no output of Kick's (no loop), and Kick no
    // longer lists itself among Snare's.
    trackNamed ("Snare")->getOutput().setOutputToTrack (trackNamed ("Kick"));
    EXPECT_EQ (choices ("Kick"), "master=Master |Drums=DRUMS |track:Bass=Bass" + tail);
    EXPECT_EQ (choices ("Snare"), "master=Master |Drums=DRUMS |track:Kick=Kick track:Bass=Bass" + tail);

    // A name no track has offers no tracks.
    EXPECT_EQ (choices ("Nobody"), "master=Master |Drums=DRUMS" + tail);
}

TEST_F (CoreStripReads, TheInputRowsNameTheSourceTheChannelAndTheMonitorMode)
{
    // No input: nothing to monitor.
    EXPECT_EQ (reads::inputSourceShown (*session, "Kick"), "No Input");
    EXPECT_EQ (reads::inputChannelShown (*session, "Kick"), "");
    EXPECT_EQ (reads::monitorShown (*session, "Kick"), "");
    EXPECT_EQ (reads::inputSourceShown (*session, "Nobody"), "No Input");

    const auto enabled = reads::enabledAudioInputs (*session);
    ASSERT_FALSE (enabled.isEmpty());
    ok ("track.set_input", R"({"track": "Kick", "input": ")" + enabled[0] + R"("})");
    EXPECT_EQ (reads::inputSourceShown (*session, "Kick"), "Ext. In");
    EXPECT_EQ (reads::inputChannelShown (*session, "Kick"), enabled[0]);

    for (const auto* mode : { "in", "off", "auto" })
    {
        ok ("track.set_monitor", juce::String (R"({"track": "Kick", "monitor": ")") + mode + R"("})");
        EXPECT_EQ (reads::monitorShown (*session, "Kick"), mode);
    }

    // Switched-off inputs are not offered.
    dm().getWaveInDevice (0)->setEnabled (false);
    EXPECT_FALSE (reads::enabledAudioInputs (*session).contains (dm().getWaveInDevice (0)->getName()));

    // The MIDI track: its input by name and the channel its mask holds.
    EXPECT_EQ (reads::inputSourceShown (*session, "Bass"), "No Input");
    ok ("track.set_midi_input", R"({"track": "Bass", "input": "QKeys"})");
    EXPECT_EQ (reads::inputSourceShown (*session, "Bass"), "QKeys");

    struct Case { const char* channels; const char* shown; };
    const Case cases[] = {
        { "[3, 5]", "All Channels" },
        { "[10]", "Ch. 10" },
        { "[1]", "Ch. 1" },
        { "\"all\"", "All Channels" },
    };

    for (const auto& c : cases)
    {
        ok ("midi_input.set", juce::String (R"({"device": "QKeys", "channels": )") + c.channels + "}");
        EXPECT_EQ (reads::inputChannelShown (*session, "Bass"), c.shown) << c.channels;
    }
}
