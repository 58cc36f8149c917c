#include "TrackOutput.h"
#include "AudioTrack.h"
#include "Edit.h"
#include "EditTracks.h"
#include "Identifiers.h"

namespace tracktion::engine
{

namespace track_output_detail
{
    static const juce::String trackPrefix = "track:";
}

TrackOutput::TrackOutput (AudioTrack& t) : owner (t) {}
TrackOutput::~TrackOutput() = default;

juce::ValueTree TrackOutput::getDeviceState (bool createIfMissing) const
{
    auto* um = createIfMissing ? &owner.edit.getUndoManager() : nullptr;
    auto outputs = owner.state.getChildWithName (IDs::OUTPUTDEVICES);
    if (! outputs.isValid())
    {
        if (! createIfMissing)
            return {};
        outputs = juce::ValueTree (IDs::OUTPUTDEVICES);
        // Outputs follow the plug-ins and come before the modifiers.
        auto lfos = owner.state.indexOf (owner.state.getChildWithName (IDs::LFOS));
        owner.state.addChild (outputs, lfos, um);
    }

    auto device = outputs.getChildWithName (IDs::DEVICE);
    if (! device.isValid() && createIfMissing)
    {
        device = juce::ValueTree (IDs::DEVICE);
        outputs.appendChild (device, um);
    }
    return device;
}

juce::String TrackOutput::getOutputName() const
{
    auto device = getDeviceState (false);
    auto name = device[IDs::name].toString();
    return name.isEmpty() ? getDefaultAudioOutputName() : name;
}

void TrackOutput::setOutputName (const juce::String& name)
{
    if (getOutputName() == name)
        return;
    getDeviceState (true).setProperty (IDs::name, name, &owner.edit.getUndoManager());
    owner.edit.updateMuteSoloStatuses();
}

juce::String TrackOutput::getDescriptiveOutputName() const
{
    if (auto* t = getDestinationTrack())
        return t->getName();
    return getOutputName();
}

void TrackOutput::setOutputToDefaultDevice (bool isMidi)
{
    setOutputName (isMidi ? getDefaultMidiOutputName() : getDefaultAudioOutputName());
}

void TrackOutput::setOutputToDeviceID (const juce::String& deviceName)
{
    setOutputName (deviceName.isEmpty() ? getDefaultAudioOutputName() : deviceName);
}

void TrackOutput::setOutputToTrack (Track* t)
{
    // A route into itself, or into a track that already feeds this one, would loop.
    if (t == nullptr || t == &owner || (t->isAudioTrack() && static_cast<AudioTrack*> (t)->getOutput().feedsInto (&owner)))
    {
        setOutputToDefaultDevice (false);
        return;
    }
    setOutputName (track_output_detail::trackPrefix + t->itemID.toString());
}

bool TrackOutput::usesDefaultAudioOut() const   { return getOutputName() == getDefaultAudioOutputName(); }
bool TrackOutput::usesDefaultMidiOut() const    { return getOutputName() == getDefaultMidiOutputName(); }

juce::String TrackOutput::getOutputDeviceName() const
{
    auto n = getOutputName();
    return n.startsWith (track_output_detail::trackPrefix) ? juce::String() : n;
}

AudioTrack* TrackOutput::getDestinationTrack() const
{
    // The stored name alone: an output with none goes to the default device, whose name is
    // no track's (and is not made here: the mute and solo statuses ask every track this).
    auto n = getDeviceState (false)[IDs::name].toString();
    if (! n.startsWith (track_output_detail::trackPrefix))
        return nullptr;
    auto id = EditItemID::fromString (n.substring (track_output_detail::trackPrefix.length()));
    auto* t = dynamic_cast<AudioTrack*> (owner.edit.findTrackForID (id));
    return t != &owner ? t : nullptr;
}

bool TrackOutput::feedsInto (const Track* destination) const
{
    if (destination == nullptr)
        return false;

    // Follow the chain of destinations; a chain is at most as long as the track count,
    // which also ends any loop a damaged file might hold.
    auto steps = owner.edit.getTrackList().getAllTracks().size() + 1;
    for (auto* t = getDestinationTrack(); t != nullptr && steps-- > 0; t = t->getOutput().getDestinationTrack())
        if (t == destination)
            return true;
    return false;
}

bool TrackOutput::outputsToDestinationTrack (const AudioTrack& t) const
{
    return getDestinationTrack() == &t;
}

} // namespace tracktion::engine
