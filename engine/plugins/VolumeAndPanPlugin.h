#pragma once

#include "../model/EngineConstants.h"
#include "../model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

#include <atomic>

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

    /** Fades the output to silence over the next block the audio thread renders, without
        touching the stored level: for a track removed while it plays, so its sound ends
        without a click. The edit's playback waits for that block before it takes a graph
        without the track (Edit::isRemovalFadeOwed); a graph that has the fader again (the
        removal undone) plays it at its level. */
    void fadeOutForRemoval() noexcept;
    /** Whether a block faded to silence has been rendered since fadeOutForRemoval(). */
    bool hasFadedOut() const noexcept                   { return fadedOut.load(); }

    /** The pan law of this plug-in: its stored choice, or the process-wide default. */
    PanLaw getPanLaw() const;

    juce::CachedValue<float> volume, pan;
    juce::CachedValue<bool> applyToMidi;
    juce::CachedValue<int> panLaw;
    juce::CachedValue<float> lastVolumeBeforeMute;

    AutomatableParameter::Ptr volParam, panParam;

private:
    float lastGainL = 1.0f, lastGainR = 1.0f;
    std::atomic<bool> fadingOut { false }, fadedOut { false };
    /** The edit's count of removal fades not yet rendered. */
    const std::shared_ptr<std::atomic<int>> fadesOwed;

    void markFadeRendered() noexcept;

    JUCE_DECLARE_NON_COPYABLE (VolumeAndPanPlugin)
};

} // namespace tracktion::engine
