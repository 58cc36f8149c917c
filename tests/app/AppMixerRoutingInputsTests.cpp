// A track strip's input rows on the fake audio device (four inputs, two outputs), through the
// window: "Ext. In" opens the inputs and gives a track the first enabled one, the channel row
// picks another, the monitor keys show its mode, and "No Input" clears it. (What the picks run and refuse, the MIDI rows and
// the monitor modes are held headless: tests/core/CoreStripReadsTests.cpp.)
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
    }

    te::DeviceManager& dm()   { return w->getEngine().getDeviceManager(); }

    juce::String inputOf (const char* name)
    {
        return dawsession::trackInputName (*w->getEdit(), *w->trackByExactName (name));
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

    // Listening, the monitor keys show the track's mode.
    kick.onMonitor ("in");
    EXPECT_EQ (lastCommand(), R"(track.set_monitor {"track": "Kick", "monitor": "in"})");
    EXPECT_EQ (kick.currentMonitor(), "in");

    kick.onInputSource ("No Input");
    EXPECT_EQ (lastCommand(), R"(track.set_input {"track": "Kick", "input": ""})");
    EXPECT_EQ (kick.currentInputSource(), "No Input");
    EXPECT_EQ (kick.currentMonitor(), "") << "nothing to monitor without an input";
}
