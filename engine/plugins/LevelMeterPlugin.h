#pragma once

#include "../model/Plugin.h"

#include <array>
#include <atomic>

namespace tracktion::engine
{

/** Measures the level at its place in the chain and passes the audio on unchanged.
    The peaks since the last read are kept per channel for the meters to collect. */
class LevelMeterPlugin : public Plugin
{
public:
    explicit LevelMeterPlugin (PluginCreationInfo);
    ~LevelMeterPlugin() override;

    static constexpr const char* xmlTypeName = "level";

    juce::String getName() const override               { return TRANS("Level Meter"); }
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getShortName (int) override            { return "Meter"; }
    bool canBeDisabled() override                       { return false; }
    bool takesMidiInput() override                      { return true; }

    void initialise (const PluginInitialisationInfo&) override;
    void applyToBuffer (const PluginRenderContext&) override;
    bool keepsToItselfWhileProcessing() override       { return true; }
    double getRelativeProcessingCost() override        { return 0.05; }

    static constexpr int maxChannels = 2;

    /** The highest absolute sample of a channel since the last call, in dB; resets it. */
    float takePeakDb (int channel);

    juce::CachedValue<bool> showMidiActivity;

private:
    std::array<std::atomic<float>, maxChannels> peaks;

    JUCE_DECLARE_NON_COPYABLE (LevelMeterPlugin)
};

} // namespace tracktion::engine
