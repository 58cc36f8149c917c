/*
 * Holds the settings that input devices have in common: an enabled flag, a monitor mode and a
 * retrospective length. The constructor takes the length from the engine, and a subclass can then
 * replace it through readCommonProps. Mode and length are limited both in the setters and on
 * loading, so the getters stay in range.
 */
#include "InputDevice.h"
#include "DeviceManager.h"
#include "../model/Engine.h"
#include "../model/EngineConstants.h"
#include "../model/PropertyStorage.h"

namespace tracktion::engine
{

InputDevice::InputDevice (DeviceManager& dm, DeviceType t, juce::String n, juce::String id)
    : deviceManager (dm), type (t), name (std::move (n)), deviceID (std::move (id))
{
    // Until the device's own settings say otherwise, the engine's setting decides.
    setRetrospectiveLength ((double) getEngine().getPropertyStorage().getProperty (SettingID::retrospectiveRecord,
                                                                                  constants::defaultRetrospectiveSeconds));
}

InputDevice::~InputDevice() = default;

Engine& InputDevice::getEngine() const noexcept     { return deviceManager.engine; }

void InputDevice::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
}

void InputDevice::setMonitorMode (MonitorMode newMode)
{
    // Limited before the cast back, so 7 becomes 2 (on). The exchange stores the mode first, so
    // listeners already read the new one, and an unchanged mode calls nobody.
    const auto mode = (MonitorMode) juce::jlimit (0, 2, (int) newMode);
    if (monitorMode.exchange (mode) != mode)
        listeners.call ([this] (Listener& l) { l.monitorModeChanged (*this); });
}

void InputDevice::setRetrospectiveLength (double seconds)
{
    retrospectiveLength = juce::jlimit (0.0, constants::maxRetrospectiveSeconds, seconds);
}

void InputDevice::writeCommonProps (juce::XmlElement& xml) const
{
    xml.setAttribute ("monitorMode", (int) getMonitorMode());
    xml.setAttribute ("retrospective", getRetrospectiveLength());
}

void InputDevice::readCommonProps (const juce::XmlElement& xml)
{
    // Stored directly, without calling the listeners. The length below falls back to its current
    // value when the attribute is absent.
    monitorMode = (MonitorMode) juce::jlimit (0, 2, xml.getIntAttribute ("monitorMode", (int) MonitorMode::automatic));
    setRetrospectiveLength (xml.getDoubleAttribute ("retrospective", getRetrospectiveLength()));
}

} // namespace tracktion::engine
