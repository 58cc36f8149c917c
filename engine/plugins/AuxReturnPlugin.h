#pragma once

#include "../model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

/** The end of an aux bus on a return track ("busNumber"): brings in what the sends of
    its bus send. */
class AuxReturnPlugin : public Plugin
{
public:
    explicit AuxReturnPlugin (PluginCreationInfo);
    ~AuxReturnPlugin() override;

    static constexpr const char* xmlTypeName = "auxreturn";

    juce::String getName() const override;
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getShortName (int) override            { return "Return"; }
    bool canBeAddedToClip() override                    { return false; }
    bool producesAudioWhenNoAudioInput() override       { return true; }

    int getBusNumber() const                            { return busNumber.get(); }
    void setBusNumber (int);

    juce::CachedValue<int> busNumber;

private:
    JUCE_DECLARE_NON_COPYABLE (AuxReturnPlugin)
};

} // namespace tracktion::engine
