#pragma once

// What a control surface on a virtual MIDI output was sent, for the surface tests.
#include "engine/devices/MidiOutputDevice.h"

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
}
