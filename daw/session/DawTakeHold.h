#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tracktion::engine { class Edit; }

namespace dawsession
{
    /** The guard with which the views refuse to move the playhead or the loop while a take
        is being recorded (either would end the take). */
    struct TakeHold
    {
        /** Overrides the question whether a take is being recorded; empty: the edit's
            transport is asked. */
        std::function<bool (tracktion::engine::Edit&)> isRecording;
        /** Shows a refusal; may be empty. */
        std::function<void (const juce::String&)> report;

        /** True when a take is being recorded, so the move must not happen; the refusal
            (the loop's or the playhead's) then goes to report. */
        bool holds (tracktion::engine::Edit&, bool forLoop) const;

        /** "recording — stop to change the loop (a change would end the take)". */
        static juce::String loopRefusal();
        /** "recording — stop to move the playhead (a move would end the take)". */
        static juce::String playheadRefusal();
    };
}
