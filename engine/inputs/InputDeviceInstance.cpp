/*
 * Connects one input device to its targets in one edit and carries live MIDI to them. The state
 * tree is the source: its children become Destination objects, and from these updateLiveRouting
 * builds a fixed snapshot for the MIDI thread. The snapshot is never altered once published; a
 * change builds a new one, swaps it in atomically and waits for readers before the old one is
 * freed. Changes to the tree arrive through the listener callbacks, which refresh the destinations
 * first and only then, where the graph is affected and no recording runs, restart playback.
 */
#include "InputDeviceInstance.h"
#include "EditInputDevices.h"
#include "../devices/MidiInputDevice.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Identifiers.h"
#include "../model/launcher/ClipSlotList.h"

#include "../playback/TransportControl.h"
#include "../recording/RecordingClock.h"

#include <algorithm>
#include <thread>

namespace tracktion::engine
{

namespace input_instance_detail
{
    // Modes are stored as plain integers, and the code below takes any value from 0 up as a
    // destination's own mode and monitorOn as the highest; a new mode has to fit that order.
    constexpr int monitorOff = (int) InputDevice::MonitorMode::off;
    constexpr int monitorAutomatic = (int) InputDevice::MonitorMode::automatic;
    constexpr int monitorOn = (int) InputDevice::MonitorMode::on;
    constexpr int followDevice = -1;

    /** Stored modes outside -1 … 2 are not modes at all: the destination is passed over. */
    static bool isUsableMode (int storedMode) noexcept
    {
        return storedMode >= followDevice && storedMode <= monitorOn;
    }

    // The same clock stands in for a message that carries no time stamp, so this must stay on the
    // time base of incoming MIDI stamps: a counter of 2500 ms is 2.5.
    static double nowSeconds() noexcept
    {
        return juce::Time::getMillisecondCounterHiRes() * 0.001;
    }

    // juce::MidiMessage copies messages up to this size without allocating.
    constexpr int maxShortMessageSize = (int) sizeof (void*);
}

//==============================================================================
/** What the MIDI thread reads: the play-through decision per target track, reduced to
    what can change without the tree changing (the device's own monitor mode), and the
    recording queues of the armed targets. Made and freed on the message thread; the
    references keep tracks and queues alive while the MIDI thread may still use them. */
struct InputDeviceInstance::LiveRouting
{
    struct Route
    {
        AudioTrack* track;
        int mode;          // 0 … 2, or -1: the device's mode at the time of the message
        // Whether any destination of the track was armed when the snapshot was built; arming
        // publishes a new snapshot.
        bool armed;

        // With mode -1 and a device set to automatic (1), m becomes 1 and the result is armed;
        // with mode 0 the device's setting has no say.
        bool playsThrough (int deviceMode) const noexcept
        {
            const int m = mode >= 0 ? mode : deviceMode;
            return m == input_instance_detail::monitorOn || (m == input_instance_detail::monitorAutomatic && armed);
        }
    };

    // The MIDI thread uses the bare pointers in the first two lists and never touches a reference
    // count. Each pointer must have its owner in the held lists, or it could dangle while the
    // snapshot is in use.
    std::vector<Route> routes;
    std::vector<RecordingNotesQueue*> queues;
    std::vector<Track::Ptr> heldTracks;
    std::vector<std::shared_ptr<RecordingNotesQueue>> heldQueues;
};

// Ties the registration with the device to the object's lifetime. Messages may arrive as soon as
// addConsumer has run, so the instance makes this last; its destructor counts on none arriving
// after removeConsumer returns.
struct InputDeviceInstance::MidiConsumer : public MidiInputDevice::Consumer
{
    MidiConsumer (InputDeviceInstance& i, MidiInputDevice& d) : instance (i), device (d)
    {
        device.addConsumer (this);
    }

    ~MidiConsumer() override
    {
        device.removeConsumer (this);
    }

