// The MIDI and Control Surfaces pages on the real window: a pick of an input's menu changes the
// engine's input and the page shows what it holds, a sync switch makes the output send clock,
// and the OSC port typed with the remote on moves the bridge; on the fake audio device with the
// virtual MIDI input "Keys In" and output "Sync Out".
#include "tests/support/FreePorts.h"
#include "tests/support/PrefsDevicePagesKit.h"
#include "AppPrefsWindowFixture.h"

#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "engine/devices/MidiOutputDevice.h"

#include <gtest/gtest.h>

namespace app_prefs_devices_window_tests
{
    using namespace prefs_device_pages_kit;

    /** A free UDP port on 127.0.0.1, the given one when it is free. */
    int freeUdpPort (int wanted)
    {
        // The probe lets go of the port when it goes out of scope on return, so the bridge can
        // bind it afterwards. If the wanted port is taken, any other free one is given, so callers
        // must use the result and not the number they asked for.
        juce::DatagramSocket probe (false);
        if (probe.bindToPort (wanted, "127.0.0.1"))
            return wanted;
        return qtest::freeUdpPort();
    }
}

using namespace app_prefs_devices_window_tests;

class AppPrefsPagesDevicesOnWindow : public AppPrefsWindowTest
{
protected:
    MenuCatcher menus;

    void SetUp() override
    {
        // The base set-up comes first because it makes the window whose engine receives the two
        // virtual devices.
        AppPrefsWindowTest::SetUp();
        auto& dm = w->getEngine().getDeviceManager();
        dm.createVirtualMidiDevice ("Keys In");
        dm.createVirtualMidiOutputDevice ("Sync Out");
    }

    // Opens the window at a category, or turns the open one to it, and lets the menu catcher see
    // the panel's menus. A missing panel is reported with EXPECT_NE because the ASSERT macros
    // cannot be used in a function that returns a value.
    dawprefs::PrefsPanel& open (int category)
    {
        w->showPreferences (category);
        auto* panel = w->openPrefsPanel();
        EXPECT_NE (panel, nullptr);
        menus.attach (*panel);
        return *panel;
    }

    // The engine's list is asked again on each call, so calling this before and after a pick
    // compares the two states. When the input is missing the test is marked as failed and an empty
    // record returned.
    dawsession::MidiInputInfo keysIn()
    {
        for (auto& in : dawsession::midiInputs (w->getEngine()))
            if (in.name == "Keys In")
                return in;
        ADD_FAILURE() << "no Keys In";
        return {};
    }

    tracktion::engine::MidiOutputDevice* syncOut()
    {
        auto& dm = w->getEngine().getDeviceManager();
        for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
            if (auto* out = dm.getMidiOutDevice (i); out != nullptr && out->getName() == "Sync Out")
                return out;
        return nullptr;
    }
};

class AppPrefsPagesAudioMidiOnWindow : public AppPrefsPagesDevicesOnWindow {};
class AppPrefsPagesSurfacesOnWindow : public AppPrefsPagesDevicesOnWindow {};

TEST_F (AppPrefsPagesAudioMidiOnWindow, ChannelFiveOfKeysInLeavesTheFifteenOthersAndThePageSaysSo)
{
    // One bit stands for each of the 16 MIDI channels, so 0xffff is all of them.
    ASSERT_EQ (keysIn().channels, 0xffff);
    auto& panel = open (1);
    auto* row = rowNamed (panel.page (1), "Keys In");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->hint, juce::String::fromUTF8 ("all channels \xc2\xb7 record: merge"));

    // triggerClick only posts the click, so the menu appears once the message loop has run.
    dynamic_cast<juce::Button*> (row->control.get())->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! menus.shown.empty(); }, 5000));
    ASSERT_TRUE (menus.pick ("Channel 5"));

    // Channel 5 is bit 4, as the bits count from 0: 0xffff without 0x10 leaves 0xffef. The command
    // and the hint count channels from 1 and list the fifteen that remain.
    EXPECT_EQ (keysIn().channels, 0xffff & ~(1 << 4));
    ASSERT_TRUE (commands.contains (R"(midi_input.set {"device": "Keys In", "channels": [1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]})"))
        << commands.joinIntoString ("\n");
    // The row is looked up again because the pick has the page built anew, and the earlier row
    // pointer may no longer be used.
    auto* rebuilt = rowNamed (panel.page (1), "Keys In");
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (rebuilt->hint, juce::String::fromUTF8 ("ch 1,2,3,4,6,7,8,9,10,11,12,13,14,15,16 \xc2\xb7 record: merge"));
}

TEST_F (AppPrefsPagesAudioMidiOnWindow, ClockOnSyncOutMakesTheEngineSendClock)
{
    auto* out = syncOut();
    ASSERT_NE (out, nullptr);
    ASSERT_FALSE (out->isSendingClock());
    auto& panel = open (1);
    auto* row = rowNamed (panel.page (1), "Sync Out");
    ASSERT_NE (row, nullptr);
    auto* clock = dynamic_cast<juce::ToggleButton*> (row->control->getChildComponent (0));
    ASSERT_NE (clock, nullptr);
    EXPECT_EQ (clock->getButtonText(), "Clock");
    EXPECT_FALSE (clock->getToggleState());

    clock->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return out->isSendingClock(); }, 5000));
    EXPECT_TRUE (commands.contains (R"(midi_sync.set {"device": "Sync Out", "clock": true})"));

    // The device selector of the window is on the Audio page with its room.
    auto& audio = panel.page (0);
    // The window was opened on page 1, yet page 0 already holds its entries, with the selector
    // second. Its height must equal what selectorEntryHeight works out for this selector.
    ASSERT_NE (panel.deviceSelector, nullptr);
    ASSERT_GE (audio.entries.size(), 2u);
    EXPECT_EQ (audio.entries[1].component, panel.deviceSelector.get());
    EXPECT_EQ (audio.entries[1].height, dawprefs::PrefsPanel::selectorEntryHeight (*panel.deviceSelector));
}

TEST_F (AppPrefsPagesSurfacesOnWindow, ThePortTypedWithTheRemoteOnMovesTheBridge)
{
    auto& panel = open (2);
    auto& page = panel.page (2);
    auto* port = dynamic_cast<juce::TextEditor*> (rowNamed (page, "Port")->control.get());
    ASSERT_NE (port, nullptr);
    auto type = [&] (int value)
    {
        // Selecting everything makes the new number replace the old one instead of being added to
        // it, and the Return key hands it over.
        port->selectAll();
        port->insertTextAtCaret (juce::String (value));
        port->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    };

    const int first = freeUdpPort (9001);
    type (first);
    // The port is accepted and sent as a command while the remote is off. Switching the remote on
    // afterwards must then start the bridge on this number.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return commands.contains ("osc.set {\"port\": " + juce::String (first) + "}"); }, 5000));
    EXPECT_TRUE (w->osc == nullptr || ! w->osc->isListening()) << "off, nothing listens";

    auto* toggle = dynamic_cast<juce::ToggleButton*> (rowNamed (page, "OSC remote")->control.get());
    toggle->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->osc != nullptr && w->osc->getPort() == first; }, 5000));

    // The bridge now holds the first port, so the search begins one above it, for example at 9002
    // when the first was 9001.
    const int second = freeUdpPort (first + 1);
    type (second);
    // The bridge is read through the window on every try, so the check holds whether it is moved
    // or replaced.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->osc != nullptr && w->osc->getPort() == second; }, 5000));
    EXPECT_EQ (dawsession::getOscConfig (w->getEngine()).second, second);
}
