/*
 * Binds a send's bus number, level, mute and phase switch to its state tree, and exposes the level
 * as an automatable parameter as well. The parameter works in fader positions from 0 to 1; the
 * decibel calls convert on the way in and out.
 */
#include "AuxSendPlugin.h"
#include "FaderText.h"
#include "../model/PluginIdentifiers.h"

namespace tracktion::engine
{

AuxSendPlugin::AuxSendPlugin (PluginCreationInfo info) : Plugin (info)
{
    auto* um = getUndoManager();
    busNumber.referTo (state, IDs::busNumber, um, 0);
    gain.referTo (state, IDs::auxSendSliderPos, um, (float) decibelsToVolumeFaderPosition (0.0));
    mute.referTo (state, IDs::sendMute, um, false);
    invertPhase.referTo (state, IDs::invertPhase, um, false);

    gainParam = addParam ("send level", TRANS("Send level"), { 0.0f, 1.0f }, fadertext::positionToText, fadertext::textToPosition);
    gainParam->attachToCurrentValue (gain);
}

AuxSendPlugin::~AuxSendPlugin()
{
    // The parameter is attached to a member of this object, so the link is cut before that member
    // goes.
    gainParam->detachFromCurrentValue();
}

juce::String AuxSendPlugin::getName() const
{
    return TRANS("Send") + " " + juce::String (busNumber.get());
}

void AuxSendPlugin::setBusNumber (int n)
{
    if (busNumber.get() != n || ! state.hasProperty (IDs::busNumber))
        busNumber = n;
}

float AuxSendPlugin::getGainDb() const
{
    return (float) volumeFaderPositionToDB (gainParam->getCurrentValue());
}

void AuxSendPlugin::setGainDb (float dB)
{
    gainParam->setParameter ((float) decibelsToVolumeFaderPosition (dB), juce::sendNotification);
}

void AuxSendPlugin::setMute (bool m)
{
    mute = m;
}

} // namespace tracktion::engine
