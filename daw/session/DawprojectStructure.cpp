/*
 * Rebuilds a project file's group, return and send routing on the tracks an import has already
 * made in the edit. A first walk over the project's XML gathers tracks, groups, returns and
 * channel ids into one shared record, setting colours and solos on the way, and channel
 * destinations then correct the group memberships. From that record buses are named and realized
 * first, then returns, and last the sends, which need the returns' bus numbers. Tracks are renamed
 * as this goes on, so the name-keyed map of device chains has to be kept in step with each rename.
 */
#include "DawprojectStructure.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawRouting.h"
#include "daw/session/DawTrackRouting.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <cmath>
#include <set>

namespace te = tracktion::engine;

namespace dawproject_structure_detail
{
    // What the walk gathers and the later steps share. It owns neither tracks nor elements, so the
    // edit and the parsed XML must outlive it. Maps keyed by track pointer iterate in address
    // order, not the file's; work that depends on file order goes through `tracks`.
    struct Found
    {
        std::vector<std::pair<te::AudioTrack*, const juce::XmlElement*>> tracks;   // with their channel
        // A key with an empty array still counts as a group. A track that is also in `returns` is
        // handled as a return, not as a bus.
        std::map<te::AudioTrack*, juce::Array<te::AudioTrack*>> groups;            // group → members
        std::set<te::AudioTrack*> returns;
        /** By the channels' ids, where they have one: what destinations name. */
        std::map<juce::String, te::AudioTrack*> byChannel;
        /** The master channel's id, where it has one: a destination naming it is the master. */
        juce::String masterID;
    };

    // The lookup is by element address, so the element must belong to the same parsed tree the
    // read recorded. Null in, or an element that got no track, gives null.
    te::AudioTrack* madeFor (const std::map<const juce::XmlElement*, te::AudioTrack*>& made, const juce::XmlElement* element)
    {
        const auto found = element != nullptr ? made.find (element) : made.end();
        return found != made.end() ? found->second : nullptr;
    }

    /** A Track's channel as the read took it: its own, else the one it names. */
    const juce::XmlElement* channelOfTrack (const juce::XmlElement& element, const te::dawproject::ImportReport& read)
    {
        if (auto* own = element.getChildByName ("Channel"))
            return own;

        // With no Channel inside the Track, the link is found backwards: the channel whose
        // recorded track is the one made for this element.
        if (auto* track = madeFor (read.tracksByElement, &element))
            for (const auto& [channel, made] : read.tracksByChannel)
                if (made == track)
                    return channel;

        return nullptr;
    }

    void noteChannel (te::AudioTrack* track, const juce::XmlElement& channel, Found& found)
    {
        found.tracks.push_back ({ track, &channel });
        if (const auto id = channel.getStringAttribute ("id"); id.isNotEmpty())
            found.byChannel[id] = track;
    }

    // Walks depth first, a track before its members, and the structure's own channels after all of
    // its Tracks. A Track that got no track in the edit passes its enclosing group down, so its
    // children join that group instead of being lost.
    void collect (const juce::XmlElement& parent, te::AudioTrack* group, const te::dawproject::ImportReport& read, Found& found,
                  int depth = 0)
    {
        // Bounds the recursion, since the nesting comes from the file: a Track inside more than 64
        // others is not collected.
        if (depth > 64)
            return;

        for (auto* element : parent.getChildWithTagNameIterator ("Track"))
        {
            auto* track = madeFor (read.tracksByElement, element);
            auto* channel = channelOfTrack (*element, read);
            const auto role = channel != nullptr ? channel->getStringAttribute ("role") : juce::String();
            const bool folder = element->getChildByName ("Track") != nullptr;

            if (track != nullptr)
            {
                if (channel != nullptr)
                    noteChannel (track, *channel, found);

                if (role == "effect")
                    found.returns.insert (track);
                if (group != nullptr)
                    found.groups[group].addIfNotAlreadyThere (track);
                // The bare lookup creates the entry, so a group without members still becomes a
                // bus and can be found as a destination.
                if (role == "submix" || folder)
                    found.groups[track];

                // Only the six digits after the "#" are used, with full opacity put in front:
                // "#3366cc80" is read as "ff3366cc".
                if (auto colour = element->getStringAttribute ("color"); colour.startsWithChar ('#') && colour.length() >= 7)
                    track->setColour (dawsession::nearestPaletteColour (juce::Colour::fromString ("ff" + colour.substring (1, 7))));

                if (channel != nullptr && channel->getBoolAttribute ("solo"))
                    track->setSolo (true);
            }

            // A folder is a group whatever its channel's role says: its own track is the bus.
            collect (*element, track != nullptr ? track : group, read, found, depth + 1);
        }

        // The structure's own submix and effect channels are buses and returns; the channels
        // that name them as their destination play into them.
        if (parent.hasTagName ("Structure"))
            for (auto* channel : parent.getChildWithTagNameIterator ("Channel"))
            {
                const auto role = channel->getStringAttribute ("role");
                auto* track = madeFor (read.tracksByChannel, channel);
                if (track == nullptr || (role != "submix" && role != "effect"))
                    continue;

                noteChannel (track, *channel, found);
                if (role == "effect")
                    found.returns.insert (track);
                else
                    found.groups[track];
            }
    }

