/*
 * Carries MIDI between a hardware device and the ControlSurface that speaks its protocol. Incoming
 * messages are queued under pendingLock and passed to the surface later by the async update on the
 * message thread; replies go through the manager to the back channel device. Both directions are
 * shut while the controller is disabled. The same lock covers the input name and running status
 * used when input arrives.
 */
#include "ExternalController.h"
#include "ExternalControllerManager.h"
#include "../Edit.h"

namespace tracktion::engine
{

ExternalController::ExternalController (ExternalControllerManager& m, const juce::String& n, int firstStripOffset)
    : manager (m), name (n), stripOffset (firstStripOffset)
{
}

ExternalController::~ExternalController()
{
    // An update still waiting would otherwise be delivered to a destroyed object.
    cancelPendingUpdate();
}

void ExternalController::setControlSurface (std::unique_ptr<ControlSurface> s)
{
    surface = std::move (s);
}

SurfaceKind ExternalController::getKind() const
{
    jassert (surface != nullptr);
    return surface->getKind();
}

int ExternalController::getNumberOfFaderChannels() const
{
    return surface != nullptr ? surface->getNumberOfFaderChannels() : 0;
}

void ExternalController::setEnabled (bool shouldBeEnabled)
{
    if (enabled.load() == shouldBeEnabled)
        return;

    // Must come before enabled is cleared: sendMidi drops everything once the controller is
    // disabled, so the surface could no longer blank its device.
    if (! shouldBeEnabled && surface != nullptr)
        surface->initialiseDevice (false);

    enabled = shouldBeEnabled;

    if (! shouldBeEnabled)
    {
        // Input queued before the switch is discarded, so it does not act when the controller is
        // enabled again.
        const juce::ScopedLock sl (pendingLock);
        pending.clear();
    }

    manager.controllerChanged (*this);
}

juce::String ExternalController::getMidiInputDevice (int index) const
{
    return index == 0 ? midiInputName : juce::String();
}

void ExternalController::setMidiInputDevice (int index, const juce::String& deviceName)
{
    if (index != 0 || midiInputName == deviceName)
        return;

    {
        // The device layer reads it from its own thread.
        const juce::ScopedLock sl (pendingLock);
        midiInputName = deviceName;
    }

    manager.controllerChanged (*this);
}

bool ExternalController::listensTo (const juce::String& inputDeviceName) const
{
    const juce::ScopedLock sl (pendingLock);
    return isEnabled() && midiInputName == inputDeviceName;
}

juce::String ExternalController::getBackChannelDevice (int index) const
{
    return index == 0 ? backChannelName : juce::String();
}

void ExternalController::setBackChannelDevice (int index, const juce::String& deviceName)
{
    if (index != 0 || backChannelName == deviceName)
        return;

    backChannelName = deviceName;
    manager.controllerChanged (*this);
}

Edit* ExternalController::getEdit() const
{
    return currentEdit.get();
}

void ExternalController::setEdit (Edit* e)
{
    currentEdit = e;
}

int ExternalController::getChannelStart() const
{
    // With a bank offset of 16 and a strip offset of 8 for a second unit, its first strip is
    // channel 24.
    return manager.getBankOffset() + stripOffset;
}

//==============================================================================
void ExternalController::acceptMidiMessage (const juce::MidiMessage& m)
{
    if (! isEnabled())
        return;

    {
        const juce::ScopedLock sl (pendingLock);
        pending.push_back (m);
    }

    triggerAsyncUpdate();
}

// Splits raw bytes into messages and queues them in order. runningStatus outlives the call, so a
// block may begin with data bytes that rely on the status of the block before.
void ExternalController::acceptMidiBytes (const void* data, int numBytes)
{
    auto* bytes = static_cast<const juce::uint8*> (data);
    std::vector<juce::MidiMessage> parsed;

    {
        const juce::ScopedLock sl (pendingLock);

        while (numBytes > 0)
        {
            // A data byte with no status to run on cannot be read: skip it.
            if (bytes[0] < 0x80 && runningStatus == 0)
            {
                ++bytes;
                --numBytes;
                continue;
            }

            int used = 0;
            // For 0x90 0x3c 0x64 0x3e 0x64, the first pass uses three bytes and keeps 0x90; the
            // second uses the remaining two with that status.
            juce::MidiMessage m (bytes, numBytes, used, runningStatus, 0.0, false);

            // Nothing was consumed, so going on would loop forever; the rest of the block is
            // dropped.
            if (used <= 0)
                break;

            const auto status = m.getRawDataSize() > 0 ? m.getRawData()[0] : (juce::uint8) 0;

            // Real-time bytes, 0xf8 and above, match neither branch, as they may fall between
            // messages without ending running status.
            if (status >= 0x80 && status < 0xf0)
                runningStatus = status;
            else if (status >= 0xf0 && status < 0xf8)
                runningStatus = 0;   // system common messages cancel running status

            if (m.getRawDataSize() > 0)
                parsed.push_back (m);

            bytes += used;
            numBytes -= used;
        }
    }

    for (auto& m : parsed)
        acceptMidiMessage (m);
}

void ExternalController::dispatchPendingMessages()
{
    // Handles a waiting update at once instead of waiting for the message loop, and does nothing
    // if none is waiting.
    handleUpdateNowIfNeeded();
}

void ExternalController::handleAsyncUpdate()
{
    std::vector<juce::MidiMessage> toHandle;

    {
        const juce::ScopedLock sl (pendingLock);
        // Swapping keeps the lock short, so the surface runs without it and new input can queue
        // meanwhile.
        toHandle.swap (pending);
    }

    // Checked for each message, because handling one may disable the controller.
    for (auto& m : toHandle)
        if (isEnabled() && surface != nullptr)
            surface->acceptMidiMessage (m);
}

void ExternalController::sendMidi (const juce::MidiMessage& m)
{
    if (isEnabled() && backChannelName.isNotEmpty())
        manager.sendMidiToDevice (backChannelName, m);
}

void ExternalController::refresh()
{
    if (isEnabled() && surface != nullptr)
        manager.refreshController (*this);
}

} // namespace tracktion::engine
