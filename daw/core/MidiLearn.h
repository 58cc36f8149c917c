#pragma once

#include "engine/model/AutomatableParameter.h"
#include "engine/model/MidiLearnState.h"

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** A MIDI learn that waits for a hardware control to move: the parameter it maps, the
        track and param texts that named it, and when it gives up (seconds of the
        high-resolution millisecond counter). Held by the session (`Session::midiLearn`);
        message thread. */
    struct MidiLearnWait
    {
        tracktion::engine::AutomatableParameter::Ptr target;
        juce::String track, param;
        double deadline = 0.0;

        /** What the snapshot reports of the learn ("midi_learn_listening"): {"track" (when
            named), "param" (the text that named it, else the parameter's name)}; void while
            no learn waits. */
        juce::var listening() const;

        /** How long a learn waits. */
        static constexpr double learnSeconds = 60.0;
    };

    /** Hears the engine's learn assignments for a session: a mapping made while a learn waits
        becomes the undo step "MIDI learn", is written into the edit and ends the learn. */
    class MidiLearnListener : public tracktion::engine::MidiLearnState::Listener
    {
    public:
        explicit MidiLearnListener (Session&);
        ~MidiLearnListener() override;
        void midiLearnAssignmentChanged (tracktion::engine::MidiLearnState::ChangeType) override;

    private:
        Session& session;
        JUCE_DECLARE_NON_COPYABLE (MidiLearnListener)
    };

    /** The parameter MIDI learn maps for a channel and a name: "volume" the channel's chain
        fader ("gain.gain_db"), another name the chain names a live target of its chain's
        parameter for it; "pan", "post_volume", prefixed names ("macro:", "plugin#",
        "instrument.") and "volume" without a chain as automatableParam; null for none. */
    tracktion::engine::AutomatableParameter::Ptr midiLearnParam (Session&, const juce::String& channel, const juce::String& name);
}
