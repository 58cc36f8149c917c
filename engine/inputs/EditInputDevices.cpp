/*
 * Keeps one instance for each of the engine's input devices in an edit and answers which of them
 * feed, arm or sound through a track. Queries about tracks go through getAllInputs, which first
 * matches the list to the device manager, so an answer does not wait for a change message. The
 * routing itself lives in the edit's tree: the instances read it, and deleting tracks changes the
 * tree directly. A device change also restarts playback when the channels or enabled states of the
 * wave inputs differ from those last seen.
 */
#include "EditInputDevices.h"
#include "../devices/DeviceManager.h"
#include "../devices/InputDevice.h"
#include "../devices/WaveInputDevice.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Identifiers.h"
#include "../model/launcher/ClipSlotList.h"
#include "../playback/TransportControl.h"

#include <set>

namespace tracktion::engine
{

// The pointer is set only after the constructor has returned, so nothing run from that constructor
// may call this method: it would still find null and begin a second object.
EditInputDevices& Edit::getEditInputDevices()
{
    // Made on first use so that edits which never meet a device pay nothing for it.
    if (editInputDevices == nullptr)
        editInputDevices = std::make_shared<EditInputDevices> (*this);

    return *editInputDevices;
}

//==============================================================================
EditInputDevices::EditInputDevices (Edit& e) : edit (e)
{
    // A listener on the edit's root also hears changes deep in the tree, so tracksChanged learns
    // of nested tracks too.
    edit.state.addListener (this);
    updateInstances();
}

EditInputDevices::~EditInputDevices()
{
    if (listeningToDevices)
        edit.engine.getDeviceManager().removeChangeListener (this);
    edit.state.removeListener (this);
    // Done in the body while recordingClock, which the instances point to, still exists.
    instances.clear();
}

void EditInputDevices::updateInstances()
{
    // Only an edit being worked on hears its inputs; one that is rendered or examined has none.
    if (edit.getEditRole() != Edit::EditRole::forEditing)
        return;

    auto& dm = edit.engine.getDeviceManager();
    if (! listeningToDevices)
    {
        dm.addChangeListener (this);
        listeningToDevices = true;
        // The starting point for changeListenerCallback; compared with an empty layout, the first
        // device message would restart playback for nothing.
        waveInputLayout = getWaveInputLayout();
    }

    juce::OwnedArray<InputDeviceInstance> next;
    for (int i = 0; i < dm.getNumInputDevices(); ++i)
    {
        auto* device = dm.getInputDevice (i);
        if (device == nullptr)
            continue;

        // Instances are matched by the device's address, not its name or id, so a device object
        // that was made anew gets a new instance.
        int found = -1;
        for (int j = 0; j < instances.size() && found < 0; ++j)
            if (&instances.getUnchecked (j)->owner == device)
                found = j;

        // With instances for A and B and an engine that now lists B and C, B's object moves over
        // with its queues, C gets a new one, and A stays behind to be deleted when next goes out
        // of scope.
        next.add (found >= 0 ? instances.removeAndReturn (found)
                             : new InputDeviceInstance (*device, edit, getInstanceStateForDevice (*device)));
    }

    // An instance can receive MIDI from its construction on; until it has the clock, it stamps by
    // its own offset and keeps nothing for retrospective use.
    for (auto* i : next)
        i->setRecordingClock (&recordingClock);

    // What is left belongs to devices that went away.
    instances.swapWith (next);
}

juce::Array<InputDeviceInstance*> EditInputDevices::getAllInputs()
{
    // The pointers handed out stay owned here: a later update deletes the instance of a device
    // that has gone, so don't store them across calls.
    updateInstances();
    return { instances.begin(), instances.size() };
}

InputDeviceInstance* EditInputDevices::getInstanceForDevice (const InputDevice& device)
{
    for (auto* i : getAllInputs())
        if (&i->owner == &device)
            return i;
    return nullptr;
}

// Compares track ids only, so an input aimed at one of the track's clip slots is not found.
InputDeviceInstance* EditInputDevices::getInputInstance (const AudioTrack& track, int index)
{
    for (auto* i : getAllInputs())
        for (auto* d : i->getDestinations())
            if (d->getTargetID() == track.itemID && d->targetIndex.get() == index)
                return i;
    return nullptr;
}

juce::Array<InputDeviceInstance*> EditInputDevices::getDevicesForTargetTrack (const AudioTrack& track)
{
    juce::Array<InputDeviceInstance*> result;
    for (auto* i : getAllInputs())
        if (i->hasTarget (track.itemID))
            result.add (i);
    return result;
}

bool EditInputDevices::isTrackArmed (const AudioTrack& track)
{
    for (auto* i : getAllInputs())
        if (i->isRecordingEnabled (track.itemID))
            return true;
    return false;
}

// Channels are joined without removing repeats: inputs on {0, 1} and {2} give {0, 1, 2}, and two
// inputs sharing channel 0 list it twice.
std::vector<int> EditInputDevices::getLiveInputChannels (const AudioTrack& track)
{
    std::vector<int> channels;
    for (auto* wave : getLiveWaveInputs (track))
        channels.insert (channels.end(), wave->getChannels().begin(), wave->getChannels().end());
    return channels;
}

juce::Array<WaveInputDevice*> EditInputDevices::getLiveWaveInputs (const AudioTrack& track)
{
    juce::Array<WaveInputDevice*> waves;
    for (auto* i : getAllInputs())
        if (auto* wave = dynamic_cast<WaveInputDevice*> (&i->owner); wave != nullptr && wave->isEnabled() && i->isLivePlayEnabled (track))
            waves.add (wave);
    return waves;
}

void EditInputDevices::recordingStarted (TimePosition punchIn)
{
    for (auto* i : getAllInputs())
        i->recordingStarted (punchIn);
}

void EditInputDevices::recordingStopped()
{
    for (auto* i : getAllInputs())
        i->recordingStopped();
}

//==============================================================================
juce::ValueTree EditInputDevices::getState()
{
    // Appended without the undo manager, so undoing an edit step never takes the container away.
    auto v = edit.state.getChildWithName (IDs::INPUTDEVICES);
    if (! v.isValid())
    {
        v = juce::ValueTree (IDs::INPUTDEVICES);
        edit.state.appendChild (v, nullptr);
    }
    return v;
}

juce::ValueTree EditInputDevices::getInstanceStateForDevice (const InputDevice& device)
{
    // Matched by the device's lasting id; a tree written without one by its name.
    const auto devices = edit.state.getChildWithName (IDs::INPUTDEVICES);
    // The ids of all trees are tried before any name, so a tree that merely shares the name cannot
    // win over the right one further down.
    for (const auto& c : devices)
        if (c.hasType (IDs::INPUTDEVICE) && c[IDs::deviceID].toString() == device.getDeviceID())
            return c;

    // A tree that carries another device's id is left alone even if the names are equal.
    for (const auto& c : devices)
        if (c.hasType (IDs::INPUTDEVICE) && ! c.hasProperty (IDs::deviceID) && c[IDs::name].toString() == device.getName())
            return c;

    // Not part of the edit until it gets a target (InputDeviceInstance::setTarget).
    juce::ValueTree v (IDs::INPUTDEVICE);
    // Until this tree is attached, each call makes a separate one, so changes to a second copy
    // don't reach the instance that holds the first.
    v.setProperty (IDs::deviceID, device.getDeviceID(), nullptr);
    v.setProperty (IDs::name, device.getName(), nullptr);
    return v;
}

// Works on the tree rather than the instances, so targets of devices that are not present now are
// dropped as well. Only the tracks passed in count: a caller that deletes a folder must list the
// tracks inside it.
void EditInputDevices::removeTargetsOfTracks (const juce::Array<Track*>& tracks, juce::UndoManager* um)
{
    std::set<EditItemID> leaving;
    for (auto* t : tracks)
    {
        leaving.insert (t->itemID);
        if (auto* at = dynamic_cast<AudioTrack*> (t))
            for (auto* slot : at->getClipSlotList().getClipSlots())
                leaving.insert (slot->itemID);
    }

    auto devices = edit.state.getChildWithName (IDs::INPUTDEVICES);
    // Counting down keeps the indices still to be visited valid after a removal.
    for (auto device : devices)
        for (int i = device.getNumChildren(); --i >= 0;)
            if (auto c = device.getChild (i); c.hasType (IDs::INPUTDEVICEDESTINATION)
                                               && leaving.contains (EditItemID::fromProperty (c, IDs::targetID)))
                device.removeChild (i, um);
}

//==============================================================================
void EditInputDevices::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A query may already have updated the instances before this message arrives, so the layout is
    // compared on its own rather than inferred from a changed list.
    updateInstances();

