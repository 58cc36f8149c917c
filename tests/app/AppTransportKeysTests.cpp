// The window's transport keys in the main window after the pointer used the transport bar: a
// click on a button leaves the keys with the session window, also when the main window has
// just been given the keyboard by the display with no component chosen (as at start-up or
// after a menu closed), so Space still plays and stops, and Home returns to the start.
#include "tests/app/AppShownWindowFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/PeerMouse.h"

#include "engine/devices/DeviceManager.h"

#include <cmath>

namespace te = tracktion::engine;

namespace
{
    class AppTransportKeys : public AppShownWindowFixture
    {
    protected:
        void SetUp() override
        {
            AppShownWindowFixture::SetUp();
            // Play needs an audio output to play to.
            ASSERT_NE (qtest::openFakeAudioDevice (devices()), nullptr);
        }

        juce::AudioDeviceManager& devices() { return w->getEngine().getDeviceManager().deviceManager; }

        void TearDown() override
        {
            transport().stop (false, false);
            devices().closeAudioDevice();
            AppShownWindowFixture::TearDown();
        }

        juce::ComponentPeer& peer() { return *w->getPeer(); }

        /** The display hands the main window the keyboard while no component of it has it. */
        void displayFocusesTheMainWindow()
        {
            juce::Component::unfocusAllComponents();
            peer().handleFocusGain();
        }

        void clickOn (juce::Component& c)
        {
            qtest::PeerMouse mouse (peer().getComponent());
            mouse.click (c, c.getLocalBounds().getCentre());
            // What the click posted has run once a message posted after it has.
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
        }
    };
}

TEST_F (AppTransportKeys, SpaceStillPlaysAndStopsAfterAClickOnATransportButton)
{
    auto& b = bar();
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    for (auto* button : { &b.playButton, &b.stopButton, &b.returnButton, &b.loopButton, &b.metronomeButton })
    {
        displayFocusesTheMainWindow();
        const bool beforeClick = transport().isPlaying();
        clickOn (*button);

        if (button == &b.playButton)
            EXPECT_TRUE (qtest::pumpUntil ([&] { return transport().isPlaying() != beforeClick; }, 10000));

        const bool wasPlaying = transport().isPlaying();
        EXPECT_TRUE (peer().handleKeyPress (space)) << button->getTitle();
        EXPECT_TRUE (qtest::pumpUntil ([&] { return transport().isPlaying() != wasPlaying; }, 10000)) << button->getTitle();
        EXPECT_TRUE (w->hasKeyboardFocus (true)) << button->getTitle();
        transport().stop (false, false);
    }
}

TEST_F (AppTransportKeys, HomeReturnsToTheStartAsTheReturnButtonDoes)
{
    displayFocusesTheMainWindow();

    for (double from : { 3.5, 0.75 })
    {
        transport().setPosition (te::TimePosition::fromSeconds (from));
        EXPECT_TRUE (peer().handleKeyPress (juce::KeyPress (juce::KeyPress::homeKey))) << from;
        EXPECT_TRUE (qtest::pumpUntil ([&] { return std::abs (transport().getPosition().inSeconds()) < 1.0e-9; }, 10000)) << from;
    }

    // The button names its key.
    EXPECT_TRUE (bar().returnButton.getTooltip().contains ("(Home)")) << bar().returnButton.getTooltip();
}
