#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** What a pick in a channel strip's input rows asks of the session: the commands it runs
        and the line that says why it runs none. The strip shows the rows; what they offer
        and show is `StripReads.h`. Message thread. */
    namespace stripinputs
    {
        /** A command of a pick: its key, its arguments, and whether it runs through the
            checks a user's command meets (`checked`) or as the strip's own edit. */
        struct Command
        {
            juce::String key;
            juce::var args;
            bool checked = false;
        };

        /** What a pick runs, in order; `refusal` says why it runs nothing (empty: it had
            nothing to do, or ran its commands). */
        struct Pick
        {
            std::vector<Command> commands;
            juce::String refusal;
        };

        /** Why no input may be picked now: a take in progress, else the inputs that cannot
            open (they are opened the host's way, else the engine's); empty when they may. */
        juce::String inputsRefusal (Session&);

        /** An audio track's channel row: the input named (an empty name: none). Naming one
            needs the inputs open (`inputsRefusal`). */
        Pick audioChannel (Session&, const juce::String& track, const juce::String& input);

        /** An audio track's source row: "No Input" clears its input; "Ext. In" gives a track
            that has none the first enabled audio input (a track that has one keeps it), or
            says that none is enabled. */
        Pick audioSource (Session&, const juce::String& track, const juce::String& pick);

        /** A MIDI track's source row: "All Ins", "No Input" or one input's name. */
        Pick midiSource (const juce::String& track, const juce::String& pick);

        /** A MIDI track's channel row: each MIDI input the track listens to takes the channel
            picked ("Ch. N") or all sixteen ("All Channels"); refused while it has none. */
        Pick midiChannel (Session&, const juce::String& track, const juce::String& pick);
    }
}
