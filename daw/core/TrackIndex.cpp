#include "daw/core/TrackIndex.h"

#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

namespace dawcore
{
namespace te = tracktion::engine;

namespace
{
    const juce::String& nullSinkId()
    {
        static const juce::String id ("sink:null");
        return id;
    }

    /** Ids that name a channel other than a plain track: a bus, a return, the null sink. */
    bool namesRoutingChannel (const juce::String& id)
    {
        return id.startsWith ("bus:") || id.startsWith ("return:") || id == nullSinkId();
    }
}

TrackIndex::TrackIndex (EditSource source) : editSource (std::move (source))
{
}

te::Edit* TrackIndex::edit() const
{
    return editSource != nullptr ? editSource() : nullptr;
}

te::AudioTrack* TrackIndex::trackByExactName (const juce::String& name) const
{
    auto* e = edit();

    if (e == nullptr)
        return nullptr;

    if (index != nullptr)
    {
        const auto found = index->find (name);
        return found != index->end() ? found->second : nullptr;
    }

    return dawsession::freezeTargetByName (*e, name);
}

te::AudioTrack* TrackIndex::trackById (const juce::String& id) const
{
    // Buses, returns and the null sink are channels, resolved by channelById.
    if (namesRoutingChannel (id))
        return nullptr;

    auto* track = trackByExactName (id);
    return dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track) ? nullptr : track;
}

te::AudioTrack* TrackIndex::channelById (const juce::String& id) const
{
    auto* e = edit();

    if (auto* track = trackById (id); track != nullptr || e == nullptr)
        return track;

    if (id.startsWith ("bus:") || id.startsWith ("return:"))
        for (auto* track : te::getAudioTracks (*e))
            if (track->getName() == id)
                return track;

    return nullptr;
}

te::AudioTrack* TrackIndex::colourableTrackByName (const juce::String& name) const
{
    auto* e = edit();

    // The engine keeps the master as a plug-in list, not as a track, so "master" has no
    // track to colour here; hidden routing tracks are never found by name.
    if (e == nullptr || name == "master" || namesRoutingChannel (name))
        return nullptr;

    return dawsession::freezeTargetByName (*e, name);
}

juce::StringArray TrackIndex::returnIds() const
{
    juce::StringArray ids;
    auto* e = edit();

    if (e == nullptr)
        return ids;

    if (index != nullptr)
        return indexedReturnIds;

    for (auto* track : te::getAudioTracks (*e))
        if (track->getName().startsWith ("return:"))
            ids.add (track->getName().fromFirstOccurrenceOf (":", false, false));

    return ids;
}

//==============================================================================
TrackIndex::Scope::Scope (TrackIndex& o) : owner (o)
{
    auto* e = owner.edit();

    if (owner.index != nullptr || e == nullptr)
        return;

    auto built = std::make_unique<std::map<juce::String, te::AudioTrack*>>();
    owner.indexedReturnIds.clear();

    // emplace keeps the first track of each name, as the edit-order scan finds it.
    for (auto* track : te::getAudioTracks (*e))
        if (const auto name = track->getName(); name != nullSinkId())
        {
            built->emplace (name, track);

            if (name.startsWith ("return:"))
                owner.indexedReturnIds.add (name.fromFirstOccurrenceOf (":", false, false));
        }

    owner.index = std::move (built);
    made = true;
}

TrackIndex::Scope::~Scope()
{
    if (made)
    {
        owner.index.reset();
        owner.indexedReturnIds.clear();
    }
}
}
