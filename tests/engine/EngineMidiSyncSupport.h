#pragma once

#include "EngineTransportSupport.h"

#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/MidiSyncSender.h"

namespace midi_sync_test
{
    namespace te = tracktion::engine;
    using transport_test::rate;

    constexpr juce::uint8 clockByte = 0xf8, startByte = 0xfa, continueByte = 0xfb, stopByte = 0xfc,
                          songPositionByte = 0xf2, quarterFrameByte = 0xf1;

    inline std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    /** The messages whose first byte is this one. */
    inline juce::Array<juce::MidiMessage> withStatus (const juce::Array<juce::MidiMessage>& all, juce::uint8 status)
    {
        juce::Array<juce::MidiMessage> r;
        for (auto& m : all)
            if (m.getRawData()[0] == status)
                r.add (m);
        return r;
    }

    /** The timeline samples (the time stamps a virtual output keeps) of these messages. */
    inline std::vector<juce::int64> samplesOf (const juce::Array<juce::MidiMessage>& all)
    {
        std::vector<juce::int64> r;
        for (auto& m : all)
            r.push_back ((juce::int64) m.getTimeStamp());
        return r;
    }
}

/** The transport fixture with two virtual MIDI outputs: "Follower", whose switches the tests
    turn on, and "Bystander", which keeps all of them off. */
class EngineMidiSync : public EngineTransportTest
{
protected:
    void SetUp() override
    {
        EngineTransportTest::SetUp();
        follower = &engine->getDeviceManager().createVirtualMidiOutputDevice ("Follower");
        bystander = &engine->getDeviceManager().createVirtualMidiOutputDevice ("Bystander");
        // The outputs are heard of through the device manager's change message.
        qtest::pumpFor (20);
    }

    void setTempo (double bpm)
    {
        edit->tempoSequence.getTempoAt (tracktion::engine::TimePosition()).setBpm (bpm);
        transport().ensureContextAllocated (true);
    }

    /** Plays from a time for a number of samples, in device blocks of a size. */
    void playFor (double fromSeconds, int numSamples, int block = deviceBlock)
    {
        transport().setPosition (tracktion::engine::TimePosition::fromSeconds (fromSeconds));
        follower->takeSentMessages();
        transport().play (false);
        run (numSamples, block);
    }

    tracktion::engine::MidiOutputDevice* follower = nullptr;
    tracktion::engine::MidiOutputDevice* bystander = nullptr;
};
