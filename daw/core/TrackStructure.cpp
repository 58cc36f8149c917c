/*
 * Keeps the session's records in step with the edit's tracks and reads those tracks back for
 * comparison. Names are checked against both the session's tracks and the stems in its mix
 * results, and chain nodes are entered in those same results under the track's current name.
 * Entering a made or rendered track registers its chain before the host is called, so the host's
 * callback finds the node in place.
 */
#include "daw/core/TrackStructure.h"

#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"

namespace dawcore::trackstructure
{
namespace te = tracktion::engine;

bool stemNameTaken (Session& session, const juce::String& name)
{
    if (session.trackNameTaken (name))
        return true;

    auto& results = session.mixResults();

    if (results.takenOutStems.contains (name))
        return true;

    // A record alone does not take the name; it must also hold true, so a stem reported as not
    // excluded leaves the name free.
    const auto record = results.stemExcluded.find (name);
    return record != results.stemExcluded.end() && record->second;
}

juce::String uniqueStemName (Session& session, const juce::String& name)
{
    return session.uniqueTrackName (name, [&session] (const juce::String& candidate) { return stemNameTaken (session, candidate); });
}

bool registerChainNode (Session& session, te::AudioTrack* track)
{
    if (track == nullptr)
        return false;

    auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();

    if (chain == nullptr)
        return false;

    auto& results = session.mixResults();
    results.chainNodes[track->getName()] = chain;
    // Taken from the map's size and not counted up, because registering a name again replaces its
    // node without adding one.
    results.chainNodeCount = (int) results.chainNodes.size();
    return true;
}

void takeInMadeTrack (Session& session, SessionHost& host, te::AudioTrack& track)
{
    registerChainNode (session, &track);
    host.trackMade (track);
}

void takeInRenderedTrack (Session& session, SessionHost& host, te::AudioTrack& track)
{
    registerChainNode (session, &track);
    host.trackRendered (track);
}

juce::String structureSig (const te::Edit& edit)
{
    juce::String sig;

    for (auto* track : te::getAllTracks (edit))
        sig << track->itemID.toString() << ':' << track->getName() << ';';

    return sig;
}

std::map<juce::String, juce::String> stemTrackNames (const te::Edit& edit)
{
    std::map<juce::String, juce::String> names;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track))
            continue;

        // Keyed by id, so a renamed track keeps its key and two readings can be matched; the map
        // sorts by id text, not by edit order.
        names[track->itemID.toString()] = track->getName();
    }

    return names;
}
}
