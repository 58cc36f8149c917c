/*
 * Answers what a mixer strip needs to know about its channel, from routing and sends to meters,
 * automation and latency, and carries out its mute, solo and arm buttons. The readings keep
 * nothing between calls: they look up the track in the edit, or the chain node in the session's
 * map, by the strip's key. The buttons widen that key to the ganged selection through keyTargets,
 * then skip the channels takesPartInSelection leaves out. Mute and solo changes are batched, and
 * the batch has to end before syncReturnSolo may restart playback. Arming goes through the
 * record.arm command instead, once per channel.
 */
#include "daw/core/ChannelReads.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/app/StoredIds.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/RoutingOps.h"
#include "daw/core/Session.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/MuteSoloBatch.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/model/automation/AutomationCurve.h"

#include <optional>

namespace dawcore::channelreads
{
namespace te = tracktion::engine;

namespace
{
    /** The longest chain of bus outputs followed before a route counts as a loop. */
    constexpr int routeChainLimit = 64;

    /** The letter of the return at `index` among the edit's returns: "A" … "Z", then again. */
    juce::String returnLetterAt (int index)
    {
        // The letters wrap: index 0 gives "A", 25 gives "Z" and 26 gives "A" again. The index must
        // not be negative.
        return juce::String::charToString ((juce::juce_wchar) ('A' + index % 26));
    }

    juce::String outputLabelOf (te::Engine& engine, const juce::String& id)
    {
        for (const auto& out : dawsession::listAudioOutputs (engine))
            if (out.id == id)
                return out.name;

        // A device that is not listed at the moment is shown by its stored id, so the label is not
        // blank.
        return id;
    }
}

// Offers the buses this group may be routed into without feeding itself. Each candidate's outputs
// are followed downstream: if bus:B goes to bus:C and bus:C to bus:A, then bus:A is offered
// neither of them, since either route would come back to it.
juce::StringArray busRouteTargets (Session& session, const juce::String& group)
{
    juce::StringArray targets;
    auto* edit = session.edit();

    if (edit == nullptr)
        return targets;

    for (const auto& candidate : dawsession::editBusIds (*edit))
    {
        if (candidate == group)
            continue;

        bool loops = false;
        auto c = candidate;

        // The step limit ends the walk even when the stored outputs circle among other buses and
        // never reach the group.
        for (int step = 0; step < routeChainLimit && c.isNotEmpty(); ++step)
        {
            if (c == group)
            {
                loops = true;
                break;
            }

            c = dawsession::busOutputOf (*edit, c);
        }

        if (! loops)
            targets.add (candidate);
    }

    return targets;
}

// Gives the text to show first and the value that stands for the choice second. An output stored
// on the track wins over its bus, and the master is what remains. A stored "track:Bass" reads as
// "Bass" with the stored text as its value, while "device:x" reads as the device's name with
// "ext:x".
std::pair<juce::String, juce::String> outputLabelAndValue (Session& session, const juce::String& name)
{
    if (auto* track = session.tracks().trackByExactName (name))
    {
        const auto stored = track->state[storedids::outputTarget].toString();

        if (stored == "sends_only")
            return { "Sends Only", stored };
        if (stored.startsWith ("track:"))
            return { stored.substring (6), stored };
        if (stored.startsWith ("device:"))
        {
            const auto id = stored.substring (7);
            return { outputLabelOf (session.engine(), id), "ext:" + id };
        }
    }

    if (auto* edit = session.edit())
        if (const auto group = dawsession::busOfTrack (*edit, name); group.isNotEmpty())
            return { group, group };

    return { "Master", "master" };
}

// A return may send only to the returns after it, so sends between returns cannot form a loop.
// With returns R1, R2 and R3, the key "return:R2" gets R3 alone and "return:R3" gets nothing; a
// key without the prefix gets all three. The ids in the list carry no prefix, hence the substring.
juce::StringArray sendTargets (Session& session, const juce::String& key)
{
    const auto all = session.tracks().returnIds();

    if (! key.startsWith ("return:"))
        return all;

    const auto index = all.indexOf (key.substring (7));
    juce::StringArray later;

    if (index >= 0)
        for (int i = index + 1; i < all.size(); ++i)
            later.add (all[i]);

    return later;
}

juce::StringArray sendLabels (Session& session, const juce::String& key)
{
    // The empty key fetches the full list. Letters come from the position there, not in the
    // shortened list, so the second return's first send is labelled "C", matching returnLetter.
    const auto all = sendTargets (session, {});
    juce::StringArray labels;

    for (const auto& target : sendTargets (session, key))
        labels.add (returnLetterAt (all.indexOf (target)));

    return labels;
}

// Finds the send by the return's bus number among the track's plug-ins, the first match deciding.
// An unknown return, an unknown track and a track without such a send all read as `offDb`, the
// caller's value for a send that is off.
float sendLevelDb (Session& session, const juce::String& key, const juce::String& returnId, float offDb)
{
    const auto bus = routingops::returnBusNumber (session, returnId);
    auto* track = session.tracks().trackByExactName (key);

    if (bus <= 0 || track == nullptr)
        return offDb;

    for (auto* plugin : track->pluginList)
        if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin); send != nullptr && send->getBusNumber() == bus)
        {
            // The parameter's current value follows automation; the stored gain stands in when
            // there is no parameter. Both are fader positions, not decibels, hence the conversion.
            const double position = send->gainParam != nullptr ? send->gainParam->getCurrentValue() : (double) send->gain.get();
            return (float) te::volumeFaderPositionToDB (position);
        }

    return offDb;
}