    void handleIncomingMidiMessage (const juce::MidiMessage& m) override
    {
        instance.handleIncomingMidiMessage (m);
    }

    InputDeviceInstance& instance;
    MidiInputDevice& device;
};

//==============================================================================
InputDeviceInstance::Destination::Destination (InputDeviceInstance& i, juce::ValueTree v)
    : input (i), state (std::move (v))
{
    // Bound without an undo manager, so writing through these members is not undoable. A missing
    // property reads as lane 0, not armed and following the device.
    targetIndex.referTo (state, IDs::targetIndex, nullptr, 0);
    recordEnabled.referTo (state, IDs::armed, nullptr, false);
    // The workstation's own mode, bound after the destination's other members.
    quorvelMonitorMode.referTo (state, quorvelMonitorModeID(), nullptr, input_instance_detail::followDevice);
}

EditItemID InputDeviceInstance::Destination::getTargetID() const
{
    return EditItemID::fromProperty (state, IDs::targetID);
}

AudioTrack* InputDeviceInstance::Destination::getTargetTrack() const
{
    auto* t = dynamic_cast<AudioTrack*> (input.edit.findTrackForID (getTargetID()));
    // A track object can still be found after its tree has left the edit; it counts as missing
    // here, so the next routing update lets it go.
    return t != nullptr && t->state.isAChildOf (input.edit.state) ? t : nullptr;
}

AudioTrack* InputDeviceInstance::Destination::getOwnerTrack() const
{
    if (auto* t = getTargetTrack())
        return t;
    if (auto* slot = findClipSlotForID (input.edit, getTargetID()))
        return &slot->track;
    return nullptr;
}

//==============================================================================
InputDeviceInstance::InputDeviceInstance (InputDevice& d, Edit& e, const juce::ValueTree& v)
    : owner (d), edit (e), state (v),
      retrospectiveMidi (d.isMidi() ? RetrospectiveMidi::defaultCapacity : 2)
{
    // Without a playback clock, edit time starts at 0 when the instance is made: a message 3
    // seconds later is stamped 3.0. The offset and destinations are set up before any listener or
    // MIDI consumer can call in.
    editTimeOffset = -input_instance_detail::nowSeconds();
    rebuildDestinations();
    state.addListener (this);
    owner.addListener (this);

    if (auto* midi = dynamic_cast<MidiInputDevice*> (&owner))
        midiConsumer = std::make_unique<MidiConsumer> (*this, *midi);
}

// The order matters: the MIDI source stops first, then the listeners, and the routing is freed
// last. The atomic holds a bare pointer, so without the final exchange the last snapshot would
// leak. The device is called here through a reference and must outlive its instance.
InputDeviceInstance::~InputDeviceInstance()
{
    // Once the device has let go, nothing reads the routing any more.
    midiConsumer.reset();
    owner.removeListener (this);
    state.removeListener (this);
    publishLiveRouting (nullptr);
}

bool InputDeviceInstance::isMidi() const noexcept
{
    return owner.isMidi();
}

const juce::Identifier& InputDeviceInstance::quorvelMonitorModeID()
{
    static const juce::Identifier id ("quorvelMonitorMode");
    return id;
}

//==============================================================================
juce::Array<InputDeviceInstance::Destination*> InputDeviceInstance::getDestinations() const
{
    return { destinations.begin(), destinations.size() };
}

// A tree may hold several destinations for one target; this gives the first, while removing and
// arming act on all of them.
InputDeviceInstance::Destination* InputDeviceInstance::getDestination (EditItemID targetID) const
{
    for (auto* d : destinations)
        if (d->getTargetID() == targetID)
            return d;
    return nullptr;
}

juce::Array<EditItemID> InputDeviceInstance::getTargets() const
{
    juce::Array<EditItemID> ids;
    for (auto* d : destinations)
        ids.addIfNotAlreadyThere (d->getTargetID());
    return ids;
}

juce::Array<AudioTrack*> InputDeviceInstance::getTargetTracks() const
{
    juce::Array<AudioTrack*> tracks;
    for (auto* d : destinations)
        if (auto* t = d->getOwnerTrack())
            tracks.addIfNotAlreadyThere (t);
    return tracks;
}

juce::Result InputDeviceInstance::setTarget (EditItemID targetID, bool moveToTrack, juce::UndoManager* um, int index)
{
    // Both checks come before any change, so a call that fails leaves the present targets as they
    // were.
    auto* track = edit.findTrackForID (targetID);
    if (track != nullptr && ! track->isAudioTrack())
        return juce::Result::fail ("only audio tracks and clip slots can take an input");
    if (track == nullptr && findClipSlotForID (edit, targetID) == nullptr)
        return juce::Result::fail ("no track or clip slot with that id in the edit");

    // getTargets returns a copy of the ids, so the destinations can be rebuilt after each removal
    // without upsetting the loop.
    if (moveToTrack)
        for (auto other : getTargets())
            if (other != targetID)
                removeTarget (other, um);

    if (auto* existing = getDestination (targetID))
    {
        // Only the lane changes; the armed flag and monitor mode stay. A lane change alone
        // triggers no rebuild in valueTreePropertyChanged.
        existing->state.setProperty (IDs::targetIndex, index, um);
        return juce::Result::ok();
    }

    // The instance's tree joins the edit with its first target, so an edit that only
    // looked at its inputs has not changed.
    if (! state.getParent().isValid())
        edit.getEditInputDevices().getState().appendChild (state, nullptr);

    // Filled in while detached and then attached in one undoable step, so listeners see a complete
    // destination and undo removes it whole.
    juce::ValueTree dest (IDs::INPUTDEVICEDESTINATION);
    targetID.setProperty (dest, IDs::targetID, nullptr);
    dest.setProperty (IDs::targetIndex, index, nullptr);
    dest.setProperty (IDs::armed, false, nullptr);
    state.appendChild (dest, um);
    return juce::Result::ok();
}

juce::Result InputDeviceInstance::removeTarget (EditItemID targetID, juce::UndoManager* um)
{
    bool removed = false;
    // Goes on after the first match because a target may appear more than once; counting down
    // keeps the remaining indices right.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto c = state.getChild (i);
        if (c.hasType (IDs::INPUTDEVICEDESTINATION) && EditItemID::fromProperty (c, IDs::targetID) == targetID)
        {
            state.removeChild (i, um);
            removed = true;
        }
    }

