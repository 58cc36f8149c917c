#include "MidiOutputDevice.h"
#include "DeviceManager.h"
#include "../model/Engine.h"

namespace tracktion::engine
{

MidiOutputDevice::MidiOutputDevice (DeviceManager& dm, const juce::MidiDeviceInfo& i)
    : OutputDevice (dm, i.name, i.identifier), info (i), virtualDevice (false)
{
    loadProps();
    openPort();
}

MidiOutputDevice::MidiOutputDevice (DeviceManager& dm, const juce::String& virtualName)
    : OutputDevice (dm, virtualName, virtualName), virtualDevice (true)
{
    loadProps();
}

MidiOutputDevice::~MidiOutputDevice() = default;

void MidiOutputDevice::openPort()
{
    if (! virtualDevice && isEnabled() && port == nullptr)
        port = juce::MidiOutput::openDevice (info.identifier);
}

void MidiOutputDevice::setEnabled (bool b)
{
    OutputDevice::setEnabled (b);

    if (b)
        openPort();
    else
        port.reset();
}

void MidiOutputDevice::setSendingClock (bool b)    { sendingClock = b; }
void MidiOutputDevice::flipSendingTimecode()       { sendingTimecode = ! sendingTimecode.load(); }
void MidiOutputDevice::setSendingMMC (bool b)      { sendingMMC = b; }

void MidiOutputDevice::sendMessageNow (const juce::MidiMessage& m)
{
    if (! isEnabled())
        return;

    if (virtualDevice)
    {
        const std::lock_guard<std::mutex> sl (sentLock);
        sent.add (m);
    }
    else if (port != nullptr)
    {
        port->sendMessageNow (m);
    }
}

juce::Array<juce::MidiMessage> MidiOutputDevice::takeSentMessages()
{
    const std::lock_guard<std::mutex> sl (sentLock);
    auto result = std::move (sent);
    sent.clear();
    return result;
}

void MidiOutputDevice::saveProps()
{
    juce::XmlElement xml ("SETTINGS");
    xml.setAttribute ("enabled", isEnabled());
    xml.setAttribute ("clock", isSendingClock());
    xml.setAttribute ("timecode", isSendingTimecode());
    deviceManager.engine.getPropertyStorage().setXmlPropertyItem (SettingID::midiout, getName(), xml);
}

void MidiOutputDevice::loadProps()
{
    auto xml = deviceManager.engine.getPropertyStorage().getXmlPropertyItem (SettingID::midiout, getName());

    if (xml == nullptr)
        return;

    OutputDevice::setEnabled (xml->getBoolAttribute ("enabled", true));
    sendingClock = xml->getBoolAttribute ("clock", false);
    sendingTimecode = xml->getBoolAttribute ("timecode", false);
}

} // namespace tracktion::engine
