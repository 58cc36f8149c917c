#pragma once

#include "engine/model/Engine.h"

/** The engine's groove pool as the workstation fills it from files. */
namespace dawsession
{
    /** "Grooves" in the settings folder (~/.config/Quorvel/Grooves), created when missing. */
    juce::File grooveFolder();

    /** Adds the template of a ".trkgroove" file to the engine's pool; answers the name it is
        listed under, or an empty text when the file is missing, not a groove template or
        empty. A template without a name takes the file's name without extension. */
    juce::String importGroove (tracktion::engine::Engine&, const juce::File&);

    /** The name a groove file's template will carry: its root's "name", or the file name
        without extension when that is missing or blank. */
    juce::String grooveNameOf (const juce::XmlElement& root, const juce::File&);

    /** Adds a template made of 2..64 latenesses (each clamped to -1..1, notes per beat to
        1..8) to the pool; the name it is listed under, empty when nothing was added (too
        few latenesses, a blank name, all zeroes). */
    juce::String createGrooveTemplate (tracktion::engine::Engine&, const juce::String& name, int notesPerBeat,
                                       const juce::var& latenesses);

    /** Writes a pool template to a ".trkgroove" file (the groove folder's file named after
        it when `file` is empty); never overwrites. The file written, or the empty File with
        the reason in `error`. */
    juce::File exportGroove (tracktion::engine::Engine&, const juce::String& name, juce::File file, juce::String* error);
}
