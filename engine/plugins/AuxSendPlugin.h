#pragma once

#include "../model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

/** Sends a copy of the track's signal to an aux bus ("busNumber"), where the return
    plug-in of that bus picks it up. The level is a fader position ("auxSendSliderPos"),
    read and set in decibels. */
class AuxSendPlugin : public Plugin
{
public:
    explicit AuxSendPlugin (PluginCreationInfo);
    ~AuxSendPlugin() override;

    static constexpr const char* xmlTypeName = "auxsend";

    juce::String getName() const override;
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getShortName (int) override            { return "Send"; }
    bool canBeAddedToClip() override                    { return false; }

    void applyToBuffer (const PluginRenderContext&) override {}

    int getBusNumber() const                            { return busNumber.get(); }
    void setBusNumber (int);

    float getGainDb() const;
    void setGainDb (float dB);
    bool isMute() const                                 { return mute.get(); }
    void setMute (bool);

    juce::CachedValue<int> busNumber;
    juce::CachedValue<float> gain;
    juce::CachedValue<bool> mute, invertPhase;
    AutomatableParameter::Ptr gainParam;

private:
    JUCE_DECLARE_NON_COPYABLE (AuxSendPlugin)
};

} // namespace tracktion::engine
