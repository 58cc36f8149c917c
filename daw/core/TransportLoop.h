#pragma once

namespace tracktion::engine { class Edit; }

/** The transport loop as the arrangement and the commands set it. Message thread. */
namespace dawcore::transportloop
{
    /** The loop range start..end, at least 10 ms long, kept within 0 and 36 hours past the
        song's end; the range is left alone when it already is that. Looping is not switched. */
    void setLoop (tracktion::engine::Edit&, double start, double end);

    /** Loops start..end (at least 10 ms) and switches looping on: a time selection or the
        selected clips' span looped. */
    void loopOver (tracktion::engine::Edit&, double start, double end);
}
