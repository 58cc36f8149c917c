#include "daw/instruments/StockDrumKit.h"

#include "engine/plugins/SamplerPlugin.h"

bool dawsession::synthDrumKit (const juce::File& dir)
{
    // The kit's samples come with the drum-kit work; until then the folder holds no kit.
    juce::ignoreUnused (dir);
    return false;
}

int dawsession::loadDrumKit (tracktion::engine::SamplerPlugin& sampler, const juce::File& dir)
{
    juce::ignoreUnused (sampler, dir);
    return 0;
}
