/*
 * Keeps a running peak for up to two channels: applyToBuffer raises it block by block and
 * takePeakDb collects and clears it, with the atomics as the state they share.
 */
#include "LevelMeterPlugin.h"

namespace tracktion::engine
{

LevelMeterPlugin::LevelMeterPlugin (PluginCreationInfo info) : Plugin (info)
{
    showMidiActivity.referTo (state, "showMidiActivity", getUndoManager(), false);
    for (auto& p : peaks)
        p = 0.0f;
}

LevelMeterPlugin::~LevelMeterPlugin() = default;

void LevelMeterPlugin::initialise (const PluginInitialisationInfo&)
{
    for (auto& p : peaks)
        p = 0.0f;
}

void LevelMeterPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    auto n = std::min (rc.destBuffer->getNumChannels(), maxChannels);
    for (int ch = 0; ch < n; ++ch)
    {
        auto level = rc.destBuffer->getMagnitude (ch, rc.bufferStartSample, rc.bufferNumSamples);
        auto old = peaks[(size_t) ch].load();
        // A failed exchange reloads old, so the loop ends once the stored peak is at least level.
        while (level > old && ! peaks[(size_t) ch].compare_exchange_weak (old, level)) {}
    }
}

float LevelMeterPlugin::takePeakDb (int channel)
{
    if (channel < 0 || channel >= maxChannels)
        return -100.0f;
    // Reading and clearing in one exchange loses no peak raised in between.
    return juce::Decibels::gainToDecibels (peaks[(size_t) channel].exchange (0.0f), -100.0f);
}

} // namespace tracktion::engine
