/*
 * Sends MIDI to a system port, or collects it in a list when the device is virtual. Playback hands
 * timed messages to queueTimedMessage, which takes no lock; deliverQueuedLocked later empties that
 * queue into the port or into sent. For a port, a Sender thread does this while clock or timecode
 * is on; a virtual device does it inside sendMessageNow and takeSentMessages. deliveryLock guards
 * sending and the list, and keeps the queue to one reader at a time.
 */
#include "MidiOutputDevice.h"
#include "DeviceManager.h"
#include "../model/Engine.h"

namespace tracktion::engine
{

/** Moves what playback queued to the port's timed queue, often enough that nothing is late:
    playback queues its messages a block ahead of when they are due. */
class MidiOutputDevice::Sender : public juce::Thread
{
public:
    explicit Sender (MidiOutputDevice& d) : juce::Thread ("MIDI sync: " + d.getName()), owner (d) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            owner.deliverQueued();
            // Looks at the queue about once a millisecond. Unlike a plain sleep, wait ends early
            // when stopThread signals the thread.
            wait (1);
        }
    }

private:
    MidiOutputDevice& owner;
};

//==============================================================================
MidiOutputDevice::MidiOutputDevice (DeviceManager& dm, const juce::MidiDeviceInfo& i)
    : OutputDevice (dm, i.name, i.identifier), info (i), virtualDevice (false)
{
    // Has to come before openPort, which depends on the enabled state and, through updateSender,
    // on the clock and timecode flags.
    loadProps();
    openPort();
}

MidiOutputDevice::MidiOutputDevice (DeviceManager& dm, const juce::String& virtualName)
    : OutputDevice (dm, virtualName, virtualName), virtualDevice (true)
{
    loadProps();
}

MidiOutputDevice::~MidiOutputDevice()
{
    closePort();
}

void MidiOutputDevice::openPort()
{
    if (virtualDevice || ! isEnabled())
        return;

    {
        const std::lock_guard<std::mutex> sl (deliveryLock);
        if (port == nullptr)
        {
            port = juce::MidiOutput::openDevice (info.identifier);
            if (port != nullptr)
                port->startBackgroundThread();
        }
    }

    // Called with the lock released, because updateSender may call deliverQueued, which takes the
    // same non-recursive mutex.
    updateSender();
}

void MidiOutputDevice::closePort()
{
    // The sender goes first: it uses the port.
    sender.reset();

    const std::lock_guard<std::mutex> sl (deliveryLock);
    if (port != nullptr)
        port->stopBackgroundThread();
    port.reset();
}

void MidiOutputDevice::updateSender()
{
    // Only a port that plays clock or timecode needs a thread for what playback queues.
    bool needed = port != nullptr && (sendingClock.load() || sendingTimecode.load());

    if (needed && sender == nullptr)
    {
        sender = std::make_unique<Sender> (*this);
        sender->startThread();
    }
    else if (! needed && sender != nullptr)
    {
        sender->stopThread (1000);
        sender.reset();
        // No thread polls the queue from here on, so whatever is left in it goes out now.
        deliverQueued();
    }
}

void MidiOutputDevice::setEnabled (bool b)
{
    OutputDevice::setEnabled (b);

    if (b)
        openPort();
    else
        closePort();
}

// Clock and timecode decide whether the Sender is needed, so a change to either starts or stops
// it; MMC plays no part in that.
void MidiOutputDevice::setSendingClock (bool b)    { sendingClock = b; updateSender(); }
void MidiOutputDevice::flipSendingTimecode()       { sendingTimecode = ! sendingTimecode.load(); updateSender(); }
void MidiOutputDevice::setSendingMMC (bool b)      { sendingMMC = b; }

void MidiOutputDevice::sendMessageNow (const juce::MidiMessage& m)
{
    if (! isEnabled())
        return;

    const std::lock_guard<std::mutex> sl (deliveryLock);

    if (virtualDevice)
    {
        // What playback queued before this goes first, so the kept list is in sending order.
        deliverQueuedLocked();
        // Keeps the timestamp m came with, whereas queued messages are stamped with their timeline
        // sample.
        sent.add (m);
    }
    else if (port != nullptr)
    {
        // Through the port's queue, due now: its thread is the only one writing to the port.
        juce::MidiBuffer b;
        b.addEvent (m, 0);
        // At 1000 samples per second one sample is one millisecond. The event sits at sample 0, so
        // it is due exactly at the start time given, which is now.
        port->sendBlockOfMessages (b, juce::Time::getMillisecondCounterHiRes(), 1000.0);
    }
}

//==============================================================================
bool MidiOutputDevice::queueTimedMessage (const juce::uint8* data, int numBytes, double timeMs, juce::int64 timelineSample) noexcept
{
    // The bytes are copied into a fixed slot, so a longer message is refused. This does not count
    // as dropped.
    if (numBytes <= 0 || numBytes > maxTimedBytes)
        return false;

    // The slot passes to the reader when scope is destroyed on return, so the fields are filled
    // before the message can be read.
    const auto scope = timedFifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        // When the queue is full the new message is lost and counted, since playback must not wait
        // for room.
        ++numDropped;
        return false;
    }

    auto& t = timedMessages[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    std::memcpy (t.data, data, (size_t) numBytes);
    t.numBytes = numBytes;
    t.timeMs = timeMs;
    t.timelineSample = timelineSample;
    return true;
}

void MidiOutputDevice::deliverQueued()
{
    const std::lock_guard<std::mutex> sl (deliveryLock);
    deliverQueuedLocked();
}

void MidiOutputDevice::deliverQueuedLocked()
{
    // A port is open only while the device is enabled.
    const bool deliver = virtualDevice ? isEnabled() : port != nullptr;

    for (;;)
    {
        // The slot is freed when scope ends with each pass, so t stays valid until its message has
        // been handed on.
        const auto scope = timedFifo.read (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
            break;

        const auto& t = timedMessages[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];

        // Skipping still frees the slot: messages met while the device cannot deliver are
        // discarded and do not come out late once it can.
        if (! deliver)
            continue;

        if (virtualDevice)
        {
            sent.add (juce::MidiMessage (t.data, t.numBytes, (double) t.timelineSample));
        }
        else
        {
            juce::MidiBuffer b;
            b.addEvent (t.data, t.numBytes, 0);
            // The event is at sample 0 again, so timeMs itself is the due time.
            port->sendBlockOfMessages (b, t.timeMs, 1000.0);
        }
    }
}

juce::Array<juce::MidiMessage> MidiOutputDevice::takeSentMessages()
{
    // Takes and releases the lock itself, so it must run before the lock below; one thread cannot
    // take this mutex twice.
    deliverQueued();

    const std::lock_guard<std::mutex> sl (deliveryLock);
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

    // The base version is called because this class's own would try to open the port before the
    // two flags below are read.
    OutputDevice::setEnabled (xml->getBoolAttribute ("enabled", true));
    sendingClock = xml->getBoolAttribute ("clock", false);
    sendingTimecode = xml->getBoolAttribute ("timecode", false);
}

} // namespace tracktion::engine
