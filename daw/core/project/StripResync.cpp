// A stem's live strip told to the brain again: the co-edit requests a resync sends, read
// from the edit and the stem's chain.
#include "daw/core/project/StripResync.h"

#include "daw/core/Session.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace dawcore::resync
{
// Builds the requests as texts and sends nothing itself; the caller gets them in the order gain,
// pan, mute, device replay, sends. Each strip value is read from the live track or node at the
// call, so the list is a picture of that moment.
juce::StringArray stripCoedits (Session& session, const juce::String& stem, tracktion::engine::DeviceChainPlugin* node,
                                bool withChain, bool isNew)
{
    juce::StringArray urls;
    auto* edit = session.edit();
    auto* track = edit != nullptr ? session.tracks().trackByExactName (stem) : nullptr;

    // A null edit also leaves the track null, so this return covers both cases and the sends below
    // can dereference the edit.
    if (track == nullptr)
        return urls;

    // Escaped as a parameter, since a raw "&" in a stem's name would end the value early.
    const auto head = "/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true);
    juce::var chain;

    if (node != nullptr)
    {
        urls.add (head + "&gain_db=" + juce::String (node->getStemGainDb(), 2));
        chain = node->getChainVar();
    }

    if (auto* volume = track->getVolumePlugin())
        urls.add (head + "&pan=" + juce::String (volume->getPan(), 3));

    urls.add (head + "&muted=" + (track->isMuted (false) ? "true" : "false"));

    if (withChain && isNew)
        urls.addArray (didudad::chainReplayUrls (chain, stem));

    if (isNew)
        for (const auto& [returnId, db] : dawsession::trackSendsDb (dawsession::returnIdsByBus (*edit), *track))
            urls.add (dawsession::coeditText (dawsession::sendCoedit (stem, returnId, db)));

    return urls;
}
}
