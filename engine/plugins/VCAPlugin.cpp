/*
 * Keeps the VCA's level as one automatable fader position from 0 to 1, stored in the plugin's
 * state; the dB and gain calls convert to and from it, so they follow automation too.
 */
#include "VCAPlugin.h"
#include "FaderText.h"
#include "../model/PluginIdentifiers.h"

namespace tracktion::engine
{

VCAPlugin::VCAPlugin (PluginCreationInfo info) : Plugin (info)
{
    volumeValue.referTo (state, IDs::volume, getUndoManager(), (float) decibelsToVolumeFaderPosition (0.0));
    volParam = addParam ("vca", TRANS("VCA"), { 0.0f, 1.0f }, fadertext::positionToText, fadertext::textToPosition);
    volParam->attachToCurrentValue (volumeValue);
}

VCAPlugin::~VCAPlugin()
{
    volParam->detachFromCurrentValue();
}

void VCAPlugin::setSliderPos (float p)  { volParam->setParameter (juce::jlimit (0.0f, 1.0f, p), juce::sendNotification); }
float VCAPlugin::getVolumeDb() const    { return (float) volumeFaderPositionToDB (getSliderPos()); }
void VCAPlugin::setVolumeDb (float dB)  { setSliderPos ((float) decibelsToVolumeFaderPosition (dB)); }
// 0 dB gives a gain of 1; at -999 dB or below the gain is exactly 0.
float VCAPlugin::getGain() const        { return juce::Decibels::decibelsToGain (getVolumeDb(), -999.0f); }

} // namespace tracktion::engine
