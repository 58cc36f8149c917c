#pragma once

// Trees the benchmarks build edits from without going through the edit's operations.
#include "engine/model/clips/ClipIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

namespace benchtrees
{
    /** The c-th of a row of MIDI clips, 1.5 s long every 2 s, with a run of 8 notes. */
    inline juce::ValueTree midiClipState (juce::int64 id, int c)
    {
        namespace IDs = tracktion::engine::IDs;
        juce::ValueTree clip (IDs::MIDICLIP);
        clip.setProperty (IDs::id, id, nullptr);
        clip.setProperty (IDs::name, "Clip " + juce::String (c), nullptr);
        clip.setProperty (IDs::start, c * 2.0, nullptr);
        clip.setProperty (IDs::length, 1.5, nullptr);
        juce::ValueTree seq ("SEQUENCE");
        for (int n = 0; n < 8; ++n)
        {
            juce::ValueTree note ("NOTE");
            note.setProperty ("p", 60 + n, nullptr);
            note.setProperty ("b", n * 0.25, nullptr);
            note.setProperty ("l", 0.25, nullptr);
            note.setProperty ("v", 100, nullptr);
            seq.appendChild (note, nullptr);
        }
        clip.appendChild (seq, nullptr);
        return clip;
    }
}
