#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace dawcore
{
    class Session;

    /** The arrow keys on the launcher deck: while a pad is selected where the user sees the
        deck, the left and right arrows (arrange.playhead_left / _right) walk the channel's
        loops and the up and down arrows (nav.up / nav.down) walk the deck's channels, in place
        of the playhead and the track list. The session window and a session without a screen
        run the same steps. Message thread. */
    namespace deckarrows
    {
        /** A pad is selected (Session::deckSelection) and the deck is where the user sees it:
            the host's deck panel is open, or the host shows no deck at all (the selection is
            then the session's alone). */
        bool deckTakesArrows (Session&);

        /** The command is one of the four arrows and the deck takes them now. */
        bool steersDeck (Session&, int commandId);

        /** The arrow on the deck: the selection walked (DeckSelection::step over the deck's
            channels), its track selected, the host told (deckSelectionChanged); the reply
            {"ok": true, "moved": "deck_selection", "deck_selection": {track, scene?}}.
            Nothing when the arrow is not the deck's (the playhead or the track list takes it). */
        std::optional<juce::var> steer (Session&, int commandId);
    }
}