    /** A channel whose destination is a group's channel plays into that group (and leaves
        the group it sits in); one whose destination is the master plays into the master. */
    void routeByDestination (Found& found)
    {
        for (auto& [track, channel] : found.tracks)
        {
            const auto destination = channel->getStringAttribute ("destination");
            if (destination.isEmpty())
                continue;

            auto dest = found.byChannel.find (destination);
            const bool toMaster = destination == found.masterID && found.masterID.isNotEmpty();
            // The destination must be a known group other than the track itself. Anything else,
            // such as a plain track's channel, leaves the folder membership as it was.
            const bool toGroup = dest != found.byChannel.end() && found.groups.count (dest->second) > 0 && dest->second != track;

            if (! (toMaster || toGroup))
                continue;

            // A track headed for the master leaves every group; one headed for a group leaves all
            // but that one. A track in folder A whose destination is bus B is thus taken out of A
            // and added to B below.
            for (auto& [group, members] : found.groups)
                if (! toGroup || group != dest->second)
                    members.removeAllInstancesOf (track);

            if (toGroup)
                found.groups[dest->second].addIfNotAlreadyThere (track);
        }
    }

    // A missing Volume gives -100 dB, which the caller's -60 dB limit drops. A value not marked
    // "decibel" is taken as linear gain, so 0.5 becomes about -6 dB.
    float sendLevelDb (const juce::XmlElement& send)
    {
        auto* volume = send.getChildByName ("Volume");
        if (volume == nullptr)
            return -100.0f;

        const auto value = volume->getDoubleAttribute ("value", 0.0);
        return (float) (volume->getStringAttribute ("unit") == "decibel" ? value : juce::Decibels::gainToDecibels (value, -100.0));
    }
}

// Compares squared RGB distances and ignores alpha. A swatch off by (10, 0, 0) scores 100 and
// beats one off by (6, 6, 6) at 108; on a tie the earlier swatch stays.
juce::Colour dawsession::nearestPaletteColour (juce::Colour colour)
{
    auto best = PelPalette::swatchColour (0);
    int bestDistance = std::numeric_limits<int>::max();

    for (int i = 0; i < PelPalette::swatchCount; ++i)
    {
        const auto s = PelPalette::swatchColour (i);
        const int dr = s.getRed() - colour.getRed(), dg = s.getGreen() - colour.getGreen(), db = s.getBlue() - colour.getBlue();
        if (const int d = dr * dr + dg * dg + db * db; d < bestDistance)
        {
            bestDistance = d;
            best = s;
        }
    }

    return best;
}

