#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

/** Leaves the window's edit with two tracks, an audio "Vox" and a MIDI "Keys", its
    playback context allocated, its inputs taken as opened and no undo history. */
inline void keepOnlyVoxAndKeys (DawComponent& w, tracktion::engine::AudioTrack*& vox, tracktion::engine::AudioTrack*& keys)
{
    namespace te = tracktion::engine;
    auto& e = *w.getEdit();

    while (! te::getAudioTracks (e).isEmpty())
        e.deleteTrack (te::getAudioTracks (e).getFirst());

    vox = dawsession::addBlankAudioTrack (e, "Vox", nullptr);
    keys = dawsession::appendNamedTrack (e, "Keys", "midi");
    e.getTransport().ensureContextAllocated (true);
    w.inputsOpened = true;
    e.getUndoManager().clearUndoHistory();
}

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
        qtest::runOnMessageThread ([] {});   // what was posted before this call has run
        return w->statusText;
    }

    static void sendCC (tracktion::engine::MidiInputDevice& input, int channel, int number, int value)
    {
        input.handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (channel, number, value));
    }
};
