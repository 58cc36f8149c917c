#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the Engineer's panel mirrors of the session, read without a view
        (daw/core/brain/EngineerMirror.cpp). */
    namespace engineermirror
    {
        /** The key and tempo the panel shows once a readout was taken (MixResultState::
            readoutSeen; before it, nothing): the song's key as the edit holds it, else the
            readout's, then the readout's tempo rounded, " · "-joined ("A min · 92 BPM"). */
        juce::String keyLabel (Session&);

        /** The name the panel's context shows for a node: its track's name, a bus or return
            without its prefix ("bus:Drums" → "Drums"); the node itself when no track has it. */
        juce::String contextName (Session&, const juce::String& node);
    }
}
