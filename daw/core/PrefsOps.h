#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Engine; }

namespace dawcore
{
    class Session;

    /** The preferences' model side: the live record stored, what of it a session applies,
        the folder for new projects, and what the audio page reads of the device. Message
        thread. */
    namespace prefsops
    {
        /** Clamps the live preferences and writes them to prefs.json. */
        void storeLive();
        /** Applies the live preferences to the session: the recording settings (false when a
            take runs: they wait for its end, owed to the take's look, which applies them then:
            sessionticks::TakeLook::recordPrefsOwed), the undo depth of its edit (0 keeps every step, n the
            newest n transactions) and the engineer's model choice (modelchoice::reload). */
        bool applyToSession (Session&);
        /** The recording settings of the live preferences, applied to the engine. */
        void applyRecordSettings (Session&);
        /** New projects are created in the folder from now on: stored, and said. */
        void newProjectsIn (Session&, const juce::File& folder);
        /** "latency in … ms / out … ms (round-trip … ms)"; empty without a running device. */
        juce::String roundTripSummary (tracktion::engine::Engine&);
    }
}