bool isArmed (Session& session, const juce::String& key)
{
    auto* edit = session.edit();
    auto* track = edit != nullptr ? session.tracks().trackById (key) : nullptr;

    if (track == nullptr)
        return false;

    if (dawsession::isMidiTrack (*track))
        return dawsession::isTrackMidiArmed (*edit, *track);

    // Looks at the track's first audio input. Recording is asked for this track's id because one
    // input can feed several tracks, each armed separately.
    auto* instance = edit->getEditInputDevices().getInputInstance (*track, 0);
    return instance != nullptr && instance->isRecordingEnabled (track->itemID);
}

// Whether a strip's control moves the whole selection. A selection equal to `clipPicked` does not
// gang, however many channels it holds.
bool selectionGangs (Session& session)
{
    const auto& selection = session.selection();
    return selection.selected.size() > 1 && selection.selected != selection.clipPicked;
}

// With Kick and Snare ganged, a press on Kick reaches both, while a press on Bass, outside the
// selection, reaches Bass alone.
juce::StringArray keyTargets (Session& session, const juce::String& key)
{
    if (selectionGangs (session) && session.selection().selected.contains (key))
        return session.selection().selected;

    return juce::StringArray (key);
}
}

namespace dawcore::channelreads
{
// A channel with a track writes in that track's own mode. For a key no track answers to, the
// session's arming decides between the preferred mode and plain reading.
int rideModeFor (Session& session, const juce::String& name)
{
    if (session.edit() == nullptr)
        return (int) te::AutomationMode::read;

    if (auto* lane = session.tracks().trackById (name))
        return (int) lane->getAutomationMode();

    return automationArmed (session) ? (int) preferredAutomationMode() : (int) te::AutomationMode::read;
}

// Also applied to a lone key: in set and arm, a press on the master or a VCA strip changes no
// track.
bool takesPartInSelection (const juce::String& key)
{
    return key.isNotEmpty() && key != "master" && ! key.startsWith ("vca:");
}

// The chain's fader lane decides when the channel has a chain, even if that lane is missing or has
// no points; the track's volume plug-in is asked only when there is no chain.
bool volumeAutomated (Session& session, const juce::String& key)
{
    if (session.edit() == nullptr)
        return false;

    // The chain registered for the channel, else the session's lookup's (the window's answers
    // from the same map; a session nothing shows finds it in the edit).
    const auto& nodes = session.mixResults().chainNodes;
    const auto found = nodes.find (key);
    auto* chain = found != nodes.end() ? found->second : chainFor (session, key);

    if (chain != nullptr)
    {
        for (const auto& lane : chain->getLanes())
            if (lane.param == "gain.gain_db")
                return ! lane.points.empty();

        return false;
    }

    auto* track = session.tracks().trackById (key);
    auto* volume = track != nullptr ? track->getVolumePlugin() : nullptr;
    return volume != nullptr && volume->volParam != nullptr && volume->volParam->getCurve().getNumPoints() > 0;
}

bool metersLive (Session& session, const juce::String& key)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return false;

