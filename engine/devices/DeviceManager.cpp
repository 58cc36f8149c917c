/*
 * Turns the open audio device's channels and the system's MIDI ports into lists of input and
 * output objects, and lets registered clients add their sound to the device's outputs. A device
 * change is handled in a fixed order: note the set-up, take over rate and block size, rebuild the
 * wave lists, save, then broadcast, so listeners find the lists up to date. Objects that drop out
 * of a list move to a retired list, which keeps pointers to them valid while the manager lives.
 * The client list and the running flag are shared with the audio thread under clientLock; rate and
 * block size are atomics.
 */
#include "DeviceManager.h"
#include "WaveInputDevice.h"
#include "WaveOutputDevice.h"
#include "MidiInputDevice.h"
#include "MidiOutputDevice.h"
#include "../model/Engine.h"
#include "../graph/AudioThreadMarks.h"

namespace tracktion::engine
{

namespace device_manager_detail
{
    // Bounds both the channel count that initialise asks for and the channel numbers the enabled
    // mask accepts; the stereo mask has half as many bits.
    static constexpr int maxInputChannels = 64;
    static constexpr int maxOutputChannels = 64;
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int defaultBlockSize = 512;

    /** One input or output made from the device's channels: a pair or a single channel. */
    struct ChannelGroup
    {
        // Part of the key by which reconcile recognises an existing device, so a renamed channel
        // leads to a new device object.
        juce::String name;
        std::vector<int> channels;
    };

    // Channels count from 0 but the fallback name counts from 1: channel 3 without a name of its
    // own becomes "4".
    static juce::String channelName (const juce::StringArray& names, int channel)
    {
        return juce::isPositiveAndBelow (channel, names.size()) ? names[channel]
                                                                : juce::String (channel + 1);
    }

    /** Splits the active channels into pairs (when wanted and both are active) and singles. */
    template <typename WantsPair>
    static std::vector<ChannelGroup> groupChannels (const juce::BigInteger& active, const juce::StringArray& names,
                                                    WantsPair wantsPair)
    {
        std::vector<ChannelGroup> groups;
        // This is -1 when no channel is active, so the loop does not run and the result is empty.
        const auto highest = active.getHighestBit();

        // Pairs start at even channels. With channels 0, 1 and 2 active and pairs wanted, left = 0
        // gives {0, 1}; left = 2 finds channel 3 inactive and gives the single {2}. Channels 1 and
        // 2 are never joined.
        for (int left = 0; left <= highest; left += 2)
        {
            const int right = left + 1;

            if (active[left] && active[right] && wantsPair (left))
            {
                groups.push_back ({ channelName (names, left) + " + " + channelName (names, right), { left, right } });
                continue;
            }

            for (auto c : { left, right })
                if (active[c])
                    groups.push_back ({ channelName (names, c), { c } });
        }

        return groups;
    }