    return removed ? juce::Result::ok() : juce::Result::fail ("not a target of this input");
}

void InputDeviceInstance::removeAllTargets (juce::UndoManager* um)
{
    for (auto id : getTargets())
        removeTarget (id, um);
}

//==============================================================================
bool InputDeviceInstance::isRecordingEnabled (EditItemID targetID) const
{
    for (auto* d : destinations)
        if (d->getTargetID() == targetID && d->recordEnabled.get())
            return true;
    return false;
}

void InputDeviceInstance::setRecordingEnabled (EditItemID targetID, bool shouldRecord)
{
    // Loops over a copy because each assignment can call back into rebuildDestinations, which
    // replaces the array. The objects survive that, since their trees are still children of the
    // state.
    for (auto* d : getDestinations())
        if (d->getTargetID() == targetID)
            d->recordEnabled = shouldRecord;
}

// Tells whether any target is armed, not whether the transport is recording; isRecording answers
// that for one target.
bool InputDeviceInstance::isRecordingActive() const
{
    for (auto* d : destinations)
        if (d->recordEnabled.get())
            return true;
    return false;
}

bool InputDeviceInstance::isLivePlayEnabled (const Track& track) const
{
    using namespace input_instance_detail;

    if (! track.isAudioTrack())
        return false;

    for (auto* d : destinations)
    {
        if (d->getTargetID() != track.itemID)
            continue;

        // An unusable value passes the decision on. If a track's first destination stores 7 and
        // its second -1, the first is skipped and the second takes the device's mode; were that
        // automatic, the answer would be whether the track is armed.
        const int stored = d->quorvelMonitorMode.get();
        if (! isUsableMode (stored))
            continue;

        const int mode = stored >= 0 ? stored : (int) owner.getMonitorMode();
        if (mode == monitorOff)
            return false;
        if (mode == monitorOn)
            return true;
        // Asks about all of the track's destinations, so one can be heard because another is
        // armed.
        if (mode == monitorAutomatic)
            return isRecordingEnabled (track.itemID);
    }

    return false;
}

