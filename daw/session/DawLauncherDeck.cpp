#include "DawLauncherDeck.h"

#include "daw/app/StoredIds.h"

#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

bool dawsession::releaseLoopBraceForDeck (te::Edit& edit)
{
    auto& transport = edit.getTransport();

    if (! transport.state.hasProperty (storedids::deckLoopHeld) || transport.isRecording())
        return false;

    transport.state.removeProperty (storedids::deckLoopHeld, nullptr);
    transport.looping = true;
    return true;
}

int dawsession::backToArrangement (te::Edit& edit, te::AudioTrack* track)
{
    int changed = 0;

    for (auto* t : te::getAudioTracks (edit))
    {
        if ((track == nullptr || t == track) && t->playSlotClips.get())
        {
            t->playSlotClips = false;
            ++changed;
        }
    }

    return changed;
}
