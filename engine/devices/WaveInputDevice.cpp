/*
 * Holds the recording settings of one audio input and moves them to and from the engine's property
 * storage. Bit depth depends on the output format, so the setters for both consult the depths that
 * format offers. Loading goes through those setters, so stored values meet the same checks as new
 * ones.
 */
#include "WaveInputDevice.h"
#include "DeviceChannels.h"
#include "DeviceManager.h"
#include "../model/Engine.h"

namespace tracktion::engine
{

namespace wave_input_detail
{
    // 8 bits is offered by the formats but is no recording depth anyone wants.
    static constexpr int lowestRecordingDepth = 16;
}

WaveInputDevice::WaveInputDevice (DeviceManager& dm, const juce::String& name, std::vector<int> chans)
    : InputDevice (dm, waveDevice, name, makeChannelDeviceID ("wavein", name, chans)),
      channels (std::move (chans))
{
    // These defaults must be in place before loadProps, which falls back on the current members
    // for attributes that are absent.
    filenameMask = getEngine().getEngineBehaviour().getDefaultAudioRecordingFilePattern();

    if (auto* wav = getEngine().getAudioFormatManager().findFormatForFileExtension ("wav"))
        outputFormat = wav->getFormatName();

    loadProps();
}

WaveInputDevice::~WaveInputDevice() = default;

void WaveInputDevice::setEnabled (bool shouldBeEnabled)
{
    deviceManager.setWaveInChannelsEnabled (channels, shouldBeEnabled);
}

void WaveInputDevice::setFilenameMask (const juce::String& mask)
{
    filenameMask = mask;
}

void WaveInputDevice::setOutputFileFormat (const juce::String& formatName)
{
    auto& formats = getEngine().getAudioFormatManager();

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        if (formats.getKnownFormat (i)->getFormatName() != formatName)
            continue;

        // Set before the depths are asked for, because getAvailableBitDepths finds the format
        // through outputFormat.
        outputFormat = formatName;
        const auto depths = getAvailableBitDepths();

        if (! depths.isEmpty() && ! depths.contains (bitDepth))
        {
            // The depths are ascending and only a strictly closer one replaces the choice, so a
            // tie goes to the lower: with 16 and 32 on offer, 24 becomes 16.
            int nearest = depths.getFirst();

            for (auto d : depths)
                if (std::abs (d - bitDepth) < std::abs (nearest - bitDepth))
                    nearest = d;

            bitDepth = nearest;
        }

        return;
    }
}

juce::Array<int> WaveInputDevice::getAvailableBitDepths() const
{
    juce::Array<int> depths;
    auto& formats = getEngine().getAudioFormatManager();

    // A format name the engine does not know matches nothing and leaves the list empty, and
    // setBitDepth then accepts no depth.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* f = formats.getKnownFormat (i); f->getFormatName() == outputFormat)
            for (auto d : f->getPossibleBitDepths())
                if (d >= wave_input_detail::lowestRecordingDepth)
                    depths.addIfNotAlreadyThere (d);

    depths.sort();
    return depths;
}

void WaveInputDevice::setBitDepth (int depth)
{
    if (getAvailableBitDepths().contains (depth))
        bitDepth = depth;
}

void WaveInputDevice::setRecordAdjustmentMs (double ms)
{
    recordAdjustmentMs = ms;
}

juce::StringArray WaveInputDevice::getMergeModeNames()
{
    return { "Overlay newly recorded clips onto edit",
             "Replace old clips in edit with new ones",
             "Don't make recordings from this device" };
}

void WaveInputDevice::setMergeMode (int mode)
{
    // Out-of-range values are clamped rather than refused: 7 becomes noRecording (2) and -1
    // becomes overlayMerge (0).
    mergeMode = juce::jlimit ((int) overlayMerge, (int) noRecording, mode);
}

void WaveInputDevice::saveProps()
{
    juce::XmlElement xml ("SETTINGS");
    writeCommonProps (xml);
    xml.setAttribute ("filename", filenameMask);
    xml.setAttribute ("format", outputFormat);
    xml.setAttribute ("bits", bitDepth);
    xml.setAttribute ("adjustMs", recordAdjustmentMs);
    xml.setAttribute ("mergeMode", mergeMode);
    // Keyed by the name, not the device ID, so loadProps must look it up by the name too.
    getEngine().getPropertyStorage().setXmlPropertyItem (SettingID::wavein, getName(), xml);
}

void WaveInputDevice::loadProps()
{
    auto xml = getEngine().getPropertyStorage().getXmlPropertyItem (SettingID::wavein, getName());

    if (xml == nullptr)
        return;

    readCommonProps (*xml);
    filenameMask = xml->getStringAttribute ("filename", filenameMask);
    // The format goes first: setBitDepth checks the stored depth against the current format and
    // would otherwise ignore one that only the stored format offers.
    setOutputFileFormat (xml->getStringAttribute ("format", outputFormat));
    setBitDepth (xml->getIntAttribute ("bits", bitDepth));
    recordAdjustmentMs = xml->getDoubleAttribute ("adjustMs", 0.0);
    setMergeMode (xml->getIntAttribute ("mergeMode", overlayMerge));
}

} // namespace tracktion::engine
