#pragma once

#include "daw/session/DawNameTempoKey.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class Engine; }

/** What the session window answers the file browser about the song: keys written as text,
    the grooves its clips use and the shape of a groove template. */
namespace dawsession
{
    /** A key name: a note letter, an optional sharp or flat and an optional mode word
        ("A min", "Amin", "C maj", "Eb"); no key for an empty text. */
    MusicalKey keyFromText (const juce::String& text);

    /** The groove names the edit's clips use (MIDI clips' templates, audio clips' stored
        grooves), each once, in order of first use over the audio tracks. */
    juce::StringArray groovesInUse (tracktion::engine::Edit& edit);

    /** "16ths · 16": the template's subdivision and its number of notes; empty for a name
        the engine's pool does not hold, or an empty template. */
    juce::String grooveShape (tracktion::engine::Engine& engine, const juce::String& name);

    /** How many clips use the groove (0 for an empty name). */
    int clipsUsingGroove (tracktion::engine::Edit& edit, const juce::String& name);
}
