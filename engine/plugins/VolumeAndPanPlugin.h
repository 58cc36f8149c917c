#pragma once

#include "../model/EngineConstants.h"
#include "../model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

/** A track's fader: volume as a fader position ("volume", 0..1 under the engine's fader
    law) and pan ("pan", −1..1), both automatable. */
class VolumeAndPanPlugin : public Plugin
{
public:
    explicit VolumeAndPanPlugin (PluginCreationInfo);
    ~VolumeAndPanPlugin() override;

    static constexpr const char* xmlTypeName = "volume";
    static juce::String getPluginName()                 { return "Volume & Pan"; }

    juce::String getName() const override               { return getPluginName(); }
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getShortName (int) override            { return "Vol"; }
    bool canBeDisabled() override                       { return false; }
    bool canBeAddedToClip() override                    { return true; }

    void initialise (const PluginInitialisationInfo&) override;
    void applyToBuffer (const PluginRenderContext&) override;
    bool keepsToItselfWhileProcessing() override       { return true; }
    double getRelativeProcessingCost() override        { return 0.1; }

    float getVolumeDb() const;
    void setVolumeDb (float dB);
    float getSliderPos() const                          { return volParam->getCurrentValue(); }
    void setSliderPos (float position);
    float getPan() const                                { return panParam->getCurrentValue(); }
    void setPan (float pan);
    /** Mutes, remembering the level; a second call brings the level back. */
    void muteOrUnmute();

    /** The pan law of this plug-in: its stored choice, or the process-wide default. */
    PanLaw getPanLaw() const;

    juce::CachedValue<float> volume, pan;
    juce::CachedValue<bool> applyToMidi;
    juce::CachedValue<int> panLaw;
    juce::CachedValue<float> lastVolumeBeforeMute;

    AutomatableParameter::Ptr volParam, panParam;

private:
    float lastGainL = 1.0f, lastGainR = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (VolumeAndPanPlugin)
};

} // namespace tracktion::engine
