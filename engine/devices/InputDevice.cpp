#include "InputDevice.h"
#include "DeviceManager.h"

namespace tracktion::engine
{

InputDevice::InputDevice (DeviceManager& dm, DeviceType t, juce::String n, juce::String id)
    : deviceManager (dm), type (t), name (std::move (n)), deviceID (std::move (id))
{
}

InputDevice::~InputDevice() = default;

Engine& InputDevice::getEngine() const noexcept     { return deviceManager.engine; }

void InputDevice::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
}

void InputDevice::setMonitorMode (MonitorMode newMode)
{
    const auto mode = (MonitorMode) juce::jlimit (0, 2, (int) newMode);
    if (monitorMode.exchange (mode) != mode)
        listeners.call ([this] (Listener& l) { l.monitorModeChanged (*this); });
}

void InputDevice::setRetrospectiveLength (double seconds)
{
    retrospectiveLength = juce::jmax (0.0, seconds);
}

void InputDevice::writeCommonProps (juce::XmlElement& xml) const
{
    xml.setAttribute ("monitorMode", (int) getMonitorMode());
    xml.setAttribute ("retrospective", getRetrospectiveLength());
}

void InputDevice::readCommonProps (const juce::XmlElement& xml)
{
    monitorMode = (MonitorMode) juce::jlimit (0, 2, xml.getIntAttribute ("monitorMode", (int) MonitorMode::automatic));
    retrospectiveLength = juce::jmax (0.0, xml.getDoubleAttribute ("retrospective", 0.0));
}

} // namespace tracktion::engine
