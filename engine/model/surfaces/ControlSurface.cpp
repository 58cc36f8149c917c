/*
 * Connects a surface's protocol code to its controller: MIDI goes out through the controller,
 * while key presses go to the manager.
 */
#include "ControlSurface.h"
#include "ExternalController.h"
#include "ExternalControllerManager.h"

namespace tracktion::engine
{

ControlSurface::ControlSurface (ExternalController& c) : controller (c) {}
ControlSurface::~ControlSurface() = default;

ExternalControllerManager& ControlSurface::getManager() const noexcept
{
    return controller.getManager();
}

void ControlSurface::sendMidi (const juce::MidiMessage& m)
{
    controller.sendMidi (m);
}

int ControlSurface::channelForStrip (int strip) const
{
    // With a channel start of 8, strip 3 of this unit is channel 11.
    return controller.getChannelStart() + strip;
}

void ControlSurface::userPressedKey (SurfaceKey key, float value)
{
    getManager().userPressedKey (*this, key, value);
}

} // namespace tracktion::engine
