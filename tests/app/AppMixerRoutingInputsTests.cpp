// A track strip's input rows on the fake audio device (four inputs, two outputs) and a
// virtual MIDI input: "Ext. In" gives a track the first enabled input, the refusals say
// why, and a MIDI track's channel row reads the input's channel mask and sets it.
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/app/AppMixerAnswersFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"

using namespace app_mixer_answers;

class AppMixerRoutingInputs : public MixerAnswersWindow
{
protected:
    void SetUp() override
    {
        MixerAnswersWindow::SetUp();
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = 4;
        o.numOutputChannels = 2;
        ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, o), nullptr);
        dm().createVirtualMidiDevice ("QKeys");
    }

    te::DeviceManager& dm()   { return w->getEngine().getDeviceManager(); }

    juce::String inputOf (const char* name)
    {
        return dawsession::trackInputName (*w->getEdit(), *w->trackByExactName (name));
    }

    /** The status line shows the text (once the posted status has been shown). */
    bool shows (const juce::String& text)
    {
        return qtest::pumpUntil ([&] { return w->statusText == text; }, 2000);
    }

    juce::StringArray enabledWaveInputs()
    {
        juce::StringArray names;
        for (const auto& input : dawsession::listWaveInputs (w->getEngine()))
            if (input.enabled)
                names.add (input.name);
        return names;
    }
};

TEST_F (AppMixerRoutingInputs, ExtInGivesATrackWithoutAnInputTheFirstEnabledOne)
{
    auto& kick = strip ("Kick");
    kick.onInputSource ("Ext. In");
    const auto enabled = enabledWaveInputs();
    ASSERT_FALSE (enabled.isEmpty()) << "the inputs were opened for the pick";
    EXPECT_EQ (joined (kick.inputChannels()), joined (enabled));

    EXPECT_EQ (lastCommand(), R"(track.set_input {"track": "Kick", "input": ")" + enabled[0] + R"("})");
    EXPECT_EQ (inputOf ("Kick"), enabled[0]);
    EXPECT_EQ (kick.currentInputSource(), "Ext. In");
    EXPECT_EQ (kick.currentInputChannel(), enabled[0]);

    // A track that has an input keeps it.
    if (enabled.size() > 1)
    {
        kick.onInputChannel (enabled[1]);
        ASSERT_EQ (inputOf ("Kick"), enabled[1]);
    }

    const auto kept = inputOf ("Kick");
    takeCommands();
    kick.onInputSource ("Ext. In");
    EXPECT_TRUE (takeCommands().isEmpty());
    EXPECT_EQ (inputOf ("Kick"), kept);

    kick.onInputSource ("No Input");
    EXPECT_EQ (lastCommand(), R"(track.set_input {"track": "Kick", "input": ""})");
    EXPECT_EQ (kick.currentInputSource(), "No Input");
}

TEST_F (AppMixerRoutingInputs, ExtInSaysWhyItCannotGiveAnInput)
{
    auto& snare = strip ("Snare");

    // While a take records (the inputs are open already).
    snare.onInputSource ("Ext. In");
    strip ("Snare").onInputSource ("No Input");
    w->takeFlag = true;
    takeCommands();
    snare.onInputSource ("Ext. In");
    EXPECT_TRUE (shows ("stop recording first - this would throw away the take in progress")) << w->statusText;
    EXPECT_TRUE (takeCommands().isEmpty());
    w->takeFlag = false;

    // With every input switched off.
    for (int i = 0; i < dm().getNumWaveInDevices(); ++i)
        dm().getWaveInDevice (i)->setEnabled (false);

    snare.onInputSource ("Ext. In");
    EXPECT_TRUE (shows ("No enabled audio input - use Configure...")) << w->statusText;
    EXPECT_EQ (inputOf ("Snare"), "");
}

TEST_F (AppMixerRoutingInputs, WithoutAudioInputsThePickAsksForTheMicrophone)
{
    qtest::FakeAudioDeviceOptions none;
    none.numInputChannels = 0;
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, none), nullptr);

    strip ("Kick").onInputSource ("Ext. In");
    EXPECT_TRUE (shows ("no audio input (grant mic permission)")) << w->statusText;
    EXPECT_EQ (inputOf ("Kick"), "");
}

TEST_F (AppMixerRoutingInputs, TheMidiChannelRowReadsAndSetsTheInputsMask)
{
    auto& bass = strip ("Bass");
    const auto sources = bass.inputSources();
    ASSERT_TRUE (sources.contains ("QKeys")) << joined (sources);
    EXPECT_EQ (sources[0], "All Ins");
    EXPECT_EQ (sources[sources.size() - 1], "No Input");

    bass.onInputSource ("QKeys");
    ASSERT_EQ (lastCommand(), R"(track.set_midi_input {"track": "Bass", "input": "QKeys"})");
    ASSERT_EQ (bass.currentInputSource(), "QKeys");

    struct Case { const char* channels; const char* shown; };
    const Case cases[] = {
        { "[3, 5]", "All Channels" },
        { "[10]", "Ch. 10" },
        { "[1]", "Ch. 1" },
        { "\"all\"", "All Channels" },
    };

    for (const auto& c : cases)
    {
        const auto reply = w->invokeCommand (dawcmd::idForKey ("midi_input.set"),
                                             juce::JSON::parse (juce::String (R"({"device": "QKeys", "channels": )") + c.channels + "}"));
        ASSERT_TRUE ((bool) reply["ok"]) << c.channels << " " << juce::JSON::toString (reply);
        EXPECT_EQ (bass.currentInputChannel(), c.shown) << c.channels;
    }

    takeCommands();
    bass.onInputChannel ("Ch. 7");
    EXPECT_EQ (lastCommand(), R"(midi_input.set {"device": "QKeys", "channels": [7]})");
    EXPECT_EQ (bass.currentInputChannel(), "Ch. 7");

    bass.onInputChannel ("All Channels");
    EXPECT_EQ (lastCommand(), R"(midi_input.set {"device": "QKeys", "channels": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]})");
    EXPECT_EQ (bass.currentInputChannel(), "All Channels");
}

TEST_F (AppMixerRoutingInputs, TheMonitorKeysFollowTheTracksModeOnceItListens)
{
    auto& kick = strip ("Kick");
    EXPECT_EQ (kick.currentMonitor(), "") << "nothing to monitor without an input";

    kick.onInputSource ("Ext. In");
    ASSERT_NE (inputOf ("Kick"), "");

    for (const auto* mode : { "in", "off", "auto" })
    {
        kick.onMonitor (mode);
        EXPECT_EQ (lastCommand(), juce::String (R"(track.set_monitor {"track": "Kick", "monitor": ")") + mode + R"("})");
        EXPECT_EQ (kick.currentMonitor(), mode);
    }
}