//==============================================================================
std::shared_ptr<RecordingNotesQueue> InputDeviceInstance::getRecordingNotes (EditItemID targetID) const
{
    // Skips destinations without a queue, as an unarmed one may come before an armed one with the
    // same target.
    for (auto* d : destinations)
        if (d->getTargetID() == targetID && d->recordingNotes != nullptr)
            return d->recordingNotes;
    return {};
}

TimePosition InputDeviceInstance::getPunchInTime (EditItemID targetID) const
{
    if (auto* d = getDestination (targetID))
        return d->punchInTime;
    return {};
}

bool InputDeviceInstance::isRecording (EditItemID targetID) const
{
    for (auto* d : destinations)
        if (d->getTargetID() == targetID && d->recordingNow)
            return true;
    return false;
}

juce::File InputDeviceInstance::getRecordingFile (EditItemID targetID) const
{
    for (auto* d : destinations)
        if (d->getTargetID() == targetID && d->recordingNow)
            return d->recordingFile;
    return {};
}

void InputDeviceInstance::recordingStarted (TimePosition punchIn)
{
    // With a punch-in at 10 s while the system clock reads 100 s, the offset is -90, and a message
    // at 102.5 s is stamped 12.5. Set before the new queues go live, so their messages don't get
    // the previous offset.
    editTimeOffset = punchIn.inSeconds() - input_instance_detail::nowSeconds();
    renewRecordingQueues (punchIn);
}

void InputDeviceInstance::recordingStopped()
{
    // Armed MIDI destinations get empty queues and a punch-in of zero. Code that still needs the
    // recorded notes or their start must fetch both before this call.
    renewRecordingQueues ({});
}

void InputDeviceInstance::renewRecordingQueues (TimePosition punchIn)
{
    for (auto* d : destinations)
    {
        // Audio inputs and unarmed targets keep what they have; only armed MIDI targets use
        // queues.
        if (isMidi() && d->recordEnabled.get())
        {
            d->recordingNotes = std::make_shared<RecordingNotesQueue>();
            d->punchInTime = punchIn;
        }
    }

    // Until this publishes the new queues, the MIDI thread goes on filling the old ones, which the
    // current snapshot keeps alive.
    updateLiveRouting();
}

//==============================================================================
void InputDeviceInstance::handleIncomingMidiMessage (const juce::MidiMessage& m) noexcept
{
    using namespace input_instance_detail;

    // Long messages (system exclusive) would allocate when copied; they are not played live.
    if (m.getRawDataSize() > maxShortMessageSize)
        return;

    // Must come before the routing is loaded. If the pointer were read first, publishLiveRouting
    // could see a count of zero and free the snapshot between the two steps.
    liveReaders.fetch_add (1);

    if (auto* clock = recordingClock.load())
    {
        double heardAt = 0;
        const double wall = nowSeconds();
        // Kept whatever the monitor mode or arming, but only when the clock can give a time for
        // it. A message without a stamp is taken as arriving now.
        if (clock->heardAt (m.getTimeStamp() > 0 ? m.getTimeStamp() : wall, heardAt))
            retrospectiveMidi.push (m, heardAt, wall);
    }

    if (auto* routing = liveRouting.load())
    {
        // Read once, so all routes judge this message by the same device mode.
        const int deviceMode = (int) owner.getMonitorMode();

        for (auto& r : routing->routes)
            if (r.playsThrough (deviceMode))
                r.track->injectLiveMidiMessage (m);

        if (! routing->queues.empty())
        {
            // The caller's message is const, so the edit time goes on a copy; the size check above
            // keeps that copy free of allocation. All queues receive the same time.
            auto stamped = m;
            double editSeconds = 0;
            auto* clock = recordingClock.load();
            if (clock == nullptr || ! clock->stamp (m.getTimeStamp(), editSeconds))
                editSeconds = nowSeconds() + editTimeOffset.load();
            stamped.setTimeStamp (editSeconds);
            for (auto* q : routing->queues)
                q->push (stamped);
        }
    }

    // Each path past the increment has to reach this line. An early return in between would leave
    // the count above zero and the message thread waiting forever in publishLiveRouting.
    liveReaders.fetch_sub (1);
}

