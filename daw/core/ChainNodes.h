#pragma once

#include "daw/core/ChainNodePrune.h"

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The upkeep of the session's map of its channels' chain nodes
        (MixResultState::chainNodes) and of what the nodes hold beyond their chains. The
        session window's functions of these names forward here. Message thread. */
    namespace chainnodes
    {
        /** Drops every node whose plug-in is no longer in the edit (nor in one of its racks),
            and every null node; all of them without an edit. One walk over the edit's
            plug-ins, and none at all while the edit's tree and the map are as the last prune
            left them. */
        void prune (Session&);

        /** Clears the parameter overrides of every node (each under its own lock, as the
            audio thread reads them while lanes play); the host hears the automation changed. */
        void clearOverrides (Session&);

        /** Ends the running ride of the channel's fader lane, where the transport plays, or at
            `stoppedAtS` (where playback stopped) while it does not: in touch mode (the ride
            mode the channel writes in) the lane returns over a quarter second; the host hears
            the automation changed. Nothing when the channel's node rides no fader. */
        void endRide (Session&, const juce::String& channel, double stoppedAtS);

        /** endRide for every channel whose fader rides (the window's chain map after a prune,
            else the edit's chains on a session no window holds); the rides
            of the nodes' other lanes (a surface's, a command's) end at the same time, where the
            hand left them. */
        void endAllRides (Session&, double stoppedAtS);

        /** The track `from` was renamed `to`: its node is mapped under the new name, and every
            ducking and auto-filter device keyed to it takes the new name as its key (a chain
            step in the rename's undo step), the duck sidechains wired again after. */
        void followRename (Session&, const juce::String& from, const juce::String& to);

        /** The session's chain lookup (Session::chainLookup) answers from this map, as the
            window's views and hooks see the chains: a channel's chain is the node registered
            under its id, its co-edit hooks wired the first time it is asked for
            (chainhooks::wiredNode); every chain is each node once, after a prune. Left
            unshared, the lookup answers from the edit. */
        void shareMap (Session&);
    }
}
