/*
 * Stores an output's fixed name and ID, plus an enabled flag that subclasses can switch their own
 * way.
 */
#include "OutputDevice.h"

namespace tracktion::engine
{

OutputDevice::OutputDevice (DeviceManager& dm, juce::String n, juce::String id)
    : deviceManager (dm), name (std::move (n)), deviceID (std::move (id))
{
}

OutputDevice::~OutputDevice() = default;

void OutputDevice::setEnabled (bool b)    { enabled = b; }

} // namespace tracktion::engine
