#pragma once

#include "InputDevice.h"

#include <vector>

namespace tracktion::engine
{

/** One input of the audio device: a stereo pair of channels or a single channel, with the
    settings new recordings from it use. */
class WaveInputDevice : public InputDevice
{
public:
    /** channels: the device's input channel indexes, one (mono) or two (left, right). */
    WaveInputDevice (DeviceManager&, const juce::String& name, std::vector<int> channels);
    ~WaveInputDevice() override;

    /** The input channels of the audio device this input reads, left first. */
    const std::vector<int>& getChannels() const noexcept    { return channels; }
    bool isStereoPair() const noexcept                      { return channels.size() == 2; }

    /** Switches the device's channels on or off in the device manager. */
    void setEnabled (bool) override;

    /** The pattern new recording files are named by (%projectdir%, %edit%, %track%, %take%). */
    juce::String getFilenameMask() const                    { return filenameMask; }
    void setFilenameMask (const juce::String&);

    /** The name of the audio format recordings are written in (e.g. "WAV file"). */
    juce::String getOutputFileFormat() const                { return outputFormat; }
    /** Ignored when the engine has no format of that name. A bit depth the new format
        does not offer is replaced by the nearest one it does. */
    void setOutputFileFormat (const juce::String& formatName);

    /** The bit depths the output format offers, ascending (32 is float where offered). */
    juce::Array<int> getAvailableBitDepths() const;
    int getBitDepth() const noexcept                        { return bitDepth; }
    /** Ignored when the output format does not offer the depth. */
    void setBitDepth (int);

    /** Shifts recordings in time to make up for what the device latency does not show. */
    double getRecordAdjustmentMs() const noexcept           { return recordAdjustmentMs; }
    void setRecordAdjustmentMs (double);

    /** What a recording does to the clips it covers: an index into getMergeModeNames(). */
    enum MergeMode
    {
        overlayMerge = 0,
        replaceMerge = 1,
        noRecording = 2
    };

    static juce::StringArray getMergeModeNames();
    int getMergeMode() const noexcept                       { return mergeMode; }
    void setMergeMode (int);

    void saveProps() override;

private:
    void loadProps();

    const std::vector<int> channels;
    juce::String filenameMask, outputFormat;
    int bitDepth = 24;
    double recordAdjustmentMs = 0.0;
    int mergeMode = overlayMerge;

    JUCE_DECLARE_NON_COPYABLE (WaveInputDevice)
};

} // namespace tracktion::engine
