#pragma once

#include "engine/model/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

/** What the fuzz entries share: one scratch folder per process, below which every file an
    entry writes lies (HOME and the program's folder variables point into it), and one engine. */
namespace fuzzscratch
{
    /** The scratch folder, made on first use below TMPDIR (else /tmp) and removed when the
        process exits. From the first use on, HOME, QUORVEL_PRESETS_DIR, QUORVEL_PACKS_DIR and
        QUORVEL_LOG_DIR name folders inside it. */
    const juce::File& folder();

    /** Writes the bytes to the file at that path below the folder (its folders made, an
        earlier file replaced) and answers it. */
    juce::File write (const juce::String& relativePath, const uint8_t* data, size_t size);

    /** The process's one engine (its settings below the folder), made on first use together
        with the framework's message manager on the calling thread. */
    tracktion::engine::Engine& engine();

    /** A command manager holding the catalogue's commands with their default keys, as the
        session window registers them (made once, after the engine). */
    juce::ApplicationCommandManager& catalogueCommands();

    /** Delivers a message the previous input left waiting for the message loop, so that
        they do not pile up from one input to the next. */
    void settle();
}
