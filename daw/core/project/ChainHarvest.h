#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The session's map of device chains by node id (`MixResultState::chainNodes`) read from
        the edit, as an opening or a switch of edits fills it (daw/core/project/ChainHarvest.cpp).
        Message thread. */
    namespace chainharvest
    {
        /** Every audio track's device chain under its name, the master's under "master", and
            the racks' chains afresh (`syncRackNodes`); entries of other ids stay. Answers the
            names of the plain tracks (no bus, no return), in edit order; empty without an edit. */
        juce::StringArray harvest (Session& session);

        /** The racks' chains ("rack:…") rebuilt from the edit's racks: an entry for a chain no
            rack gives any more goes, each chain that holds a device chain is mapped under its
            node id. Nothing without an edit. */
        void syncRackNodes (Session& session);
    }
}