    /** Keeps the devices that are still wanted (same id), makes the new ones, and retires the
        rest so that nobody holding one is left with a dangling reference. */
    template <typename DeviceType, typename Retired, typename Make>
    static void reconcile (std::vector<std::unique_ptr<DeviceType>>& current, Retired& retired,
                           const std::vector<ChannelGroup>& wanted, Make make)
    {
        // Built in the order of the wanted groups, so a device's index follows its channels and
        // not the time it was made.
        std::vector<std::unique_ptr<DeviceType>> next;

        for (auto& g : wanted)
        {
            auto found = std::find_if (current.begin(), current.end(), [&] (auto& d)
            {
                // A device already moved into next leaves a null pointer behind in current, hence
                // the null test. Name and channels must both match; a pair that is split into
                // singles matches neither of them.
                return d != nullptr && d->getName() == g.name && d->getChannels() == g.channels;
            });

            if (found != current.end())
                next.push_back (std::move (*found));
            else
                next.push_back (make (g));
        }

        // What is still non-null here was matched by no group.
        for (auto& d : current)
            if (d != nullptr)
                retired.push_back (std::move (d));

        current = std::move (next);
    }
}

DeviceManager::DeviceManager (Engine& e) : engine (e)
{
    // Neither opens anything: they only let a device that someone opens reach this object.
    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (this);

    // Every channel is on, and paired, until the stored settings say otherwise.
    inEnabled.setRange (0, device_manager_detail::maxInputChannels, true);
    // One bit per pair: bit n stands for channels 2n and 2n + 1, so 64 channels need 32 bits.
    inStereoPairs.setRange (0, device_manager_detail::maxInputChannels / 2, true);
}

DeviceManager::~DeviceManager()
{
    // A set-up chosen just before the end may not have been heard of yet.
    saveDeviceSetup();
    // The callback goes before the device is closed and the members are destroyed, so no block can
    // run into a half-destroyed object. Clients still listed get deviceStopped from this removal
    // if a device is present.
    deviceManager.removeAudioCallback (this);
    deviceManager.removeChangeListener (this);
    deviceManager.closeAudioDevice();

    midiInputs.clear();
    midiOutputs.clear();
}

//==============================================================================
void DeviceManager::initialise (int numInputChannels, int numOutputChannels)
{
    using namespace device_manager_detail;
    auto& storage = engine.getPropertyStorage();

    // The stored masks and default indices are read on the first call alone; a later call reopens
    // the device with the values held in memory.
    if (! initialised)
    {
        initialised = true;
        loadChannelSettings();
    }

    // May be null when nothing is stored; the framework then chooses a default device. The final
    // true also lets it fall back to a default when the stored device cannot be opened.
    auto saved = storage.getXmlProperty (SettingID::audio_device_setup);
    const auto error = deviceManager.initialise (juce::jlimit (0, maxInputChannels, numInputChannels),
                                                 juce::jlimit (0, maxOutputChannels, numOutputChannels),
                                                 saved.get(), true);

    // No device at all is a normal state (a machine without sound hardware): the engine
    // then renders offline only.
    if (error.isNotEmpty())
        DBG ("Audio device: " << error);

    // The framework's change message arrives asynchronously, so the same refresh is done here
    // directly and the lists are filled when initialise returns.
    noteOpenSetup();
    updateRateAndBlockSize();
    rebuildWaveDeviceLists();
    rescanMidiDeviceList();
}

void DeviceManager::closeDevices()
{
    // With the device gone, the rebuild sees no active channels and retires every wave input and
    // output. The rate and block size keep their last values, because there is no device to read
    // them from.
    deviceManager.closeAudioDevice();
    updateRateAndBlockSize();
    rebuildWaveDeviceLists();
}

void DeviceManager::noteOpenSetup()
{
    // Skipped while the device is closed, so the last working set-up survives a loss and
    // reopenLostAudioDevice can use it.
    if (auto* device = getCurrentAudioDevice(); device != nullptr && device->isOpen())
        lastOpenSetup = deviceManager.getAudioDeviceSetup();
}

bool DeviceManager::hasLostAudioDevice() const
{
    auto* device = getCurrentAudioDevice();

    // No device object means it was closed or never opened, which is not a loss. A loss is an
    // object that still exists but is no longer open.
    if (device == nullptr || device->isOpen())
        return false;

    // Only the device that was open, with output channels: a set-up without channels
    // leaves its device unopened on purpose.
    return lastOpenSetup.outputDeviceName.isNotEmpty() && lastOpenSetup.outputDeviceName == device->getName()
        && (lastOpenSetup.useDefaultOutputChannels || ! lastOpenSetup.outputChannels.isZero());
}

void DeviceManager::releaseLostAudioDevice()
{
    // The set-up stays with the framework's manager; the lists stay as they were.
    deviceManager.closeAudioDevice();
}

bool DeviceManager::reopenLostAudioDevice()
{
    // The set-up the device had while it was open (the framework's own one lost its
    // channels with the device), else the one it keeps.
    auto setup = lastOpenSetup.outputDeviceName.isNotEmpty() ? lastOpenSetup : deviceManager.getAudioDeviceSetup();

    // Without a device name on either side there is nothing to reopen.
    if (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty())
        return false;

    // Device names are looked up in the type's last scan, so a server that has come back has to be
    // scanned for before the set-up is applied.
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
        type->scanForDevices();

    // The framework returns early from setAudioDeviceSetup when the set-up is unchanged and a
    // device object exists. Dropping the dead object first forces a real open.
    if (getCurrentAudioDevice() != nullptr)
        deviceManager.closeAudioDevice();

    // The false keeps this from counting as a choice by the user, so it does not alter what
    // saveDeviceSetup stores. Success is judged below by whether the device is open.
    deviceManager.setAudioDeviceSetup (setup, false);
    auto* device = getCurrentAudioDevice();

    if (device == nullptr || ! device->isOpen())
    {
        // Leaves no unopened device behind. The lists, the rate and lastOpenSetup are untouched
        // and nothing is broadcast, so the call can simply be repeated later.
        if (device != nullptr)
            deviceManager.closeAudioDevice();

        return false;
    }

    noteOpenSetup();
    updateRateAndBlockSize();
    rebuildWaveDeviceLists();
    sendChangeMessage();
    return true;
}

void DeviceManager::updateRateAndBlockSize()
{
    if (auto* device = getCurrentAudioDevice())
    {
        // A closed device can report 0. Storing positive values alone keeps the divisions by the
        // sample rate, as in the latency and block length in time, well defined.
        if (device->getCurrentSampleRate() > 0)
            sampleRate = device->getCurrentSampleRate();

        if (device->getCurrentBufferSizeSamples() > 0)
            blockSize = device->getCurrentBufferSizeSamples();
    }
}

int DeviceManager::getInputLatencySamples() const
{
    auto* device = getCurrentAudioDevice();
    return device != nullptr ? device->getInputLatencyInSamples() : 0;
}

int DeviceManager::getOutputLatencySamples() const
{
    auto* device = getCurrentAudioDevice();
    return device != nullptr ? device->getOutputLatencyInSamples() : 0;
}

// The sample count is an int but the rate is a double, so the division keeps fractions: 441
// samples at 44100 give 0.01 s.
double DeviceManager::getInputLatencySeconds() const     { return getInputLatencySamples() / getSampleRate(); }
double DeviceManager::getOutputLatencySeconds() const    { return getOutputLatencySamples() / getSampleRate(); }

void DeviceManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Rate and lists are refreshed before the broadcast, so a listener that reads them in response
    // sees the new device.
    noteOpenSetup();
    updateRateAndBlockSize();
    rebuildWaveDeviceLists();
    saveDeviceSetup();
    sendChangeMessage();
}

