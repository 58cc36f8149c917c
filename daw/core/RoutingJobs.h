#pragma once

#include "daw/core/RoutingOps.h"

#include <juce_core/juce_core.h>

namespace dawcore::routingops
{
    /** A new bus or return name, trimmed and cut so that its lane's track name (the prefix,
        "bus:" or "return:", and the name) keeps to a track name's length. */
    juce::String fitLaneName (const juce::String& text, const juce::String& prefix);

    /** The request of a routing errand queued while the brain was busy (its errand `kind` and
        the command's arguments as given), read as the command reads them: ids without their
        "bus:"/"return:" prefix, a new name fitted (fitLaneName), the stems to group without the
        master, buses, returns and repeats. False with the refusal in `refusal` when the job
        ends here: nothing to group, or a kind that is no routing errand. Whether a stem to route
        still exists, and what a view keeps of a renamed bus, are the caller's. */
    bool requestOfJob (const juce::String& kind, const juce::var& args, RoutingRequest& request, juce::String& refusal);
}
