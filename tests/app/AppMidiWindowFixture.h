#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

/** A session window for the MIDI device and MIDI-learn commands: the user's door, the
    status line once shown, and control changes played into a virtual MIDI input. */
class AppMidiWindowTest : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        w.reset();
        TempHomeTest::TearDown();
    }

    tracktion::engine::DeviceManager& dm()  { return w->getEngine().getDeviceManager(); }
    tracktion::engine::Edit& edit()         { return *w->getEdit(); }

    juce::var run (const char* key, const juce::String& args)
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }

    static juce::String errorOf (const juce::var& reply)
    {
        return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
    }

    /** The status line once the posted status has been shown. */
    juce::String status()
    {
        qtest::pumpFor (10);
        return w->statusText;
    }

    static void sendCC (tracktion::engine::MidiInputDevice& input, int channel, int number, int value)
    {
        input.handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (channel, number, value));
    }
};