void DeviceManager::saveDeviceSetup()
{
    // Only a set-up that was chosen (not one the program fell back to) is kept.
    if (auto xml = deviceManager.createStateXml())
        engine.getPropertyStorage().setXmlProperty (SettingID::audio_device_setup, *xml);
}

//==============================================================================
void DeviceManager::addAudioClient (AudioClient* c)
{
    if (c == nullptr)
        return;

    const std::lock_guard<std::mutex> sl (clientLock);

    // A client listed twice would be rendered twice in each block, so a repeated add does nothing.
    if (std::find (clients.begin(), clients.end(), c) != clients.end())
        return;

    // Told before it joins the list and with the lock held, so its first renderBlock cannot come
    // before deviceAboutToStart. The lock is not recursive: a client must not add or remove
    // clients from inside its callbacks.
    if (deviceRunning)
        c->deviceAboutToStart (getSampleRate(), getBlockSize());

    clients.push_back (c);
}

void DeviceManager::removeAudioClient (AudioClient* c)
{
    // The audio thread holds this lock for its whole pass over the clients, so taking it waits for
    // a running block to end. After that the client can be destroyed. It gets no deviceStopped
    // from here.
    const std::lock_guard<std::mutex> sl (clientLock);
    clients.erase (std::remove (clients.begin(), clients.end(), c), clients.end());
}

void DeviceManager::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                      float* const* outputs, int numOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    const audio_thread_marks::ScopedRendering rendering;

    // Clearing comes before the lock attempt, so a skipped block is silent rather than filled with
    // old data, and clients can add to what is there. Entries for unused channels may be null.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

    // Counts skipped blocks too: 1000 callbacks with 3 skipped means 997 were passed to the
    // clients.
    ++numCallbacks;

    // The message thread holds the lock only while it changes the list; rather than wait
    // for it, this block stays silent.
    std::unique_lock<std::mutex> sl (clientLock, std::try_to_lock);

    if (! sl.owns_lock())
    {
        ++numSkippedCallbacks;
        return;
    }

    for (auto* c : clients)
        c->renderBlock (inputs, numInputs, outputs, numOutputs, numSamples);
}

void DeviceManager::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
    {
        if (device->getCurrentSampleRate() > 0)
            sampleRate = device->getCurrentSampleRate();

        if (device->getCurrentBufferSizeSamples() > 0)
            blockSize = device->getCurrentBufferSizeSamples();
    }

    // The flag and the walk over the list share one lock, so a client being added meanwhile is
    // told once: here if it is already listed, otherwise by addAudioClient, which then sees the
    // flag set. The rate is stored beforehand because the clients are given it.
    const std::lock_guard<std::mutex> sl (clientLock);
    deviceRunning = true;

    for (auto* c : clients)
        c->deviceAboutToStart (getSampleRate(), getBlockSize());
}

