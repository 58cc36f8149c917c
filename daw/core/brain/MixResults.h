#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** A brain's mix result taken into the session's edit (daw/core/brain/MixResults.cpp).
        Message thread. */
    namespace mixresults
    {
        /** What of the user's own co-edits still waits to reach the brain: a strip the brain
            sent before them may undo them. */
        enum class CoeditsWaiting { none, factReportsOnly, usersOwn };

        /** What of the user's own co-edits waits in the session's queue now; any thread. */
        CoeditsWaiting coeditsWaiting (Session&);

        /** Takes the brain's strip (stem → its "pan", "muted", "excluded", "role" and engine
            facts) into the edit. Nothing while the user's own co-edits wait; with only fact
            reports waiting, the strip's facts are not taken. A pan or a mute the brain changed
            since it last said it is set on the track (a pan exactly, within ±1, 0 near 0) and
            said in the feed; the brain's first word about a stem hears the track as it plays
            now instead (sent back as co-edits), unless `brainFirst` (recovered state offered).
            Returns are left alone; MIDI tracks only keep the brain's word. */
        void applyStrip (Session&, const juce::var& strip, CoeditsWaiting waiting, bool brainFirst);

        /** The outputs the brain's strip says it cleared ("output_cleared") go back to the
            master on their tracks (one undoable change each, then the edit's outputs
            reconciled), each told back to the brain as a co-edit; nothing while the user's own
            co-edits wait. Answers how many tracks' outputs were cleared. */
        int clearOutputsTheBrainRouted (Session&, const juce::var& strip, CoeditsWaiting waiting);

        /** The head of a stem's co-edit request ("/api/set_stem?stem=<escaped stem>"). */
        juce::String stemCoeditHead (const juce::String& stem);

        /** The spend of a run as the feed shows it ("$0.25"; "≈ API $…" when estimated). */
        juce::String spendText (double usd, int decimals, bool estimate);

        /** The line that sums a mix result up: how its run stopped ("run cancelled", the spend
            limit, a regression reverted, an error with or without moves, any reason but "targets
            met" after `summary`), then its cost when it had one. */
        juce::String summary (const juce::var& result, juce::String summary, bool spendIsEstimate);

        /** The sends the last mix result could not place (MixResultState::sendsNotPlaced) go
            into a command's reply object: "sends_not_placed" (each its "source" and "return")
            and "coedits" (each such send at -60 dB, for the brain to follow), and are then
            forgotten. Nothing when there are none. */
        void takeSendsNotPlacedInto (Session&, juce::var& reply);
    }
}
