#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class Plugin; }

/** The session's share of a rescue save: the live state that objects keep outside the
    edit's tree, written into it before the tree is copied. */
namespace dawsession
{
    /** Writes the pending state of the edit's built-in objects into its value tree: every
        plug-in that is not a hosted one (the master's and the racks' too) and every audio
        track's output. Hosted plug-ins are left to flushChangedHostedStates. Message
        thread only. */
    void flushOwnStateForRescue (tracktion::engine::Edit& edit);

    /** True for a hosted plug-in (one whose code is outside the program). */
    bool isHostedPlugin (const tracktion::engine::Plugin& plugin);

    /** When a hosted plug-in that took tookMs to flush may flush again: now plus 100 times
        that, between 500 and 60000 ms; never 0 (0 means no wait). */
    juce::uint32 nextHostedFlushTime (juce::uint32 now, double tookMs);
}