juce::Array<AudioTrack*> InputDeviceInstance::getLivePlayTracks() const
{
    juce::Array<AudioTrack*> tracks;
    const int deviceMode = (int) owner.getMonitorMode();

    // No reader count is needed here: snapshots are replaced on the message thread, which is also
    // the one that calls this.
    if (auto* routing = liveRouting.load())
        for (auto& r : routing->routes)
            if (r.playsThrough (deviceMode))
                tracks.add (r.track);

    return tracks;
}

// Builds a whole new snapshot for any change. An audio input publishes an empty one, as its sound
// goes through the graph instead.
void InputDeviceInstance::updateLiveRouting()
{
    using namespace input_instance_detail;

    auto routing = std::make_unique<LiveRouting>();

    if (isMidi())
    {
        for (auto* d : destinations)
        {
            // Clip slot targets yield no track and so get no live route; a track with several
            // destinations is handled once, or its messages would sound twice.
            auto* track = d->getTargetTrack();
            if (track == nullptr || std::any_of (routing->heldTracks.begin(), routing->heldTracks.end(),
                                                 [track] (auto& t) { return t.get() == track; }))
                continue;

            // The same walk as isLivePlayEnabled, leaving the device's mode to be read
            // when a message arrives: the first usable destination of the track decides.
            routing->heldTracks.push_back (track);
            for (auto* e : destinations)
            {
                if (e->getTargetID() != track->itemID || ! isUsableMode (e->quorvelMonitorMode.get()))
                    continue;
                // A stored -1 goes in unresolved, which is why a change of the device's mode needs
                // no new snapshot for MIDI.
                routing->routes.push_back ({ track, e->quorvelMonitorMode.get(), isRecordingEnabled (track->itemID) });
                break;
            }
        }

        // Covers clip slot targets too: they record MIDI even though they have no live route.
        for (auto* d : destinations)
        {
            if (d->recordingNotes != nullptr)
            {
                routing->queues.push_back (d->recordingNotes.get());
                routing->heldQueues.push_back (d->recordingNotes);
            }
        }
    }

    publishLiveRouting (std::move (routing));
}

// After the exchange new messages see the next snapshot, so once the count reaches zero nobody
// holds the previous one, and it is deleted on return. Never call this from within
// handleIncomingMidiMessage: it would wait for its own reader count.
void InputDeviceInstance::publishLiveRouting (std::unique_ptr<LiveRouting> next)
{
    std::unique_ptr<LiveRouting> previous (liveRouting.exchange (next.release()));

    // A message being played may still use the previous routing: wait for it (a few
    // microseconds at most) before letting its tracks and queues go.
    while (liveReaders.load() != 0)
        std::this_thread::yield();
}

//==============================================================================
bool InputDeviceInstance::isDestinationState (const juce::ValueTree& v) const
{
    // Listeners on the state also hear of the state's own properties and of deeper nodes; only its
    // direct destination children matter.
    return v.hasType (IDs::INPUTDEVICEDESTINATION) && v.getParent() == state;
}

