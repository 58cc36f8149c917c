/*
 * Ties a return's bus number to its state tree and builds the display name from it.
 */
#include "AuxReturnPlugin.h"
#include "../model/PluginIdentifiers.h"

namespace tracktion::engine
{

AuxReturnPlugin::AuxReturnPlugin (PluginCreationInfo info) : Plugin (info)
{
    busNumber.referTo (state, IDs::busNumber, getUndoManager(), 0);
}

AuxReturnPlugin::~AuxReturnPlugin() = default;

juce::String AuxReturnPlugin::getName() const
{
    return TRANS("Return") + " " + juce::String (busNumber.get());
}

void AuxReturnPlugin::setBusNumber (int n)
{
    // An absent property reads as 0 too, so the presence check lets an explicit 0 be stored.
    if (busNumber.get() != n || ! state.hasProperty (IDs::busNumber))
        busNumber = n;
}

} // namespace tracktion::engine