    const bool playing = edit->getTransport().isPlaying();
    const auto& nodes = session.mixResults().chainNodes;
    const auto found = nodes.find (key);
    auto* chain = found != nodes.end() ? found->second : nullptr;

    // The master's meters live through any playback, whatever the deck is doing.
    if (key == "master")
        return playing || (chain != nullptr && chain->metersActive());

    // While the transport plays, the channel's meters go dark only if the deck's playback is on
    // and no longer pending. The chain's own meter state counts just when the transport is
    // stopped.
    if (playing)
        return ! (session.deck().playback && ! session.deck().pending);

    return chain != nullptr && chain->metersActive();
}

// The first folder of that name decides. 0 dB is also the answer without an edit, for an unknown
// name and for a folder without a VCA plug-in, so it does not prove that the VCA exists.
float vcaGainDb (Session& session, const juce::String& vcaName)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return 0.0f;

    for (auto* folder : dawsession::vcaFolders (*edit))
        if (folder->getName() == vcaName)
            if (auto* vca = folder->getVCAPlugin())
                return vca->getVolumeDb();
            else
                return 0.0f;

    return 0.0f;
}
}

namespace dawcore::channelflags
{
namespace te = tracktion::engine;

// Writes the mute flag when `mute` is true, else the solo flag, on every target of the key. The
// value is set rather than toggled, so a mixed selection ends up alike.
void set (Session& session, const juce::String& key, bool mute, bool on)
{
    auto* edit = session.edit();
    auto& host = session.host();

    // The edit works the statuses out once for the whole selection.
    std::optional<te::MuteSoloBatch> batch;

    if (edit != nullptr)
        batch.emplace (*edit);

    for (const auto& target : channelreads::keyTargets (session, key))
    {
        if (! channelreads::takesPartInSelection (target))
            continue;

        auto* track = session.tracks().trackByExactName (target);

        if (track == nullptr)
            continue;

        if (mute)
        {
            track->setMute (on);
            // Mutes are reported to the host one channel at a time; a solo sends no co-edit.
            coedits::user (session, coedits::muteCoedit (session, target, on));
        }
        else
        {
            track->setSolo (on);
        }
    }

    // The statuses are worked out first: the graph a soloed return rebuilds must hear them.
    batch.reset();
    channelops::syncReturnSolo (session, host.graphHeld());
    host.mixChanged();
}

void solo (Session& session, const juce::String& key, bool on, bool keepOthers)
{
    auto* edit = session.edit();
    std::optional<te::MuteSoloBatch> batch;

    if (edit != nullptr)
        batch.emplace (*edit);

    // Exclusive solo first clears the tracks outside the targets. All targets are kept, so a
    // ganged selection does not lose its own solos. Turning a solo off leaves the others as they
    // are.
    if (on && ! keepOthers && edit != nullptr)
    {
        juce::Array<te::Track*> keep;

        for (const auto& target : channelreads::keyTargets (session, key))
            if (auto* track = session.tracks().trackByExactName (target))
                keep.add (track);

        channelops::clearSolosExcept (*edit, keep);
    }

    // set opens a batch of its own, so this one ends first, with the cleared solos worked out.
    batch.reset();
    set (session, key, false, on);
}
}

