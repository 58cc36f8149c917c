#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

/** The transport loop as the arrangement and the commands set it, and the reply of a command
    that moved the playhead. Message thread. */
namespace dawcore::transportloop
{
    /** The loop range start..end, at least 10 ms long, kept within 0 and 36 hours past the
        song's end; the range is left alone when it already is that. Looping is not switched. */
    void setLoop (tracktion::engine::Edit&, double start, double end);

    /** Loops start..end (at least 10 ms) and switches looping on: a time selection or the
        selected clips' span looped. */
    void loopOver (tracktion::engine::Edit&, double start, double end);

    /** {"ok": true, "position_s": where the playhead is now}; {"ok": true} without an edit:
        what the playhead's moves answer, from the transport's commands and the arrangement's
        steps alike. */
    juce::var playheadReply (tracktion::engine::Edit*);
}
