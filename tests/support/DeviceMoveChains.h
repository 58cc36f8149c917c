#pragma once

// The chains the device move tests start from, the window's tests and the core's alike.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawMidiLearn.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace qtest::chains
{
    /** Two points of a lane at one value, at 0 s and 4 s. */
    inline juce::var steadyPoints (double value)
    {
        return juce::JSON::parse ("[{\"t_s\": 0, \"value\": " + juce::String (value) + "}, {\"t_s\": 4, \"value\": "
                                  + juce::String (value) + "}]");
    }

    /** Vox: two EQ bands, three compressors (ratios 2, 3, 4; the first placed after "1234")
        each driven by a lane (threshold -10, -11, -12 dB), a modulator on its ratio and a
        controller mapping on its make-up gain (controllers 20, 21, 22), a ducker keyed by Kick
        and the strip width; Bass one compressor (ratio 8); the master one limiter. False when
        a ride could not be made. */
    inline bool setUpMoveChains (tracktion::engine::Edit& edit,
                                 const std::function<tracktion::engine::DeviceChainPlugin& (const juce::String&)>& chain)
    {
        chain ("Vox").setChainStep (juce::JSON::parse (R"({"entries": [{"type": "eq", "freq_hz": 200}, {"type": "eq", "freq_hz": 4000},
                                   {"type": "comp", "ratio": 2, "after": "1234"}, {"type": "comp", "ratio": 3},
                                   {"type": "comp", "ratio": 4}, {"type": "duck", "key_stem_id": "Kick"},
                                   {"type": "width", "width": 1.2}]})"));
        chain ("Bass").setChainStep (juce::JSON::parse (R"({"entries": [{"type": "comp", "ratio": 8}]})"));
        chain ("master").setChainStep (juce::JSON::parse (R"({"entries": [{"type": "limiter"}]})"));

        for (int k = 0; k < 3; ++k)
        {
            auto& vox = chain ("Vox");
            const auto head = k == 0 ? juce::String ("comp") : "comp#" + juce::String (k);

            if (! vox.writeAutomation (head + ".threshold_db", steadyPoints (-10.0 - k), tracktion::engine::DeviceChainPlugin::LaneWrite::wholeLane,
                                       nullptr, true)
                || ! vox.addModifier (juce::JSON::parse ("{\"target\": \"" + head + ".ratio\", \"depth\": 0.5}")))
                return false;

            auto param = vox.scalarParamFor (head + ".makeup_db");

            if (param == nullptr)
                return false;

            dawsession::mapMidiControllerId (edit, *param, 65536 + 20 + k, 1);
        }

        return true;
    }
}