void dawsession::bringDawprojectStructure (te::Edit& edit, const juce::XmlElement& project,
                                           const te::dawproject::ImportReport& read,
                                           DawprojectImportReport& report)
{
    using namespace dawproject_structure_detail;
    auto* structure = project.getChildByName ("Structure");
    if (structure == nullptr)
        return;

    Found found;
    if (read.masterChannel != nullptr)
        found.masterID = read.masterChannel->getStringAttribute ("id");
    collect (*structure, nullptr, read, found);
    routeByDestination (found);

    // Colours and solos are already set by now; only the routing is skipped.
    if (found.groups.empty() && found.returns.empty())
        return;

    // Keyed by track name, so names must be unique here: of two tracks sharing one, only the later
    // chain would be kept.
    ChainNodeMap nodes;
    for (auto* track : te::getAudioTracks (edit))
        if (auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
            nodes[track->getName()] = chain;

    // Moves the chain's entry to the new name and returns the name without the prefix, which is
    // the id the plans use.
    auto renamed = [&nodes] (te::AudioTrack& track, const juce::String& prefix)
    {
        const auto id = track.getName();
        nodes.erase (id);
        track.setName (prefix + id);
        if (auto* chain = track.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
            nodes[track.getName()] = chain;
        return id;
    };

    // Groups: the group's own track is the bus (its level, pan, sends and devices are the
    // bus's), its members play into it. Every bus is named first, so a bus inside another
    // is known by its bus name when the plans are made.
    std::map<te::AudioTrack*, juce::String> busNames;
    for (auto& [group, members] : found.groups)
        if (found.returns.count (group) == 0)
            busNames[group] = renamed (*group, "bus:");

    // The var holds the reference that keeps the object alive; the raw pointer is only for filling
    // it in.
    auto* busPlan = new juce::DynamicObject();
    juce::var buses (busPlan);
    auto* outputPlan = new juce::DynamicObject();
    juce::var busOutputs (outputPlan);

    for (auto& [group, members] : found.groups)
    {
        if (found.returns.count (group) > 0)
            continue;

        juce::Array<juce::var> names;
        for (auto* member : members)
        {
            if (found.returns.count (member) > 0)
                continue;

            // A bus inside a bus plays into it as buses do; a plain member is routed in.
            if (auto inner = busNames.find (member); inner != busNames.end())
                outputPlan->setProperty (inner->second, busNames[group]);
            else
                names.add (member->getName());
        }

        // Set even when no plain member is left, so that the bus is in the plan. For a group
        // "Drums" holding "Kick" and an inner bus "Toms", `buses` gets Drums: [Kick] and
        // `busOutputs` gets Toms: Drums.
        busPlan->setProperty (busNames[group], names);
    }

    if (busPlan->getProperties().size() > 0)
        realizeBuses (edit, buses, nodes, busOutputs);

    // Returns, numbered in the file's order, then each channel's sends to them.
    juce::Array<juce::var> returns;
    for (auto& [track, channel] : found.tracks)
        if (found.returns.count (track) > 0)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", renamed (*track, "return:"));
            returns.add (juce::var (entry));
        }

    if (returns.isEmpty())
        return;

    auto* plan = new juce::DynamicObject();
    plan->setProperty ("returns", returns);
    // Has to come before the sends, which look for an AuxReturnPlugin on the return's track and
    // copy its bus number.
    realizeReturns (edit, juce::var (plan), nodes, nullptr, nullptr);

    for (auto& [track, channel] : found.tracks)
    {
        auto* sends = channel->getChildByName ("Sends");
        if (sends == nullptr)
            continue;

        for (auto* send : sends->getChildWithTagNameIterator ("Send"))
        {
            auto destination = found.byChannel.find (send->getStringAttribute ("destination"));
            auto* enable = send->getChildByName ("Enable");
            const auto level = sendLevelDb (*send);

            // Passes over sends to an unknown channel, to a track that is not a return or to the
            // track itself, and those switched off or at -60 dB or below. A send without an Enable
            // element counts as on.
            if (destination == found.byChannel.end() || found.returns.count (destination->second) == 0 || destination->second == track
                || (enable != nullptr && ! enable->getBoolAttribute ("value", true)) || level <= -60.0f)
                continue;

            auto* aux = destination->second->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>();
            auto plugin = edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            auto* made = dynamic_cast<te::AuxSendPlugin*> (plugin.get());
            if (aux == nullptr || made == nullptr)
            {
                report.leftBehind.add ("the send from " + track->getName() + " to " + destination->second->getName());
                continue;
            }

            made->setBusNumber (aux->getBusNumber());
            made->setGainDb (level);
            // The index is worked out anew for each send because the previous insert changed the
            // list. Any type other than "pre", or none, is placed as post.
            track->pluginList.insertPlugin (plugin, sendInsertIndex (*track, send->getStringAttribute ("type") == "pre"));
        }
    }
}
