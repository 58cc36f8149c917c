// Taking a whole track as a value record and building it again with fresh ids.
#include "daw/session/DawTrackSnapshot.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/devices/RackNames.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationIdentifiers.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace
{
    using CurvePoints = std::vector<dawsession::TrackSnapshot::CurvePoint>;

    // Copies the points out as plain seconds, value and curve, so the snapshot stays valid after
    // the parameter and its track are gone. A parameter without automation gives an empty list.
    CurvePoints readCurve (te::AutomatableParameter& param)
    {
        CurvePoints out;
        const auto& points = param.getCurve().getPoints();
        out.reserve (points.size());

        for (auto& p : points)
            out.push_back ({ p.time.inSeconds(), p.value, p.curve });

        return out;
    }

    /** Adds the points to the parameter's curve through the edit's undo manager. An empty
        curve gets them as one finished curve tree (one change, so one rebuild of every
        view of it); a curve with points gets them one by one in time order. */
    void addCurvePoints (te::Edit& edit, te::AutomatableParameter& param, const CurvePoints& points)
    {
        // With no points the curve is left as it is, so a track without automation gains no empty
        // curve tree.
        if (points.empty())
            return;

        auto& curve = param.getCurve();
        auto* undo = &edit.getUndoManager();

        // The one-change path further down appends a new curve tree, so it is taken only when the
        // curve has no points, its tree hangs nowhere yet and the parameter's element has a state
        // to hold it. Otherwise a second curve tree could end up beside the first, so the points
        // go in singly.
        if (curve.getNumPoints() > 0 || curve.state.getParent().isValid()
             || ! param.automatableEditElement.elementState.isValid())
        {
            for (auto& p : points)
                curve.addPoint (te::TimePosition::fromSeconds (std::max (p.timeSeconds, 0.0)), p.value, p.curve, undo);

            return;
        }

        // Points at one time keep the order they were added in, as addPoint keeps them.
        std::vector<size_t> order (points.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;

        // Sorts indices, since the points are const. The times are compared after clamping, as
        // they are written below: points at -1.0 and 0.0 tie at 0 and keep their order, while
        // times 2.0, 1.0, 1.0 give the order 1, 2, 0.
        std::stable_sort (order.begin(), order.end(), [&points] (size_t a, size_t b)
        {
            return std::max (points[a].timeSeconds, 0.0) < std::max (points[b].timeSeconds, 0.0);
        });

        // The new tree takes over the properties of the curve's own state, so that it stands for
        // the same curve. It is filled without the undo manager because it is not part of the edit
        // yet.
        juce::ValueTree filled (te::IDs::pluginCurve);
        filled.copyPropertiesFrom (curve.state, nullptr);

        for (auto i : order)
        {
            auto& p = points[i];
            juce::ValueTree point (te::modelids::POINT);
            point.setProperty (te::modelids::time, std::max (p.timeSeconds, 0.0), nullptr);
            point.setProperty (te::modelids::value, p.value, nullptr);
            point.setProperty (te::modelids::curve, juce::jlimit (-1.0f, 1.0f, p.curve), nullptr);
            filled.appendChild (point, nullptr);
        }

        // The only step the undo manager sees: one undo takes the tree out again with all its
        // points.
        param.automatableEditElement.elementState.appendChild (filled, undo);
    }

    /** Arpeggiators, instruments and drum racks: what goes before a device chain. */
    bool standsBeforeChain (te::Plugin& plugin)
    {
        if (dynamic_cast<te::ArpPlugin*> (&plugin) != nullptr || dawsession::isInstrumentPlugin (plugin))
            return true;

        // A rack instance counts only when its rack type carries the drum rack mark. An instance
        // without a type, or with an unmarked one, goes after the chain.
        if (auto* instance = dynamic_cast<te::RackInstance*> (&plugin))
            if (auto type = instance->getRackType())
                return (bool) type->state.getProperty (storedids::drumRack, false);

        return false;
    }

    /** A deep copy of the tree with new ids for it and everything inside. */
    juce::ValueTree freshCopy (te::Edit& edit, const juce::ValueTree& source)
    {
        // The ids are remapped on the copy, never on the source, so one snapshot can be restored
        // many times and its old ids stay readable for the lookups in restoreTrack.
        auto copy = source.createCopy();
        te::EditItemID::remapIDs (copy, nullptr, edit);
        return copy;
    }

    /** The "after" tokens of the chain's entries that name a restored plug-in, renamed to
        its new id; void when none did. */
    juce::var chainWithNewAnchors (const juce::var& chain, const std::map<juce::String, juce::String>& restored)
    {
        // The description is cloned before the rename because copies of a var share the objects
        // inside, and the caller's chain must not change under it.
        auto clone = chain.clone();
        bool changed = false;

        if (auto* entries = clone["entries"].getArray())
        {
            for (auto& entry : *entries)
            {
                auto* object = entry.getDynamicObject();
                if (object == nullptr)
                    continue;

                // A token that names no restored plug-in stays as it is. For example, with 1012 →
                // 1187 in the map, an entry after "1012" becomes one after "1187". The hasProperty
                // test keeps an entry without the token from being given one.
                const auto found = restored.find (object->getProperty ("after").toString());
                if (found != restored.end() && object->hasProperty ("after"))
                {
                    object->setProperty ("after", found->second);
                    changed = true;
                }
            }
        }

        return changed ? clone : juce::var();
    }
}

//==============================================================================
bool dawsession::isTrackBuiltInPlugin (te::Plugin& plugin)
{
    // In snapshotTrack chains and sends are dealt with before this test, so there it filters out
    // the volume plug-in, the meter and the chain tails. Their state is not copied: restoreTrack
    // sets fader and pan by value and has the tails synced anew.
    return dynamic_cast<te::VolumeAndPanPlugin*> (&plugin) != nullptr
        || dynamic_cast<te::LevelMeterPlugin*> (&plugin) != nullptr
        || dynamic_cast<te::DeviceChainPlugin*> (&plugin) != nullptr
        || dynamic_cast<te::DeviceChainTailPlugin*> (&plugin) != nullptr;
}

juce::Array<te::RackType::Ptr> dawsession::racksOnTrack (te::Track& track)
{
    juce::Array<te::RackType::Ptr> racks;

    // The result holds references, so a caller can collect the types, delete the track and then
    // hand the list to dropUnplacedRacks.
    for (auto* plugin : track.pluginList)
        if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = instance->getRackType())
                racks.addIfNotAlreadyThere (type);

    return racks;
}

