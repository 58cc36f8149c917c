#include "DawprojectStructure.h"

#include "daw/devices/MonitorChainPlugin.h"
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
    struct Found
    {
        std::vector<std::pair<te::AudioTrack*, const juce::XmlElement*>> tracks;   // with their channel
        std::map<te::AudioTrack*, juce::Array<te::AudioTrack*>> groups;            // group → members
        std::set<te::AudioTrack*> returns;
        std::map<juce::String, te::AudioTrack*> byChannel;
    };

    te::AudioTrack* madeFor (const std::map<juce::String, te::AudioTrack*>& tracksByID, const juce::String& id)
    {
        const auto found = tracksByID.find (id);
        return found != tracksByID.end() ? found->second : nullptr;
    }

    void collect (const juce::XmlElement& parent, te::AudioTrack* group, const std::map<juce::String, te::AudioTrack*>& tracksByID,
                  Found& found)
    {
        for (auto* element : parent.getChildWithTagNameIterator ("Track"))
        {
            auto* track = madeFor (tracksByID, element->getStringAttribute ("id"));
            auto* channel = element->getChildByName ("Channel");
            const auto role = channel != nullptr ? channel->getStringAttribute ("role") : juce::String();

            if (track != nullptr && channel != nullptr)
            {
                found.tracks.push_back ({ track, channel });
                found.byChannel[channel->getStringAttribute ("id")] = track;

                if (role == "effect")
                    found.returns.insert (track);
                if (group != nullptr)
                    found.groups[group].addIfNotAlreadyThere (track);
                if (role == "submix" || element->getChildByName ("Track") != nullptr)
                    found.groups[track];

                if (auto colour = element->getStringAttribute ("color"); colour.startsWithChar ('#') && colour.length() >= 7)
                    track->setColour (dawsession::nearestPaletteColour (juce::Colour::fromString ("ff" + colour.substring (1, 7))));

                if (channel->getBoolAttribute ("solo"))
                    track->setSolo (true);
            }

            // A folder is a group whatever its channel's role says.
            collect (*element, track != nullptr ? track : group, tracksByID, found);
        }

        // The structure's own submix and effect channels are buses and returns; the channels
        // that name them as their destination play into them.
        if (parent.hasTagName ("Structure"))
            for (auto* channel : parent.getChildWithTagNameIterator ("Channel"))
            {
                const auto role = channel->getStringAttribute ("role");
                auto* track = madeFor (tracksByID, channel->getStringAttribute ("id"));
                if (track == nullptr || (role != "submix" && role != "effect"))
                    continue;

                found.tracks.push_back ({ track, channel });
                found.byChannel[channel->getStringAttribute ("id")] = track;
                if (role == "effect")
                    found.returns.insert (track);
                else
                    found.groups[track];
            }
    }

    /** A channel whose destination is a group's channel plays into that group. */
    void routeByDestination (Found& found)
    {
        for (auto& [track, channel] : found.tracks)
            if (auto dest = found.byChannel.find (channel->getStringAttribute ("destination")); dest != found.byChannel.end())
                if (found.groups.count (dest->second) > 0 && dest->second != track)
                    found.groups[dest->second].addIfNotAlreadyThere (track);
    }

    float sendLevelDb (const juce::XmlElement& send)
    {
        auto* volume = send.getChildByName ("Volume");
        if (volume == nullptr)
            return -100.0f;

        const auto value = volume->getDoubleAttribute ("value", 0.0);
        return (float) (volume->getStringAttribute ("unit") == "decibel" ? value : juce::Decibels::gainToDecibels (value, -100.0));
    }
}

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
                                           const std::map<juce::String, te::AudioTrack*>& tracksByID,
                                           DawprojectImportReport& report)
{
    using namespace dawproject_structure_detail;
    auto* structure = project.getChildByName ("Structure");
    if (structure == nullptr)
        return;

    Found found;
    collect (*structure, nullptr, tracksByID, found);
    routeByDestination (found);

    if (found.groups.empty() && found.returns.empty())
        return;

    ChainNodeMap nodes;
    for (auto* track : te::getAudioTracks (edit))
        if (auto* chain = track->pluginList.findFirstPluginOfType<te::MonitorChainPlugin>())
            nodes[track->getName()] = chain;

    auto renamed = [&nodes] (te::AudioTrack& track, const juce::String& prefix)
    {
        const auto id = track.getName();
        nodes.erase (id);
        track.setName (prefix + id);
        if (auto* chain = track.pluginList.findFirstPluginOfType<te::MonitorChainPlugin>())
            nodes[track.getName()] = chain;
        return id;
    };

    // Groups: the group's track is the bus, its members play into it.
    auto* busPlan = new juce::DynamicObject();
    juce::var buses (busPlan);
    for (auto& [group, members] : found.groups)
    {
        if (found.returns.count (group) > 0)
            continue;

        juce::Array<juce::var> names;
        for (auto* member : members)
            if (found.returns.count (member) == 0)
                names.add (member->getName());

        busPlan->setProperty (renamed (*group, "bus:"), names);
    }

    if (busPlan->getProperties().size() > 0)
        realizeBuses (edit, buses, nodes, {});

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
            track->pluginList.insertPlugin (plugin, sendInsertIndex (*track, send->getStringAttribute ("type") == "pre"));
        }
    }
}
