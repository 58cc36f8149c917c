/*
 * Stamps bus and return tracks with the uid listed under their full name, prefix included.
 */
#include "daw/session/DawRoutingUids.h"

#include "daw/app/StoredIds.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

void dawsession::stampRoutingUids (tracktion::engine::Edit& edit, const juce::var& routingUids)
{
    auto* uids = routingUids.getDynamicObject();

    if (uids == nullptr)
        return;

    for (auto* track : tracktion::engine::getAudioTracks (edit))
    {
        const auto name = track->getName();

        if (! (name.startsWith ("bus:") || name.startsWith ("return:")) || track->state[storedids::routingUid].toString().isNotEmpty())
            continue;

        // A name the table lacks reads as empty text, so the track stays unstamped and a later
        // call can still fill it.
        if (const auto uid = uids->getProperty (name).toString(); uid.isNotEmpty())
            track->state.setProperty (storedids::routingUid, uid, nullptr);
    }
}
