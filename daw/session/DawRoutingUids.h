#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
}

namespace dawsession
{
    /** Gives every bus and return track without a routing uid the uid the brain names for
        its track name ("routing_uids"); a uid once stamped stays. No undo. */
    void stampRoutingUids (tracktion::engine::Edit&, const juce::var& routingUids);
}