void DeviceManager::audioDeviceStopped()
{
    const std::lock_guard<std::mutex> sl (clientLock);
    // Clients added from now on are not prepared until the next start, when the whole list is
    // told.
    deviceRunning = false;

    for (auto* c : clients)
        c->deviceStopped();
}

//==============================================================================
int DeviceManager::getNumInputDevices() const      { return getNumWaveInDevices() + getNumMidiInDevices(); }

InputDevice* DeviceManager::getInputDevice (int index) const
{
    // With two wave inputs, index 1 is the second wave input and index 3 is MIDI input 1. A
    // negative index takes the wave branch and gives null, as does one past the end.
    if (index < getNumWaveInDevices())
        return getWaveInDevice (index);

    return getMidiInDevice (index - getNumWaveInDevices());
}

WaveInputDevice* DeviceManager::getWaveInDevice (int index) const
{
    return juce::isPositiveAndBelow (index, waveInputs.size()) ? waveInputs[(size_t) index].get() : nullptr;
}

MidiInputDevice* DeviceManager::getMidiInDevice (int index) const
{
    return juce::isPositiveAndBelow (index, midiInputs.size()) ? midiInputs[(size_t) index].get() : nullptr;
}

MidiInputDevice* DeviceManager::findMidiInputDeviceForID (const juce::String& id) const
{
    for (auto& d : midiInputs)
        if (d->getDeviceID() == id)
            return d.get();

    return nullptr;
}

int DeviceManager::getNumOutputDevices() const     { return getNumWaveOutDevices() + getNumMidiOutDevices(); }

OutputDevice* DeviceManager::getOutputDeviceAt (int index) const
{
    if (index < getNumWaveOutDevices())
        return getWaveOutDevice (index);

    return getMidiOutDevice (index - getNumWaveOutDevices());
}

OutputDevice* DeviceManager::findOutputDeviceForID (const juce::String& id) const
{
    for (int i = 0; i < getNumOutputDevices(); ++i)
        if (auto* d = getOutputDeviceAt (i); d != nullptr && d->getDeviceID() == id)
            return d;

    return nullptr;
}

OutputDevice* DeviceManager::findOutputDeviceWithName (const juce::String& name) const
{
    // Wave outputs come first in the combined index, so a wave output wins over a MIDI output of
    // the same name.
    for (int i = 0; i < getNumOutputDevices(); ++i)
        if (auto* d = getOutputDeviceAt (i); d != nullptr && d->getName() == name)
            return d;

    return nullptr;
}

WaveOutputDevice* DeviceManager::getWaveOutDevice (int index) const
{
    return juce::isPositiveAndBelow (index, waveOutputs.size()) ? waveOutputs[(size_t) index].get() : nullptr;
}

MidiOutputDevice* DeviceManager::getMidiOutDevice (int index) const
{
    return juce::isPositiveAndBelow (index, midiOutputs.size()) ? midiOutputs[(size_t) index].get() : nullptr;
}

WaveOutputDevice* DeviceManager::getDefaultWaveOutDevice() const
{
    if (auto* d = getWaveOutDevice (defaultWaveOutIndex))
        return d;

    // The stored index may exceed what this device offers: index 3 with two outputs falls back to
    // output 0. The index itself is kept, so it applies again when a device with enough outputs is
    // opened.
    return getWaveOutDevice (0);
}

void DeviceManager::setDefaultWaveOutDevice (int index)
{
    // Compared with the stored index, not with the fallback in use. If 3 is stored and output 0
    // stands in for it, choosing 0 still stores 0.
    if (getWaveOutDevice (index) == nullptr || index == defaultWaveOutIndex)
        return;

    defaultWaveOutIndex = index;
    engine.getPropertyStorage().setProperty (SettingID::defaultWaveDevice, index);
    sendChangeMessage();
}

juce::String DeviceManager::getDefaultAudioOutDeviceName (bool translated) const
{
    if (auto* d = getDefaultWaveOutDevice())
        return d->getName();

    return translated ? TRANS ("(none)") : juce::String ("(none)");
}

