#pragma once

// What a control surface on virtual MIDI ports is played and was sent, for the surface tests.
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/surfaces/ExternalController.h"

#include <map>

namespace qtest
{
    /** The fader positions (0 to 1) that reached a surface's MIDI output since the last look,
        by 1-based MIDI channel (the Mackie protocol's pitch-wheel faders); takes the messages. */
    inline std::map<int, float> surfaceFadersOut (tracktion::engine::MidiOutputDevice& out)
    {
        std::map<int, float> faders;

        for (const auto& m : out.takeSentMessages())
            if (m.isPitchWheel())
                faders[m.getChannel()] = (float) m.getPitchWheelValue() / 16383.0f;

        return faders;
    }

    /** Plays a message into a surface's MIDI input and lets its controller handle it. */
    inline void feedSurface (tracktion::engine::MidiInputDevice& in, tracktion::engine::ExternalController& controller,
                             const juce::MidiMessage& m)
    {
        in.handleIncomingMidiMessage (m);
        controller.dispatchPendingMessages();
    }

    /** A note of the surface pressed and let go. */
    inline void pressSurfaceNote (tracktion::engine::MidiInputDevice& in, tracktion::engine::ExternalController& controller, int note)
    {
        feedSurface (in, controller, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127));
        feedSurface (in, controller, juce::MidiMessage::noteOn (1, note, (juce::uint8) 0));
    }

    /** The Mackie fader message of a strip (0-based) at a position (0 to 1). */
    inline juce::MidiMessage surfaceFaderMessage (int strip, float position)
    {
        return juce::MidiMessage::pitchWheel (strip + 1, juce::roundToInt (position * 16383.0f));
    }
}
