/*
 * Turns incoming MIDI into filtered messages for the registered consumers, and stores the settings
 * that steer this. A message meets the control surfaces first, then filterMessage, the keyboard
 * state, MIDI learn and last the consumers; one that is stopped on the way does not reach the
 * later stages. Messages can arrive on another thread than the one that changes settings, so the
 * filter values are atomic and the consumer list sits behind consumerLock. Port devices open and
 * close their port with setEnabled; virtual ones have no port.
 */
#include "MidiInputDevice.h"
#include "DeviceManager.h"
#include "../model/Engine.h"
#include "../model/EngineConstants.h"
#include "../model/MidiLearnRouter.h"
#include "../model/surfaces/ExternalControllerManager.h"

namespace tracktion::engine
{

MidiInputDevice::MidiInputDevice (DeviceManager& dm, const juce::MidiDeviceInfo& i)
    : InputDevice (dm, midiDevice, i.name, i.identifier), info (i)
{
    // Loaded before the port opens, so the first message already meets the stored filters. The
    // enabled state is only noted there: setEnabled must see a change from false to true to open
    // the port.
    loadProps();

    if (storedEnabled)
        setEnabled (true);
}

MidiInputDevice::MidiInputDevice (DeviceManager& dm, const juce::String& virtualName)
    : InputDevice (dm, virtualMidiDevice, virtualName, virtualName)
{
    loadProps();
    // Virtual inputs start enabled whatever was stored, and the base version is enough because
    // there is no port to open.
    InputDevice::setEnabled (true);
}

MidiInputDevice::~MidiInputDevice()
{
    // port is declared before the lock, the consumers and the keyboard state, so it would be
    // destroyed after them. Closing it here ends its callbacks while they still exist.
    closePort();
}

void MidiInputDevice::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == isEnabled())
        return;

    // Set before the port opens, because messages that arrive while the flag is false are dropped.
    InputDevice::setEnabled (shouldBeEnabled);

    if (shouldBeEnabled)
        openPort();
    else
        closePort();
}

void MidiInputDevice::openPort()
{
    if (getDeviceType() != midiDevice || port != nullptr)
        return;

    // The result is null when the system cannot open the port; closePort then has nothing to do.
    port = juce::MidiInput::openDevice (info.identifier, this);

    if (port != nullptr)
        port->start();
}

void MidiInputDevice::closePort()
{
    if (port != nullptr)
    {
        port->stop();
        port.reset();
    }
}

//==============================================================================
void MidiInputDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m)
{
    handleIncomingMidiMessage (m);
}

void MidiInputDevice::handleIncomingMidiMessage (const juce::MidiMessage& original)
{
    if (! isEnabled())
        return;

    // A control surface bound to this input hears it first (and, by the engine's choice,
    // alone: its keys are notes that must not play the armed track).
    if (getEngine().getExternalControllerManager().midiInputMessage (getName(), original)
         && ! constants::surfaceInputsAlsoPlay)
        return;

    // The filter rewrites channel and velocity, so it works on a copy; the surfaces above got the
    // message as it arrived.
    auto m = original;

    if (! filterMessage (m))
        return;

    keyboardState.processNextMidiEvent (m);

    // Reads m, so MIDI learn sees the forced channel and hears nothing from a blocked one.
    if (m.isController())
        getEngine().getMidiLearnRouter().controllerMoved (m.getControllerNumber(), m.getChannel(), m.getControllerValue());

    // Held for the whole loop, which is why removeConsumer cannot return while its consumer is
    // being called. The mutex is not recursive, so a consumer that added or removed one from
    // inside its call would block its own thread.
    const std::lock_guard<std::mutex> sl (consumerLock);

    for (auto* c : consumers)
        c->handleIncomingMidiMessage (m);
}

bool MidiInputDevice::filterMessage (juce::MidiMessage& m) const noexcept
{
    const auto channel = m.getChannel();

    if (channel == 0)
        return true;    // system messages carry no channel and pass as they are

    // Bit 0 stands for channel 1, so channel 10 tests 1u << 9, or 0x200. The arriving channel
    // counts, not the forced one set below: a message from a blocked channel is dropped even when
    // the forced channel is allowed.
    if ((disallowedChannels.load() & (1u << (channel - 1))) != 0)
        return false;

    if (m.isNoteOnOrOff() || m.isAftertouch())
    {
        const auto note = m.getNoteNumber();

        // With a low of 36 and an end of 60, notes 36 to 59 pass and 60 is dropped. Controllers
        // and pitch bend carry no note and skip this test.
        if (note < noteLow.load() || note >= noteEnd.load())
            return false;
    }

    if (const auto forced = channelToUse.load(); forced > 0)
        m.setChannel (forced);

    // isNoteOn is false for a note-on of velocity 0, which means a note-off. Raising that velocity
    // would turn a release into a new note.
    if (overrideVelocity.load() && m.isNoteOn())
        m.setVelocity (1.0f);

    return true;
}

void MidiInputDevice::addConsumer (Consumer* c)
{
    const std::lock_guard<std::mutex> sl (consumerLock);

    // Null is ignored, and so is a consumer already in the list, which would otherwise hear each
    // message twice.
    if (c != nullptr && std::find (consumers.begin(), consumers.end(), c) == consumers.end())
        consumers.push_back (c);
}

