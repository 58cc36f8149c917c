#pragma once
// The session timer's duties toward the edit's samplers: handing them the song tempo (which
// rebuilds a warped sample for a new tempo) and loading sample files that have come back.
#include <juce_core/juce_core.h>

#include <functional>

namespace tracktion::engine { class Edit; class Plugin; class SimplerPlugin; }

namespace dawsession
{
    /** Every sampler of the edit, on its tracks, the master list and inside its racks. */
    juce::Array<tracktion::engine::SimplerPlugin*> allSamplers (tracktion::engine::Edit&);

    /** The same, from the edit's plug-ins as Edit::getAllPlugins gave them. */
    juce::Array<tracktion::engine::SimplerPlugin*> allSamplers (tracktion::engine::Edit&,
                                                                const juce::ReferenceCountedArray<tracktion::engine::Plugin>& editPlugins);

    /** Gives every sampler the tempo at the transport position (at least 1 bpm). */
    void handTempoToSamplers (tracktion::engine::Edit&);

    /** The same, for the samplers among the edit's plug-ins as Edit::getAllPlugins gave
        them and inside its racks. */
    void handTempoToSamplers (tracktion::engine::Edit&, const juce::ReferenceCountedArray<tracktion::engine::Plugin>& editPlugins);

    /** Retries the samplers with a missing sample or layer file (those the filter accepts,
        when one is given); answers the names (without extension, each once) of the samples
        that are back. */
    juce::StringArray retryMissingSamples (tracktion::engine::Edit&,
                                           const std::function<bool (const tracktion::engine::SimplerPlugin&)>& worthTrying = {});
}