namespace dawcore::channelflags
{
juce::String arm (Session& session, const juce::String& key)
{
    const auto& implicitArm = session.recordArms().implicitArmTrack;
    // A track armed only implicitly is armed for real by the press instead of being disarmed. The
    // new state is read once from the pressed key and given to every target: with Kick armed and
    // Snare not, pressing Kick disarms both and pressing Snare arms both.
    const bool on = (implicitArm.isNotEmpty() && implicitArm == key) || ! channelreads::isArmed (session, key);
    juce::String message;

    for (const auto& target : channelreads::keyTargets (session, key))
    {
        if (! channelreads::takesPartInSelection (target) || target.startsWith ("bus:") || target.startsWith ("return:"))
            continue;

        // The var built from this object below takes shared ownership of it, so nothing is deleted
        // here.
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", target);
        args->setProperty ("on", on);
        const auto reply = session.run ("record.arm", juce::var (args));

        // The first refusal is the one kept for the caller, and the loop goes on, so one channel
        // that cannot be armed does not hold back the rest.
        if (auto* object = reply.getDynamicObject(); object != nullptr && ! (bool) object->getProperty ("ok") && message.isEmpty())
        {
            const auto error = object->getProperty ("error");
            message = error.isVoid() || error.toString().isEmpty() ? juce::String ("couldn't arm") : error.toString();
        }
    }

    return message;
}
}

// The mixer strips' readings of their channel's delay, latency, freeze and letter, and the
// co-edits a strip's controls send.
namespace dawcore::channelreads
{
ChannelKind kindOf (const juce::String& key)
{
    if (key == "master")
        return ChannelKind::master;
    if (key.startsWith ("vca:"))
        return ChannelKind::vca;
    if (key.startsWith ("bus:"))
        return ChannelKind::bus;
    if (key.startsWith ("return:"))
        return ChannelKind::ret;
    // Whatever has no known prefix counts as a track, whether or not a track of that name exists.
    return ChannelKind::track;
}

// Reads the session's map alone, without falling back to the edit's chains; an unmapped channel
// reads as no delay.
double delayMs (Session& session, const juce::String& key)
{
    const auto& nodes = session.mixResults().chainNodes;
    const auto found = nodes.find (key);
    return found != nodes.end() && found->second != nullptr ? found->second->getTrackDelayMs() : 0.0;
}

bool keepsLatency (Session& session, const juce::String& key)
{
    auto* track = session.tracks().trackByExactName (key);
    // A name without a track answers true, the same as a track that keeps its latency.
    return track == nullptr || dawsession::trackKeepsLatency (*track);
}

bool showsKeepLatency (Session& session, const juce::String& key)
{
    // Buses and returns can be found by exact name as well, so the kind is tested besides the
    // lookup.
    return kindOf (key) == ChannelKind::track && session.tracks().trackByExactName (key) != nullptr;
}

bool canFreeze (Session& session, const juce::String& key)
{
    return dawsession::canFreezeTrack (session.tracks().trackByExactName (key));
}

juce::String returnLetter (Session& session, const juce::String& returnId)
{
    // Takes the bare return id, without the "return:" prefix.
    const auto index = session.tracks().returnIds().indexOf (returnId);
    return index >= 0 ? returnLetterAt (index) : juce::String();
}
}

namespace dawcore::channelflags
{
// Answers whether the co-edit was sent. On a return only pan and mute changes pass. The match
// includes the ampersand, so the parameter has to follow another one in the text.
bool coedit (Session& session, const juce::String& key, const juce::String& url)
{
    if (key.startsWith ("return:") && ! (url.contains ("&pan=") || url.contains ("&muted=")))
        return false;

    coedits::user (session, url);
    return true;
}
}
