#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** A key chosen from the transport's key menu, on a session. Message thread. */
    namespace keypick
    {
        /** The key of a pitch class (0..11) and mode. Naming it sets the project key (key.set,
            said "project key: <tonic> major|minor" once the command took it; a refusal shows its
            own error). Transposing moves the audio from the key the song was heard in
            (`heardKey`, the readout's key text such as "A min"; none heard: nothing to
            transpose from), keeping the song's own mode: the chosen key's relative in that mode
            (agent.transpose); not while the engineer is mid-pass. */
        void choose (Session&, int pitchClass, bool major, bool transposing, const juce::String& heardKey);
    }
}