MidiOutputDevice* DeviceManager::getDefaultMidiOutDevice() const
{
    // Unlike the wave default there is no fallback to the first device: the initial -1, or an
    // index past the end, gives null.
    return getMidiOutDevice (defaultMidiOutIndex);
}

void DeviceManager::setDefaultMidiOutDevice (int index)
{
    // An index without a device, -1 included, leaves the default as it is.
    if (getMidiOutDevice (index) == nullptr || index == defaultMidiOutIndex)
        return;

    defaultMidiOutIndex = index;
    engine.getPropertyStorage().setProperty (SettingID::defaultMidiOutDevice, index);
    sendChangeMessage();
}

juce::String DeviceManager::getDefaultMidiOutDeviceName (bool translated) const
{
    if (auto* d = getDefaultMidiOutDevice())
        return d->getName();

    return translated ? TRANS ("(none)") : juce::String ("(none)");
}

//==============================================================================
void DeviceManager::loadChannelSettings()
{
    auto& storage = engine.getPropertyStorage();

    // The masks are stored as hexadecimal text, where "f" enables channels 0 to 3. An empty item
    // leaves the constructor's mask, with everything on, in place.
    if (auto enabled = storage.getPropertyItem (SettingID::audiosettings, "inputsEnabled").toString(); enabled.isNotEmpty())
        inEnabled.parseString (enabled, 16);

    if (auto stereo = storage.getPropertyItem (SettingID::audiosettings, "stereoPairs").toString(); stereo.isNotEmpty())
        inStereoPairs.parseString (stereo, 16);

    defaultWaveOutIndex = (int) storage.getProperty (SettingID::defaultWaveDevice, 0);
    defaultMidiOutIndex = (int) storage.getProperty (SettingID::defaultMidiOutDevice, -1);
}

void DeviceManager::saveChannelSettings()
{
    auto& storage = engine.getPropertyStorage();
    storage.setPropertyItem (SettingID::audiosettings, "inputsEnabled", inEnabled.toString (16));
    storage.setPropertyItem (SettingID::audiosettings, "stereoPairs", inStereoPairs.toString (16));
}

void DeviceManager::setWaveInChannelsEnabled (const std::vector<int>& channels, bool enabled)
{
    // Channels outside the mask's range are skipped while the others in the same call still apply.
    for (auto c : channels)
        if (juce::isPositiveAndBelow (c, device_manager_detail::maxInputChannels))
            inEnabled.setBit (c, enabled);

    saveChannelSettings();
    rebuildWaveDeviceLists();
    sendChangeMessage();
}

void DeviceManager::setDeviceInChannelStereo (int channel, bool isStereoPair)
{
    // Both channels of a pair address the same bit: 4 and 5 both give pair 2. A request that
    // changes nothing returns before the lists are rebuilt or a message is sent.
    if (! juce::isPositiveAndBelow (channel, device_manager_detail::maxInputChannels)
         || inStereoPairs[channel / 2] == isStereoPair)
        return;

    inStereoPairs.setBit (channel / 2, isStereoPair);
    saveChannelSettings();
    // Splitting pair 1, for example, retires the input on {2, 3} and makes one on {2} and one on
    // {3}, provided both channels are active.
    rebuildWaveDeviceLists();
    sendChangeMessage();
}

void DeviceManager::rebuildWaveDeviceLists()
{
    using namespace device_manager_detail;
    auto* device = getCurrentAudioDevice();
    juce::BigInteger activeIns, activeOuts;
    juce::StringArray inNames, outNames;

    // Without an open device the masks stay empty, so both lists end up empty and their devices
    // are retired.
    if (device != nullptr && device->isOpen())
    {
        activeIns = device->getActiveInputChannels();
        activeOuts = device->getActiveOutputChannels();
        inNames = device->getInputChannelNames();
        outNames = device->getOutputChannelNames();
    }

    // Inputs follow the stereo mask, while outputs are paired whenever both channels are active.
    const auto ins = groupChannels (activeIns, inNames, [this] (int left) { return inStereoPairs[left / 2]; });
    const auto outs = groupChannels (activeOuts, outNames, [] (int) { return true; });

    reconcile (waveInputs, retiredInputs, ins, [this] (const ChannelGroup& g)
    {
        return std::make_unique<WaveInputDevice> (*this, g.name, g.channels);
    });

    reconcile (waveOutputs, retiredOutputs, outs, [this] (const ChannelGroup& g)
    {
        return std::make_unique<WaveOutputDevice> (*this, g.name, g.channels);
    });

    for (auto& d : waveInputs)
    {
        bool on = false;

        // One enabled channel is enough to switch a pair on. An input whose channels are all
        // disabled stays listed but is off. Reused devices go through this too, since the mask may
        // have changed.
        for (auto c : d->getChannels())
            on = on || inEnabled[c];

        // The qualified name calls the base class version directly, bypassing virtual dispatch.
        d->InputDevice::setEnabled (on);
    }
}

