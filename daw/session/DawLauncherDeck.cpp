#include "DawLauncherDeck.h"

#include "daw/app/StoredIds.h"

#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

bool dawsession::releaseLoopBraceForDeck (te::Edit& edit)
{
    auto& transport = edit.getTransport();

    if (! (bool) transport.state.getProperty (storedids::deckLoopHeld, false) || transport.isRecording())
        return false;

    // The loop hold is playback state, never an undo step: the switch is written into the
    // state without the undo manager (the user's own loop button keeps its undo).
    transport.state.removeProperty (storedids::deckLoopHeld, nullptr);
    transport.state.setProperty (te::IDs::looping, true, nullptr);
    return true;
}

int dawsession::backToArrangement (te::Edit& edit, te::AudioTrack* track)
{
    int changed = 0;

    for (auto* t : te::getAudioTracks (edit))
    {
        if ((track == nullptr || t == track) && t->playSlotClips.get())
        {
            // Slot mode is playback state: no undo step (undoing the user's last edit must
            // not take the deck's tracks out of slot mode, nor this throw the redo away).
            t->state.setProperty (te::IDs::playSlotClips, false, nullptr);
            ++changed;
        }
    }

    return changed;
}
