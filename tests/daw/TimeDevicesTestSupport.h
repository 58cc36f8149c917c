#pragma once

#include "daw/devices/DeviceChain.h"

#include <memory>

/** The chain engine as the time-device tests drive it: prepared at 48 kHz, a chain applied,
    blocks run one part at a time. */
namespace timedev_test
{
    constexpr double kRate = 48000.0;

    /** A prepared engine that processes, with the chain applied when one is given. */
    inline std::unique_ptr<DeviceChain> makeEngine (const juce::String& chainJson = {}, int block = 256)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (kRate, 2, block, false);
        engine->setProcessed (true);

        if (chainJson.isNotEmpty())
            engine->applyDeviceChain (juce::JSON::parse (chainJson), true);

        return engine;
    }

    /** One block through the chain at a position, in place. */
    inline void runBlock (DeviceChain& engine, juce::AudioBuffer<float>& block, std::int64_t position, bool playing = true,
                          const juce::AudioBuffer<float>* key = nullptr)
    {
        engine.chunkCount = 1;
        engine.chunkIndex = 0;
        engine.process (block, key, position, playing, 0);
    }
}
