#pragma once

#include "../model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

/** A folder track's VCA fader: scales the volume of the tracks inside the folder.
    It passes no audio of its own; the graph applies its level to the members. */
class VCAPlugin : public Plugin
{
public:
    explicit VCAPlugin (PluginCreationInfo);
    ~VCAPlugin() override;

    static constexpr const char* xmlTypeName = "vca";

    juce::String getName() const override               { return TRANS("VCA"); }
    juce::String getPluginType() override               { return xmlTypeName; }
    bool canBeAddedToClip() override                    { return false; }
    bool canBeAddedToRack() override                    { return false; }
    bool canBeDisabled() override                       { return false; }
    bool takesAudioInput() override                     { return false; }
    int getNumOutputChannelsGivenInputs (int) override  { return 0; }

    float getSliderPos() const                          { return volParam->getCurrentValue(); }
    void setSliderPos (float);
    float getVolumeDb() const;
    void setVolumeDb (float dB);
    /** The gain the members get, from the VCA's current level. */
    float getGain() const;

    juce::CachedValue<float> volumeValue;
    AutomatableParameter::Ptr volParam;

private:
    JUCE_DECLARE_NON_COPYABLE (VCAPlugin)
};

} // namespace tracktion::engine
