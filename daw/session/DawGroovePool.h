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
}