int dawsession::dropUnplacedRacks (te::Edit& edit, const juce::Array<te::RackType::Ptr>& racks)
{
    int removed = 0;

    for (auto& rack : racks)
    {
        // A type still used by an instance elsewhere in the edit stays. The test means something
        // only after the instances in question have left their tracks.
        if (rack == nullptr || rackIsPlaced (edit, *rack))
            continue;

        edit.getRackList().removeRackType (rack);
        ++removed;
    }

    return removed;
}

//==============================================================================
dawsession::TrackSnapshot dawsession::snapshotTrack (te::AudioTrack& track)
{
    TrackSnapshot snap;
    snap.name = track.getName();

    // The stored kind counts only when it is one of the two known words; anything else, an absent
    // property included, is settled by what the track holds.
    const auto storedKind = track.state[storedids::trackKind].toString();
    if (storedKind == "midi" || storedKind == "audio")
        snap.kind = storedKind;
    else
        snap.kind = inferTrackKind (track) == 1 ? "midi" : "audio";

    snap.colour = track.getColour();
    // Passing false asks for the track's own mute and solo flags. A state that merely follows from
    // another track must not become a flag of the copy.
    snap.muted = track.isMuted (false);
    snap.soloed = track.isSolo (false);
    snap.keepsLatency = trackKeepsLatency (track);

    for (auto* clip : track.getClips())
        snap.clips.add (clip->state.createCopy());

    auto& slotList = track.getClipSlotList();
    // Empty slots are skipped but the index is kept, so clips in slots 0 and 3 come back in slots
    // 0 and 3 with the gap between them.
    for (int i = 0; i < slotList.getNumSlots(); ++i)
        if (auto* slot = slotList.getSlot (i))
            if (auto* clip = slot->getClip())
                snap.slots.push_back ({ i, clip->state.createCopy() });

    // Without a volume plug-in the record keeps its defaults: 0 dB, centre and no curves.
    if (auto* volume = track.pluginList.findFirstPluginOfType<te::VolumeAndPanPlugin>())
    {
        snap.volumeDb = volume->getVolumeDb();
        snap.pan = volume->getPan();
        snap.panCurve = readCurve (*volume->panParam);
        snap.volumeCurve = readCurve (*volume->volParam);
    }

    snap.outputTarget = track.state[storedids::outputTarget].toString();

    const auto returns = returnIdsByBus (track.edit);
    // The fader's position is needed before the main loop, since a send in front of it is met
    // first. With the fader at 4, a send at 2 is pre-fader and one at 5 is not; without a fader
    // every send counts as post-fader.
    int volumeIndex = -1;

    for (int i = 0; i < track.pluginList.size(); ++i)
        if (dynamic_cast<te::VolumeAndPanPlugin*> (track.pluginList[i]) != nullptr)
        {
            volumeIndex = i;
            break;
        }

    bool chainTaken = false;

    for (int i = 0; i < track.pluginList.size(); ++i)
    {
        auto* plugin = track.pluginList[i];

        if (plugin == nullptr)
            continue;

        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
        {
            // Only the first chain is taken. A further one is skipped and does not land among the
            // plug-in states either.
            if (chainTaken)
                continue;

            chainTaken = true;
            // Has to happen at this point of the loop: snapshotChain takes the number of plug-in
            // states gathered so far as the chain's position.
            snapshotChain (snap, *chain, true);
            snap.trackDelayMs = chain->getTrackDelayMs();
            continue;
        }

        if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
        {
            const auto ret = returns.find (send->getBusNumber());

            // A send whose bus feeds no return is left out altogether, as a restore would have
            // nothing to connect it to.
            if (ret != returns.end())
            {
                // The live plug-in may hold values its tree lacks, so they are flushed before the
                // copy. The same goes for the plug-ins and rack types below.
                send->flushPluginStateToValueTree();
                snap.sends.push_back ({ send->state.createCopy(), ret->second, volumeIndex >= 0 && i < volumeIndex });
            }

            continue;
        }

        if (isTrackBuiltInPlugin (*plugin))
            continue;

        plugin->flushPluginStateToValueTree();
        snap.pluginStates.add (plugin->state.createCopy());

        if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
        {
            if (auto type = instance->getRackType())
            {
                const auto key = type->rackID.toString();

                // Instances of one type share one entry, so the type is flushed and copied once,
                // and restoreTrack can give the copies one shared type again.
                if (snap.racks.find (key) == snap.racks.end())
                {
                    type->flushStateToValueTree();
                    snap.racks[key] = type->createStateCopy (true);
                }
            }
        }
    }

    return snap;
}