//==============================================================================
void DeviceManager::rescanMidiDeviceList()
{
    bool changed = false;

    // Physical ports first, in the system's order; virtual devices keep their place after them.
    auto rescan = [&] (auto& list, auto& retired, const juce::Array<juce::MidiDeviceInfo>& available, auto isVirtual, auto make)
    {
        using Ptr = typename std::decay_t<decltype (list)>::value_type;
        std::vector<Ptr> next, virtuals;

        for (auto& info : available)
        {
            auto found = std::find_if (list.begin(), list.end(), [&] (auto& d)
            {
                // Entries already moved to next are null. Virtual devices are left out, so a
                // system port cannot claim one that has the same id.
                return d != nullptr && ! isVirtual (*d) && d->getDeviceID() == info.identifier;
            });

            if (found != list.end())
            {
                next.push_back (std::move (*found));
            }
            else
            {
                next.push_back (make (info));
                changed = true;
            }
        }

        for (auto& d : list)
        {
            if (d == nullptr)
                continue;

            if (isVirtual (*d))
            {
                virtuals.push_back (std::move (d));
            }
            else
            {
                // Turned off first because the retired object lives on and may still be held
                // elsewhere.
                d->setEnabled (false);
                retired.push_back (std::move (d));
                changed = true;
            }
        }

        // With ports A and B and virtual device V, losing A and gaining C gives B, C, V when the
        // system lists B before C. B and V keep their objects.
        for (auto& v : virtuals)
            next.push_back (std::move (v));

        list = std::move (next);
    };

    rescan (midiInputs, retiredInputs, juce::MidiInput::getAvailableDevices(),
            [] (const MidiInputDevice& d) { return d.getDeviceType() == InputDevice::virtualMidiDevice; },
            [this] (const juce::MidiDeviceInfo& info) { return std::make_unique<MidiInputDevice> (*this, info); });

    rescan (midiOutputs, retiredOutputs, juce::MidiOutput::getAvailableDevices(),
            [] (const MidiOutputDevice& d) { return d.isVirtual(); },
            [this] (const juce::MidiDeviceInfo& info) { return std::make_unique<MidiOutputDevice> (*this, info); });

    // One message covers inputs and outputs. A mere change in the order of the ports does not
    // count as a change.
    if (changed)
        sendChangeMessage();
}

MidiInputDevice& DeviceManager::createVirtualMidiDevice (const juce::String& name)
{
    // Only virtual devices are compared, so a system port of the same name does not stop a new one
    // from being made.
    for (auto& d : midiInputs)
        if (d->getDeviceType() == InputDevice::virtualMidiDevice && d->getName() == name)
            return *d;

    // The list owns the device through a pointer, so the returned reference stays valid when the
    // vector grows or is reordered.
    midiInputs.push_back (std::make_unique<MidiInputDevice> (*this, name));
    sendChangeMessage();
    return *midiInputs.back();
}

MidiOutputDevice& DeviceManager::createVirtualMidiOutputDevice (const juce::String& name)
{
    for (auto& d : midiOutputs)
        if (d->isVirtual() && d->getName() == name)
            return *d;

    midiOutputs.push_back (std::make_unique<MidiOutputDevice> (*this, name));
    sendChangeMessage();
    return *midiOutputs.back();
}

void DeviceManager::deleteVirtualMidiDevice (MidiInputDevice& device)
{
    auto found = std::find_if (midiInputs.begin(), midiInputs.end(), [&] (auto& d) { return d.get() == &device; });

    // A device that is not in the list, or is a system port, is left alone.
    if (found == midiInputs.end() || device.getDeviceType() != InputDevice::virtualMidiDevice)
        return;

    device.setEnabled (false);
    // Ownership moves out before the slot is erased; erasing first would destroy a device that
    // others may still refer to.
    retiredInputs.push_back (std::move (*found));
    midiInputs.erase (found);
    sendChangeMessage();
}

} // namespace tracktion::engine
