// Copying a plain track below itself: a fresh name numbered on from the source's own, the
// source's clips, devices and colour, and what the brain needs to hear of the copy.
#include "daw/core/TrackCopyOps.h"
#include "daw/core/TrackStructure.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/core/brain/RegisterErrand.h"

#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <set>

namespace te = tracktion::engine;

namespace track_copy_ops_detail
{
    /** A one- or two-digit number suffix: its value, else -1. */
    int numberSuffix (const juce::String& tail)
    {
        return tail.length() >= 1 && tail.length() <= 2 && tail.containsOnly ("0123456789") ? tail.getIntValue() : -1;
    }
}

namespace dawsession
{
juce::String duplicateName (const juce::String& asked, const std::function<bool (const juce::String&)>& inUse)
{
    auto name = asked.trimEnd();

    for (;;)
    {
        if (name.endsWith (" copy"))
        {
            name = name.dropLastCharacters (5).trimEnd();
            continue;
        }

        const int space = name.lastIndexOfChar (' ');

        if (space < 1)
            break;

        const auto head = name.substring (0, space).trimEnd();

        if (track_copy_ops_detail::numberSuffix (name.substring (space + 1)) >= 0 && (head.endsWith (" copy") || inUse (head)))
        {
            name = head;
            continue;
        }

        break;
    }

    if (name.isEmpty())
        name = "Audio";

    auto base = name;
    int n = 2;

    if (const int space = name.lastIndexOfChar (' '); space >= 0)
        if (const int suffix = track_copy_ops_detail::numberSuffix (name.substring (space + 1)); suffix >= 0)
        {
            base = name.substring (0, space).trimEnd();
            n = suffix + 1;
        }

    auto candidate = name;

    while (inUse (candidate))
        candidate = base + " " + juce::String (n++);

    return candidate;
}
}

namespace dawcore::trackcopies
{
juce::String duplicateTrack (Session& session, const juce::String& id, bool openStep, bool batch, juce::Array<juce::var>* batchOut)
{
    auto* edit = session.edit();
    auto* lane = session.tracks().trackById (id);

    if (edit == nullptr || lane == nullptr)
        return {};

    // The names in use, read once: numbering a copy of "Lane 1" beside "Lane 2" … "Lane 390"
    // tries every one of them. A reserved name is counted as taken, so a lane "master copy"
    // numbers on ("master 2").
    std::set<juce::String> taken;

    for (auto* track : te::getAudioTracks (*edit))
        taken.insert (track->getName());

    TrackCopy copy;
    copy.source = id;
    copy.name = dawsession::duplicateName (lane->getName(), [&taken] (const juce::String& name)
    {
        return dawsession::isReservedTrackName (name) || taken.count (name) > 0;
    });

    if (openStep)
        dawsession::openUserEditStep (edit->getUndoManager(), "duplicate track");

    // The colour the views show for the source, also when it has none of its own.
    auto& host = session.host();
    const auto colour = juce::Colour (host.shownTrackColour (id, lane->getColour().getARGB()));
    std::map<juce::String, juce::String> idMap;
    copy.track = dawsession::restoreTrack (*edit, dawsession::snapshotTrack (*lane), copy.name, lane, &copy.chain, &idMap);

    if (copy.track == nullptr)
        return {};

    if (! idMap.empty())
    {
        auto* map = new juce::DynamicObject();

        for (auto& [from, to] : idMap)
            map->setProperty (from, to);

        copy.afterMap = juce::var (map);
    }

    copy.track->setColour (colour);
    copy.bus = dawsession::busOfTrack (*edit, id);

    // The copy's stem plays where its clip does, as the source's does.
    if (const auto stem = dawsession::trackStemSource (*copy.track); stem.file != juce::File())
    {
        copy.file = stem.file.getFullPathName();
        copy.startS = stem.startS;
    }

    // The copy's chain node is mapped before the host takes it in; the copy is the chosen
    // track afterwards, as the views show it.
    trackstructure::registerChainNode (session, copy.track);

    // The brain maps the source's plug-in ids to the copy's when the copy's registration goes
    // (a batch hands the map to its caller instead).
    if (! batch && ! copy.afterMap.isVoid())
        session.errandQueues().pendingAfterMaps[copy.name] = copy.afterMap;

    host.trackCopied (copy, batch);

    // The copy's stem is registered with the brain (a batch registers its copies itself).
    if (! batch && copy.file.isNotEmpty())
        stems::enqueueRegister (session, copy.file, copy.name, copy.bus, copy.source, false, false, copy.startS);

    auto& selection = session.selection();
    selection.clipPicked.clear();
    selection.selected = juce::StringArray (copy.name);
    selection.anchor = copy.name;
    selection.focused = copy.name;
    host.statusNow ("duplicated " + id + " -> " + copy.name);

    if (batch && batchOut != nullptr)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("track", copy.name);
        entry->setProperty ("source", id);

        if (copy.file.isNotEmpty())
            entry->setProperty ("path", copy.file);

        if (copy.bus.isNotEmpty())
            entry->setProperty ("bus", copy.bus);

        entry->setProperty ("strip", stripOf (copy.track, copy.chain));

        if (! copy.afterMap.isVoid())
            entry->setProperty ("after_map", copy.afterMap);

        batchOut->add (juce::var (entry));
    }

    return copy.name;
}

juce::var stripOf (te::AudioTrack* track, te::DeviceChainPlugin* chain)
{
    auto* strip = new juce::DynamicObject();

    if (chain != nullptr)
        strip->setProperty ("gain_db", chain->getStemGainDb());

    if (track != nullptr)
    {
        if (auto* volume = track->getVolumePlugin())
            strip->setProperty ("pan", volume->getPan());

        strip->setProperty ("muted", track->isMuted (false));
    }

    return juce::var (strip);
}
}