void InputDeviceInstance::rebuildDestinations()
{
    juce::OwnedArray<Destination> next;

    // Follows the tree's order, which getDestination and the monitor mode rules depend on.
    for (const auto& c : state)
    {
        if (! c.hasType (IDs::INPUTDEVICEDESTINATION))
            continue;

        // Destinations that stay keep their objects, and with them their queues.
        int found = -1;
        // Comparing value trees asks whether they are the same node, not whether their contents
        // are equal, so two identical destinations stay distinct.
        for (int i = 0; i < destinations.size() && found < 0; ++i)
            if (destinations.getUnchecked (i)->state == c)
                found = i;

        next.add (found >= 0 ? destinations.removeAndReturn (found) : new Destination (*this, c));
    }

    // From here next holds the dropped destinations, and they live until the method returns.
    destinations.swapWith (next);

    // An armed MIDI destination keeps the queue it has, so changing one target does not interrupt
    // the notes of another. Disarming only lets go of this reference; others who hold the queue
    // keep it.
    for (auto* d : destinations)
    {
        if (! (isMidi() && d->recordEnabled.get()))
            d->recordingNotes.reset();
        else if (d->recordingNotes == nullptr)
            d->recordingNotes = std::make_shared<RecordingNotesQueue>();
    }

    // The routing of the destinations just dropped goes before they do.
    updateLiveRouting();
}

bool InputDeviceInstance::isPlaybackRestartAllowed() const
{
    return ! edit.getTransport().isRecording();
}

// Clip slot targets are left out, as monitoring is decided for tracks only.
bool InputDeviceInstance::followsDeviceMode() const
{
    for (auto* d : destinations)
        if (d->quorvelMonitorMode.get() == input_instance_detail::followDevice && d->getTargetTrack() != nullptr)
            return true;
    return false;
}

void InputDeviceInstance::monitorModeChanged (InputDevice&)
{
    // MIDI reads the device's mode as each message arrives; audio inputs are wired into the
    // graph as it is built, so the tracks that follow the device need a new one.
    if (! isMidi() && followsDeviceMode() && isPlaybackRestartAllowed())
        edit.restartPlayback();
}

void InputDeviceInstance::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& prop)
{
    if (! isDestinationState (v))
        return;

    if (prop == quorvelMonitorModeID())
    {
        // A cached value listens to the tree by itself and may be told of the change after this
        // object; without the refresh, the routing could be built from the old mode.
        for (auto* d : destinations)
            d->quorvelMonitorMode.forceUpdateOfCachedValue();
        updateLiveRouting();

        // The graph decides play-through when it is built; a recording is not cut short.
        if (isPlaybackRestartAllowed())
            edit.restartPlayback();
    }
    else if (prop == IDs::targetID || prop == IDs::armed)
    {
        // Refreshed for the same reason before the rebuild, which creates or drops queues by this
        // flag. Target ids are read straight from the tree and need no refresh.
        for (auto* d : destinations)
            d->recordEnabled.forceUpdateOfCachedValue();
        rebuildDestinations();

        // Audio inputs are nodes of the graph; MIDI reaches the tracks without it.
        if (! isMidi() && isPlaybackRestartAllowed())
            edit.restartPlayback();
    }
}

void InputDeviceInstance::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == state)
    {
        // The destinations are renewed before the restart, so the new graph is built from the
        // current targets.
        rebuildDestinations();
        if (! isMidi() && isPlaybackRestartAllowed())
            edit.restartPlayback();
    }
}

void InputDeviceInstance::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    // The added-child handler looks only at the parent, so passing it twice is enough to share the
    // same steps.
    valueTreeChildAdded (parent, parent);
}

void InputDeviceInstance::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // The order decides which destination of a track speaks for it.
    if (parent == state)
        rebuildDestinations();
}

// The state now refers to another tree, so no old destination matches a child and all of them are
// made anew, with fresh queues where armed.
void InputDeviceInstance::valueTreeRedirected (juce::ValueTree&)
{
    rebuildDestinations();
}

} // namespace tracktion::engine