    // The playback graph finds each audio input by its place among the device's open
    // channels: when those change, the graph must be built again to keep hearing them.
    auto layout = getWaveInputLayout();
    if (layout != waveInputLayout)
    {
        // Stored before the restart, so a further message with the same layout does not build the
        // graph again.
        waveInputLayout = std::move (layout);
        if (! edit.getTransport().isRecording())
            edit.restartPlayback();
    }
}

std::vector<int> EditInputDevices::getWaveInputLayout() const
{
    // Each audio input's channels, then whether it is on, then a separator.
    std::vector<int> layout;
    // An enabled input on channels 0 and 1 followed by a disabled one on 2 gives 0, 1, 1, -1, 2,
    // 0, -1. Device order is part of the result, so a mere reordering counts as a change.
    auto& dm = edit.engine.getDeviceManager();
    for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
        if (auto* wave = dm.getWaveInDevice (i))
        {
            layout.insert (layout.end(), wave->getChannels().begin(), wave->getChannels().end());
            layout.push_back (wave->isEnabled() ? 1 : 0);
            layout.push_back (-1);
        }
    return layout;
}

// Walks the existing instances instead of calling getAllInputs, so a tree change never creates or
// deletes instances from within the callback.
void EditInputDevices::tracksChanged (const juce::ValueTree& child)
{
    // Live MIDI holds the tracks it plays into: let a track that left go, take one that came.
    if (Track::isTrackState (child))
        for (auto* i : instances)
            i->updateLiveRouting();
}

void EditInputDevices::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)      { tracksChanged (child); }
void EditInputDevices::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) { tracksChanged (child); }

} // namespace tracktion::engine