void dawsession::snapshotChain (TrackSnapshot& snap, te::DeviceChainPlugin& chain, bool withLanes)
{
    // For the list arpeggiator, synth, chain, reverb this gives 2: the first two states return in
    // front of the chain and the third behind it.
    snap.pluginsBeforeChain = snap.pluginStates.size();
    const auto description = chain.getChainVar();

    // A description that is no object leaves snap.chain void, and restoreTrack then keeps the new
    // track's chain as it was made.
    if (description.isObject())
        snap.chain = description.clone();

    if (withLanes)
    {
        snap.lanes = chain.serializeLanesUncapped();
        snap.modifiers = chain.getModifiersVar();
    }
}

//==============================================================================
te::AudioTrack* dawsession::restoreTrack (te::Edit& edit, const TrackSnapshot& snap, const juce::String& name,
                                          te::AudioTrack* insertAfter, te::DeviceChainPlugin** chainOut,
                                          std::map<juce::String, juce::String>* pluginIdMap)
{
    te::DeviceChainPlugin* head = nullptr;
    auto* track = addBlankAudioTrack (edit, name, &head);

    // Written before the check on the track, so the caller's pointer is set even when no track
    // could be added.
    if (chainOut != nullptr)
        *chainOut = head;

    if (track == nullptr)
        return nullptr;

    auto* undo = &edit.getUndoManager();

    // 1. The device chain.
    if (head != nullptr)
    {
        // Void parts of the snapshot fail these type tests and leave the new chain's own values in
        // place. The "after" tokens set here still name the old plug-ins; step 6 renames them.
        if (snap.chain.isObject())
        {
            head->setChain (snap.chain);
            head->syncChainProperty();
        }

        if (snap.lanes.isArray())
        {
            head->setAutomationFromVar (snap.lanes);
            head->commitLanesToState (true);
        }

        if (snap.modifiers.isArray())
        {
            head->setModifiersFromVar (snap.modifiers);
            head->commitModifiersToState();
        }

        // A delay within 0.005 ms of zero counts as none and is not written.
        if (std::abs (snap.trackDelayMs) > 0.005)
            head->setTrackDelayMs (snap.trackDelayMs, undo);
    }

    // 2. Its place.
    if (insertAfter != nullptr && insertAfter != track)
        edit.moveTrack (track, te::TrackInsertPoint (*insertAfter, false));

    // 3. Clips and launcher slots.
    for (auto& clip : snap.clips)
        track->insertClipWithState (freshCopy (edit, clip));

    if (! snap.slots.empty())
    {
        // The highest index decides how many slots are needed: indices 0 and 3 ask for 4. The list
        // is only ever lengthened here, and a negative index is passed over below.
        int last = 0;
        for (auto& slot : snap.slots)
            last = std::max (last, slot.index);

        auto& slotList = track->getClipSlotList();
        if (slotList.getNumSlots() <= last)
            slotList.ensureNumberOfSlots (last + 1);

        for (auto& slot : snap.slots)
            if (slot.index >= 0 && slot.clip.isValid())
                if (auto* target = slotList.getSlot (slot.index))
                    target->insertClipWithState (freshCopy (edit, slot.clip));
    }

    // 4. Mute, solo, latency.
    track->setMute (snap.muted);
    track->setSolo (snap.soloed);
    setTrackKeepsLatency (*track, snap.keepsLatency, nullptr);

    // 5. Plug-ins, in snapshot order, on the side of the device chain they stood on (so a
    //    device placed after a hosted plug-in finds it after the chain again); the rack
    //    types of the instances come along once each under new ids.
    std::map<juce::String, te::EditItemID> racksRestored;
    std::map<juce::String, juce::String> pluginsRestored;
    // insertAt counts places on a track without a chain, afterHead the plug-ins already put behind
    // the chain. Both keep snapshot order when a plug-in could not be made and is skipped.
    int insertAt = 0, afterHead = 0;

    for (int index = 0; index < snap.pluginStates.size(); ++index)
    {
        const auto& source = snap.pluginStates.getReference (index);
        auto copy = freshCopy (edit, source);
        // The old id must come from the source, as the copy already has a new one.
        const auto oldId = te::EditItemID::fromID (source).toString();

        if (copy.hasProperty (te::IDs::rackType))
        {
            // Also read from the source, because snap.racks is keyed by the old rack id.
            const auto oldRack = source[te::IDs::rackType].toString();
            te::EditItemID newRack;

            // A later instance of the same rack joins the type made for the first one. When the
            // snapshot has no state for the rack, newRack stays invalid and the copy's property is
            // not touched.
            if (auto found = racksRestored.find (oldRack); found != racksRestored.end())
            {
                newRack = found->second;
            }
            else if (auto stored = snap.racks.find (oldRack); stored != snap.racks.end() && stored->second.isValid())
            {
                if (auto rack = edit.getRackList().addRackTypeFrom (freshCopy (edit, stored->second)))
                {
                    dawrack::uniquifyRackName (edit, *rack);
                    newRack = rack->rackID;
                    racksRestored[oldRack] = newRack;
                }
            }

            if (newRack.isValid())
                copy.setProperty (te::IDs::rackType, newRack.toString(), nullptr);
        }

        // The plug-in is built from this tree, so the new rack id has to be in it by now.
        auto plugin = edit.getPluginCache().getOrCreatePluginFor (copy);

        if (plugin == nullptr)
            continue;

        pluginsRestored[oldId] = plugin->itemID.toString();
        // Looked up anew each round, because an insertion before the chain moves it. With the
        // chain at 0, the arpeggiator goes to 0 and the synth to 1, which leaves the chain at 2;
        // two later plug-ins then go to 3 and 4.
        const int headIndex = track->pluginList.indexOf (head);

        if (headIndex < 0)
            track->pluginList.insertPlugin (plugin, insertAt++);
        else if (snap.pluginsBeforeChain >= 0 ? index < snap.pluginsBeforeChain : standsBeforeChain (*plugin))
            track->pluginList.insertPlugin (plugin, headIndex);
        else
            track->pluginList.insertPlugin (plugin, headIndex + 1 + afterHead++);
    }

    // 6. Devices placed after a restored plug-in follow it to its new id.
    if (head != nullptr && ! pluginsRestored.empty())
    {
        // Can only run after the loop, when all new ids are known. A void result means that no
        // token matched, and the chain is not set a second time.
        auto renamed = chainWithNewAnchors (head->getChainVar(), pluginsRestored);

        if (renamed.isObject())
        {
            head->setChain (renamed);
            head->syncChainProperty();
        }
    }

    // 7. Fader, pan and their curves.
    if (auto* volume = track->pluginList.findFirstPluginOfType<te::VolumeAndPanPlugin>())
    {
        volume->setVolumeDb (snap.volumeDb);
        volume->setPan (snap.pan);
        addCurvePoints (edit, *volume->panParam, snap.panCurve);
        addCurvePoints (edit, *volume->volParam, snap.volumeCurve);
    }

    // 8. Sends to the returns that still exist.
    std::map<juce::String, int> busOfReturn;
    // Turns the map round to find a bus by return. When several buses feed one return the highest
    // wins: 2 and 5 give 5.
    for (auto& [bus, returnId] : returnIdsByBus (edit))
        busOfReturn[returnId] = std::max (bus, busOfReturn[returnId]);

    for (auto& send : snap.sends)
    {
        // The bus is looked up in the receiving edit, where the same return may sit on another
        // number than in the source. A send whose return is not found is dropped.
        const auto bus = busOfReturn.find (send.returnId);

        if (bus == busOfReturn.end() || ! send.state.isValid())
            continue;

        auto plugin = edit.getPluginCache().getOrCreatePluginFor (freshCopy (edit, send.state));

        if (plugin == nullptr)
            continue;

        // Sets the bus when it differs or the state lacks one.
        if (auto* aux = dynamic_cast<te::AuxSendPlugin*> (plugin.get()))
            aux->setBusNumber (bus->second);

        // The index is worked out for each send against the list as it stands, so the plug-ins
        // must be in place first. Post-fader sends keep their order, each going to the end.
        track->pluginList.insertPlugin (plugin, sendInsertIndex (*track, send.preFader));
    }

    // 9. Output, colour, kind, chain tails.
    if (snap.outputTarget.isNotEmpty())
    {
        setTrackOutputTarget (*track, snap.outputTarget, undo);
        // Storing the text alone moves no audio. This pass covers the whole edit and drops a
        // target that cannot be used, such as a missing track.
        reconcileTrackOutputs (edit);
    }

    if (snap.colour.getARGB() != 0)
        track->setColour (snap.colour);

    // A record filled by hand may lack a valid kind. It is then inferred from the new track, which
    // by now has its clips and plug-ins.
    const auto kind = (snap.kind == "midi" || snap.kind == "audio") ? snap.kind
                                                                    : juce::String (inferTrackKind (*track) == 1 ? "midi" : "audio");
    track->state.setProperty (storedids::trackKind, kind, nullptr);

    // Comes last so that the tails are synced against the finished plug-in list, sends included.
    if (head != nullptr)
        syncChainTails (track->pluginList, head, true);

    // Replaces what the map held. Only step 5 plug-ins are in it, not sends, and it is left
    // untouched when no track was made.
    if (pluginIdMap != nullptr)
        *pluginIdMap = pluginsRestored;

    return track;
}