void MidiInputDevice::removeConsumer (Consumer* c)
{
    const std::lock_guard<std::mutex> sl (consumerLock);
    consumers.erase (std::remove (consumers.begin(), consumers.end(), c), consumers.end());
}

//==============================================================================
bool MidiInputDevice::isChannelAllowed (int midiChannel) const noexcept
{
    // The range is tested first, as channel 0 would give a negative shift.
    return midiChannel >= 1 && midiChannel <= 16
            && (disallowedChannels.load() & (1u << (midiChannel - 1))) == 0;
}

void MidiInputDevice::setChannelAllowed (int midiChannel, bool allowed)
{
    if (midiChannel < 1 || midiChannel > 16)
        return;

    const auto bit = 1u << (midiChannel - 1);

    if (allowed)
        disallowedChannels &= ~bit;
    else
        disallowedChannels |= bit;
}

juce::BigInteger MidiInputDevice::getDisallowedChannels() const
{
    juce::BigInteger b;
    b.setBitRangeAsInt (0, 16, disallowedChannels.load());
    return b;
}

void MidiInputDevice::setChannelToUse (int midiChannel)
{
    channelToUse = juce::jlimit (0, 16, midiChannel);
}

juce::Range<int> MidiInputDevice::getNoteFilterRange() const noexcept
{
    return { noteLow.load(), noteEnd.load() };
}

void MidiInputDevice::setNoteFilterRange (juce::Range<int> r)
{
    // The limited start is the lower bound for the end, so the end never lies below it: -5 to 200
    // becomes 0 to 128, and 130 to 140 becomes 128 to 128, which lets no note through.
    const auto low = juce::jlimit (0, 128, r.getStart());
    noteLow = low;
    noteEnd = juce::jlimit (low, 128, r.getEnd());
}

void MidiInputDevice::setOverridingNoteVelocities (bool b)     { overrideVelocity = b; }
// Kept as given, so it may be negative; the minimum length below is held at 0 or more.
void MidiInputDevice::setManualAdjustmentMs (double ms)        { manualAdjustMs = ms; }
void MidiInputDevice::setMinimumLengthMs (double ms)           { minimumLengthMs = juce::jmax (0.0, ms); }
void MidiInputDevice::setMergingRecordings (bool b)            { mergeRecordings = b; }
void MidiInputDevice::setReplacingExistingClips (bool b)       { replaceExistingClips = b; }
void MidiInputDevice::setQuantisationType (const juce::String& t) { quantisationType = t; }
void MidiInputDevice::setMPEDevice (bool b)                    { mpe = b; }

//==============================================================================
void MidiInputDevice::saveProps()
{
    juce::XmlElement xml ("SETTINGS");
    writeCommonProps (xml);
    xml.setAttribute ("enabled", isEnabled());
    xml.setAttribute ("disallowedChannels", (int) disallowedChannels.load());
    xml.setAttribute ("channelToUse", channelToUse.load());
    xml.setAttribute ("noteLow", noteLow.load());
    xml.setAttribute ("noteEnd", noteEnd.load());
    xml.setAttribute ("fullVelocity", overrideVelocity.load());
    xml.setAttribute ("adjustMs", manualAdjustMs);
    xml.setAttribute ("minLengthMs", minimumLengthMs);
    xml.setAttribute ("merge", mergeRecordings);
    xml.setAttribute ("replace", replaceExistingClips);
    xml.setAttribute ("quantise", quantisationType);
    xml.setAttribute ("mpe", mpe);
    // Filed under the device's name, which is also the key loadProps looks up.
    getEngine().getPropertyStorage().setXmlPropertyItem (SettingID::midiin, getName(), xml);
}

void MidiInputDevice::loadProps()
{
    auto xml = getEngine().getPropertyStorage().getXmlPropertyItem (SettingID::midiin, getName());

    // Without a stored entry the members keep their initial values, and storedEnabled stays false.
    if (xml == nullptr)
        return;

    readCommonProps (*xml);
    // Only the 16 channel bits are kept. The two setters below limit stored values in the same way
    // as values set by the program.
    disallowedChannels = (uint32_t) xml->getIntAttribute ("disallowedChannels", 0) & 0xffffu;
    setChannelToUse (xml->getIntAttribute ("channelToUse", 0));
    setNoteFilterRange ({ xml->getIntAttribute ("noteLow", 0), xml->getIntAttribute ("noteEnd", 128) });
    overrideVelocity = xml->getBoolAttribute ("fullVelocity", false);
    manualAdjustMs = xml->getDoubleAttribute ("adjustMs", 0.0);
    minimumLengthMs = juce::jmax (0.0, xml->getDoubleAttribute ("minLengthMs", 0.0));
    mergeRecordings = xml->getBoolAttribute ("merge", true);
    replaceExistingClips = xml->getBoolAttribute ("replace", false);
    quantisationType = xml->getStringAttribute ("quantise");
    mpe = xml->getBoolAttribute ("mpe", false);

    // A port opens when it is switched on, so the constructor applies this one.
    storedEnabled = xml->getBoolAttribute ("enabled", false);
}

} // namespace tracktion::engine
